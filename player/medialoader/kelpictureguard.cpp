#include "kelpictureguard.h"

#include <QFileDevice>
#include <QIODevice>

#include "kelpixellimit.h"

#ifndef Q_OS_WIN
#include <cerrno>
#include <unistd.h>
#endif

namespace {

// Deflate cannot make more than about 1032 bytes out of one.
const qint64 kPngInflateRatio = 1100;
// A GIF code of at most 12 bits stands for at most 4096 pixels.
const qint64 kGifPixelsPerByte = 4096;
// Run-length BMPs: a two-byte run gives 255 pixels, a four-byte skip up to
// 65025; beyond that a file cannot fill its picture.
const qint64 kRlePixelsPerByte = 65536;
// Below this many pixels (4 MB at 32 bits) a picture is cheap whatever its
// file holds.
const qint64 kFreePixels = qint64(1) << 20;
// The JPEG decoder shrinks by up to 1/8 on each side while it decodes; the
// decode itself checks the pixel cap against the size it will really use.
const qint64 kJpegReduction = 64;

quint32 Be32(const char* p)
{
    const uchar* u = reinterpret_cast<const uchar*>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

quint16 Be16(const char* p)
{
    const uchar* u = reinterpret_cast<const uchar*>(p);
    return quint16((u[0] << 8) | u[1]);
}

quint16 Le16(const char* p)
{
    const uchar* u = reinterpret_cast<const uchar*>(p);
    return quint16(u[0] | (u[1] << 8));
}

quint32 Le32(const char* p)
{
    const uchar* u = reinterpret_cast<const uchar*>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

bool IsChunkName(const char* p)
{
    for (int i = 0; i < 4; ++i) {
        const char c = p[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

// Chunks that the PNG decoder allocates (and inflates) at the length they
// declare, and whose contents the player never uses.
bool IsDroppedPngChunk(const QByteArray& name)
{
    return name == "tEXt" || name == "zTXt" || name == "iTXt" || name == "iCCP";
}

QByteArray PngEndChunk()
{
    return QByteArray("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
}

} // namespace

kelPictureGuard::kelPictureGuard(qint64 maxPixels)
    : QObject(nullptr), mMaxPixels(maxPixels), mDevice(nullptr), mFileSize(0)
{
}

qint64 kelPictureGuard::DefaultMaxPixels()
{
    return kelMaxDecodePixels;
}

bool kelPictureGuard::Inspect(QIODevice* device)
{
    mDevice = device;
    mFileSize = device->size();
    mFormat.clear();
    mSize = QSize();
    mError.clear();
    mRanges.clear();
    mTrailer.clear();

    char magic[12];
    const qint64 got = qMin<qint64>(mFileSize, 12);
    if (got < 2 || !ReadAt(0, magic, got))
        return Refuse("the file is no known picture");
    const QByteArray head(magic, int(got));
    if (head.startsWith("\x89PNG\r\n\x1A\n")) {
        mFormat = "png";
        return InspectPng();
    }
    if (head.startsWith("\xFF\xD8\xFF")) {
        mFormat = "jpeg";
        return InspectJpeg();
    }
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) {
        mFormat = "gif";
        return InspectGif();
    }
    if (head.startsWith("BM")) {
        mFormat = "bmp";
        return InspectBmp();
    }
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") {
        mFormat = "webp";
        return InspectWebp();
    }
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4))) {
        mFormat = "tiff";
        return InspectTiff();
    }
    if (head.mid(4, 4) == "ftyp")
        return InspectHeif();
    if (head.startsWith("\xFF\x0A") || head == QByteArray("\0\0\0\x0CJXL \r\n\x87\n", 12)) {
        mFormat = "jxl";
        return InspectJxl();
    }
    return Refuse("the file is no known picture");
}

bool kelPictureGuard::Refuse(const QString& error)
{
    mError = error;
    mRanges.clear();
    mTrailer.clear();
    return false;
}

bool kelPictureGuard::ReadAt(qint64 offset, char* data, qint64 length)
{
    if (offset < 0 || length < 0 || offset > mFileSize - length)
        return false;
#ifndef Q_OS_WIN
    // A PNG has a chunk every few kilobytes: reading each header straight
    // from the file costs one call, where the device's buffer would be
    // refilled with kilobytes that are skipped.
    const QFileDevice* file = qobject_cast<const QFileDevice*>(mDevice);
    if (file && file->handle() >= 0) {
        qint64 done = 0;
        while (done < length) {
            const ssize_t n = ::pread(file->handle(), data + done, size_t(length - done), off_t(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }
#endif
    return mDevice->seek(offset) && mDevice->read(data, length) == length;
}

bool kelPictureGuard::FitsCap(qint64 width, qint64 height, qint64 cap)
{
    if (width > 0 && height > 0 && width <= cap / height)
        return true;
    return Refuse(QString("the picture is too large (%1 x %2)").arg(width).arg(height));
}

// Walks every chunk: their length fields are cheap to read, and a length the
// file cannot hold is refused before the decoder allocates it.
bool kelPictureGuard::InspectPng()
{
    char ihdr[8 + 13];
    if (!ReadAt(8, ihdr, sizeof ihdr) || Be32(ihdr) != 13 || QByteArray(ihdr + 4, 4) != "IHDR")
        return Refuse("the PNG file has no header chunk");
    const qint64 width = Be32(ihdr + 8), height = Be32(ihdr + 12);
    const int depth = uchar(ihdr[16]), colour = uchar(ihdr[17]);
    int channels = 0;
    switch (colour) {
    case 0:
        channels = 1;
        break;
    case 2:
        channels = 3;
        break;
    case 3:
        channels = 1;
        break;
    case 4:
        channels = 2;
        break;
    case 6:
        channels = 4;
        break;
    default:
        return Refuse(QString("the PNG file has an unknown colour type %1").arg(colour));
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
        return Refuse(QString("the PNG file has an unknown bit depth %1").arg(depth));
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return Refuse(QString("the PNG header declares %1 x %2 pixels").arg(width).arg(height));
    if (!FitsCap(width, height, mMaxPixels))
        return false;
    mSize = QSize(int(width), int(height));

    QList<Range> kept;
    qint64 keptFrom = 0;
    bool dropped = false;
    bool sawData = false;
    qint64 dataBytes = 0;
    qint64 pos = 8 + 12 + 13;
    for (;;) {
        char head[8];
        if (pos == mFileSize) {
            // Ends without its end chunk: close it, as a reader would.
            if (!sawData)
                return Refuse("the PNG file has no image data");
            mTrailer = PngEndChunk();
            break;
        }
        const bool haveHead = ReadAt(pos, head, 8);
        const qint64 length = haveHead ? Be32(head) : 0;
        const QByteArray name = haveHead ? QByteArray(head + 4, 4) : QByteArray();
        const bool broken = !haveHead || length > 0x7FFFFFFF || !IsChunkName(head + 4) || length > mFileSize - pos - 12;
        if (broken) {
            // Image data complete, a later chunk broken (cut off, or a length
            // no file of this size holds): keep the picture, drop the rest.
            if (sawData && name != "IDAT") {
                mTrailer = PngEndChunk();
                break;
            }
            return Refuse(QString("the PNG file is broken at byte %1").arg(pos));
        }
        if (name == "IDAT") {
            sawData = true;
            dataBytes += length;
        }
        if (IsDroppedPngChunk(name)) {
            if (pos > keptFrom)
                kept.append(Range(keptFrom, pos - keptFrom));
            keptFrom = pos + 12 + length;
            dropped = true;
        }
        pos += 12 + length;
        if (name == "IEND") {
            if (!sawData)
                return Refuse("the PNG file has no image data");
            break;
        }
    }
    if (pos > keptFrom)
        kept.append(Range(keptFrom, pos - keptFrom));
    if (dropped || !mTrailer.isEmpty())
        mRanges = kept;

    // The inflated rows (one filter byte each); interlacing adds a little.
    const qint64 rowBytes = 1 + (width * channels * depth + 7) / 8;
    const qint64 rawBytes = height * rowBytes;
    if (rawBytes / kPngInflateRatio > dataBytes && width * height > kFreePixels)
        return Refuse(
            QString("the PNG image data (%1 bytes) cannot hold %2 x %3 pixels").arg(dataBytes).arg(width).arg(height));
    return true;
}

// Markers up to the first scan; the scan data that follows is the decoder's,
// which stops at the end of the file. A picture stored in one interleaved
// sequential scan is decoded row by row, and can be shrunk while it is
// decoded; a progressive or multi-scan one is first gathered whole (two bytes
// for every sample), so its full size must be within the cap.
bool kelPictureGuard::InspectJpeg()
{
    qint64 pos = 2;
    qint64 width = 0, height = 0;
    int components = 0;
    bool progressive = false;
    for (;;) {
        char byte;
        if (!ReadAt(pos, &byte, 1))
            return Refuse("the JPEG file ends before its first scan");
        if (uchar(byte) != 0xFF) {
            // Stray bytes between segments: the decoder skips them too.
            ++pos;
            continue;
        }
        // Any number of fill bytes may stand before a marker.
        uchar marker = 0xFF;
        while (marker == 0xFF) {
            if (!ReadAt(++pos, &byte, 1))
                return Refuse("the JPEG file ends before its first scan");
            marker = uchar(byte);
        }
        ++pos;
        if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x00)
            continue; // no length field
        if (marker == 0xD9)
            return Refuse("the JPEG file has no scan");
        char lengthBytes[2];
        if (!ReadAt(pos, lengthBytes, 2))
            return Refuse("the JPEG file ends before its first scan");
        const qint64 length = Be16(lengthBytes);
        if (length < 2 || length > mFileSize - pos)
            return Refuse(QString("the JPEG file is broken at byte %1").arg(pos));
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && components == 0) {
            char sof[6];
            if (length < 8 || !ReadAt(pos + 2, sof, 6))
                return Refuse("the JPEG frame header is broken");
            height = Be16(sof + 1);
            width = Be16(sof + 3);
            components = qMax(1, int(uchar(sof[5])));
            progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            if (width == 0 || height == 0)
                return Refuse(QString("the JPEG frame header declares %1 x %2 pixels").arg(width).arg(height));
        }
        if (marker == 0xDA) {
            if (components == 0)
                return Refuse("the JPEG file has no frame header");
            char scanComponents;
            if (!ReadAt(pos + 2, &scanComponents, 1))
                return Refuse("the JPEG scan header is broken");
            const bool gathered = progressive || uchar(scanComponents) < components;
            if (!FitsCap(width, height, gathered ? mMaxPixels : mMaxPixels * kJpegReduction))
                return false;
            mSize = QSize(int(width), int(height));
            return true;
        }
        pos += length;
    }
}

bool kelPictureGuard::SkipGifSubBlocks(qint64& offset, qint64& bytes)
{
    for (;;) {
        char size;
        if (!ReadAt(offset, &size, 1))
            return false;
        ++offset;
        if (size == 0)
            return true;
        offset += uchar(size);
        bytes += uchar(size);
        if (offset > mFileSize)
            return false;
    }
}

// Every frame's rectangle, not only the logical screen: the decoder grows its
// canvas to the frames it finds.
bool kelPictureGuard::InspectGif()
{
    char screen[13];
    if (!ReadAt(0, screen, sizeof screen))
        return Refuse("the GIF file ends in its header");
    qint64 width = Le16(screen + 6), height = Le16(screen + 8);
    const int flags = uchar(screen[10]);
    qint64 pos = 13 + ((flags & 0x80) ? 3 << ((flags & 7) + 1) : 0);
    int frames = 0;
    qint64 dataBytes = 0;
    bool complete = true;
    while (complete && pos < mFileSize) {
        char block;
        ReadAt(pos, &block, 1);
        if (uchar(block) == 0x3B)
            break;
        if (uchar(block) == 0x21) {
            qint64 ignored = 0;
            pos += 2;
            complete = SkipGifSubBlocks(pos, ignored);
        } else if (uchar(block) == 0x2C) {
            char descriptor[9];
            if (!ReadAt(pos + 1, descriptor, sizeof descriptor))
                break;
            const qint64 left = Le16(descriptor), top = Le16(descriptor + 2);
            const qint64 frameWidth = Le16(descriptor + 4), frameHeight = Le16(descriptor + 6);
            const int frameFlags = uchar(descriptor[8]);
            width = qMax(width, left + frameWidth);
            height = qMax(height, top + frameHeight);
            if (!FitsCap(qMax<qint64>(width, 1), qMax<qint64>(height, 1), mMaxPixels))
                return false;
            pos += 1 + 9 + ((frameFlags & 0x80) ? 3 << ((frameFlags & 7) + 1) : 0) + 1;
            ++frames;
            complete = SkipGifSubBlocks(pos, dataBytes);
        } else {
            break; // trailing bytes; the decoder stops here as well
        }
    }
    if (frames == 0 || width == 0 || height == 0)
        return Refuse("the GIF file holds no image");
    if (width * height > kFreePixels && width * height / kGifPixelsPerByte > dataBytes)
        return Refuse(
            QString("the GIF image data (%1 bytes) cannot fill %2 x %3 pixels").arg(dataBytes).arg(width).arg(height));
    mSize = QSize(int(width), int(height));
    return true;
}

bool kelPictureGuard::InspectBmp()
{
    char header[54];
    const qint64 have = qMin<qint64>(mFileSize, sizeof header);
    if (have < 26 || !ReadAt(0, header, have))
        return Refuse("the BMP file ends in its header");
    const qint64 offset = Le32(header + 10);
    const qint64 infoSize = Le32(header + 14);
    qint64 width, height;
    int planes, bits;
    quint32 compression = 0;
    if (infoSize == 12) {
        width = Le16(header + 18);
        height = Le16(header + 20);
        planes = Le16(header + 22);
        bits = Le16(header + 24);
    } else if (infoSize >= 40 && infoSize <= 124 && have >= 34) {
        width = qint32(Le32(header + 18));
        height = qint32(Le32(header + 22));
        planes = Le16(header + 26);
        bits = Le16(header + 28);
        compression = Le32(header + 30);
    } else {
        return Refuse(QString("the BMP file has an unknown header of %1 bytes").arg(infoSize));
    }
    height = qAbs(height); // negative: stored top row first
    if (planes != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) ||
        compression > 3)
        return Refuse(
            QString("the BMP file has an unknown pixel layout (%1 bits, compression %2)").arg(bits).arg(compression));
    if (width <= 0 || height <= 0)
        return Refuse(QString("the BMP header declares %1 x %2 pixels").arg(width).arg(height));
    if (!FitsCap(width, height, mMaxPixels))
        return false;
    if (offset < 14 + infoSize || offset > mFileSize)
        return Refuse("the BMP file's pixel data lies outside the file");
    const qint64 available = mFileSize - offset;
    const bool runLength = compression == 1 || compression == 2;
    const qint64 stride = (width * bits + 31) / 32 * 4;
    const bool holds = runLength ? width * height <= kRlePixelsPerByte * available + kFreePixels
                                 : stride * height <= available + stride;
    if (!holds)
        return Refuse(QString("the BMP file (%1 bytes of pixels) cannot hold %2 x %3 pixels")
                          .arg(available)
                          .arg(width)
                          .arg(height));
    mSize = QSize(int(width), int(height));
    return true;
}

// The first chunk says the canvas size: VP8X its own canvas, a lone VP8 or
// VP8L its frame. A file shorter than its RIFF header says is cut off; the
// decoder would read past what there is.
bool kelPictureGuard::InspectWebp()
{
    char header[30];
    if (!ReadAt(0, header, sizeof header))
        return Refuse("the WebP file ends in its header");
    if (qint64(Le32(header + 4)) + 8 > mFileSize)
        return Refuse(
            QString("the WebP file is cut off (%1 of %2 bytes)").arg(mFileSize).arg(qint64(Le32(header + 4)) + 8));
    const QByteArray chunk(header + 12, 4);
    const uchar* u = reinterpret_cast<const uchar*>(header);
    qint64 width = 0, height = 0;
    if (chunk == "VP8X") {
        width = 1 + (qint64(u[24]) | (qint64(u[25]) << 8) | (qint64(u[26]) << 16));
        height = 1 + (qint64(u[27]) | (qint64(u[28]) << 8) | (qint64(u[29]) << 16));
    } else if (chunk == "VP8 ") {
        if (u[23] != 0x9D || u[24] != 0x01 || u[25] != 0x2A)
            return Refuse("the WebP frame has no start code");
        width = Le16(header + 26) & 0x3FFF;
        height = Le16(header + 28) & 0x3FFF;
    } else if (chunk == "VP8L") {
        if (u[20] != 0x2F)
            return Refuse("the lossless WebP frame has no signature");
        const quint32 bits = Le32(header + 21);
        width = 1 + (bits & 0x3FFF);
        height = 1 + ((bits >> 14) & 0x3FFF);
    } else {
        return Refuse(
            QString("the WebP file starts with an unknown chunk \"%1\"").arg(QString::fromLatin1(chunk.toHex())));
    }
    if (!FitsCap(width, height, mMaxPixels))
        return false;
    mSize = QSize(int(width), int(height));
    return true;
}

// The size tags of the first directory: the picture the decoder reads.
bool kelPictureGuard::InspectTiff()
{
    char header[8];
    if (!ReadAt(0, header, sizeof header))
        return Refuse("the TIFF file ends in its header");
    const bool big = header[0] == 'M';
    auto u16 = [big](const char* p) { return big ? Be16(p) : Le16(p); };
    auto u32 = [big](const char* p) { return big ? Be32(p) : Le32(p); };
    const qint64 directory = u32(header + 4);
    char countBytes[2];
    if (!ReadAt(directory, countBytes, 2))
        return Refuse("the TIFF file's first directory lies outside the file");
    const int count = u16(countBytes);
    qint64 width = 0, height = 0;
    for (int i = 0; i < count; ++i) {
        char entry[12];
        if (!ReadAt(directory + 2 + qint64(i) * 12, entry, sizeof entry))
            return Refuse("the TIFF file ends in its first directory");
        const int tag = u16(entry);
        const int type = u16(entry + 2);
        if (tag != 256 && tag != 257)
            continue;
        const qint64 value = type == 3 ? qint64(u16(entry + 8)) : type == 4 ? qint64(u32(entry + 8)) : -1;
        if (value < 0)
            return Refuse(QString("the TIFF size tag %1 has an unknown type %2").arg(tag).arg(type));
        (tag == 256 ? width : height) = value;
    }
    if (width == 0 || height == 0)
        return Refuse(QString("the TIFF file declares %1 x %2 pixels").arg(width).arg(height));
    if (!FitsCap(width, height, mMaxPixels))
        return false;
    mSize = QSize(int(width), int(height));
    return true;
}

// An ISO media box within [offset, end): its type, and where its payload
// starts and ends. False when the box does not fit.
bool kelPictureGuard::ReadBox(qint64 offset, qint64 end, QByteArray& type, qint64& payload, qint64& boxEnd)
{
    char header[16];
    if (offset + 8 > end || !ReadAt(offset, header, 8))
        return false;
    qint64 size = Be32(header);
    type = QByteArray(header + 4, 4);
    payload = offset + 8;
    if (size == 1) {
        if (!ReadAt(offset + 8, header + 8, 8))
            return false;
        size = (qint64(Be32(header + 8)) << 32) | Be32(header + 12);
        payload += 8;
    } else if (size == 0) {
        size = end - offset;
    }
    if (size < payload - offset || size > end - offset)
        return false;
    boxEnd = offset + size;
    return true;
}

// The payload of the first box of the type within [offset, end); -1 if none.
qint64 kelPictureGuard::FindBox(qint64 offset, qint64 end, const char* wanted, qint64& boxEnd)
{
    QByteArray type;
    qint64 payload = 0;
    while (ReadBox(offset, end, type, payload, boxEnd)) {
        if (type == wanted)
            return payload;
        offset = boxEnd;
    }
    return -1;
}

// HEIF and AVIF: the brands tell which; every image spatial extent
// property (the picture, its tiles, its thumbnail) is held to the cap, the
// largest taken as the picture's size.
bool kelPictureGuard::InspectHeif()
{
    QByteArray type;
    qint64 payload = 0, ftypEnd = 0;
    if (!ReadBox(0, mFileSize, type, payload, ftypEnd) || ftypEnd - payload < 8)
        return Refuse("the ISO media file ends in its type box");
    bool avif = false, heif = false;
    for (qint64 at = payload; at + 4 <= ftypEnd; at += (at == payload ? 8 : 4)) {
        char brand[4];
        ReadAt(at, brand, 4);
        const QByteArray b(brand, 4);
        avif = avif || b == "avif" || b == "avis";
        heif = heif || b == "heic" || b == "heix" || b == "heim" || b == "heis" || b == "hevc" || b == "hevx" ||
               b == "mif1" || b == "msf1";
    }
    if (!avif && !heif)
        return Refuse("the ISO media file is no HEIF or AVIF picture");
    mFormat = avif ? "avif" : "heif";
    qint64 metaEnd = 0, iprpEnd = 0, ipcoEnd = 0;
    const qint64 meta = FindBox(ftypEnd, mFileSize, "meta", metaEnd);
    const qint64 iprp = meta < 0 ? -1 : FindBox(meta + 4, metaEnd, "iprp", iprpEnd);
    const qint64 ipco = iprp < 0 ? -1 : FindBox(iprp, iprpEnd, "ipco", ipcoEnd);
    if (ipco < 0)
        return Refuse("the HEIF file has no item properties");
    qint64 width = 0, height = 0;
    qint64 offset = ipco, boxEnd = 0;
    while (ReadBox(offset, ipcoEnd, type, payload, boxEnd)) {
        char extent[12];
        if (type == "ispe" && boxEnd - payload >= 12 && ReadAt(payload, extent, sizeof extent)) {
            const qint64 w = Be32(extent + 4), h = Be32(extent + 8);
            if (!FitsCap(qMax<qint64>(w, 1), qMax<qint64>(h, 1), mMaxPixels))
                return false;
            width = qMax(width, w);
            height = qMax(height, h);
        }
        offset = boxEnd;
    }
    if (width == 0 || height == 0)
        return Refuse("the HEIF file declares no picture size");
    mSize = QSize(int(width), int(height));
    return true;
}

namespace {

// JPEG XL's bit stream: least significant bit first.
class JxlBits
{
public:
    explicit JxlBits(const QByteArray& bytes) : mBytes(bytes), mPos(0) {}
    bool Ok() const { return mPos <= qint64(mBytes.size()) * 8; }
    quint32 Read(int count)
    {
        quint32 value = 0;
        for (int i = 0; i < count; ++i, ++mPos) {
            if (mPos >= qint64(mBytes.size()) * 8) {
                mPos = qint64(mBytes.size()) * 8 + 1;
                return 0;
            }
            value |= quint32((uchar(mBytes[int(mPos / 8)]) >> (mPos % 8)) & 1) << i;
        }
        return value;
    }
    // The size header's 1 + U32(Bits(9), Bits(13), Bits(18), Bits(30)).
    qint64 Dimension()
    {
        static const int widths[4] = {9, 13, 18, 30};
        return 1 + qint64(Read(widths[Read(2)]));
    }

private:
    QByteArray mBytes;
    qint64 mPos;
};

} // namespace

// The size header right after the code stream's signature; in a container
// the code stream is the "jxlc" box (or the first "jxlp" part).
bool kelPictureGuard::InspectJxl()
{
    qint64 stream = 0;
    char signature[2];
    if (!ReadAt(0, signature, 2))
        return Refuse("the JPEG XL file ends in its header");
    if (uchar(signature[0]) != 0xFF) {
        qint64 boxEnd = 0;
        stream = FindBox(0, mFileSize, "jxlc", boxEnd);
        if (stream < 0) {
            stream = FindBox(0, mFileSize, "jxlp", boxEnd);
            if (stream >= 0)
                stream += 4;
        }
        if (stream < 0)
            return Refuse("the JPEG XL container holds no code stream");
    }
    char head[16];
    const qint64 have = qMin<qint64>(sizeof head, mFileSize - stream);
    if (have < 3 || !ReadAt(stream, head, have) || uchar(head[0]) != 0xFF || head[1] != 0x0A)
        return Refuse("the JPEG XL code stream ends in its header");
    JxlBits bits(QByteArray(head + 2, int(have - 2)));
    const bool small = bits.Read(1);
    const qint64 height = small ? (bits.Read(5) + 1) * 8 : bits.Dimension();
    const int ratio = int(bits.Read(3));
    static const int numerator[8] = {0, 1, 12, 4, 3, 16, 5, 2};
    static const int denominator[8] = {1, 1, 10, 3, 2, 9, 4, 1};
    const qint64 width = ratio != 0 ? height * numerator[ratio] / denominator[ratio]
                         : small    ? (bits.Read(5) + 1) * 8
                                    : bits.Dimension();
    if (!bits.Ok())
        return Refuse("the JPEG XL code stream ends in its size header");
    if (!FitsCap(width, height, mMaxPixels))
        return false;
    mSize = QSize(int(width), int(height));
    return true;
}
