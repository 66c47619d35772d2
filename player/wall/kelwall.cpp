/*
 * Names the wall modes for the log and works out how many pixels wall B's picture covers.
 */
#include "kelwall.h"

#include <cmath>

const char* kelWall::WallModeName(int mode)
{
    switch (mode) {
    case WallModeA: return "WallModeA";
    case WallModeB: return "WallModeB";
    case WallModeA2B: return "WallModeA2B";
    case WallModeB2A: return "WallModeB2A";
    case WallModeB2B: return "WallModeB2B";
    }
    return "unknown";
}

QSize kelWall::WallBPictureBox(int viewWidth, int viewHeight)
{
    // The height visible at the picture's distance, about 1.4 units. A 1920 x 1080 view has some
    // 772 pixels per unit, giving 1236 x 927.
    const double seen = 2.0 * kWallBDistance * std::tan(kOverlayFieldOfView / 2.0 * M_PI / 180.0);
    // The picture box is 1.6 x 1.2 (kelImageDrawer::GetRenderSize).
    const double perUnit = double(qMax(1, viewHeight)) / seen;
    return QSize(qMin(viewWidth, int(std::ceil(1.6 * perUnit))), qMin(viewHeight, int(std::ceil(1.2 * perUnit))));
}
