#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "kelplayerprocess.h"
#include "keltestsounds.h"
#include "keltestwall.h"
#include "keltestxsaver.h"

using kelWallTest::ItemColour;

// The built player as a kiosk wall, driven with real X input (xdotool) and
// read from the screen, the sound server and its log: a screen mounted turned,
// and opening hours that close the wall while it runs.
class tst_WallKiosk : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    QScopedPointer<kelPlayerProcess> mPlayer;
    kelPlayerProcess::Window mWindow;
    const QSize mScreen{1920, 1080};

    static bool X(const QStringList& arguments) { return QProcess::execute("xdotool", arguments) == 0; }

    static QString Run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(10000))
            return QString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QImage Grab() { return kelPlayerProcess::Grab(mWindow); }
    int Count(const QString& line) { return mPlayer->Output().count(line); }

    bool WaitForLog(const QString& line, int times = 1, int timeoutMs = 90000)
    {
        return mPlayer->WaitForOutputCount(line, times, timeoutMs);
    }

    bool WaitForColour(const QPoint& p, const QColor& colour, int timeoutMs = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            if (kelWallTest::Near(Grab().pixelColor(p), colour, kelWallTest::kGrabTolerance))
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    // Every 16th pixel of the window black.
    static bool AllBlack(const QImage& image)
    {
        if (image.isNull())
            return false;
        for (int y = 0; y < image.height(); y += 16)
            for (int x = 0; x < image.width(); x += 16)
                if ((image.pixel(x, y) & 0xffffff) != 0)
                    return false;
        return true;
    }

    bool WaitForBlack(bool black, int timeoutMs = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            if (AllBlack(Grab()) == black)
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    // The player's stream on the null sink: "playing", "held" (corked) or
    // "none" (a paused player closes it).
    QString MusicState()
    {
        const QString list = Run("pactl", {"list", "sink-inputs"});
        const QString pid = QString("application.process.id = \"%1\"").arg(mPlayer->Pid());
        for (const QString& block : list.split("Sink Input #")) {
            if (!block.contains(pid))
                continue;
            return block.contains("Corked: yes") ? "held" : "playing";
        }
        return "none";
    }

    bool WaitForMusic(const QString& state, int timeoutMs = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            if (MusicState() == state)
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    // Held music has no running stream for longer than the 2 s tune lasts:
    // between two rounds of the loop a playing stream is briefly corked or
    // gone too, so a single look would not tell.
    bool MusicHeld()
    {
        QElapsedTimer clock;
        clock.start();
        while (MusicState() == "playing") {
            if (clock.elapsed() > 60000)
                return false;
            QTest::qWait(100);
        }
        clock.start();
        while (clock.elapsed() < 3000) {
            if (MusicState() == "playing")
                return false;
            QTest::qWait(100);
        }
        return true;
    }

    // A package of 12 plain pictures (3 rows) with a looping tone, and the
    // parameter element's further attributes.
    QString WriteKiosk(const QString& name, const QString& more)
    {
        const QString folder = mDir.filePath(name);
        if (!QDir().mkpath(folder))
            return QString();
        kelWallTest::Switches switches;
        switches.more = more;
        const QString file = kelWallTest::WritePackage(
            folder, 12, [](int i) { return kelWallTest::PlainPicture(i, QSize(640, 480)); }, "png", switches);
        QFile tune(QDir(folder).filePath("tune.wav"));
        if (file.isEmpty() || !tune.open(QIODevice::WriteOnly) || tune.write(kelTestSounds::Wav(2.0, 440)) < 0)
            return QString();
        tune.close();
        QFile xml(file);
        if (!xml.open(QIODevice::ReadOnly))
            return QString();
        QByteArray bytes = xml.readAll();
        xml.close();
        bytes.replace("<music/>", "<music><item filename=\"" + QFile::encodeName(tune.fileName()) + "\"/></music>");
        if (!xml.open(QIODevice::WriteOnly | QIODevice::Truncate) || xml.write(bytes) != bytes.size())
            return QString();
        return file;
    }

    void StartPlayer(const QString& home, const QStringList& arguments)
    {
        mPlayer.reset(new kelPlayerProcess(mDir.filePath(home)));
        QVERIFY(mPlayer->StartWall(arguments, mWindow));
        QVERIFY(mPlayer->WaitForFullScreen(mWindow));
    }

    // Whether the X server offers display power management.
    static bool ServerHasDpms()
    {
        const QStringList lines = Run("xdpyinfo", {}).split('\n');
        for (const QString& line : lines)
            if (line.trimmed() == "DPMS")
                return true;
        return false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFileInfo(kelPlayerProcess::Program()).isExecutable());
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs the test X server");
    }

    // Turned by "-rotate": the wall lies on the screen turned clockwise, and
    // a click on the screen picks the item drawn under it.
    void turnedScreenPicksWhatIsDrawn_data()
    {
        QTest::addColumn<int>("degrees");
        QTest::addColumn<int>("item");
        QTest::newRow("90") << 90 << 4;
        QTest::newRow("180") << 180 << 7;
        QTest::newRow("270") << 270 << 5;
    }

    void turnedScreenPicksWhatIsDrawn()
    {
        QFETCH(int, degrees);
        QFETCH(int, item);
        const QString package = WriteKiosk(QString("turn-%1").arg(degrees), QString());
        QVERIFY(!package.isEmpty());
        StartPlayer(QString("home-turn-%1").arg(degrees), {"-filename", package, "-rotate", QString::number(degrees)});
        if (QTest::currentTestFailed())
            return;
        QVERIFY(WaitForLog(QString("The wall is drawn turned %1 degrees clockwise").arg(degrees)));

        // The opening camera: x 2.0 over the middle row, 50 degrees.
        const QSize upright = degrees == 180 ? mScreen : mScreen.transposed();
        const auto at = [&](int i) {
            return kelWallTest::Turned(kelWallTest::WallAPoint(i, 3, 0, 0, 2.0f, 1.7f, 50, 1, upright), degrees, mScreen);
        };
        // The thumbnails arrive one by one.
        for (int i : {3, 4, 5, item})
            QVERIFY2(WaitForColour(at(i), ItemColour(i)),
                     qPrintable(QString("item %1 at %2,%3: %4")
                                    .arg(i)
                                    .arg(at(i).x())
                                    .arg(at(i).y())
                                    .arg(kelWallTest::Describe(Grab().pixelColor(at(i))))));

        const QPoint click = at(item);
        QVERIFY(X({"mousemove", "--window", QString::number(mWindow.id), QString::number(click.x()),
                   QString::number(click.y()), "click", "1"}));
        QVERIFY(WaitForLog(QString("Focus item %1").arg(item)));
        QCOMPARE(Count("Focus item"), 1);
        QCOMPARE(Count("WARN"), 0);
    }

    // Opening hours that end a little after the start: the wall goes black,
    // the music holds (corked at the null sink), the slideshow stops, the
    // screen saver is let go; input wakes it for the idle time, after which
    // it goes dark again.
    void closesWhileRunning()
    {
        // Closing at the first whole minute at least 40 s away, so that the
        // wall is up and its show running before; open since ten minutes
        // before that, every day.
        const QDateTime now = QDateTime::currentDateTime();
        QDateTime close = now.addSecs(40);
        close = close.addSecs(60 - close.time().second());
        const QTime open = close.time().addSecs(-600);
        const QString schedule = QString("Mon-Sun %1-%2").arg(open.toString("hh:mm"), close.time().toString("hh:mm"));
        const QString package =
            WriteKiosk("hours", QString("slideshowinterval=\"1\" slideshowloop=\"true\" idleslideshow=\"4\" "
                                        "schedule=\"%1\"").arg(schedule));
        QVERIFY(!package.isEmpty());
        StartPlayer("home-hours", {"-filename", package});
        if (QTest::currentTestFailed())
            return;
        const bool sound = !qEnvironmentVariableIsEmpty("PULSE_SERVER");

        // Open: the show starts by itself, the music plays.
        QVERIFY(WaitForLog("Slideshow started"));
        if (sound)
            QVERIFY2(WaitForMusic("playing"), qPrintable(MusicState()));
        QVERIFY(!AllBlack(Grab()));
        QCOMPARE(Count("the wall goes dark"), 0);

        // Closing time.
        QVERIFY(WaitForLog("Outside the opening hours: the wall goes dark", 1, 120000));
        QVERIFY(WaitForLog("Slideshow stopped"));
        QVERIFY(WaitForLog("Screen saver and display power saving restored."));
        QVERIFY(WaitForBlack(true));
        if (sound)
            QVERIFY2(MusicHeld(), qPrintable(MusicState()));
        // A server without display power management is told once.
        if (!ServerHasDpms())
            QCOMPARE(Count("The X server has no display power management (DPMS)"), 1);
        // Dark and still: no step of the show.
        const int steps = Count("Focus item");
        QTest::qWait(3000);
        QCOMPARE(Count("Focus item"), steps);
        QVERIFY(AllBlack(Grab()));

        // Input wakes it: the picture and the music are back.
        QVERIFY(X({"mousemove", "--window", QString::number(mWindow.id), "700", "300"}));
        QVERIFY(WaitForLog("Woken outside the opening hours for 4 s"));
        QVERIFY(WaitForBlack(false));
        if (sound)
            QVERIFY2(WaitForMusic("playing"), qPrintable(MusicState()));
        QCOMPARE(Count("Screen kept awake"), 2);
        // Left alone for the idle time it goes dark again.
        QVERIFY(WaitForLog("Outside the opening hours: the wall goes dark", 2));
        QVERIFY(WaitForBlack(true));
        if (sound)
            QVERIFY2(MusicHeld(), qPrintable(MusicState()));
        if (!ServerHasDpms())
            QCOMPARE(Count("The X server has no display power management (DPMS)"), 1);
        QCOMPARE(Count("ERROR"), 0);

        // Ended while dark, it ends as always.
        QVERIFY(mPlayer->Signal(SIGTERM));
        int exitCode = -100;
        QVERIFY(mPlayer->WaitForExit(exitCode));
        QCOMPARE(exitCode, 0);
    }

    // Opening hours that are closed all of today: the wall starts dark.
    static QString ClosedToday()
    {
        return QDate::currentDate().dayOfWeek() == 1 ? "schedule=\"Tue 03:00-03:01\""
                                                      : "schedule=\"Mon 03:00-03:01\"";
    }

    // A player killed while the closed hours had switched the display off
    // cannot switch it on again; the next start does, and gives back power
    // management as it was before the hours enabled it. Where the server has
    // power management the display is really left off by the kill; on one
    // without (Xvfb) the note such a player leaves is written as it would be.
    void aDisplayLeftOffByAKilledPlayerComesBackOn()
    {
        const QString home = mDir.filePath("home-left-off");
        const QString note = home + "/.Kelvora/display-off";
        const QByteArray display = qgetenv("DISPLAY");
        kelTestXSaver server;
        QString why;
        const bool dpms = server.Open(&why) && server.HasDpms();
        if (dpms) {
            server.SetDpmsEnabled(false);
            const QString closed = WriteKiosk("left-off-closed", ClosedToday());
            QVERIFY(!closed.isEmpty());
            StartPlayer("home-left-off", {"-filename", closed});
            if (QTest::currentTestFailed())
                return;
            QVERIFY(WaitForLog("Display switched off (DPMS, enabled for the closed hours)."));
            QVERIFY(mPlayer->Signal(SIGKILL));
            int exitCode = 0;
            QVERIFY(mPlayer->WaitForExit(exitCode));
            QCOMPARE(server.DpmsLevel(), 3);
        } else {
            QVERIFY(QDir().mkpath(home + "/.Kelvora"));
            QFile file(note);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("display " + display + "\nenabled-by-us 1\n");
        }
        QVERIFY(QFileInfo::exists(note));

        const QString open = WriteKiosk("left-off-open", QString());
        QVERIFY(!open.isEmpty());
        StartPlayer("home-left-off", {"-filename", open});
        if (QTest::currentTestFailed())
            return;
        const QString told =
            QString("A player that did not end left the display of X server \"%1\" switched off; ").arg(QString(display));
        QVERIFY(WaitForLog(told));
        QVERIFY(!QFileInfo::exists(note));
        if (dpms) {
            QCOMPARE(Count(told + "switched on (DPMS, disabled again as before)."), 1);
            QCOMPARE(server.DpmsLevel(), 0);
            QVERIFY(!server.DpmsEnabled());
        }
        // Told once; the next start finds nothing left.
        QVERIFY(mPlayer->Signal(SIGTERM));
        int exitCode = -100;
        QVERIFY(mPlayer->WaitForExit(exitCode));
        QCOMPARE(exitCode, 0);
        QVERIFY(!QFileInfo::exists(note));
    }

    // The display's power and the screen saver belong to the window's X
    // server: the one the toolkit's "-display" names, whatever $DISPLAY says.
    void theDisplaySwitchGoesToTheWindowsServer()
    {
        const QByteArray display = qgetenv("DISPLAY");
        const QString closed = WriteKiosk("own-display", ClosedToday());
        QVERIFY(!closed.isEmpty());
        mPlayer.reset(new kelPlayerProcess(mDir.filePath("home-own-display")));
        mPlayer->SetEnvironment("DISPLAY", ":9999");
        QVERIFY(mPlayer->StartWall({"-display", QString(display), "-filename", closed}, mWindow));
        QVERIFY(WaitForLog("Outside the opening hours: the wall goes dark"));
        if (ServerHasDpms())
            QVERIFY(WaitForLog("Display switched off (DPMS"));
        else
            QVERIFY(WaitForLog(QString("black but the display stays on (X server \"%1\").").arg(QString(display))));
        QCOMPARE(Count("No X display"), 0);
        QVERIFY(WaitForBlack(true));
    }

    void cleanup()
    {
        if (mPlayer && mPlayer->IsRunning())
            mPlayer->Signal(SIGKILL);
        mPlayer.reset();
    }
};

QTEST_MAIN(tst_WallKiosk)
#include "test_wall_kiosk.moc"
