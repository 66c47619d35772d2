// What reading a picture's own title costs, per picture and per type: the
// metadata reader alone, and the whole caption step of the thumbnail thread
// (reading plus drawing the new caption texture), with the file in the page
// cache ("warm") and dropped from it before each read ("cold", the file's own
// pages only, through posix_fadvise). For scale: building the list of a
// folder of N such pictures, which is all that stands before the first frame
// (the titles are read later, in the thumbnail thread).
//
//   bench_titles [--count N] [--repeat R] [--size WxH]
//
// N pictures per kind (default 200), R passes (default 5, the median is
// printed), photo-like content of the given size (default 2048 x 1536).
#include "benchpictureargs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <exiv2/exiv2.hpp>
#include <fcntl.h>
#include <unistd.h>

#include "benchphotolike.h"
#include "kelmediainfo.h"
#include "kelmedialoader.h"
#include "kelpicturetitle.h"

namespace {

// The metadata a camera and a photo manager leave: an EXIF block with the
// usual tags, IPTC and an XMP packet with a title.
bool AddMetadata(const QString& path, bool title)
{
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        exif["Exif.Image.Make"] = "Camera maker";
        exif["Exif.Image.Model"] = "Model 12";
        exif["Exif.Image.DateTime"] = "2024:05:01 10:11:12";
        exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
        exif["Exif.Photo.FNumber"] = Exiv2::URational(56, 10);
        exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(200);
        exif["Exif.Photo.FocalLength"] = Exiv2::URational(35, 1);
        exif["Exif.Photo.UserComment"] = "charset=Ascii some comment";
        exif["Exif.GPSInfo.GPSLatitude"] = "47/1 30/1 0/1";
        if (title) {
            image->xmpData()["Xmp.dc.title"] = "lang=x-default A title from the photo manager";
            image->xmpData()["Xmp.dc.creator"] = "Someone";
            image->iptcData()["Iptc.Application2.Caption"] = "An IPTC caption";
            image->iptcData()["Iptc.Application2.Keywords"] = "holiday";
        }
        image->writeMetadata();
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), e.what());
        return false;
    }
}

void DropFromCache(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Milliseconds per picture, median over the passes.
template <typename Work> double PerPicture(const QStringList& files, int repeat, bool cold, Work work)
{
    std::vector<double> passes;
    for (int r = 0; r < repeat; ++r) {
        double total = 0;
        for (const QString& file : files) {
            if (cold)
                DropFromCache(file);
            QElapsedTimer timer;
            timer.start();
            work(file);
            total += timer.nsecsElapsed() / 1e6;
        }
        passes.push_back(total / files.size());
    }
    return Median(passes);
}

QStringList MakeKind(const QString& folder, const char* format, const QString& ext, int count, const QSize& size,
                     int metadata)
{
    QDir().mkpath(folder);
    const QString first = folder + "/p_0000." + ext;
    QImageWriter writer(first, format);
    writer.setQuality(90);
    if (!writer.write(PhotoLike(size, 7)))
        return {};
    if (metadata > 0 && !AddMetadata(first, metadata > 1))
        return {};
    QStringList files{first};
    for (int i = 1; i < count; ++i) {
        const QString name = folder + QString("/p_%1.").arg(i, 4, 10, QChar('0')) + ext;
        if (!QFile::copy(first, name))
            return {};
        files << name;
    }
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    kelBenchPictureArgs options{200, 5};
    options.Read(app.arguments());
    const int count = options.count, repeat = options.repeat;
    const QSize size = options.size;
    QTemporaryDir dir;
    struct Kind {
        const char* label;
        const char* format;
        const char* ext;
        int metadata; // 0 none, 1 camera EXIF, 2 EXIF + IPTC + XMP title
    };
    const Kind kinds[] = {{"JPEG, no metadata", "jpeg", "jpg", 0},
                          {"JPEG, camera EXIF, no title", "jpeg", "jpg", 1},
                          {"JPEG, EXIF + IPTC + XMP title", "jpeg", "jpg", 2},
                          {"PNG, EXIF + IPTC + XMP title", "png", "png", 2},
                          {"WebP, EXIF + XMP title", "webp", "webp", 2},
                          {"TIFF, EXIF + IPTC + XMP title", "tiff", "tif", 2}};
    std::printf("%d pictures of %d x %d per kind, median of %d passes; ms per picture\n", count, size.width(),
                size.height(), repeat);
    std::printf("%-32s %8s %10s %10s %12s %12s\n", "kind", "MB", "read warm", "read cold", "caption warm",
                "caption cold");
    int n = 0;
    for (const Kind& kind : kinds) {
        const QString folder = dir.filePath(QString("kind%1").arg(n++));
        const QStringList files = MakeKind(folder, kind.format, kind.ext, count, size, kind.metadata);
        if (files.isEmpty()) {
            std::printf("%-32s (cannot write this type here)\n", kind.label);
            continue;
        }
        const auto read = [](const QString& file) {
            kelPictureTitle title(file);
            title.Read();
        };
        const auto caption = [](const QString& file) {
            kelMediaInfo item;
            item.LoadFromFileInfo(QFileInfo(file));
            item.LoadTitleCaption();
        };
        const double mb = QFileInfo(files.first()).size() / 1e6;
        const double warm = PerPicture(files, repeat, false, read);
        const double cold = PerPicture(files, repeat, true, read);
        // The caption step also pays for the item's own first caption texture.
        const double captionWarm = PerPicture(files, repeat, false, caption);
        const double captionCold = PerPicture(files, repeat, true, caption);
        std::printf("%-32s %8.2f %10.3f %10.3f %12.3f %12.3f\n", kind.label, mb, warm, cold, captionWarm,
                    captionCold);
    }

    // Before the first frame: the list of a folder (the first kind's pictures).
    std::vector<double> lists;
    for (int r = 0; r < repeat; ++r) {
        QElapsedTimer timer;
        timer.start();
        kelMediaLoader::Initialize({"kelvora", "-path", dir.filePath("kind2")});
        lists.push_back(timer.nsecsElapsed() / 1e6);
        kelMediaLoader::Finalize();
    }
    std::printf("folder list of %d pictures (before the first frame): %.1f ms, %.3f ms per picture\n", count,
                Median(lists), Median(lists) / count);
    return 0;
}
