#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "kelplayerprocess.h"
#include "keltestsounds.h"
#include "kelsinkrecorder.h"
#include "keltestvideos.h"
#include "keltestwall.h"

using kelWallTest::ItemColour;

// The built player on a package of plain-coloured pictures, at 1920 x 1080,
// driven with real X input (xdotool) and read from the screen and its log.
class tst_WallE2E : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    QString mPackage;
    QScopedPointer<kelPlayerProcess> mPlayer;
    kelPlayerProcess::Window mWindow;

    static bool Near(const QColor& a, const QColor& b, int tolerance = kelWallTest::kGrabTolerance)
    {
        return kelWallTest::Near(a, b, tolerance);
    }

    static bool X(const QStringList& arguments)
    {
        return QProcess::execute("xdotool", arguments) == 0;
    }

    QImage Grab() { return kelPlayerProcess::Grab(mWindow); }

    // Window pixel of the centre of wall-A item i (3 rows) for an untilted
    // camera at (pX, pY) with a 50-degree view; resting items stand 10 units away.
    static QPoint WallAItem(int i, double pX, double pY)
    {
        return kelWallTest::WallAPoint(i, 3, 0, 0, pX, pY, 50, 1, QSize(1920, 1080));
    }

    static QPoint WallBButton(int cell) { return QPoint(30 + 60 * cell, 1031); }

    int Count(const QString& line) { return mPlayer->Output().count(line); }

    // Waits until the log holds `line` at least `times` times.
    bool WaitForLog(const QString& line, int times = 1, int timeoutMs = 60000)
    {
        return mPlayer->WaitForOutputCount(line, times, timeoutMs);
    }

    // Waits until two grabs half a second apart show the same picture.
    bool WaitForStill(int timeoutMs = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        QImage last = Grab();
        while (clock.elapsed() < timeoutMs) {
            QTest::qWait(500);
            const QImage now = Grab();
            if (now == last && !now.isNull())
                return true;
            last = now;
        }
        return false;
    }

    bool WaitForColour(const QPoint& p, const QColor& colour, int timeoutMs = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            if (Near(Grab().pixelColor(p), colour))
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    // Moves the pointer and gives the render thread time to pick under it
    // (a frame every 25 ms plus its painting; generous for a loaded machine).
    void PointAt(const QPoint& p)
    {
        QVERIFY(X({"mousemove", "--window", QString::number(mWindow.id), QString::number(p.x()),
                   QString::number(p.y())}));
        QTest::qWait(1500);
    }

    void Click(const QPoint& p)
    {
        PointAt(p);
        QVERIFY(X({"click", "1"}));
    }

    void Key(const QString& key) { QVERIFY(X({"key", "--clearmodifiers", key})); }

    // A package of count pictures in a folder of its own with the given
    // display switches; its path, or empty when it could not be written.
    QString WritePackage(const QString& name, int count, const kelWallTest::Switches& switches)
    {
        const QString folder = mDir.filePath(name);
        if (!QDir().mkpath(folder))
            return QString();
        return kelWallTest::WritePackage(folder, count, PlainPicture, "png", switches);
    }

    static QImage PlainPicture(int i) { return kelWallTest::PlainPicture(i, QSize(640, 480)); }

    // Starts the player in a HOME of its own and waits for its full-screen
    // window (full screen even without a window manager on the test display).
    void StartPlayer(const QString& home, const QStringList& arguments,
                     const QString& scale = QString())
    {
        mPlayer.reset(new kelPlayerProcess(mDir.filePath(home)));
        if (!scale.isEmpty())
            mPlayer->SetEnvironment("QT_SCALE_FACTOR", scale);
        QVERIFY(mPlayer->StartWall(arguments, mWindow));
        QVERIFY(mPlayer->WaitForFullScreen(mWindow));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFileInfo(kelPlayerProcess::Program()).isExecutable());
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs the test X server");
        mPackage = kelWallTest::WritePackage(mDir.path(), 12, PlainPicture, "png");
        QVERIFY(!mPackage.isEmpty());
    }

    void aViewerGoesThroughTheWall()
    {
        StartPlayer("home", {"-filename", mPackage});
        if (QTest::currentTestFailed())
            return;
        QVERIFY(X({"windowfocus", QString::number(mWindow.id)}));

        // It opens on the thumbnail wall: camera at x 2.0 over the middle row, 50 degrees.
        QVERIFY(WaitForColour(WallAItem(4, 2.0, 1.7), ItemColour(4)));
        QVERIFY(WaitForStill());
        QImage frame = Grab();
        for (int i = 0; i < 9; ++i)
            QVERIFY2(Near(frame.pixelColor(WallAItem(i, 2.0, 1.7)), ItemColour(i)), qPrintable(QString("item %1").arg(i)));

        // A click on a thumbnail focuses it.
        Click(WallAItem(7, 2.0, 1.7));
        QVERIFY(WaitForLog("Focus item 7"));
        // The camera glides onto it and zooms in; it grows out of the wall.
        QVERIFY(WaitForColour(QPoint(960, 540), ItemColour(7)));
        QVERIFY(WaitForStill());

        // The wheel zooms: one step away from the user widens the view to 40 degrees,
        // so the focus item covers less of the screen.
        auto share = [](const QImage& image, const QColor& colour) {
            int hits = 0;
            for (int y = 0; y < image.height(); y += 8)
                for (int x = 0; x < image.width(); x += 8)
                    hits += Near(image.pixelColor(x, y), colour);
            return hits;
        };
        const int zoomedIn = share(Grab(), ItemColour(7));
        PointAt(QPoint(960, 540));
        QVERIFY(X({"click", "5"}));
        QVERIFY(WaitForStill());
        const int zoomedOut = share(Grab(), ItemColour(7));
        QVERIFY2(zoomedOut < zoomedIn * 0.6, qPrintable(QString("%1 -> %2").arg(zoomedIn).arg(zoomedOut)));

        // Return opens wall B on the focus item.
        Key("Return");
        QVERIFY(WaitForLog("Wall mode WallModeB\n"));
        QVERIFY(WaitForColour(QPoint(960, 540), ItemColour(7)));
        // Nearly screen-high: 120 rows from the top is still the picture.
        QVERIFY(WaitForColour(QPoint(960, 120), ItemColour(7)));

        // Arrows step through the items.
        Key("Right");
        QVERIFY(WaitForLog("Focus item 8"));
        QVERIFY(WaitForColour(QPoint(960, 540), ItemColour(8)));
        Key("Left");
        QVERIFY(WaitForLog("Focus item 7", 2));
        QVERIFY(WaitForColour(QPoint(960, 540), ItemColour(7)));
        // The wheel steps too.
        QVERIFY(X({"click", "5"}));
        QVERIFY(WaitForLog("Focus item 8", 2));
        QVERIFY(WaitForColour(QPoint(960, 540), ItemColour(8)));

        // A press on a button that ends off it does nothing.
        const int focusLines = Count("Focus item");
        PointAt(WallBButton(3)); // next
        QVERIFY(X({"mousedown", "1"}));
        QTest::qWait(500);
        PointAt(QPoint(960, 300));
        QVERIFY(X({"mouseup", "1"}));
        QTest::qWait(1500);
        QCOMPARE(Count("Focus item"), focusLines);
        QVERIFY(Near(Grab().pixelColor(960, 540), ItemColour(8)));

        // The slideshow steps every three seconds and stops at the last item.
        Click(WallBButton(2));
        QVERIFY(WaitForLog("Slideshow started"));
        QVERIFY(WaitForLog("Focus item 9"));
        QVERIFY(WaitForLog("Focus item 10"));
        QVERIFY(WaitForLog("Focus item 11"));
        QVERIFY(WaitForLog("Slideshow stopped"));
        QVERIFY(!mPlayer->Output().contains("Focus item 12"));
        QVERIFY(WaitForColour(QPoint(960, 540), ItemColour(11)));

        // Escape goes back to wall A, and from there closes the player.
        Key("Escape");
        QVERIFY(WaitForLog("Wall mode WallModeB2A"));
        QVERIFY(WaitForLog("Wall mode WallModeA\n"));
        QVERIFY(mPlayer->IsRunning());
        Key("Escape");
        int exitCode = -100;
        QVERIFY(mPlayer->WaitForExit(exitCode));
        QCOMPARE(exitCode, 0);
        QVERIFY(mPlayer->Output().contains("Screen saver and display power saving restored."));
    }

    // On a scaled screen the wall fills the whole window in device pixels,
    // as it does unscaled, and a click picks what is drawn under it.
    void scaledScreen_data()
    {
        QTest::addColumn<QString>("scale");
        QTest::newRow("1") << "1";
        QTest::newRow("1.5") << "1.5";
        QTest::newRow("2") << "2";
    }
    void scaledScreen()
    {
        QFETCH(QString, scale);
        StartPlayer("home-scale-" + scale, {"-filename", mPackage}, scale);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(WaitForColour(WallAItem(4, 2.0, 1.7), ItemColour(4)));
        QVERIFY(WaitForStill());
        const QImage frame = Grab();
        for (int i : {0, 2, 6, 8})
            QVERIFY2(Near(frame.pixelColor(WallAItem(i, 2.0, 1.7)), ItemColour(i)), qPrintable(QString("item %1").arg(i)));
        // Pressed without a move before it, where the picture is drawn.
        const QPoint item7 = WallAItem(7, 2.0, 1.7);
        QVERIFY(X({"mousemove", "--window", QString::number(mWindow.id), QString::number(item7.x()),
                   QString::number(item7.y()), "click", "1"}));
        QVERIFY(WaitForLog("Focus item 7"));
        QVERIFY(!mPlayer->Output().contains("Focus item -1"));
    }

    // A kiosk package: left alone for 2 s the player opens wall B on the first
    // item and shows a picture a second, going on with the first after the
    // last; a move of the mouse stops it, and it starts again when left alone.
    void idleSlideshowLoops()
    {
        kelWallTest::Switches switches;
        switches.hideCursor = "idle";
        switches.more = "slideshowinterval=\"1\" slideshowloop=\"true\" idleslideshow=\"2\"";
        const QString kiosk = WritePackage("kiosk", 12, switches);
        QVERIFY(!kiosk.isEmpty());

        StartPlayer("home-kiosk", {"-filename", kiosk});
        if (QTest::currentTestFailed())
            return;
        QVERIFY(WaitForLog("Nobody at the wall: the slideshow starts"));
        QVERIFY(WaitForLog("Wall mode WallModeA2B"));
        QVERIFY(WaitForLog("Focus item 0"));
        QVERIFY(WaitForLog("Slideshow started"));
        QVERIFY(WaitForLog("Focus item 11", 1, 90000));
        // After the last item the show goes on with the first.
        QVERIFY(WaitForLog("Focus item 0", 2));
        QVERIFY(WaitForLog("Focus item 1", 2));
        QCOMPARE(Count("Slideshow stopped"), 0);
        QCOMPARE(Count("WARN"), 0);

        // The viewer is back: the show stops where it is, in wall B.
        QVERIFY(X({"mousemove", "--window", QString::number(mWindow.id), "700", "300"}));
        QVERIFY(WaitForLog("Slideshow stopped"));
        const int focusLines = Count("Focus item");
        QVERIFY(!mPlayer->Output().contains("Wall mode WallModeB2A"));
        // Left alone again, it starts again.
        QVERIFY(WaitForLog("Nobody at the wall: the slideshow starts", 2));
        QVERIFY(WaitForLog("Slideshow started", 2));
        QTRY_VERIFY_WITH_TIMEOUT(Count("Focus item") > focusLines, 30000);
    }

    // A kiosk whose show does not loop: left alone, it runs once to the last
    // picture and stays there; only after someone used the wall does the next
    // idle time start it again.
    void idleSlideshowRunsOnceUntilUsed()
    {
        kelWallTest::Switches switches;
        switches.more = "slideshowinterval=\"1\" idleslideshow=\"2\"";
        const QString kiosk = WritePackage("kiosk-once", 3, switches);
        QVERIFY(!kiosk.isEmpty());
        QElapsedTimer sinceStart;
        sinceStart.start();
        StartPlayer("home-kiosk-once", {"-filename", kiosk});
        if (QTest::currentTestFailed())
            return;
        QVERIFY(WaitForLog("Slideshow stopped"));
        QTest::qWait(int(std::max<qint64>(15000 - sinceStart.elapsed(), 0)));
        QCOMPARE(Count("Nobody at the wall: the slideshow starts"), 1);
        QCOMPARE(Count("Slideshow started"), 1);
        QCOMPARE(Count("Slideshow stopped"), 1);
        QVERIFY(Near(Grab().pixelColor(960, 540), ItemColour(2)));

        QVERIFY(X({"mousemove_relative", "--", "40", "40"}));
        QVERIFY(WaitForLog("Nobody at the wall: the slideshow starts", 2, 10000));
        QVERIFY(WaitForLog("Slideshow stopped", 2, 10000));
        QTest::qWait(5000);
        QCOMPARE(Count("Nobody at the wall: the slideshow starts"), 2);
        QCOMPARE(Count("WARN"), 0);
    }

    // A kiosk that starts with a film: left alone, the player opens wall B on
    // it and the film plays on the screen (red, then blue) with its tone at
    // the sound server; the show steps on only after the film's end.
    void aFilmPlaysInTheKiosk()
    {
        const QString folder = mDir.filePath("films");
        QVERIFY(QDir().mkpath(folder));
        QString error;
        QVERIFY2(kelTestVideos::RedThenBlue(folder + "/film.mp4", &error), qPrintable(error));
        QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config>\r\n"
                      "<parameter slideshowinterval=\"1\" idleslideshow=\"2\"/>\r\n<media>\r\n"
                      "<item caption=\"Film\" filename=\"" + folder + "/film.mp4\"/>\r\n";
        for (int i = 1; i <= 2; ++i) {
            const QString name = QString("%1/picture_%2.png").arg(folder).arg(i);
            QVERIFY(PlainPicture(i).save(name));
            xml += QString("<item caption=\"Picture %1\" filename=\"%2\"/>\r\n").arg(i).arg(name);
        }
        xml += "</media>\r\n<music/>\r\n</config>\r\n";
        QFile package(folder + "/default.xml");
        QVERIFY(package.open(QIODevice::WriteOnly));
        QVERIFY(package.write(xml.toUtf8()) == xml.toUtf8().size());
        package.close();

        kelSinkRecorder recorder;
        QVERIFY(recorder.Start());
        StartPlayer("home-film", {"-filename", package.fileName()});
        if (QTest::currentTestFailed())
            return;
        QVERIFY(WaitForLog("Video of item 0 plays"));
        const auto near = [](const QColor& a, const QColor& b) { return kelWallTest::Near(a, b, 48); };
        QElapsedTimer clock;
        clock.start();
        bool red = false, blue = false;
        while (!blue && clock.elapsed() < 60000) {
            const QColor centre = Grab().pixelColor(960, 540);
            red = red || near(centre, QColor(255, 0, 0));
            blue = red && near(centre, QColor(0, 0, 255));
            QTest::qWait(50);
        }
        QVERIFY2(red && blue, "the film did not play on the screen");
        QVERIFY(WaitForLog("Video of item 0 ended"));
        QVERIFY(WaitForLog("Focus item 1"));
        const QString log = mPlayer->Output();
        QVERIFY(log.indexOf("Video of item 0 ended") < log.indexOf("Focus item 1"));
        const QByteArray pcm = recorder.Stop();
        // The film's 1 kHz tone reached the sink.
        QVERIFY2(kelTestSounds::Tones(pcm, {1000}).contains(1000), qPrintable(QString("%1 bytes").arg(pcm.size())));
        QCOMPARE(Count("WARN"), 0);
    }

    // A live folder changes the wall while the viewer clicks: a click that
    // comes right after a change (a few milliseconds after the player says
    // so, before its render thread has drawn the new list) lands on the
    // picture in focus, which the change moved one place on. It must never
    // focus the neighbour that took the focus's old place in the list.
    void aClickRightAfterALiveChangeNeverFocusesTheNeighbour()
    {
        const QString folder = mDir.filePath("live");
        QVERIFY(QDir().mkpath(folder));
        for (int i = 0; i < 6; ++i)
            QVERIFY(PlainPicture(i).save(QString("%1/old%2.png").arg(folder).arg(i)));
        StartPlayer("home-live", {"-path", folder, "-watch"});
        if (QTest::currentTestFailed())
            return;
        QVERIFY(WaitForColour(WallAItem(4, 2.0, 1.7), ItemColour(4)));
        Click(WallAItem(4, 2.0, 1.7));
        QVERIFY(WaitForLog("Focus item 4"));
        // The camera rests on the focus, in the middle of the screen.
        QVERIFY(WaitForColour(QPoint(960, 540), ItemColour(4)));
        QVERIFY(WaitForStill());
        PointAt(QPoint(960, 540));

        const int trials = 24;
        for (int k = 1; k <= trials; ++k) {
            const QString staging = QString("%1/.upload%2").arg(folder).arg(k);
            QVERIFY(PlainPicture(6 + k).save(staging, "PNG"));
            QVERIFY(QFile::rename(staging, QString("%1/new%2.png").arg(folder).arg(k)));
            // As soon as the player says so: a millisecond's look at its output.
            QElapsedTimer clock;
            clock.start();
            while (Count("Live folder: 1 new") < k && clock.elapsed() < 60000)
                QTest::qWait(1);
            QVERIFY(Count("Live folder: 1 new") >= k);
            QVERIFY(X({"click", "1"}));
            // Apart by more than a double click, and the camera at rest again.
            QTest::qWait(700);
        }
        // Settled: the last change is in, and a click that went astray is logged.
        QVERIFY(WaitForLog(QString("Live folder: 1 new"), trials));
        QTest::qWait(1500);
        // Each change moved the focus one place on; no click focused anything.
        QStringList focus;
        for (const QString& line : mPlayer->Output().split('\n'))
            if (line.contains("Focus item "))
                focus << line.section("Focus item ", 1).trimmed();
        QStringList expected;
        for (int i = 4; i <= 4 + trials; ++i)
            expected << QString::number(i);
        QCOMPARE(focus, expected);
        qInfo("%d of %d clicks came before a frame of the new list", Count("Press passed over"), trials);
        QVERIFY(Near(Grab().pixelColor(960, 540), ItemColour(4)));
        QCOMPARE(Count("WARN"), 0);
    }

    void cleanup()
    {
        if (mPlayer && mPlayer->IsRunning())
            mPlayer->Signal(SIGKILL);
        mPlayer.reset();
    }
};

QTEST_MAIN(tst_WallE2E)
#include "test_wall_e2e.moc"
