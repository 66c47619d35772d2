// Time to take in a burst of new pictures on a live folder (-path DIR
// -watch): 500 (or argv[1]) JPEGs of 1600 x 1200 are copied into the watched
// folder at once, as a card reader's dump would. Measured on the main thread,
// with the real watch, media loader and thumbnail workers (no GL):
// - until every new picture is in the wall's list,
// - until every thumbnail is ready,
// - the longest gap of a 10 ms timer on the main thread meanwhile (how long
//   the wall's thread was kept from its frames and input).
// Usage: bench_livefolder [count] [--polling]

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "kelfolderwatch.h"
#include "kelmediainfo.h"
#include "kelmedialoader.h"
#include "kelthumbnailloadthread.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const int count = argc > 1 && QByteArray(argv[1]).toInt() > 0 ? QByteArray(argv[1]).toInt() : 500;

    QTemporaryDir staging;
    QTemporaryDir watched;
    QImage picture(1600, 1200, QImage::Format_RGB32);
    for (int i = 0; i < count; ++i) {
        picture.fill(QColor::fromHsv((i * 37) % 360, 200, 200));
        QPainter(&picture).drawText(100, 100, QString::number(i));
        picture.save(staging.filePath(QString("p%1.jpg").arg(i, 4, 10, QChar('0'))), "JPEG", 85);
    }

    if (!kelMediaLoader::Initialize({"kelvora", "-path", watched.path(), "-watch"}))
        return 1;
    kelMediaLoader* loader = kelMediaLoader::Instance();
    kelMediaLoader::Start();
    kelMediaLoader::FirstFrameShown();
    if (!loader->GetFolderWatch())
        return 1;

    QElapsedTimer clock;
    qint64 listedMs = -1, thumbnailsMs = -1, lastTick = 0, longestGap = 0, lastTickBefore = 0;
    int batches = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = qMax(longestGap, now - lastTick);
        lastTick = now;
        if (std::getenv("KEL_BENCH_TRACE") && now / 1000 != lastTickBefore / 1000)
            std::printf("%lld ms: %d listed, %d shown\n", static_cast<long long>(now), int(loader->GetItems().size()),
                        loader->GetThumbnailLoadThread()->FinishedCount());
        lastTickBefore = now;
        if (listedMs < 0 && loader->GetItems().size() >= count)
            listedMs = now;
        if (listedMs >= 0 && thumbnailsMs < 0 && loader->GetThumbnailLoadThread()->IsIdle()) {
            thumbnailsMs = now;
            app.quit();
        }
    });
    QObject::connect(loader, &kelMediaLoader::OnItemsChanged, [&] { ++batches; });
    QTimer::singleShot(200, [&] {
        clock.start();
        tick.start();
        for (int i = 0; i < count; ++i) {
            const QString name = QString("p%1.jpg").arg(i, 4, 10, QChar('0'));
            QFile::copy(staging.filePath(name), watched.filePath(name));
        }
        std::printf("copied %d files in %lld ms\n", count, static_cast<long long>(clock.elapsed()));
        // The copy held this thread itself; the gaps that count come after.
        lastTick = clock.elapsed();
        longestGap = 0;
    });
    app.exec();
    kelMediaLoader::Stop();
    std::printf("%d pictures: in the wall's list after %lld ms (%d batches), thumbnails after %lld ms, "
                "longest main-thread gap after the copy %lld ms\n",
                count, static_cast<long long>(listedMs), batches, static_cast<long long>(thumbnailsMs),
                static_cast<long long>(longestGap));
    kelMediaLoader::Finalize();
    return 0;
}
