/*
 * Keeps the show's state as flags and two time stamps that the caller's calls move on; nothing
 * here reads a clock.
 */
#include "kelslideshow.h"

kelSlideshow::kelSlideshow() : kelSlideshow(Settings()) {}

kelSlideshow::kelSlideshow(const Settings& settings)
    : mSettings(settings), mPlaying(false), mStartedByIdle(false), mUsedSinceEnd(true), mStepStart(0), mLastInput(0)
{
}

void kelSlideshow::Start(qint64 now, bool byIdle)
{
    mPlaying = true;
    mStartedByIdle = byIdle;
    mStepStart = now;
}

void kelSlideshow::RanToEnd()
{
    mPlaying = false;
    mUsedSinceEnd = false;
}

int kelSlideshow::NextIndex(int focus, int count) const
{
    // With count 5, focus 3 gives 4; focus 4 gives 0 when looping, else -1.
    if (focus + 1 < count)
        return focus + 1;
    // One picture alone has nowhere to go, loop or not.
    return mSettings.loop && count > 1 ? 0 : -1;
}

bool kelSlideshow::NoteInput(qint64 now)
{
    // Noted before the early return, so input during a show started by hand also restarts the idle
    // count.
    mLastInput = now;
    mUsedSinceEnd = true;
    if (!IsIdleShow())
        return false;
    mPlaying = false;
    return true;
}

bool kelSlideshow::IdleDue(qint64 now) const
{
    return mSettings.idleMs > 0 && !mPlaying && mUsedSinceEnd && now - mLastInput >= mSettings.idleMs;
}
