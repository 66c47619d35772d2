#include "kelwallculling.h"

#include <cmath>

namespace {
// Picture box 1.6 x 1.2; halos reach 0.1 beyond it, the reflection hangs
// down to y = -2.0, the caption band lies in between; 0.2 to spare.
const float kMargin = 0.2f;
// The view is widened a little, so that rounding never drops an item whose
// edge just shows.
const double kViewSlack = 1.02;
const double kNear = 0.001;
} // namespace

const float kelWallCulling::kLeft = -0.8f - 0.1f - kMargin;
const float kelWallCulling::kRight = 0.8f + 0.1f + kMargin;
const float kelWallCulling::kBottom = -2.0f - kMargin;
const float kelWallCulling::kTop = 0.6f + 0.1f + kMargin;
const float kelWallCulling::kDepth = kMargin;

kelWallCulling::kelWallCulling(float pX, float pY, float rotate, float wallDistance, float fieldOfView, float aspect)
    : mPX(pX), mPY(pY), mWallDistance(wallDistance)
{
    const double angle = double(rotate) * M_PI / 180.0;
    mCos = std::cos(angle);
    mSin = std::sin(angle);
    mTanY = std::tan(double(fieldOfView) * M_PI / 360.0) * kViewSlack;
    mTanX = mTanY * double(aspect);
}

bool kelWallCulling::IsVisible(float x, float y, float enlargement) const
{
    // Outside counts per side: the corners that lie beyond each of the five
    // sides (left, right, bottom, top, near).
    int beyond[5] = {0, 0, 0, 0, 0};
    const double e = enlargement;
    for (int corner = 0; corner < 8; ++corner) {
        const double lx = (corner & 1) ? kRight : kLeft;
        const double ly = (corner & 2) ? kTop : kBottom;
        const double lz = (corner & 4) ? kDepth : -kDepth;
        // The wall's placement, then the camera's swing about the vertical axis.
        const double wx = -mPX + x + e * lx;
        const double wy = mPY + y + e * ly;
        const double wz = -mWallDistance + e + e * lz;
        const double ex = mCos * wx + mSin * wz;
        const double ez = -mSin * wx + mCos * wz;
        const double depth = -ez; // in front of the eye when positive
        beyond[0] += ex < -depth * mTanX;
        beyond[1] += ex > depth * mTanX;
        beyond[2] += wy < -depth * mTanY;
        beyond[3] += wy > depth * mTanY;
        beyond[4] += depth < kNear;
    }
    for (int side : beyond)
        if (side == 8)
            return false;
    return true;
}
