/*
 * Checks that kelSchedule turns a text of days and hours into open and closed times, and that a
 * faulty text leaves it open all the time. The time zone is set before the first test, because
 * hours are meant in local time while the rows give instants in UTC. From each row a schedule is
 * made with FromText(), asked for its state at an instant with IsOpenAt(), and for the end of that
 * state with NextChangeAfter(). That answer is then fed back into IsOpenAt() to see that the state
 * really flips there.
 */
#include <QtTest>
#include <time.h>

#include "kelschedule.h"

// Opening hours in a fixed zone with daylight-saving time: Central Europe, given as a rule so that the
// test does not depend on the machine's zone files. In 2026 its clocks go forward on 29 March at 02:00
// and back on 25 October at 03:00. Instants are written in UTC so that a repeated hour is unambiguous.
class tst_Schedule : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // In this notation the sign is turned round: CET-1 is one hour ahead of UTC. M3.5.0 is the
        // last Sunday in March, at the default time of 02:00, and M10.5.0/3 the last Sunday in
        // October at 03:00.
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        // Makes the C library take up the changed TZ. The two comparisons that follow show that
        // the rule has arrived, so a wrong zone fails here and not in row after row below.
        tzset();
        // Winter: an hour ahead of UTC; summer: two.
        QCOMPARE(At("2026-12-16T09:00:00Z").toLocalTime().time(), QTime(10, 0));
        QCOMPARE(At("2026-07-01T09:00:00Z").toLocalTime().time(), QTime(11, 0));
    }

    void openAndNextChange_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("at");   // UTC
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("next"); // UTC; empty: never changes

        const QString week = "Mon-Fri 08:00-18:00; Sat 10:00-14:00";
        // 2026-12-16 is a Wednesday.
        QTest::newRow("weekday open") << week << "2026-12-16T09:00:00Z" << true << "2026-12-16T17:00:00Z";
        QTest::newRow("weekday before opening") << week << "2026-12-16T06:30:00Z" << false << "2026-12-16T07:00:00Z";
        QTest::newRow("seconds before opening") << week << "2026-12-16T06:59:59Z" << false << "2026-12-16T07:00:00Z";
        // The opening minute belongs to a range and the closing minute does not. Friday 17:00 UTC
        // is 18:00 local, so the wall is closed already, and the next change is Saturday at 10:00
        // local.
        QTest::newRow("closing minute is closed") << week << "2026-12-18T17:00:00Z" << false << "2026-12-19T09:00:00Z";
        QTest::newRow("after saturday") << week << "2026-12-19T13:00:00Z" << false << "2026-12-21T07:00:00Z";
        QTest::newRow("sunday is an empty day") << week << "2026-12-20T11:00:00Z" << false << "2026-12-21T07:00:00Z";
        QTest::newRow("days in any case") << "mon-FRI 08:00-18:00" << "2026-12-16T09:00:00Z" << true
                                          << "2026-12-16T17:00:00Z";
        QTest::newRow("trailing separator") << "Wed 08:00-18:00;" << "2026-12-16T09:00:00Z" << true
                                            << "2026-12-16T17:00:00Z";

        // A closing time before the opening time means the next day. At 01:00 local on Saturday
        // the range that began on Friday is still running, until 02:00.
        QTest::newRow("past midnight, after") << "Fri,Sat 22:00-02:00" << "2026-12-19T00:00:00Z" << true
                                              << "2026-12-19T01:00:00Z";
        // This is 01:00 local on Friday. Only a Thursday range could still be running, and
        // Thursday is not named, so it stays closed until 22:00.
        QTest::newRow("past midnight, not the day before") << "Fri,Sat 22:00-02:00" << "2026-12-18T00:00:00Z"
                                                          << false << "2026-12-18T21:00:00Z";
        QTest::newRow("sunday night into monday") << "Sun 22:00-02:00" << "2026-12-21T00:30:00Z" << true
                                                  << "2026-12-21T01:00:00Z";
        // 24:00 is the end of the named day: Tuesday 24:00 is Wednesday 00:00 local, or 23:00 UTC
        // on Tuesday.
        QTest::newRow("until 24:00") << "Tue 20:00-24:00" << "2026-12-22T22:59:00Z" << true << "2026-12-22T23:00:00Z";
        QTest::newRow("two ranges, the gap") << "Mon 08:00-12:00, 13:00-18:00" << "2026-12-21T11:30:00Z" << false
                                             << "2026-12-21T12:00:00Z";
        QTest::newRow("two ranges, the second") << "Mon 08:00-12:00 13:00-18:00" << "2026-12-21T12:00:00Z" << true
                                                << "2026-12-21T17:00:00Z";
        // A span may run past Sunday: Fri-Mon covers Friday, Saturday, Sunday and Monday. The
        // instant is a Tuesday, so the next opening is three days later.
        QTest::newRow("span over the week's end, outside") << "Fri-Mon 10:00-11:00" << "2026-12-22T09:30:00Z"
                                                           << false << "2026-12-25T09:00:00Z";
        QTest::newRow("span over the week's end, sunday") << "Fri-Mon 10:00-11:00" << "2026-12-20T09:30:00Z"
                                                          << true << "2026-12-20T10:00:00Z";
        // Open around the clock is still a schedule, so IsAlwaysOpen() has to be false here.
        // Midnight joins two ranges without a gap, which leaves no change to report.
        QTest::newRow("every hour") << "Mon-Sun 00:00-24:00" << "2026-12-16T09:00:00Z" << true << "";

        // Clocks forward: 02:00 CET is 03:00 CEST, so a 02:30 opening comes at 03:00.
        QTest::newRow("forward, opening in the skipped hour") << "Sun 02:30-04:00" << "2026-03-28T23:30:00Z" << false
                                                              << "2026-03-29T01:00:00Z";
        // 01:30 UTC is 03:30 CEST, and closing at 04:00 CEST is 02:00 UTC. The range thus lasts
        // one hour that day, from 01:00 to 02:00 UTC.
        QTest::newRow("forward, after the jump") << "Sun 02:30-04:00" << "2026-03-29T01:30:00Z" << true
                                                 << "2026-03-29T02:00:00Z";
        // Both ends follow the clock on the wall: from 22:00 CET to 06:00 CEST is eight hours by
        // the clock but only seven in real time.
        QTest::newRow("forward, evening hours keep the clock") << "Sat 22:00-06:00" << "2026-03-29T03:30:00Z" << true
                                                               << "2026-03-29T04:00:00Z";
        // Clocks back: 03:00 CEST is 02:00 CET, so 02:30 comes twice.
        QTest::newRow("back, first 02:45") << "Sun 02:30-03:00" << "2026-10-25T00:45:00Z" << true
                                           << "2026-10-25T01:00:00Z";
        QTest::newRow("back, second 02:10") << "Sun 02:30-03:00" << "2026-10-25T01:10:00Z" << false
                                            << "2026-10-25T01:30:00Z";
        QTest::newRow("back, closing after the repeat") << "Sat 22:00-04:00" << "2026-10-25T02:30:00Z" << true
                                                        << "2026-10-25T03:00:00Z";
    }

    void openAndNextChange()
    {
        QFETCH(QString, text);
        QFETCH(QString, at);
        QFETCH(bool, open);
        QFETCH(QString, next);

        QString why;
        const kelSchedule schedule = kelSchedule::FromText(text, &why);
        // A text that fails to read gives a schedule that is always open, so this check catches a
        // parsing fault first and prints its reason.
        QVERIFY2(!schedule.IsAlwaysOpen(), qPrintable(why));
        QCOMPARE(schedule.IsOpenAt(At(at)), open);
        const QDateTime change = schedule.NextChangeAfter(At(at));
        // An invalid time means that no change is to come and is compared as an empty string.
        QCOMPARE(change.isValid() ? change.toUTC().toString(Qt::ISODate) : QString(), next);
        if (change.isValid()) {
            // The change has to be exact to the second: the new state holds at the instant itself,
            // and the old one still a second earlier.
            QCOMPARE(schedule.IsOpenAt(change), !open);
            QCOMPARE(schedule.IsOpenAt(change.addSecs(-1)), open);
        }
    }

    // A schedule that does not read is no schedule: the wall stays on, and the reason names the fault.
    void badText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");

        QTest::newRow("empty") << "" << "no days with hours";
        QTest::newRow("only separators") << " ; ;" << "no days with hours";
        QTest::newRow("no hours") << "Mon" << "no hours in \"Mon\"";
        QTest::newRow("no day") << "08:00-18:00" << "no day in \"08:00-18:00\"";
        QTest::newRow("long day name") << "Monday 08:00-18:00" << "unknown day \"Monday\"";
        QTest::newRow("other language") << "Mo-Fr 08:00-18:00" << "unknown day \"Mo-Fr\"";
        QTest::newRow("three days in a span") << "Mon-Tue-Wed 08:00-18:00" << "unknown day \"Mon-Tue-Wed\"";
        QTest::newRow("open span") << "Mon- 08:00-18:00" << "unknown day \"Mon-\"";
        QTest::newRow("one digit hour") << "Mon 8:00-18:00" << "bad hours \"8:00-18:00\"";
        QTest::newRow("hour 25") << "Mon 08:00-25:00" << "bad hours \"08:00-25:00\"";
        QTest::newRow("minute 60") << "Mon 08:60-18:00" << "bad hours \"08:60-18:00\"";
        QTest::newRow("24:30") << "Mon 08:00-24:30" << "bad hours \"08:00-24:30\"";
        // 24:00 is accepted as a closing time only; a day opens at 23:59 at the latest.
        QTest::newRow("opening at 24:00") << "Mon 24:00-02:00" << "bad hours \"24:00-02:00\"";
        QTest::newRow("one time") << "Mon 08:00" << "bad hours \"08:00\"";
        QTest::newRow("three times") << "Mon 08:00-12:00-18:00" << "bad hours \"08:00-12:00-18:00\"";
        QTest::newRow("double dash") << "Mon 08:00--18:00" << "bad hours \"08:00--18:00\"";
        QTest::newRow("seconds") << "Mon 08:00:00-18:00:00" << "bad hours \"08:00:00-18:00:00\"";
        // Equal times are refused and not taken as a full day; a whole day is written 00:00-24:00.
        QTest::newRow("empty range") << "Mon 08:00-08:00" << "empty hours \"08:00-08:00\"";
        QTest::newRow("day after the hours") << "Mon 08:00-18:00 Tue" << "day \"Tue\" after the hours";
        // The Monday entry would be good on its own, but it is not kept: the whole text is
        // dropped.
        QTest::newRow("one bad entry spoils all") << "Mon 08:00-18:00; Tue 08:00-" << "bad hours \"08:00-\"";
        // The three escaped bytes are the UTF-8 form of a full-width zero, which Unicode counts as
        // a digit but the hours do not accept. The 8 after it is written as \x38 because a plain 8
        // would be read as a further digit of the escape before it.
        QTest::newRow("wide digits") << QString::fromUtf8("Mon \xef\xbc\x90\x38:00-18:00")
                                     << QString::fromUtf8("bad hours \"\xef\xbc\x90\x38:00-18:00\"");
    }

    void badText()
    {
        QFETCH(QString, text);
        QFETCH(QString, reason);

        QString why;
        const kelSchedule schedule = kelSchedule::FromText(text, &why);
        QVERIFY(schedule.IsAlwaysOpen());
        QCOMPARE(why, reason);
        // The instant is a Sunday at 04:00 local, and none of the texts names Sunday. Open can
        // therefore not come from a part of the text that was read after all.
        QVERIFY(schedule.IsOpenAt(At("2026-12-20T03:00:00Z")));
        QVERIFY(!schedule.NextChangeAfter(At("2026-12-20T03:00:00Z")).isValid());
    }

    // A default-made schedule has to behave just like one whose text was refused.
    void noScheduleIsAlwaysOpen()
    {
        const kelSchedule schedule;
        QVERIFY(schedule.IsAlwaysOpen());
        QVERIFY(schedule.IsOpenAt(At("2026-12-20T03:00:00Z")));
        QVERIFY(!schedule.NextChangeAfter(At("2026-12-20T03:00:00Z")).isValid());
    }

private:
    // Stands outside the slots, so QtTest does not run it as a test. The text has to end in Z to
    // be read as UTC; otherwise it would be taken as local time. The assertion that guards this
    // works in debug builds only.
    static QDateTime At(const QString& utc)
    {
        const QDateTime when = QDateTime::fromString(utc, Qt::ISODate);
        Q_ASSERT(when.isValid() && when.timeSpec() == Qt::UTC);
        return when;
    }
};

QTEST_GUILESS_MAIN(tst_Schedule)
#include "test_schedule.moc"
