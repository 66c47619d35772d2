#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

#include "kelapplication.h"
#include "kelcommandline.h"
#include "kellogcapture.h"
#include "kelmedialoader.h"
#include "keltestmain.h"

// The player's command line beyond the media list: help and version read
// from the raw arguments, and the screen "-screen" names.
class tst_CommandLine : public QObject
{
    Q_OBJECT

private slots:
    void infoRequest_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("request");
        const int run = kelCommandLine::RunPlayer, help = kelCommandLine::ShowHelp,
                  version = kelCommandLine::ShowVersion;
        QTest::newRow("nothing") << QStringList{} << run;
        QTest::newRow("--help") << QStringList{"--help"} << help;
        QTest::newRow("--version") << QStringList{"--version"} << version;
        QTest::newRow("after options") << QStringList{"-nofullscreen", "-path", "x", "--help"} << help;
        QTest::newRow("first wins") << QStringList{"--version", "--help"} << version;
        QTest::newRow("case matters") << QStringList{"--HELP", "--Version"} << run;
        QTest::newRow("one dash") << QStringList{"-help", "-version"} << run;
        QTest::newRow("value of -filename") << QStringList{"-filename", "--help"} << run;
        QTest::newRow("value of -path") << QStringList{"-path", "--version"} << run;
        QTest::newRow("value of -screen") << QStringList{"-screen", "--help"} << run;
        QTest::newRow("after a value") << QStringList{"-filename", "--help", "--version"} << version;
    }

    void infoRequest()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, request);
        QList<QByteArray> bytes{"--help"}; // the program name: never an option
        for (const QString& a : arguments)
            bytes << a.toUtf8();
        QVector<const char*> argv;
        for (const QByteArray& b : bytes)
            argv << b.constData();
        QCOMPARE(int(kelCommandLine::InfoRequest(argv.size(), argv.constData())), request);
    }

    void helpNamesEveryOption()
    {
        const QString help = kelCommandLine::HelpText();
        for (const char* option : {"-filename", "-path", "-nofullscreen", "-screen", "--help", "--version"})
            QVERIFY2(help.contains(QString("\n  %1 ").arg(option)), option);
        for (const char* attribute : {"thumbnailrowcount", "hidecursor", "hideclosebutton", "slideshowinterval",
                                      "slideshowloop", "idleslideshow"})
            QVERIFY2(help.contains(QString("\n  %1=").arg(attribute)), attribute);
        QCOMPARE(kelCommandLine::VersionText(), QString("kelvora " KEL_VERSION_TEXT "\n"));
    }

    void chooseScreen_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("warning"); // empty: none
        QTest::newRow("no option") << QStringList{"kelvora", "-nofullscreen"} << false << "";
        QTest::newRow("given last") << QStringList{"kelvora", "-screen"} << false << "";
        QTest::newRow("screen 0") << QStringList{"kelvora", "-screen", "0"} << true << "";
        QTest::newRow("no such screen") << QStringList{"kelvora", "-screen", "7"} << true
                                        << "No screen \"7\" (there are 1); using the primary screen.";
        QTest::newRow("negative") << QStringList{"kelvora", "-screen", "-1"} << true
                                  << "No screen \"-1\" (there are 1); using the primary screen.";
        QTest::newRow("not a number") << QStringList{"kelvora", "-screen", "left"} << true
                                      << "No screen \"left\" (there are 1); using the primary screen.";
        QTest::newRow("hexadecimal") << QStringList{"kelvora", "-screen", "0x0"} << true
                                     << "No screen \"0x0\" (there are 1); using the primary screen.";
    }

    // Screen 0 or, with one WARN line naming the value, the primary screen.
    void chooseScreen()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, chosen);
        QFETCH(QString, warning);
        QCOMPARE(QGuiApplication::screens().size(), 1);
        kelLogCapture log;
        QScreen* screen = kelApplication::ChooseScreen(arguments);
        QCOMPARE(screen, chosen ? QGuiApplication::primaryScreen() : nullptr);
        const int warnings = log.Count(warning, "WARN");
        QCOMPARE(log.Lines().size(), warning.isEmpty() ? 0 : 1);
        if (!warning.isEmpty())
            QVERIFY2(warnings == 1, qPrintable(log.Dump()));
    }

    void screensLogged()
    {
        kelLogCapture log;
        kelApplication::LogScreens();
        const QScreen* primary = QGuiApplication::primaryScreen();
        const QString line = QString("Screen 0: %1, %2x%3 at 0,0, primary")
                                 .arg(primary->name())
                                 .arg(primary->geometry().width())
                                 .arg(primary->geometry().height());
        QVERIFY2(log.Count(line, "INFO") == 1, qPrintable(log.Dump()));
    }

    // "-screen" given last fails the start-up as the other options do.
    void screenWithoutValueFailsTheStart()
    {
        kelLogCapture log;
        QVERIFY(!kelMediaLoader::Initialize({"kelvora", "-path", ".", "-screen"}));
        QVERIFY2(log.Contains("Option -screen needs a screen number after it.", "ERROR"), qPrintable(log.Dump()));
        kelMediaLoader::Finalize();
        QVERIFY(kelMediaLoader::Initialize({"kelvora", "-path", ".", "-screen", "3"}));
        kelMediaLoader::Finalize();
    }
};

KEL_TEST_OFFSCREEN_MAIN(tst_CommandLine)
#include "test_commandline.moc"
