#include <QtTest>
#include <QProcess>
#include <functional>
#include <phonon/AudioOutput>
#include <phonon/MediaObject>

#include "kellogcapture.h"
#include "kelmusicplayer.h"
#include "keltestsounds.h"
#include "kelsinkrecorder.h"
#include "kelsuspendedsink.h"
#include "keltestvideos.h"
#include "kelvideoplayback.h"
#include "kelwalltestsupport.h"

using namespace kelWallTest;

// Videos in wall B, on the real main widget painted in the test thread: the
// film plays in the picture's place once wall B stands, its pixels change,
// its tone reaches the null sink while the music fades out and back in, the
// slideshow waits for its end, the play button pauses it, a step or Escape
// stops it, and a file that does not play leaves the still placeholder. The
// films are made at test time by the ffmpeg command line.
namespace {

const int kMusicHertz = 440;
const int kFilmHertz = 1000; // kelTestVideos' tone

using FilmMaker = std::function<bool(const QString& path, QString* error)>;

// ffmpeg's moving pattern for 2.5 s at 320 x 240, with a tone.
bool PatternFilm(const QString& path, QString* error)
{
    kelTestVideos::Options options;
    options.size = QSize(320, 240);
    options.tone = true;
    return kelTestVideos::Pattern(path, 2.5, options, error);
}

// Items: 0 a picture, 1 a film (2.5 s of the pattern with a tone unless
// makeFilm makes another), 2 a picture, 3 a film that does not decode, 4 a
// picture.
bool WriteVideoPackage(const QString& folder, const QString& parameters, QString& file, QString* error,
                       const FilmMaker& makeFilm = PatternFilm)
{
    const QDir dir(folder);
    if (!makeFilm(dir.filePath("film.mp4"), error))
        return false;
    QFile broken(dir.filePath("broken.mp4"));
    if (!broken.open(QIODevice::WriteOnly) || broken.write(QByteArray(4096, '\x42')) != 4096)
        return false;
    broken.close();
    QFile music(dir.filePath("tune.wav"));
    const QByteArray wav = kelTestSounds::Wav(30, kMusicHertz);
    if (!music.open(QIODevice::WriteOnly) || music.write(wav) != wav.size())
        return false;
    music.close();
    QString xml = QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config>\r\n"
                          "<parameter thumbnailrowcount=\"1\" %1/>\r\n<media>\r\n")
                      .arg(parameters);
    for (int i = 0; i < 5; ++i) {
        QString name;
        if (i == 1) {
            name = "film.mp4";
        } else if (i == 3) {
            name = "broken.mp4";
        } else {
            name = QString("picture_%1.png").arg(i);
            if (!PlainPicture(i, QSize(320, 240)).save(dir.filePath(name)))
                return false;
        }
        xml += QString("<item caption=\"Item %1\" filename=\"%2\"/>\r\n").arg(i).arg(dir.filePath(name));
    }
    xml += QString("</media>\r\n<music>\r\n<item filename=\"%1\"/>\r\n</music>\r\n</config>\r\n")
               .arg(dir.filePath("tune.wav"));
    file = dir.filePath("default.xml");
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(xml.toUtf8()) == xml.toUtf8().size();
}

} // namespace

