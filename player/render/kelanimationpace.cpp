/*
 * Divides the clock's advance since the previous call by 25 ms: 50 ms gives 2.0, 10 ms gives 0.4,
 * and one second or more gives 40.
 */
#include "kelanimationpace.h"

#include "kelanimationclock.h"

namespace {
const float kMaxFrames = 40.0f;
}

kelAnimationPace::kelAnimationPace(kelAnimationClock* clock) : mClock(clock), mLastNs(0), mStarted(false) {}

void kelAnimationPace::SetClock(kelAnimationClock* clock)
{
    mClock = clock;
    // Another clock may count from another start, so a difference between readings of the two
    // would mean nothing.
    mStarted = false;
}

float kelAnimationPace::NextFrame()
{
    const qint64 now = mClock->NowNs();
    const bool first = !mStarted;
    const qint64 elapsed = now - mLastNs;
    mLastNs = now;
    mStarted = true;
    if (first)
        return 1.0f;
    if (elapsed <= 0)
        return 0.0f;
    // Exact for whole frames: 40 frames per second step by exactly one.
    return qMin(kMaxFrames, float(double(elapsed) / double(kFrameNs)));
}
