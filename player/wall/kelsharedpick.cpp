/*
 * Passes the latest frame's geometry between threads under a mutex, and the hover and view size
 * through atomics; versioned lookups of either kind filter their id through one shared test.
 */
#include "kelsharedpick.h"

#include <algorithm>

#include "kelwall.h"
#include "kelwalllayout.h"

kelSharedPick::kelSharedPick()
    : mViewport{0, 0, 0, 0}, mItemsVersion(0), mHover(Pack(-1, 0)), mViewWidth(kelWallLayout::ViewHeight()),
      mViewHeight(kelWallLayout::ViewHeight())
{
}

// Found in list 3 and asked with 4, button 5 still holds, while item 12 and empty space (-1) do
// not.
bool kelSharedPick::Holds(int id, int found, int asked)
{
    return found == asked || (id >= kelWall::ObjectBar && id < kelWall::ObjectFirstItem);
}

int kelSharedPick::GetHover(int itemsVersion) const
{
    // Loaded once, so that id and version come from the same store.
    const std::uint64_t word = mHover.load();
    return Holds(IdOf(word), VersionOf(word), itemsVersion) ? IdOf(word) : -1;
}

void kelSharedPick::SetViewSize(float width, float height)
{
    mViewHeight.store(height);
    mViewWidth.store(width);
}

void kelSharedPick::Publish(const kelPickGeometry& geometry, const int viewport[4], int itemsVersion)
{
    // Held across all three writes, so that no pick mixes two frames.
    std::lock_guard<std::mutex> lock(mMutex);
    mGeometry = geometry;
    std::copy(viewport, viewport + 4, mViewport);
    mItemsVersion = itemsVersion;
}

int kelSharedPick::Pick(const QPoint& point, int itemsVersion) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mViewport[2] <= 0 || mViewport[3] <= 0)
        return -1;
    const int id = mGeometry.Pick(point, mViewport[0], mViewport[1], mViewport[2], mViewport[3]);
    return Holds(id, mItemsVersion, itemsVersion) ? id : Stale;
}
