#include <QtTest>
#include <QBuffer>
#include <QImageWriter>

#include "kelpictureguard.h"
#include "kelpicturereader.h"
#include "kelsegmentdevice.h"
#include "keltestencoders.h"
#include "keltestpictures.h"

using namespace kelTestPictures;

namespace {

QByteArray Encoded(const QImage& image, const char* format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// The JPEG with its frame header claiming another size.
QByteArray JpegClaiming(QByteArray jpeg, int width, int height)
{
    for (int i = 2; i + 9 < jpeg.size(); ++i) {
        const uchar m = uchar(jpeg[i + 1]);
        if (uchar(jpeg[i]) == 0xFF && m >= 0xC0 && m <= 0xC2) {
            jpeg[i + 5] = char(height >> 8);
            jpeg[i + 6] = char(height & 0xFF);
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width & 0xFF);
            break;
        }
    }
    return jpeg;
}

QByteArray Le16(int v)
{
    return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char(v >> 8));
}

// A GIF whose 10 x 10 screen holds a 10 x 10 frame placed at (left, top).
QByteArray GifWithFrameAt(int left, int top)
{
    QByteArray gif = AnimatedGif(QSize(10, 10));
    const int descriptor = gif.indexOf(char(0x2C));
    gif.replace(descriptor + 1, 4, Le16(left) + Le16(top));
    return gif;
}

// The bytes with a size field overwritten (big-endian 32 bits at offset).
QByteArray WithBe32At(QByteArray bytes, int offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char(value >> (24 - 8 * i));
    return bytes;
}

bool Near(const QColor& a, const QColor& b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

QString WriteTemp(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir::current().filePath(name);
    return WriteFile(path, bytes) ? path : QString();
}

} // namespace

