#include <QtTest>
#include <QProcess>
#include <QTemporaryDir>

#include "kelfilehold.h"
#include "kellogcapture.h"
#include "keltestmain.h"
#include "keltestsounds.h"
#include "kelsinkrecorder.h"
#include "kelsuspendedsink.h"
#include "keltestvideos.h"
#include "kelvideoplayback.h"

// A video playing: its frames (fixed size, changing with time), its sound
// into the test sound server's null sink, pause, the cut, the end, and files
// that do not play. The films are made at test time by the ffmpeg command line.
namespace {

bool Near(const QColor& a, const QColor& b, int tolerance = 40)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class tst_VideoPlayback : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;

    QString Path(const QString& name) const { return mDir.filePath(name); }

    static bool WaitFinished(kelVideoPlayback& playback, int ms = 30000)
    {
        return QTest::qWaitFor([&]() { return playback.Finished(); }, ms);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        QVERIFY2(!qEnvironmentVariableIsEmpty("PULSE_SERVER"), "run under scripts/testenv.sh (sound server)");
        kelTestVideos::Options options;
        options.tone = true;
        options.size = QSize(320, 240);
        QString error;
        QVERIFY2(kelTestVideos::Pattern(Path("pattern.mp4"), 3.0, options, &error), qPrintable(error));
        options.size = QSize(1280, 720);
        QVERIFY2(kelTestVideos::Pattern(Path("large.mp4"), 1.0, options, &error), qPrintable(error));
        // Red for a second, then blue: which one shows tells the time.
        options.size = QSize(160, 120);
        QVERIFY2(kelTestVideos::Colours(Path("redblue.mp4"), {{"red", 1.0}, {"blue", 2.0}}, options, &error),
                 qPrintable(error));
        options.tone = false;
        QVERIFY2(kelTestVideos::Colours(Path("silent.avi"), {{"lime", 1.5}}, options, &error), qPrintable(error));
    }

