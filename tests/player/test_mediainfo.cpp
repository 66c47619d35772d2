#include <QtTest>
#include <QImageReader>
#include <QImageWriter>
#include <QThread>
#include <atomic>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "kelbasedrawer.h"
#include "kellogcapture.h"
#include "kelmediainfo.h"
#include "kelpicturereader.h"
#include "kelfilehold.h"
#include "keltestitems.h"
#include "keltestpictures.h"

using namespace kelTestPictures;

namespace {

const QString kLoadError = "Error when load image, %1.";

// The load errors at WARN for file: a picture's is the line above alone, a
// film's goes on to say it is a film and why.
int LoadErrors(const kelLogCapture& capture, const QString& file)
{
    int count = 0;
    for (const QString& message : capture.Messages("WARN"))
        count += message == kLoadError.arg(file) ||
                 (message.startsWith(kLoadError.arg(file) + " The film cannot be shown: ") && message.endsWith("."));
    return count;
}

// Colour of upright quadrant q (0 TL, 1 TR, 2 BL, 3 BR) read from a texture
// image, which is stored bottom row first.
QColor TextureQuadrant(const QImage& texture, int q)
{
    const int x = (q % 2 == 0 ? 1 : 3) * texture.width() / 4;
    const int yUpright = (q < 2 ? 1 : 3) * texture.height() / 4;
    return QColor(texture.pixel(x, texture.height() - 1 - yUpright));
}

bool Near(const QColor& a, const QColor& b, int tolerance = 48)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// What a plain, full-resolution decode gives: the reference for sizes.
QImage FullDecodeTexture(const QString& fileName, const QSize& box, QSize& fitted)
{
    QImageReader reader(fileName);
    reader.setAutoTransform(true);
    QImage picture = reader.read();
    return kelBaseDrawer::CreateTexture(picture, box, fitted);
}

// Runs a function on a thread of its own, so that the test thread can watch it.
class kelCallThread : public QThread
{
public:
    explicit kelCallThread(std::function<void()> call) : mCall(std::move(call)) {}
    void run() override { mCall(); }

private:
    std::function<void()> mCall;
};

// Special files named as pictures. A bound socket stays on disk after its
// descriptor is closed.
bool MakeSpecialFile(const QString& kind, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (kind == "fifo")
        return ::mkfifo(name.constData(), 0600) == 0;
    if (kind == "device")
        return QFile::link("/dev/zero", path);
    if (kind == "socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, name.constData(), sizeof address.sun_path);
        const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                           ::listen(fd, 1) == 0;
        if (fd >= 0)
            ::close(fd);
        return bound;
    }
    return false;
}

// A reader stuck in open() on a pipe is let go (it reads an empty file), so
// that a test of a blocking load fails instead of hanging.
void ReleasePipeReader(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
}

// Runs the loads of a test off the test thread, so that a load that blocks
// shows as a failure rather than as a hung test.
bool CompletesOffThread(const std::function<void()>& work, const QString& pipeToRelease = QString())
{
    kelCallThread thread(work);
    thread.start();
    if (thread.wait(60000))
        return true;
    if (!pipeToRelease.isEmpty())
        ReleasePipeReader(pipeToRelease);
    thread.wait();
    return false;
}

} // namespace

