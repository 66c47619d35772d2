#ifndef KELTESTMETADATA_H
#define KELTESTMETADATA_H

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Metadata written into picture files by the test itself, through the
// metadata library's own writer: titles in every place and encoding a
// picture may carry them, and blocks broken in the ways that real files are.
namespace kelTestMetadata {

struct Fields
{
    // XMP dc:title alternatives, (language, text) in the order given.
    QList<QPair<QString, QString>> xmpTitles;
    // IPTC Caption-Abstract and Object Name, raw bytes; with utf8Marker the
    // envelope's coded character set says UTF-8.
    QByteArray iptcCaption;
    QByteArray iptcObjectName;
    bool iptcUtf8Marker = false;
    // EXIF ImageDescription, raw bytes.
    QByteArray exifDescription;
    // Windows XPTitle, written as little-endian UTF-16 with its terminator.
    QString xpTitle;
    bool hasXpTitle = false;
    // When the picture was taken: EXIF DateTimeOriginal ("2019:05:04 13:02:01")
    // and XMP exif:DateTimeOriginal (ISO 8601), written as given.
    QByteArray exifDateTaken;
    QByteArray xmpDateTaken;
};

// Fields with one kind of title set.
inline Fields Xmp(const QList<QPair<QString, QString>>& titles)
{
    Fields f;
    f.xmpTitles = titles;
    return f;
}

inline Fields XmpTitle(const QString& title)
{
    return Xmp({{QStringLiteral("x-default"), title}});
}

inline Fields Iptc(const QByteArray& caption, const QByteArray& objectName, bool utf8Marker)
{
    Fields f;
    f.iptcCaption = caption;
    f.iptcObjectName = objectName;
    f.iptcUtf8Marker = utf8Marker;
    return f;
}

inline Fields Exif(const QByteArray& description)
{
    Fields f;
    f.exifDescription = description;
    return f;
}

inline Fields XpTitle(const QString& title)
{
    Fields f;
    f.xpTitle = title;
    f.hasXpTitle = true;
    return f;
}

// Writes fields into the picture file at path (any type the library writes).
bool Write(const QString& path, const Fields& fields, QString* error = nullptr);

// The fields as the blocks a container of its own holds them in (HEIF): an
// XMP packet and an EXIF block from its TIFF header on; each empty when the
// fields give it nothing.
bool Blocks(const Fields& fields, QByteArray* xmpPacket, QByteArray* exifTiff, QString* error = nullptr);

// JPEG files whose metadata is broken: an EXIF block whose TIFF header is
// garbage; an EXIF block whose directory lies outside it; an XMP packet
// that is not XML.
enum class Broken { ExifHeader, ExifDirectory, XmpPacket };
QByteArray BrokenJpeg(const QByteArray& jpeg, Broken kind);

} // namespace kelTestMetadata

#endif // KELTESTMETADATA_H
