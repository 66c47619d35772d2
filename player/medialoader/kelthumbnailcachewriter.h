#ifndef KELTHUMBNAILCACHEWRITER_H
#define KELTHUMBNAILCACHEWRITER_H

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "kellog.h"
#include "kelthumbnailcache.h"

// Writes the thumbnail cache's new entries on a thread of its own, at idle
// priority, so that encoding them (a few ms each) is not paid between the
// first frame and the last thumbnail: it runs when the workers pause or are
// done. At most MaxQueued entries wait; a worker that finds the queue full
// writes its entry itself, so memory stays bounded on a machine that is never
// idle. It writes through a cache of its own (a copy made for that entry),
// never waiting for the writer: the writer runs only when a core is free and
// may sit unscheduled in the middle of a write for as long as the machine is
// busy. Each write goes through a file of its own renamed into place, so
// writes at once do not meet.
//
// Threads: Write on the thumbnail workers; Finish and stop on the thumbnail
// thread or the main thread; run() is the writer itself, the only user of
// mCache. mQueueMutex guards the queue and the flags; mTemplate is never
// changed after construction.
class kelThumbnailCacheWriter : public QThread
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelThumbnailCacheWriter)
public:
    static const int MaxQueued = 64;

    // Writes into the folder of cache (copied).
    explicit kelThumbnailCacheWriter(const kelThumbnailCache& cache);
    // Stops after the entry being written, and joins.
    ~kelThumbnailCacheWriter() override;

    // Keeps entry for writing (or writes it at once when too many wait).
    void Write(const kelThumbnailCache::Entry& entry);
    // No more entries come: the thread writes what waits and ends.
    void Finish();
    // Ends after the entry being written; what waits is not written.
    void stop();

    // Entries written so far, by this thread or by callers of Write.
    int WriteCount() const { return mWriteCount.load(); }
    // Entries waiting for this thread.
    int QueuedCount();

protected:
    void run() override;

private:
    void WriteNow(kelThumbnailCache& cache, const kelThumbnailCache::Entry& entry);
    // Waits for an entry; false when the thread is to end.
    bool TakeEntry(kelThumbnailCache::Entry& entry);

    std::mutex mQueueMutex;
    std::condition_variable mQueueChanged;
    std::deque<kelThumbnailCache::Entry> mQueue;
    bool mFinished = false;
    bool mStopped = false;
    const kelThumbnailCache mTemplate;
    kelThumbnailCache mCache;
    // A write failed for want of a writable cache: the callers of Write stop
    // trying (the writer's own cache stops by itself).
    std::atomic<bool> mCacheFailed{false};
    std::atomic<int> mWriteCount{0};
};

#endif // KELTHUMBNAILCACHEWRITER_H
