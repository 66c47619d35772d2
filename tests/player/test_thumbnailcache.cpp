/*
 * Runs the thumbnail thread over four small generated pictures and tells from its decode and
 * cache-read counts, and from the files on disk, where each thumbnail came from. Most tests fill
 * the cache with one pass, alter a picture or an entry, then run further passes over new items, so
 * that only the disk carries anything from one pass to the next. Each test works in a folder of
 * its own, with XDG_CACHE_HOME set to a path inside it before the first pass. The last two tests
 * drive the cache writer and a single item directly, without the thread.
 */
#include <QtTest>
#include <QCryptographicHash>
#include <QImageReader>
#include <QUrl>
#include <sys/stat.h>
#include <utime.h>

#include "kellogcapture.h"
#include "kelmediainfo.h"
#include "kelthumbnailcache.h"
#include "kelthumbnailcachewriter.h"
#include "kelthumbnailloadthread.h"
#include "keltestitems.h"
#include "keltestpictures.h"

using namespace kelTestPictures;

namespace {

// The mask drops the file type bits, so a folder of mode 040700 gives 0700. A path that cannot be
// examined gives -1, which equals no expected mode.
int Mode(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Works out the entry's path without asking the cache: the MD5 of the encoded file URI, in hex. A
// relative name is resolved against the current folder, so it must be called while the test's
// folder is current.
QString EntryOf(const QString& cacheHome, const QString& file)
{
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toEncoded();
    return cacheHome + "/thumbnails/large/" +
           QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) + ".png";
}

} // namespace

// Thumbnails kept in the desktop's thumbnail cache under the test's own HOME:
// the second start reads them instead of the pictures; a changed picture, a
// broken entry and a cache that cannot be written are all handled.
class tst_ThumbnailCache : public QObject
{
    Q_OBJECT
    QString mHome;
    QString mCacheHome;
    // The order matters: tests use index 0 to 2 for the photos and 3 for the small PNG, and
    // results are compared by the same index.
    QStringList mFiles;
    // Owned here. The thread works on this very list, so the items may be deleted only once it has
    // finished.
    QList<kelMediaInfo*> mItems;

    // One pass of the thumbnail thread over fresh items for mFiles.
    void Pass(int& decodes, int& cacheReads, QList<QImage>* textures = nullptr, QList<QSize>* sizes = nullptr,
              int workers = 1)
    {
        qDeleteAll(mItems);
        mItems.clear();
        for (const QString& file : mFiles)
            mItems.append(NewMediaItem(file));
        kelThumbnailLoadThread thread(&mItems);
        thread.SetWorkerCount(workers);
        thread.start(QThread::LowPriority);
        // The counts and thumbnails are read only after the thread has ended; running past two
        // minutes fails the test.
        QVERIFY(thread.wait(120000));
        decodes = thread.DecodeCount();
        cacheReads = thread.CacheReadCount();
        for (kelMediaInfo* item : mItems) {
            QImage image;
            QSize size;
            // Every item must have a thumbnail whatever its source, so each pass also checks that
            // no picture was lost.
            QVERIFY(item->GetThumbnailTexture(image, size));
            if (textures)
                textures->append(image);
            if (sizes)
                sizes->append(size);
        }
    }

