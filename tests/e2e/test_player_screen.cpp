#include <QtTest>
#include <csignal>

#include "kelplayerprocess.h"
#include "kelplayersandbox.h"

// The player on a desk of two monitors: an X server of its own with two
// screens joined by Xinerama, where "-screen N" puts the wall and an unknown
// N falls back to the primary one. Xvfb lays both heads at 0,0 (1024x768 and
// 800x600), so the wall's size tells which one it covers. Its RandR would
// report only one output, and the toolkit takes RandR outputs over Xinerama
// heads, so RandR is left out.
class tst_PlayerScreen : public QObject
{
    Q_OBJECT

    kelPlayerSandbox mSandbox;
    QProcess mServer;
    QByteArray mOldDisplay;

    // -displayfd: the server picks a free display and names it once it
    // accepts connections.
    bool StartServer(QString& display)
    {
        const QString numberFile = mSandbox.FilePath("display");
        mServer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mServer.start("sh", {"-c",
                             "exec Xvfb -displayfd 3 -screen 0 1024x768x24 -screen 1 800x600x24 +xinerama "
                             "-extension RANDR -nolisten tcp -noreset +extension GLX 3>\"$0\" >/dev/null 2>&1",
                             numberFile});
        if (!mServer.waitForStarted(20000))
            return false;
        for (int i = 0; i < 400; ++i) {
            QFile file(numberFile);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray number = file.readAll().trimmed();
                if (!number.isEmpty()) {
                    display = ":" + QString::fromLatin1(number);
                    return true;
                }
            }
            if (mServer.state() == QProcess::NotRunning)
                return false;
            QTest::qWait(50);
        }
        return false;
    }

    // Runs the player full screen with the arguments until its window is
    // up; the window's place, and the output once it has ended.
    void RunOnce(const QStringList& arguments, QRect& geometry, QString& output)
    {
        kelPlayerProcess player(mSandbox.NewHome());
        kelPlayerProcess::Window window;
        QVERIFY(player.Start(QStringList{"-path", mSandbox.EmptyFolder()} + arguments));
        QVERIFY2(player.WaitForOutput("OpenGL Vendor: "), qPrintable(player.Output() + player.Errors()));
        QVERIFY2(player.WaitForWindow("kelvora", window), qPrintable(player.Output() + player.Errors()));
        geometry = window.geometry;
        QVERIFY(player.Signal(SIGTERM));
        int code = 1;
        QVERIFY(player.WaitForExit(code));
        QCOMPARE(code, 0);
        output = player.Output();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFileInfo(kelPlayerProcess::Program()).isExecutable());
        QString display;
        QVERIFY2(StartServer(display), "Xvfb with two screens did not start");
        // The player and the xdotool calls that find its window both go to
        // this server.
        mOldDisplay = qgetenv("DISPLAY");
        qputenv("DISPLAY", display.toLatin1());
    }

    void cleanupTestCase()
    {
        qputenv("DISPLAY", mOldDisplay);
        mServer.terminate();
        if (!mServer.waitForFinished(20000)) {
            mServer.kill();
            mServer.waitForFinished(20000);
        }
    }

    void screen_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("warning"); // empty: none

        const QRect first(0, 0, 1024, 768), second(0, 0, 800, 600);
        QTest::newRow("no option") << QStringList{} << first << "";
        QTest::newRow("-screen 1") << QStringList{"-screen", "1"} << second << "";
        QTest::newRow("-screen 0") << QStringList{"-screen", "0"} << first << "";
        QTest::newRow("-screen 2") << QStringList{"-screen", "2"} << first
                                   << "WARN  kelApplication - No screen \"2\" (there are 2); using the primary screen.";
        QTest::newRow("-screen right") << QStringList{"-screen", "right"} << first
                                       << "WARN  kelApplication - No screen \"right\" (there are 2); using the "
                                          "primary screen.";
    }

    // Where the full-screen wall lands; every screen is logged at start-up.
    void screen()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QRect, geometry);
        QFETCH(QString, warning);
        QRect placed;
        QString out;
        RunOnce(arguments, placed, out);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(placed, geometry);
        QVERIFY2(QRegularExpression("INFO  kelApplication - Screen 0: \\S+, 1024x768 at 0,0, primary\n")
                     .match(out)
                     .hasMatch(),
                 qPrintable(out));
        QVERIFY2(QRegularExpression("INFO  kelApplication - Screen 1: \\S+, 800x600 at 0,0\n").match(out).hasMatch(),
                 qPrintable(out));
        QCOMPARE(out.count("WARN  kelApplication - No screen"), warning.isEmpty() ? 0 : 1);
        if (!warning.isEmpty())
            QVERIFY2(out.contains(warning), qPrintable(out));
    }
};

QTEST_GUILESS_MAIN(tst_PlayerScreen)
#include "test_player_screen.moc"
