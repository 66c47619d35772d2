// Writes the seed corpus of the fuzzing targets into <folder>/{decode,package,ini,video}:
// small valid files of every kind each target reads, so that fuzzing starts
// from inputs that reach deep into the readers.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <cstdio>

#include "kelvideowriter.h"

namespace {

// A short write counts as a failure just as a refused open does. An existing file is truncated
// first, so a second run replaces its seeds.
bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        fprintf(stderr, "fuzz_seeds: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Painted in ARGB32 and converted last, because QPainter cannot paint on an indexed image. The
// halves are whole-number divisions, so an odd size leaves its last column (beside red and green)
// and last row transparent: 17 x 9 gives halves of 8 and 4, and column 16 and row 8 stay
// unpainted.
QImage Picture(const QSize& size, QImage::Format format)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(0, 0, size.width() / 2, size.height() / 2, Qt::red);
    painter.fillRect(size.width() / 2, 0, size.width() / 2, size.height() / 2, QColor(0, 255, 0, 128));
    painter.fillRect(0, size.height() / 2, size.width(), size.height() / 2, Qt::blue);
    painter.end();
    return image.convertToFormat(format);
}

// A negative quality keeps the format's default, and an empty text stores no comment. The buffer
// writes straight into bytes, so no temporary file is needed.
QByteArray Encode(const QImage& image, const char* format, int quality = -1, const QString& text = QString())
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!text.isEmpty())
        writer.setText("Comment", text);
    writer.write(image);
    return bytes;
}

// A few frames in each container the writer knows, with and without sound.
// 25 frames/s and 32 kHz: rates every one of these codecs takes (MPEG-1
// and MP2 refuse most others).
bool WriteVideo(const QString& path, bool sound, const QString& title)
{
    kelVideoWriter writer;
    kelVideoWriter::Settings settings;
    settings.size = QSize(32, 24);
    settings.fps = 25;
    settings.soundRate = sound ? 32000 : 0;
    settings.title = title;
    bool ok = writer.Open(path, settings);
    for (int i = 0; ok && i < 6; ++i) {
        QImage frame = Picture(settings.size, QImage::Format_RGB32);
        // Two black frames, then hues 100, 150, 200 and 250: the picture changes with every frame
        // after the first two.
        frame.fill(i < 2 ? Qt::black : QColor::fromHsv(i * 50, 255, 255));
        ok = writer.AddFrame(frame);
        // One frame's share of sound goes with each frame, 32000 / 25 = 1280 samples, so both
        // streams end together after 6 / 25 = 0.24 s. The rate must stay divisible by the frame
        // rate for this to hold.
        if (ok && sound)
            ok = writer.AddSound(QVector<qint16>(settings.soundRate / settings.fps, qint16(i * 1000)));
    }
    // Close stands first so that it runs even after a failed step; the other order would skip it.
    ok = writer.Close() && ok;
    if (!ok)
        fprintf(stderr, "fuzz_seeds: %s: %s\n", qPrintable(path), qPrintable(writer.Error()));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // Counted only after the application object has taken the toolkit's own options, such as
    // -platform, out of argc.
    if (argc < 2) {
        fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    const QDir root(argv[1]);
    // mkpath also creates the root folder and accepts folders that exist.
    for (const char* sub : {"decode", "package", "ini", "video"})
        root.mkpath(sub);
    // Collected with &=, which does not short-circuit: after one failure the remaining seeds are
    // still written, and the exit code is 1.
    bool ok = true;

    const QString decode = root.filePath("decode/");
    ok &= Write(decode + "rgba.png", Encode(Picture(QSize(24, 16), QImage::Format_ARGB32), "png", -1, "seed"));
    ok &= Write(decode + "grey.png", Encode(Picture(QSize(17, 9), QImage::Format_Grayscale8), "png"));
    ok &= Write(decode + "palette.png", Encode(Picture(QSize(16, 16), QImage::Format_Indexed8), "png"));
    ok &= Write(decode + "photo.jpg", Encode(Picture(QSize(40, 30), QImage::Format_RGB32), "jpeg", 80));
    // At 24 bits a row of 13 pixels takes 39 bytes and is padded to 40, so the row padding is
    // exercised too.
    ok &= Write(decode + "small.bmp", Encode(Picture(QSize(13, 7), QImage::Format_RGB32), "bmp"));
    ok &= Write(decode + "mono.bmp", Encode(Picture(QSize(16, 8), QImage::Format_Mono), "bmp"));
    // 1 x 1 GIF with a graphic control block (no writer in the toolkit).
    ok &= Write(decode + "dot.gif", QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\x00\x00\x00\x00\x00"
                                               "\x21\xF9\x04\x00\x00\x00\x00\x00"
                                               "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B",
                                               43));

    const QString package = root.filePath("package/");
    // Mixes both path separators, an escaped ampersand and two-byte UTF-8 letters without an XML
    // declaration.
    ok &= Write(package + "composer.xml",
                "<config>\r\n  <parameter\r\n    rowcount=\"2\"\r\n    hidecursor=\"true\"\r\n"
                "    hideclosebutton=\"false\"\r\n  />\r\n  <media>\r\n"
                "    <item caption=\"Salt &amp; pepper\" filename=\"image\\image_0.jpg\"/>\r\n"
                "    <item caption=\"\xC3\x9Cn\xC3\xAF\" filename=\"image/image_1.png\"/>\r\n"
                "  </media>\r\n  <music>\r\n    <m filename=\"a.ogg\"/>\r\n  </music>\r\n</config>\r\n");
    // Other element names, an item without attributes, and the parameters after the media.
    ok &= Write(package + "other.xml", "<show><media><picture caption=\"a\" filename=\"b.gif\"/><item/></media>"
                                       "<parameter rowcount=\"9\"/></show>");

    const QString ini = root.filePath("ini/");
    ok &= Write(ini + "project.kmf", "[General]\r\nInfoCount=2\r\n[Info_0]\r\nCaption=Beach\r\n"
                                     "FileName=C:\\Pictures\\beach.jpg\r\n[Info_1]\r\nCaption=\" Hill \"\r\n"
                                     "FileName=hill.jpg\r\n");
    // Bare line feeds, two sections that differ only in case, spaces around "=", a line without
    // "=", and a count of 3 with one section present.
    ok &= Write(ini + "odd.ini", "; comment\n[general]\ninfocount = $10\n[General]\nInfoCount=3\nno ini line\n"
                                 "[Info_0]\nCaption=\"quoted\"\n");

    const QString video = root.filePath("video/");
    ok &= WriteVideo(video + "film.avi", true, "seed");
    ok &= WriteVideo(video + "film.mp4", false, QString());
    ok &= WriteVideo(video + "film.mkv", true, QString());
    ok &= WriteVideo(video + "film.mpg", true, QString());
    return ok ? 0 : 1;
}
