/*
 * Puts chosen metadata into an existing picture file through Exiv2, and makes JPEG bytes with a
 * damaged metadata segment. Write loads what the file holds, adds the fields that are set and
 * saves everything at the end. BrokenJpeg builds its segments by hand with Segment, since the
 * damage has to be exact to the byte.
 */
#include "keltestmetadata.h"

#include <QFile>
#include <exiv2/exiv2.hpp>

namespace kelTestMetadata {

namespace {

std::string Std(const QByteArray& bytes)
{
    return std::string(bytes.constData(), size_t(bytes.size()));
}

void SetString(Exiv2::IptcData& iptc, const char* key, const QByteArray& bytes)
{
    Exiv2::StringValue value;
    value.read(Std(bytes));
    // The container keeps its own copy of the value, so the local one may go.
    iptc.add(Exiv2::IptcKey(key), &value);
}

// Low byte first, then two zero bytes as terminator: "A" becomes 41 00 00 00. A character outside
// the basic plane goes out as its two surrogates.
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
    // stored as 00 38.
    const int length = payload.size() + 2;
    QByteArray segment;
    segment.append(char(0xff));
    segment.append(char(marker));
    segment.append(char((length >> 8) & 0xff));
    segment.append(char(length & 0xff));
    return segment + payload;
}

} // namespace

bool Write(const QString& path, const Fields& fields, QString* error)
{
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        // Without this read, the write at the end would not carry over the metadata already in the
        // file.
        image->readMetadata();
        if (!fields.xmpTitles.isEmpty()) {
            Exiv2::LangAltValue titles;
            for (const auto& title : fields.xmpTitles)
                titles.read("lang=" + title.first.toStdString() + " " + title.second.toStdString());
            image->xmpData().add(Exiv2::XmpKey("Xmp.dc.title"), &titles);
        }
        // The tests are for null, not empty: an empty but non-null array still writes its field.
        if (!fields.iptcCaption.isNull() || !fields.iptcObjectName.isNull()) {
            Exiv2::IptcData& iptc = image->iptcData();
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
            image->exifData().add(Exiv2::ExifKey("Exif.Image.ImageDescription"), &value);
        }
        // A flag decides here, so an empty title can be written too, as the bare terminator.
        if (fields.hasXpTitle) {
            const QByteArray bytes = Ucs2Le(fields.xpTitle);
            Exiv2::DataValue value(Exiv2::unsignedByte);
            value.read(reinterpret_cast<const Exiv2::byte*>(bytes.constData()), long(bytes.size()),
                       Exiv2::littleEndian);
            image->exifData().add(Exiv2::ExifKey("Exif.Image.XPTitle"), &value);
        }
        if (!fields.exifDateTaken.isNull()) {
            Exiv2::AsciiValue value;
            value.read(Std(fields.exifDateTaken));
            image->exifData().add(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"), &value);
        }
        if (!fields.xmpDateTaken.isNull()) {
            Exiv2::XmpTextValue value;
            value.read(Std(fields.xmpDateTaken));
            image->xmpData().add(Exiv2::XmpKey("Xmp.exif.DateTimeOriginal"), &value);
        }
        image->writeMetadata();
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
    const QByteArray rest = jpeg.mid(2);
    switch (kind) {
    case Broken::ExifHeader: {
        QByteArray payload("Exif\0\0", 6);
        // A TIFF header starts with II or MM to give the byte order; ZZ is neither.
        payload += QByteArray("ZZ\x2a\x00\xff\xff\xff\x7f", 8) + QByteArray(40, '\xee');
        return start + Segment(0xe1, payload) + rest;
    }
    case Broken::ExifDirectory: {
        // A little-endian TIFF header whose first directory lies far outside
        // the block, then a directory that claims 60000 entries.
        QByteArray payload("Exif\0\0", 6);
        // Read low byte first, 00 00 00 70 is offset 0x70000000 in a block of 30 bytes, and 60 ea
        // is 60000.
        payload += QByteArray("II\x2a\x00\x00\x00\x00\x70", 8) + QByteArray("\x60\xea", 2) + QByteArray(20, '\x01');
        return start + Segment(0xe1, payload) + rest;
    }
    case Broken::XmpPacket: {
        // The explicit 29 takes in the zero byte that ends the XMP signature; without it the
        // segment would not be recognised as XMP.
        QByteArray payload("http://ns.adobe.com/xap/1.0/\0", 29);
        payload += "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF <dc:title>>>\x01\x02 not xml";
        return start + Segment(0xe1, payload) + rest;
    }
    }
    return jpeg;
}

} // namespace kelTestMetadata
