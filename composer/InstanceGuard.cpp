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
#include <QTimer>
#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

Q_LOGGING_CATEGORY(lcInstance, "composer.instance")

const char* const TInstanceGuard::SingleInstanceName = "{6F1C2B9E-4D7A-4E35-9B0C-8A3E5D27C41F}";

QString SingleInstanceChannel;

namespace {

// Longer than any path a file system takes; more is not a path.
const int KMaxHandedPath = 32768;

// Opens a handed-over path from the event loop: the hand-over itself must
// not wait for the questions that opening may ask.
void QueueOpen(QWidget* window, const std::function<void(const QString&)>& open, const QString& path)
{
    qCInfo(lcInstance).noquote() << "A second start hands over" << path;
    QTimer::singleShot(0, window, [open, path]() { open(path); });
}

} // namespace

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
    TActivationMessageFilter(QWidget* window, const std::function<void()>& activate,
                             const std::function<void(const QString&)>& open)
        : QObject(window), FWindow(window), FActivate(activate), FOpen(open)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~TActivationMessageFilter() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    // Only what the window procedure sees, as the window's own nativeEvent would.
    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override
    {
        static const UINT activationMessage = RegisterWindowMessageA(TInstanceGuard::SingleInstanceName);
        const MSG* msg = static_cast<const MSG*>(message);
        if (eventType != "windows_generic_MSG" || !FWindow ||
            msg->hwnd != reinterpret_cast<HWND>(FWindow->internalWinId()))
            return false;
        if (msg->message == activationMessage) {
            FActivate();
            *result = 1;
            return true;
        }
        if (msg->message == WM_COPYDATA && FOpen) {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(msg->lParam);
            if (!data || data->dwData != activationMessage)
                return false;
            // Any process may send this: only a whole UTF-16 path of sane length counts.
            const QString path = HandedPath(data);
            if (path.isEmpty()) {
                qCWarning(lcInstance) << "A hand-over without a usable path was ignored";
                *result = 0;
                return true;
            }
            FActivate();
            QueueOpen(FWindow, FOpen, path);
            *result = 1;
            return true;
        }
        return false;
    }

private:
    static QString HandedPath(const COPYDATASTRUCT* data)
    {
        if (!data->lpData || data->cbData == 0 || data->cbData % sizeof(wchar_t) != 0 ||
            data->cbData > KMaxHandedPath * sizeof(wchar_t))
            return QString();
        QString path = QString::fromWCharArray(static_cast<const wchar_t*>(data->lpData),
                                               int(data->cbData / sizeof(wchar_t)));
        const int end = path.indexOf(QChar(0));
        if (end >= 0)
            path.truncate(end);
        return path;
    }

    QPointer<QWidget> FWindow;
    std::function<void()> FActivate;
    std::function<void(const QString&)> FOpen;
};

// The property that marks the main window of a composer among the desktop's windows.
std::wstring WindowMark()
{
    return QString::fromLatin1(TInstanceGuard::SingleInstanceName).toStdWString();
}

struct TWindowSearch
{
    HWND Found = nullptr;
    DWORD OwnProcess = 0;
};

BOOL CALLBACK FindMarkedWindow(HWND window, LPARAM parameter)
{
    auto* search = reinterpret_cast<TWindowSearch*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == search->OwnProcess || !GetPropW(window, WindowMark().c_str()))
        return TRUE;
    search->Found = window;
    return FALSE;
}

} // namespace

void TInstanceGuard::AnswerActivation(QWidget* window, const QString& channel, const std::function<void()>& activate)
{
    AnswerActivation(window, channel, activate, nullptr);
}

void TInstanceGuard::AnswerActivation(QWidget* window, const QString& channel, const std::function<void()>& activate,
                                      const std::function<void(const QString&)>& open)
{
    // The message has one fixed name; any process may post it. A second
    // start finds the window that takes documents by its mark.
    new TActivationMessageFilter(window, activate, open);
    if (open && !channel.isEmpty())
        SetPropW(reinterpret_cast<HWND>(window->winId()), WindowMark().c_str(), HANDLE(1));
}

bool TInstanceGuard::HandOver(const QString& /*channel*/, const QString& path, int timeoutMs)
{
    TWindowSearch search;
    search.OwnProcess = GetCurrentProcessId();
    EnumWindows(FindMarkedWindow, reinterpret_cast<LPARAM>(&search));
    if (!search.Found) {
        qCWarning(lcInstance) << "No running composer window takes documents";
        return false;
    }
    // The running composer may bring itself to the front for the user.
    DWORD process = 0;
    GetWindowThreadProcessId(search.Found, &process);
    AllowSetForegroundWindow(process);
    const std::wstring text = path.toStdWString();
    COPYDATASTRUCT data;
    data.dwData = RegisterWindowMessageA(SingleInstanceName);
    data.cbData = DWORD((text.size() + 1) * sizeof(wchar_t));
    data.lpData = const_cast<wchar_t*>(text.c_str());
    DWORD_PTR answer = 0;
    const LRESULT sent = SendMessageTimeoutW(search.Found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                             SMTO_ABORTIFHUNG, UINT(timeoutMs), &answer);
    return sent != 0 && answer == 1;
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
    AnswerActivation(window, channel, activate, nullptr);
}

namespace {

// Takes the NUL-ended paths a second start writes; a connection that sends
// no path only activated the window.
void ReadHandedPaths(QWidget* window, QLocalSocket* socket, const std::function<void(const QString&)>& open)
{
    while (socket->bytesAvailable() > 0) {
        const QByteArray pending = socket->peek(socket->bytesAvailable());
        const int end = pending.indexOf('\0');
        if (end < 0) {
            if (pending.size() > KMaxHandedPath * 4) {
                qCWarning(lcInstance) << "A hand-over longer than any path was refused";
                socket->abort();
            }
            return;
        }
        const QString path = QString::fromUtf8(socket->read(end + 1).left(end));
        if (!path.isEmpty())
            QueueOpen(window, open, path);
    }
}

} // namespace

void TInstanceGuard::AnswerActivation(QWidget* window, const QString& channel, const std::function<void()>& activate,
                                      const std::function<void(const QString&)>& open)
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
    QObject::connect(server, &QLocalServer::newConnection, window, [window, server, activate, open]() {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            activate();
            socket->write("1");
            socket->flush();
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (!open) {
                socket->disconnectFromServer();
                continue;
            }
            // The sender closes the connection once its path is written.
            const QPointer<QWidget> target(window);
            const auto read = [target, socket, open]() {
                if (target)
                    ReadHandedPaths(target, socket, open);
            };
            QObject::connect(socket, &QLocalSocket::readyRead, socket, read);
            QObject::connect(socket, &QLocalSocket::disconnected, socket, read);
            read();
        }
    });
}

bool TInstanceGuard::HandOver(const QString& channel, const QString& path, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(channel);
    if (!socket.waitForConnected(timeoutMs)) {
        qCWarning(lcInstance).noquote() << "No running composer answers on" << channel << ":" << socket.errorString();
        return false;
    }
    socket.write(path.toUtf8() + '\0');
    // The answer comes when the running composer has taken the connection.
    const bool answered = socket.waitForBytesWritten(timeoutMs) && socket.waitForReadyRead(timeoutMs) &&
                          socket.read(1) == "1";
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return answered;
}

#endif
