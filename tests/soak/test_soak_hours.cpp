#include <QDir>
#include <QFile>
#include <QtTest>

#include "kelopeninghours.h"
#include "kelrss.h"
#include "keltestsounds.h"
#include "kelwalltestsupport.h"

using namespace kelWallTest;

// A wall with opening hours goes dark and lights again twice a day, and in a
// busy place every passer-by who touches the dark wall wakes it: each time the
// screen saver's inhibitor is let go and made again (an X connection, a bus
// call), the music is held and carries on, the frames turn black and back.
// The real wall (GL in the test thread, real music into the sound server when
// there is one) is put through that cycle with 40 ms between the changes (the
// player's own changes are at least a wake period, a second, apart), its
// resident memory sampled every 50 cycles after a warm-up of 300. It fails
// when the memory grows: any sample more than 10 MB above the first, or a
// slope (the median of the slopes between samples) of more than 20 MB per
// 1000 cycles, or when the process holds more open files at the end than at
// the first sample. A leak of a frame-sized buffer is far above that, and an
// X or bus connection left open per cycle is a file each.
// The warm-up is that long because the heap settles slowly here: the heap
// in use climbs by about 100 KB a cycle and falls back by some 30 MB every
// few hundred cycles (freed in bulk), and the pages it touches become
// resident over the first few hundred cycles (9 to 25 KB a cycle, 3 to 5
// after; measured over 2000 cycles, with and without the music, with a heap
// that does not grow). The music's pause and play through the media
// framework cost a few KB per cycle on top.
//
// KEL_SOAK_HOURS_CYCLES: cycles after the warm-up (default 500).
class tst_SoakHours : public QObject
{
    Q_OBJECT

    static const int kHalfCycleMs = 40;

    static int OpenFiles()
    {
        return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
    }

private slots:
    void darkAndLightAgain()
    {
        const int cycles = qEnvironmentVariableIsSet("KEL_SOAK_HOURS_CYCLES")
                               ? qEnvironmentVariableIntValue("KEL_SOAK_HOURS_CYCLES")
                               : 500;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Switches switches;
        // Closed all day but one minute a week: the wall starts dark.
        switches.more = "schedule=\"Sun 03:00-03:01\" idleslideshow=\"1\"";
        const QString package =
            WritePackage(dir.path(), 12, [](int i) { return PlainPicture(i, QSize(320, 240)); }, "png", switches);
        QVERIFY(!package.isEmpty());
        QFile tune(dir.filePath("tune.wav"));
        QVERIFY(tune.open(QIODevice::WriteOnly) && tune.write(kelTestSounds::Wav(2.0, 440)) > 0);
        tune.close();
        QFile xml(package);
        QVERIFY(xml.open(QIODevice::ReadOnly));
        QByteArray bytes = xml.readAll();
        xml.close();
        bytes.replace("<music/>", "<music><item filename=\"" + QFile::encodeName(tune.fileName()) + "\"/></music>");
        QVERIFY(xml.open(QIODevice::WriteOnly | QIODevice::Truncate) && xml.write(bytes) == bytes.size());
        xml.close();

        QVERIFY(kelMediaLoader::Initialize(QStringList{"kelvora", "-filename", package}));
        Wall wall;
        QVERIFY(wall.Open(QSize(640, 400)));
        QVERIFY(wall->IsDark());
        // A dark wall draws nothing, so its thumbnails go up once it is lit.
        wall->DoDarkChanged(false);
        QVERIFY(wall.WaitForThumbnails());

        QList<qint64> samples;
        const int warmUp = 300;
        int openFiles = -1;
        for (int i = 0; i < warmUp + cycles; ++i) {
            wall->DoDarkChanged(false);
            wall.Frames();
            QTest::qWait(kHalfCycleMs);
            wall->DoDarkChanged(true);
            wall.Frames();
            QTest::qWait(kHalfCycleMs);
            if (i >= warmUp && (i - warmUp) % 50 == 0)
                samples << kelRss::Kb();
            if (i == warmUp)
                openFiles = OpenFiles();
        }
        samples << kelRss::Kb();
        // A connection the pulse client or the bus is still closing may be
        // counted at either end.
        const int openFilesAtEnd = OpenFiles();
        qInfo("open files: %d after the warm-up, %d at the end", openFiles, openFilesAtEnd);
        QVERIFY2(openFilesAtEnd <= openFiles + 2, qPrintable(QString("%1 -> %2 open files").arg(openFiles).arg(openFilesAtEnd)));
        QVERIFY(wall->IsDark());

        // In KB per 1000 cycles; one sample caught high or low does not tip it.
        QList<double> thousands;
        for (int k = 0; k < samples.size(); ++k)
            thousands << k * 50.0 / 1000.0;
        const double slope = kelRss::MedianSlope(thousands, samples);
        QStringList text;
        for (qint64 s : samples)
            text << QString::number(s);
        qInfo("RSS (KB) every 50 cycles: %s; slope %.0f KB per 1000 cycles", qPrintable(text.join(' ')), slope);
        for (qint64 s : samples)
            QVERIFY2(s - samples.first() < 10 * 1024, qPrintable(text.join(' ')));
        QVERIFY2(slope < 20 * 1024, qPrintable(QString::number(slope)));
        wall.Close();
    }
};

QTEST_MAIN(tst_SoakHours)
#include "test_soak_hours.moc"
