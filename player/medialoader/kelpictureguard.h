#ifndef KELPICTUREGUARD_H
#define KELPICTUREGUARD_H

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSize>
#include <QString>

#include "kellog.h"

class QIODevice;

// Decides from a file's own bytes what picture it holds, before any image
// plugin sees it. The toolkit's decoders believe what a header claims and
// allocate for it (a 106-byte GIF claiming a 55551 x 61183 frame, a PNG text
// chunk claiming 2 GB); here every size field is checked against the pixel cap
// and against what the file can really hold, so that a decode costs time and
// memory in proportion to the file.
//
// Known pictures: PNG, JPEG, GIF, BMP, WebP, TIFF, HEIF, AVIF and JPEG XL,
// whatever the file is named. Anything else is refused. The newer formats are
// held to the cap by the size their headers declare; their decoders (the
// toolkit's image plugins) get the file as it is. Runs in a loader thread; reads the device only.
class kelPictureGuard : public QObject
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelPictureGuard)
public:
    // A byte range of the file: offset and length.
    typedef QPair<qint64, qint64> Range;

    // maxPixels: the largest picture one decode may allocate.
    explicit kelPictureGuard(qint64 maxPixels);

    // Reads the headers (and the block lists of PNG and GIF) of the open,
    // seekable device. False with Error() set when the bytes are no known
    // picture or claim more than the cap or the file allows.
    bool Inspect(QIODevice* device);

    // The toolkit's name of the format found: "png", "jpeg", "gif", "bmp",
    // "webp", "tiff", "heif", "avif" or "jxl".
    QByteArray Format() const { return mFormat; }
    // The stored size the header declares (GIF: the logical screen).
    QSize Size() const { return mSize; }
    QString Error() const { return mError; }

    // What the decoder is to read, when that is not the whole file: these
    // ranges in order, then Trailer(). Empty when the file is fine as it is.
    // (PNG: text and colour-profile chunks are left out, since the decoder
    // allocates and inflates them without bound and the player never uses
    // them; a broken chunk after the image data is cut off and the file is
    // closed with an end chunk, so that the picture still shows.)
    QList<Range> Ranges() const { return mRanges; }
    QByteArray Trailer() const { return mTrailer; }

    // Exposed for tests and the fuzzing target.
    static qint64 DefaultMaxPixels();

private:
    bool Refuse(const QString& error);
    bool ReadAt(qint64 offset, char* data, qint64 length);
    bool FitsCap(qint64 width, qint64 height, qint64 cap);
    bool InspectPng();
    bool InspectJpeg();
    bool InspectGif();
    bool InspectBmp();
    bool InspectWebp();
    bool InspectTiff();
    bool InspectHeif();
    bool InspectJxl();
    bool ReadBox(qint64 offset, qint64 end, QByteArray& type, qint64& payload, qint64& boxEnd);
    qint64 FindBox(qint64 offset, qint64 end, const char* wanted, qint64& boxEnd);
    // GIF: walks data sub-blocks from offset; adds their payload to bytes and
    // moves offset past the block terminator. False when the file ends first.
    bool SkipGifSubBlocks(qint64& offset, qint64& bytes);

    qint64 mMaxPixels;
    QIODevice* mDevice;
    qint64 mFileSize;
    QByteArray mFormat;
    QSize mSize;
    QString mError;
    QList<Range> mRanges;
    QByteArray mTrailer;
};

#endif // KELPICTUREGUARD_H
