#include "InstanceGuard.h"

#include <QDebug>
#include <QDir>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

Q_LOGGING_CATEGORY(lcInstance, "composer.instance")

const char* const TInstanceGuard::SingleInstanceName = "{6F1C2B9E-4D7A-4E35-9B0C-8A3E5D27C41F}";

QString SingleInstanceChannel;

TInstanceGuard::TInstanceGuard() = default;

TInstanceGuard::~TInstanceGuard()
{
    Release();
#ifdef Q_OS_WIN
    if (FMutex)
        CloseHandle(FMutex);
#endif
}

QString TInstanceGuard::RuntimeFolder()
{
    // The runtime folder belongs to one logon of one user; the temporary
    // folder is the fallback when the session has none.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

QString TInstanceGuard::ActivationChannel()
{
#ifdef Q_OS_WIN
    return QString::fromLatin1(SingleInstanceName);
#else
    return RuntimeFolder() + QLatin1Char('/') + QLatin1String(SingleInstanceName) + QLatin1String(".socket");
#endif
}

#ifdef Q_OS_WIN

bool TInstanceGuard::TryAcquire(int timeoutMs)
{
    if (!FMutex)
        FMutex = CreateMutexA(nullptr, FALSE, SingleInstanceName);
    // Only a time-out means another composer; a failed wait lets this one run.
    const DWORD result = FMutex ? WaitForSingleObject(static_cast<HANDLE>(FMutex), DWORD(timeoutMs)) : WAIT_FAILED;
    FOwned = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    return result != WAIT_TIMEOUT;
}

void TInstanceGuard::Release()
{
    if (FMutex && FOwned)
        ReleaseMutex(static_cast<HANDLE>(FMutex));
    FOwned = false;
}

#else

bool TInstanceGuard::TryAcquire(int timeoutMs)
{
    if (!FLock) {
        const QString folder = RuntimeFolder();
        QDir().mkpath(folder);
        FLock = new QLockFile(folder + QLatin1Char('/') + QLatin1String(SingleInstanceName) + QLatin1String(".lock"));
        // Only a crash leaves the lock behind; QLockFile sees that its owner
        // is gone (like an abandoned mutex), so no age makes it stale.
        FLock->setStaleLockTime(0);
    }
    if (FLock->isLocked())
        return true;
    if (FLock->tryLock(timeoutMs))
        return true;
    if (FLock->error() == QLockFile::LockFailedError)
        return false;
    // A lock that cannot be made at all must not keep the user out.
    qCWarning(lcInstance) << "Cannot create the single-instance lock in" << RuntimeFolder() << "- running unguarded";
    return true;
}

void TInstanceGuard::Release()
{
    if (FLock) {
        FLock->unlock();
        delete FLock;
        FLock = nullptr;
    }
}

#endif
