#ifndef KELDISPLAYPOWER_H
#define KELDISPLAYPOWER_H

// GUI thread.
//
// Switches the display off outside the opening hours and on again at opening
// time. On X11 through the server's display power management (DPMS) on an X
// connection of our own; a server without it (Xvfb, a remote display) is told
// once and the wall only goes black. A server whose power management is
// disabled has it enabled for the closed hours and disabled again at opening.
// On Windows through the monitor power message.
#include "kellog.h"

class kelDisplayPower
{
    KEL_CLASS_LOGGER(kelDisplayPower)
public:
    kelDisplayPower();
    ~kelDisplayPower();

    // True when the display was asked to switch; false where it cannot be.
    bool SwitchOff();
    bool SwitchOn();
    // Whether an off request was sent and not yet undone.
    bool IsSwitchedOff() const { return mSwitchedOff; }

private:
    bool Available();

    void* mDisplay; // the X connection (Display*), kept out of this header
    bool mChecked;
    bool mAvailable;
    bool mEnabledByUs;
    bool mSwitchedOff;
};

#endif // KELDISPLAYPOWER_H
