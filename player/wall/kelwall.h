#ifndef KELWALL_H
#define KELWALL_H

// Any thread: plain constants, no state. The names the wall's parts share:
// the wall modes, the pick names of everything the viewer can point at, and
// the grid and camera of wall A. kelMainWidget, kelWallPainter and
// kelWallNavigator derive from it, so each reads them as its own.
#include <QSize>

class kelWall
{
public:
    enum WallMode { WallModeA = 0, WallModeB = 1, WallModeA2B = 2, WallModeB2A = 3, WallModeB2B = 4 };

    // Pick names of everything the viewer can point at.
    enum ObjectId {
        ObjectNone = -1,
        ObjectBar = 0,
        ObjectClose = 1,
        ObjectSwitchToWallB = 2,
        ObjectSwitchToWallA = 3,
        ObjectPrevious = 4,
        ObjectPlay = 5,
        ObjectNext = 6,
        ObjectPageBackward = 7,
        ObjectPageForward = 8,
        ObjectFirstItem = 10
    };

    // The wall-A grid: item i stands in column i / rows, row i % rows.
    static constexpr float kColumnPitch = 2.1f;
    static constexpr float kRowPitch = 1.7f;
    // The wall-A camera: where it opens, and the fields of view (degrees) it
    // opens with, narrows to, and zooms to on a focus item.
    static constexpr float kStartX = 2.0f;
    static constexpr float kStartScale = 100.0f;
    static constexpr float kOpeningScale = 50.0f;
    static constexpr float kFocusScale = 20.0f;

    // The camera height that centres the rows.
    static float MiddleHeight(int rows) { return float(rows - 1) * 0.5f * kRowPitch; }
    // The camera position over item index.
    static float ItemX(int index, int rows) { return kColumnPitch * float(index / rows); }
    static float ItemY(int index, int rows) { return kRowPitch * float(index % rows); }

    // "WallModeA" ... for the log.
    static const char* WallModeName(int mode);

    // Wall B's picture stands this far before its camera, seen (with the
    // bars) through this field of view (degrees).
    static constexpr float kWallBDistance = 1.5f;
    static constexpr float kOverlayFieldOfView = 50.0f;
    // The size in pixels that wall B's 1.6 x 1.2 picture box takes in a view
    // of this size; a video is never decoded larger.
    static QSize WallBPictureBox(int viewWidth, int viewHeight);
};

#endif // KELWALL_H
