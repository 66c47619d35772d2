/*
 * Feeds made-up argument lists to the player's start-up code and compares the resulting request,
 * screen or rotation, and the log lines, with tables. Three stages are involved:
 * kelCommandLine::InfoRequest looks at the raw arguments, kelMediaLoader::Initialize takes the
 * options together with the package and may refuse to start, and kelApplication::ChooseScreen
 * turns the screen option into a QScreen. The captured log matters as much as the results, because
 * some bad values show only as a warning. Initialize is followed by Finalize even when it failed.
 */
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

#include "kelapplication.h"
#include "kelcommandline.h"
#include "kellogcapture.h"
#include "kelmedialoader.h"
#include "kelparameter.h"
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
        // An option that takes a value swallows the next argument, whatever that looks like, so a
        // file may be called --help. In the last row -filename takes --help and the scan goes on
        // to find --version.
        QTest::newRow("value of -filename") << QStringList{"-filename", "--help"} << run;
        QTest::newRow("value of -path") << QStringList{"-path", "--version"} << run;
        QTest::newRow("value of -screen") << QStringList{"-screen", "--help"} << run;
        QTest::newRow("value of -rotate") << QStringList{"-rotate", "--version"} << run;
        QTest::newRow("after a value") << QStringList{"-filename", "--help", "--version"} << version;
    }

    void infoRequest()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, request);
        QList<QByteArray> bytes{"--help"}; // the program name: never an option
        for (const QString& a : arguments)
            bytes << a.toUtf8();
        // argv only borrows pointers from bytes, so bytes is filled first and stays alive during
        // the call. No null pointer ends the array; the count has to be enough.
        QVector<const char*> argv;
        for (const QByteArray& b : bytes)
            argv << b.constData();
        QCOMPARE(int(kelCommandLine::InfoRequest(argv.size(), argv.constData())), request);
    }

    void helpNamesEveryOption()
    {
        const QString help = kelCommandLine::HelpText();
        // The line break, the two spaces and the space behind the name tie the match to an entry
        // of its own. A mention inside another entry's text, or a longer option with the same
        // beginning, does not count.
        for (const char* option :
             {"-filename", "-path", "-watch", "-nofullscreen", "-screen", "-rotate", "--help", "--version"})
            QVERIFY2(help.contains(QString("\n  %1 ").arg(option)), option);
        // The = behind the name and the missing dash keep the attribute rotate apart from the
        // option -rotate.
        for (const char* attribute : {"thumbnailrowcount", "hidecursor", "hideclosebutton", "slideshowinterval",
                                      "slideshowloop", "idleslideshow", "rotate", "schedule", "watchfolder",
                                      "videosound", "videomaxseconds"})
            QVERIFY2(help.contains(QString("\n  %1=").arg(attribute)), attribute);
        // KEL_VERSION_TEXT has to be a string literal, since it is joined with its neighbours at
        // compile time.
        QCOMPARE(kelCommandLine::VersionText(), QString("kelvora " KEL_VERSION_TEXT "\n"));
    }

    void chooseScreen_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // Whether a screen is returned at all; false stands for a null pointer.
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("warning"); // empty: none
        QTest::newRow("no option") << QStringList{"kelvora", "-nofullscreen"} << false << "";
        // The missing value brings no warning at this stage. It is Initialize that reports it, as
        // screenWithoutValueFailsTheStart checks.
        QTest::newRow("given last") << QStringList{"kelvora", "-screen"} << false << "";
        QTest::newRow("screen 0") << QStringList{"kelvora", "-screen", "0"} << true << "";
        QTest::newRow("no such screen") << QStringList{"kelvora", "-screen", "7"} << true
                                        << "No screen \"7\" (there are 1); using the primary screen.";
        QTest::newRow("negative") << QStringList{"kelvora", "-screen", "-1"} << true
                                  << "No screen \"-1\" (there are 1); using the primary screen.";
        QTest::newRow("not a number") << QStringList{"kelvora", "-screen", "left"} << true
                                      << "No screen \"left\" (there are 1); using the primary screen.";
        // Only decimal numbers count: with automatic detection of the base, 0x0 would pass as
        // screen 0.
        QTest::newRow("hexadecimal") << QStringList{"kelvora", "-screen", "0x0"} << true
                                     << "No screen \"0x0\" (there are 1); using the primary screen.";
    }

    // Screen 0 or, with one WARN line naming the value, the primary screen.
    void chooseScreen()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, chosen);
        QFETCH(QString, warning);
        // The expected warnings contain the number of screens, so the table holds only on a
        // platform that offers exactly one.
        QCOMPARE(QGuiApplication::screens().size(), 1);
        kelLogCapture log;
        QScreen* screen = kelApplication::ChooseScreen(arguments);
        // With a single screen, screen 0 and the primary screen are the same object. The pointer
        // therefore cannot tell a valid choice from the fallback; only the warning can.
        QCOMPARE(screen, chosen ? QGuiApplication::primaryScreen() : nullptr);
        const int warnings = log.Count(warning, "WARN");
        // Lines of every level are counted, so an unexpected message fails the row too.
        QCOMPARE(log.Lines().size(), warning.isEmpty() ? 0 : 1);
        if (!warning.isEmpty())
            QVERIFY2(warnings == 1, qPrintable(log.Dump()));
    }

    void screensLogged()
    {
        kelLogCapture log;
        kelApplication::LogScreens();
        const QScreen* primary = QGuiApplication::primaryScreen();
        // Name and size are taken from Qt, but the position is fixed: the primary screen is
        // expected at the origin.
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
        // A number is enough for the start, even if no screen 3 exists; the fallback to the
        // primary screen is ChooseScreen's part.
        QVERIFY(kelMediaLoader::Initialize({"kelvora", "-path", ".", "-screen", "3"}));
        kelMediaLoader::Finalize();
    }

    // A screen mounted turned: the package's "rotate", and "-rotate", which
    // wins over it. Anything but 0, 90, 180 and 270 is told once and the wall
    // stays upright; "-rotate" given last fails the start-up.
    void rotation_data()
    {
        QTest::addColumn<QString>("attribute"); // the package's rotate="...", or none
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<int>("degrees");
        QTest::addColumn<QString>("warning"); // the one warning, or none

        // A null string, which rotation() recognises with isNull() and then leaves the attribute
        // out of the file altogether.
        const QString none;
        QTest::newRow("neither") << none << QStringList() << true << 0 << "";
        QTest::newRow("package 90") << "90" << QStringList() << true << 90 << "";
        QTest::newRow("package 180") << "180" << QStringList() << true << 180 << "";
        QTest::newRow("package 270") << "270" << QStringList() << true << 270 << "";
        QTest::newRow("package 0") << "0" << QStringList() << true << 0 << "";
        QTest::newRow("option 270") << none << QStringList{"-rotate", "270"} << true << 270 << "";
        QTest::newRow("option wins") << "90" << QStringList{"-rotate", "180"} << true << 180 << "";
        QTest::newRow("option 0 wins") << "90" << QStringList{"-rotate", "0"} << true << 0 << "";
        QTest::newRow("package 45") << "45" << QStringList() << true << 0
                                    << "Invalid rotate \"45\" (0, 90, 180 or 270); the wall is drawn upright.";
        // Values are not brought into range: -90 is not taken as 270, nor 360 as 0, and 90.0 is
        // refused although it equals 90.
        QTest::newRow("package -90") << "-90" << QStringList() << true << 0
                                     << "Invalid rotate \"-90\" (0, 90, 180 or 270); the wall is drawn upright.";
        QTest::newRow("package 360") << "360" << QStringList() << true << 0
                                     << "Invalid rotate \"360\" (0, 90, 180 or 270); the wall is drawn upright.";
        QTest::newRow("package 90.0") << "90.0" << QStringList() << true << 0
                                      << "Invalid rotate \"90.0\" (0, 90, 180 or 270); the wall is drawn upright.";
        QTest::newRow("package blank") << "" << QStringList() << true << 0
                                       << "Invalid rotate \"\" (0, 90, 180 or 270); the wall is drawn upright.";
        // A bad option does not fall back to the package. The package says 90, yet the result is
        // 0, because the option replaces the attribute before its value is judged.
        QTest::newRow("option left") << "90" << QStringList{"-rotate", "left"} << true << 0
                                     << "Invalid -rotate \"left\" (0, 90, 180 or 270); the wall is drawn upright.";
        QTest::newRow("option  90") << none << QStringList{"-rotate", " 90"} << true << 0
                                    << "Invalid -rotate \" 90\" (0, 90, 180 or 270); the wall is drawn upright.";
        QTest::newRow("option given last") << "90" << QStringList{"-rotate"} << false << 0 << "";
    }

    void rotation()
    {
        QFETCH(QString, attribute);
        QFETCH(QStringList, options);
        QFETCH(bool, starts);
        QFETCH(int, degrees);
        QFETCH(QString, warning);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath("default.xml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // For 90 the parameter element gets rotate="90". An absent attribute is a case of its own
        // and must not end up as a blank one, which would bring a warning.
        const QString rotate = attribute.isNull() ? QString() : QString(" rotate=\"%1\"").arg(attribute);
        file.write(QString("<config><parameter%1/><media></media></config>").arg(rotate).toUtf8());
        // Closing writes out the buffered text, so that Initialize finds the complete file when it
        // opens it by name.
        file.close();

        kelLogCapture log;
        const bool started = kelMediaLoader::Initialize(QStringList{"kelvora", "-filename", file.fileName()} + options);
        QCOMPARE(started, starts);
        // A refused start leaves no rotation to compare, so this branch checks the error line and
        // ends the row.
        if (!starts) {
            QVERIFY2(log.Contains("Option -rotate needs 0, 90, 180 or 270 after it.", "ERROR"), qPrintable(log.Dump()));
            kelMediaLoader::Finalize();
            return;
        }
        QCOMPARE(kelMediaLoader::GetParameter()->GetRotation(), degrees);
        const QStringList warnings = log.Messages("WARN");
        // The whole list is compared, so a second warning, or a repeated one, fails as well. This
        // is what holds the loader to telling a bad value once.
        QCOMPARE(warnings, warning.isEmpty() ? QStringList() : QStringList{warning});
        kelMediaLoader::Finalize();
    }
};

KEL_TEST_OFFSCREEN_MAIN(tst_CommandLine)
#include "test_commandline.moc"
