/*
 * Makes test pictures in memory: plain images, JPEG, PNG and GIF files, and files that claim far
 * more data than they hold. Images are painted with Qt and CMYK goes through libjpeg, while PNG
 * and GIF are put together byte by byte so that depth, palette and false sizes can be chosen
 * freely. PngFile joins chunks around rows the caller has prepared, and GifPixels supplies the
 * image data of the GIF files. WriteFile puts any of the bytes on disk.
 */
#include "keltestpictures.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>
#include <cstdio>
#include <jpeglib.h>

namespace kelTestPictures {

// Red, green, blue, white for top left, top right, bottom left, bottom right. The index must be 0
// to 3; it is not checked.
QColor QuadrantColour(int quadrant)
{
    static const QColor colours[4] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 255)};
    return colours[quadrant];
}

QImage Quadrants(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    // With an odd size the right and bottom parts take the extra pixel: width 5 splits into 2 and
    // 3. Every pixel must be painted, as a new QImage starts uninitialised.
    const int hw = size.width() / 2, hh = size.height() / 2;
    QPainter painter(&image);
    painter.fillRect(0, 0, hw, hh, QuadrantColour(0));
    painter.fillRect(hw, 0, size.width() - hw, hh, QuadrantColour(1));
    painter.fillRect(0, hh, hw, size.height() - hh, QuadrantColour(2));
    painter.fillRect(hw, hh, size.width() - hw, size.height() - hh, QuadrantColour(3));
    return image;
}

QImage PhotoLike(const QSize& size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    // The seed fixes the whole number sequence; unsigned arithmetic wraps by definition.
    quint32 state = quint32(seed) * 2654435761u + 12345u;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so they are dropped.
        return state >> 8;
    };
    {
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 0, size.height());
        sky.setColorAt(0, QColor::fromHsv(int(next() % 360), 120, 230));
        sky.setColorAt(1, QColor::fromHsv(int(next() % 360), 200, 60));
        painter.fillRect(image.rect(), sky);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 300; ++i) {
            // Width 1200 gives radii from 10 to 109. The floor of 11 keeps the range at 10 to 20
            // for small pictures and the divisor above zero.
            const int r = 10 + int(next() % quint32(qMax(11, size.width() / 12)));
            painter.setBrush(QColor::fromHsv(int(next() % 360), int(next() % 256), int(next() % 256), 160));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QPoint(int(next() % quint32(size.width())), int(next() % quint32(size.height()))), r,
                                r * 2 / 3);
        }
    }
    // Sensor-like noise: this is what makes photographs expensive to decode.
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // From -12 to 12, the same for all three channels, so the noise changes brightness;
            // the bounds keep each channel from wrapping.
            const int n = int(next() % 25) - 12;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255), qBound(0, qBlue(p) + n, 255));
        }
    }
    return image;
}

QByteArray InsertExifOrientation(const QByteArray& jpeg, int orientation)
{
    // APP1 "Exif" with a big-endian TIFF header and one IFD entry: 0x0112
    // (orientation), SHORT, count 1.
    QByteArray app1;
    // Lengths are given explicitly because the literals hold zero bytes, at which a plain append
    // would stop.
    app1.append("\xFF\xE1", 2);
    app1.append("\x00\x22", 2); // 34 bytes including this length field
    app1.append("Exif\0\0", 6);
    app1.append("MM\x00\x2A\x00\x00\x00\x08", 8);
    app1.append("\x00\x01", 2);
    app1.append("\x01\x12\x00\x03\x00\x00\x00\x01", 8);
    // A SHORT fills the first half of the 4-byte value field: orientation 6 is 00 06, then two
    // bytes of padding. The last four zeros say that no further directory follows.
    app1.append(char(0));
    app1.append(char(orientation));
    app1.append("\x00\x00", 2);
    app1.append("\x00\x00\x00\x00", 4);
    // The segment goes right behind the two-byte start-of-image marker, ahead of everything else.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

QByteArray Jpeg(const QImage& image, int quality, int exifOrientation)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image);
    buffer.close();
    return exifOrientation > 0 ? InsertExifOrientation(bytes, exifOrientation) : bytes;
}

QByteArray CmykJpeg(const QSize& size, const QColor& colour)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    // With a null buffer and size 0, libjpeg allocates the memory itself and leaves it to the
    // caller to free.
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = JDIMENSION(size.width());
    cinfo.image_height = JDIMENSION(size.height());
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    // The defaults depend on the input colour space, so that is set first; quality comes after, or
    // the defaults would overwrite it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // Adobe's inverted CMYK, as Photoshop writes it: 255 means no ink.
    QByteArray row(size.width() * 4, 0);
    // Inverted ink equals the RGB value: red (255, 0, 0) is stored as 255, 0, 0, 255, meaning no
    // cyan, full magenta and yellow, no black.
    for (int x = 0; x < size.width(); ++x) {
        row[4 * x + 0] = char(colour.red());
        row[4 * x + 1] = char(colour.green());
        row[4 * x + 2] = char(colour.blue());
        row[4 * x + 3] = char(255);
    }
    // The same row serves for the whole height; writing it advances next_scanline, which ends the
    // loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(row.data())};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Copies the bytes before libjpeg's buffer is freed.
    QByteArray bytes(reinterpret_cast<const char*>(out), int(outSize));
    free(out);
    return bytes;
}

