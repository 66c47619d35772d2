/*
 * Measures the busy time from BeginTurn, which has to come first, to PauseNs: 10 ms busy leaves a
 * pause of 15 ms, 24 ms or more leaves 1 ms.
 */
#include "kelframepacer.h"

#include <algorithm>

#include "kelanimationclock.h"

kelFramePacer::kelFramePacer(kelAnimationClock* clock) : mClock(clock), mTurnStartNs(0) {}

void kelFramePacer::BeginTurn()
{
    mTurnStartNs = mClock->NowNs();
}

qint64 kelFramePacer::PauseNs()
{
    const qint64 busy = mClock->NowNs() - mTurnStartNs;
    return std::max(PeriodNs - busy, ShortPauseNs);
}
