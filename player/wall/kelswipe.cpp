#include "kelswipe.h"

#include <cstdlib>

kelSwipe::kelSwipe() : mActive(false), mPendingItem(-1) {}

void kelSwipe::Begin(const QPoint& at, int pendingItem)
{
    mActive = true;
    mStart = at;
    mPendingItem = pendingItem;
}

kelSwipe::Result kelSwipe::End(const QPoint& at, int width)
{
    if (!mActive)
        return None;
    mActive = false;
    const int dx = at.x() - mStart.x(), dy = at.y() - mStart.y();
    // Sideways more than up or down, so that a slanted stroke still counts.
    if (std::abs(dx) * 100 > width * 8 && std::abs(dx) > std::abs(dy))
        return dx < 0 ? Next : Previous;
    return mPendingItem >= 0 ? Tap : None;
}
