#ifndef INSTANCEGUARD_H
#define INSTANCEGUARD_H

#include <QString>

class QLockFile;

// One composer per user logon. The fixed name below names both the lock and
// the activation channel that the main window answers. On Windows the lock is
// a named mutex in the logon's namespace and the channel a registered window
// message; elsewhere the lock is a lock file and the channel a local socket,
// both in the user's runtime folder, so another user's composer is not seen.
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

private:
#ifdef Q_OS_WIN
    void* FMutex = nullptr;
    bool FOwned = false;
#else
    QLockFile* FLock = nullptr;
#endif
};

// The activation channel of this process, set by the program entry once it
// holds the lock; the main window answers requests on it. Empty: none.
extern QString SingleInstanceChannel;

#endif // INSTANCEGUARD_H
