#include <QtTest>
#include <memory>
#include <atomic>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "keldistinctimageloadthread.h"
#include "kellogcapture.h"
#include "kelmediainfo.h"
#include "kelfilehold.h"
#include "kelthumbnailcache.h"
#include "kelthumbnailloadthread.h"
#include "keltestitems.h"
#include "keltestpictures.h"

using namespace kelTestPictures;

namespace {

bool HasDistinct(kelMediaInfo* item)
{
    QImage image;
    QSize size;
    return item->GetDistinctTexture(image, size);
}

bool HasThumbnail(kelMediaInfo* item)
{
    QImage image;
    QSize size;
    return item->GetThumbnailTexture(image, size);
}

} // namespace

// The loader threads, with files that the test holds up: every item's file
// is held shut, so a decode waits in open() until the test lets go, and a file
// that is never opened shows that its item was never loaded.
class tst_LoadThreads : public QObject
{
    Q_OBJECT
    QString mHome;
    QByteArray mJpeg;
    QList<kelMediaInfo*> mItems;
    std::vector<std::unique_ptr<kelFileHold>> mHolds;

    void MakeHeldItems(int count)
    {
        for (int i = 0; i < count; ++i) {
            mHolds.emplace_back(new kelFileHold(QString("item%1.jpg").arg(i), mJpeg));
            QVERIFY(mHolds.back()->IsValid());
            mItems.append(NewMediaItem(mHolds.back()->Path()));
        }
    }

private slots:
    void initTestCase()
    {
        mHome = QDir::currentPath();
        mJpeg = Jpeg(PhotoLike(QSize(1024, 768), 1));
    }
    void init()
    {
        static int n = 0;
        const QString folder = mHome + QString("/case_%1").arg(++n);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir::setCurrent(folder));
    }
    // Threads are gone by now (each case deletes its own); then the holds
    // (which release any reader still waiting) and the items.
    void cleanup()
    {
        mHolds.clear();
        qDeleteAll(mItems);
        mItems.clear();
        QDir::setCurrent(mHome);
    }

    void names()
    {
        kelThumbnailLoadThread thumbnails(&mItems);
        kelDistinctImageLoadThread distinct(&mItems);
        QCOMPARE(thumbnails.objectName(), QString("kelThumbnailLoadThread"));
        QCOMPARE(distinct.objectName(), QString("kelDistinctImageLoadThread"));
    }

    void newestRequestWins()
    {
        MakeHeldItems(6);
        kelDistinctImageLoadThread thread(&mItems);
        thread.start(QThread::LowestPriority);
        thread.LoadDistinctImage(2);
        QVERIFY(mHolds[2]->WaitForReader()); // item 2 is loading now
        thread.LoadDistinctImage(3);
        thread.LoadDistinctImage(4);
        thread.LoadDistinctImage(5);
        mHolds[2]->Release();
        QVERIFY2(mHolds[5]->WaitForReader(), "item 5 was not the next load");
        mHolds[5]->Release();
        QTRY_VERIFY_WITH_TIMEOUT(HasDistinct(mItems[5]), 60000);
        QVERIFY(HasDistinct(mItems[2]));
        // The thread is idle now; items 3 and 4 were never opened.
        QVERIFY(!mHolds[3]->Opened());
        QVERIFY(!mHolds[4]->Opened());
        QVERIFY(!HasDistinct(mItems[3]) && !HasDistinct(mItems[4]));
        thread.stop();
        QVERIFY(thread.wait(60000));
    }

    void requestForTheItemUnderWay()
    {
        MakeHeldItems(1);
        kelDistinctImageLoadThread thread(&mItems);
        thread.start(QThread::LowestPriority);
        thread.LoadDistinctImage(0);
        QVERIFY(mHolds[0]->WaitForReader());
        thread.LoadDistinctImage(0); // served after this load: finds the image ready
        mHolds[0]->Release();
        QTRY_VERIFY_WITH_TIMEOUT(HasDistinct(mItems[0]), 60000);
        // Taken and freed by the render thread: a new request loads again.
        mItems[0]->FreeDistinctTexture();
        QTRY_VERIFY_WITH_TIMEOUT(mHolds[0]->Hold(), 30000);
        thread.LoadDistinctImage(0);
        QVERIFY(mHolds[0]->WaitForReader());
        mHolds[0]->Release();
        QTRY_VERIFY_WITH_TIMEOUT(HasDistinct(mItems[0]), 60000);
    }

    void stopDuringALoadEndsAfterIt()
    {
        MakeHeldItems(2);
        kelDistinctImageLoadThread thread(&mItems);
        thread.start(QThread::LowestPriority);
        thread.LoadDistinctImage(0);
        QVERIFY(mHolds[0]->WaitForReader());
        thread.LoadDistinctImage(1);
        thread.stop();
        QVERIFY(!thread.isFinished());
        mHolds[0]->Release();
        QVERIFY(thread.wait(60000));
        QVERIFY(HasDistinct(mItems[0]));  // the load under way was completed
        QVERIFY(!mHolds[1]->Opened());     // the pending request was not served
    }

    void destructorJoinsAfterTheLoad()
    {
        MakeHeldItems(1);
        auto* thread = new kelDistinctImageLoadThread(&mItems);
        thread->start(QThread::LowestPriority);
        thread->LoadDistinctImage(0);
        QVERIFY(mHolds[0]->WaitForReader());
        // The file is let go while the destructor waits.
        std::thread releaser([this]() {
            QThread::msleep(300);
            mHolds[0]->Release();
        });
        delete thread;
        releaser.join();
        QVERIFY(HasDistinct(mItems[0]));
    }

    void emptyList()
    {
        kelThumbnailLoadThread thumbnails(&mItems);
        kelDistinctImageLoadThread distinct(&mItems);
        thumbnails.start(QThread::LowPriority);
        distinct.start(QThread::LowestPriority);
        QVERIFY(thumbnails.wait(30000));
        QVERIFY(!distinct.wait(200)); // waits for requests until it is stopped
        distinct.stop();
        QVERIFY(distinct.wait(30000));
    }

    void stopBeforeStartAndNeverStarted()
    {
        kelDistinctImageLoadThread never(&mItems);
        kelDistinctImageLoadThread stopped(&mItems);
        stopped.stop();
        stopped.start(QThread::LowestPriority);
        QVERIFY(stopped.wait(30000));
        // Both destructors return at once.
    }

    void thumbnailsInOrderAndStopHalfway()
    {
        QVERIFY(WriteFile("first.jpg", mJpeg));
        mItems.append(NewMediaItem("first.jpg"));
        mItems.append(NewMediaItem("broken.jpg")); // missing: logged and skipped
        MakeHeldItems(2);                      // items 2 and 3
        kelLogCapture capture;
        kelThumbnailLoadThread thread(&mItems);
        thread.start(QThread::LowPriority);
        QVERIFY(mHolds[0]->WaitForReader());   // item 2 is loading
        QVERIFY(HasThumbnail(mItems[0]));
        thread.stop();
        mHolds[0]->Release();
        QVERIFY(thread.wait(60000));
        QVERIFY(HasThumbnail(mItems[2]));      // finished before stopping
        QVERIFY(!mHolds[1]->Opened());         // item 3 never read
        QVERIFY(!HasThumbnail(mItems[3]));
        const auto lines = capture.Lines();
        int warnings = 0;
        for (const auto& line : lines)
            if (line.message == "Error when load image, broken.jpg.") {
                ++warnings;
                QCOMPARE(line.level, QString("WARN"));
                QCOMPARE(line.category, QString("kelMediaInfo"));
                QCOMPARE(line.thread, QString("kelThumbnailLoadThread"));
            }
        QCOMPARE(warnings, 1);
    }

    void wholePassEndsByItself()
    {
        for (int i = 0; i < 5; ++i) {
            const QString name = QString("p%1.jpg").arg(i);
            QVERIFY(WriteFile(name, Jpeg(Quadrants(QSize(300 + 10 * i, 200)))));
            mItems.append(NewMediaItem(name));
        }
        kelThumbnailLoadThread thread(&mItems);
        thread.start(QThread::LowPriority);
        QVERIFY(thread.wait(60000));
        for (kelMediaInfo* item : mItems)
            QVERIFY(HasThumbnail(item));
    }

    // A package naming a pipe or a device must neither stall a loader thread
    // nor keep the player from exiting (the joins have no time limit).
    void specialFilesNeitherBlockNorHoldTheExit()
    {
        QVERIFY(::mkfifo("pipe.jpg", 0600) == 0);
        QVERIFY(QFile::link("/dev/zero", "zero.png"));
        QVERIFY(WriteFile("good.jpg", mJpeg));
        for (const char* name : {"pipe.jpg", "zero.png", "good.jpg"})
            mItems.append(NewMediaItem(name));
        kelLogCapture capture;
        auto* thumbnails = new kelThumbnailLoadThread(&mItems);
        auto* distinct = new kelDistinctImageLoadThread(&mItems);
        thumbnails->start(QThread::LowPriority);
        distinct->start(QThread::LowestPriority);
        distinct->LoadDistinctImage(0);
        const bool passEnded = thumbnails->wait(60000);
        distinct->LoadDistinctImage(1);
        distinct->LoadDistinctImage(2);
        QTRY_VERIFY_WITH_TIMEOUT(HasDistinct(mItems[2]) || !passEnded, 60000);
        // The exit's order: stop both, then the joining destructors.
        distinct->stop();
        thumbnails->stop();
        const bool distinctEnded = distinct->wait(60000);
        if (!passEnded || !distinctEnded) {
            // Let a reader stuck on the pipe go, so that the case can end.
            const int fd = ::open("pipe.jpg", O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
        delete distinct;
        delete thumbnails;
        QVERIFY2(passEnded && distinctEnded, "a loader thread blocked on a special file");
        QVERIFY(HasThumbnail(mItems[2]));
        QVERIFY(!HasThumbnail(mItems[0]) && !HasThumbnail(mItems[1]));
        QCOMPARE(capture.Count("Error when load image, pipe.jpg.", "WARN"), 1);
        QCOMPARE(capture.Count("Error when load image, zero.png.", "WARN"), 1);
    }

    void distinctThreadLogsUnderItsName()
    {
        mItems.append(NewMediaItem("nothing-here.png"));
        kelLogCapture capture;
        kelDistinctImageLoadThread thread(&mItems);
        thread.start(QThread::LowestPriority);
        thread.LoadDistinctImage(0);
        QTRY_VERIFY_WITH_TIMEOUT(capture.Contains("Error when load image, nothing-here.png.", "WARN"), 30000);
        QCOMPARE(capture.Lines().first().thread, QString("kelDistinctImageLoadThread"));
    }

    // Two workers of one pass reach the same item at once (the list names it
    // twice): one decodes while the other waits for the item's lock, the
    // render thread never waits, and the item is decoded once.
    void twoWorkersRaceForOneItem()
    {
        MakeHeldItems(1);
        QList<kelMediaInfo*> twice{mItems[0], mItems[0]};
        kelThumbnailLoadThread thread(&twice);
        thread.SetWorkerCount(2);
        thread.start(QThread::LowPriority);
        QVERIFY(mHolds[0]->WaitForReader());
        QVERIFY(!HasThumbnail(mItems[0])); // no lock taken while the decode runs
        mHolds[0]->Release();
        QVERIFY(thread.wait(60000));
        QVERIFY(HasThumbnail(mItems[0]));
        QCOMPARE(thread.DecodeCount(), 1);
        QCOMPARE(thread.FinishedCount(), 2);
    }

    // The same race on the item alone: the worker that comes second finds the
    // thumbnail prepared, and nothing shows until it is published.
    void secondPreparationFindsTheItemPrepared()
    {
        MakeHeldItems(1);
        kelMediaInfo* item = mItems[0];
        std::atomic<int> first{-1}, second{-1};
        std::thread a([&] {
            kelThumbnailCache::Entry entry;
            first = item->PrepareThumbnail(nullptr, entry);
        });
        QVERIFY(mHolds[0]->WaitForReader());
        std::thread b([&] {
            kelThumbnailCache::Entry entry;
            second = item->PrepareThumbnail(nullptr, entry);
        });
        mHolds[0]->Release();
        a.join();
        b.join();
        QCOMPARE(first.load(), int(kelMediaInfo::ThumbnailDecoded));
        QCOMPARE(second.load(), int(kelMediaInfo::ThumbnailWasReady));
        QVERIFY(!HasThumbnail(item));
        item->PublishThumbnail();
        QVERIFY(HasThumbnail(item));
    }

    // A worker that finishes a later item first keeps its thumbnail back
    // until the earlier one shows: the wall fills front to back.
    void twoWorkersShowThumbnailsInOrder()
    {
        MakeHeldItems(4);
        kelThumbnailLoadThread thread(&mItems);
        thread.SetWorkerCount(2);
        thread.start(QThread::LowPriority);
        QVERIFY(mHolds[0]->WaitForReader());
        QVERIFY(mHolds[1]->WaitForReader()); // both workers decode
        mHolds[1]->Release();
        QVERIFY(mHolds[2]->WaitForReader()); // item 1 is done, its worker went on
        QVERIFY(!HasThumbnail(mItems[1]));
        QCOMPARE(thread.FinishedCount(), 0);
        mHolds[0]->Release();
        QTRY_VERIFY_WITH_TIMEOUT(HasThumbnail(mItems[0]) && HasThumbnail(mItems[1]), 60000);
        mHolds[2]->Release();
        mHolds[3]->Release();
        QVERIFY(thread.wait(60000));
        for (kelMediaInfo* item : mItems)
            QVERIFY(HasThumbnail(item));
        QCOMPARE(thread.DecodeCount(), 4);
    }

    // Extra workers take nothing while the pass is held (the first frame, a
    // focus picture): the first worker alone goes on.
    void extraWorkersWaitWhileHeld_data()
    {
        QTest::addColumn<bool>("byFocus");
        QTest::newRow("held until released") << false;
        QTest::newRow("held while the focus decodes") << true;
    }
    void extraWorkersWaitWhileHeld()
    {
        QFETCH(bool, byFocus);
        MakeHeldItems(4);
        kelThumbnailLoadThread thumbnails(&mItems);
        thumbnails.SetWorkerCount(2);
        kelDistinctImageLoadThread distinct(&mItems);
        distinct.SetThumbnailLoadThread(&thumbnails);
        if (byFocus) {
            distinct.start(QThread::LowestPriority);
            distinct.LoadDistinctImage(3);
            QVERIFY(mHolds[3]->WaitForReader()); // the focus decodes
        } else {
            thumbnails.HoldExtraWorkers();
        }
        thumbnails.start(QThread::LowPriority);
        QVERIFY(mHolds[0]->WaitForReader());
        QVERIFY(!mHolds[1]->WaitForReader(500)); // the extra worker waits
        if (byFocus) {
            mHolds[3]->Release();
            QTRY_VERIFY_WITH_TIMEOUT(HasDistinct(mItems[3]), 60000);
        } else {
            thumbnails.ReleaseExtraWorkers();
        }
        QVERIFY(mHolds[1]->WaitForReader()); // item 0 is still held: the extra worker took item 1
        mHolds[0]->Release();
        mHolds[1]->Release();
        mHolds[2]->Release();
        mHolds[3]->Release();
        QVERIFY(thumbnails.wait(60000));
        for (kelMediaInfo* item : mItems)
            QVERIFY(HasThumbnail(item));
        distinct.stop();
        QVERIFY(distinct.wait(60000));
    }
};

QTEST_MAIN(tst_LoadThreads)
#include "test_loadthreads.moc"