namespace {

quint32 Crc32(const QByteArray& data)
{
    static quint32 table[256];
    static bool ready = false;
    // The table is worked out on the first call and kept for later ones.
    if (!ready) {
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        ready = true;
    }
    quint32 c = 0xFFFFFFFFu;
    for (char ch : data)
        c = table[(c ^ quint8(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray BigEndian32(quint32 v)
{
    QByteArray b(4, 0);
    qToBigEndian(v, reinterpret_cast<uchar*>(b.data()));
    return b;
}

QByteArray Chunk(const char* type, const QByteArray& data)
{
    // The checksum covers type and data, the length counts the data alone. An empty chunk
    // therefore takes 12 bytes.
    const QByteArray body = QByteArray(type, 4) + data;
    return BigEndian32(quint32(data.size())) + body + BigEndian32(Crc32(body));
}

QByteArray Zlib(const QByteArray& raw)
{
    return qCompress(raw).mid(4); // qCompress puts the length in front of the zlib stream
}

// The rows must already match depth and colour type and start with a filter byte each; nothing
// here checks them against the size.
QByteArray PngFile(quint32 width, quint32 height, int depth, int colourType, const QByteArray& rows,
                   const QByteArray& plte = QByteArray(), const QByteArray& trns = QByteArray())
{
    QByteArray ihdr = BigEndian32(width) + BigEndian32(height);
    ihdr.append(char(depth));
    ihdr.append(char(colourType));
    // Three zeros: deflate compression, the standard filter set, no interlacing.
    ihdr.append(char(0));
    ihdr.append(char(0));
    ihdr.append(char(0));
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    png += Chunk("IHDR", ihdr);
    // PNG wants the palette before the transparency, and both before the image data.
    if (!plte.isEmpty())
        png += Chunk("PLTE", plte);
    if (!trns.isEmpty())
        png += Chunk("tRNS", trns);
    png += Chunk("IDAT", Zlib(rows));
    png += Chunk("IEND", QByteArray());
    return png;
}

} // namespace

QByteArray Png(PngKind kind, const QSize& size)
{
    const int w = size.width(), h = size.height();
    QByteArray rows;
    for (int y = 0; y < h; ++y) {
        rows.append(char(0)); // filter: none
        for (int x = 0; x < w; ++x) {
            const bool left = x < w / 2;
            switch (kind) {
            case PngKind::Rgba16:
                // Big-endian 16-bit samples.
                rows.append(left ? QByteArray("\xFF\xFF\x00\x00\x00\x00\xFF\xFF", 8)
                                 : QByteArray("\x00\x00\x00\x00\xFF\xFF\x80\x00", 8));
                break;
            case PngKind::GreyAlpha:
                rows.append(char(128));
                rows.append(left ? char(255) : char(0));
                break;
            case PngKind::PaletteTransparent:
                rows.append(left ? char(0) : char(1));
                break;
            }
        }
    }
    switch (kind) {
    case PngKind::Rgba16:
        return PngFile(quint32(w), quint32(h), 16, 6, rows);
    case PngKind::GreyAlpha:
        return PngFile(quint32(w), quint32(h), 8, 4, rows);
    case PngKind::PaletteTransparent:
        // Index 0 is green and opaque, index 1 magenta and fully transparent.
        return PngFile(quint32(w), quint32(h), 8, 3, rows, QByteArray("\x00\xFF\x00\xFF\x00\xFF", 6),
                       QByteArray("\xFF\x00", 2));
    }
    return QByteArray();
}

QByteArray PngWithClaimedSize(quint32 width, quint32 height)
{
    // A few rows of real data; the decoder must refuse long before it needs more.
    QByteArray rows(4 * (1 + 3 * 16), 0);
    return PngFile(width, height, 8, 2, rows);
}

namespace {

// LZW with a clear code before every second pixel: the code width stays at
// 3 bits, which every decoder must accept. Large, but trivially correct.
QByteArray GifPixels(int count, int index)
{
    // With a minimum code size of 2, codes 0 to 3 are colours, so index must stay in that range.
    const int clear = 4, end = 5;
    QByteArray data;
    quint32 bits = 0;
    int bitCount = 0;
    auto put = [&](int code) {
        // Codes fill each byte from its low end: clear, 1, 1 gives 4 + 8 + 64 = 76, and the ninth
        // bit waits for the next byte.
        bits |= quint32(code) << bitCount;
        bitCount += 3;
        while (bitCount >= 8) {
            data.append(char(bits & 0xFF));
            bits >>= 8;
            bitCount -= 8;
        }
    };
    for (int i = 0; i < count; ++i) {
        // The first free code after a clear is 6, and two pixels add at most that one, so the
        // table never grows to where codes need 4 bits.
        if (i % 2 == 0)
            put(clear);
        put(index);
    }
    put(end);
    if (bitCount > 0)
        data.append(char(bits & 0xFF));
    QByteArray blocks;
    blocks.append(char(2)); // minimum code size
    // A block's length is one byte, so 600 bytes go out as 255, 255 and 90. The zero length
    // afterwards ends the data.
    for (int at = 0; at < data.size(); at += 255) {
        const QByteArray part = data.mid(at, 255);
        blocks.append(char(part.size()));
        blocks.append(part);
    }
    blocks.append(char(0));
    return blocks;
}

QByteArray Le16(int v)
{
    // Low byte first: 300 becomes 2C 01.
    QByteArray b;
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
    return b;
}

} // namespace

QByteArray AnimatedGif(const QSize& size)
{
    QByteArray gif("GIF89a");
    gif += Le16(size.width()) + Le16(size.height());
    gif.append(char(0xF1)); // global table of 4 entries, 8-bit colour resolution
    gif.append(char(0));
    gif.append(char(0));
    gif.append(QByteArray("\xFF\x00\x00\x00\x00\xFF\x00\x00\x00\x00\x00\x00", 12)); // red, blue, black, black
    // The zero loop count at the end means repeat forever.
    gif.append(QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19));
    for (int frame = 0; frame < 2; ++frame) {
        gif.append(QByteArray("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8)); // 100 ms
        gif.append(char(0x2C));
        gif += Le16(0) + Le16(0) + Le16(size.width()) + Le16(size.height());
        gif.append(char(0));
        // The frame number doubles as colour index: the first frame is all red, the second all
        // blue.
        gif += GifPixels(size.width() * size.height(), frame);
    }
    gif.append(char(0x3B));
    return gif;
}

namespace {

QByteArray RedRows(int width, int height)
{
    QByteArray rows;
    for (int y = 0; y < height; ++y) {
        rows.append(char(0));
        for (int x = 0; x < width; ++x)
            rows.append(QByteArray("\xFF\x00\x00", 3));
    }
    return rows;
}

QByteArray HugeTextChunkStart()
{
    // The length stays under PNG's limit of 2147483647, so it is legal in itself. Just the keyword
    // and its separator follow here, with no text or checksum.
    return BigEndian32(2080374821u) + QByteArray("tEXtComment", 11) + QByteArray(1, '\0');
}

} // namespace

QByteArray PngWithHugeTrailingText()
{
    QByteArray png = PngFile(20, 10, 8, 2, RedRows(20, 10));
    png.chop(12); // the end chunk
    png += HugeTextChunkStart();
    // The filler brings the file to 358 bytes, far short of the text announced.
    while (png.size() < 358)
        png.append(char('a' + png.size() % 26));
    return png;
}

QByteArray PngWithHugeTextBeforeData()
{
    const QByteArray complete = PngFile(20, 10, 8, 2, RedRows(20, 10));
    // Signature 8, chunk framing 12 and header data 13 make 33. The image data after it now falls
    // inside the announced text.
    const int afterHeader = 8 + 12 + 13;
    return complete.left(afterHeader) + HugeTextChunkStart() + complete.mid(afterHeader);
}

QByteArray GifWithHugeFrame()
{
    QByteArray gif("GIF89a");
    gif += Le16(20) + Le16(10);
    gif.append(char(0x80)); // global table of 2 entries
    gif.append(char(0));
    gif.append(char(0));
    gif.append(QByteArray("\xFF\x00\x00\x00\x00\xFF", 6));
    gif.append(char(0x2C));
    // The frame claims about 3.4 billion pixels on a 20 by 10 screen, while the data holds 96.
    gif += Le16(0) + Le16(0) + Le16(55551) + Le16(61183);
    gif.append(char(0));
    gif += GifPixels(96, 0);
    gif.append(char(0x3B));
    // The file is 88 bytes long by now, so 18 zeros follow the trailer.
    while (gif.size() < 106)
        gif.append(char(0));
    return gif;
}

QByteArray NoPictureBytes()
{
    // The greymap header announces 64 million bytes of pixels; after its 17 bytes just 27 follow.
    QByteArray bytes("P5\n8000 8000\n255\n");
    while (bytes.size() < 44)
        bytes.append(char(0x55));
    return bytes;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as failure too; an existing file is replaced.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace kelTestPictures
