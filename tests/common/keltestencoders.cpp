/*
 * Turns an image into file bytes of a named format. TIFF is written straight into memory; the
 * other formats go through a temporary PNG, a command-line encoder and a result file that is read
 * back. Every failure leaves through Fail, which gives empty bytes and the reason.
 */
#include "keltestencoders.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>

namespace kelTestEncoders {

QStringList Formats()
{
    return {"webp", "tiff", "heif", "avif", "jxl"};
}

QString Extension(const QString& format)
{
    return format == "heif" ? QString("heic") : format == "tiff" ? QString("tif") : format;
}

namespace {

QByteArray Fail(QString* error, const QString& reason)
{
    // Callers may pass no error pointer; the reason is then dropped.
    if (error)
        *error = reason;
    return QByteArray();
}

} // namespace

QByteArray Encode(const QImage& image, const QString& format, QString* error)
{
    if (format == "tiff") {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "tiff");
        if (!writer.write(image))
            return Fail(error, writer.errorString());
        return bytes;
    }
    // The folder goes with both files when the function returns, so the result is read into memory
    // first.
    QTemporaryDir dir;
    const QString in = dir.filePath("in.png");
    const QString out = dir.filePath("out." + Extension(format));
    // RGB32 has no alpha channel, so the encoders get an opaque picture.
    if (!image.convertToFormat(QImage::Format_RGB32).save(in, "png"))
        return Fail(error, "cannot write " + in);
    QString program;
    QStringList arguments;
    if (format == "webp") {
        program = "cwebp";
        arguments = QStringList{"-quiet", "-q", "95", in, "-o", out};
    } else if (format == "heif") {
        program = "heif-enc";
        arguments = QStringList{"-q", "95", in, "-o", out};
    } else if (format == "avif") {
        program = "avifenc";
        arguments = QStringList{"-s", "10", "--min", "0", "--max", "10", in, out};
    } else if (format == "jxl") {
        program = "cjxl";
        arguments = QStringList{in, out, "-e", "1", "-q", "95", "--quiet"};
    } else {
        return Fail(error, "no encoder for " + format);
    }
    QProcess encoder;
    // Merging puts what the encoder prints on standard error into the readAll of the failure
    // message.
    encoder.setProcessChannelMode(QProcess::MergedChannels);
    encoder.start(program, arguments);
    // The wait also fails when the program could not start. The exit code means something only
    // after a normal exit, hence the order.
    if (!encoder.waitForFinished(120000) || encoder.exitStatus() != QProcess::NormalExit || encoder.exitCode() != 0)
        return Fail(error,
                    program + " failed: " + encoder.errorString() + " " + QString::fromLocal8Bit(encoder.readAll()));
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(error, program + " wrote nothing");
    return file.readAll();
}

} // namespace kelTestEncoders
