#ifndef KELSCHEDULE_H
#define KELSCHEDULE_H

#include <QDateTime>
#include <QString>
#include <QVector>

// A plain value: made on the main thread while the package is read, then only read (any thread).
//
// A wall's opening hours in local time, such as "Mon-Fri 08:00-18:00; Sat 10:00-14:00": entries
// separated by ";", each one or more days ("Mon", "Sat,Sun", a span "Fri-Mon") followed by one or more
// ranges ("08:00-12:00, 13:00-18:00"). A range whose end is not after its start runs past midnight into
// the next day; "24:00" ends a day. A day no entry names is closed all day. The hours are wall-clock
// times, so a day whose clock jumps keeps them by the clock: an hour that is skipped is neither opened
// nor closed, an hour that is repeated is open (or closed) both times.
//
// A default-made schedule is always open: that is the wall without opening hours.
class kelSchedule
{
public:
    static const int kMinutesPerDay = 24 * 60;
    static const int kMinutesPerWeek = 7 * kMinutesPerDay;

    kelSchedule() = default;

    // On failure returns an always-open schedule and says in `why` what is wrong.
    static kelSchedule FromText(const QString& text, QString* why);

    bool IsAlwaysOpen() const { return mRanges.isEmpty(); }
    bool IsOpenAt(const QDateTime& when) const;
    // The first whole minute after `when` at which the wall opens or closes; invalid when it never
    // changes.
    QDateTime NextChangeAfter(const QDateTime& when) const;

private:
    // Minutes from Monday 00:00; `end` may pass the end of the week (Sunday night into Monday).
    struct Range
    {
        int start;
        int end;
    };

    static bool ParseEntry(const QString& entry, QVector<Range>* ranges, QString* why);
    static bool ParseDays(const QString& token, QVector<int>* days, QString* why);
    static int ParseDay(const QString& name);
    static bool ParseRange(const QString& token, int* start, int* end, QString* why);
    static int ParseTime(const QString& text);
    bool IsOpenAtMinute(int minuteOfWeek) const;

    QVector<Range> mRanges;
};

#endif // KELSCHEDULE_H
