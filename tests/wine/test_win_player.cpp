#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "kelplayerprocess.h"
#include "keltestencoders.h"
#include "keltestsounds.h"
#include "kelsinkrecorder.h"
#include "keltestvideos.h"
#include "kelwine.h"

// kelvora.exe under Wine on the test's X server, as a Windows user meets it: the wall of a
// package in its colours, films standing in it as their frames and playing in wall B with their
// sound, Escape, a bad package's box and exit code, the log file in
// %USERPROFILE%\.Kelvora\logs, the screen saver switched off while the wall runs, and the music
// going round in the sound server's null sink.
class tst_WinPlayer : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    QString mPackage;
    QString mLinuxPackage;
    QImage mWindowsFrame;

    static QColor ItemColour(int i)
    {
        static const QColor colours[] = {
            QColor(220, 40, 40),  QColor(40, 200, 40),  QColor(40, 80, 230),  QColor(230, 210, 40),
            QColor(200, 40, 200), QColor(40, 210, 210), QColor(240, 140, 30), QColor(130, 60, 220),
            QColor(150, 230, 120),
        };
        return colours[i % 9];
    }

    static bool Near(const QColor& a, const QColor& b, int tolerance = 6)
    {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
               std::abs(a.blue() - b.blue()) <= tolerance;
    }

    // A point of wall-A item i (3 rows), (dx, dy) from its centre, at 1920 x 1080 with the camera
    // at (2.0, 1.7) and a 50-degree view, as on Linux.
    static QPoint WallAPoint(int i, double dx, double dy)
    {
        const double f = 1.0 / std::tan(25 * M_PI / 180), aspect = 1920.0 / 1080;
        const double x = 2.1 * (i / 3) - 2.0 + dx, y = -1.7 * (i % 3) + 1.7 + dy;
        return QPoint(int((x * f / aspect / 10 + 1) / 2 * 1920), int((1 - y * f / 10) / 2 * 1080));
    }
    static QPoint WallAItem(int i) { return WallAPoint(i, 0, 0); }

    // The reflection of bottom-row item 2, a little below the item's lower edge (y -0.6).
    static QPoint ReflectionPoint() { return WallAPoint(2, 0, -0.9); }

    static int Distance(const QColor& a, const QColor& b)
    {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    }

    // Waits until the wall of the package stands still at full screen; its picture.
    bool StillWall(kelPlayerProcess& player, QImage& frame)
    {
        kelPlayerProcess::Window window;
        if (!player.WaitForOutput("OpenGL Vendor: ", 180000) || !player.WaitForWindow("kelvora", window))
            return false;
        for (int i = 0; i < 60 && window.geometry != QRect(0, 0, 1920, 1080); ++i) {
            QTest::qWait(1000);
            player.WaitForWindow("kelvora", window, 1000);
        }
        if (window.geometry != QRect(0, 0, 1920, 1080) || !WaitForColour(window, WallAItem(4), ItemColour(4)))
            return false;
        QImage last = kelPlayerProcess::Grab(window);
        for (int i = 0; i < 120; ++i) {
            QTest::qWait(500);
            frame = kelPlayerProcess::Grab(window);
            if (frame == last && !frame.isNull())
                return true;
            last = frame;
        }
        return false;
    }

    static bool EndWithEscape(kelPlayerProcess& player)
    {
        kelPlayerProcess::Window window;
        int code = 1;
        return player.WaitForWindow("kelvora", window) && player.PressUntilGone(window, "Escape") &&
               player.WaitForExit(code) && code == 0;
    }

    // A Unix path as the Windows program sees it (Wine's drive Z: is the root folder).
    static QString WinPath(const QString& path) { return "Z:" + path; }

    static bool Start(kelPlayerProcess& player, const QStringList& arguments)
    {
        return player.Start("wine", QStringList{kelWine::Player()} + arguments);
    }

    static QStringList LogFiles()
    {
        return QDir(kelWine::UserProfile() + "/.Kelvora/logs").entryList({"*.log"}, QDir::Files, QDir::Name);
    }

    static QString ReadAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    static bool WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    static QString SinkInputs()
    {
        return kelWine::Run("pactl", {"list", "sink-inputs"});
    }

    // What the test sound server's null sink plays during the next milliseconds.
    static QByteArray RecordSink(int milliseconds)
    {
        kelSinkRecorder recorder;
        if (!recorder.Start())
            return QByteArray();
        QTest::qWait(milliseconds);
        return recorder.Stop();
    }

    bool WaitForColour(const kelPlayerProcess::Window& window, const QPoint& p, const QColor& colour)
    {
        for (int i = 0; i < 600; ++i) {
            if (Near(kelPlayerProcess::Grab(window).pixelColor(p), colour))
                return true;
            QTest::qWait(100);
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        KEL_REQUIRE_WINE();
        kelWine::EndAll();
        // The same package twice: with Windows paths for kelvora.exe, Linux paths for the Linux build.
        QString xml, linuxXml;
        const QString head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config>\r\n"
                             "<parameter thumbnailrowcount=\"3\"/>\r\n<media>\r\n";
        xml = linuxXml = head;
        for (int i = 0; i < 9; ++i) {
            const QString name = mDir.filePath(QString("picture_%1.png").arg(i));
            QImage picture(640, 480, QImage::Format_RGB32);
            picture.fill(ItemColour(i));
            QVERIFY(picture.save(name));
            const QString item = "<item caption=\"Picture %1\" filename=\"%2\"/>\r\n";
            xml += item.arg(i).arg(WinPath(name));
            linuxXml += item.arg(i).arg(name);
        }
        const QString tail = "</media>\r\n<music/>\r\n</config>\r\n";
        mPackage = mDir.filePath("default.xml");
        mLinuxPackage = mDir.filePath("linux.xml");
        for (const auto& [path, text] : {std::make_pair(mPackage, xml + tail), std::make_pair(mLinuxPackage, linuxXml + tail)}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(text.toUtf8()) > 0);
        }
        QDir(kelWine::UserProfile() + "/.Kelvora/logs").removeRecursively();
    }

    void cleanup() { kelWine::EndAll(); }

    // The wall in the package's colours at their places; the screen saver is off while it runs
    // and on again after Escape, which ends the player with 0; the run's log file.
    void wallOfAPackage()
    {
        const QStringList logsBefore = LogFiles();
        kelPlayerProcess player(mDir.filePath("home"));
        QVERIFY(Start(player, {"-filename", WinPath(mPackage)}));
        QImage frame;
        QVERIFY2(StillWall(player, frame), qPrintable(player.Output() + player.Errors()));
        mWindowsFrame = frame;
        for (int i = 0; i < 9; ++i)
            QVERIFY2(Near(frame.pixelColor(WallAItem(i)), ItemColour(i)), qPrintable(QString("item %1").arg(i)));
        QCOMPARE(kelWine::ScreenSaveActive(), QString("0"));

        QVERIFY(EndWithEscape(player));
        QCOMPARE(kelWine::ScreenSaveActive(), QString("1"));

        const QStringList logs = LogFiles();
        QCOMPARE(logs.size(), logsBefore.size() + 1);
        const QString log = ReadAll(kelWine::UserProfile() + "/.Kelvora/logs/" + logs.last());
        QVERIFY2(log.contains("INFO  kelApplication - Application initialize."), qPrintable(log));
        QVERIFY(log.contains("OpenGL Vendor: "));
    }

    // The Windows build's own values are in force: its thumbnails are drawn as two quads and its
    // fog is denser, so their reflections fade faster than the Linux build's on the same package.
    void reflectionFadesFasterThanOnLinux()
    {
        if (mWindowsFrame.isNull())
            QSKIP("needs the wall of wallOfAPackage");
        kelPlayerProcess linuxPlayer(mDir.filePath("home-linux"));
        QVERIFY(linuxPlayer.Start(kelPlayerProcess::Program(), {"-filename", mLinuxPackage}));
        QImage linuxFrame;
        QVERIFY2(StillWall(linuxPlayer, linuxFrame), qPrintable(linuxPlayer.Output() + linuxPlayer.Errors()));
        QVERIFY(EndWithEscape(linuxPlayer));

        const QColor background(26, 26, 26);
        const QColor onLinux = linuxFrame.pixelColor(ReflectionPoint());
        const QColor onWindows = mWindowsFrame.pixelColor(ReflectionPoint());
        // The pictures themselves look the same on both.
        QVERIFY(Near(linuxFrame.pixelColor(WallAItem(2)), mWindowsFrame.pixelColor(WallAItem(2)), 6));
        QVERIFY2(Distance(onLinux, background) > 20, qPrintable(onLinux.name()));
        QVERIFY2(Distance(onWindows, background) + 10 < Distance(onLinux, background),
                 qPrintable(QString("reflection on Windows %1, on Linux %2").arg(onWindows.name(), onLinux.name())));
    }

    // A package of every picture type the Linux player shows, made by the same encoders as the
    // Linux tests: WebP, TIFF, HEIF, AVIF and JPEG XL each stand in the wall in their colour,
    // beside PNG pictures.
    void picturesOfEveryType()
    {
        const QStringList formats = kelTestEncoders::Formats();
        QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config>\r\n"
                      "<parameter thumbnailrowcount=\"3\"/>\r\n<media>\r\n";
        for (int i = 0; i < 9; ++i) {
            QImage picture(640, 480, QImage::Format_RGB32);
            picture.fill(ItemColour(i));
            QString name = mDir.filePath(QString("typed_%1.png").arg(i));
            if (i < formats.size()) {
                QString error;
                const QByteArray bytes = kelTestEncoders::Encode(picture, formats[i], &error);
                QVERIFY2(!bytes.isEmpty(), qPrintable(error));
                name = mDir.filePath(QString("typed_%1.%2").arg(i).arg(kelTestEncoders::Extension(formats[i])));
                QVERIFY(WriteFile(name, bytes));
            } else {
                QVERIFY(picture.save(name));
            }
            xml += QString("<item caption=\"%1\" filename=\"%2\"/>\r\n").arg(i).arg(WinPath(name));
        }
        xml += "</media>\r\n<music/>\r\n</config>\r\n";
        const QString package = mDir.filePath("typed.xml");
        QVERIFY(WriteFile(package, xml.toUtf8()));

        kelPlayerProcess player(mDir.filePath("home"));
        QVERIFY(Start(player, {"-filename", WinPath(package)}));
        QImage frame;
        QVERIFY2(StillWall(player, frame), qPrintable(player.Output() + player.Errors()));
        for (int i = 0; i < 9; ++i) {
            const QString what = i < formats.size() ? formats[i] : QString("png");
            QVERIFY2(Near(frame.pixelColor(WallAItem(i)), ItemColour(i), 16),
                     qPrintable(QString("item %1 (%2): %3").arg(i).arg(what, frame.pixelColor(WallAItem(i)).name())));
        }
        QVERIFY(EndWithEscape(player));
    }

    // Films in a Windows package, in the containers and codecs phones and cameras write: each
    // stands in the wall as its frame (the first not black from a tenth of the film on), read by
    // the package's own FFmpeg.
    void filmsOnTheWall()
    {
        const QStringList extensions{"mp4", "avi", "mkv", "webm", "mpg", "mov", "wmv", "m4v"};
        QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config>\r\n"
                      "<parameter thumbnailrowcount=\"3\"/>\r\n<media>\r\n";
        // Item 4, which the wall is waited for by, is a picture.
        const auto extension = [&](int i) { return i == 4 ? QString("png") : extensions[i < 4 ? i : i - 1]; };
        for (int i = 0; i < 9; ++i) {
            const QString name = mDir.filePath(QString("film_%1.%2").arg(i).arg(extension(i)));
            if (i != 4) {
                kelTestVideos::Options options;
                options.size = QSize(320, 240);
                options.tone = true;
                const QString colour = "0x" + ItemColour(i).name().mid(1);
                QString error;
                QVERIFY2(kelTestVideos::Colours(name, {{"black", 1.0}, {colour, 5.0}}, options, &error),
                         qPrintable(error));
            } else {
                QImage picture(640, 480, QImage::Format_RGB32);
                picture.fill(ItemColour(i));
                QVERIFY(picture.save(name));
            }
            xml += QString("<item caption=\"%1\" filename=\"%2\"/>\r\n").arg(i).arg(WinPath(name));
        }
        xml += "</media>\r\n<music/>\r\n</config>\r\n";
        const QString package = mDir.filePath("films.xml");
        QVERIFY(WriteFile(package, xml.toUtf8()));

        kelPlayerProcess player(mDir.filePath("home"));
        QVERIFY(Start(player, {"-filename", WinPath(package)}));
        QImage frame;
        QVERIFY2(StillWall(player, frame), qPrintable(player.Output() + player.Errors()));
        for (int i = 0; i < 9; ++i) {
            QVERIFY2(Near(frame.pixelColor(WallAItem(i)), ItemColour(i), 24),
                     qPrintable(QString("item %1 (%2): %3").arg(i).arg(extension(i), frame.pixelColor(WallAItem(i)).name())));
        }
        QVERIFY2(!player.Output().contains("Error when load image"), qPrintable(player.Output()));
        QVERIFY(EndWithEscape(player));
    }

    // A kiosk that starts with a film: left alone, the Windows player opens wall B on it, the film
    // plays there (red, then blue) with its tone at the sound server through Qt Multimedia's audio
    // output, and the show steps on only after the film's end.
    void aFilmPlaysInWallB()
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("no test sound server (run through scripts/win-test.sh)");
        const QString folder = mDir.filePath("kioskfilm");
        QVERIFY(QDir().mkpath(folder));
        QString error;
        QVERIFY2(kelTestVideos::RedThenBlue(folder + "/film.mp4", &error), qPrintable(error));
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(ItemColour(1));
        QVERIFY(picture.save(folder + "/picture.png"));
        QVERIFY(WriteFile(folder + "/default.xml",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config>\r\n"
                          "<parameter slideshowinterval=\"1\" idleslideshow=\"3\"/>\r\n<media>\r\n"
                          "<item caption=\"Film\" filename=\"film.mp4\"/>\r\n"
                          "<item caption=\"Picture\" filename=\"picture.png\"/>\r\n</media>\r\n<music/>\r\n"
                          "</config>\r\n"));

        kelSinkRecorder recorder;
        QVERIFY(recorder.Start());
        kelPlayerProcess player(mDir.filePath("home"));
        player.SetWorkingDirectory(folder);
        QVERIFY(Start(player, {"-filename", "default.xml"}));
        QVERIFY2(player.WaitForOutput("Video of item 0 plays", 240000), qPrintable(player.Output() + player.Errors()));
        kelPlayerProcess::Window window;
        QVERIFY(player.WaitForWindow("kelvora", window));
        const QPoint centre(window.geometry.width() / 2, window.geometry.height() / 2);
        bool red = false, blue = false;
        QElapsedTimer clock;
        clock.start();
        while (!blue && clock.elapsed() < 60000) {
            const QColor colour = kelPlayerProcess::Grab(window).pixelColor(centre);
            red = red || Near(colour, QColor(255, 0, 0), 48);
            blue = red && Near(colour, QColor(0, 0, 255), 48);
            QTest::qWait(50);
        }
        QVERIFY2(red && blue, "the film did not play in wall B");
        QVERIFY(player.WaitForOutput("Video of item 0 ended", 60000));
        QVERIFY(player.WaitForOutput("Focus item 1", 60000));
        const QString log = player.Output();
        QVERIFY(log.indexOf("Video of item 0 ended") < log.indexOf("Focus item 1"));
        const QByteArray pcm = recorder.Stop();
        // The film's 1 kHz tone reached the sink.
        QVERIFY2(kelTestSounds::Tones(pcm, {1000}).contains(1000), qPrintable(QString("%1 bytes").arg(pcm.size())));
        QVERIFY2(!log.contains("WARN"), qPrintable(log));
        // Escape leads back to wall A and a second one ends the player: the
        // key is pressed every 2 s, sooner than the idle slideshow (3 s)
        // would take the wall back to wall B between the two.
        QVERIFY(EndWithEscape(player));
    }

    // A package that is not there: the box, its answer, -2, and the error on standard error.
    void badPackage()
    {
        kelPlayerProcess player(mDir.filePath("home"));
        QVERIFY(Start(player, {"-filename", WinPath(mDir.filePath("missing.xml"))}));
        kelPlayerProcess::Window box;
        QVERIFY2(player.WaitForWindow("Kelvora", box, 180000), qPrintable(player.Output() + player.Errors()));
        // In one loaded run the player had not ended 90 s after its box left
        // the window list; every box it shows is answered until it ends, and
        // a failure names the windows that were left.
        int code = 0;
        QVERIFY2(player.AnswerMessageBoxesUntilExit(code, 180000),
                 qPrintable(player.WindowList() + "\n" + player.Output() + player.Errors()));
        QCOMPARE(code, -2);
        QVERIFY2(player.Errors().contains("Error when initialize application."), qPrintable(player.Errors()));
        QVERIFY(player.Output().contains("ERROR kelMediaLoader - Error when open xml file."));
    }

    // The package's two tunes play one after the other and round again, through the Windows
    // build's own media back end into the sound server (Wine's PulseAudio driver).
    void musicGoesRound()
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("no test sound server (run through scripts/win-test.sh)");
        const QString folder = mDir.filePath("music");
        QVERIFY(QDir().mkpath(folder));
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(ItemColour(0));
        QVERIFY(picture.save(folder + "/picture.png"));
        QVERIFY(WriteFile(folder + "/low.wav", kelTestSounds::Wav(1.5, 440)));
        QVERIFY(WriteFile(folder + "/high.wav", kelTestSounds::Wav(1.5, 660)));
        QVERIFY(WriteFile(folder + "/default.xml",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config>\r\n<parameter/>\r\n<media>\r\n"
                          "<item caption=\"Picture\" filename=\"picture.png\"/>\r\n</media>\r\n<music>\r\n"
                          "<item filename=\"low.wav\"/>\r\n<item filename=\"high.wav\"/>\r\n</music>\r\n"
                          "</config>\r\n"));

        kelPlayerProcess player(mDir.filePath("home"));
        player.SetWorkingDirectory(folder);
        QVERIFY(Start(player, {"-filename", "default.xml"}));
        // Once seen is enough: between two tunes the output may close its
        // stream for a moment, which a check that looks twice would take for
        // a failure.
        QVERIFY2(QTest::qWaitFor([&] { return SinkInputs().contains("application.name = \"kelvora.exe\""); }, 120000),
                 qPrintable(player.Output() + player.Errors() + SinkInputs()));
        // The stream opens a few seconds before the first note; 18 s then hold each 1.5 s tune
        // at least twice.
        const QList<int> tones = kelTestSounds::Tones(RecordSink(18000), {440, 660});
        QString heard;
        for (int tone : tones)
            heard += QString::number(tone) + " ";
        QVERIFY2(tones.size() >= 4, qPrintable("heard: " + heard + "\n" + player.Errors()));
        QVERIFY(EndWithEscape(player));
    }
};

QTEST_MAIN(tst_WinPlayer)
#include "test_win_player.moc"
