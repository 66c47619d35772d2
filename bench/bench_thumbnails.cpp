// Start-up of the thumbnail pass: how long the thumbnail thread takes until
// every item of a package has its thumbnail, on a first start (nothing cached)
// and on a second start of the same package (the desktop's thumbnail cache
// filled by the first, where the build has one).
//
//   bench_thumbnails [--count N] [--distinct D] [--size WxH] [--workers W]
//
// The package has N photo-like JPEGs (default 500, 2048 x 1536): D different
// pictures (default 10) copied under N names, so that making them stays quick
// while every item is a file of its own to decode (or to find in the cache).
// The cache lives in a temporary $XDG_CACHE_HOME. Each start is a fresh list
// of items and a fresh thread, as in a new player process; the page cache is
// warm for both (the files were just written). W workers (default: one per
// core) share the pass; the time reported is until the last thumbnail was
// ready, and the cache entries (written by a thread of idle priority) are
// all written before the second start.
#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

#include "benchmediaitem.h"
#include "benchphotolike.h"
#include "kelmediainfo.h"
#include "kelthumbnailloadthread.h"

namespace {

// One start: fresh items, one thumbnail pass with the given number of
// workers; seconds until the last thumbnail was ready (pass) and until the
// thread ended, its cache entries written (all).
double Start(const QStringList& files, int workers, int& ready, double& all)
{
    QList<kelMediaInfo*> items;
    for (const QString& file : files)
        items.append(NewItem(file));
    QElapsedTimer timer;
    timer.start();
    kelThumbnailLoadThread thread(&items);
    thread.SetWorkerCount(workers);
    thread.start(QThread::LowPriority);
    thread.wait();
    all = timer.nsecsElapsed() / 1e9;
    const double seconds = thread.PassMs() / 1e3;
    ready = 0;
    for (kelMediaInfo* item : items) {
        QImage image;
        QSize size;
        ready += item->GetThumbnailTexture(image, size) ? 1 : 0;
    }
    qDeleteAll(items);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    int count = 500, distinct = 10, workers = QThread::idealThreadCount();
    QSize size(2048, 1536);
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--count")
            count = args[++i].toInt();
        else if (args[i] == "--workers")
            workers = args[++i].toInt();
        else if (args[i] == "--distinct")
            distinct = args[++i].toInt();
        else if (args[i] == "--size") {
            const QStringList wh = args[++i].split('x');
            size = QSize(wh.value(0).toInt(), wh.value(1).toInt());
        }
    }
    QTemporaryDir dir;
    const QString cacheHome = dir.filePath("cache");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome));
    QStringList files;
    for (int i = 0; i < distinct && i < count; ++i) {
        const QString name = dir.filePath(QString("photo_%1.jpg").arg(i, 4, 10, QChar('0')));
        QImageWriter writer(name, "jpeg");
        writer.setQuality(90);
        if (!writer.write(PhotoLike(size, quint32(i + 1)))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            return 1;
        }
        files << name;
    }
    for (int i = files.size(); i < count; ++i) {
        const QString name = dir.filePath(QString("photo_%1.jpg").arg(i, 4, 10, QChar('0')));
        if (!QFile::copy(files[i % distinct], name))
            return 1;
        files << name;
    }
    std::printf("%d photos of %d x %d (%d different), %d workers, cache in %s\n", count, size.width(), size.height(),
                distinct, workers, qPrintable(cacheHome));
    int ready = 0;
    double all = 0;
    const double first = Start(files, workers, ready, all);
    std::printf("first start:  all thumbnails after %.2f s (%d of %d ready), entries written after %.2f s\n", first,
                ready, count, all);
    const double second = Start(files, workers, ready, all);
    std::printf("second start: all thumbnails after %.2f s (%d of %d ready)\n", second, ready, count);
    const QDir large(cacheHome + "/thumbnails/large");
    std::printf("cache entries: %d\n", large.exists() ? int(large.entryList(QDir::Files).size()) : 0);
    return 0;
}
