#ifndef INSTANCEGUARD_H
#define INSTANCEGUARD_H

#include <QString>

#include <functional>
#include <memory>

class QWidget;

// One composer per user logon, both ends of it: the lock the program entry
// takes and the activation channel the main window answers. The fixed name
// below names both. On Windows the lock is a named mutex in the logon's
// namespace and the channel a registered window message; elsewhere the lock
// is a lock file and the channel a local socket, both in the user's runtime
// folder, so another user's composer is not seen. A second start that names
// a document hands its path over the channel (on Windows as a WM_COPYDATA
// message tagged with the registered message's number) to the running
// composer, which opens it.
class TInstanceGuard
{
public:
    // The fixed name: a GUID in its braced text form.
    static const char* const SingleInstanceName;

    TInstanceGuard();
    ~TInstanceGuard(); // releases the lock when held

    // Waits at most timeoutMs for the lock. False exactly when another
    // composer holds it; a lock that cannot be made at all lets this one run.
    bool TryAcquire(int timeoutMs);
    void Release();

    // Where the lock and the activation socket live (the user's runtime folder).
    static QString RuntimeFolder();
    // The name the main window listens on for activation requests.
    static QString ActivationChannel();

    // From now on, as long as window lives, every activation request calls
    // activate: a connection to the local socket channel (none when channel
    // is empty), or on Windows the registered window message sent to window.
    static void AnswerActivation(QWidget* window, const QString& channel, const std::function<void()>& activate);
    // The same, and every document path handed over calls open(path) from
    // the event loop, after activate.
    static void AnswerActivation(QWidget* window, const QString& channel, const std::function<void()>& activate,
                                 const std::function<void(const QString&)>& open);

    // Asks the composer that answers channel to open path. False when none
    // took it within timeoutMs.
    static bool HandOver(const QString& channel, const QString& path, int timeoutMs);

private:
    struct TLock; // the system's lock object
    std::unique_ptr<TLock> FLock;
};

// The activation channel of this process, set by the program entry once it
// holds the lock; the main window answers requests on it. Empty: none.
extern QString SingleInstanceChannel;

#endif // INSTANCEGUARD_H
