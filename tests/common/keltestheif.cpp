/*
 * Encodes a test picture as AVIF or HEIC bytes with the given metadata blocks attached. Avif goes
 * through files in a temporary folder and the avifenc command, while Heic works in memory, where
 * Append collects what the library writes. Both return an empty array on failure. Without
 * KEL_HAVE_LIBHEIF a second body of Heic takes the place of the first and only reports the missing
 * library, so callers link either way.
 */
#include "keltestheif.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace kelTestHeif {

namespace {

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

QByteArray Avif(const QImage& image, const QByteArray& xmpPacket, const QByteArray& exifTiff, QString* error)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("in.png");
    const QString out = dir.filePath("out.avif");
    // Speed 10 is avifenc's fastest, and quantizers held between 0 and 10 on a scale that ends at
    // 63 keep the loss small.
    QStringList arguments{"-s", "10", "--min", "0", "--max", "10"};
    if (!image.convertToFormat(QImage::Format_RGB32).save(in, "png")) {
        if (error)
            *error = "cannot write " + in;
        return QByteArray();
    }
    if (!xmpPacket.isEmpty()) {
        WriteBytes(dir.filePath("xmp"), xmpPacket);
        arguments << "--xmp" << dir.filePath("xmp");
    }
    if (!exifTiff.isEmpty()) {
        WriteBytes(dir.filePath("exif"), exifTiff);
        arguments << "--exif" << dir.filePath("exif");
    }
    QProcess encoder;
    encoder.setProcessChannelMode(QProcess::MergedChannels);
    encoder.start("avifenc", arguments << in << out);
    QFile file(out);
    // A program that cannot start also makes waitForFinished return false, and errorString then
    // has the reason; one that runs longer than two minutes counts as failed. The result must be
    // read before dir goes out of scope, which deletes it.
    if (!encoder.waitForFinished(120000) || encoder.exitStatus() != QProcess::NormalExit || encoder.exitCode() != 0 ||
        !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = "avifenc failed: " + encoder.errorString() + " " + QString::fromLocal8Bit(encoder.readAll());
        return QByteArray();
    }
    return file.readAll();
}

} // namespace kelTestHeif

#ifdef KEL_HAVE_LIBHEIF

#include <libheif/heif.h>

#include <cstring>

namespace kelTestHeif {

namespace {

heif_error Append(heif_context*, const void* data, size_t size, void* bytes)
{
    static_cast<QByteArray*>(bytes)->append(static_cast<const char*>(data), int(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// Heic chains its calls with ||, so a later call runs only when the earlier one succeeded, and
// error holds the message of the first failure.
bool Failed(const heif_error& result, QString* error)
{
    if (result.code == heif_error_Ok)
        return false;
    if (error)
        *error = QString::fromUtf8(result.message);
    return true;
}

} // namespace

QByteArray Heic(const QImage& picture, const QByteArray& xmpPacket, const QByteArray& exifTiff, QString* error)
{
    // Even sides: the encoders' chroma planes are half the size.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888)
                           .copy(0, 0, picture.width() & ~1, picture.height() & ~1);
    heif_context* context = heif_context_alloc();
    heif_image* image = nullptr;
    heif_encoder* encoder = nullptr;
    heif_image_handle* handle = nullptr;
    QByteArray bytes;
    // The loop runs once: each break leads to the releases below, which skip what is still null.
    // Only the last step fills bytes, so a break returns it empty.
    do {
        if (Failed(heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                                     &image),
                   error) ||
            Failed(heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8), error))
            break;
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        // Copied row by row because the row lengths differ: 6 pixels are 18 bytes of colour, but
        // QImage starts its rows 20 bytes apart (a multiple of 4), and the plane has a stride of
        // its own.
        for (int y = 0; y < rgb.height(); ++y)
            std::memcpy(plane + y * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
        if (Failed(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder), error))
            break;
        heif_encoder_set_lossy_quality(encoder, 90);
        if (Failed(heif_context_encode_image(context, image, encoder, nullptr, &handle), error))
            break;
        // Metadata is attached through the handle, which exists only after the image is encoded.
        if (!xmpPacket.isEmpty() &&
            Failed(heif_context_add_XMP_metadata(context, handle, xmpPacket.constData(), xmpPacket.size()), error))
            break;
        if (!exifTiff.isEmpty() &&
            Failed(heif_context_add_exif_metadata(context, handle, exifTiff.constData(), exifTiff.size()), error))
            break;
        heif_writer writer{1, &Append};
        // A write that fails midway may already have passed part of the file to Append, so that
        // part is dropped.
        if (Failed(heif_context_write(context, &writer, &bytes), error))
            bytes.clear();
    } while (false);
    if (handle)
        heif_image_handle_release(handle);
    if (encoder)
        heif_encoder_release(encoder);
    if (image)
        heif_image_release(image);
    heif_context_free(context);
    return bytes;
}

} // namespace kelTestHeif

#else

namespace kelTestHeif {

QByteArray Heic(const QImage&, const QByteArray&, const QByteArray&, QString* error)
{
    if (error)
        *error = QStringLiteral("built without libheif");
    return QByteArray();
}

} // namespace kelTestHeif

#endif
