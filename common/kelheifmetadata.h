#ifndef KELHEIFMETADATA_H
#define KELHEIFMETADATA_H

#include <QByteArray>
#include <QString>

// The metadata blocks of a HEIF file (HEIC, AVIF) as the HEIF library gives
// them, for the title reader (kelPictureTitle), which reads them by the rules
// of every other picture: the XMP packet of the primary image and its EXIF
// block, the latter from its TIFF header on.
//
// The file is read through the toolkit's file reader (so that any name the
// system holds opens, on Windows too) and never beyond its end; a block
// larger than MaxBlockSize is left out. Any thread; the library is set up
// once per process.
struct kelHeifMetadata
{
    static constexpr int MaxBlockSize = 16 * 1024 * 1024;

    QByteArray Xmp;
    QByteArray Exif;
    // Empty unless the file could not be read as HEIF, or a block could not be taken.
    QString Problem;

    // True when the file begins as a HEIF file does (an ISO media file of a
    // HEIF or AVIF brand), by its first bytes.
    static bool IsHeif(const QString& fileName);
    static kelHeifMetadata Read(const QString& fileName);
};

#endif // KELHEIFMETADATA_H
