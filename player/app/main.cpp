#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "kelapplication.h"
#include "kelcommandline.h"
#include "kelmainwidget.h"
#include "kelmusicplayer.h"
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

// Help and version are answered before anything else exists: no X
// connection (they work without a display), no user folder, no log file.
bool AnswerInfoRequest(int argc, char* argv[])
{
    const kelCommandLine::Request request = kelCommandLine::InfoRequest(argc, argv);
    if (request == kelCommandLine::RunPlayer)
        return false;
    const QString text =
        request == kelCommandLine::ShowHelp ? kelCommandLine::HelpText() : kelCommandLine::VersionText();
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    return true;
}

// Full screen covers the screen the window belongs to, which is not taken
// from its geometry: the window is handed to the screen, then moved onto it,
// before it is shown. A normal window keeps its size.
void PlaceOnScreen(QWidget* widget, QScreen* screen, bool fullScreen)
{
    if (!screen)
        return;
    widget->winId();
    if (QWindow* window = widget->windowHandle())
        window->setScreen(screen);
    if (fullScreen)
        widget->setGeometry(screen->geometry());
    else
        widget->move(screen->availableGeometry().topLeft());
}

} // namespace

int main(int argc, char* argv[])
{
    if (AnswerInfoRequest(argc, argv))
        return 0;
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

    // Before the toolkit takes its own options off the list.
    kelCommandLine::NoteXDisplay(argc, argv);
    kelApplication app(argc, argv);
    kelMusicPlayer::SettleMediaFramework();
    Q_INIT_RESOURCE(kelvora);
    kelLog::SetThreadName("main");

    kelMainWidget* widget = nullptr;
    kelQuitSignal quit;
    ConnectQuitSignal(quit, widget);

    if (!app.Initialize()) {
        std::fputs("Error when initialize application.\n", stderr);
        // What the start made so far (the media loader with its music player)
        // goes while the application still lives: the media framework's
        // objects must not be left to the process's own end, which on Windows
        // runs after Qt has gone.
        app.Finalize();
        return -2;
    }

    widget = new kelMainWidget(nullptr);
    const bool fullScreen = !QCoreApplication::arguments().contains("-nofullscreen");
    PlaceOnScreen(widget, app.GetScreen(), fullScreen);
    if (fullScreen)
        widget->showFullScreen();
    else
        widget->show();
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