class tst_MediaInfo : public QObject
{
    Q_OBJECT
    QString mHome;
private slots:
    // Each case works in a fresh folder of its own, the relative names of the
    // files as a package would have them.
    void init()
    {
        static int n = 0;
        const QString folder = mHome + QString("/case_%1").arg(++n);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir::setCurrent(folder));
    }
    void initTestCase() { mHome = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(mHome); }


    void guessMediaType_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::newRow("upper-case picture") << "Photo.JPG" << 1;
        QTest::newRow("mixed-case video") << "clip.RmVb" << 2;
        QTest::newRow("text") << "notes.txt" << 0;
        QTest::newRow("no dot") << "README" << 0;
        QTest::newRow("last extension counts") << "archive.tar.gif" << 1;
        QTest::newRow("jpeg") << "a.jpeg" << 1;
        QTest::newRow("vob") << "dvd/VTS_01_1.VOB" << 2;
        QTest::newRow("mp4") << "phone/VID_0001.mp4" << 2;
        QTest::newRow("upper-case m4v") << "clip.M4V" << 2;
        QTest::newRow("mov") << "IMG_0042.MOV" << 2;
        QTest::newRow("mkv") << "film.mkv" << 2;
        QTest::newRow("webm") << "screen.WebM" << 2;
        QTest::newRow("mp4 inside a name") << "clip.mp4.txt" << 0;
        QTest::newRow("dot in folder only") << "my.pictures/readme" << 0;
        QTest::newRow("trailing dot") << "photo." << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void guessMediaType()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        QCOMPARE(kelMediaInfo::GuessMediaType(name), type);
    }

    void captionFromFolderScan()
    {
        QVERIFY(WriteFile("holiday.2009.jpg", Jpeg(Quadrants(QSize(40, 30)))));
        kelMediaInfo item;
        QVERIFY(item.LoadFromFileInfo(QFileInfo(QDir("."), "holiday.2009.jpg")));
        QCOMPARE(item.GetCaption(), QString("holiday"));
        QCOMPARE(item.GetFileName(), QString("./holiday.2009.jpg"));
        QCOMPARE(item.GetMediaType(), 1);
    }

    void emptyCaptionIsTransparent()
    {
        QScopedPointer<kelMediaInfo> item(NewMediaItem("x.jpg"));
        QImage text;
        QSize size;
        QVERIFY(item->GetTextTexture(text, size));
        QCOMPARE(size, QSize(256, 32));
        QCOMPARE(text.size(), QSize(256, 32));
        for (int y = 0; y < text.height(); ++y)
            for (int x = 0; x < text.width(); ++x)
                QCOMPARE(qAlpha(text.pixel(x, y)), 0);
    }

    void captionIsDrawnCentred()
    {
        QScopedPointer<kelMediaInfo> item(NewMediaItem("x.jpg", "Beach"));
        QImage text;
        QSize size;
        item->GetTextTexture(text, size);
        int left = text.width(), right = -1;
        for (int y = 0; y < text.height(); ++y)
            for (int x = 0; x < text.width(); ++x)
                if (qAlpha(text.pixel(x, y)) > 0) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
        QVERIFY(right > left);
        QVERIFY(qAbs((left + right) / 2 - 128) <= 4);
        // Light grey where the text is fully covered.
        bool grey = false;
        for (int y = 0; y < text.height() && !grey; ++y)
            for (int x = 0; x < text.width() && !grey; ++x)
                grey = text.pixel(x, y) == qRgba(192, 192, 192, 255);
        QVERIFY(grey);
    }

    // Reduced-size decoding must give exactly the sizes of a full decode, and
    // pictures stand upright whatever their EXIF orientation.
    void preparedSizes_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("thumbnail");
        QTest::addColumn<QSize>("distinct");
        QTest::newRow("12 MP 4:3") << QSize(4000, 3000) << 0 << QSize(200, 150) << QSize(640, 480);
        QTest::newRow("3:2") << QSize(3000, 2000) << 0 << QSize(200, 133) << QSize(640, 426);
        QTest::newRow("odd size") << QSize(2593, 1721) << 0 << QSize(200, 132) << QSize(640, 424);
        QTest::newRow("turned 90 (6)") << QSize(4000, 3000) << 6 << QSize(112, 150) << QSize(360, 480);
        QTest::newRow("turned 270 (8)") << QSize(3000, 2000) << 8 << QSize(100, 150) << QSize(320, 480);
        QTest::newRow("upside down (3)") << QSize(2000, 1500) << 3 << QSize(200, 150) << QSize(640, 480);
        QTest::newRow("mirrored and turned (5)") << QSize(1600, 1200) << 5 << QSize(112, 150) << QSize(360, 480);
        QTest::newRow("smaller than the boxes") << QSize(160, 100) << 6 << QSize(93, 150) << QSize(300, 480);
        QTest::newRow("between the boxes") << QSize(400, 300) << 0 << QSize(200, 150) << QSize(640, 480);
    }
    void preparedSizes()
    {
        QFETCH(QSize, stored);
        QFETCH(int, orientation);
        QFETCH(QSize, thumbnail);
        QFETCH(QSize, distinct);
        const QString file = "picture.jpg";
        QVERIFY(WriteFile(file, Jpeg(Quadrants(stored), 85, orientation)));

        QSize fullThumbnailSize, fullDistinctSize;
        const QImage fullThumbnail = FullDecodeTexture(file, kelMediaInfo::ThumbnailBox(), fullThumbnailSize);
        const QImage fullDistinct = FullDecodeTexture(file, kelMediaInfo::DistinctBox(), fullDistinctSize);
        QCOMPARE(fullThumbnailSize, thumbnail);
        QCOMPARE(fullDistinctSize, distinct);

        QScopedPointer<kelMediaInfo> item(NewMediaItem(file));
        QVERIFY(item->LoadThumbnailTexture(nullptr));
        QVERIFY(item->LoadDistinctTexture(nullptr));
        QImage image;
        QSize size;
        QVERIFY(item->GetThumbnailTexture(image, size));
        QCOMPARE(size, thumbnail);
        QCOMPARE(image.size(), fullThumbnail.size());
        QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
        for (int q = 0; q < 4; ++q)
            QVERIFY2(Near(TextureQuadrant(image, q), TextureQuadrant(fullThumbnail, q)), qPrintable(QString::number(q)));
        QVERIFY(item->GetDistinctTexture(image, size));
        QCOMPARE(size, distinct);
        QCOMPARE(image.size(), fullDistinct.size());
        for (int q = 0; q < 4; ++q)
            QVERIFY(Near(TextureQuadrant(image, q), TextureQuadrant(fullDistinct, q)));
    }

    // The decoder is asked for the fitted size, and the texture stretched
    // from it shows the same pixels as one decoded straight at the texture
    // size (the way the items were made before) within a small tolerance.
    void fittedDecodeKeepsThePixels_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("fitted");
        QTest::newRow("12 MP, 640x480") << QSize(4000, 3000) << 0 << kelMediaInfo::DistinctBox() << QSize(640, 480);
        QTest::newRow("12 MP, 200x150") << QSize(4000, 3000) << 0 << kelMediaInfo::ThumbnailBox() << QSize(200, 150);
        QTest::newRow("turned 90 (6), 640x480")
            << QSize(3000, 2000) << 6 << kelMediaInfo::DistinctBox() << QSize(320, 480);
        QTest::newRow("3:2, 200x150") << QSize(3000, 2000) << 0 << kelMediaInfo::ThumbnailBox() << QSize(200, 133);
    }
    void fittedDecodeKeepsThePixels()
    {
        QFETCH(QSize, stored);
        QFETCH(int, orientation);
        QFETCH(QSize, box);
        QFETCH(QSize, fitted);
        const QString file = "photo.jpg";
        QVERIFY(WriteFile(file, Jpeg(PhotoLike(stored, 7), 90, orientation)));

        kelPictureReader reader(file);
        QVERIFY(reader.Read(box));
        QCOMPARE(reader.Image().size(), fitted);
        const QImage texture = kelBaseDrawer::StretchTexture(reader.Image(), fitted);

        QImageReader direct(file);
        direct.setAutoTransform(true);
        const QSize textureSize = kelBaseDrawer::TextureSize(fitted);
        direct.setScaledSize(orientation >= 5 ? textureSize.transposed() : textureSize);
        const QImage before = direct.read().convertToFormat(QImage::Format_ARGB32_Premultiplied).mirrored(false, true);
        QCOMPARE(texture.size(), before.size());
        QCOMPARE(texture.format(), before.format());
        double sum = 0;
        int worst = 0;
        for (int y = 0; y < texture.height(); ++y) {
            const QRgb* a = reinterpret_cast<const QRgb*>(texture.constScanLine(y));
            const QRgb* b = reinterpret_cast<const QRgb*>(before.constScanLine(y));
            for (int x = 0; x < texture.width(); ++x) {
                const int d = qMax(qAbs(qRed(a[x]) - qRed(b[x])),
                                   qMax(qAbs(qGreen(a[x]) - qGreen(b[x])), qAbs(qBlue(a[x]) - qBlue(b[x]))));
                sum += d;
                worst = qMax(worst, d);
            }
        }
        const double mean = sum / (texture.width() * texture.height());
        qInfo("mean difference %.2f, largest %d", mean, worst);
        QVERIFY2(mean < 6.0, qPrintable(QString::number(mean)));
    }

    // Independent of the toolkit's reference: where the stored top-left
    // quadrant (red) ends up once the picture stands upright.
    void uprightByOrientation_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("redQuadrant");
        QTest::newRow("1 as stored") << 1 << 0;
        QTest::newRow("3 turned 180") << 3 << 3;
        QTest::newRow("6 turned 90 clockwise") << 6 << 1;
        QTest::newRow("8 turned 90 anticlockwise") << 8 << 2;
    }
    void uprightByOrientation()
    {
        QFETCH(int, orientation);
        QFETCH(int, redQuadrant);
        QVERIFY(WriteFile("turned.jpg", Jpeg(Quadrants(QSize(3200, 2400)), 85, orientation)));
        QScopedPointer<kelMediaInfo> item(NewMediaItem("turned.jpg"));
        QVERIFY(item->LoadThumbnailTexture(nullptr));
        QImage image;
        QSize size;
        QVERIFY(item->GetThumbnailTexture(image, size));
        QVERIFY(Near(TextureQuadrant(image, redQuadrant), QColor(255, 0, 0)));
    }

    // Every file here ends in the load-error warning and an empty frame, and
    // each load completes (a blocking one fails the case instead of hanging
    // it). reason: what the INFO line after the warning must name.
    void badFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind"); // "file", "none", "folder", or a special file
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        const QByteArray jpeg = Jpeg(PhotoLike(QSize(800, 600), 3));
        QTest::newRow("zero bytes") << "empty.jpg" << "file" << QByteArray("") << "no known picture";
        QTest::newRow("truncated in the header") << "cut.jpg" << "file" << jpeg.left(120) << "";
        QTest::newRow("text named .jpg") << "notes.jpg" << "file" << QByteArray("This is not a picture.\n")
                                         << "no known picture";
        QTest::newRow("header claims 100000 x 100000") << "huge.png" << "file" << PngWithClaimedSize(100000, 100000)
                                                       << "too large";
        // Small enough for a 32-bit buffer size, still far beyond any display.
        QTest::newRow("header claims 20000 x 20000") << "large.png" << "file" << PngWithClaimedSize(20000, 20000)
                                                     << "too large";
        // Within the pixel cap, but a few hundred bytes cannot hold it.
        QTest::newRow("header claims 8000 x 8000") << "lying.png" << "file" << PngWithClaimedSize(8000, 8000)
                                                   << "cannot hold";
        QTest::newRow("video") << "clip.avi" << "file" << QByteArray("RIFF\0\0\0\0AVI LIST", 16) << "";
        QTest::newRow("missing") << "missing.jpg" << "none" << QByteArray() << "";
        QTest::newRow("folder named x.jpg") << "x.jpg" << "folder" << QByteArray() << "folder";
        QTest::newRow("empty file name") << "" << "none" << QByteArray() << "";
        // Found by fuzzing: the GIF decoder allocated 775 MB for the frame's
        // claim before the size could be checked; the 44 bytes cost 521 MB.
        QTest::newRow("106-byte GIF, frame claims 55551 x 61183") << "frame.gif" << "file" << GifWithHugeFrame()
                                                                   << "too large";
        QTest::newRow("44 bytes named .gif, no signature") << "garbage.gif" << "file" << NoPictureBytes()
                                                            << "no known picture";
        QTest::newRow("PNG text chunk claims 2 GB before the image data")
            << "text.png" << "file" << PngWithHugeTextBeforeData() << "broken at byte 33";
        // Reading these blocks for ever or never ends.
        QTest::newRow("named pipe") << "pipe.jpg" << "fifo" << QByteArray() << "named pipe";
        QTest::newRow("socket") << "socket.png" << "socket" << QByteArray() << "socket";
        QTest::newRow("link to /dev/zero") << "zero.jpg" << "device" << QByteArray() << "device";
    }
    void badFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
                if (kind == "folder")
            QVERIFY(QDir().mkdir(file));
        else if (kind == "file")
            QVERIFY(WriteFile(file, content));
        else if (kind != "none")
            QVERIFY(MakeSpecialFile(kind, file));

        kelLogCapture capture;
        QScopedPointer<kelMediaInfo> item(NewMediaItem(file));
        bool thumbnail = true, distinct = true;
        QVERIFY2(CompletesOffThread(
                     [&]() {
                         thumbnail = item->LoadThumbnailTexture(nullptr);
                         distinct = item->LoadDistinctTexture(nullptr);
                     },
                     kind == "fifo" ? file : QString()),
                 "a load blocked");
        QVERIFY(!thumbnail);
        QVERIFY(!distinct);
        // One warning: the distinct load found the same unchanged file failed.
        QCOMPARE(LoadErrors(capture, file), 1);
        QImage image;
        QSize size(7, 7);
        QVERIFY(!item->GetThumbnailTexture(image, size));
        QVERIFY(!item->GetDistinctTexture(image, size));
        QCOMPARE(size, QSize(7, 7));
        // A further focus neither reads the file again nor logs again.
        QVERIFY(CompletesOffThread([&]() { distinct = item->LoadDistinctTexture(nullptr); },
                                   kind == "fifo" ? file : QString()));
        QVERIFY(!distinct);
        QCOMPARE(LoadErrors(capture, file), 1);
        if (!reason.isEmpty()) {
            bool named = false;
            for (const auto& line : capture.Lines())
                named = named || (line.level == "INFO" && line.message.contains(reason));
            QVERIFY2(named, qPrintable(capture.Dump()));
        }
    }

    // Pictures whose header or name lies in a way the guard can mend: each
    // shows, decoded by what its bytes are.
    void guardedPicturesShow_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QSize>("distinctSize");
        QTest::addColumn<QColor>("colour"); // at the centre
        const QImage red = Quadrants(QSize(64, 48));
        QTest::newRow("JPEG named .png") << "photo.png" << Jpeg(red) << QSize(640, 480) << QuadrantColour(0);
        QTest::newRow("GIF named .jpg") << "anim.jpg" << AnimatedGif(QSize(64, 48)) << QSize(640, 480)
                                        << QColor(255, 0, 0);
        // Found by fuzzing: the decoder allocated the claimed 2 GB (6.5 s) and
        // then lost the picture.
        QTest::newRow("358-byte PNG, trailing text chunk claims 2 GB")
            << "trailing.png" << PngWithHugeTrailingText() << QSize(640, 320) << QColor(255, 0, 0);
        QTest::newRow("PNG written with text") << "text.png" << QByteArray() << QSize(640, 480) << QuadrantColour(0);
    }
    void guardedPicturesShow()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QSize, distinctSize);
        QFETCH(QColor, colour);
        if (content.isEmpty()) {
            QImageWriter writer(file, "png");
            writer.setText("Comment", QString(5000, 'x'));
            QVERIFY(writer.write(Quadrants(QSize(64, 48))));
        } else {
            QVERIFY(WriteFile(file, content));
        }
        kelLogCapture capture;
        QScopedPointer<kelMediaInfo> item(NewMediaItem(file));
        QVERIFY2(item->LoadDistinctTexture(nullptr), qPrintable(capture.Dump()));
        QImage image;
        QSize size;
        QVERIFY(item->GetDistinctTexture(image, size));
        QCOMPARE(size, distinctSize);
        // Upright top-left quarter of the texture (stored bottom row first).
        const QColor seen = image.pixelColor(image.width() / 4, image.height() * 3 / 4);
        QVERIFY2(Near(seen, colour), qPrintable(seen.name()));
        QVERIFY(item->GetThumbnailTexture(image, size));
        QCOMPARE(capture.Count(kLoadError.arg(file)), 0);
    }

    // A failure is remembered with the file's stamp: the same file is not
    // read again on the next focus, a changed file is.
    void failureRememberedUntilTheFileChanges()
    {
        QVERIFY(WriteFile("later.jpg", QByteArray("not yet a picture")));
        kelLogCapture capture;
        QScopedPointer<kelMediaInfo> item(NewMediaItem("later.jpg"));
        QVERIFY(!item->LoadThumbnailTexture(nullptr));
        for (int focus = 0; focus < 5; ++focus)
            QVERIFY(!item->LoadDistinctTexture(nullptr));
        QCOMPARE(capture.Count(kLoadError.arg("later.jpg"), "WARN"), 1);

        // Broken in another way: a new warning.
        QVERIFY(WriteFile("later.jpg", QByteArray("still not a picture, longer")));
        QVERIFY(!item->LoadDistinctTexture(nullptr));
        QCOMPARE(capture.Count(kLoadError.arg("later.jpg"), "WARN"), 2);

        // Replaced by a good picture (written beside it and renamed over it,
        // as a copy tool does): it loads.
        QVERIFY(WriteFile("later.tmp", Jpeg(Quadrants(QSize(80, 60)))));
        QVERIFY(::rename("later.tmp", "later.jpg") == 0);
        QVERIFY(item->LoadDistinctTexture(nullptr));
        QImage image;
        QSize size;
        QVERIFY(item->GetDistinctTexture(image, size));
        QCOMPARE(size, QSize(640, 480));
        QCOMPARE(capture.Count(kLoadError.arg("later.jpg"), "WARN"), 2);
    }

    void missingFileThatAppearsLoads()
    {
        kelLogCapture capture;
        QScopedPointer<kelMediaInfo> item(NewMediaItem("soon.jpg"));
        QVERIFY(!item->LoadThumbnailTexture(nullptr));
        QVERIFY(!item->LoadDistinctTexture(nullptr));
        QCOMPARE(capture.Count(kLoadError.arg("soon.jpg"), "WARN"), 1);
        QVERIFY(WriteFile("soon.jpg", Jpeg(Quadrants(QSize(80, 60)))));
        QVERIFY(item->LoadDistinctTexture(nullptr));
    }

    void fileGoneAfterTheScan()
    {
        QVERIFY(WriteFile("gone.jpg", Jpeg(Quadrants(QSize(64, 48)))));
        kelMediaInfo item;
        item.LoadFromFileInfo(QFileInfo(QDir("."), "gone.jpg"));
        QVERIFY(QFile::remove("gone.jpg"));
        kelLogCapture capture;
        QVERIFY(!item.LoadThumbnailTexture(nullptr));
        QCOMPARE(capture.Count(kLoadError.arg("./gone.jpg"), "WARN"), 1);
    }

    // Awkward but valid pictures: each comes out as a premultiplied 32-bit
    // texture with the right colours and transparency.
    void awkwardPictures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QColor>("left"); // colour and alpha of the upright left half
        QTest::addColumn<QColor>("right");
        const QSize size(64, 48);
        QTest::newRow("CMYK JPEG") << "cmyk.jpg" << CmykJpeg(size, QColor(200, 120, 40)) << QColor(200, 120, 40)
                                   << QColor(200, 120, 40);
        QTest::newRow("16-bit PNG") << "deep.png" << Png(PngKind::Rgba16, size) << QColor(255, 0, 0, 255)
                                    << QColor(0, 0, 255, 128);
        QTest::newRow("grey PNG with alpha") << "grey.png" << Png(PngKind::GreyAlpha, size)
                                             << QColor(128, 128, 128, 255) << QColor(0, 0, 0, 0);
        QTest::newRow("palette PNG with transparency") << "palette.png" << Png(PngKind::PaletteTransparent, size)
                                                       << QColor(0, 255, 0, 255) << QColor(0, 0, 0, 0);
        QTest::newRow("animated GIF, first frame") << "anim.gif" << AnimatedGif(size) << QColor(255, 0, 0)
                                                   << QColor(255, 0, 0);
    }
    void awkwardPictures()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QColor, left);
        QFETCH(QColor, right);
        QVERIFY(WriteFile(file, content));
        kelLogCapture capture;
        QScopedPointer<kelMediaInfo> item(NewMediaItem(file));
        QVERIFY(item->LoadThumbnailTexture(nullptr));
        QVERIFY(item->LoadDistinctTexture(nullptr));
        QImage image;
        QSize size;
        QVERIFY(item->GetDistinctTexture(image, size));
        QCOMPARE(size, QSize(640, 480));
        QCOMPARE(image.size(), QSize(1024, 512));
        // Pictures with alpha may stay plain ARGB32; the rest is premultiplied.
        QVERIFY(image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_ARGB32);
        if (left.alpha() == 255 && right.alpha() == 255)
            QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
        const QColor l = image.pixelColor(image.width() / 8, image.height() / 2);
        const QColor r = image.pixelColor(image.width() * 7 / 8, image.height() / 2);
        QVERIFY2(qAbs(l.alpha() - left.alpha()) <= 2 && (left.alpha() == 0 || Near(l, left, 12)), qPrintable(l.name(QColor::HexArgb)));
        QVERIFY2(qAbs(r.alpha() - right.alpha()) <= 2 && (right.alpha() == 0 || Near(r, right, 12)), qPrintable(r.name(QColor::HexArgb)));
        QCOMPARE(capture.Count(kLoadError.arg(file)), 0);
    }

    void truncatedInTheScanData()
    {
        // The decoder fills in what is missing; the item must neither crash
        // nor hang, and what it shows is what the decoder could read.
        const QByteArray jpeg = Jpeg(PhotoLike(QSize(1600, 1200), 5));
        QVERIFY(WriteFile("half.jpg", jpeg.left(jpeg.size() / 2)));
        QScopedPointer<kelMediaInfo> item(NewMediaItem("half.jpg"));
        item->LoadThumbnailTexture(nullptr);
        item->LoadDistinctTexture(nullptr);
        QImage image;
        QSize size;
        if (item->GetDistinctTexture(image, size))
            QCOMPARE(image.size(), QSize(1024, 512));
    }

    void backslashNamesFromWindowsPackages()
    {
        QVERIFY(QDir().mkpath("image"));
        QVERIFY(WriteFile("image/image_0.jpg", Jpeg(Quadrants(QSize(64, 48)))));
        QScopedPointer<kelMediaInfo> item(NewMediaItem("image\\image_0.jpg"));
        QVERIFY(item->LoadThumbnailTexture(nullptr));
        QCOMPARE(item->GetFileName(), QString("image\\image_0.jpg"));
    }

    void freeThenGet()
    {
        QVERIFY(WriteFile("p.jpg", Jpeg(Quadrants(QSize(800, 600)))));
        QScopedPointer<kelMediaInfo> item(NewMediaItem("p.jpg"));
        QVERIFY(item->LoadDistinctTexture(nullptr));
        QImage image;
        QSize size;
        QVERIFY(item->GetDistinctTexture(image, size));
        item->FreeDistinctTexture();
        QVERIFY(!item->GetDistinctTexture(image, size));
        // The receiver's reference outlives the item's.
        QCOMPARE(image.size(), QSize(1024, 512));
        QVERIFY(item->LoadDistinctTexture(nullptr));
        QVERIFY(item->GetDistinctTexture(image, size));
        // The thumbnail came with the first distinct load; handed out once, it
        // is not prepared again by a distinct load.
        QVERIFY(item->GetThumbnailTexture(image, size));
        QCOMPARE(size, QSize(200, 150));
        item->FreeThumbnailTexture();
        item->FreeDistinctTexture();
        QVERIFY(item->LoadDistinctTexture(nullptr));
        QVERIFY(!item->GetThumbnailTexture(image, size));
        // The thumbnail thread, though, prepares it again.
        QVERIFY(item->LoadThumbnailTexture(nullptr));
        QVERIFY(item->GetThumbnailTexture(image, size));
    }

    // The distinct request comes before the thumbnail thread reached the item:
    // one decode of the file gives both images. The file is gone before the
    // thumbnail load, which could not read it again.
    void distinctFirstDecodesOnce()
    {
        QVERIFY(WriteFile("once.jpg", Jpeg(PhotoLike(QSize(1600, 1200), 7))));
        kelLogCapture capture;
        QScopedPointer<kelMediaInfo> item(NewMediaItem("once.jpg"));
        QVERIFY(item->LoadDistinctTexture(nullptr));
        QVERIFY(QFile::remove("once.jpg"));
        QVERIFY(item->LoadThumbnailTexture(nullptr));
        QCOMPARE(capture.Count(kLoadError.arg("once.jpg")), 0);
        QImage image;
        QSize size;
        QVERIFY(item->GetThumbnailTexture(image, size));
        QCOMPARE(size, QSize(200, 150));
        QCOMPARE(image.size(), QSize(256, 256));
        QVERIFY(item->GetDistinctTexture(image, size));
        QCOMPARE(size, QSize(640, 480));
    }

    // While the thumbnail thread decodes an item (held up here in the open of
    // a held file), a distinct load of the same item waits for the thumbnail
    // mutex. The render thread must not be caught behind that: it may see the
    // distinct image only once nothing long is left under the distinct mutex.
    void renderNeverWaitsForADecode()
    {
        const QByteArray jpeg = Jpeg(PhotoLike(QSize(1200, 900), 11));
        kelFileHold hold("slow.jpg", jpeg);
        QVERIFY(hold.IsValid());
        QScopedPointer<kelMediaInfo> item(NewMediaItem("slow.jpg"));

        // The thumbnail load waits for the file while it holds the thumbnail
        // mutex.
        kelCallThread thumbnailLoader([&]() { item->LoadThumbnailTexture(nullptr); });
        thumbnailLoader.start();
        QVERIFY(hold.WaitForReader());

        // The distinct load finds a plain file under the same name.
        QVERIFY(hold.MoveTo("slow.held"));
        QVERIFY(WriteFile("slow.jpg", jpeg));
        kelCallThread distinctLoader([&]() { item->LoadDistinctTexture(nullptr); });
        distinctLoader.start();

        // Render-like polling while the distinct load decodes and then waits
        // for the thumbnail mutex. Every call must return without waiting.
        std::atomic<bool> pollingDone{false};
        kelCallThread render([&]() {
            QElapsedTimer timer;
            timer.start();
            QImage image;
            QSize size;
            while (timer.elapsed() < 1500) {
                if (item->GetDistinctTexture(image, size))
                    item->FreeDistinctTexture();
                if (item->GetThumbnailTexture(image, size))
                    item->FreeThumbnailTexture();
                QThread::msleep(2);
            }
            pollingDone = true;
        });
        render.start();
        const bool renderFree = render.wait(20000);

        // Let the thumbnail decode go on, then everything ends.
        hold.Release();
        QVERIFY(thumbnailLoader.wait(60000));
        QVERIFY(distinctLoader.wait(60000));
        QVERIFY(render.wait(60000));
        QVERIFY2(renderFree && pollingDone, "the render thread waited for a thumbnail decode");

        QImage image;
        QSize size;
        QVERIFY(item->GetDistinctTexture(image, size));
        QCOMPARE(size, QSize(640, 480));
        QVERIFY(item->GetThumbnailTexture(image, size));
    }
};

QTEST_MAIN(tst_MediaInfo)
#include "test_mediainfo.moc"
