#include "keldisplaypower.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
// Last: Xlib's macros clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#endif

kelDisplayPower::kelDisplayPower()
    : mDisplay(nullptr), mChecked(false), mAvailable(false), mEnabledByUs(false), mSwitchedOff(false)
{
}

kelDisplayPower::~kelDisplayPower()
{
    if (mSwitchedOff)
        SwitchOn();
#ifndef Q_OS_WIN
    if (mDisplay)
        XCloseDisplay(static_cast<Display*>(mDisplay));
#endif
}

#ifdef Q_OS_WIN

bool kelDisplayPower::Available()
{
    return true;
}

// Broadcast, as the system's own power settings do: 2 is off, -1 on.
bool kelDisplayPower::SwitchOff()
{
    PostMessageW(HWND_BROADCAST, WM_SYSCOMMAND, SC_MONITORPOWER, 2);
    mSwitchedOff = true;
    KEL_INFO("Display switched off (monitor power message).");
    return true;
}

bool kelDisplayPower::SwitchOn()
{
    PostMessageW(HWND_BROADCAST, WM_SYSCOMMAND, SC_MONITORPOWER, -1);
    mSwitchedOff = false;
    KEL_INFO("Display switched on (monitor power message).");
    return true;
}

#else

// Asked once: the answer does not change while the server runs.
bool kelDisplayPower::Available()
{
    if (mChecked)
        return mAvailable;
    mChecked = true;
    Display* display = XOpenDisplay(nullptr);
    int event = 0, error = 0;
    if (display && DPMSQueryExtension(display, &event, &error) && DPMSCapable(display)) {
        mDisplay = display;
        mAvailable = true;
        return true;
    }
    if (display)
        XCloseDisplay(display);
    KEL_WARN("The X server has no display power management (DPMS): outside the opening hours the wall is black "
             "but the display stays on.");
    return false;
}

bool kelDisplayPower::SwitchOff()
{
    if (!Available())
        return false;
    Display* display = static_cast<Display*>(mDisplay);
    CARD16 level = 0;
    BOOL enabled = False;
    DPMSInfo(display, &level, &enabled);
    // A forced level needs power management on; the server answers a
    // request while it is off with an error, which would end the program.
    if (!enabled) {
        DPMSEnable(display);
        mEnabledByUs = true;
    }
    DPMSForceLevel(display, DPMSModeOff);
    XFlush(display);
    mSwitchedOff = true;
    KEL_INFO(QString("Display switched off (DPMS%1).").arg(mEnabledByUs ? ", enabled for the closed hours" : ""));
    return true;
}

bool kelDisplayPower::SwitchOn()
{
    if (!Available() || !mSwitchedOff)
        return false;
    Display* display = static_cast<Display*>(mDisplay);
    CARD16 level = 0;
    BOOL enabled = False;
    DPMSInfo(display, &level, &enabled);
    if (enabled)
        DPMSForceLevel(display, DPMSModeOn);
    if (mEnabledByUs) {
        DPMSDisable(display);
        mEnabledByUs = false;
    }
    XFlush(display);
    mSwitchedOff = false;
    KEL_INFO("Display switched on (DPMS).");
    return true;
}

#endif
