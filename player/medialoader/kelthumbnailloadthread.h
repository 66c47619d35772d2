#ifndef KELTHUMBNAILLOADTHREAD_H
#define KELTHUMBNAILLOADTHREAD_H

#include <QList>
#include <QThread>
#include <atomic>

#include "kellog.h"
#include "kelthumbnailcache.h"

class kelMediaInfo;

// Its own thread (run); constructed, started and stopped from the main thread.
//
// Walks the item list once, in display order, preparing every thumbnail:
// from the desktop's thumbnail cache where it holds a current entry, else by
// decoding the picture (and keeping the result in the cache).
class kelThumbnailLoadThread : public QThread
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelThumbnailLoadThread)
public:
    explicit kelThumbnailLoadThread(QList<kelMediaInfo*>* mediaInfoList);
    // With the cache in the given "thumbnails" folder instead of the user's.
    kelThumbnailLoadThread(QList<kelMediaInfo*>* mediaInfoList, const QString& thumbnailsFolder);
    // Asks the thread to stop and joins it; an item under way is finished first.
    ~kelThumbnailLoadThread() override;

    // Main thread: ask the thread to end between two items; returns at once.
    void stop();

    // Any thread: pictures decoded and thumbnails read from the cache so far.
    int DecodeCount() const { return mDecodeCount.load(); }
    int CacheReadCount() const { return mCacheReadCount.load(); }

protected:
    void run() override;

private:
    void LoadAll();

    QList<kelMediaInfo*>* mMediaInfoList;
    kelThumbnailCache mCache; // used by the thread alone
    std::atomic<bool> mStop;
    std::atomic<int> mDecodeCount;
    std::atomic<int> mCacheReadCount;
    // Set as run() returns, read after the join: states the join's ordering
    // in the language's own terms (QThread::wait() orders through Qt's
    // internal futexes, which a thread checker does not see).
    std::atomic<bool> mRunEnded;
};

#endif // KELTHUMBNAILLOADTHREAD_H
