#ifndef KELTHUMBNAILLOADTHREAD_H
#define KELTHUMBNAILLOADTHREAD_H

#include <QList>
#include <QElapsedTimer>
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
// With KeepWatching (a live folder) the pass stays open after the first
// items: the workers wait for the items that Add brings (they go first, as
// the wall's new front) until stop; Drop passes over items that left before
// a worker took them, and Holds tells when the workers are done with one
// that left after.
//
// Threads: the constructor, SetWorkerCount, KeepWatching and start on the
// main thread; stop, Add, Drop, Holds, Hold/ReleaseExtraWorkers and the
// counts on any thread; Work on the workers.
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

    // Main thread, before start: the pass begins with the list as it is now
    // (else run() begins it); a list that may change once the thread runs
    // must be taken here, since only the main thread reads it then.
    void BeginPass();
    // Main thread, before start: the pass stays open for Add.
    void KeepWatching()
    {
        mKeepWatching = true;
        mPass.Keep();
    }
    // Any thread: items that joined the wall's front / left the wall.
    void Add(const QList<kelMediaInfo*>& items) { mPass.Insert(items); }
    void Drop(const QList<kelMediaInfo*>& items) { mPass.Drop(items); }
    // Any thread: a worker still works on the item, or it waits in the pass
    // to be shown. An item that was dropped may be freed once this is false.
    bool Holds(const kelMediaInfo* item) const { return mPass.Holds(item); }
    // Any thread: every item added so far is shown (or failed).
    bool IsIdle() const { return mPass.IsDone(); }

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
    // After a Finish: logs the first items' pass once they are all shown.
    void NoteFirstPassEnd();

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
    QElapsedTimer mPassTimer; // started by run() before any worker
    bool mKeepWatching = false; // set before start
    int mFirstPassCount = 0;  // set before any worker
    bool mPassBegun = false;  // by BeginPass, before start
    std::atomic<bool> mFirstPassLogged{false};
    // Set as run() returns, read after the join: states the join's ordering
    // in the language's own terms (QThread::wait() orders through Qt's
    // internal futexes, which a thread checker does not see).
    std::atomic<bool> mRunEnded;
};

#endif // KELTHUMBNAILLOADTHREAD_H
