#include <QtTest>
#include <csignal>

#include "kelplayerprocess.h"
#include "kelplayersandbox.h"

// What the real player writes to its console and its log file in the
// settings kiosk services often have: a C or POSIX locale, no sound server,
// no sound device.
class tst_PlayerConsole : public QObject
{
    Q_OBJECT

    kelPlayerSandbox mSandbox;

    static bool SoundDevicePresent()
    {
        return !QDir("/dev/snd").entryList({"pcmC*D*p"}, QDir::System).isEmpty() || QFileInfo::exists("/dev/dsp");
    }

    static void ClearLocale(kelPlayerProcess& player, const QString& locale)
    {
        for (const char* name : {"LANG", "LANGUAGE", "LC_CTYPE", "LC_MESSAGES"})
            player.SetEnvironment(name, "");
        player.SetEnvironment("LC_ALL", locale);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFileInfo(kelPlayerProcess::Program()).isExecutable());
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs the test X server");
    }

    // Log lines are UTF-8 whatever the locale, in the file and on the
    // console, and the log file lies where the home folder's name says.
    void nonAsciiUnderEveryLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("homeName");
        QTest::newRow("C") << "C"
                           << "home";
        QTest::newRow("POSIX") << "POSIX"
                               << "home";
        QTest::newRow("C.UTF-8") << "C.UTF-8"
                                 << "home";
        QTest::newRow("C, non-ASCII home") << "C" << QString::fromUtf8("hömé");
    }

    void nonAsciiUnderEveryLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, homeName);
        const QString folder = mSandbox.FilePath("pictures-" + locale);
        const QString picture = folder + QString::fromUtf8("/Ünïcødé/été.jpg");
        mSandbox.Write(QDir(mSandbox.Path()).relativeFilePath(picture), "not a picture");
        const QString home = mSandbox.NewHome(homeName);
        kelPlayerProcess player(home);
        ClearLocale(player, locale);
        kelPlayerProcess::Window window;
        QVERIFY2(player.StartWall({"-path", folder, "-nofullscreen"}, window),
                 qPrintable(player.Output() + player.Errors()));
        const QString line = QString("WARN  kelMediaInfo - Error when load image, %1.").arg(picture);
        QVERIFY2(player.WaitForOutput(line, 60000), qPrintable(player.Output()));
        QVERIFY(player.Signal(SIGTERM));
        int code = 1;
        QVERIFY(player.WaitForExit(code));
        QCOMPARE(code, 0);

        const QByteArray log = kelPlayerSandbox::ReadLog(home);
        QVERIFY2(log.contains(line.toUtf8()), log.constData());
        QVERIFY(!log.contains("??"));
        QVERIFY2(!player.Output().contains("??"), qPrintable(player.Output()));
        // Nothing was written beside the home folders under a mangled name.
        QStringList others = QDir(mSandbox.Path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        others = others.filter(QRegularExpression("^(?!pictures-)"));
        QCOMPARE(others.size(), mSandbox.HomeCount());
    }

    // No sound server and no sound device: one WARN line of ours, silence,
    // and nothing of the media framework's on the console. With the tests'
    // sound server the music plays and nothing is said.
    void withoutSound_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("no sound server") << false;
        QTest::newRow("sound server") << true;
    }

    void withoutSound()
    {
        QFETCH(bool, server);
        if (server && qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("No test sound server (scripts/testenv.sh starts one).");
        const QString demo = QString(KEL_BINARY_DIR) + "/demo";
        QVERIFY(QFileInfo::exists(demo + "/default.xml"));
        kelPlayerProcess player(mSandbox.NewHome());
        player.SetWorkingDirectory(demo);
        if (!server)
            player.SetEnvironment("PULSE_SERVER", "unix:" + mSandbox.FilePath("no-sound-server-here"));
        kelPlayerProcess::Window window;
        QVERIFY2(player.StartWall({"-filename", "default.xml", "-nofullscreen"}, window),
                 qPrintable(player.Output() + player.Errors()));
        // The music starts with the wall; give the media framework time to
        // go round its loop many times if it were playing into nothing.
        QTest::qWait(4000);
        QVERIFY(player.Signal(SIGTERM));
        int code = 1;
        QVERIFY(player.WaitForExit(code));
        QCOMPARE(code, 0);

        const QString out = player.Output();
        const QString errors = player.Errors();
        const QString warning = "WARN  kelMusicPlayer - No sound output (no sound server or sound device): the music "
                                "stays silent.";
        QCOMPARE(out.count(warning), !server && !SoundDevicePresent() ? 1 : 0);
        for (const QString& text : {out, errors}) {
            QVERIFY2(!text.contains("audio output"), qPrintable(text));
            QVERIFY2(!text.contains("decoder error"), qPrintable(text));
            QVERIFY2(!text.contains("PulseAudio"), qPrintable(text));
        }
        // Every console line is one of ours.
        for (const QString& line : out.split('\n', Qt::SkipEmptyParts))
            QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d{3} \\[").match(line).hasMatch(),
                     qPrintable(line));
        QVERIFY2(errors.count('\n') <= 3, qPrintable(errors));
    }
};

QTEST_MAIN(tst_PlayerConsole)
#include "test_player_console.moc"
