#include "kelscreensaverinhibitor.h"

#include <QTimer>

#include "kelcommandline.h"

#ifndef Q_OS_WIN
#include <QDBusConnection>
#include <QDBusMessage>
// Last: Xlib's macros clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#endif

namespace {
#ifndef Q_OS_WIN
const char* const kDesktopService = "org.freedesktop.ScreenSaver";
const char* const kDesktopInterface = "org.freedesktop.ScreenSaver";
// Desktops serve the interface on one path or the other, some on both.
const char* const kDesktopPaths[] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};
// The start of the wall waits for the desktop's answer at most this long.
const int kDesktopCallMs = 2000;
#endif
} // namespace

kelScreenSaverInhibitor::kelScreenSaverInhibitor(int heartbeatMs)
    : QObject(nullptr), mDisplay(nullptr), mScreenSaverSuspended(false), mHeartbeat(nullptr), mDesktopInhibited(false),
      mDesktopCookie(0)
{
#ifndef Q_OS_WIN
    InhibitDesktop();
    SuspendXScreenSaver();
    // Set by SuspendXScreenSaver just above, so that call has to come first. The heartbeat runs
    // even where the suspension succeeded.
    if (mDisplay) {
        mHeartbeat = new QTimer(this);
        mHeartbeat->setInterval(heartbeatMs);
        connect(mHeartbeat, &QTimer::timeout, this, &kelScreenSaverInhibitor::DoHeartbeat);
        mHeartbeat->start();
        // The timer first fires after a whole interval, 20 seconds by default, so the idle time is
        // reset once right away.
        DoHeartbeat();
    }
    KEL_INFO(QString("Screen kept awake: desktop inhibition %1, X screen saver suspended %2, heartbeat %3.")
                 .arg(mDesktopInhibited ? "yes" : "no")
                 .arg(mScreenSaverSuspended ? "yes" : "no")
                 .arg(mHeartbeat ? "yes" : "no"));
#else
    Q_UNUSED(heartbeatMs);
#endif
}

kelScreenSaverInhibitor::~kelScreenSaverInhibitor()
{
#ifndef Q_OS_WIN
    // No heartbeat may come once ResumeXScreenSaver has closed the connection it uses.
    if (mHeartbeat)
        mHeartbeat->stop();
    ResumeXScreenSaver();
    UnInhibitDesktop();
    KEL_INFO("Screen saver and display power saving restored.");
#endif
}

bool kelScreenSaverInhibitor::IsHeartbeatRunning() const
{
    return mHeartbeat && mHeartbeat->isActive();
}

void kelScreenSaverInhibitor::DoHeartbeat()
{
#ifndef Q_OS_WIN
    Display* display = static_cast<Display*>(mDisplay);
    if (!display)
        return;
    XResetScreenSaver(display);
    // Xlib only queues the request, and nothing else on this connection would send it soon.
    XFlush(display);
#endif
}

// Where no session bus or no such desktop service exists, this costs one
// quick error reply (or nothing at all).
void kelScreenSaverInhibitor::InhibitDesktop()
{
#ifndef Q_OS_WIN
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    for (const char* path : kDesktopPaths) {
        QDBusMessage call = QDBusMessage::createMethodCall(kDesktopService, path, kDesktopInterface, "Inhibit");
        call << QString("Kelvora") << QString("Showing a presentation");
        const QDBusMessage reply = bus.call(call, QDBus::Block, kDesktopCallMs);
        // Inhibit answers with one number, the cookie. Any other reply falls through to the error
        // check, and an unknown object path, for example, leads on to the next path.
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1) {
            mDesktopCookie = reply.arguments().at(0).toUInt();
            mDesktopPath = path;
            mDesktopInhibited = true;
            return;
        }
        // No such service at all, or it does not answer: the other path
        // would fare no better.
        const QString error = reply.errorName();
        // Giving up here also bounds the wait: a silent desktop costs one time-out of 2000 ms, not
        // one for each path. A missing service is an ordinary case and is not logged.
        if (error == "org.freedesktop.DBus.Error.ServiceUnknown" || error == "org.freedesktop.DBus.Error.NoReply" ||
            error == "org.freedesktop.DBus.Error.Timeout") {
            if (error != "org.freedesktop.DBus.Error.ServiceUnknown")
                KEL_WARN(
                    QString("The desktop did not answer the screen saver inhibition: %1").arg(reply.errorMessage()));
            return;
        }
    }
#endif
}

void kelScreenSaverInhibitor::UnInhibitDesktop()
{
#ifndef Q_OS_WIN
    if (!mDesktopInhibited)
        return;
    mDesktopInhibited = false;
    // The cookie goes back to the same object path that issued it.
    QDBusMessage call = QDBusMessage::createMethodCall(kDesktopService, mDesktopPath, kDesktopInterface, "UnInhibit");
    call << mDesktopCookie;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kDesktopCallMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        KEL_WARN(QString("The desktop did not take back the screen saver inhibition: %1").arg(reply.errorMessage()));
#endif
}

// A connection of our own to the window's server: the suspension lasts
// exactly as long as it does, and the toolkit's connection stays untouched.
void kelScreenSaverInhibitor::SuspendXScreenSaver()
{
#ifndef Q_OS_WIN
    const QByteArray name = kelCommandLine::XDisplay();
    Display* display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!display) {
        KEL_WARN("No X display: the X screen saver stays as it is.");
        return;
    }
    mDisplay = display;
    int event = 0, error = 0, major = 0, minor = 0;
    if (XScreenSaverQueryExtension(display, &event, &error) && XScreenSaverQueryVersion(display, &major, &minor) &&
        (major > 1 || (major == 1 && minor >= 1))) {
        XScreenSaverSuspend(display, True);
        mScreenSaverSuspended = true;
    } else {
        KEL_WARN("The X server cannot suspend its screen saver; the heartbeat alone keeps it away.");
    }
    XFlush(display);
#endif
}

void kelScreenSaverInhibitor::ResumeXScreenSaver()
{
#ifndef Q_OS_WIN
    Display* display = static_cast<Display*>(mDisplay);
    if (!display)
        return;
    // Takes back the single suspension made in SuspendXScreenSaver, while the connection that owns
    // it is still open.
    if (mScreenSaverSuspended)
        XScreenSaverSuspend(display, False);
    XCloseDisplay(display);
    mDisplay = nullptr;
    mScreenSaverSuspended = false;
#endif
}
