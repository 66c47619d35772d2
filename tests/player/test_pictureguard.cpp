#include <QtTest>
#include <QBuffer>
#include <QImageWriter>

#include "kelpictureguard.h"
#include "kelsegmentdevice.h"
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
                              << "no known picture";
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
};

QTEST_MAIN(tst_PictureGuard)
#include "test_pictureguard.moc"
