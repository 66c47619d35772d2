#include <QtTest>
#include <memory>

#include "keldistinctimageloadthread.h"
#include "kellogcapture.h"
#include "kelmediainfo.h"
#include "kelpipefeeder.h"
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
// is a named pipe, so a decode waits until the test feeds it, and a file that
// is never opened shows that its item was never loaded.
class tst_LoadThreads : public QObject
{
    Q_OBJECT
    QString mHome;
    QByteArray mJpeg;
    QList<kelMediaInfo*> mItems;
    std::vector<std::unique_ptr<kelPipeFeeder>> mPipes;

    void MakePipeItems(int count)
    {
        for (int i = 0; i < count; ++i) {
            mPipes.emplace_back(new kelPipeFeeder(QString("item%1.jpg").arg(i)));
            QVERIFY(mPipes.back()->IsValid());
            mItems.append(NewMediaItem(mPipes.back()->Path()));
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
    // Threads are gone by now (each case deletes its own); then the pipes
    // (which release any reader still waiting) and the items.
    void cleanup()
    {
        mPipes.clear();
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
        MakePipeItems(6);
        kelDistinctImageLoadThread thread(&mItems);
        thread.start(QThread::LowestPriority);
        thread.LoadDistinctImage(2);
        QVERIFY(mPipes[2]->WaitForReader()); // item 2 is loading now
        thread.LoadDistinctImage(3);
        thread.LoadDistinctImage(4);
        thread.LoadDistinctImage(5);
        QVERIFY(mPipes[2]->Feed(mJpeg));
        QVERIFY2(mPipes[5]->Feed(mJpeg), "item 5 was not the next load");
        QTRY_VERIFY_WITH_TIMEOUT(HasDistinct(mItems[5]), 60000);
        QVERIFY(HasDistinct(mItems[2]));
        // The thread is idle now; items 3 and 4 were never opened.
        QVERIFY(!mPipes[3]->ProbeReader());
        QVERIFY(!mPipes[4]->ProbeReader());
        QVERIFY(!HasDistinct(mItems[3]) && !HasDistinct(mItems[4]));
        thread.stop();
        QVERIFY(thread.wait(60000));
    }

    void requestForTheItemUnderWay()
    {
        MakePipeItems(1);
        kelDistinctImageLoadThread thread(&mItems);
        thread.start(QThread::LowestPriority);
        thread.LoadDistinctImage(0);
        QVERIFY(mPipes[0]->WaitForReader());
        thread.LoadDistinctImage(0); // served after this load: finds the image ready
        QVERIFY(mPipes[0]->Feed(mJpeg));
        QTRY_VERIFY_WITH_TIMEOUT(HasDistinct(mItems[0]), 60000);
        // Taken and freed by the render thread: a new request loads again.
        mItems[0]->FreeDistinctTexture();
        thread.LoadDistinctImage(0);
        QVERIFY(mPipes[0]->Feed(mJpeg));
        QTRY_VERIFY_WITH_TIMEOUT(HasDistinct(mItems[0]), 60000);
    }

    void stopDuringALoadEndsAfterIt()
    {
        MakePipeItems(2);
        kelDistinctImageLoadThread thread(&mItems);
        thread.start(QThread::LowestPriority);
        thread.LoadDistinctImage(0);
        QVERIFY(mPipes[0]->WaitForReader());
        thread.LoadDistinctImage(1);
        thread.stop();
        QVERIFY(!thread.isFinished());
        QVERIFY(mPipes[0]->Feed(mJpeg));
        QVERIFY(thread.wait(60000));
        QVERIFY(HasDistinct(mItems[0]));   // the load under way was completed
        QVERIFY(!mPipes[1]->ProbeReader()); // the pending request was not served
    }

    void destructorJoinsAfterTheLoad()
    {
        MakePipeItems(1);
        auto* thread = new kelDistinctImageLoadThread(&mItems);
        thread->start(QThread::LowestPriority);
        thread->LoadDistinctImage(0);
        const int scanStart = mJpeg.indexOf(QByteArray("\xFF\xDA", 2));
        QVERIFY(mPipes[0]->FeedPart(mJpeg.left(scanStart + 1000)));
        // The rest arrives while the destructor waits.
        QVERIFY(mPipes[0]->Feed(mJpeg.mid(scanStart + 1000)));
        delete thread;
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
        MakePipeItems(2);                      // items 2 and 3
        kelLogCapture capture;
        kelThumbnailLoadThread thread(&mItems);
        thread.start(QThread::LowPriority);
        QVERIFY(mPipes[0]->WaitForReader());   // item 2 is loading
        QVERIFY(HasThumbnail(mItems[0]));
        thread.stop();
        QVERIFY(mPipes[0]->Feed(mJpeg));
        QVERIFY(thread.wait(60000));
        QVERIFY(HasThumbnail(mItems[2]));      // finished before stopping
        QVERIFY(!mPipes[1]->ProbeReader());    // item 3 never read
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
};

QTEST_MAIN(tst_LoadThreads)
#include "test_loadthreads.moc"
