#include <QtTest>

#include "kelscreensaverinhibitor.h"
#include "kelwalltestsupport.h"

// Last: Xlib's macros clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

// The wall keeps the screen awake while it runs, and gives the screen saver
// back when it ends. Observed on the test's X server through a connection of
// the test's own, with a screen saver that would start after one second.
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

    void displayPowerSavingOnlyTouchedWhenItWasOn()
    {
        int event = 0, error = 0;
        if (!DPMSQueryExtension(mDisplay, &event, &error) || !DPMSCapable(mDisplay)) {
            kelScreenSaverInhibitor inhibitor;
            QVERIFY(!inhibitor.IsPowerSavingDisabled());
            QSKIP("The test display has no display power management.");
        }
        for (bool enabledBefore : {true, false}) {
            if (enabledBefore)
                DPMSEnable(mDisplay);
            else
                DPMSDisable(mDisplay);
            XSync(mDisplay, False);
            CARD16 level = 0;
            BOOL enabled = False;
            {
                kelScreenSaverInhibitor inhibitor;
                QCOMPARE(inhibitor.IsPowerSavingDisabled(), enabledBefore);
                DPMSInfo(mDisplay, &level, &enabled);
                QVERIFY(!enabled);
            }
            DPMSInfo(mDisplay, &level, &enabled);
            QCOMPARE(bool(enabled), enabledBefore);
        }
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
