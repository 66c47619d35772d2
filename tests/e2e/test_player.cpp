#include <QtTest>
#include <csignal>

#include "kelplayerprocess.h"
#include "kelplayersandbox.h"

// The built player as a user meets it: exit codes, message boxes, the GL
// window, log files, signals, and bad input from outside. Each run gets its
// own HOME under the test's temporary folder.
class tst_Player : public QObject
{
    Q_OBJECT

    kelPlayerSandbox mSandbox;

    static QString ReadAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The share of the image's pixels within 3 of the grey (r, r, r).
    static double ShareOfGrey(const QImage& image, int r)
    {
        if (image.isNull())
            return 0;
        qint64 hits = 0, all = 0;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4) {
                const QRgb p = image.pixel(x, y);
                hits += qAbs(qRed(p) - r) <= 3 && qAbs(qGreen(p) - r) <= 3 && qAbs(qBlue(p) - r) <= 3;
                ++all;
            }
        return double(hits) / double(all);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFileInfo(kelPlayerProcess::Program()).isExecutable());
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs the test X server");
    }

    void failedStart_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("logLine");

        QTest::newRow("missing package") << QStringList{"-filename", "@dir/missing.xml"}
                                         << "ERROR kelMediaLoader - Error when open xml file.";
        QTest::newRow("package is a folder") << QStringList{"-filename", "@dir"}
                                             << "ERROR kelMediaLoader - Error when open xml file.";
        QTest::newRow("package under a file") << QStringList{"-filename", "@notxml/default.xml"}
                                              << "ERROR kelMediaLoader - Error when open xml file.";
        QTest::newRow("not xml") << QStringList{"-filename", "@notxml"}
                                 << "ERROR kelMediaLoader - Error when set xml content.";
        QTest::newRow("entity expansion") << QStringList{"-filename", "@bomb"}
                                          << "ERROR kelMediaLoader - Error when set xml content.";
        QTest::newRow("-filename given last") << QStringList{"-nofullscreen", "-filename"}
                                              << "ERROR kelMediaLoader - Option -filename needs a file name after it.";
        QTest::newRow("-path given last") << QStringList{"-path"}
                                          << "ERROR kelMediaLoader - Option -path needs a folder after it.";
    }

    // Exit code -2: the message box, the log lines, and the standard error line.
    void failedStart()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, logLine);
        const QString notXml = mSandbox.Write("notxml.xml", "just words\n");
        const QString bomb = mSandbox.Write("bomb.xml", "<!DOCTYPE config [<!ENTITY a \"" + QByteArray(3000, 'x') +
                                                   "\">]>\n<config><media><item caption=\"" +
                                                   QByteArray("&a;").repeated(200000) + "\"/></media></config>\n");
        for (QString& a : arguments)
            a.replace("@notxml", notXml).replace("@bomb", bomb).replace("@dir", mSandbox.Path());

        const QString home = mSandbox.NewHome();
        kelPlayerProcess player(home);
        QVERIFY(player.Start(arguments));
        QVERIFY2(player.AnswerMessageBox(), qPrintable(player.Output() + player.Errors()));
        int code = 0;
        QVERIFY(player.WaitForExit(code));
        QCOMPARE(code, -2);
        QVERIFY2(player.Errors().contains("Error when initialize application.\n"), qPrintable(player.Errors()));
        const QString out = player.Output();
        QVERIFY2(out.contains(logLine), qPrintable(out));
        QVERIFY(out.contains("ERROR kelApplication - Error when initialize media loader."));
        QVERIFY(!out.contains("OpenGL Version"));
        // The log file holds the same lines.
        const QStringList files = kelPlayerSandbox::LogFiles(home);
        QCOMPARE(files.size(), 1);
        QVERIFY(ReadAll(home + "/.Kelvora/logs/" + files[0]).contains(logLine));
    }

    // An OpenGL below 1.4 ends the event loop with -3 after its box.
    void openGLTooOld()
    {
        const QString home = mSandbox.NewHome();
        kelPlayerProcess player(home);
        player.SetEnvironment("MESA_GL_VERSION_OVERRIDE", "1.3");
        QVERIFY(player.Start({"-path", mSandbox.EmptyFolder(), "-nofullscreen"}));
        QVERIFY2(player.AnswerMessageBox(), qPrintable(player.Output() + player.Errors()));
        int code = 0;
        QVERIFY(player.WaitForExit(code));
        QCOMPARE(code, -3);
        const QString out = player.Output();
        QVERIFY2(out.contains("INFO  kelGLRenderThread - OpenGL Version: 1.3"), qPrintable(out));
        QVERIFY(out.contains("INFO  kelGLRenderThread - OpenGL Vendor: "));
        QVERIFY(out.contains("glFogCoordf() or glBlendColor() not implemented. May be your OpenGL version is under 1.4."));
        QVERIFY(out.indexOf("OpenGL Vendor: ") < out.indexOf("glFogCoordf()"));
    }

    // A normal run: the GL window in the clear colour, the start-up lines in
    // the log file, and SIGTERM ends it like closing the window (exit 0).
    void normalRunEndsOnSignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void normalRunEndsOnSignal()
    {
        QFETCH(int, signal);
        const QString home = mSandbox.NewHome();
        kelPlayerProcess player(home);
        kelPlayerProcess::Window window;
        QVERIFY2(player.StartWall({"-path", mSandbox.EmptyFolder(), "-nofullscreen"}, window),
                 qPrintable(player.Output() + player.Errors()));
        QVERIFY(window.geometry.width() < 1920 || window.geometry.height() < 1080);

        // An empty wall is mostly clear colour: 0.1 of full scale.
        double share = 0;
        for (int i = 0; i < 300 && share < 0.5; ++i) {
            share = ShareOfGrey(kelPlayerProcess::Grab(window), 26);
            if (share < 0.5)
                QTest::qWait(100);
        }
        QVERIFY2(share >= 0.5, qPrintable(QString("clear colour share %1").arg(share)));

        QVERIFY(player.Signal(signal));
        int code = 1;
        QVERIFY(player.WaitForExit(code));
        QCOMPARE(code, 0);

        const QString out = player.Output();
        QVERIFY(out.contains("INFO  kelApplication - Application initialize."));
        QVERIFY(out.contains("[main] INFO  kelApplication - Kelvora - "));
        QVERIFY(out.contains("[kelGLRenderThread] INFO  kelGLRenderThread - OpenGL Version: "));
        // Qt complains if any thread touches a context that it does not own.
        QVERIFY2(!player.Errors().contains("QOpenGLContext"), qPrintable(player.Errors()));
        QVERIFY2(!player.Errors().contains("makeCurrent"), qPrintable(player.Errors()));

        const QStringList files = kelPlayerSandbox::LogFiles(home);
        QCOMPARE(files.size(), 1);
        const QString log = ReadAll(home + "/.Kelvora/logs/" + files[0]);
        QVERIFY(log.contains("Application initialize."));
        QVERIFY(log.contains("OpenGL Version: "));
        QVERIFY(log.contains("OpenGL Vendor: "));
        QVERIFY2(log.contains("Quit signal received."), qPrintable(log));
    }

    // A signal while the splash is still up: the wall comes and goes at once,
    // in order, with the event loop's code.
    void signalDuringStartUp()
    {
        kelPlayerProcess player(mSandbox.NewHome());
        QVERIFY(player.Start({"-path", mSandbox.EmptyFolder(), "-nofullscreen"}));
        QVERIFY(player.WaitForOutput("Application initialize."));
        QVERIFY(player.Signal(SIGTERM));
        int code = 1;
        QVERIFY(player.WaitForExit(code));
        QCOMPARE(code, 0);
        QVERIFY(player.Output().contains("Quit signal received."));
    }

    // The built-in demo: its package started in its folder as demo.sh does,
    // and its pictures folder given with -path.
    void demo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("package") << QStringList{"-filename", "default.xml", "-nofullscreen"};
        QTest::newRow("pictures folder") << QStringList{"-path", "pictures", "-nofullscreen"};
    }

    void demo()
    {
        QFETCH(QStringList, arguments);
        const QString demo = QString(KEL_BINARY_DIR) + "/demo";
        QVERIFY(QFileInfo::exists(demo + "/default.xml"));
        kelPlayerProcess player(mSandbox.NewHome());
        player.SetWorkingDirectory(demo);
        kelPlayerProcess::Window window;
        QVERIFY2(player.StartWall(arguments, window), qPrintable(player.Output() + player.Errors()));
        QVERIFY(window.geometry.width() > 0);
        QVERIFY(player.Signal(SIGTERM));
        int code = 1;
        QVERIFY(player.WaitForExit(code));
        QCOMPARE(code, 0);
        const QString out = player.Output();
        QVERIFY(!out.contains("Too many items to be load."));
        QVERIFY2(!out.contains("ERROR"), qPrintable(out));
        QVERIFY(out.contains("Quit signal received."));
    }

    // Only the exact option gives a window; other spellings ask for full
    // screen. (Xvfb has no window manager to carry out the request, so the
    // request itself, the window's _NET_WM_STATE, is what is checked.)
    void fullScreenUnlessExactOption_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("-nofullscreen") << "-nofullscreen" << false;
        QTest::newRow("-NoFullScreen") << "-NoFullScreen" << true;
        QTest::newRow("--nofullscreen") << "--nofullscreen" << true;
        QTest::newRow("no option") << "-path" << true;
    }

    void fullScreenUnlessExactOption()
    {
        QFETCH(QString, option);
        QFETCH(bool, fullScreen);
        kelPlayerProcess player(mSandbox.NewHome());
        kelPlayerProcess::Window window;
        QVERIFY2(player.StartWall({option, "-path", mSandbox.EmptyFolder()}, window), qPrintable(player.Output() + player.Errors()));
        QProcess xprop;
        xprop.start("xprop", {"-id", QString::number(window.id), "_NET_WM_STATE"});
        QVERIFY(xprop.waitForFinished(30000));
        const QString state = QString::fromLocal8Bit(xprop.readAllStandardOutput());
        QCOMPARE(state.contains("_NET_WM_STATE_FULLSCREEN"), fullScreen);
        QVERIFY(player.Signal(SIGTERM));
        int code = 1;
        QVERIFY(player.WaitForExit(code));
        QCOMPARE(code, 0);
    }

    // A home folder that cannot be written: the player still runs, logs to
    // the console only, and says so on standard error.
    void unwritableHome()
    {
        const QString home = mSandbox.Write("plain-file", "x") + "/home";
        kelPlayerProcess player(home);
        kelPlayerProcess::Window window;
        QVERIFY2(player.StartWall({"-path", mSandbox.EmptyFolder(), "-nofullscreen"}, window),
                 qPrintable(player.Output() + player.Errors()));
        QVERIFY(player.Signal(SIGTERM));
        int code = 1;
        QVERIFY(player.WaitForExit(code));
        QCOMPARE(code, 0);
        const QString errors = player.Errors();
        QCOMPARE(errors.count("Error when create user path.\n"), 1);
        QCOMPARE(errors.count("Error when create user sub path.\n"), 1);
        QVERIFY(player.Output().contains("Application initialize."));
    }

    // An option in the wrong letter case names no source: the player looks
    // for "default.xml" beside itself (there is none), asks for a folder, and
    // a cancelled chooser ends the start with -2. With a home folder that
    // cannot be written, both user path objects of the start-up say so.
    void wrongCaseOptionAsksForFolder()
    {
        QVERIFY(!QFileInfo::exists(QFileInfo(kelPlayerProcess::Program()).path() + "/default.xml"));
        const QString home = mSandbox.Write("another-plain-file", "x") + "/home";
        kelPlayerProcess player(home);
        QVERIFY(player.Start({"-Filename", mSandbox.Write("fine.xml", "<config/>"), "-nofullscreen"}));
        // Qt's folder chooser, with no caption given, calls itself so.
        kelPlayerProcess::Window chooser;
        QVERIFY2(player.WaitForWindow("Find Directory", chooser), qPrintable(player.Output() + player.Errors()));
        QVERIFY(player.PressUntilGone(chooser, "Escape"));
        QVERIFY(player.AnswerMessageBox());
        int code = 0;
        QVERIFY(player.WaitForExit(code));
        QCOMPARE(code, -2);
        const QString errors = player.Errors();
        QCOMPARE(errors.count("Error when create user path.\n"), 2);
        QCOMPARE(errors.count("Error when create user sub path.\n"), 1);
        QVERIFY(errors.contains("Error when initialize application.\n"));
        QVERIFY(player.Output().contains("ERROR kelApplication - Error when initialize media loader."));
        QVERIFY(!player.Output().contains("Error when open xml file."));
    }

    // A signal while the folder chooser waits: the chooser is dismissed, no
    // box waits for an answer, and the start fails as a cancel does.
    void signalWhileChooserOpen()
    {
        kelPlayerProcess player(mSandbox.NewHome());
        QVERIFY(player.Start({}));
        kelPlayerProcess::Window chooser;
        QVERIFY2(player.WaitForWindow("Find Directory", chooser), qPrintable(player.Output() + player.Errors()));
        QVERIFY(player.Signal(SIGINT));
        int code = 0;
        QVERIFY(player.WaitForExit(code));
        QCOMPARE(code, -2);
        QVERIFY(player.Errors().contains("Error when initialize application.\n"));
    }

    // Runs in different seconds leave separate log files.
    void logFilePerRun()
    {
        const QString home = mSandbox.NewHome();
        for (int run = 0; run < 2; ++run) {
            if (run == 1) {
                const QString first = kelPlayerSandbox::LogFiles(home).value(0);
                QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentDateTime().toString("yyyyMMdd_hhmmss") + ".log" > first,
                                         10000);
            }
            kelPlayerProcess player(home);
            QVERIFY(player.Start({"-path"}));
            QVERIFY(player.AnswerMessageBox());
            int code = 0;
            QVERIFY(player.WaitForExit(code));
            QCOMPARE(code, -2);
        }
        const QStringList files = kelPlayerSandbox::LogFiles(home);
        QCOMPARE(files.size(), 2);
        for (const QString& file : files)
            QVERIFY(ReadAll(home + "/.Kelvora/logs/" + file).contains("Option -path needs a folder after it."));
    }
};

QTEST_MAIN(tst_Player)
#include "test_player.moc"
