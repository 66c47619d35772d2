/*
 * Publish replaces geometry and viewport under one lock, so Pick never combines the values of two
 * frames.
 */
#include "kelsharedpick.h"

#include <algorithm>

kelSharedPick::kelSharedPick() : mViewport{0, 0, 0, 0} {}

void kelSharedPick::Publish(const kelPickGeometry& geometry, const int viewport[4])
{
    std::lock_guard<std::mutex> lock(mMutex);
    mGeometry = geometry;
    std::copy(viewport, viewport + 4, mViewport);
}

int kelSharedPick::Pick(const QPoint& point) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The constructor's zero viewport ends here until the first Publish.
    if (mViewport[2] <= 0 || mViewport[3] <= 0)
        return -1;
    return mGeometry.Pick(point, mViewport[0], mViewport[1], mViewport[2], mViewport[3]);
}
