#ifndef KELTESTENCODERS_H
#define KELTESTENCODERS_H

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

// Pictures of the formats that the toolkit's image plugins read, made at
// test time by Debian's encoders (cwebp, heif-enc, avifenc, cjxl) or by the
// toolkit's own writer (TIFF), so that no binary fixture is kept.
namespace kelTestEncoders {

// "webp", "tiff", "heif", "avif", "jxl": the formats, by the toolkit's name.
QStringList Formats();
// The usual file extension of each.
QString Extension(const QString& format);
// The image encoded in the format, lossy at high quality; empty (with the
// reason in error) when the encoder is missing or fails.
QByteArray Encode(const QImage& image, const QString& format, QString* error = nullptr);

} // namespace kelTestEncoders

#endif // KELTESTENCODERS_H
