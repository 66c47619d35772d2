#include <QtTest>
#include <QTemporaryDir>
#include <QThread>
#include <malloc.h>

#include "kelframehandover.h"
#include "kelimagedrawer.h"
#include "kelmediainfo.h"
#include "kelrss.h"
#include "keltestvideos.h"
#include "kelvideoplayback.h"
#include "kelwall.h"
#include "kelwallvideo.h"

// Videos over and over, while this process's resident memory is sampled:
// - films played to their end with sound, muted, paused and resumed, stopped
//   midway, a file that does not play, and the frame for the wall taken
//   again and again;
// - wall B's film as the navigator drives it, stepped from one film with
//   sound to the other 25 to 305 ms after it started (the stop returns at
//   once and the films' threads end on their own), with a picture between
//   them now and then; there the threads and open files are counted too,
//   each time the wall stands on the picture and every stopped film is gone.
// Each fails when the memory keeps growing (any sample above the level after
// the warm-up + 20 MB, or a least-squares slope above 1 MB/min); the second
// also when a sample has more threads or open files than after the warm-up.
//
//   KEL_VIDEO_SOAK_MINUTES   measured minutes after a one-minute warm-up (default 2)
class tst_VideoSoak : public QObject
{
    Q_OBJECT

    struct Sample
    {
        double minutes;
        qint64 rssKb;
    };

    QTemporaryDir mDir;

    static double SoakMinutes()
    {
        const int ok = qEnvironmentVariableIntValue("KEL_VIDEO_SOAK_MINUTES");
        return ok > 0 ? ok : 2;
    }

    static int Threads() { return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); }
    static int OpenFiles()
    {
        return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
    }

    static void JudgeMemory(const QList<Sample>& samples, qint64 warmUp)
    {
        qint64 highest = 0;
        for (const Sample& sample : samples)
            highest = qMax(highest, sample.rssKb);
        const double slope = kelRss::SlopeKbPerMinute(samples);
        qInfo("%d samples; RSS after warm-up %lld KB, highest %lld KB, slope %.0f KB/min", int(samples.size()), warmUp,
              highest, slope);
        QVERIFY2(highest <= warmUp + 20 * 1024, qPrintable(QString("highest %1 KB").arg(highest)));
        QVERIFY2(slope < 1024, qPrintable(QString("slope %1 KB/min").arg(slope)));
    }

    // The navigator's 20 ms tick on focus for ms milliseconds.
    static void Ticks(kelWallVideo& video, int focus, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        do {
            video.Follow(kelWall::WallModeB, focus, false, kelWall::WallBPictureBox(1920, 1080));
            QThread::msleep(qBound<qint64>(1, ms - clock.elapsed(), 20));
        } while (clock.elapsed() < ms);
    }

    // One round of everything a video slideshow does to a film.
    void Round(int round)
    {
        const QString film = mDir.filePath("film.mp4");
        kelVideoPlayback::Options options;
        options.maxFrameSize = QSize(640, 480);
        options.sound = round % 3 != 1;
        kelVideoPlayback playback(round % 5 == 4 ? mDir.filePath("broken.mp4") : film, options);
        playback.Start();
        if (round % 4 == 2) {
            QVERIFY(QTest::qWaitFor([&]() { return playback.Position() > 0.5 || playback.Finished(); }, 10000));
            playback.SetPaused(true);
            QTest::qWait(300);
            playback.SetPaused(false);
        }
        QImage frame;
        const bool stopEarly = round % 4 == 3;
        QVERIFY(QTest::qWaitFor(
            [&]() {
                playback.TakeFrame(frame);
                return playback.Finished() || (stopEarly && playback.Position() > 0.7);
            },
            20000));
        playback.Stop();
        QCOMPARE(playback.Failed(), round % 5 == 4);

        kelMediaInfo item;
        QVERIFY(item.LoadFromFileInfo(QFileInfo(film)));
        item.LoadTitleCaption();
        QVERIFY(item.LoadThumbnailTexture(nullptr));
        QVERIFY(item.LoadDistinctTexture(nullptr));
    }

