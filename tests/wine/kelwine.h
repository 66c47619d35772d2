#ifndef KELWINE_H
#define KELWINE_H

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtTest>

// The Windows build under Wine, for the tests in this folder (scripts/win-test.sh runs them). The
// Windows build's bin folder comes from KEL_WIN_BIN, the Wine prefix from WINEPREFIX; the test
// programs themselves are Linux programs that drive Wine as a user would drive Windows.
namespace kelWine {

inline QString Bin() { return QDir(qEnvironmentVariable("KEL_WIN_BIN")).absolutePath(); }
inline QString Player() { return Bin() + "/win32/kelvora.exe"; }
inline QString Composer() { return Bin() + "/composer.exe"; }
inline QString Prefix() { return qEnvironmentVariable("WINEPREFIX"); }

// The Windows user's folders of the prefix: %USERPROFILE% and %APPDATA%.
inline QString UserProfile()
{
    const QString user = qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME", "root"));
    return Prefix() + "/drive_c/users/" + user;
}
inline QString AppData() { return UserProfile() + "/AppData/Roaming"; }

// Runs a Wine tool (reg, wineserver, ...) to its end; its standard output.
inline QString Run(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
    }
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The visible windows whose title holds text (of process pid when given), as xdotool finds them.
inline QStringList Windows(const QString& text, qint64 pid = 0)
{
    QStringList args{"search", "--all", "--onlyvisible"};
    if (pid)
        args << "--pid" << QString::number(pid);
    args << "--name" << QRegularExpression::escape(text);
    return Run("xdotool", args).split('\n', Qt::SkipEmptyParts);
}

// Keys typed into such a window as a user types them: the window gets the focus first (there is no
// window manager on the test's X server to give it), then XTEST key strokes.
inline void Keys(qint64 pid, const QString& title, const QStringList& keys)
{
    const QStringList ids = Windows(title, pid);
    if (!ids.isEmpty())
        Run("xdotool", {"windowfocus", "--sync", ids.first()});
    QTest::qWait(300);
    for (const QString& key : keys) {
        Run("xdotool", {"key", "--delay", "80", key});
        QTest::qWait(300);
    }
}

// Text typed as a user types it, into the window that has the focus.
inline void Type(const QString& text)
{
    Run("xdotool", {"type", "--delay", "40", text});
    QTest::qWait(300);
}

// Ends every program of the prefix: each test starts with a Wine that knows only its own X server.
inline void EndAll() { Run("wineserver", {"-k"}); Run("wineserver", {"-w"}); }

// A value of a registry key, as "reg query" prints it; empty when it is not there.
inline QString RegistryValue(const QString& key, const QString& name)
{
    const QString out = Run("wine", {"reg", "query", key, "/v", name});
    for (const QString& line : out.split('\n')) {
        const QStringList parts = line.simplified().split(' ');
        if (parts.size() >= 3 && parts[0] == name)
            return parts.last();
    }
    return QString();
}

// Whether the screen saver is switched on ("1") or off ("0"), as SPI_GETSCREENSAVEACTIVE answers.
// A switch without SPIF_UPDATEINIFILE lasts for the session: Wine keeps it in a volatile key.
inline QString ScreenSaveActive()
{
    QString value = RegistryValue("HKEY_CURRENT_USER\\Software\\Wine\\Temporary System Parameters\\Control Panel\\Desktop",
                                  "ScreenSaveActive");
    if (value.isEmpty())
        value = RegistryValue("HKEY_CURRENT_USER\\Control Panel\\Desktop", "ScreenSaveActive");
    return value.isEmpty() ? QStringLiteral("1") : value;
}

// Skips the test when the Windows build or Wine is not there.
#define KEL_REQUIRE_WINE()                                                                                  \
    do {                                                                                                    \
        if (qEnvironmentVariableIsEmpty("KEL_WIN_BIN") || qEnvironmentVariableIsEmpty("WINEPREFIX"))       \
            QSKIP("KEL_WIN_BIN and WINEPREFIX unset: run through scripts/win-test.sh");                   \
        QVERIFY2(QFileInfo(kelWine::Player()).isFile(), qPrintable(kelWine::Player()));                  \
        QVERIFY2(QFileInfo(kelWine::Composer()).isFile(), qPrintable(kelWine::Composer()));              \
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs the test X server");                     \
    } while (false)

} // namespace kelWine

#endif // KELWINE_H