// The guard alone, on bytes in memory: what it takes each file for, and
// what it refuses before a decoder allocates anything.
class tst_PictureGuard : public QObject
{
    Q_OBJECT
private slots:
    void verdicts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("format"); // empty: refused
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("reason");
        const QImage picture = Quadrants(QSize(100, 50));
        const QByteArray jpeg = Encoded(picture, "jpeg");
        const QByteArray progressive = Encoded(picture, "jpeg", true);
        const QByteArray bmp = Encoded(picture, "bmp");
        QTest::newRow("PNG") << Encoded(picture, "png") << QByteArray("png") << QSize(100, 50) << "";
        QTest::newRow("JPEG") << jpeg << QByteArray("jpeg") << QSize(100, 50) << "";
        // After the JFIF segment (bytes 2 to 19).
        QTest::newRow("JPEG with stray bytes between segments")
            << jpeg.left(20) + QByteArray(3, '\0') + jpeg.mid(20) << QByteArray("jpeg") << QSize(100, 50) << "";
        // Shrunk while it is decoded: the decode checks what it will allocate.
        QTest::newRow("sequential JPEG claims 60000 x 60000")
            << JpegClaiming(jpeg, 60000, 60000) << QByteArray("jpeg") << QSize(60000, 60000) << "";
        // Gathered whole before anything is shown.
        QTest::newRow("progressive JPEG claims 60000 x 60000")
            << JpegClaiming(progressive, 60000, 60000) << QByteArray() << QSize() << "too large";
        QTest::newRow("progressive JPEG") << progressive << QByteArray("jpeg") << QSize(100, 50) << "";
        QTest::newRow("JPEG without a frame")
            << jpeg.left(20) + QByteArray("\xFF\xD9", 2) << QByteArray() << QSize() << "no scan";
        QTest::newRow("GIF") << AnimatedGif(QSize(30, 20)) << QByteArray("gif") << QSize(30, 20) << "";
        QTest::newRow("GIF frame far outside its screen")
            << GifWithFrameAt(60000, 60000) << QByteArray() << QSize() << "too large";
        QTest::newRow("GIF frame a little outside its screen")
            << GifWithFrameAt(5, 0) << QByteArray("gif") << QSize(15, 10) << "";
        QTest::newRow("BMP") << bmp << QByteArray("bmp") << QSize(100, 50) << "";
        QTest::newRow("BMP cut in its pixels") << bmp.left(bmp.size() / 2) << QByteArray() << QSize() << "cannot hold";
        QTest::newRow("WebP") << QByteArray("RIFF\x20\0\0\0WEBPVP8 ", 16) << QByteArray() << QSize()
                              << "WebP file ends in its header";
        QTest::newRow("RIFF that is no WebP") << QByteArray("RIFF\x20\0\0\0WAVEfmt ", 16) + QByteArray(32, '\0')
                                              << QByteArray() << QSize() << "no known picture";
        QTest::newRow("one byte") << QByteArray("\x89") << QByteArray() << QSize() << "no known picture";
    }
    void verdicts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, format);
        QFETCH(QSize, size);
        QFETCH(QString, reason);
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        kelPictureGuard guard(kelPictureGuard::DefaultMaxPixels());
        QCOMPARE(guard.Inspect(&buffer), !format.isEmpty());
        QVERIFY2(guard.Error().contains(reason), qPrintable(guard.Error()));
        if (!format.isEmpty()) {
            QCOMPARE(guard.Format(), format);
            QCOMPARE(guard.Size(), size);
        }
    }

    // What the PNG decoder is given: the file without its text and profile
    // chunks, and closed with an end chunk where the file breaks off after
    // its image data. It still decodes to the same picture.
    void pngAsTheDecoderSeesIt_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("rewritten");
        QByteArray text;
        {
            QBuffer buffer(&text);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "png");
            writer.setText("Title", "x");
            writer.setText("Description", QString(300, 'y')); // compressed
            writer.write(Quadrants(QSize(40, 30)));
        }
        const QByteArray plain = Encoded(Quadrants(QSize(40, 30)), "png");
        QTest::newRow("plain") << plain << false;
        QTest::newRow("text chunks") << text << true;
        QTest::newRow("no end chunk") << plain.left(plain.size() - 12) << true;
        QTest::newRow("cut inside a trailing chunk")
            << text.left(text.size() - 12) + QByteArray("\0\0\0\x40tEXtab", 10) << true;
    }
    void pngAsTheDecoderSeesIt()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, rewritten);
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        kelPictureGuard guard(kelPictureGuard::DefaultMaxPixels());
        QVERIFY2(guard.Inspect(&buffer), qPrintable(guard.Error()));
        QCOMPARE(!guard.Ranges().isEmpty(), rewritten);
        kelSegmentDevice view(&buffer, guard.Ranges(), guard.Trailer());
        QVERIFY(view.open(QIODevice::ReadOnly));
        QIODevice* device = rewritten ? static_cast<QIODevice*>(&view) : &buffer;
        device->seek(0);
        const QByteArray seen = device->readAll();
        QVERIFY(!seen.contains("tEXt") && !seen.contains("zTXt") && !seen.contains("iTXt"));
        QVERIFY(seen.endsWith(QByteArray("IEND\xAE\x42\x60\x82", 8)));
        QImage image;
        QVERIFY(image.loadFromData(seen, "png"));
        QCOMPARE(image.size(), QSize(40, 30));
        QCOMPARE(image.pixelColor(5, 5), QuadrantColour(0));
        QCOMPARE(image.pixelColor(35, 25), QuadrantColour(3));
    }

    // Each format the image plugins add, made by its encoder: the guard
    // names it by its bytes and reads its size, and the whole decode path
    // gives the picture the right way round.
    void newFormats_data()
    {
        QTest::addColumn<QString>("format");
        for (const QString& format : kelTestEncoders::Formats())
            QTest::newRow(qPrintable(format)) << format;
    }
    void newFormats()
    {
        QFETCH(QString, format);
        QString error;
        QByteArray bytes = kelTestEncoders::Encode(Quadrants(QSize(120, 80)), format, &error);
        QVERIFY2(!bytes.isEmpty(), qPrintable(error));
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        kelPictureGuard guard(kelPictureGuard::DefaultMaxPixels());
        QVERIFY2(guard.Inspect(&buffer), qPrintable(guard.Error()));
        QCOMPARE(guard.Format(), format.toLatin1());
        QCOMPARE(guard.Size(), QSize(120, 80));
        // A name that says otherwise changes nothing.
        kelPictureReader reader(WriteTemp("picture-" + format + ".jpg", bytes));
        QVERIFY2(reader.Read(QSize(1920, 1080)), qPrintable(reader.Error()));
        QCOMPARE(reader.UprightSize(), QSize(120, 80));
        const QImage image = reader.Image();
        QCOMPARE(image.size(), QSize(120, 80));
        QVERIFY(Near(image.pixelColor(10, 10), QuadrantColour(0), 24));
        QVERIFY(Near(image.pixelColor(110, 10), QuadrantColour(1), 24));
        QVERIFY(Near(image.pixelColor(10, 70), QuadrantColour(2), 24));
        QVERIFY(Near(image.pixelColor(110, 70), QuadrantColour(3), 24));
    }

    // Headers that claim more than the cap are refused before a decoder
    // allocates; the size field of each format, overwritten.
    void newFormatsClaimingTooMuch_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QImage picture = Quadrants(QSize(120, 80));
        QByteArray webp = kelTestEncoders::Encode(picture, "webp");
        // Lossy frame: 14-bit sizes at 26 and 28 (16383 x 16383 > 64 M pixels).
        webp[26] = char(0xFF);
        webp[27] = char(0x3F);
        webp[28] = char(0xFF);
        webp[29] = char(0x3F);
        QTest::newRow("WebP 16383 x 16383") << webp << "too large";
        QTest::newRow("WebP VP8X 65536 x 65536")
            << QByteArray("RIFF\x16\0\0\0WEBPVP8X\x0A\0\0\0\0\0\0\0\xFF\xFF\0\xFF\xFF\0", 30) << "too large";
        QByteArray tiff = kelTestEncoders::Encode(picture, "tiff");
        const QByteArray widthTag = QByteArray("\0\x01\x03\0\x01\0\0\0", 8); // little-endian tag 256, SHORT, 1
        const int at = tiff.indexOf(widthTag);
        QVERIFY(at > 0);
        tiff[at + 8] = char(0xFF);
        tiff[at + 9] = char(0xFF);
        QByteArray tiffHigh = tiff;
        tiffHigh.replace(at + 12, 10, QByteArray("\x01\x01\x04\0\x01\0\0\0\xFF\xFF", 10));
        QTest::newRow("TIFF 65535 x 65535") << tiffHigh << "too large";
        for (const QString& format : {QString("heif"), QString("avif")}) {
            QByteArray heif = kelTestEncoders::Encode(picture, format);
            const int ispe = heif.indexOf("ispe");
            QVERIFY(ispe > 0);
            heif = WithBe32At(WithBe32At(heif, ispe + 8, 100000), ispe + 12, 100000);
            QTest::newRow(qPrintable(format + " 100000 x 100000")) << heif << "too large";
        }
        QTest::newRow("JPEG XL 2^30 x 2^30")
            << QByteArray("\xFF\x0A\xFE\xFF\xFF\xFF\x03\x00\x00\x00", 10) << "too large";
    }
    void newFormatsClaimingTooMuch()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        kelPictureGuard guard(kelPictureGuard::DefaultMaxPixels());
        QVERIFY(!guard.Inspect(&buffer));
        QVERIFY2(guard.Error().contains(reason), qPrintable(guard.Error()));
    }

    // Cut off and garbage files of each format end in a clean failure of the
    // read (which the loaders log and show as the placeholder), never a
    // crash or a hang.
    void badNewFormats_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QImage picture = PhotoLike(QSize(320, 240), 7);
        for (const QString& format : kelTestEncoders::Formats()) {
            QString error;
            const QByteArray good = kelTestEncoders::Encode(picture, format, &error);
            QVERIFY2(!good.isEmpty(), qPrintable(error));
            QTest::newRow(qPrintable(format + " cut in half")) << good.left(good.size() / 2);
            QTest::newRow(qPrintable(format + " cut after 40 bytes")) << good.left(40);
            QByteArray garbage = good.left(32);
            quint32 seed = 12345;
            while (garbage.size() < good.size()) {
                seed = seed * 1103515245 + 12345;
                garbage.append(char(seed >> 16));
            }
            QTest::newRow(qPrintable(format + " garbage after its signature")) << garbage;
        }
    }
    void badNewFormats()
    {
        QFETCH(QByteArray, bytes);
        kelPictureReader reader(WriteTemp("bad", bytes));
        QVERIFY(!reader.Read(QSize(1920, 1080)));
        QVERIFY(!reader.Error().isEmpty());
        QVERIFY(reader.Image().isNull());
    }

    // Orientation stored with the picture is applied: TIFF's orientation
    // tag, and HEIF's and AVIF's rotation made from a phone's (here: a
    // JPEG's) EXIF orientation by their encoders.
    void orientation_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QImage picture = Quadrants(QSize(120, 80));
        QByteArray tiff;
        {
            QBuffer buffer(&tiff);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "tiff");
            // Stored turned back, tagged to be turned a quarter clockwise.
            writer.setTransformation(QImageIOHandler::TransformationRotate90);
            QVERIFY(writer.write(picture.transformed(QTransform().rotate(-90))));
        }
        QTest::newRow("TIFF") << tiff;
    }
    void orientation()
    {
        QFETCH(QByteArray, bytes);
        kelPictureReader reader(WriteTemp("turned", bytes));
        QVERIFY2(reader.Read(QSize(1920, 1080)), qPrintable(reader.Error()));
        QCOMPARE(reader.UprightSize(), QSize(120, 80));
        const QImage image = reader.Image();
        QCOMPARE(image.size(), QSize(120, 80));
        QVERIFY(Near(image.pixelColor(10, 10), QuadrantColour(0), 24));
        QVERIFY(Near(image.pixelColor(110, 70), QuadrantColour(3), 24));
    }
};

QTEST_MAIN(tst_PictureGuard)
#include "test_pictureguard.moc"
