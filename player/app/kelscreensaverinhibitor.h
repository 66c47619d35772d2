#ifndef KELSCREENSAVERINHIBITOR_H
#define KELSCREENSAVERINHIBITOR_H

#include <QObject>
#include <QString>

#include "kellog.h"

class QTimer;

// Keeps the screen awake while it lives, and only through requests that end
// with the process: nothing server-wide is changed, so a crash, kill -9 or a
// second player never leaves the screen saver or display power saving off.
//
// - The desktop, where a session bus offers org.freedesktop.ScreenSaver, is
//   asked to inhibit its screen saver and power saving (Inhibit). The desktop
//   drops the inhibition when our bus connection goes, and the destructor
//   hands the cookie back (UnInhibit).
// - The X server's own screen saver and power-saving timers are suspended on
//   an X connection of our own (XScreenSaverSuspend, which the server ends when
//   that connection closes), and a heartbeat resets them (XResetScreenSaver)
//   for servers without the suspension, or desktops that watch idleness.
//
// Display power saving itself (DPMSDisable) is never switched: that setting
// belongs to the whole X session and outlives the process.
// The Windows build switches its screen saver in the application object, so
// there this class does nothing. GUI thread.
class kelScreenSaverInhibitor : public QObject
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelScreenSaverInhibitor)
public:
    // Shorter than any screen-saver time-out that a desktop offers.
    static const int HeartbeatMs = 20000;

    explicit kelScreenSaverInhibitor(int heartbeatMs = HeartbeatMs);
    ~kelScreenSaverInhibitor() override;

    bool IsScreenSaverSuspended() const { return mScreenSaverSuspended; }
    bool IsHeartbeatRunning() const;
    bool IsInhibitedByDesktop() const { return mDesktopInhibited; }
    uint GetDesktopCookie() const { return mDesktopCookie; }

private slots:
    void DoHeartbeat();

private:
    void InhibitDesktop();
    void UnInhibitDesktop();
    void SuspendXScreenSaver();
    void ResumeXScreenSaver();

    void* mDisplay; // the X connection (Display*), kept out of this header
    bool mScreenSaverSuspended;
    QTimer* mHeartbeat;
    bool mDesktopInhibited;
    uint mDesktopCookie;
    QString mDesktopPath; // the object path that answered Inhibit
};

#endif // KELSCREENSAVERINHIBITOR_H
