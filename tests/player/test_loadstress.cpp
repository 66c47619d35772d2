/*
 * Runs the thumbnail loader, the distinct image loader and a polling consumer at once over one
 * list of 48 items, four of them unreadable. The main thread fires random distinct requests
 * meanwhile; the consumer takes and frees what the loaders publish and checks its size and format.
 * The three threads share the items by raw pointer, so the items are deleted only after each
 * thread has been waited for. The consumer's results are atomic where the main thread polls them
 * and plain where it reads them after the join.
 */
#include <QtTest>
#include <QRandomGenerator>
#include <atomic>

#include "keldistinctimageloadthread.h"
#include "kelmediainfo.h"
#include "kelthumbnailloadthread.h"
#include "keltestitems.h"
#include "keltestpictures.h"

using namespace kelTestPictures;

namespace {

// Does with the items what the render thread's drawers do: takes each
// thumbnail once, takes every distinct image that turns up, frees at once.
class kelRenderLike : public QThread
{
public:
    explicit kelRenderLike(const QList<kelMediaInfo*>& items)
        : mItems(items), mThumbnails(items.size()), mStop(false), mThumbnailCount(0), mDistinctTaken(0), mBadSizes(0)
    {
    }
    void Stop() { mStop = true; }
    int ThumbnailCount() const { return mThumbnailCount; }
    std::atomic<int>& DistinctTaken() { return mDistinctTaken; }
    // Once the thread has ended.
    int BadSizes() const { return mBadSizes; }
    const QVector<QSize>& Thumbnails() const { return mThumbnails; }

protected:
    void run() override
    {
        while (!mStop) {
            for (int i = 0; i < mItems.size(); ++i) {
                QImage image;
                QSize size;
                // An invalid QSize, the default, marks a thumbnail not yet taken; once a size is
                // stored the item is not asked again, so the count rises at most once per item.
                if (!mThumbnails[i].isValid() && mItems[i]->GetThumbnailTexture(image, size)) {
                    mThumbnails[i] = size;
                    ++mThumbnailCount;
                    mItems[i]->FreeThumbnailTexture();
                    CheckTexture(image, size, QSize(200, 150));
                }
                if (mItems[i]->GetDistinctTexture(image, size)) {
                    mItems[i]->FreeDistinctTexture();
                    CheckTexture(image, size, QSize(640, 480));
                    ++mDistinctTaken;
                }
            }
            QThread::usleep(500);
        }
    }

private:
    void CheckTexture(const QImage& image, const QSize& size, const QSize& box)
    {
        // The reported size must lie inside the box and touch it on at least one side: for
        // 200x150, 200x120 passes and 190x140 fails.
        const bool fits = size.width() <= box.width() && size.height() <= box.height() &&
                          (size.width() == box.width() || size.height() == box.height());
        // A power of two shares no bit with its predecessor: 256 & 255 is 0, 200 & 199 is not. The
        // test for > 0 is needed because 0 would pass the bit test.
        const bool powerOfTwo = image.width() > 0 && (image.width() & (image.width() - 1)) == 0 &&
                                image.height() > 0 && (image.height() & (image.height() - 1)) == 0;
        if (!fits || !powerOfTwo || image.format() != QImage::Format_ARGB32_Premultiplied)
            ++mBadSizes;
    }

    QList<kelMediaInfo*> mItems;
    QVector<QSize> mThumbnails;
    std::atomic<bool> mStop;
    std::atomic<int> mThumbnailCount;
    std::atomic<int> mDistinctTaken;
    int mBadSizes;
};

} // namespace

// Both loader threads and a render-like thread on the same items, with
// distinct requests coming in all the time. Built with ThreadSanitizer too.
class tst_LoadStress : public QObject
{
    Q_OBJECT
private slots:
    void loadersAndRenderTogether()
    {
        QList<kelMediaInfo*> items;
        int good = 0;
        for (int i = 0; i < 48; ++i) {
            const QString name = QString("s%1.%2").arg(i).arg(i % 8 == 7 ? "png" : "jpg");
            // Hits 5, 17, 29 and 41, which leaves 44 good items.
            if (i % 12 == 5) {
                WriteFile(name, "not a picture"); // fails every time
            } else {
                // From 320x240 up to at most 616x378, below 640x480 both ways, so a distinct image
                // reported at its source size would count as bad.
                const QSize size(320 + 37 * (i % 9), 240 + 23 * (i % 7));
                const QImage picture = Quadrants(size);
                if (name.endsWith("png"))
                    picture.save(name);
                else
                    WriteFile(name, Jpeg(picture, 80, i % 4 == 1 ? 6 : 0));
                ++good;
            }
            items.append(NewMediaItem(name));
        }

        kelThumbnailLoadThread thumbnails(&items);
        kelDistinctImageLoadThread distinct(&items);
        kelRenderLike render(items);
        render.start();
        thumbnails.start(QThread::LowPriority);
        distinct.start(QThread::LowestPriority);

        // Focus changes from the main thread, quick and slow, over the list.
        QRandomGenerator random(42);
        for (int round = 0; round < 400; ++round) {
            distinct.LoadDistinctImage(int(random.bounded(items.size())));
            QThread::usleep(random.bounded(3000));
        }
        QTRY_COMPARE_WITH_TIMEOUT(render.ThumbnailCount(), good, 120000);
        // No exact number can be expected here: requests may name an unreadable item or be
        // replaced by a newer one.
        QTRY_VERIFY_WITH_TIMEOUT(render.DistinctTaken() > 0, 60000);

        // Shut down as the player does: stop requests, then the destructors join.
        distinct.stop();
        thumbnails.stop();
        QVERIFY(distinct.wait(60000));
        QVERIFY(thumbnails.wait(60000));
        render.Stop();
        QVERIFY(render.wait(60000));
        QCOMPARE(render.BadSizes(), 0);
        for (int i = 0; i < items.size(); ++i)
            QCOMPARE(render.Thumbnails()[i].isValid(), i % 12 != 5);
        qDeleteAll(items);
    }
};

QTEST_MAIN(tst_LoadStress)
#include "test_loadstress.moc"
