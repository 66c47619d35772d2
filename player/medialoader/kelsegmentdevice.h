#ifndef KELSEGMENTDEVICE_H
#define KELSEGMENTDEVICE_H

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QPair>

#include "kellog.h"

// A read-only view of chosen byte ranges of another device, one after the
// other, followed by a few bytes of its own: the file as the decoder is to see
// it once the picture guard has left out what must not reach the decoder.
// Reads the source in place; nothing is copied up front. Used by one loader
// thread at a time, like the source device it reads.
class kelSegmentDevice : public QIODevice
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelSegmentDevice)
public:
    typedef QPair<qint64, qint64> Range; // offset and length in the source

    kelSegmentDevice(QIODevice* source, const QList<Range>& ranges, const QByteArray& trailer);

    bool isSequential() const override { return false; }
    qint64 size() const override { return mSize; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QIODevice* mSource;
    QList<Range> mRanges;
    QByteArray mTrailer;
    qint64 mSize;
};

#endif // KELSEGMENTDEVICE_H
