#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QtTest>
#include <functional>
#include <malloc.h>

#include "kelmediainfo.h"
#include "kelrss.h"
#include "kelthumbnailloadthread.h"
#include "kelwalltestsupport.h"

using namespace kelWallTest;

// An event wall fed by a photo booth for days: thousands of pictures pass
// through a full wall of 500 on a live folder. The real wall (GL in the test
// thread, the folder watch on inotify, the thumbnail workers and the cache
// writer running) starts on a folder of 475 small pictures; every cycle
// copies 50 new ones in, which push the 25 oldest off the wall (the limit),
// and at once deletes half of the new ones again (some of them while their
// thumbnails are being made) along with the files that fell off the wall, as
// an operator cleaning the upload folder would. So every cycle 50 items and
// their drawers leave the wall, 25 by the limit and 25 deleted. Resident
// memory is sampled every 10 cycles after a warm-up of 200 (the wall turned
// over ten times: the heap takes a few steps of tens of MB on this renderer
// before it settles). It fails when the memory keeps growing: a median slope
// between samples of the resident memory above 25 MB per 1000 cycles (50,000
// pictures, half a KB each) or of the heap in use above 15 MB per 1000
// cycles, or any sample more than 64 MB above the first. Items and drawers
// kept for good cost about 1 KB of heap a picture here (50 MB per 1000
// cycles), and more where a picture's thumbnail or full picture was being
// made as it left.
//
// KEL_SOAK_LIVE_CYCLES: cycles after the warm-up (default 200; the long form
// runs thousands).
class tst_SoakLiveFolder : public QObject
{
    Q_OBJECT

    static const int kWall = kelMediaLoader::MaxItemCount;
    static const int kBatch = 50;
    static const int kDeleted = 25;
    static const int kSampleEvery = 10;

    QTemporaryDir mFolder;
    QTemporaryDir mStaging;

    static QSet<QString> WallFiles()
    {
        QSet<QString> files;
        for (kelMediaInfo* item : kelMediaLoader::Instance()->GetItems())
            files.insert(QFileInfo(item->GetFileName()).fileName());
        return files;
    }

