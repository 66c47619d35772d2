#include <QtTest>
#include <QTemporaryDir>

#include "kellogcapture.h"
#include "kelmediainfo.h"
#include "keltestmain.h"
#include "keltestvideos.h"
#include "kelthumbnailcache.h"
#include "kelthumbnailloadthread.h"
#include "kelvideoframereader.h"

// A video on the wall: the frame that stands for it, its caption from the
// container, and files that are no video. The films are made at test time
// by the ffmpeg command line.
namespace {

const QString kLoadError = "Error when load image, %1.";

// The warnings that name a file.
QStringList WarningsAbout(const kelLogCapture& log, const QString& fileName)
{
    QStringList found;
    for (const QString& message : log.Messages("WARN"))
        if (message.contains(fileName))
            found << message;
    return found;
}

// The colour at the middle of a texture image (stored bottom row first; the
// middle is the same either way).
QColor Middle(const QImage& texture)
{
    return QColor(texture.pixel(texture.width() / 2, texture.height() / 2));
}

bool Near(const QColor& a, const QColor& b, int tolerance = 40)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class tst_VideoFrame : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;

    QString Path(const QString& name) const { return mDir.filePath(name); }

    void MakeColours(const QString& name, const QList<kelTestVideos::Segment>& segments,
                     const kelTestVideos::Options& options = kelTestVideos::Options())
    {
        QString error;
        QVERIFY2(kelTestVideos::Colours(Path(name), segments, options, &error), qPrintable(error));
    }

    static QImage Thumbnail(kelMediaInfo& item, QSize* size = nullptr)
    {
        QImage image;
        QSize fitted;
        if (!item.GetThumbnailTexture(image, fitted))
            return QImage();
        if (size)
            *size = fitted;
        return image;
    }

private slots:
    void initTestCase() { QVERIFY(mDir.isValid()); }

