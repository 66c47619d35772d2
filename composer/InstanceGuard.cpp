#include "InstanceGuard.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

Q_LOGGING_CATEGORY(lcInstance, "composer.instance")

const char* const TInstanceGuard::SingleInstanceName = "{6F1C2B9E-4D7A-4E35-9B0C-8A3E5D27C41F}";

QString SingleInstanceChannel;

#ifdef Q_OS_WIN
struct TInstanceGuard::TLock
{
    HANDLE mutex = nullptr;
    bool owned = false;
    ~TLock()
    {
        if (mutex)
            CloseHandle(mutex);
    }
};
#else
struct TInstanceGuard::TLock
{
    std::unique_ptr<QLockFile> file;
};
#endif

TInstanceGuard::TInstanceGuard() : FLock(new TLock) {}

TInstanceGuard::~TInstanceGuard()
{
    Release();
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
    if (!FLock->mutex)
        FLock->mutex = CreateMutexA(nullptr, FALSE, SingleInstanceName);
    // Only a time-out means another composer; a failed wait lets this one run.
    const DWORD result = FLock->mutex ? WaitForSingleObject(FLock->mutex, DWORD(timeoutMs)) : WAIT_FAILED;
    FLock->owned = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    return result != WAIT_TIMEOUT;
}

void TInstanceGuard::Release()
{
    if (FLock->mutex && FLock->owned)
        ReleaseMutex(FLock->mutex);
    FLock->owned = false;
}

namespace {

// Answers the registered window message sent to one window; it ends with the window.
class TActivationMessageFilter : public QObject, public QAbstractNativeEventFilter
{
public:
    TActivationMessageFilter(QWidget* window, const std::function<void()>& activate)
        : QObject(window), FWindow(window), FActivate(activate)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~TActivationMessageFilter() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    // Only what the window procedure sees, as the window's own nativeEvent would.
    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override
    {
        static const UINT activationMessage = RegisterWindowMessageA(TInstanceGuard::SingleInstanceName);
        const MSG* msg = static_cast<const MSG*>(message);
        if (eventType != "windows_generic_MSG" || msg->message != activationMessage || !FWindow ||
            msg->hwnd != reinterpret_cast<HWND>(FWindow->internalWinId()))
            return false;
        FActivate();
        *result = 1;
        return true;
    }

private:
    QPointer<QWidget> FWindow;
    std::function<void()> FActivate;
};

} // namespace

void TInstanceGuard::AnswerActivation(QWidget* window, const QString& /*channel*/,
                                      const std::function<void()>& activate)
{
    // The message has one fixed name; any process may post it.
    new TActivationMessageFilter(window, activate);
}

#else

bool TInstanceGuard::TryAcquire(int timeoutMs)
{
    if (!FLock->file) {
        const QString folder = RuntimeFolder();
        QDir().mkpath(folder);
        FLock->file.reset(
            new QLockFile(folder + QLatin1Char('/') + QLatin1String(SingleInstanceName) + QLatin1String(".lock")));
        // Only a crash leaves the lock behind; QLockFile sees that its owner
        // is gone (like an abandoned mutex), so no age makes it stale.
        FLock->file->setStaleLockTime(0);
    }
    QLockFile* file = FLock->file.get();
    if (file->isLocked())
        return true;
    if (file->tryLock(timeoutMs))
        return true;
    if (file->error() == QLockFile::LockFailedError)
        return false;
    // A lock that cannot be made at all must not keep the user out.
    qCWarning(lcInstance) << "Cannot create the single-instance lock in" << RuntimeFolder() << "- running unguarded";
    return true;
}

void TInstanceGuard::Release()
{
    if (FLock->file) {
        FLock->file->unlock();
        FLock->file.reset();
    }
}

void TInstanceGuard::AnswerActivation(QWidget* window, const QString& channel, const std::function<void()>& activate)
{
    if (channel.isEmpty())
        return;
    auto* server = new QLocalServer(window);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the holder of the instance lock gets here, so a socket file left
    // by a crashed composer is stale and may go.
    QLocalServer::removeServer(channel);
    if (!server->listen(channel)) {
        qCWarning(lcInstance).noquote() << "Cannot answer activation requests on" << channel << ":"
                                        << server->errorString();
        return;
    }
    QObject::connect(server, &QLocalServer::newConnection, window, [server, activate]() {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            activate();
            socket->write("1");
            socket->flush();
            socket->disconnectFromServer();
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

#endif
