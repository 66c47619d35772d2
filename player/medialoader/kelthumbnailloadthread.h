#ifndef KELTHUMBNAILLOADTHREAD_H
#define KELTHUMBNAILLOADTHREAD_H

#include <QList>
#include <QThread>
#include <atomic>

#include "kellog.h"
#include "kelthumbnailcache.h"
#include "kelthumbnailcachewriter.h"
#include "kelthumbnailpass.h"

class kelMediaInfo;

// Its own thread (run); constructed, started and stopped from the main thread.
//
// Walks the item list once, in display order, preparing every thumbnail:
// from the desktop's thumbnail cache where it holds a current entry, else by
// decoding the picture (and keeping the result in the cache).
//
// With SetWorkerCount(n > 1) the thread starts n - 1 more workers
// (kelThumbnailWorker) that share the pass with it (kelThumbnailPass: items
// handed out front to back, thumbnails shown in list order, extra workers
// waiting while the pass is held). Each worker pauses 10 ms after a decode.
// New cache entries go to a writer thread at idle priority
// (kelThumbnailCacheWriter). run() ends when the workers are done and the
// writer has written what waited (or was stopped).
//
// Threads: the constructor, SetWorkerCount and start on the main thread;
// stop, Hold/ReleaseExtraWorkers and the counts on any thread; Work on the
// workers.
class kelThumbnailLoadThread : public QThread
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelThumbnailLoadThread)
public:
    explicit kelThumbnailLoadThread(QList<kelMediaInfo*>* mediaInfoList);
    // With the cache in the given "thumbnails" folder instead of the user's.
    kelThumbnailLoadThread(QList<kelMediaInfo*>* mediaInfoList, const QString& thumbnailsFolder);
    // Asks the thread to stop and joins it; items under way are finished first.
    ~kelThumbnailLoadThread() override;

    // Main thread, before start: how many workers prepare thumbnails (this
    // thread included); 1 unless set.
    void SetWorkerCount(int count);
    int WorkerCount() const { return mWorkerCount; }

    // Main thread: ask the thread to end between two items; returns at once.
    void stop();

    // Any thread: the extra workers (all but this thread) take no new item
    // while the pass is held; holds are counted.
    void HoldExtraWorkers() { mPass.Hold(); }
    void ReleaseExtraWorkers() { mPass.Release(); }

    // Any thread: pictures decoded and thumbnails read from the cache so far,
    // and items whose thumbnails were shown (or failed) in list order.
    int DecodeCount() const { return mDecodeCount.load(); }
    int CacheReadCount() const { return mCacheReadCount.load(); }
    int FinishedCount() const { return mPass.FinishedInOrder(); }
    // After the pass: ms from its start until the last worker was done; -1 before.
    qint64 PassMs() const { return mPassMs.load(); }
    // Cache entries written so far.
    int CacheWriteCount() const { return mWriter.WriteCount(); }

    // Worker threads: the work loop; extraWorker for all but this thread.
    void Work(bool extraWorker);

protected:
    void run() override;

private:
    void Init();
    void LogPass(int items, qint64 ms) const;

    QList<kelMediaInfo*>* mMediaInfoList;
    kelThumbnailCache mCache; // read by every worker (const); written by mWriter
    kelThumbnailPass mPass;
    kelThumbnailCacheWriter mWriter;
    int mWorkerCount;
    std::atomic<bool> mStop;
    std::atomic<int> mDecodeCount;
    std::atomic<int> mCacheReadCount;
    std::atomic<int> mFailCount;
    std::atomic<qint64> mPassMs;
    // Set as run() returns, read after the join: states the join's ordering
    // in the language's own terms (QThread::wait() orders through Qt's
    // internal futexes, which a thread checker does not see).
    std::atomic<bool> mRunEnded;
};

#endif // KELTHUMBNAILLOADTHREAD_H
