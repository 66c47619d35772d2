/*
 * Runs a program as a child process with its own HOME and drives it from outside: its output is
 * read through pipes, its windows are found and sent keys with xdotool, and its exit code is
 * fetched at the end. Start has to come first, since without a running process no windows are
 * listed. The waiting methods poll in short steps up to a time limit, and most of them stop early
 * once the process has gone. A step under way is not cut off, so a wait can overrun its limit.
 */
#include "kelplayerprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <csignal>

namespace {

QString Run(const QStringList& arguments)
{
    QProcess tool;
    tool.start("xdotool", arguments);
    // A tool that hangs or cannot start yields an empty string, which Windows reads as no windows
    // or as an empty name and geometry.
    if (!tool.waitForFinished(30000)) {
        tool.kill();
        tool.waitForFinished();
        return QString();
    }
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

void Pause(int ms)
{
    QElapsedTimer t;
    t.start();
    // Events are handled between the sleeps, so the test's own event-driven work goes on; the last
    // round can run past ms.
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

} // namespace

kelPlayerProcess::kelPlayerProcess(const QString& home) : mEnvironment(QProcessEnvironment::systemEnvironment())
{
    QDir().mkpath(home);
    mEnvironment.insert("HOME", home);
}

kelPlayerProcess::~kelPlayerProcess()
{
    if (mProcess.state() != QProcess::NotRunning) {
        mProcess.kill();
        mProcess.waitForFinished(30000);
    }
}

bool kelPlayerProcess::Start(const QString& program, const QStringList& arguments)
{
    // QProcess takes the environment over when it starts, so it must be set first.
    mProcess.setProcessEnvironment(mEnvironment);
    mProcess.start(program, arguments);
    return mProcess.waitForStarted(30000);
}

void kelPlayerProcess::Drain()
{
    // Reading empties the pipes' buffers, so the text is added up here. Output and Errors
    // therefore return everything so far, and a wait for text that was printed earlier succeeds at
    // once.
    mOutput += QString::fromLocal8Bit(mProcess.readAllStandardOutput());
    mErrors += QString::fromLocal8Bit(mProcess.readAllStandardError());
}

QString kelPlayerProcess::Output()
{
    Drain();
    return mOutput;
}

QString kelPlayerProcess::Errors()
{
    Drain();
    return mErrors;
}

bool kelPlayerProcess::WaitForOutput(const QString& text, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (Output().contains(text))
            return true;
        // The last text may have arrived between the check above and the exit, so the output is
        // read once more.
        if (mProcess.state() == QProcess::NotRunning)
            return Output().contains(text);
        mProcess.waitForReadyRead(100);
    }
    return false;
}

bool kelPlayerProcess::WaitForOutputCount(const QString& text, int times, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (Output().count(text) >= times)
            return true;
        if (mProcess.state() == QProcess::NotRunning)
            return Output().count(text) >= times;
        // Events go on meanwhile: a recording of the sink reads as it comes.
        Pause(50);
    }
    return false;
}

QList<kelPlayerProcess::Window> kelPlayerProcess::Windows() const
{
    QList<Window> windows;
    if (mProcess.state() == QProcess::NotRunning)
        return windows;
    // One listing starts one xdotool for the search and two for each window found: three windows
    // take seven runs.
    const QStringList ids =
        Run({"search", "--onlyvisible", "--pid", QString::number(mProcess.processId())})
            .split('\n', Qt::SkipEmptyParts);
    for (const QString& id : ids) {
        Window w;
        w.id = id.trimmed().toULongLong();
        w.name = Run({"getwindowname", id.trimmed()}).trimmed();
        // The tool answers in lines such as WIDTH=1920, of which the part after the equals sign is
        // kept. A window that vanished in the meantime keeps a geometry of zeros.
        const QString geometry = Run({"getwindowgeometry", "--shell", id.trimmed()});
        int x = 0, y = 0, width = 0, height = 0;
        for (const QString& line : geometry.split('\n')) {
            const QString value = line.section('=', 1);
            if (line.startsWith("X="))
                x = value.toInt();
            else if (line.startsWith("Y="))
                y = value.toInt();
            else if (line.startsWith("WIDTH="))
                width = value.toInt();
            else if (line.startsWith("HEIGHT="))
                height = value.toInt();
        }
        w.geometry = QRect(x, y, width, height);
        windows.append(w);
    }
    return windows;
}

