// The composer's program entry: one composer per user logon, the
// application-data folder first, then the loader and the message loop.

#include "AppDataUtil.h"
#include "ComposerAppLdr.h"
#include "CustomAppLdr.h"
#include "InstanceGuard.h"
#include "MessageFrm.h"

#include <QApplication>
#include <QDebug>
#include <QLoggingCategory>

#include <cstdio>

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

} // namespace

int main(int argc, char** argv)
{
    TComposerApplication app(argc, argv);

    try {
        AppDataUtility();
    } catch (const std::exception& error) {
        const QString message = ErrorMessage(error);
        std::fprintf(stderr, "%s\n", qPrintable(message));
        ShowMessageForm(message, mkError);
        return 1;
    }

    TInstanceGuard guard;
    if (!guard.TryAcquire(10))
        return 0; // another composer runs for this user: say nothing, show nothing
    SingleInstanceChannel = TInstanceGuard::ActivationChannel();

    int result = 0;
    {
        TComposerAppLoader loader;
        if (loader.Start())
            result = app.exec();
    }
    guard.Release();
    return result;
}
