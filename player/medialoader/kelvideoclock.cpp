/*
 * Stores no running time, only an anchor: mAnchor seconds at the timer reading mAnchorNs, from
 * which PositionLocked derives the position on demand. Changes of state move the anchor under the
 * mutex.
 */
#include "kelvideoclock.h"

kelVideoClock::kelVideoClock() : mAnchor(0), mAnchorNs(0), mPaused(false), mWaiting(false)
{
    mTimer.start();
}

void kelVideoClock::Start()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mAnchor = 0;
    mAnchorNs = mTimer.nsecsElapsed();
    mPaused = false;
    mWaiting = false;
}

void kelVideoClock::StartWaitingForSound()
{
    // Called before locking, since Start takes the same non-recursive mutex.
    Start();
    std::lock_guard<std::mutex> lock(mMutex);
    mWaiting = true;
}

void kelVideoClock::StopWaitingForSound()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mWaiting)
        return;
    // Read while mWaiting is still set: stopped after 1 s, the clock goes on from 0, not from 1.
    mAnchor = PositionLocked();
    mAnchorNs = mTimer.nsecsElapsed();
    mWaiting = false;
}

void kelVideoClock::Heard(double seconds)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mPaused)
        return;
    // Written but not yet played: the stream has not started.
    if (mWaiting && seconds < 0.005)
        return;
    mWaiting = false;
    mAnchor = seconds;
    mAnchorNs = mTimer.nsecsElapsed();
}

void kelVideoClock::SetPaused(bool paused)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (paused == mPaused)
        return;
    // Taken under the old state, so resuming keeps the held position and the pause adds nothing.
    mAnchor = PositionLocked();
    mAnchorNs = mTimer.nsecsElapsed();
    mPaused = paused;
}

bool kelVideoClock::Paused() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mPaused;
}

double kelVideoClock::Position() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return PositionLocked();
}

double kelVideoClock::PositionLocked() const
{
    if (mPaused)
        return mAnchor;
    const double running = (mTimer.nsecsElapsed() - mAnchorNs) / 1e9;
    // With a wait of 3 s, 2 s of running give 0 and 5 s give 2.
    if (mWaiting)
        return mAnchor + qMax(0.0, running - kSoundStartWait);
    return mAnchor + running;
}
