#include <QtTest>
#include <QTemporaryDir>

#include "kelmediainfo.h"
#include "kelrss.h"
#include "keltestmain.h"
#include "keltestvideos.h"
#include "kelvideoplayback.h"

// Videos over and over: films played to their end with sound, muted, paused
// and resumed, stopped midway, a file that does not play, and the frame for
// the wall taken again and again, while this process's resident memory is
// sampled. It fails when the memory keeps growing: any sample above the
// level after the warm-up + 20 MB, or a least-squares slope above 1 MB/min.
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

        const int ok = qEnvironmentVariableIntValue("KEL_VIDEO_SOAK_MINUTES");
        const double minutes = ok > 0 ? ok : 2;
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
        qint64 highest = 0;
        for (const Sample& sample : samples)
            highest = qMax(highest, sample.rssKb);
        const double slope = kelRss::SlopeKbPerMinute(samples);
        qInfo("%d rounds; RSS after warm-up %lld KB, highest %lld KB, slope %.0f KB/min", round, warmUp, highest,
              slope);
        QVERIFY2(highest <= warmUp + 20 * 1024, qPrintable(QString("highest %1 KB").arg(highest)));
        QVERIFY2(slope < 1024, qPrintable(QString("slope %1 KB/min").arg(slope)));
    }
};

KEL_TEST_OFFSCREEN_MAIN(tst_VideoSoak)
#include "test_videosoak.moc"
