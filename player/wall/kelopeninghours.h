#ifndef KELOPENINGHOURS_H
#define KELOPENINGHOURS_H

// GUI thread: every member, signal and slot.
//
// Acts on the wall's opening hours: tells when the wall goes dark (the hours
// are over) and when it lights again (they begin, or somebody touches the
// dark wall). A touch outside the hours lights the wall for the wake period,
// counted again from every further input, before it goes dark again. One
// single-shot timer, set to the next change and at most a minute ahead, so
// that a clock set by hand or by the network is caught up with within a minute.
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <functional>

#include "kellog.h"
#include "kelschedule.h"

class kelOpeningHours : public QObject
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelOpeningHours)
public:
    using Clock = std::function<QDateTime()>;

    // wakeSeconds: how long an input outside the hours lights the wall (the
    // package's idleslideshow, or a minute). clock: the local time; the
    // system's when empty.
    kelOpeningHours(const kelSchedule& schedule, int wakeSeconds, const Clock& clock = Clock(),
                    QObject* parent = nullptr);

    // Looks at the clock and arms the timer; emits OnDarkChanged(true) at once
    // when the wall starts outside its hours.
    void Start();
    bool IsDark() const { return mDark; }
    // Any input of the viewer. True when the wall was dark: the input only
    // wakes it and must do nothing else.
    bool NoteInput();
    // Looks at the clock now (the timer's slot; tests call it after moving
    // their clock). The timer's next interval in milliseconds, for tests.
    void Check();
    int GetNextCheckMs() const { return mTimer.interval(); }

    static constexpr int kDefaultWakeSeconds = 60;

signals:
    void OnDarkChanged(bool dark);

private:
    QDateTime Now() const;
    void Arm(const QDateTime& now);

    const kelSchedule mSchedule;
    const qint64 mWakeMs;
    const Clock mClock;
    QTimer mTimer;
    bool mDark;
    QDateTime mAwakeUntil; // invalid: not woken
};

#endif // KELOPENINGHOURS_H
