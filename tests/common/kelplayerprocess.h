#ifndef KELPLAYERPROCESS_H
#define KELPLAYERPROCESS_H

#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

// The built player (bin/linux/kelvora) started as a user would, on the test's
// X server, with its own HOME. Helpers find its windows with xdotool (by
// process id, so parallel tests on one display do not meet), answer its
// message boxes with a real key press, and grab what its windows show.
class kelPlayerProcess
{
public:
    struct Window
    {
        qulonglong id = 0;
        QString name;
        QRect geometry;
    };

    // home: the HOME of the player (created when missing).
    explicit kelPlayerProcess(const QString& home);
    ~kelPlayerProcess();

#ifdef KEL_BINARY_DIR
    static QString Program() { return QString(KEL_BINARY_DIR) + "/bin/linux/kelvora"; }
    bool Start(const QStringList& arguments) { return Start(Program(), arguments); }
    // Starts the player and waits until its GL window renders: the wall is up.
    bool StartWall(const QStringList& arguments, Window& window)
    {
        return Start(arguments) && WaitForOutput("OpenGL Vendor: ") && WaitForWindow("kelvora", window);
    }
#endif

    void SetWorkingDirectory(const QString& folder) { mProcess.setWorkingDirectory(folder); }
    void SetEnvironment(const QString& name, const QString& value) { mEnvironment.insert(name, value); }
    bool Start(const QString& program, const QStringList& arguments);

    // Standard output and error so far (read as it comes).
    QString Output();
    QString Errors();
    // Waits until standard output holds text; false after timeoutMs.
    bool WaitForOutput(const QString& text, int timeoutMs = 90000);
    // Waits until standard output holds text at least times times.
    bool WaitForOutputCount(const QString& text, int times, int timeoutMs = 90000);

    // The player's visible top-level windows.
    QList<Window> Windows() const;
    // Waits for a visible window whose name is exactly name (case matters:
    // message boxes are titled "Kelvora", the other windows "kelvora").
    bool WaitForWindow(const QString& name, Window& window, int timeoutMs = 90000) const;
    // Waits until the window covers the whole test screen (full screen comes a little after the
    // window even without a window manager).
    bool WaitForFullScreen(Window& window, int timeoutMs = 60000) const;
    // Presses Return in the message box titled "Kelvora" until the process
    // has moved on (the box gone or the process ended).
    bool AnswerMessageBox(int timeoutMs = 90000);
    // Answers every box titled "Kelvora" the process shows until it ends; false
    // when it still runs after timeoutMs. For Wine, where a box may stay or come
    // back after the window that took the key has left the list.
    bool AnswerMessageBoxesUntilExit(int& exitCode, int timeoutMs = 90000);
    // The visible top-level windows as text, for a failure message.
    QString WindowList() const;
    // Presses a key in the window until that window is gone.
    bool PressUntilGone(const Window& window, const QString& key, int timeoutMs = 90000);

    bool Signal(int number);
    // Waits for the end; the exit code as the program returned it (signed).
    bool WaitForExit(int& exitCode, int timeoutMs = 90000);
    bool IsRunning() const { return mProcess.state() != QProcess::NotRunning; }
    qint64 Pid() const { return mProcess.processId(); }

    // What the window shows, from the X server.
    static QImage Grab(const Window& window);

private:
    void Drain();

    QProcess mProcess;
    QProcessEnvironment mEnvironment;
    QString mOutput;
    QString mErrors;
};

#endif // KELPLAYERPROCESS_H
