/*
 * Moves a level linearly between two values by elapsed time, not tick count, so late ticks don't
 * lengthen a ramp.
 */
#include "kelmusicfade.h"

kelMusicFade::kelMusicFade(Setter setLevel, QObject* parent)
    : QObject(parent), mSetLevel(std::move(setLevel)), mFrom(1), mTo(1), mLevel(1), mMilliseconds(0)
{
    mTimer.setInterval(20);
    connect(&mTimer, &QTimer::timeout, this, &kelMusicFade::Step);
}

void kelMusicFade::Ramp(qreal target, int milliseconds, std::function<void()> done)
{
    mFrom = mLevel;
    mTo = qBound<qreal>(0, target, 1);
    // At least 1, since Step divides by it.
    mMilliseconds = qMax(1, milliseconds);
    // The callback of a ramp cut short is dropped without running.
    mDone = std::move(done);
    mClock.start();
    mTimer.start();
    Step();
}

void kelMusicFade::Step()
{
    const qreal done = qMin<qreal>(1, mClock.elapsed() / qreal(mMilliseconds));
    // From 1 to 0 over 500 ms: after 200 ms done is 0.4, the level 0.6.
    mLevel = mFrom + (mTo - mFrom) * done;
    if (mSetLevel)
        mSetLevel(mLevel);
    if (done < 1)
        return;
    mTimer.stop();
    // Taken out first: the callback may start the next ramp.
    std::function<void()> finished = std::move(mDone);
    // A moved-from std::function is left unspecified, so empty it.
    mDone = nullptr;
    if (finished)
        finished();
}
