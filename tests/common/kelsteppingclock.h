#ifndef KELSTEPPINGCLOCK_H
#define KELSTEPPINGCLOCK_H

#include <atomic>

#include "kelanimationclock.h"

// A clock for tests that paint frames themselves: every reading moves it on by
// one step, so each painted frame (which reads the clock once) lasts exactly
// one step, whichever thread paints and however long the painting takes.
class kelSteppingClock : public kelAnimationClock
{
public:
    explicit kelSteppingClock(qint64 stepNs = 25000000) : mNow(0), mStep(stepNs) {}

    qint64 NowNs() override { return mNow.fetch_add(mStep.load()) + mStep.load(); }

    // The length of every following frame.
    void SetStepNs(qint64 stepNs) { mStep.store(stepNs); }
    void SetFramesPerSecond(double fps) { mStep.store(qint64(1e9 / fps + 0.5)); }
    qint64 StepNs() const { return mStep.load(); }

private:
    std::atomic<qint64> mNow;
    std::atomic<qint64> mStep;
};

#endif // KELSTEPPINGCLOCK_H
