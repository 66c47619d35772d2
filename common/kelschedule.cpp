/*
 * Turns opening-hours text into minute ranges counted from Monday 00:00, then answers whether a
 * moment is open and when that next changes. FromText hands each entry to ParseEntry, which
 * gathers days and hours from the token parsers and stores every pairing of the two. Those ranges
 * are the schedule's only state. IsOpenAt maps a moment to its local minute of the week for
 * IsOpenAtMinute, and NextChangeAfter finds a change by asking IsOpenAt minute after minute. The
 * parsers write through `why` on failure, so it must point to a string.
 */
#include "kelschedule.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
const char* const kDayNames[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
}

kelSchedule kelSchedule::FromText(const QString& text, QString* why)
{
    kelSchedule schedule;
    QVector<Range> ranges;
    for (const QString& entry : text.split(';')) {
        if (entry.trimmed().isEmpty())
            continue; // a trailing ";" is a slip, not a different schedule
        // One bad entry discards the ranges already gathered from the entries before it.
        if (!ParseEntry(entry, &ranges, why))
            return kelSchedule();
    }
    if (ranges.isEmpty()) {
        *why = "no days with hours";
        return kelSchedule();
    }
    schedule.mRanges = ranges;
    return schedule;
}

// Days first, then ranges: "Mon-Fri 08:00-12:00, 13:00-18:00" or "Sat,Sun 10:00-14:00".
bool kelSchedule::ParseEntry(const QString& entry, QVector<Range>* ranges, QString* why)
{
    // Blanks and commas separate alike, so "Mon - Fri" arrives as three tokens and fails at the
    // lone "-"; a span must be written without blanks.
    static const QRegularExpression separators("[\\s,]+");
    const QStringList tokens = entry.split(separators, Qt::SkipEmptyParts);
    QVector<int> days;
    QVector<Range> hours;
    for (const QString& token : tokens) {
        if (token.contains(':')) {
            int start = 0, end = 0;
            if (!ParseRange(token, &start, &end, why))
                return false;
            hours.append({start, end});
        } else if (!hours.isEmpty()) {
            *why = QString("day \"%1\" after the hours").arg(token.left(20));
            return false;
        } else if (!ParseDays(token, &days, why)) {
            return false;
        }
    }
    if (days.isEmpty()) {
        *why = QString("no day in \"%1\"").arg(entry.trimmed().left(40));
        return false;
    }
    if (hours.isEmpty()) {
        *why = QString("no hours in \"%1\"").arg(entry.trimmed().left(40));
        return false;
    }
    // "Tue,Wed 08:00-12:00" becomes 1920 to 2160 and 3360 to 3600.
    for (int day : days)
        for (const Range& range : hours)
            ranges->append({day * kMinutesPerDay + range.start, day * kMinutesPerDay + range.end});
    return true;
}

// "Mon" or a span "Mon-Fri"; a span may run over the week's end ("Fri-Mon").
bool kelSchedule::ParseDays(const QString& token, QVector<int>* days, QString* why)
{
    const QStringList ends = token.split('-');
    const int first = ends.size() <= 2 ? ParseDay(ends.first()) : -1;
    const int last = ends.size() <= 2 ? ParseDay(ends.last()) : -1;
    if (first < 0 || last < 0) {
        *why = QString("unknown day \"%1\"").arg(token.left(20));
        return false;
    }
    // The test comes after the day is added, so "Fri-Mon" visits 4, 5, 6, 0 and a single day runs
    // once.
    for (int day = first;; day = (day + 1) % 7) {
        if (!days->contains(day))
            days->append(day);
        if (day == last)
            break;
    }
    return true;
}

// 0 for Monday; -1 when the name is not a day. Three letters, any case.
int kelSchedule::ParseDay(const QString& name)
{
    for (int day = 0; day < 7; ++day)
        if (name.compare(QLatin1String(kDayNames[day]), Qt::CaseInsensitive) == 0)
            return day;
    return -1;
}

bool kelSchedule::ParseRange(const QString& token, int* start, int* end, QString* why)
{
    const QStringList ends = token.split('-');
    *start = ends.size() == 2 ? ParseTime(ends[0]) : -1;
    *end = ends.size() == 2 ? ParseTime(ends[1]) : -1;
    // 24:00 may end a range but not start one, as that moment is the next day's 00:00.
    if (*start < 0 || *end < 0 || *start == kMinutesPerDay) {
        *why = QString("bad hours \"%1\"").arg(token.left(20));
        return false;
    }
    if (*start == *end) {
        *why = QString("empty hours \"%1\"").arg(token.left(20));
        return false;
    }
    // "22:00-06:00" goes from 1320 and 360 to 1320 and 1800, so start stays below end in every
    // stored range.
    if (*end < *start)
        *end += kMinutesPerDay; // past midnight, into the next day
    return true;
}

// "HH:MM" from 00:00 to 24:00, in minutes; -1 otherwise.
int kelSchedule::ParseTime(const QString& text)
{
    static const QRegularExpression pattern("^([0-9]{2}):([0-9]{2})$");
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return -1;
    const int hours = match.captured(1).toInt();
    const int minutes = match.captured(2).toInt();
    if (minutes > 59 || hours > 24 || (hours == 24 && minutes != 0))
        return -1;
    return hours * 60 + minutes;
}

bool kelSchedule::IsOpenAtMinute(int minuteOfWeek) const
{
    // The second test catches Sunday ranges that pass the week's end: "Sun 22:00-06:00" is 9960 to
    // 10440, and Monday 05:00, minute 300, matches as 10380.
    for (const Range& range : mRanges)
        if ((minuteOfWeek >= range.start && minuteOfWeek < range.end) ||
            (minuteOfWeek + kMinutesPerWeek >= range.start && minuteOfWeek + kMinutesPerWeek < range.end))
            return true;
    return false;
}

bool kelSchedule::IsOpenAt(const QDateTime& when) const
{
    if (IsAlwaysOpen())
        return true;
    const QDateTime local = when.toLocalTime();
    const QTime time = local.time();
    // dayOfWeek() counts Monday as 1; Wednesday 10:30 gives 2 * 1440 + 630 = 3510. Seconds are
    // dropped.
    return IsOpenAtMinute((local.date().dayOfWeek() - 1) * kMinutesPerDay + time.hour() * 60 + time.minute());
}

// Walks real minutes, not clock readings: a day whose clock jumps forward or back then comes out
// right without a rule of its own. A week and a day covers every change there is.
QDateTime kelSchedule::NextChangeAfter(const QDateTime& when) const
{
    if (IsAlwaysOpen())
        return QDateTime();
    const bool openNow = IsOpenAt(when);
    // The search starts strictly after `when`: 10:30:00 and 10:30:45 both begin at 10:31.
    const qint64 firstMinute = when.toSecsSinceEpoch() / 60 + 1;
    for (qint64 minute = firstMinute; minute < firstMinute + kMinutesPerWeek + kMinutesPerDay; ++minute) {
        // Candidates, and so the result, are in UTC; IsOpenAt converts them to local time.
        const QDateTime candidate = QDateTime::fromSecsSinceEpoch(minute * 60, Qt::UTC);
        if (IsOpenAt(candidate) != openNow)
            return candidate;
    }
    return QDateTime();
}
