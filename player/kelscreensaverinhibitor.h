#ifndef KELSCREENSAVERINHIBITOR_H
#define KELSCREENSAVERINHIBITOR_H

#include <QObject>

#include "kellog.h"

// Keeps the screen awake while it lives: the X server's screen saver is
// suspended and display power saving switched off (only if it was on), and
// both are given back by the destructor. The suspension is also tied to this
// object's own X connection, so the server ends it when the process dies.
// The Windows build switches its screen saver in the application object, so
// there this class does nothing. GUI thread.
class kelScreenSaverInhibitor : public QObject
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelScreenSaverInhibitor)
public:
    kelScreenSaverInhibitor();
    ~kelScreenSaverInhibitor() override;

    bool IsScreenSaverSuspended() const { return mScreenSaverSuspended; }
    bool IsPowerSavingDisabled() const { return mPowerSavingDisabled; }

private:
    void* mDisplay; // the X connection (Display*), kept out of this header
    bool mScreenSaverSuspended;
    bool mPowerSavingDisabled;
};

#endif // KELSCREENSAVERINHIBITOR_H