    // One cycle: the batch in, half of it and whatever fell off the wall out.
    bool Cycle(Wall& wall, int cycle)
    {
        QStringList batch;
        for (int k = 0; k < kBatch; ++k) {
            const QString name = QString("c%1_%2.png").arg(cycle, 5, 10, QChar('0')).arg(k, 2, 10, QChar('0'));
            if (!QFile::copy(mStaging.filePath(QString("p%1.png").arg(k)), mFolder.filePath(name)))
                return false;
            batch << name;
        }
        if (!wall.PaintUntil([&] {
                const QSet<QString> on = WallFiles();
                for (const QString& name : batch)
                    if (!on.contains(name))
                        return false;
                return true;
            }))
            return false;
        const QSet<QString> on = WallFiles();
        const QStringList present = QDir(mFolder.path()).entryList(QDir::Files);
        for (const QString& name : present)
            if (!on.contains(name) && !QFile::remove(mFolder.filePath(name)))
                return false;
        for (int k = 0; k < kDeleted; ++k)
            if (!QFile::remove(mFolder.filePath(batch[k * 2])))
                return false;
        const int expected = kWall - kDeleted;
        kelThumbnailLoadThread* thumbnails = kelMediaLoader::Instance()->GetThumbnailLoadThread();
        if (!wall.PaintUntil([&] { return wall->GetItemCount() == expected && thumbnails->IsIdle(); }))
            return false;
        // A few frames and ticks more: the wall lets go of what left.
        for (int i = 0; i < 5; ++i) {
            wall.Frames();
            QTest::qWait(25);
        }
        return true;
    }

private slots:
    void thousandsOfPicturesPassThrough()
    {
        const int cycles = qEnvironmentVariableIsSet("KEL_SOAK_LIVE_CYCLES")
                               ? qEnvironmentVariableIntValue("KEL_SOAK_LIVE_CYCLES")
                               : 200;
        QVERIFY(mFolder.isValid() && mStaging.isValid());
        for (int k = 0; k < kBatch; ++k)
            QVERIFY(PlainPicture(k, QSize(32, 24)).save(mStaging.filePath(QString("p%1.png").arg(k)), "PNG"));
        // Less than 500 at the start: the first cycle fills the wall.
        for (int i = 0; i < kWall - kDeleted; ++i)
            QVERIFY(QFile::copy(mStaging.filePath(QString("p%1.png").arg(i % kBatch)),
                                mFolder.filePath(QString("a%1.png").arg(i, 4, 10, QChar('0')))));
        QVERIFY(kelMediaLoader::Initialize({"kelvora", "-path", mFolder.path(), "-watch"}));
        Wall wall;
        QVERIFY(wall.Open(QSize(640, 400)));
        QVERIFY(kelMediaLoader::Instance()->GetFolderWatch() != nullptr);
        QVERIFY(wall.WaitForThumbnails());

        // The heap in use beside the resident memory: a leak of small
        // records fills the heap's free holes first and shows in the
        // resident memory only once they are used up (here after thousands
        // of cycles), but it shows in the heap in use at once.
        QList<qint64> samples;
        QList<qint64> heap;
        const int warmUp = 200;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < warmUp + cycles; ++i) {
            QVERIFY2(Cycle(wall, i), qPrintable(QString("cycle %1").arg(i)));
            if (i >= warmUp && (i - warmUp) % kSampleEvery == 0) {
                samples << kelRss::Kb();
                heap << qint64(mallinfo2().uordblks / 1024);
            }
        }
        samples << kelRss::Kb();
        heap << qint64(mallinfo2().uordblks / 1024);
        QCOMPARE(wall->GetItemCount(), kWall - kDeleted);

        // The median slope between every two samples, in KB per 1000 cycles:
        // a leak shows in it, a sample the allocator caught high or low does
        // not.
        QList<double> at;
        for (int k = 0; k < samples.size(); ++k)
            at << k * double(kSampleEvery) / 1000.0;
        const double perThousand = kelRss::MedianSlope(at, samples);
        const double heapPerThousand = kelRss::MedianSlope(at, heap);
        QStringList text;
        for (qint64 s : samples)
            text << QString::number(s);
        QStringList heapText;
        for (qint64 h : heap)
            heapText << QString::number(h);
        qInfo("Heap in use (KB) at the same times: %s; median slope %.0f KB per 1000 cycles",
              qPrintable(heapText.join(' ')), heapPerThousand);
        qInfo("%d pictures through the wall in %lld s; RSS (KB) every %d cycles: %s; median slope %.0f KB per "
              "1000 cycles",
              (warmUp + cycles) * kBatch, static_cast<long long>(clock.elapsed() / 1000), kSampleEvery,
              qPrintable(text.join(' ')), perThousand);
        for (qint64 s : samples)
            QVERIFY2(s - samples.first() < 64 * 1024, qPrintable(text.join(' ')));
        QVERIFY2(perThousand < 25 * 1024, qPrintable(QString::number(perThousand)));
        QVERIFY2(heapPerThousand < 15 * 1024, qPrintable(QString::number(heapPerThousand)));
        wall.Close();
    }
};

int main(int argc, char* argv[])
{
    // The one test function runs longer than QtTest's watchdog allows by
    // default: half a minute a cycle at worst (a cycle takes under a second
    // here), warm-up included.
    const int cycles = qEnvironmentVariableIsSet("KEL_SOAK_LIVE_CYCLES")
                           ? qEnvironmentVariableIntValue("KEL_SOAK_LIVE_CYCLES")
                           : 200;
    qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number((qint64(cycles) + 200) * 30000));
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_SoakLiveFolder test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_soak_livefolder.moc"
