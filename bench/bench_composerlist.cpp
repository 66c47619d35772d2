// The composer's item list with N pictures (default 500): how long the window
// is held up, and how long until every row shows its picture.
//
//   bench_composerlist [--count N] [--size WxH] [--repeat R]
//
// Photo-like JPEGs of the given size (default 2048 x 1536), each carrying an
// XMP title, are made in a temporary folder, with a temporary thumbnail cache.
// Printed, as medians of R passes (default 3):
//  - "titles read on the window thread": reading every title in a row, which
//    is what adding the files held the window for before the reading moved
//    off it;
//  - "add, to a responsive window": from Add until the window's event loop
//    turns again (rows shown, captions are file names);
//  - "add, longest stall": the longest gap between two turns of the event
//    loop until every picture and title is in;
//  - "add, to all pictures and titles": with an empty thumbnail cache;
//  - "open, to all pictures": the saved project opened again, from the cache.
// Needs a display (the test environment's Xvfb).
#include "benchpictureargs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImageWriter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <exiv2/exiv2.hpp>

#include "MainFrm.h"
#include "MediaFileMgr.h"
#include "MediaInfo.h"
#include "MediaInfoList.h"
#include "MediaListPictures.h"
#include "MediaListView.h"
#include "benchphotolike.h"

namespace {

bool AddTitle(const QString& path, int i)
{
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        image->xmpData()["Xmp.dc.title"] = "lang=x-default Picture number " + std::to_string(i);
        image->exifData()["Exif.Photo.DateTimeOriginal"] = "2024:05:01 10:11:12";
        image->writeMetadata();
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), e.what());
        return false;
    }
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Turns of the event loop, timed with a zero timer that rearms itself.
class TStallMeter
{
public:
    TStallMeter()
    {
        QObject::connect(&FTimer, &QTimer::timeout, [this]() {
            FLongest = std::max(FLongest, FClock.restart());
        });
        FTimer.start(0);
        FClock.start();
    }
    qint64 Longest() const { return FLongest; }

private:
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FLongest = 0;
};

// Runs the event loop until the form's pictures are all read.
void WaitForPictures(TMainForm& form)
{
    QEventLoop loop;
    QObject::connect(form.Pictures(), &TMediaListPictures::OnAllRead, &loop, &QEventLoop::quit);
    QTimer::singleShot(0, &loop, [&]() {
        if (form.Pictures()->Pending() == 0)
            loop.quit();
    });
    loop.exec();
}

// Time until the event loop turns once more.
double ToResponsive(const QElapsedTimer& clock)
{
    QEventLoop loop;
    double at = 0;
    QTimer::singleShot(0, &loop, [&]() {
        at = clock.nsecsElapsed() / 1e6;
        loop.quit();
    });
    loop.exec();
    return at;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kelBenchPictureArgs options{500, 3};
    options.Read(app.arguments());
    const int count = options.count, repeat = options.repeat;
    const QSize size = options.size;
    QTemporaryDir dir;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.path() + "/cache"));
    QDir().mkpath(dir.path() + "/pics");
    QDir().mkpath(dir.path() + "/data");
    std::fprintf(stderr, "making %d pictures of %dx%d\n", count, size.width(), size.height());
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = dir.path() + QString("/pics/p%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        QImageWriter writer(path, "jpeg");
        writer.setQuality(85);
        if (!writer.write(PhotoLike(size, quint32(i))) || !AddTitle(path, i))
            return 1;
        paths << path;
    }

    std::vector<double> titlesOnWindow, responsive, stall, allRead, reopened;
    for (int pass = 0; pass < repeat; ++pass) {
        QDir(dir.path() + "/cache").removeRecursively();
        QElapsedTimer clock;
        clock.start();
        for (const QString& path : paths)
            TMainForm::NewItemCaption(path);
        titlesOnWindow.push_back(clock.nsecsElapsed() / 1e6);

        TMediaFileManager manager(dir.path() + "/data/", dir.path() + "/data/composer.ini");
        const QString project = dir.path() + QString("/data/show%1.kmf").arg(pass);
        {
            TMainForm form(&manager);
            form.show();
            manager.NewFile();
            app.processEvents();
            TStallMeter meter;
            clock.restart();
            form.AddMediaFiles(paths);
            responsive.push_back(ToResponsive(clock));
            WaitForPictures(form);
            allRead.push_back(clock.nsecsElapsed() / 1e6);
            stall.push_back(double(meter.Longest()));
            manager.MediaList()->SaveToFile(project);
            manager.FileUtility()->SetModified(false);
        }
        {
            TMainForm form(&manager);
            form.show();
            manager.RecentFiles()->Add(project);
            app.processEvents();
            clock.restart();
            form.Act_RecentFile[1]->trigger();
            WaitForPictures(form);
            reopened.push_back(clock.nsecsElapsed() / 1e6);
            manager.FileUtility()->SetModified(false);
        }
    }
    std::printf("%d pictures %dx%d, median of %d passes:\n", count, size.width(), size.height(), repeat);
    std::printf("  titles read on the window thread   %8.1f ms\n", Median(titlesOnWindow));
    std::printf("  add, to a responsive window        %8.1f ms\n", Median(responsive));
    std::printf("  add, longest stall                 %8.1f ms\n", Median(stall));
    std::printf("  add, to all pictures and titles    %8.1f ms\n", Median(allRead));
    std::printf("  open, to all pictures (from cache) %8.1f ms\n", Median(reopened));
    return 0;
}
