#include "ComposerPlatform.h"

#include "PackageExportFrm.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QWidget>

#include <atomic>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// A Linux composer previews with the player built for the machine it runs on.
#if defined(Q_PROCESSOR_ARM_64)
const int KLinuxPlayerPlatform = ppLinuxArm64;
#else
const int KLinuxPlayerPlatform = ppLinux;
#endif

// clang-format off
const TComposerPlatform KLinux = {
    "linux",
    nullptr, 0,          // window font: the toolkit's
    nullptr,             // data folder: the toolkit's
    nullptr,             // export folder: home
    KLinuxPlayerPlatform, "kelvora",  // preview player
    true,                // execute bit checked
    Qt::CaseSensitive,
    false,               // the toolkit's folder dialog
    false,               // ANSI code page from the user's language
    '/'};
const TComposerPlatform KWindows = {
    "windows",
    "MS Sans Serif", 8,
    "APPDATA",
    "C:\\",
    ppWindows, "kelvora.exe",
    false,
    Qt::CaseInsensitive,
    true,
    true,
    '\\'};
// clang-format on
std::atomic<const TComposerPlatform*> GOverride{nullptr};

#ifdef Q_OS_WIN
const UINT KAboutCommand = 1075;

// Swallows the system menu's About command of one window; it ends with the window.
class TAboutCommandFilter : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit TAboutCommandFilter(QWidget* window) : QObject(window), FWindow(window)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~TAboutCommandFilter() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    // Only what the window procedure sees, as the window's own nativeEvent would.
    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override
    {
        const MSG* msg = static_cast<const MSG*>(message);
        if (eventType != "windows_generic_MSG" || msg->message != WM_SYSCOMMAND || msg->wParam != KAboutCommand ||
            !FWindow || msg->hwnd != reinterpret_cast<HWND>(FWindow->internalWinId()))
            return false;
        *result = 1;
        return true;
    }

private:
    QPointer<QWidget> FWindow;
};
#endif

} // namespace

QString TComposerPlatform::DefaultExportFolder() const
{
    return ExportFolder ? QString::fromLatin1(ExportFolder) : QDir::homePath();
}

const TComposerPlatform& TComposerPlatform::Linux()
{
    return KLinux;
}

const TComposerPlatform& TComposerPlatform::Windows()
{
    return KWindows;
}

const TComposerPlatform& TComposerPlatform::Current()
{
    if (const TComposerPlatform* platform = GOverride.load(std::memory_order_acquire))
        return *platform;
#ifdef Q_OS_WIN
    return KWindows;
#else
    return KLinux;
#endif
}

void TComposerPlatform::SetCurrentForTest(const TComposerPlatform* platform)
{
    GOverride.store(platform, std::memory_order_release);
}

QString ShownPath(const QString& path)
{
    QString shown = path;
    if (TComposerPlatform::Current().ShownSeparator == '\\')
        shown.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return shown;
}

void PlayMessageSound(bool error)
{
#ifdef Q_OS_WIN
    MessageBeep(error ? MB_ICONEXCLAMATION : MB_ICONASTERISK);
#else
    Q_UNUSED(error);
    QApplication::beep();
#endif
}

TCriticalErrorBoxesOff::TCriticalErrorBoxesOff()
{
#ifdef Q_OS_WIN
    FOldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
#endif
}

TCriticalErrorBoxesOff::~TCriticalErrorBoxesOff()
{
#ifdef Q_OS_WIN
    SetErrorMode(FOldMode);
#endif
}

void AddAboutToSystemMenu(QWidget* window)
{
#ifdef Q_OS_WIN
    HMENU systemMenu = GetSystemMenu(reinterpret_cast<HWND>(window->winId()), FALSE);
    AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(systemMenu, MF_STRING, KAboutCommand, L"About...");
    new TAboutCommandFilter(window);
#else
    Q_UNUSED(window);
#endif
}
