/*
 * Works out from the schedule and a wake deadline whether the wall is dark, and signals only when
 * that changes. Start, the timer and an input outside the hours all go through Check, which ends
 * by having Arm set the timer for the next look. The deadline, mAwakeUntil, is what NoteInput
 * leaves for Check and Arm to read.
 */
#include "kelopeninghours.h"

namespace {
// The longest the timer waits before looking at the clock again.
const qint64 kLongestWaitMs = 60 * 1000;
} // namespace

kelOpeningHours::kelOpeningHours(const kelSchedule& schedule, int wakeSeconds, const Clock& clock, QObject* parent)
    : QObject(parent), mSchedule(schedule),
      mWakeMs(qint64(wakeSeconds > 0 ? wakeSeconds : kDefaultWakeSeconds) * 1000), mClock(clock), mDark(false)
{
    mTimer.setSingleShot(true);
    connect(&mTimer, &QTimer::timeout, this, &kelOpeningHours::Check);
}

QDateTime kelOpeningHours::Now() const
{
    return mClock ? mClock() : QDateTime::currentDateTime();
}

void kelOpeningHours::Start()
{
    Check();
}

bool kelOpeningHours::NoteInput()
{
    // Read before Check below, which clears mDark and emits OnDarkChanged(false) before this
    // returns.
    const bool wasDark = mDark;
    const QDateTime now = Now();
    // Inside the hours nobody needs waking; outside them every input keeps
    // the woken wall up for another period.
    if (mSchedule.IsOpenAt(now))
        return false;
    if (wasDark)
        KEL_INFO(QString("Woken outside the opening hours for %1 s").arg(mWakeMs / 1000));
    mAwakeUntil = now.addMSecs(mWakeMs);
    Check();
    return wasDark;
}

void kelOpeningHours::Check()
{
    const QDateTime now = Now();
    const bool open = mSchedule.IsOpenAt(now);
    const bool awake = mAwakeUntil.isValid() && now < mAwakeUntil;
    // A deadline that has passed must go, or Arm would get a negative wait from it and fire the
    // timer every millisecond.
    if (!awake)
        mAwakeUntil = QDateTime();
    const bool dark = !open && !awake;
    if (dark != mDark) {
        mDark = dark;
        if (dark)
            KEL_INFO("Outside the opening hours: the wall goes dark");
        else if (open)
            KEL_INFO("Opening time: the wall carries on");
        emit OnDarkChanged(dark);
    }
    Arm(now);
}

void kelOpeningHours::Arm(const QDateTime& now)
{
    qint64 wait = kLongestWaitMs;
    const QDateTime change = mSchedule.NextChangeAfter(now);
    if (change.isValid())
        wait = qMin(wait, now.msecsTo(change));
    if (mAwakeUntil.isValid())
        wait = qMin(wait, now.msecsTo(mAwakeUntil));
    // A change five hours off still waits 60000 ms; a wake with 20 s left waits 20000.
    mTimer.start(int(qMax<qint64>(wait, 1)));
}
