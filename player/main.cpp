#include <QTimer>
#include <cstdio>

#include "kelapplication.h"
#include "kelmainwidget.h"
#include "kelquitsignal.h"
#include "kelscreensaver.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#ifndef Q_OS_WIN
// Last: Xlib defines macros (Status, Bool, ...) that clash with Qt headers.
#include <X11/Xlib.h>
#endif

namespace {

// A quit signal closes the wall like the viewer would; before the wall exists
// it dismisses whatever modal window holds the start-up (folder chooser).
void ConnectQuitSignal(kelQuitSignal& quit, kelMainWidget*& widget)
{
    QObject::connect(&quit, &kelQuitSignal::OnQuitRequested, [&widget] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        if (widget)
            widget->close();
    });
}

} // namespace

int main(int argc, char* argv[])
{
#ifndef Q_OS_WIN
    // The render thread drives GL on an X11 window from a second thread, so
    // this must be the process's first call into X11.
    if (XInitThreads() == 0) {
        std::fputs("Errpr when call XInitThreads().\n", stderr);
        return -1;
    }
#endif
#ifdef __GLIBC__
    // Pictures and textures of a megabyte or two come and go all day (decoded
    // in the loader threads, freed in the render thread). A fixed threshold
    // keeps every block from 256 KB up in memory maps of its own, returned to
    // the system when freed; glibc would otherwise raise the threshold after
    // the first such free and serve them from its arenas, where the churn
    // leaves the resident memory creeping up.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif

    kelApplication app(argc, argv);
    Q_INIT_RESOURCE(kelvora);
    kelLog::SetThreadName("main");

    kelMainWidget* widget = nullptr;
    kelQuitSignal quit;
    ConnectQuitSignal(quit, widget);

    if (!app.Initialize()) {
        std::fputs("Error when initialize application.\n", stderr);
        return -2;
    }

    widget = new kelMainWidget(nullptr);
    if (QCoreApplication::arguments().contains("-nofullscreen"))
        widget->show();
    else
        widget->showFullScreen();
    widget->StartRender();
    if (kelQuitSignal::IsRequested())
        QTimer::singleShot(0, widget, &QWidget::close);

    const int rc = app.exec();
    if (rc == -3)
        kelApplication::ShowCriticalMessage("Error when initialize OpenGL, may be your OpenGL's version is too low.");
    widget->StopRender();
    delete widget;
    widget = nullptr;
    kelScreenSaver::SetActive(true);
    app.Finalize();
    return rc;
}
