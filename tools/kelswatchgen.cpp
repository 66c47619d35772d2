// Paints one picture of a single bright colour for each picture type the player reads, each type its
// own hue (40 degrees apart), so that a screenshot tells which of them the wall shows. Used by the
// minimal-root test of exported packages (scripts/minroot-test.sh).
// Usage: kelswatchgen <output folder>
// Writes swatch_<n>.<extension> and prints one line "<file> <hue>" per picture on standard output.

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <cstdio>

namespace {

const int kWidth = 320;
const int kHeight = 240;
const int kHueStep = 40;

QByteArray Le16(int value)
{
    QByteArray bytes;
    bytes.append(char(value & 0xFF));
    bytes.append(char((value >> 8) & 0xFF));
    return bytes;
}

// A GIF of one colour (Qt reads GIF but cannot write it). The codes stay three bits wide because a
// clear code follows every second pixel, before the decoder's table could grow.
QByteArray Gif(const QColor& colour)
{
    QByteArray gif("GIF89a");
    gif += Le16(kWidth) + Le16(kHeight);
    gif.append(char(0xF1)); // global table of 4 entries
    gif.append(char(0));
    gif.append(char(0));
    const char table[12] = {char(colour.red()), char(colour.green()), char(colour.blue()), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    gif.append(table, 12);
    gif.append(char(0x2C));
    gif += Le16(0) + Le16(0) + Le16(kWidth) + Le16(kHeight);
    gif.append(char(0));
    gif.append(char(2)); // minimum code size: clear is 4, end is 5
    QByteArray data;
    quint32 bits = 0;
    int bitCount = 0;
    auto put = [&](int code) {
        bits |= quint32(code) << bitCount;
        bitCount += 3;
        while (bitCount >= 8) {
            data.append(char(bits & 0xFF));
            bits >>= 8;
            bitCount -= 8;
        }
    };
    for (int i = 0; i < kWidth * kHeight; ++i) {
        if (i % 2 == 0)
            put(4);
        put(0);
    }
    put(5);
    if (bitCount > 0)
        data.append(char(bits & 0xFF));
    for (int at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        gif.append(char(block.size()));
        gif += block;
    }
    gif.append(char(0));
    gif.append(char(0x3B));
    return gif;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // the image writers need no display
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelswatchgen <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "kelswatchgen: cannot make %s\n", argv[1]);
        return 1;
    }
    // The toolkit's writer names: the Qt plugins for WebP and TIFF, KDE's for HEIF, AVIF and JPEG XL.
    const char* const kTypes[][2] = {{"jpeg", "jpg"}, {"png", "png"}, {"bmp", "bmp"}, {"gif", "gif"}, {"webp", "webp"},
                                     {"tiff", "tif"}, {"heif", "heic"}, {"avif", "avif"}, {"jxl", "jxl"}};
    int n = 0;
    for (const auto& type : kTypes) {
        const int hue = n * kHueStep;
        const QColor colour = QColor::fromHsv(hue, 255, 255);
        const QString name = QStringLiteral("swatch_%1.%2").arg(n).arg(QLatin1String(type[1]));
        const QString path = folder + QLatin1Char('/') + name;
        bool written = false;
        if (qstrcmp(type[0], "gif") == 0) {
            QFile file(path);
            written = file.open(QIODevice::WriteOnly) && file.write(Gif(colour)) > 0;
        } else {
            QImage image(kWidth, kHeight, QImage::Format_RGB32);
            image.fill(colour);
            QImageWriter writer(path, type[0]);
            writer.setQuality(95);
            written = writer.write(image);
        }
        if (!written) {
            std::fprintf(stderr, "kelswatchgen: cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s %d\n", qPrintable(name), hue);
        ++n;
    }
    return 0;
}
