#ifndef KELWALLCULLING_H
#define KELWALLCULLING_H

// Which wall-A items the camera can see. An item's box holds everything its
// drawer may draw around the picture (halo, light frame, video mark, caption,
// and the reflection hanging below it) with room to spare; an item is out of
// view only when that whole box, placed and enlarged as the wall places it,
// lies beyond one side of the view (or behind the eye). Items out of view are
// neither drawn nor described to the pick geometry: a frame's cost follows
// what is seen, not the length of the list.
//
// No GL: the wall's camera is rebuilt here from its render parameters. Plain
// value, render thread.
class kelWallCulling
{
public:
    // The wall-A camera: rotated by rotate degrees about the vertical axis,
    // the wall moved by (-pX, pY, -wallDistance), seen through
    // gluPerspective(fieldOfView, aspect, ...).
    kelWallCulling(float pX, float pY, float rotate, float wallDistance, float fieldOfView, float aspect);

    // An item whose centre lies at (x, y) on the wall, brought forward and
    // magnified by its enlargement e (translate (x, y, e), scale e).
    bool IsVisible(float x, float y, float enlargement) const;

    // The item's box in its own coordinates (before the enlargement).
    static const float kLeft, kRight, kBottom, kTop, kDepth;

private:
    double mPX, mPY, mWallDistance;
    double mCos, mSin;   // of the rotation
    double mTanY, mTanX; // half the view's height and width at distance 1
};

#endif // KELWALLCULLING_H
