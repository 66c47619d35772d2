/*
 * The constructor changes the X server's state in two independent steps and sets a flag for each
 * one it carries out; the destructor undoes just the flagged ones over the same connection.
 * Without a display both flags stay false and the destructor returns early.
 */
#include "kelscreensaverinhibitor.h"

#ifndef Q_OS_WIN
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>
#endif

kelScreenSaverInhibitor::kelScreenSaverInhibitor()
    : QObject(nullptr), mDisplay(nullptr), mScreenSaverSuspended(false), mPowerSavingDisabled(false)
{
#ifndef Q_OS_WIN
    // A connection of our own: the suspension lasts as long as it does, and
    // the toolkit's connection stays untouched.
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        KEL_WARN("No X display: the screen saver stays as it is.");
        return;
    }
    mDisplay = display;
    int event = 0, error = 0, major = 0, minor = 0;
    // Suspending needs version 1.1 of the extension: 1.0 is turned down, 1.1 and 2.0 pass.
    if (XScreenSaverQueryExtension(display, &event, &error) && XScreenSaverQueryVersion(display, &major, &minor) &&
        (major > 1 || (major == 1 && minor >= 1))) {
        XScreenSaverSuspend(display, True);
        mScreenSaverSuspended = true;
    } else {
        KEL_WARN("The X server cannot suspend its screen saver.");
    }
    CARD16 level = 0;
    BOOL enabled = False;
    // The chain stops at the first failure, so enabled counts only once DPMSInfo has succeeded.
    // Power saving that was already off leaves the flag false, and the destructor then does not
    // switch it on.
    if (DPMSQueryExtension(display, &event, &error) && DPMSCapable(display) && DPMSInfo(display, &level, &enabled) &&
        enabled) {
        DPMSDisable(display);
        mPowerSavingDisabled = true;
    }
    // Xlib buffers requests, and this class sends nothing more until its destructor; unflushed,
    // they could sit here without effect.
    XFlush(display);
    KEL_INFO(QString("Screen saver suspended: %1, display power saving switched off: %2")
                 .arg(mScreenSaverSuspended ? "yes" : "no")
                 .arg(mPowerSavingDisabled ? "yes" : "no"));
#endif
}

kelScreenSaverInhibitor::~kelScreenSaverInhibitor()
{
#ifndef Q_OS_WIN
    Display* display = static_cast<Display*>(mDisplay);
    if (!display)
        return;
    if (mPowerSavingDisabled)
        DPMSEnable(display);
    if (mScreenSaverSuspended)
        XScreenSaverSuspend(display, False);
    XFlush(display);
    XCloseDisplay(display);
    KEL_INFO("Screen saver and display power saving restored.");
#endif
}