bool kelPlayerProcess::WaitForWindow(const QString& name, Window& window, int timeoutMs) const
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs && mProcess.state() != QProcess::NotRunning) {
        for (const Window& w : Windows())
            if (w.name == name) {
                window = w;
                return true;
            }
        Pause(200);
    }
    return false;
}

bool kelPlayerProcess::WaitForFullScreen(Window& window, int timeoutMs) const
{
    // The test X server's screen (scripts/xvfb.sh).
    const QRect screen(0, 0, 1920, 1080);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        // The caller puts the wanted name into window, which is then overwritten with the match.
        // That is harmless to the search, because the match has the same name and the search
        // returns straight away.
        if (WaitForWindow(window.name, window, 1000) && window.geometry == screen)
            return true;
        Pause(200);
    }
    return false;
}

bool kelPlayerProcess::AnswerMessageBox(int timeoutMs)
{
    Window box;
    // Finding the box and closing it each get the full timeoutMs, so the call can take twice that
    // long.
    return WaitForWindow("Kelvora", box, timeoutMs) && PressUntilGone(box, "Return", timeoutMs);
}

bool kelPlayerProcess::AnswerMessageBoxesUntilExit(int& exitCode, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        // This wait also sets the pace, about one second between rounds of key presses. It returns
        // false both for a process still running and for one that crashed; the next check tells
        // them apart.
        if (WaitForExit(exitCode, 1000))
            return true;
        if (!IsRunning())
            return false;
        for (const Window& w : Windows())
            if (w.name == "Kelvora") {
                Run({"key", "--window", QString::number(w.id), "Return"});
                Run({"keyup", "Return"});
            }
    }
    return false;
}

QString kelPlayerProcess::WindowList() const
{
    QStringList lines;
    for (const Window& w : Windows())
        lines << QString("window %1 \"%2\" %3x%4").arg(w.id).arg(w.name).arg(w.geometry.width()).arg(w.geometry.height());
    return lines.isEmpty() ? QString("no window") : lines.join('\n');
}

bool kelPlayerProcess::PressUntilGone(const Window& window, const QString& key, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        Run({"key", "--window", QString::number(window.id), key});
        // xdotool types into the focused window through XTEST; when the
        // window closes on the key press, its key release fails on the
        // vanished window and the key would stay down on the whole display.
        Run({"keyup", key});
        // The window is gone once no window of that id is listed any more.
        for (int i = 0; i < 20; ++i) {
            // Twenty rounds of at least 100 ms leave a slow window two seconds or more to close
            // before the key is sent again.
            Pause(100);
            bool present = false;
            for (const Window& w : Windows())
                present = present || w.id == window.id;
            // When the process has ended the list is empty, so that counts as gone too.
            if (!present)
                return true;
        }
    }
    return false;
}

bool kelPlayerProcess::Signal(int number)
{
    // The state is checked first because the process id is 0 when nothing runs, and kill with 0
    // would signal the test's own process group.
    return mProcess.state() != QProcess::NotRunning && ::kill(pid_t(mProcess.processId()), number) == 0;
}

bool kelPlayerProcess::WaitForExit(int& exitCode, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    // Short waits with a Drain after each keep collecting output while the process shuts down.
    while (mProcess.state() != QProcess::NotRunning && t.elapsed() < timeoutMs) {
        mProcess.waitForFinished(100);
        Drain();
    }
    Drain();
    // On a timeout or a crash exitCode is left untouched.
    if (mProcess.state() != QProcess::NotRunning || mProcess.exitStatus() != QProcess::NormalExit)
        return false;
    // The system passes on just the low eight bits of an exit code; reading them as signed turns
    // 255 back into -1, while 3 stays 3.
    exitCode = qint8(quint8(mProcess.exitCode()));
    return true;
}

QImage kelPlayerProcess::Grab(const Window& window)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QImage();
    // One fixed format lets tests compare pixels whatever depth the screen has.
    return screen->grabWindow(WId(window.id)).toImage().convertToFormat(QImage::Format_RGB32);
}