private slots:
    void memoryStaysFlat()
    {
        QVERIFY(mDir.isValid());
        kelTestVideos::Options options;
        options.size = QSize(640, 360);
        options.tone = true;
        options.title = "Soak";
        QString error;
        QVERIFY2(kelTestVideos::Pattern(mDir.filePath("film.mp4"), 1.5, options, &error), qPrintable(error));
        QFile broken(mDir.filePath("broken.mp4"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray(4096, 'x'));
        broken.close();

        const double minutes = SoakMinutes();
        QElapsedTimer clock;
        clock.start();
        int round = 0;
        while (clock.elapsed() < 60000) {
            Round(round++);
            if (QTest::currentTestFailed())
                return;
        }
        const qint64 warmUp = kelRss::Kb();
        QList<Sample> samples;
        clock.restart();
        while (clock.elapsed() < minutes * 60000) {
            Round(round++);
            if (QTest::currentTestFailed())
                return;
            samples.append({clock.elapsed() / 60000.0, kelRss::Kb()});
        }
        qInfo("%d rounds", round);
        JudgeMemory(samples, warmUp);
    }

    void wallStepsThroughFilms()
    {
        kelTestVideos::Options options;
        options.size = QSize(640, 360);
        options.tone = true;
        QString error;
        QList<kelMediaInfo*> items;
        QList<kelImageDrawer*> drawers;
        for (const QString name : {"left.mp4", "right.mp4", "still.png"}) {
            const QString path = mDir.filePath(name);
            if (name.endsWith(".mp4"))
                QVERIFY2(kelTestVideos::Pattern(path, 3.0, options, &error), qPrintable(error));
            else
                QVERIFY(QImage(QSize(64, 48), QImage::Format_RGB32).save(path));
            auto* item = new kelMediaInfo;
            QVERIFY(item->LoadFromFileInfo(QFileInfo(path)));
            items << item;
            drawers << new kelImageDrawer(nullptr, item, drawers.size());
        }
        const int picture = 2;
        {
            kelFrameHandOver handOver(kelWall::WallModeB, kelFrameHandOver::Inputs{0, -1, 0}, {0, 0, 20, 0});
            kelWallVideo video(drawers, kelWallVideo::Setup(), handOver);
            int step = 0;
            // Stands on the picture until every stopped film is gone.
            const auto settle = [&]() {
                QElapsedTimer waited;
                waited.start();
                do
                    Ticks(video, picture, 20);
                while (video.GetStoppedCount() > 0 && waited.elapsed() < 20000);
                return video.GetStoppedCount() == 0;
            };
            const auto steps = [&](int count) {
                for (int i = 0; i < count; ++i, ++step)
                    Ticks(video, step % 2, 25 + (step * 40) % 320);
            };
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 60000)
                steps(20);
            QVERIFY(settle());
            const qint64 warmUp = kelRss::Kb();
            const int threads = Threads(), files = OpenFiles();
            QList<Sample> samples;
            clock.restart();
            while (clock.elapsed() < SoakMinutes() * 60000) {
                steps(20);
                QVERIFY2(settle(), "stopped films do not end");
                samples.append({clock.elapsed() / 60000.0, kelRss::Kb()});
                if (samples.size() % 20 == 0)
                    qInfo("%.1f min: RSS %lld KB", samples.last().minutes, samples.last().rssKb);
                QVERIFY2(Threads() <= threads, qPrintable(QString("%1 threads, %2 after the warm-up").arg(Threads()).arg(threads)));
                QVERIFY2(OpenFiles() <= files,
                         qPrintable(QString("%1 open files, %2 after the warm-up").arg(OpenFiles()).arg(files)));
            }
            qInfo("%d steps; %d threads, %d open files", step, threads, files);
            JudgeMemory(samples, warmUp);
        }
        qDeleteAll(drawers);
        qDeleteAll(items);
    }
};

int main(int argc, char* argv[])
{
    // Each film brings threads of its own (decode, sound, the decoders' and
    // the sound server connection's), and the C library gives new threads
    // new heap arenas, up to eight per core: on a machine of many cores
    // those fill over the first quarter of an hour of stepping, RSS swinging
    // by megabytes from sample to sample. Two arenas keep the samples to
    // what the process itself holds.
    mallopt(M_ARENA_MAX, 2);
    // Both test functions together run longer than QtTest's watchdog allows by default.
    const int minutes = qMax(2, qEnvironmentVariableIntValue("KEL_VIDEO_SOAK_MINUTES"));
    qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number((2 * (minutes + 1) + 15) * 60000));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tst_VideoSoak test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_videosoak.moc"
