#ifndef KELTESTHEIF_H
#define KELTESTHEIF_H

#include <QByteArray>
#include <QImage>
#include <QString>

// HEIF pictures with metadata blocks attached to the primary image, as
// phones and cameras attach them, made at test time by two writers of their
// own: HEIC by the HEIF library (HEVC through x265; only in builds that found
// the library, KEL_HAVE_LIBHEIF), AVIF by Debian's avifenc.
namespace kelTestHeif {

// image encoded as a HEIC or an AVIF file whose primary image carries the XMP
// packet and the EXIF block (from its TIFF header on; the writer puts the
// offset before it), each only when not empty. Empty, with the reason in
// error, when the writer is missing or fails.
QByteArray Heic(const QImage& image, const QByteArray& xmpPacket, const QByteArray& exifTiff, QString* error = nullptr);
QByteArray Avif(const QImage& image, const QByteArray& xmpPacket, const QByteArray& exifTiff, QString* error = nullptr);

} // namespace kelTestHeif

#endif // KELTESTHEIF_H
