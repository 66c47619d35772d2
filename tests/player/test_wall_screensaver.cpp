#include <QtTest>

#include "kelscreensaverinhibitor.h"
#include "keltestxsaver.h"
#include "kelwalltestsupport.h"

// The wall keeps the screen awake while it runs, and gives the screen saver
// back when it ends, through requests tied to its own X connection only.
// Observed on the test's X server through a connection of the test's own,
// with a screen saver that would start after one second.
class tst_WallScreenSaver : public QObject
{
    Q_OBJECT

    kelTestXSaver mSaver;

private slots:
    void initTestCase()
    {
        QString why;
        if (!mSaver.Open(&why)) {
            QVERIFY2(mSaver.IsOpen(), qPrintable(why));
            QSKIP(qPrintable(why));
        }
        // The server's saver runs at all: it starts after a second of idleness.
        mSaver.Arm();
        QVERIFY(mSaver.StartsWithin(15000));
    }

    void suspendedWhileTheInhibitorLives()
    {
        {
            kelScreenSaverInhibitor inhibitor;
            QVERIFY(inhibitor.IsScreenSaverSuspended());
            mSaver.Arm();
            // Several idle timeouts pass without the saver starting.
            QVERIFY(!mSaver.StartsWithin(3500));
        }
        mSaver.Arm();
        QVERIFY(mSaver.StartsWithin(15000));
    }

    // Display power saving is a setting of the whole X session that would
    // outlive a crashed player, and a second player would lose it when the
    // first ends: it is never switched. (Xvfb has no display power
    // management; on such a server this is skipped.)
    void displayPowerSavingNeverChanged_data()
    {
        QTest::addColumn<bool>("enabledBefore");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }

    void displayPowerSavingNeverChanged()
    {
        QFETCH(bool, enabledBefore);
        if (!mSaver.HasDpms())
            QSKIP("The test display has no display power management.");
        mSaver.SetDpmsEnabled(enabledBefore);
        {
            kelScreenSaverInhibitor first;
            kelScreenSaverInhibitor second;
            QCOMPARE(mSaver.DpmsEnabled(), enabledBefore);
        }
        QCOMPARE(mSaver.DpmsEnabled(), enabledBefore);
        mSaver.SetDpmsEnabled(true);
    }

    // Two players overlap: the first to end leaves the second's suspension
    // in force.
    void secondInhibitorOutlivesTheFirst()
    {
        auto* first = new kelScreenSaverInhibitor;
        kelScreenSaverInhibitor second;
        QVERIFY(first->IsScreenSaverSuspended());
        delete first;
        QVERIFY(second.IsScreenSaverSuspended());
        mSaver.Arm();
        QVERIFY(!mSaver.StartsWithin(3500));
    }

    // The heartbeat resets the server's idle time, which also drives display
    // power saving and desktops that watch idleness; it stops with the
    // inhibitor. No session bus here: the desktop is not asked.
    void heartbeatResetsTheIdleTime()
    {
        mSaver.Disarm();
        {
            kelScreenSaverInhibitor inhibitor(300);
            QVERIFY(inhibitor.IsHeartbeatRunning());
            QVERIFY(!inhibitor.IsInhibitedByDesktop());
            unsigned long longest = 0;
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 3000) {
                longest = qMax(longest, mSaver.IdleMs());
                QTest::qWait(50);
            }
            QVERIFY2(longest < 1500, qPrintable(QString("idle for %1 ms").arg(longest)));
        }
        QTest::qWait(2500);
        QVERIFY(mSaver.IdleMs() >= 2000);
        QVERIFY(kelScreenSaverInhibitor::HeartbeatMs <= 30000);
    }

    void theWallKeepsTheScreenAwake()
    {
        kelWallTest::Package package;
        QVERIFY(package.Write(3, 3));
        QVERIFY(package.Load());
        {
            kelWallTest::Wall wall;
            QVERIFY(wall.Open(QSize(640, 480)));
            mSaver.Arm();
            QVERIFY(!mSaver.StartsWithin(3500));
            wall.Close();
        }
        mSaver.Arm();
        QVERIFY(mSaver.StartsWithin(15000));
    }
};

QTEST_MAIN(tst_WallScreenSaver)
#include "test_wall_screensaver.moc"
