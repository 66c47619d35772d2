#include <QtTest>

#include "kelscreensaverinhibitor.h"
#include "kelwalltestsupport.h"

// Last: Xlib's macros clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

// The wall keeps the screen awake while it runs, and gives the screen saver
// back when it ends, through requests tied to its own X connection only.
// Observed on the test's X server through a connection of the test's own,
// with a screen saver that would start after one second.
class tst_WallScreenSaver : public QObject
{
    Q_OBJECT

    Display* mDisplay = nullptr;

    bool SaverActive()
    {
        XScreenSaverInfo* info = XScreenSaverAllocInfo();
        XScreenSaverQueryInfo(mDisplay, DefaultRootWindow(mDisplay), info);
        const bool on = info->state == ScreenSaverOn;
        XFree(info);
        return on;
    }

    // Wakes the screen and lets the saver start again after one idle second.
    void ArmSaver()
    {
        XSetScreenSaver(mDisplay, 1, 0, DontPreferBlanking, AllowExposures);
        XResetScreenSaver(mDisplay);
        XSync(mDisplay, False);
    }

    unsigned long IdleMs()
    {
        XScreenSaverInfo* info = XScreenSaverAllocInfo();
        XScreenSaverQueryInfo(mDisplay, DefaultRootWindow(mDisplay), info);
        const unsigned long idle = info->idle;
        XFree(info);
        return idle;
    }

    bool SaverStartsWithin(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            if (SaverActive())
                return true;
            QTest::qWait(100);
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        mDisplay = XOpenDisplay(nullptr);
        QVERIFY(mDisplay);
        int event = 0, error = 0;
        if (!XScreenSaverQueryExtension(mDisplay, &event, &error))
            QSKIP("The test display has no screen saver extension.");
        // The server's saver runs at all: it starts after a second of idleness.
        ArmSaver();
        QVERIFY(SaverStartsWithin(15000));
    }

    void cleanupTestCase()
    {
        if (!mDisplay)
            return;
        XSetScreenSaver(mDisplay, 0, 0, DontPreferBlanking, AllowExposures);
        XResetScreenSaver(mDisplay);
        XCloseDisplay(mDisplay);
    }

    void suspendedWhileTheInhibitorLives()
    {
        {
            kelScreenSaverInhibitor inhibitor;
            QVERIFY(inhibitor.IsScreenSaverSuspended());
            ArmSaver();
            // Several idle timeouts pass without the saver starting.
            QVERIFY(!SaverStartsWithin(3500));
        }
        ArmSaver();
        QVERIFY(SaverStartsWithin(15000));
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
        int event = 0, error = 0;
        if (!DPMSQueryExtension(mDisplay, &event, &error) || !DPMSCapable(mDisplay))
            QSKIP("The test display has no display power management.");
        if (enabledBefore)
            DPMSEnable(mDisplay);
        else
            DPMSDisable(mDisplay);
        XSync(mDisplay, False);
        CARD16 level = 0;
        BOOL enabled = False;
        {
            kelScreenSaverInhibitor first;
            kelScreenSaverInhibitor second;
            DPMSInfo(mDisplay, &level, &enabled);
            QCOMPARE(bool(enabled), enabledBefore);
        }
        DPMSInfo(mDisplay, &level, &enabled);
        QCOMPARE(bool(enabled), enabledBefore);
        DPMSEnable(mDisplay);
        XSync(mDisplay, False);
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
        ArmSaver();
        QVERIFY(!SaverStartsWithin(3500));
    }

    // The heartbeat resets the server's idle time, which also drives display
    // power saving and desktops that watch idleness; it stops with the
    // inhibitor. No session bus here: the desktop is not asked.
    void heartbeatResetsTheIdleTime()
    {
        XSetScreenSaver(mDisplay, 0, 0, DontPreferBlanking, AllowExposures);
        XSync(mDisplay, False);
        {
            kelScreenSaverInhibitor inhibitor(300);
            QVERIFY(inhibitor.IsHeartbeatRunning());
            QVERIFY(!inhibitor.IsInhibitedByDesktop());
            unsigned long longest = 0;
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 3000) {
                longest = qMax(longest, IdleMs());
                QTest::qWait(50);
            }
            QVERIFY2(longest < 1500, qPrintable(QString("idle for %1 ms").arg(longest)));
        }
        QTest::qWait(2500);
        QVERIFY(IdleMs() >= 2000);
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
            ArmSaver();
            QVERIFY(!SaverStartsWithin(3500));
            wall.Close();
        }
        ArmSaver();
        QVERIFY(SaverStartsWithin(15000));
    }
};

QTEST_MAIN(tst_WallScreenSaver)
#include "test_wall_screensaver.moc"
