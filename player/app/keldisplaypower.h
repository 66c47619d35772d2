#ifndef KELDISPLAYPOWER_H
#define KELDISPLAYPOWER_H

// GUI thread.
//
// Switches the display off outside the opening hours and on again at opening
// time. On X11 through the server's display power management (DPMS) on an X
// connection of our own to the window's server (kelCommandLine::XDisplay, not
// merely $DISPLAY); a server without it (Xvfb, a remote display) is told once
// and the wall only goes black. A server whose power management is disabled
// has it enabled for the closed hours and disabled again at opening.
// On Windows through the monitor power message.
//
// A player that is killed while the display is off cannot switch it on
// again: the screen would stay dark until someone found the switch. So an
// off switch is written down in the user folder (LeftOffFile) and crossed
// out when the display comes on; the next start finds what was left
// (RestoreLeftOff) and switches that display on, with power management
// disabled again when that player had enabled it.
#include <QString>

#include "kellog.h"

class kelDisplayPower
{
    KEL_CLASS_LOGGER(kelDisplayPower)
public:
    // The note of a display left switched off, in the user folder.
    static const char* const LeftOffFile;

    kelDisplayPower();
    ~kelDisplayPower();

    // True when the display was asked to switch; false where it cannot be.
    bool SwitchOff();
    bool SwitchOn();
    // Whether an off request was sent and not yet undone.
    bool IsSwitchedOff() const { return mSwitchedOff; }

    // At start-up, before the opening hours first act (a wall that starts
    // closed switches it off again): switches on a display that a player
    // which did not end left switched off (logged). False when none was.
    static bool RestoreLeftOff();

private:
    bool Available();
    void NoteLeftOff() const;
    static void ForgetLeftOff();
    static QString LeftOffPath();

    void* mDisplay; // the X connection (Display*), kept out of this header
    bool mChecked;
    bool mAvailable;
    bool mEnabledByUs;
    bool mSwitchedOff;
};

#endif // KELDISPLAYPOWER_H
