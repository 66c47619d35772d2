#ifndef KELPICTUREREADER_H
#define KELPICTUREREADER_H

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include "kellog.h"

class QFile;

// Reads one picture file for a loader thread, at the size a texture box
// needs, standing upright.
//
// What the file names must be a regular file (or a link to one): a pipe,
// socket or device is refused before it is opened, since reading one can
// block the loader thread for ever (and with it the player's exit, which
// joins that thread). The picture guard then decides from the file's own
// bytes what it holds and whether decoding it is affordable; the decoder is
// given that format, so a JPEG named .png still shows and bytes that are no
// known picture reach no decoder at all.
class kelPictureReader : public QObject
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelPictureReader)
public:
    explicit kelPictureReader(const QString& fileName);

    // Decodes the picture. When it is much larger than box and the format can
    // decode at reduced size, decodes straight at the fitted size (the
    // picture fitted into box, aspect kept): the fitted size and the texture
    // size made from it stay exactly those of a full decode. False with
    // Error() set on any failure.
    bool Read(const QSize& box);

    QImage Image() const { return mImage; }
    // Size of the whole upright picture (the decode may be smaller).
    QSize UprightSize() const { return mUprightSize; }
    QString Error() const { return mError; }

    // What the file is now (kind, size, times, identity); equal stamps mean
    // the file has not changed. Does not open the file.
    static QString FileStamp(const QString& fileName);

    // Largest pixel buffer that one decode may allocate: 64 Mi pixels,
    // 256 MB at 32 bits.
    static qint64 MaxDecodePixels();

private:
    bool Fail(const QString& error);
    bool Open(QFile& file);

    QString mFileName;
    QImage mImage;
    QSize mUprightSize;
    QString mError;
};

#endif // KELPICTUREREADER_H
