#include <QtTest>

#include "kelframepacer.h"
#include "kelsteppingclock.h"

// The render loop's pace: a turn waits only for what is left of its 25 ms,
// and a turn that took the whole period or more is followed by a short pause
// only (never none, so that the GUI thread gets a core).
class tst_FramePacer : public QObject
{
    Q_OBJECT

private slots:
    void pauseAfterATurn_data()
    {
        QTest::addColumn<double>("turnMs");
        QTest::addColumn<double>("pauseMs");
        QTest::newRow("nothing painted") << 0.0 << 25.0;
        QTest::newRow("a quick frame") << 5.0 << 20.0;
        QTest::newRow("most of the period") << 23.5 << 1.5;
        QTest::newRow("all but a little") << 24.5 << 1.0;
        QTest::newRow("the whole period") << 25.0 << 1.0;
        QTest::newRow("a slow frame") << 40.0 << 1.0;
        QTest::newRow("a very slow frame") << 200.0 << 1.0;
    }
    void pauseAfterATurn()
    {
        QFETCH(double, turnMs);
        QFETCH(double, pauseMs);
        // The pacer reads the clock once as the turn begins and once after it.
        kelSteppingClock clock(qint64(turnMs * 1e6));
        kelFramePacer pacer(&clock);
        for (int turn = 0; turn < 3; ++turn) {
            pacer.BeginTurn();
            QCOMPARE(pacer.PauseNs(), qint64(pauseMs * 1e6));
        }
    }
};

QTEST_APPLESS_MAIN(tst_FramePacer)
#include "test_framepacer.moc"
