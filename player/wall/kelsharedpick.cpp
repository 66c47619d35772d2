/*
 * Carries pick data and the view size between the threads: Publish copies the geometry in under
 * the mutex that Pick holds for its whole test, while the sizes are plain atomics.
 */
#include "kelsharedpick.h"

#include <algorithm>

#include "kelwalllayout.h"

kelSharedPick::kelSharedPick()
    : mViewport{0, 0, 0, 0}, mHover(-1), mViewWidth(kelWallLayout::ViewHeight()),
      mViewHeight(kelWallLayout::ViewHeight())
{
}

void kelSharedPick::SetViewSize(float width, float height)
{
    mViewHeight.store(height);
    mViewWidth.store(width);
}

void kelSharedPick::Publish(const kelPickGeometry& geometry, const int viewport[4])
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Replaced together with the viewport, so Pick never mixes two frames.
    mGeometry = geometry;
    std::copy(viewport, viewport + 4, mViewport);
}

int kelSharedPick::Pick(const QPoint& point) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mViewport[2] <= 0 || mViewport[3] <= 0)
        return -1;
    return mGeometry.Pick(point, mViewport[0], mViewport[1], mViewport[2], mViewport[3]);
}