class tst_WallVideo : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    // Opens the package with these attributes on "parameter" and wall B on item.
    bool Open(Wall& wall, const QString& parameters, int item, const FilmMaker& makeFilm = PatternFilm)
    {
        QString file, error;
        if (!WriteVideoPackage(mDir.path(), parameters, file, &error, makeFilm)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        if (!kelMediaLoader::Initialize(QStringList{"kelvora", "-filename", file}) || !wall.Open())
            return false;
        // The broken film never gets a thumbnail.
        const bool thumbnails = wall.PaintUntil([&] {
            for (int i : {0, 1, 2, 4})
                if (wall->GetImageDrawer(i)->GetThumbnailTextureName() == 0)
                    return false;
            return true;
        });
        if (!thumbnails)
            return false;
        wall->SwitchWallAFocusImage(item);
        wall->SwitchWallModeA2B();
        return wall.PaintUntil([&] { return wall->GetWallMode() == kelMainWidget::WallModeB; });
    }

    static std::shared_ptr<kelVideoPlayback> Playback(Wall& wall)
    {
        return wall->GetVideo().GetPlayback();
    }

    static kelMusicPlayer* Music() { return kelMediaLoader::Instance()->GetMusicPlayer(); }

    // The centre of wall B's picture.
    static QPoint Centre(Wall& wall) { return QPoint(wall.Size().width() / 2, wall.Size().height() / 2); }

    // A click on wall B's play button, as the toolkit delivers it.
    static void ClickPlay(Wall& wall)
    {
        const QPoint play(30 + 60 * 2, int(1080 - 1080.0 / 22));
        wall.Mouse(QEvent::MouseMove, play);
        wall.Frames();
        wall.Mouse(QEvent::MouseButtonPress, play);
        wall.Mouse(QEvent::MouseButtonRelease, play);
    }

    // The pattern has a moving part near its centre line: the share of
    // pixels in wall B's picture box that differ between two grabs.
    static int ChangedPixels(const QImage& a, const QImage& b, const QRect& box)
    {
        int changed = 0;
        for (int y = box.top(); y <= box.bottom(); y += 2)
            for (int x = box.left(); x <= box.right(); x += 2)
                changed += a.pixel(x, y) != b.pixel(x, y);
        return changed;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        QVERIFY2(!qEnvironmentVariableIsEmpty("PULSE_SERVER"), "run under scripts/testenv.sh (sound server)");
    }

    void cleanup()
    {
        kelMediaLoader::Finalize();
    }

    // The film plays in the picture's place: the picture box's pixels change
    // from frame to frame, the texture has the film's size (never larger than
    // the box wall B shows), and stepping on stops it.
    void filmPlaysInWallB()
    {
        Wall wall;
        QVERIFY(Open(wall, "", 1));
        QVERIFY(wall.PaintUntil([&] { return wall->GetVideoDrawerUploads() > 1; }));
        QCOMPARE(wall->GetVideoTextureSize(), QSize(320, 240));
        const QPoint c = Centre(wall);
        const QRect box(c.x() - 300, c.y() - 200, 600, 400);
        const QImage first = wall.Grab();
        // Half a second of the film later (a frame of this size takes a while
        // to paint in software, so not every picture is shown).
        const int uploads = wall->GetVideoDrawerUploads();
        const double time = Playback(wall)->Position();
        QVERIFY(wall.PaintUntil([&] {
            return wall->GetVideoDrawerUploads() > uploads && Playback(wall)->Position() > time + 0.5;
        }));
        const QImage later = wall.Grab();
        QVERIFY2(ChangedPixels(first, later, box) > 500,
                 qPrintable(QString("%1 pixels changed").arg(ChangedPixels(first, later, box))));
        // A step leaves the focus: the film stops and the picture shows.
        std::shared_ptr<kelVideoPlayback> playback = Playback(wall);
        QVERIFY(playback);
        QTest::keyClick(wall.Widget(), Qt::Key_Right);
        QVERIFY(wall.PaintUntil([&] { return wall->GetWallMode() == kelMainWidget::WallModeB && !Playback(wall); }));
        QVERIFY(wall.PaintUntil([&] { return playback->Finished(); }));
        wall.Frames(2);
        QVERIFY(Near(wall.Grab().pixelColor(c), ItemColour(2)));
    }

    // The film's tone reaches the null sink while the music fades out and
    // pauses; when the film ends the music plays on from where it stood.
    // With videosound="false" the film is muted and the music goes on.
    void soundAndMusic_data()
    {
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<bool>("sound");
        QTest::newRow("with sound") << "" << true;
        QTest::newRow("muted") << "videosound=\"false\"" << false;
    }
    void soundAndMusic()
    {
        QFETCH(QString, parameters);
        QFETCH(bool, sound);
        Wall wall;
        QVERIFY(Open(wall, parameters, 0));
        Phonon::MediaObject* music = Music()->GetMediaObject();
        QVERIFY(wall.PaintUntil([&] { return music->state() == Phonon::PlayingState && music->currentTime() > 500; }));
        kelSinkRecorder recorder;
        QVERIFY(recorder.Start(20));
        QVERIFY(wall->SwitchWallModeB2B(1));
        QVERIFY(wall.PaintUntil([&] { return Playback(wall) && Playback(wall)->Position() > 0.5; }));
        QCOMPARE(Playback(wall)->PlaysSound(), sound);
        if (sound) {
            QVERIFY(wall.PaintUntil([&] { return music->state() == Phonon::PausedState; }));
        }
        const qint64 musicAt = music->currentTime();
        QVERIFY(wall.PaintUntil([&] { return Playback(wall)->Finished(); }));
        const QByteArray pcm = recorder.Stop();
        const QList<int> tones = kelTestSounds::Tones(pcm, {kMusicHertz, kFilmHertz});
        if (sound) {
            QVERIFY2(tones.contains(kFilmHertz), qPrintable(QString("%1 bytes").arg(pcm.size())));
            // Back where it stood, and playing.
            QVERIFY(wall.PaintUntil([&] { return music->state() == Phonon::PlayingState; }));
            QVERIFY(qAbs(music->currentTime() - musicAt) < 1500);
            QVERIFY(!Music()->FadedOut());
        } else {
            QVERIFY(!tones.contains(kFilmHertz));
            QVERIFY(tones.contains(kMusicHertz));
            QCOMPARE(music->state(), Phonon::PlayingState);
            QVERIFY(music->currentTime() > musicAt + 1000);
        }
    }

    // A slideshow that comes to a film waits for its end, then its usual
    // interval; videomaxseconds cuts the film there; a film that does not
    // play is a still placeholder and the show steps on.
    void slideshowWaitsForTheEnd_data()
    {
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<int>("film");
        QTest::addColumn<double>("leastShown"); // the film's time of its last picture
        QTest::addColumn<double>("mostShown");
        QTest::newRow("whole film") << "slideshowinterval=\"1\"" << 1 << 2.3 << 2.5;
        QTest::newRow("cut") << "slideshowinterval=\"1\" videomaxseconds=\"1\"" << 1 << 0.8 << 1.0;
        QTest::newRow("broken") << "slideshowinterval=\"1\"" << 3 << 0.0 << 0.0;
    }
    void slideshowWaitsForTheEnd()
    {
        QFETCH(QString, parameters);
        QFETCH(int, film);
        QFETCH(double, leastShown);
        QFETCH(double, mostShown);
        Wall wall;
        kelLogCapture log;
        QVERIFY(Open(wall, parameters, film - 1));
        ClickPlay(wall);
        QVERIFY(wall->IsPlaying());
        QVERIFY(wall.PaintUntil([&] { return Playback(wall) != nullptr; }));
        QCOMPARE(wall->GetFocusIndex(), film);
        std::shared_ptr<kelVideoPlayback> playback = Playback(wall);
        QVERIFY(wall.PaintUntil([&] { return playback->Finished(); }));
        // The show waited for it.
        QCOMPARE(wall->GetFocusIndex(), film);
        const double shown = playback->LastFrameTime();
        QVERIFY2(shown >= leastShown && shown <= mostShown, qPrintable(QString::number(shown)));
        QCOMPARE(playback->Failed(), film == 3);
        if (film == 3) {
            QCOMPARE(playback->FramesShown(), 0);
            QCOMPARE(wall->GetVideoDrawerUploads(), 0);
            // One load error for the file, from its thumbnail.
            int errors = 0;
            for (const auto& line : log.Lines())
                errors += line.message.startsWith("Error when load image, ") && line.message.contains("broken.mp4");
            QCOMPARE(errors, 1);
        }
        // Then it steps on, still playing.
        QVERIFY(wall.PaintUntil([&] { return wall->GetFocusIndex() == film + 1; }));
        QVERIFY(wall->IsPlaying());
    }

    // The video mark belongs to the still picture: over a playing film its
    // corner shows the film. The still picture is red (the film at a tenth
    // of its length), the film blue from its second second on.
    void markNeverOverThePlayingFilm()
    {
        Wall wall;
        const FilmMaker redThenBlue = [](const QString& path, QString* error) {
            kelTestVideos::Options options;
            options.size = QSize(320, 240);
            return kelTestVideos::Colours(path, {{"red", 1.0}, {"blue", 5.0}}, options, error);
        };
        QVERIFY(Open(wall, "", 1, redThenBlue));
        QVERIFY(wall.PaintUntil([&] { return Playback(wall) && Playback(wall)->LastFrameTime() > 1.5; }));
        wall.Frames(2);
        const QImage grab = wall.Grab();
        // The film's picture on the screen: the blue pixels.
        QRect film;
        for (int y = 0; y < grab.height(); y += 2)
            for (int x = 0; x < grab.width(); x += 2)
                if (Near(grab.pixelColor(x, y), Qt::blue, 60))
                    film |= QRect(x, y, 1, 1);
        QVERIFY2(film.width() > 600 && film.height() > 450,
                 qPrintable(QString("%1 x %2").arg(film.width()).arg(film.height())));
        // The mark's corner: a quarter of the picture's width, a third of its
        // height, at its lower left.
        const QRect corner(film.left(), film.bottom() - film.height() / 3, film.width() / 4, film.height() / 3);
        int notFilm = 0;
        for (int y = corner.top() + 4; y < corner.bottom() - 4; y += 8)
            for (int x = corner.left() + 4; x < corner.right() - 4; x += 8)
                notFilm += !Near(grab.pixelColor(x, y), Qt::blue, 60);
        QCOMPARE(notFilm, 0);
    }

    // A film whose frame loads but whose pictures end early in wall B (a
    // Matroska file cut short: no index tells it before) is told once, at
    // WARN, naming the file and that it is a film, however often it plays.
    void filmEndingEarlyToldOnce()
    {
        const FilmMaker cutShort = [](const QString& path, QString* error) {
            kelTestVideos::Options options;
            options.size = QSize(320, 240);
            options.extra = QStringList{"-f", "matroska"};
            if (!kelTestVideos::Pattern(path, 6.0, options, error))
                return false;
            QFile file(path);
            return file.open(QIODevice::ReadWrite) && file.resize(file.size() / 2);
        };
        Wall wall;
        kelLogCapture log;
        QVERIFY(Open(wall, "", 1, cutShort));
        const QString film = QDir(mDir.path()).filePath("film.mp4");
        const auto warnings = [&]() {
            QStringList found;
            for (const QString& message : log.Messages("WARN"))
                if (message.contains(film))
                    found << message;
            return found;
        };
        for (int played = 0; played < 2; ++played) {
            QVERIFY(wall.PaintUntil([&] { return Playback(wall) && Playback(wall)->Finished(); }));
            QVERIFY(!Playback(wall)->Failed());
            const QStringList told = warnings();
            QCOMPARE(told.size(), 1);
            QVERIFY2(told[0].startsWith(QString("The film %1 ends early: its pictures end at ").arg(film)) &&
                         told[0].contains("of 6.0 s"),
                     qPrintable(told[0]));
            // Away and back: it plays again.
            QVERIFY(wall->SwitchWallModeB2B(2));
            QVERIFY(wall.PaintUntil([&] { return wall->GetWallMode() == kelMainWidget::WallModeB && !Playback(wall); }));
            QVERIFY(wall->SwitchWallModeB2B(1));
        }
    }

    // Leaving a film never waits for the sound server: with its output
    // suspended (it takes a moment of the film's sound and no more), a step
    // away moves the wall on at once, and the stopped film's threads end on
    // their own and it is freed while the output still stands.
    void leavingAFilmDoesNotWaitForTheSoundServer()
    {
        Wall wall;
        QVERIFY(Open(wall, "", 0));
        kelSuspendedSink sink(30);
        QVERIFY2(sink.IsValid(), qPrintable(sink.Error()));
        QVERIFY(wall->SwitchWallModeB2B(1));
        // It takes what fits into the stream's buffer, and then no more.
        QVERIFY(wall.PaintUntil([&] { return Playback(wall) && Playback(wall)->SoundWritten() > 0.05; }));
        QTest::qWait(500);
        QVERIFY(Playback(wall)->PlaysSound());
        std::weak_ptr<kelVideoPlayback> stopped = Playback(wall);
        QTest::keyClick(wall.Widget(), Qt::Key_Right);
        QVERIFY(wall.PaintUntil([&] { return wall->GetFocusIndex() == 2 && !Playback(wall); }));
        QVERIFY(wall.PaintUntil([&] { return stopped.expired(); }));
        QVERIFY2(sink.StillSuspended(), "the stop waited for the sound server");
        QCOMPARE(wall->GetVideo().GetStoppedCount(), 0);
    }

    // The play button stops the slideshow and pauses the film at the focus
    // with it, and starts both again; Escape to wall A stops the film.
    void playButtonPausesAndEscapeStops()
    {
        Wall wall;
        QVERIFY(Open(wall, "", 1));
        QVERIFY(wall.PaintUntil([&] { return Playback(wall) && Playback(wall)->Position() > 0.3; }));
        std::shared_ptr<kelVideoPlayback> playback = Playback(wall);
        // A film opened by hand plays without the slideshow; the button
        // starts the show, and the film plays on.
        QVERIFY(!wall->IsPlaying());
        ClickPlay(wall);
        QVERIFY(wall->IsPlaying());
        QVERIFY(!playback->Paused());
        ClickPlay(wall);
        QVERIFY(!wall->IsPlaying());
        QVERIFY(playback->Paused());
        const double held = playback->Position();
        const int uploads = wall->GetVideoDrawerUploads();
        // Held: no new picture comes while it is paused.
        QVERIFY(!wall.PaintUntil([&] { return wall->GetVideoDrawerUploads() > uploads + 1; }, 1000));
        QCOMPARE(playback->Position(), held);
        QCOMPARE(wall->GetFocusIndex(), 1);
        ClickPlay(wall);
        QVERIFY(wall->IsPlaying());
        QVERIFY(!playback->Paused());
        QVERIFY(wall.PaintUntil([&] { return playback->Position() > held + 0.3; }));
        QTest::keyClick(wall.Widget(), Qt::Key_Escape);
        QVERIFY(wall.PaintUntil([&] { return !Playback(wall); }));
        QVERIFY(wall.PaintUntil([&] { return playback->Finished(); }));
        QVERIFY(!Music()->FadedOut());
    }

    // Closing time stops a playing film and holds the music, whether the film
    // had faded it out or not; nothing plays while the wall is dark. At
    // opening the film at the focus starts again from its beginning, and the
    // music follows the film as usual.
    void closedHoursStopTheFilm_data()
    {
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<bool>("sound");
        QTest::newRow("with sound") << "" << true;
        QTest::newRow("muted") << "videosound=\"false\"" << false;
    }
    void closedHoursStopTheFilm()
    {
        QFETCH(QString, parameters);
        QFETCH(bool, sound);
        Wall wall;
        QVERIFY(Open(wall, parameters, 1));
        Phonon::MediaObject* music = Music()->GetMediaObject();
        QVERIFY(wall.PaintUntil([&] { return Playback(wall) && Playback(wall)->Position() > 0.3; }));
        QVERIFY(wall.PaintUntil([&] {
            return music->state() == (sound ? Phonon::PausedState : Phonon::PlayingState);
        }));
        std::shared_ptr<kelVideoPlayback> before = Playback(wall);

        wall->DoDarkChanged(true);
        QVERIFY(!Playback(wall));
        QVERIFY(wall.PaintUntil([&] { return before->Finished(); }));
        QVERIFY(Music()->IsPaused());
        QVERIFY(!Music()->FadedOut());
        QVERIFY(wall.PaintUntil([&] { return music->state() == Phonon::PausedState; }));
        // Dark for a while: no film starts, the music stays held.
        QVERIFY(!wall.PaintUntil([&] { return Playback(wall) || music->state() == Phonon::PlayingState; }, 1500));
        QCOMPARE(wall->GetFocusIndex(), 1);

        wall->DoDarkChanged(false);
        QVERIFY(wall.PaintUntil([&] { return Playback(wall) && Playback(wall)->Position() > 0.3; }));
        QVERIFY(Playback(wall) != before);
        QVERIFY(Playback(wall)->Position() < 2.0);
        if (sound) {
            // The music came back with the hours and fades out for the film.
            QVERIFY(Music()->FadedOut());
            QVERIFY(wall.PaintUntil([&] { return music->state() == Phonon::PausedState; }));
        } else {
            QVERIFY(wall.PaintUntil([&] { return music->state() == Phonon::PlayingState; }));
        }
        QVERIFY(wall.PaintUntil([&] { return Playback(wall)->Finished(); }));
        QVERIFY(wall.PaintUntil([&] { return music->state() == Phonon::PlayingState; }));
        QVERIFY(!Music()->FadedOut());
    }
};

QTEST_MAIN(tst_WallVideo)
#include "test_wall_video.moc"