    void WritePictures()
    {
        mFiles.clear();
        const QList<QSize> sizes{QSize(1600, 1200), QSize(1200, 1800), QSize(640, 400)};
        for (int i = 0; i < sizes.size(); ++i) {
            // The space becomes %20 in the URI, so the encoding that goes into the entry's name
            // and its Thumb::URI is tested too.
            const QString name = QDir::current().filePath(QString("photo %1.jpg").arg(i));
            QVERIFY(WriteFile(name, Jpeg(PhotoLike(sizes[i], i + 1))));
            mFiles << name;
        }
        // Smaller than an entry: kept at its own size. And a PNG.
        const QString small = QDir::current().filePath("small.png");
        QVERIFY(Quadrants(QSize(120, 90)).save(small));
        mFiles << small;
    }

private slots:
    // Taken before init() first changes the current folder; the case folders are built on it and
    // cleanup() returns to it.
    void initTestCase() { mHome = QDir::currentPath(); }
    // Runs before every data row, so the counter gives each row an empty cache. The current folder
    // must be set before WritePictures(), which writes into it.
    void init()
    {
        static int n = 0;
        const QString folder = mHome + QString("/case_%1").arg(++n);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir::setCurrent(folder));
        mCacheHome = folder + "/cache";
        qputenv("XDG_CACHE_HOME", QFile::encodeName(mCacheHome));
        WritePictures();
    }
    void cleanup()
    {
        qDeleteAll(mItems);
        mItems.clear();
        QDir::setCurrent(mHome);
    }

    // With one worker per core the entries are written by the cache's own
    // writer thread; the next start finds every one of them.
    void secondStartReadsTheCache_data()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("one worker") << 1;
        QTest::newRow("two workers") << 2;
    }
    void secondStartReadsTheCache()
    {
        QFETCH(int, workers);
        // No pass can count -1, so a first pass that gives up early cannot match an expected count
        // by chance.
        int decodes = -1, reads = -1;
        QList<QImage> first, second;
        QList<QSize> firstSizes, secondSizes;
        Pass(decodes, reads, &first, &firstSizes, workers);
        QCOMPARE(decodes, 4);
        QCOMPARE(reads, 0);
        QCOMPARE(Mode(mCacheHome), 0700);
        QCOMPARE(Mode(mCacheHome + "/thumbnails"), 0700);
        QCOMPARE(Mode(mCacheHome + "/thumbnails/large"), 0700);
        QCOMPARE(QDir(mCacheHome + "/thumbnails/large").entryList(QDir::Files).size(), 4);
        // Entries fit into 256x256 with the ratio kept: 1600x1200 is scaled by 0.16 to 256x192,
        // and 1200x1800 is bound by its height, 1200 * 256 / 1800 = 170.67, giving 170x256. The
        // 120x90 picture is not enlarged.
        const QList<QSize> entrySizes{QSize(256, 192), QSize(170, 256), QSize(256, 160), QSize(120, 90)};
        for (int i = 0; i < mFiles.size(); ++i) {
            const QString entry = EntryOf(mCacheHome, mFiles[i]);
            QVERIFY2(QFileInfo(entry).isFile(), qPrintable(entry));
            QCOMPARE(Mode(entry), 0600);
            QImageReader reader(entry);
            QCOMPARE(reader.format(), QByteArray("png"));
            QCOMPARE(reader.size(), entrySizes[i]);
            const QImage image = reader.read();
            QCOMPARE(image.text("Thumb::URI"), QString::fromLatin1(QUrl::fromLocalFile(mFiles[i]).toEncoded()));
            QCOMPARE(image.text("Thumb::MTime"),
                     QString::number(QFileInfo(mFiles[i]).lastModified().toSecsSinceEpoch()));
        }

        Pass(decodes, reads, &second, &secondSizes, workers);
        QCOMPARE(decodes, 0);
        QCOMPARE(reads, 4);
        QCOMPARE(secondSizes, firstSizes);
        // These sizes are the items' own, not the entries': both are 150 high, at the ratio of the
        // picture.
        QCOMPARE(firstSizes[0], QSize(200, 150));
        QCOMPARE(firstSizes[1], QSize(100, 150));
        // A thumbnail made while decoding must equal, pixel for pixel, the one later read from the
        // entry, so a wall looks the same on its first and second start.
        for (int i = 0; i < first.size(); ++i)
            QVERIFY2(second[i] == first[i], qPrintable(QString::number(i)));
    }

    void changedPictureIsDecodedAndRewritten()
    {
        int decodes = -1, reads = -1;
        Pass(decodes, reads);
        QCOMPARE(decodes, 4);
        const QString entry = EntryOf(mCacheHome, mFiles[0]);
        // An hour back rather than forward: a check that only looked for a picture newer than its
        // entry would miss this change. It also differs from the stored whole second without any
        // waiting.
        const qint64 changed = QFileInfo(mFiles[0]).lastModified().toSecsSinceEpoch() - 3600;
        const struct utimbuf times = {time_t(changed), time_t(changed)};
        QCOMPARE(::utime(QFile::encodeName(mFiles[0]).constData(), &times), 0);

        Pass(decodes, reads);
        QCOMPARE(decodes, 1);
        QCOMPARE(reads, 3);
        // The picture's path is unchanged and so is its entry's name; the new time must have
        // replaced the old one in the same file.
        QCOMPARE(QImage(entry).text("Thumb::MTime"), QString::number(changed));
        Pass(decodes, reads);
        QCOMPARE(decodes, 0);
        QCOMPARE(reads, 4);
    }

    void brokenEntryIsIgnoredAndRewritten_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("truncated") << 0;
        QTest::newRow("not a picture") << 1;
        QTest::newRow("another file's entry") << 2;
        QTest::newRow("larger than an entry") << 3;
        QTest::newRow("empty") << 4;
    }
    void brokenEntryIsIgnoredAndRewritten()
    {
        QFETCH(int, kind);
        int decodes = -1, reads = -1;
        QList<QImage> first, again;
        Pass(decodes, reads, &first);
        const QString entry = EntryOf(mCacheHome, mFiles[0]);
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray good = file.readAll();
        file.close();
        // Stays empty for kind 4, which leaves an entry of no bytes.
        QByteArray bad;
        if (kind == 0) {
            bad = good.left(good.size() / 2);
        } else if (kind == 1) {
            bad = QByteArray(2000, 'x');
        } else if (kind == 2) {
            // A readable PNG of an allowed size, but its Thumb::URI names the third picture.
            QFile other(EntryOf(mCacheHome, mFiles[2]));
            QVERIFY(other.open(QIODevice::ReadOnly));
            bad = other.readAll();
        } else if (kind == 3) {
            // URI and time are right here, so it is the size, 300 against a limit of 256, that
            // gives this entry away.
            QImage big(300, 300, QImage::Format_RGB32);
            big.fill(Qt::red);
            big.setText("Thumb::URI", QString::fromLatin1(QUrl::fromLocalFile(mFiles[0]).toEncoded()));
            big.setText("Thumb::MTime", QString::number(QFileInfo(mFiles[0]).lastModified().toSecsSinceEpoch()));
            QBuffer buffer(&bad);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(big.save(&buffer, "png"));
        }
        QVERIFY(WriteFile(entry, bad));

        Pass(decodes, reads, &again);
        QCOMPARE(decodes, 1);
        QCOMPARE(reads, 3);
        QVERIFY(again[0] == first[0]);
        // The size shows that the entry was replaced: the other file's entry is 256x160 and the
        // oversized one 300x300.
        QCOMPARE(QImageReader(entry).size(), QSize(256, 192));
        Pass(decodes, reads);
        QCOMPARE(decodes, 0);
        QCOMPARE(reads, 4);
    }

    // A cache folder that cannot be made: every thumbnail still shows, and
    // the failure is one log line for the whole pass.
    void unwritableCacheIsNoError()
    {
        // A plain file stands where the cache folder should be, so no folder can be made beneath
        // it, whatever rights the user running the test has.
        QVERIFY(WriteFile("not a folder", "x"));
        mCacheHome = QDir::current().filePath("not a folder");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(mCacheHome));
        kelLogCapture capture;
        int decodes = -1, reads = -1;
        Pass(decodes, reads);
        QCOMPARE(decodes, 4);
        QCOMPARE(reads, 0);
        int lines = 0;
        for (const auto& line : capture.Lines()) {
            QVERIFY2(line.level != "WARN" && line.level != "ERROR", qPrintable(capture.Dump()));
            if (line.category == "kelThumbnailCache")
                ++lines;
        }
        // Four pictures fail to be stored in this pass, yet one line is logged, and the loop above
        // accepts no warning or error from any category.
        QCOMPARE(lines, 1);
        Pass(decodes, reads);
        QCOMPARE(decodes, 4);
    }

    // A worker that finds the writer's queue full writes its entry at once,
    // even while the writer (idle priority: on a busy machine it may not be
    // scheduled for long) is in the middle of a write of its own.
    void aFullQueueNeverWaitsForTheWriter()
    {
        const QString thumbnails = mCacheHome + "/thumbnails";
        kelThumbnailCacheWriter writer{kelThumbnailCache(thumbnails)};
        // Creates the source file if it is missing, so that Describe() has a real file to look at.
        // Its content does not matter, as the image is handed over separately.
        const auto entry = [](const QString& name, const QImage& image) {
            if (!QFileInfo::exists(name))
                WriteFile(name, "picture");
            return kelThumbnailCache::Entry{kelThumbnailCache::Describe(name), image, image.size()};
        };
        // An entry that takes the writer a while: noise does not compress.
        QImage noise(3072, 3072, QImage::Format_ARGB32);
        // Start value of a shift-and-xor generator, giving the same noise in every run. It must
        // not be zero, since zero would stay zero and the image would compress well.
        quint32 x = 2463534242u;
        for (int y = 0; y < noise.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
            for (int i = 0; i < noise.width(); ++i) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                line[i] = x;
            }
        }
        writer.start();
        const QImage small = Quadrants(QSize(64, 48));
        // Built before the big write begins, so that little of the time it takes is spent on
        // preparing files.
        QList<kelThumbnailCache::Entry> queued;
        for (int i = 0; i < kelThumbnailCacheWriter::MaxQueued; ++i)
            queued << entry(QString("queued%1.jpg").arg(i), small);
        const kelThumbnailCache::Entry overflow = entry("overflow.jpg", small);
        writer.Write(entry("big.jpg", noise));
        // Taken: the writer is in its write (a second or so of encoding).
        QTRY_COMPARE_WITH_TIMEOUT(writer.QueuedCount(), 0, 60000);
        for (const kelThumbnailCache::Entry& waiting : queued)
            writer.Write(waiting);
        // A full count also shows that the writer has taken none of these yet and is still busy
        // with the big entry.
        QCOMPARE(writer.QueuedCount(), kelThumbnailCacheWriter::MaxQueued);
        writer.Write(overflow);
        // Looked for straight after Write() returns, so the entry must have been written within
        // that call and not queued.
        QVERIFY(QFileInfo::exists(EntryOf(mCacheHome, "overflow.jpg")));
        QVERIFY2(!QFileInfo::exists(EntryOf(mCacheHome, "big.jpg")), "the worker waited for the writer's own write");
        writer.Finish();
        QVERIFY(writer.wait(300000));
        // The queued entries plus the big one and the overflow: Finish() lets the queue drain
        // first, and the entry written by the calling thread is counted as well.
        QCOMPARE(writer.WriteCount(), kelThumbnailCacheWriter::MaxQueued + 2);
        QVERIFY(QFileInfo::exists(EntryOf(mCacheHome, "big.jpg")));
    }

    // Entries are made only for pictures; a video file's item keeps its mark.
    void videoFilesAreNotLookedUp()
    {
        QVERIFY(WriteFile("clip.avi", "not a picture"));
        kelThumbnailCache cache(mCacheHome + "/thumbnails");
        QScopedPointer<kelMediaInfo> item(NewMediaItem("clip.avi"));
        QCOMPARE(item->LoadThumbnailTexture(nullptr, &cache), kelMediaInfo::ThumbnailFailed);
        // No pass has run in this case's new folder, so the folder would exist only if the lookup
        // or a write had made it.
        QVERIFY(!QFileInfo(mCacheHome + "/thumbnails/large").exists());
    }
};

QTEST_MAIN(tst_ThumbnailCache)
#include "test_thumbnailcache.moc"
