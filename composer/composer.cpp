// The composer's program entry: one composer per user logon, the
// application-data folder first, then the loader and the message loop.

#include "AppDataUtil.h"
#include "ComposerAppLdr.h"
#include "CustomAppLdr.h"
#include "InstanceGuard.h"
#include "MessageFrm.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cstdio>
#include <cstring>

Q_LOGGING_CATEGORY(lcComposer, "composer.main")

namespace {

// Errors must not unwind through the toolkit's event handling: whatever a
// command let through is caught here and goes to the one handler.
class TComposerApplication : public QApplication
{
public:
    TComposerApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            HandleApplicationException(receiver, error);
        } catch (...) {
            qCCritical(lcComposer) << "Unknown error in event handling";
        }
        return false;
    }
};

// Help and version are answered before the toolkit starts: they need no
// display, create no data folder and take no single-instance lock.
bool AnswerInfoRequest(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs("Usage: composer [<project.kmf>]\n"
                       "       composer --help | --version\n"
                       "\n"
                       "Composes picture presentations for the kelvora player.\n"
                       "  <project.kmf>  open this project (a composer that already runs opens it)\n"
                       "  --help         print this help and exit\n"
                       "  --version      print the program's name and version and exit\n",
                       stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("composer " KEL_VERSION_TEXT "\n", stdout);
            return true;
        }
    }
    return false;
}

// The project named on the command line, as an absolute path in the
// system's form (as the open dialog gives it), so that a composer started
// elsewhere finds it too; empty when none is named.
QString DocumentArgument(const QStringList& arguments)
{
    const QStringList names = arguments.mid(1);
    if (names.isEmpty())
        return QString();
    if (names.size() > 1)
        qCWarning(lcComposer).noquote() << "Only the first project is opened; ignored:" << names.mid(1).join(' ');
    return QDir::toNativeSeparators(QFileInfo(names.first()).absoluteFilePath());
}

} // namespace

int main(int argc, char** argv)
{
    if (AnswerInfoRequest(argc, argv))
        return 0;
    TComposerApplication app(argc, argv);

    try {
        AppDataUtility();
    } catch (const std::exception& error) {
        const QString message = ErrorMessage(error);
        std::fprintf(stderr, "%s\n", qPrintable(message));
        ShowMessageForm(message, mkError);
        return 1;
    }

    const QString document = DocumentArgument(app.arguments());
    TInstanceGuard guard;
    if (!guard.TryAcquire(10)) {
        // Another composer runs for this user: it opens the named project;
        // this one says nothing and shows nothing.
        if (!document.isEmpty() && !TInstanceGuard::HandOver(TInstanceGuard::ActivationChannel(), document, 10000))
            qCWarning(lcComposer).noquote() << "The running composer did not take" << document;
        return 0;
    }
    SingleInstanceChannel = TInstanceGuard::ActivationChannel();

    int result = 0;
    {
        TComposerAppLoader loader(document);
        if (loader.Start())
            result = app.exec();
    }
    guard.Release();
    return result;
}
