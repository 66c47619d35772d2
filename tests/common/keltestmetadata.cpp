/*
 * Puts chosen titles and dates into picture metadata with Exiv2, and builds JPEG files with
 * damaged metadata by hand. Fill turns a Fields into Exiv2's three containers; Write applies it to
 * the containers of an existing file and saves that, while Blocks applies it to empty ones and
 * encodes the XMP and EXIF parts as separate blocks. Both turn the library's exceptions into false
 * and a message. BrokenJpeg does without the library and splices raw segments in through Segment.
 */
#include "keltestmetadata.h"

#include <QFile>
#include <exiv2/exiv2.hpp>

namespace kelTestMetadata {

namespace {

// The size is passed along, so that zero bytes inside the value do not cut it short.
std::string Std(const QByteArray& bytes)
{
    return std::string(bytes.constData(), size_t(bytes.size()));
}

void SetString(Exiv2::IptcData& iptc, const char* key, const QByteArray& bytes)
{
    Exiv2::StringValue value;
    value.read(Std(bytes));
    iptc.add(Exiv2::IptcKey(key), &value);
}

// Writes the low byte of each UTF-16 unit first, then a two-byte zero: "A" gives 41 00 00 00, and
// an empty text gives just the terminator. A character beyond U+FFFF is two units and takes four
// bytes.
QByteArray Ucs2Le(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xff));
        bytes.append(char(c.unicode() >> 8));
    }
    bytes.append('\0');
    bytes.append('\0');
    return bytes;
}

// A JPEG segment: marker, big-endian length (including itself), payload.
QByteArray Segment(uchar marker, const QByteArray& payload)
{
    // The length counts its own two bytes but not the marker: a payload of 54 bytes gives 56,
    // stored as 00 38. Two bytes hold at most 65535, so a payload must not exceed 65533 bytes.
    const int length = payload.size() + 2;
    QByteArray segment;
    segment.append(char(0xff));
    segment.append(char(marker));
    segment.append(char((length >> 8) & 0xff));
    segment.append(char(length & 0xff));
    return segment + payload;
}

} // namespace

namespace {

// Null means "leave this field out" for the byte arrays; one that is empty but not null is still
// written, as an empty value.
void Fill(const Fields& fields, Exiv2::XmpData& xmp, Exiv2::IptcData& iptc, Exiv2::ExifData& exif)
{
    if (!fields.xmpTitles.isEmpty()) {
        Exiv2::LangAltValue titles;
        // Each read adds one language to the same value, so the file gets a single dc:title with
        // several alternatives.
        for (const auto& title : fields.xmpTitles)
            titles.read("lang=" + title.first.toStdString() + " " + title.second.toStdString());
        xmp.add(Exiv2::XmpKey("Xmp.dc.title"), &titles);
    }
    // The character set marker is written only along with a caption or an object name, never
    // alone.
    if (!fields.iptcCaption.isNull() || !fields.iptcObjectName.isNull()) {
        if (fields.iptcUtf8Marker)
            SetString(iptc, "Iptc.Envelope.CharacterSet", QByteArray("\x1b%G"));
        if (!fields.iptcCaption.isNull())
            SetString(iptc, "Iptc.Application2.Caption", fields.iptcCaption);
        if (!fields.iptcObjectName.isNull())
            SetString(iptc, "Iptc.Application2.ObjectName", fields.iptcObjectName);
    }
    if (!fields.exifDescription.isNull()) {
        Exiv2::AsciiValue value;
        value.read(Std(fields.exifDescription));
        exif.add(Exiv2::ExifKey("Exif.Image.ImageDescription"), &value);
    }
    if (fields.hasXpTitle) {
        const QByteArray bytes = Ucs2Le(fields.xpTitle);
        Exiv2::DataValue value(Exiv2::unsignedByte);
        value.read(reinterpret_cast<const Exiv2::byte*>(bytes.constData()), long(bytes.size()), Exiv2::littleEndian);
        exif.add(Exiv2::ExifKey("Exif.Image.XPTitle"), &value);
    }
    if (!fields.exifDateTaken.isNull()) {
        Exiv2::AsciiValue value;
        value.read(Std(fields.exifDateTaken));
        exif.add(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"), &value);
    }
    if (!fields.xmpDateTaken.isNull()) {
        Exiv2::XmpTextValue value;
        value.read(Std(fields.xmpDateTaken));
        xmp.add(Exiv2::XmpKey("Xmp.exif.DateTimeOriginal"), &value);
    }
}

} // namespace

bool Write(const QString& path, const Fields& fields, QString* error)
{
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        // The existing metadata is loaded first, since writeMetadata saves what the image object
        // holds and would otherwise drop the blocks already in the file.
        image->readMetadata();
        Fill(fields, image->xmpData(), image->iptcData(), image->exifData());
        image->writeMetadata();
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
        return false;
    }
}

bool Blocks(const Fields& fields, QByteArray* xmpPacket, QByteArray* exifTiff, QString* error)
{
    try {
        Exiv2::XmpData xmp;
        Exiv2::IptcData iptc;
        Exiv2::ExifData exif;
        // The IPTC part is filled too but not handed out, so fields with only IPTC titles return
        // true and two empty blocks.
        Fill(fields, xmp, iptc, exif);
        xmpPacket->clear();
        exifTiff->clear();
        if (!xmp.empty()) {
            std::string packet;
            if (Exiv2::XmpParser::encode(packet, xmp) != 0) {
                if (error)
                    *error = QStringLiteral("XMP packet not encoded");
                return false;
            }
            *xmpPacket = QByteArray::fromStdString(packet);
        }
        if (!exif.empty()) {
            Exiv2::Blob blob;
            Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
            *exifTiff = QByteArray(reinterpret_cast<const char*>(blob.data()), int(blob.size()));
        }
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
        return false;
    }
}

QByteArray BrokenJpeg(const QByteArray& jpeg, Broken kind)
{
    // Everything after the start-of-image marker stays as it was.
    const QByteArray start = jpeg.left(2);
    // The new segment goes directly behind the two-byte start marker, ahead of the segments that
    // the file already had.
    const QByteArray rest = jpeg.mid(2);
    switch (kind) {
    case Broken::ExifHeader: {
        // "ZZ" stands where a TIFF header must have "II" or "MM", so the byte order cannot be
        // told.
        QByteArray payload("Exif\0\0", 6);
        payload += QByteArray("ZZ\x2a\x00\xff\xff\xff\x7f", 8) + QByteArray(40, '\xee');
        return start + Segment(0xe1, payload) + rest;
    }
    case Broken::ExifDirectory: {
        // A little-endian TIFF header whose first directory lies far outside
        // the block, then a directory that claims 60000 entries.
        QByteArray payload("Exif\0\0", 6);
        // The offset bytes 00 00 00 70 read as 0x70000000 in little-endian order, while the whole
        // payload is only 36 bytes long.
        payload += QByteArray("II\x2a\x00\x00\x00\x00\x70", 8) + QByteArray("\x60\xea", 2) + QByteArray(20, '\x01');
        return start + Segment(0xe1, payload) + rest;
    }
    case Broken::XmpPacket: {
        // The 29 bytes are the 28 characters of the XMP identifier and its closing zero, so a
        // reader takes the segment for XMP and meets the bad markup only when it parses the
        // packet.
        QByteArray payload("http://ns.adobe.com/xap/1.0/\0", 29);
        payload += "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF <dc:title>>>\x01\x02 not xml";
        return start + Segment(0xe1, payload) + rest;
    }
    }
    return jpeg;
}

} // namespace kelTestMetadata
