#include "kelsegmentdevice.h"

kelSegmentDevice::kelSegmentDevice(QIODevice* source, const QList<Range>& ranges, const QByteArray& trailer)
    : QIODevice(nullptr), mSource(source), mRanges(ranges), mTrailer(trailer), mSize(trailer.size())
{
    for (const Range& range : mRanges)
        mSize += range.second;
}

qint64 kelSegmentDevice::readData(char* data, qint64 maxSize)
{
    qint64 at = pos();
    qint64 done = 0;
    qint64 rangeStart = 0; // position of the current range in this view
    for (const Range& range : mRanges) {
        if (done == maxSize)
            return done;
        const qint64 rangeEnd = rangeStart + range.second;
        if (at < rangeEnd) {
            const qint64 want = qMin(maxSize - done, rangeEnd - at);
            // Within a range the decoder reads on where it stopped: seek only
            // where a range begins (every seek is a call to the system).
            const qint64 sourceAt = range.first + (at - rangeStart);
            if (mSource->pos() != sourceAt && !mSource->seek(sourceAt))
                return done > 0 ? done : -1;
            const qint64 got = mSource->read(data + done, want);
            if (got <= 0)
                return done > 0 ? done : -1;
            done += got;
            at += got;
            if (got < want)
                return done; // the file became shorter; the decoder sees its end
        }
        rangeStart = rangeEnd;
    }
    if (done < maxSize && at >= rangeStart && at < mSize) {
        const qint64 want = qMin(maxSize - done, mSize - at);
        memcpy(data + done, mTrailer.constData() + (at - rangeStart), size_t(want));
        done += want;
    }
    return done;
}

qint64 kelSegmentDevice::writeData(const char*, qint64)
{
    return -1;
}