    // The frame is the first one at or after a tenth of the film that is
    // not almost black, in every container the phone or camera may write.
    void frameOnTheWall_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("colours");
        QTest::addColumn<QList<double>>("seconds");
        QTest::addColumn<QColor>("expected");
        const QStringList blackThenRed{"black", "red"};
        const QList<double> leadIn{2.0, 6.0};
        for (const QString ext : {"mp4", "MKV", "webm", "avi", "mov", "mpg", "wmv", "m4v"})
            QTest::newRow(qPrintable("black lead-in skipped, " + ext))
                << "lead-in." + ext << blackThenRed << leadIn << QColor(Qt::red);
        // The first frame is not the one: a tenth in is.
        QTest::newRow("a tenth in, not the first frame")
            << "tenth.mp4" << QStringList{"lime", "blue"} << QList<double>{0.4, 4.6} << QColor(Qt::blue);
        // A film dark from the tenth to beyond the frames looked at: its
        // frame there, dark as it is.
        QTest::newRow("dark all through") << "dark.mp4" << QStringList{"black"} << QList<double>{10.0}
                                          << QColor(Qt::black);
        // A single frame (no length to take a tenth of).
        QTest::newRow("one frame") << "still.mkv" << QStringList{"0xFFFF00"} << QList<double>{0.04}
                                   << QColor(Qt::yellow);
    }
    void frameOnTheWall()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, colours);
        QFETCH(QList<double>, seconds);
        QFETCH(QColor, expected);
        QList<kelTestVideos::Segment> segments;
        for (int i = 0; i < colours.size(); ++i)
            segments.append({colours[i], seconds[i]});
        kelTestVideos::Options options;
        options.size = QSize(320, 180);
        options.tone = true;
        MakeColours(name, segments, options);

        kelLogCapture log;
        kelMediaInfo item;
        QVERIFY(item.LoadFromFileInfo(QFileInfo(Path(name))));
        QCOMPARE(item.GetMediaType(), int(kelMediaInfo::MediaVideo));
        QVERIFY(item.LoadThumbnailTexture(nullptr));
        QSize size;
        const QImage thumbnail = Thumbnail(item, &size);
        QVERIFY(!thumbnail.isNull());
        // Fitted into the thumbnail box with the film's own shape (16:9).
        QCOMPARE(size, QSize(200, 112));
        QVERIFY2(Near(Middle(thumbnail), expected), qPrintable(QColor(Middle(thumbnail)).name()));
        QCOMPARE(WarningsAbout(log, item.GetFileName()), QStringList());

        // The second layout's picture of the video is the same frame.
        QVERIFY(item.LoadDistinctTexture(nullptr));
        QImage distinct;
        QSize distinctSize;
        QVERIFY(item.GetDistinctTexture(distinct, distinctSize));
        QCOMPARE(distinctSize, QSize(640, 360));
        QVERIFY(Near(Middle(distinct), expected));
    }

    // A film still dark after the frames looked at from its tenth: its later
    // tenths are looked at too, and one dark at every point gives its
    // brightest frame, not its first. Key frames every second, as phones
    // write them, or only where the picture changes (the encoder's default).
    void frameFromFurtherOn_data()
    {
        QTest::addColumn<QStringList>("colours");
        QTest::addColumn<QList<double>>("seconds");
        QTest::addColumn<QStringList>("encoder");
        QTest::addColumn<QColor>("expected");
        const QStringList everySecond{"-g", "25"};
        QTest::newRow("long dark opening") << QStringList{"black", "red"} << QList<double>{8.0, 2.0} << everySecond
                                           << QColor(Qt::red);
        QTest::newRow("long dark opening, few key frames")
            << QStringList{"black", "red"} << QList<double>{8.0, 2.0} << QStringList() << QColor(Qt::red);
        // Luma 32: almost black too, but the lightest there is.
        QTest::newRow("dark at every point: the brightest")
            << QStringList{"black", "0x202020", "black"} << QList<double>{5.0, 3.0, 2.0} << everySecond
            << QColor(0x20, 0x20, 0x20);
    }
    void frameFromFurtherOn()
    {
        QFETCH(QStringList, colours);
        QFETCH(QList<double>, seconds);
        QFETCH(QStringList, encoder);
        QFETCH(QColor, expected);
        QList<kelTestVideos::Segment> segments;
        for (int i = 0; i < colours.size(); ++i)
            segments.append({colours[i], seconds[i]});
        kelTestVideos::Options options;
        options.extra = encoder;
        const QString name = QString("further-%1.mp4").arg(QTest::currentDataTag()).replace(' ', '-');
        MakeColours(name, segments, options);
        kelVideoFrameReader reader(Path(name));
        QVERIFY2(reader.Read(QSize(200, 150)), qPrintable(reader.Error()));
        const QColor middle = Middle(reader.Image());
        QVERIFY2(Near(middle, expected, 10), qPrintable(middle.name()));
    }

    // The frame is made once and then read from the desktop's thumbnail
    // cache, as a picture's is.
    void frameKeptInTheCache()
    {
        MakeColours("cached.mp4", {{"black", 1.0}, {"0x2060E0", 4.0}});
        const QString thumbnails = Path("cache/thumbnails");
        QList<kelMediaInfo*> items;
        for (int round = 0; round < 2; ++round) {
            kelMediaInfo item;
            QVERIFY(item.LoadFromFileInfo(QFileInfo(Path("cached.mp4"))));
            items = {&item};
            kelThumbnailLoadThread thread(&items, thumbnails);
            thread.start();
            QVERIFY(thread.wait(60000));
            QCOMPARE(thread.DecodeCount(), round == 0 ? 1 : 0);
            QCOMPARE(thread.CacheReadCount(), round == 0 ? 0 : 1);
            QVERIFY(Near(Middle(Thumbnail(item)), QColor(0x20, 0x60, 0xE0)));
        }
        kelThumbnailCache cache(thumbnails);
        const kelThumbnailCache::Source source = kelThumbnailCache::Describe(Path("cached.mp4"));
        QVERIFY(QFileInfo::exists(cache.EntryPath(source)));
    }

    // A folder's video is captioned by its container's title, else its name.
    void captionFromTitleTag_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("caption");
        QTest::newRow("title") << "tagged.mp4" << QString("Harbour at dusk") << "Harbour at dusk";
        QTest::newRow("title, not ASCII") << "tagged.mkv" << QString("Hafen bei Dämmerung – 港") << "Hafen bei Dämmerung – 港";
        QTest::newRow("no title") << "plain.mp4" << QString() << "plain";
    }
    void captionFromTitleTag()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, caption);
        kelTestVideos::Options options;
        options.title = title;
        MakeColours(name, {{"red", 1.0}}, options);
        kelMediaInfo item;
        QVERIFY(item.LoadFromFileInfo(QFileInfo(Path(name))));
        QCOMPARE(item.LoadTitleCaption(), !title.isEmpty());
        QCOMPARE(item.GetCaption(), caption);
    }

    // A package's caption is the user's: the title tag does not replace it.
    void packageCaptionKept()
    {
        kelTestVideos::Options options;
        options.title = "From the camera";
        MakeColours("packaged.mp4", {{"red", 1.0}}, options);
        QDomDocument document;
        QVERIFY(document.setContent(QString("<item caption=\"Ours\" filename=\"%1\"/>").arg(Path("packaged.mp4"))));
        kelMediaInfo item;
        QVERIFY(item.LoadFromXml(document.documentElement()));
        QVERIFY(!item.LoadTitleCaption());
        QCOMPARE(item.GetCaption(), QString("Ours"));
    }

    // Files that are no video: the load-error warning once (however often
    // the wall asks), no thumbnail (so the placeholder with the mark), and
    // read again only once the file has changed.
    void brokenVideo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("cut short") << "cut.mp4" << "cut";
        QTest::newRow("garbage") << "garbage.avi" << "garbage";
        QTest::newRow("sound only") << "tone.mp4" << "tone";
        QTest::newRow("text") << "notes.mkv" << "text";
        QTest::newRow("empty") << "empty.webm" << "empty";
        QTest::newRow("folder") << "folder.mov" << "folder";
    }
    void brokenVideo()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        const QString path = Path(name);
        QString error;
        if (kind == "cut") {
            QVERIFY2(kelTestVideos::Colours(path, {{"red", 2.0}}, kelTestVideos::Options(), &error),
                     qPrintable(error));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            const QByteArray bytes = file.readAll().left(file.size() / 3);
            QVERIFY(file.resize(0));
            QVERIFY(file.seek(0));
            QVERIFY(file.write(bytes) == bytes.size());
        } else if (kind == "garbage") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray bytes("RIFF\x10\x00\x00\x00" "AVI LIST", 16);
            bytes.append(QByteArray(20000, char(0x5A)));
            file.write(bytes);
        } else if (kind == "tone") {
            QVERIFY2(kelTestVideos::ToneOnly(path, 1.0, &error), qPrintable(error));
        } else if (kind == "text") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("This file only carries a video name.\n");
        } else if (kind == "empty") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(path));
}

        kelLogCapture log;
        kelMediaInfo item;
        QVERIFY(item.LoadFromFileInfo(QFileInfo(path)));
        QVERIFY(!item.LoadThumbnailTexture(nullptr));
        QVERIFY(!item.LoadDistinctTexture(nullptr));
        QVERIFY(!item.LoadThumbnailTexture(nullptr));
        QVERIFY(Thumbnail(item).isNull());
        // One warning: the load error, that it is a film, and why.
        const QStringList warnings = WarningsAbout(log, item.GetFileName());
        QCOMPARE(warnings.size(), 1);
        const QString told = kLoadError.arg(item.GetFileName()) + " The film cannot be shown: ";
        QVERIFY2(warnings[0].startsWith(told) && warnings[0].size() > told.size() + 4, qPrintable(warnings[0]));
        QVERIFY(!item.LoadTitleCaption());

        if (kind == "folder")
            return;
        // Mended: read again, and shown.
        QTest::qWait(20);
        QVERIFY(QFile::remove(path));
        QVERIFY2(kelTestVideos::Colours(path, {{"red", 1.0}}, kelTestVideos::Options(), &error), qPrintable(error));
        QVERIFY(item.LoadThumbnailTexture(nullptr));
        QVERIFY(Near(Middle(Thumbnail(item)), Qt::red));
        QCOMPARE(WarningsAbout(log, item.GetFileName()).size(), 1);
    }

    // Films that give their frame but are not whole or no film at all: a
    // film cut short whose index (at its start, as phones write it) names
    // pictures beyond the file's end, a JPEG picture named as a film. The
    // frame shows, and the fault is told once, however often both loader
    // threads read the file.
    void faultyFilmToldOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fault");
        QTest::newRow("cut short") << "cut" << "the file is cut short: its pictures end at ";
        QTest::newRow("a JPEG named as a film") << "jpeg" << "the file is a JPEG picture, not a film";
    }
    void faultyFilmToldOnce()
    {
        QFETCH(QString, kind);
        QFETCH(QString, fault);
        const QString path = Path("faulty-" + kind + ".mp4");
        if (kind == "cut") {
            // The moving pattern: its bytes are spread over its length.
            kelTestVideos::Options options;
            options.extra = QStringList{"-movflags", "+faststart"};
            QString error;
            QVERIFY2(kelTestVideos::Pattern(path, 6.0, options, &error), qPrintable(error));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.resize(file.size() / 2));
        } else {
            QImage red(64, 48, QImage::Format_RGB32);
            red.fill(Qt::red);
            QVERIFY(red.save(path, "JPEG"));
        }
        kelLogCapture log;
        kelMediaInfo item;
        QVERIFY(item.LoadFromFileInfo(QFileInfo(path)));
        QVERIFY(item.LoadThumbnailTexture(nullptr));
        QVERIFY(!Thumbnail(item).isNull());
        if (kind == "jpeg")
            QVERIFY(Near(Middle(Thumbnail(item)), Qt::red));
        QVERIFY(item.LoadDistinctTexture(nullptr));
        const QStringList warnings = WarningsAbout(log, item.GetFileName());
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].startsWith(QString("The film %1 has a fault: %2").arg(item.GetFileName(), fault)),
                 qPrintable(warnings[0]));
        if (kind == "cut")
            QVERIFY2(warnings[0].contains("of 6.0 s."), qPrintable(warnings[0]));
    }

    // The reader alone: what it says about a film it read.
    void readerReportsTheFilm()
    {
        kelTestVideos::Options options;
        options.size = QSize(64, 48);
        options.title = "Small";
        MakeColours("small.mp4", {{"white", 1.0}}, options);
        kelVideoFrameReader reader(Path("small.mp4"));
        // Never enlarged past the film's own size.
        QVERIFY2(reader.Read(QSize(640, 480)), qPrintable(reader.Error()));
        QCOMPARE(reader.Image().size(), QSize(64, 48));
        QCOMPARE(reader.UprightSize(), QSize(64, 48));
        QCOMPARE(reader.Title(), QString("Small"));
    }

    // A phone film stored sideways with a rotation in its header stands
    // upright: taller than wide, turned the way FFmpeg's own tools turn it.
    void sidewaysFilmStandsUpright()
    {
        // Stored 160 x 90: red on the left, blue on the right. The header's
        // display matrix turns it a quarter counter-clockwise: blue on top.
        const QString stored = Path("stored.mp4"), path = Path("sideways.mp4");
        QString error;
        QVERIFY2(kelTestVideos::Run({"-filter_complex",
                                     "color=c=red:s=80x90:r=25:d=1[l];color=c=blue:s=80x90:r=25:d=1[r];[l][r]hstack[v]",
                                     "-map", "[v]", "-pix_fmt", "yuv420p", stored},
                                    &error),
                 qPrintable(error));
        QVERIFY2(kelTestVideos::Run({"-i", stored, "-c", "copy", "-metadata:s:v:0", "rotate=90", path}, &error),
                 qPrintable(error));
        kelVideoFrameReader reader(path);
        QVERIFY2(reader.Read(QSize(640, 480)), qPrintable(reader.Error()));
        QCOMPARE(reader.UprightSize(), QSize(90, 160));
        const QImage image = reader.Image();
        QCOMPARE(image.size(), QSize(90, 160));
        QVERIFY(Near(QColor(image.pixel(45, 20)), Qt::blue));
        QVERIFY(Near(QColor(image.pixel(45, 140)), Qt::red));
    }

    // A header that claims a huge picture (40000 x 40000) over small frames:
    // the frames' own size counts, and nothing huge is allocated.
    void headerThatLiesAboutTheSize()
    {
        const QString path = Path("lies.avi");
        QString error;
        QVERIFY2(kelTestVideos::Colours(path, {{"red", 2.0}}, kelTestVideos::Options(), &error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // The AVI main header's and the stream format's width and height.
        const QByteArray big("\x40\x9c\x00\x00\x40\x9c\x00\x00", 8);
        for (const char* tag : {"avih", "strf"}) {
            const int at = bytes.indexOf(tag);
            QVERIFY(at > 0);
            bytes.replace(at + 8 + (QByteArray(tag) == "avih" ? 32 : 4), 8, big);
        }
        QVERIFY(file.seek(0));
        QVERIFY(file.write(bytes) == bytes.size());
        file.close();
        kelVideoFrameReader reader(path);
        QVERIFY2(reader.Read(QSize(640, 480)), qPrintable(reader.Error()));
        QCOMPARE(reader.UprightSize(), QSize(160, 120));
        QCOMPARE(reader.Image().size(), QSize(160, 120));
        QVERIFY(Near(QColor(reader.Image().pixel(80, 60)), Qt::red));
    }
};

KEL_TEST_OFFSCREEN_MAIN(tst_VideoFrame)
#include "test_videoframe.moc"
