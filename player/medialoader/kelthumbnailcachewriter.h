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
// idle.
//
// Threads: Write on the thumbnail workers; Finish and stop on the thumbnail
// thread or the main thread; run() is the writer itself. mQueueMutex guards
// the queue and the flags, mWriteMutex the cache (one write at a time);
// neither is held while the other is taken.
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

protected:
    void run() override;

private:
    void WriteNow(const kelThumbnailCache::Entry& entry);
    // Waits for an entry; false when the thread is to end.
    bool TakeEntry(kelThumbnailCache::Entry& entry);

    std::mutex mQueueMutex;
    std::condition_variable mQueueChanged;
    std::deque<kelThumbnailCache::Entry> mQueue;
    bool mFinished = false;
    bool mStopped = false;
    std::mutex mWriteMutex;
    kelThumbnailCache mCache;
    std::atomic<int> mWriteCount{0};
};

#endif // KELTHUMBNAILCACHEWRITER_H
