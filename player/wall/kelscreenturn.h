#ifndef KELSCREENTURN_H
#define KELSCREENTURN_H

// Any thread: a plain value, fixed at start-up.
//
// A screen mounted turned on a system whose display is not turned: the whole
// scene is drawn a quarter, half or three-quarter turn clockwise, so that it
// stands upright on the turned screen. The scene itself is laid out for the
// upright ("logical") screen, whose width and height are the device's swapped
// for a quarter turn; the turn is the first step of every projection, and a
// pointer position on the device is turned back into the logical screen
// before anything picks or drags with it. So a tap picks what is drawn under it.
#include <QPoint>
#include <QSize>

class kelScreenTurn
{
public:
    kelScreenTurn() : mDegrees(0) {}
    // 0, 90, 180 or 270; any other value is no turn.
    explicit kelScreenTurn(int degrees);

    // True for 0, 90, 180 and 270.
    static bool IsValid(int degrees);

    int GetDegrees() const { return mDegrees; }
    bool IsQuarter() const { return mDegrees == 90 || mDegrees == 270; }
    // The upright screen the scene is laid out on.
    QSize LogicalSize(const QSize& device) const;
    // A device pixel (origin top-left) as the pixel of the upright screen
    // drawn there (origin top-left).
    QPoint ToLogical(const QPoint& device, const QSize& deviceSize) const;
    // The rotation about the view axis (degrees, counter-clockwise as GL
    // counts) that turns the upright scene onto the device.
    float ClipRotation() const { return -float(mDegrees); }

private:
    int mDegrees;
};

#endif // KELSCREENTURN_H
