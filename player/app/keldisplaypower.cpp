#include "keldisplaypower.h"

#include <QFile>
#include <QSaveFile>

#include "kelcommandline.h"
#include "keluserpath.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
// Last: Xlib's macros clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#endif

const char* const kelDisplayPower::LeftOffFile = "display-off";

namespace {
// The note's lines: "display <name>" (the X server), "enabled-by-us <0|1>".
const char* const kDisplayKey = "display ";
const char* const kEnabledKey = "enabled-by-us ";

#ifndef Q_OS_WIN
Display* OpenDisplay(const QByteArray& name)
{
    return XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
}

bool HasDpms(Display* display)
{
    int event = 0, error = 0;
    return display && DPMSQueryExtension(display, &event, &error) && DPMSCapable(display);
}

// Forced on (a forced level needs power management on; the server answers a
// request while it is off with an error, which would end the program), and
// power management disabled again when the closed hours had enabled it.
void ForceOn(Display* display, bool enabledByUs)
{
    CARD16 level = 0;
    BOOL enabled = False;
    DPMSInfo(display, &level, &enabled);
    if (enabled)
        DPMSForceLevel(display, DPMSModeOn);
    if (enabledByUs)
        DPMSDisable(display);
    XFlush(display);
}
#endif
} // namespace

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

// Looked up without making the user folder: a start that cannot make it
// says so once, where the folder is made for the logs.
QString kelDisplayPower::LeftOffPath()
{
    return kelUserPath::UserFolder() + '/' + LeftOffFile;
}

void kelDisplayPower::NoteLeftOff() const
{
    QSaveFile file(LeftOffPath());
    const QByteArray text = QByteArray(kDisplayKey) + kelCommandLine::XDisplay() + '\n' + kEnabledKey +
                            (mEnabledByUs ? '1' : '0') + '\n';
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        KEL_WARN(QString("Cannot note the display switched off in \"%1\" (%2); a player killed now leaves it "
                         "off.")
                     .arg(LeftOffPath(), file.errorString()));
}

void kelDisplayPower::ForgetLeftOff()
{
    QFile::remove(LeftOffPath());
}

bool kelDisplayPower::RestoreLeftOff()
{
    QFile file(LeftOffPath());
    if (!file.exists())
        return false;
    QByteArray name;
    bool enabledByUs = false;
    if (file.open(QIODevice::ReadOnly)) {
        // A few dozen bytes; anything longer is no note of ours.
        for (const QByteArray& line : file.read(4096).split('\n')) {
            if (line.startsWith(kDisplayKey))
                name = line.mid(int(qstrlen(kDisplayKey)));
            else if (line.startsWith(kEnabledKey))
                enabledByUs = line.mid(int(qstrlen(kEnabledKey))) == "1";
        }
        file.close();
    }
    ForgetLeftOff();
#ifdef Q_OS_WIN
    Q_UNUSED(enabledByUs);
    PostMessageW(HWND_BROADCAST, WM_SYSCOMMAND, SC_MONITORPOWER, -1);
    KEL_INFO("A player that did not end left the display switched off; switched on (monitor power message).");
#else
    Display* display = OpenDisplay(name);
    if (!HasDpms(display)) {
        KEL_WARN(QString("A player that did not end left the display of X server \"%1\" switched off; it cannot be "
                         "switched on from here (no such server, or it has no display power management).")
                     .arg(QString::fromLocal8Bit(name)));
    } else {
        ForceOn(display, enabledByUs);
        KEL_INFO(QString("A player that did not end left the display of X server \"%1\" switched off; switched on "
                         "(DPMS%2).")
                     .arg(QString::fromLocal8Bit(name), enabledByUs ? ", disabled again as before" : ""));
    }
    if (display)
        XCloseDisplay(display);
#endif
    return true;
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
    NoteLeftOff();
    KEL_INFO("Display switched off (monitor power message).");
    return true;
}

bool kelDisplayPower::SwitchOn()
{
    PostMessageW(HWND_BROADCAST, WM_SYSCOMMAND, SC_MONITORPOWER, -1);
    mSwitchedOff = false;
    ForgetLeftOff();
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
    Display* display = OpenDisplay(kelCommandLine::XDisplay());
    if (HasDpms(display)) {
        mDisplay = display;
        mAvailable = true;
        return true;
    }
    if (display)
        XCloseDisplay(display);
    KEL_WARN(QString("The X server has no display power management (DPMS): outside the opening hours the wall is "
                     "black but the display stays on (X server \"%1\").")
                 .arg(QString::fromLocal8Bit(kelCommandLine::XDisplay())));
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
    NoteLeftOff();
    KEL_INFO(QString("Display switched off (DPMS%1).").arg(mEnabledByUs ? ", enabled for the closed hours" : ""));
    return true;
}

bool kelDisplayPower::SwitchOn()
{
    if (!Available() || !mSwitchedOff)
        return false;
    ForceOn(static_cast<Display*>(mDisplay), mEnabledByUs);
    mEnabledByUs = false;
    mSwitchedOff = false;
    ForgetLeftOff();
    KEL_INFO("Display switched on (DPMS).");
    return true;
}

#endif
