/*
 * Counts nanoseconds on an elapsed timer that the constructor starts.
 */
#include "kelanimationclock.h"

kelAnimationClock::kelAnimationClock()
{
    mTimer.start();
}

kelAnimationClock::~kelAnimationClock() = default;

qint64 kelAnimationClock::NowNs()
{
    return mTimer.nsecsElapsed();
}
