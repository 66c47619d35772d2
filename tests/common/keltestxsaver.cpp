/*
 * Reads and sets the X server's idle timer, screen saver and DPMS state over one private Xlib
 * connection. Open() must have succeeded before a query or setter is called, as they hand the
 * connection straight to Xlib; the destructor also copes with none. Arm, Disarm and the DPMS
 * setters end in XSync, so the server has processed the change when they return.
 */
#include "keltestxsaver.h"

#include <QElapsedTimer>
#include <QtTest>

// Last: Xlib's macros clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

kelTestXSaver::~kelTestXSaver()
{
    if (!mDisplay)
        return;
    // Leave the server as the next test expects it: no saver of ours pending.
    XSetScreenSaver(mDisplay, 0, 0, DontPreferBlanking, AllowExposures);
    XResetScreenSaver(mDisplay);
    XCloseDisplay(mDisplay);
}

bool kelTestXSaver::Open(QString* why)
{
    mDisplay = XOpenDisplay(nullptr);
    if (!mDisplay) {
        *why = QStringLiteral("no X server at DISPLAY");
        return false;
    }
    int event = 0, error = 0;
    if (!XScreenSaverQueryExtension(mDisplay, &event, &error)) {
        *why = QStringLiteral("The test display has no screen saver extension.");
        return false;
    }
    return true;
}

bool kelTestXSaver::Active()
{
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    XScreenSaverQueryInfo(mDisplay, DefaultRootWindow(mDisplay), info);
    // A disabled saver has a state of its own and counts as not active, like one that is off.
    const bool on = info->state == ScreenSaverOn;
    XFree(info);
    return on;
}

unsigned long kelTestXSaver::IdleMs()
{
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    XScreenSaverQueryInfo(mDisplay, DefaultRootWindow(mDisplay), info);
    const unsigned long idle = info->idle;
    XFree(info);
    return idle;
}

void kelTestXSaver::Arm()
{
    XSetScreenSaver(mDisplay, 1, 0, DontPreferBlanking, AllowExposures);
    // Idle time already gathered would otherwise count towards the one second.
    XResetScreenSaver(mDisplay);
    XSync(mDisplay, False);
}

void kelTestXSaver::Disarm()
{
    XSetScreenSaver(mDisplay, 0, 0, DontPreferBlanking, AllowExposures);
    XSync(mDisplay, False);
}

bool kelTestXSaver::StartsWithin(int ms)
{
    QElapsedTimer clock;
    clock.start();
    // With ms = 0 the state is never read and the result is false. qWait keeps Qt's events running
    // between polls.
    while (clock.elapsed() < ms) {
        if (Active())
            return true;
        QTest::qWait(100);
    }
    return false;
}

bool kelTestXSaver::HasDpms()
{
    int event = 0, error = 0;
    return DPMSQueryExtension(mDisplay, &event, &error) && DPMSCapable(mDisplay);
}

bool kelTestXSaver::DpmsEnabled()
{
    CARD16 level = 0;
    BOOL enabled = False;
    DPMSInfo(mDisplay, &level, &enabled);
    return enabled;
}

void kelTestXSaver::SetDpmsEnabled(bool on)
{
    if (on)
        DPMSEnable(mDisplay);
    else
        DPMSDisable(mDisplay);
    XSync(mDisplay, False);
}

int kelTestXSaver::DpmsLevel()
{
    CARD16 level = 0;
    BOOL enabled = False;
    DPMSInfo(mDisplay, &level, &enabled);
    return int(level);
}

void kelTestXSaver::ForceDpmsOff()
{
    DPMSEnable(mDisplay);
    // The server rejects a forced level with BadMatch while DPMS is disabled, so the enable has to
    // come first.
    DPMSForceLevel(mDisplay, DPMSModeOff);
    XSync(mDisplay, False);
}