    // Frames have one fixed size: the film fitted into the largest size the
    // wall shows, never enlarged.
    void fixedFrameSize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("maxSize");
        QTest::addColumn<QSize>("frameSize");
        QTest::newRow("smaller than the wall: as it is") << "pattern.mp4" << QSize(1920, 1080) << QSize(320, 240);
        QTest::newRow("720p into a small wall") << "large.mp4" << QSize(640, 480) << QSize(640, 360);
        QTest::newRow("720p into a tall wall") << "large.mp4" << QSize(400, 1000) << QSize(400, 224);
    }
    void fixedFrameSize()
    {
        QFETCH(QString, name);
        QFETCH(QSize, maxSize);
        QFETCH(QSize, frameSize);
        kelVideoPlayback::Options options;
        options.maxFrameSize = maxSize;
        options.sound = false;
        kelVideoPlayback playback(Path(name), options);
        playback.Start();
        QImage frame;
        QVERIFY(QTest::qWaitFor([&]() { return playback.TakeFrame(frame); }, 10000));
        QCOMPARE(playback.FrameSize(), frameSize);
        QCOMPARE(frame.size(), frameSize);
        QCOMPARE(frame.format(), QImage::Format_RGB32);
        playback.Stop();
    }

    // The picture moves: frames taken a moment apart differ, in time order,
    // and the film ends by itself once its length has passed.
    void framesChangeOverTime()
    {
        kelVideoPlayback::Options options;
        kelVideoPlayback playback(Path("pattern.mp4"), options);
        QSignalSpy finished(&playback, &kelVideoPlayback::OnFinished);
        playback.Start();
        QList<QImage> frames;
        QList<double> times;
        for (int i = 0; i < 4; ++i) {
            QImage frame;
            double time = 0;
            QVERIFY(QTest::qWaitFor([&]() { return playback.TakeFrame(frame, &time); }, 10000));
            frames << frame;
            times << time;
            QTest::qWait(400);
        }
        for (int i = 1; i < frames.size(); ++i) {
            QVERIFY(times[i] > times[i - 1]);
            QVERIFY(frames[i] != frames[i - 1]);
        }
        QVERIFY(WaitFinished(playback));
        QVERIFY(!playback.Failed());
        QVERIFY(playback.Position() >= 2.9);
        QVERIFY(finished.wait(1000) || finished.count() == 1);
        QCOMPARE(finished.count(), 1);
        // Most frames were shown (75 in the film); a loaded machine may skip some.
        QVERIFY2(playback.FramesShown() > 30, qPrintable(QString::number(playback.FramesShown())));
    }

    // The picture follows the clock: red in the first second, blue after.
    void pictureFollowsTheClock()
    {
        kelVideoPlayback playback(Path("redblue.mp4"), kelVideoPlayback::Options());
        playback.Start();
        QImage frame;
        QVERIFY(QTest::qWaitFor([&]() { return playback.TakeFrame(frame); }, 10000));
        QVERIFY(Near(frame.pixelColor(80, 60), Qt::red));
        QVERIFY(QTest::qWaitFor([&]() { return playback.Position() > 1.5; }, 10000));
        QTest::qWait(100);
        double time = 0;
        QVERIFY(playback.TakeFrame(frame, &time));
        QVERIFY(time > 1.0);
        QVERIFY(Near(frame.pixelColor(80, 60), Qt::blue));
        playback.Stop();
    }

    // The tone reaches the sound server while the film plays, and stops with it.
    void soundReachesTheSink()
    {
        kelSinkRecorder recorder;
        QVERIFY(recorder.Start(20));
        QTest::qWait(300);
        kelVideoPlayback playback(Path("pattern.mp4"), kelVideoPlayback::Options());
        playback.Start();
        QVERIFY(WaitFinished(playback));
        QVERIFY(playback.PlaysSound());
        QTest::qWait(500);
        const QByteArray pcm = recorder.Stop();
        QCOMPARE(kelTestSounds::Tones(pcm, {1000}), QList<int>{1000});
    }

    // Without its sound ("videosound" false) the film plays silent.
    void mutedFilmIsSilent()
    {
        kelSinkRecorder recorder;
        QVERIFY(recorder.Start(20));
        kelVideoPlayback::Options options;
        options.sound = false;
        kelVideoPlayback playback(Path("pattern.mp4"), options);
        playback.Start();
        QVERIFY(WaitFinished(playback));
        QVERIFY(!playback.PlaysSound());
        QVERIFY(playback.FramesShown() > 0);
        const QByteArray pcm = recorder.Stop();
        QVERIFY(kelTestSounds::Tones(pcm, {1000}).isEmpty());
    }

    // Paused: the clock and the picture hold, no more sound goes out;
    // resumed, they go on from there.
    void pauseHoldsAndResumes()
    {
        kelVideoPlayback playback(Path("pattern.mp4"), kelVideoPlayback::Options());
        playback.Start();
        // A sound server slow to take the stream (a loaded machine) lets the
        // pictures run on their own for a while; once the sound is heard they
        // follow it again. The pause is tried when both have run a second.
        QVERIFY(QTest::qWaitFor([&]() { return playback.Position() > 1.0 && playback.SoundWritten() > 1.0; }, 10000));
        playback.SetPaused(true);
        QVERIFY(playback.Paused());
        QImage frame;
        QTest::qWait(100);
        playback.TakeFrame(frame);
        const double held = playback.Position();
        const double written = playback.SoundWritten();
        // The pictures went with the sound up to the pause: neither ran ahead.
        QVERIFY2(written < held + 0.3 && written > held - 0.3,
                 qPrintable(QString("%1 written at %2").arg(written).arg(held)));
        QTest::qWait(1500);
        QCOMPARE(playback.Position(), held);
        QVERIFY(playback.SoundWritten() <= written + 0.05);
        QVERIFY(!playback.TakeFrame(frame));
        playback.SetPaused(false);
        QVERIFY(QTest::qWaitFor([&]() { return playback.TakeFrame(frame); }, 5000));
        QVERIFY(playback.Position() > held);
        // The sound goes on after the pause, with the pictures.
        QVERIFY2(QTest::qWaitFor([&]() { return playback.SoundWritten() > written + 1.0; }, 10000),
                 qPrintable(QString("%1 written after the pause").arg(playback.SoundWritten())));
        const double position = playback.Position();
        QVERIFY2(qAbs(playback.SoundWritten() - position) < 0.4,
                 qPrintable(QString("%1 written at %2").arg(playback.SoundWritten()).arg(position)));
        QVERIFY(WaitFinished(playback));
        QVERIFY(!playback.Failed());
    }

    // A film cut short ends at the cut.
    void cutAtMaxSeconds()
    {
        kelVideoPlayback::Options options;
        options.maxSeconds = 1.0;
        kelVideoPlayback playback(Path("redblue.mp4"), options);
        playback.Start();
        QVERIFY(WaitFinished(playback));
        QVERIFY(!playback.Failed());
        QVERIFY(playback.Position() < 2.0);
        QImage frame;
        double time = 0;
        QVERIFY(playback.TakeFrame(frame, &time));
        QVERIFY(time < 1.0);
        QVERIFY(Near(frame.pixelColor(80, 60), Qt::red));
    }

    // A stop while playing ends both threads, sound or not: the stop only
    // asks, and they end on their own right after.
    void stopWhilePlaying()
    {
        for (const QString name : {"pattern.mp4", "silent.avi"}) {
            kelVideoPlayback playback(Path(name), kelVideoPlayback::Options());
            playback.Start();
            QVERIFY(QTest::qWaitFor([&]() { return playback.FramesShown() > 2; }, 10000));
            playback.Stop();
            QVERIFY(playback.Stopping());
            QVERIFY(WaitFinished(playback, 10000));
            QVERIFY(!playback.Failed());
        }
    }

    // A stop returns while a thread of the film cannot end yet: here the
    // decode thread waits in the file's open (the file held shut). The
    // thread ends by itself once it gets the file.
    void stopDoesNotWaitForTheThreads()
    {
        QFile film(Path("pattern.mp4"));
        QVERIFY(film.open(QIODevice::ReadOnly));
        kelFileHold hold(Path("held.mp4"), film.readAll());
        QVERIFY(hold.IsValid());
        kelVideoPlayback playback(hold.Path(), kelVideoPlayback::Options());
        playback.Start();
        QVERIFY(hold.WaitForReader());
        playback.Stop();
        QVERIFY(!playback.Finished());
        hold.Release();
        QVERIFY(WaitFinished(playback, 10000));
    }

    // A sound server whose output is suspended takes a moment of sound and
    // then no more: the sound thread waits for room where a stop reaches it
    // (not inside a write), so a stopped film ends while the output still
    // stands.
    void stoppedWhileTheSoundServerHoldsTheSound()
    {
        kelSuspendedSink sink(30);
        QVERIFY2(sink.IsValid(), qPrintable(sink.Error()));
        kelLogCapture log;
        kelVideoPlayback playback(Path("pattern.mp4"), kelVideoPlayback::Options());
        playback.Start();
        // It takes what fits into the stream's buffer, and then no more.
        QVERIFY(QTest::qWaitFor([&]() { return playback.SoundWritten() > 0.05 || playback.Finished(); }, 10000));
        QTest::qWait(500);
        QVERIFY2(playback.PlaysSound(), qPrintable(log.Dump()));
        playback.Stop();
        QVERIFY(WaitFinished(playback, 20000));
        QVERIFY(sink.StillSuspended());
    }

    // Files that do not play: failed and finished at once, with the reason.
    void brokenFilm_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << "notes.mp4" << QByteArray("This is no film.\n");
        QTest::newRow("empty") << "empty.mkv" << QByteArray();
        QTest::newRow("missing") << "missing.avi" << QByteArray("-");
    }
    void brokenFilm()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        if (bytes != "-") {
            QFile file(Path(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        kelLogCapture log;
        kelVideoPlayback playback(Path(name), kelVideoPlayback::Options());
        QSignalSpy finished(&playback, &kelVideoPlayback::OnFinished);
        playback.Start();
        QVERIFY(WaitFinished(playback, 10000));
        QVERIFY(playback.Failed());
        QVERIFY(!playback.Error().isEmpty());
        QImage frame;
        QVERIFY(!playback.TakeFrame(frame));
        QVERIFY(finished.count() == 1 || finished.wait(1000));
    }
};

KEL_TEST_OFFSCREEN_MAIN(tst_VideoPlayback)
#include "test_videoplayback.moc"
