#include <QSignalSpy>
#include <QtTest>

#include "kellogcapture.h"
#include "kelopeninghours.h"

// The wall's opening hours acted on: when it goes dark, when it lights again,
// and the wake-up by input outside the hours, on a clock the test moves. The
// days are in June 2026 (no clock change in them); 1 June is a Monday.
class tst_OpeningHours : public QObject
{
    Q_OBJECT

    QDateTime mNow;

    static QDateTime At(int day, const char* time)
    {
        return QDateTime(QDate(2026, 6, day), QTime::fromString(QString::fromLatin1(time), "hh:mm:ss"));
    }

    kelOpeningHours* Make(const char* text, int wakeSeconds)
    {
        QString why;
        const kelSchedule schedule = kelSchedule::FromText(QString::fromLatin1(text), &why);
        if (schedule.IsAlwaysOpen())
            qWarning("schedule does not read: %s", qPrintable(why));
        return new kelOpeningHours(schedule, wakeSeconds, [this] { return mNow; }, this);
    }

    static QList<bool> Changes(const QSignalSpy& spy)
    {
        QList<bool> changes;
        for (const QList<QVariant>& call : spy)
            changes << call.at(0).toBool();
        return changes;
    }

private slots:
    // Dark at closing time, lit at opening time; the timer is set to the
    // change, at most a minute ahead.
    void followsTheHours_data()
    {
        QTest::addColumn<QString>("schedule");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<bool>("darkAtStart");
        QTest::addColumn<int>("firstCheckMs");
        QTest::addColumn<QDateTime>("later");
        QTest::addColumn<bool>("darkLater");

        QTest::newRow("closes at 18:00") << "Mon-Fri 08:00-18:00" << At(1, "17:59:30") << false << 30000
                                         << At(1, "18:00:00") << true;
        QTest::newRow("still open a second before") << "Mon-Fri 08:00-18:00" << At(1, "17:59:30") << false << 30000
                                                    << At(1, "17:59:59") << false;
        QTest::newRow("opens at 08:00") << "Mon-Fri 08:00-18:00" << At(2, "07:59:45") << true << 15000
                                        << At(2, "08:00:00") << false;
        QTest::newRow("far from a change: a minute") << "Mon-Fri 08:00-18:00" << At(3, "12:00:00") << false << 60000
                                                     << At(3, "12:01:00") << false;
        QTest::newRow("closed sunday") << "Mon-Sat 08:00-18:00" << At(7, "12:00:00") << true << 60000
                                       << At(8, "08:00:00") << false;
        QTest::newRow("over midnight") << "Fri 22:00-02:00" << At(6, "01:59:50") << false << 10000
                                       << At(6, "02:00:00") << true;
    }

    void followsTheHours()
    {
        QFETCH(QString, schedule);
        QFETCH(QDateTime, start);
        QFETCH(bool, darkAtStart);
        QFETCH(int, firstCheckMs);
        QFETCH(QDateTime, later);
        QFETCH(bool, darkLater);

        mNow = start;
        QScopedPointer<kelOpeningHours> hours(Make(qPrintable(schedule), 0));
        QSignalSpy spy(hours.data(), &kelOpeningHours::OnDarkChanged);
        hours->Start();
        QCOMPARE(hours->IsDark(), darkAtStart);
        QCOMPARE(Changes(spy), darkAtStart ? QList<bool>{true} : QList<bool>());
        QCOMPARE(hours->GetNextCheckMs(), firstCheckMs);
        spy.clear();
        mNow = later;
        hours->Check();
        QCOMPARE(hours->IsDark(), darkLater);
        QCOMPARE(Changes(spy), darkLater != darkAtStart ? QList<bool>{darkLater} : QList<bool>());
    }

    // Input outside the hours lights the wall for the wake period, counted
    // from the last input; the input that wakes does nothing else. Without
    // an idle time the period is a minute. Inside the hours input is input.
    void inputWakesTheDarkWall_data()
    {
        QTest::addColumn<int>("wakeSeconds");
        QTest::addColumn<int>("period");
        QTest::newRow("idleslideshow 30") << 30 << 30;
        QTest::newRow("no idleslideshow: a minute") << 0 << 60;
    }

    void inputWakesTheDarkWall()
    {
        QFETCH(int, wakeSeconds);
        QFETCH(int, period);

        mNow = At(1, "19:00:00");
        QScopedPointer<kelOpeningHours> hours(Make("Mon-Fri 08:00-18:00", wakeSeconds));
        QSignalSpy spy(hours.data(), &kelOpeningHours::OnDarkChanged);
        hours->Start();
        QVERIFY(hours->IsDark());

        kelLogCapture log;
        QVERIFY(hours->NoteInput()); // only wakes
        QVERIFY(!hours->IsDark());
        QCOMPARE(hours->GetNextCheckMs(), period * 1000);
        QVERIFY2(log.Contains(QString("Woken outside the opening hours for %1 s").arg(period), "INFO"),
                 qPrintable(log.Dump()));

        // A further input while awake is the viewer's, and counts the period again.
        mNow = mNow.addSecs(period - 1);
        hours->Check();
        QVERIFY(!hours->IsDark());
        QVERIFY(!hours->NoteInput());
        mNow = mNow.addSecs(period - 1);
        hours->Check();
        QVERIFY(!hours->IsDark());
        mNow = mNow.addSecs(1);
        hours->Check();
        QVERIFY(hours->IsDark());
        QCOMPARE(Changes(spy), (QList<bool>{true, false, true}));

        // Inside the hours nothing needs waking.
        mNow = At(2, "09:00:00");
        hours->Check();
        QVERIFY(!hours->IsDark());
        QVERIFY(!hours->NoteInput());
    }

    // A wall woken shortly before opening time simply stays lit.
    void wokenIntoOpeningTime()
    {
        mNow = At(2, "07:59:30");
        QScopedPointer<kelOpeningHours> hours(Make("Mon-Fri 08:00-18:00", 60));
        QSignalSpy spy(hours.data(), &kelOpeningHours::OnDarkChanged);
        hours->Start();
        QVERIFY(hours->NoteInput());
        QCOMPARE(hours->GetNextCheckMs(), 30000);
        mNow = At(2, "08:00:40");
        hours->Check();
        QVERIFY(!hours->IsDark());
        QCOMPARE(Changes(spy), (QList<bool>{true, false}));
    }

    // A wall started outside its hours is dark before its first frame.
    void startsDark()
    {
        mNow = At(1, "12:00:00");
        QScopedPointer<kelOpeningHours> hours(Make("Sun 03:00-03:01", 5));
        QSignalSpy spy(hours.data(), &kelOpeningHours::OnDarkChanged);
        hours->Start();
        QVERIFY(hours->IsDark());
        QCOMPARE(Changes(spy), QList<bool>{true});
    }
};

QTEST_GUILESS_MAIN(tst_OpeningHours)
#include "test_openinghours.moc"
