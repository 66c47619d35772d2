/*
 * Write hands entries to a mutex-guarded queue, and run() takes them off one by one until
 * TakeEntry reports the end. Finish and stop only set a flag and wake the writer; the caller has
 * to wait() for the thread to end.
 */
#include "kelthumbnailcachewriter.h"

#ifdef Q_OS_LINUX
#include <pthread.h>
#include <sched.h>
#endif

kelThumbnailCacheWriter::kelThumbnailCacheWriter(const kelThumbnailCache& cache)
    : QThread(nullptr), mTemplate(cache), mCache(cache)
{
    setObjectName("kelThumbnailCacheWriter");
}

kelThumbnailCacheWriter::~kelThumbnailCacheWriter()
{
    // Wakes a writer blocked in TakeEntry, so the join returns before the members run() uses are
    // destroyed.
    stop();
    wait();
}

void kelThumbnailCacheWriter::Write(const kelThumbnailCache::Entry& entry)
{
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        if (mStopped)
            return;
        // With 64 entries waiting, the 65th leaves this block, which releases the lock before the
        // slow write on the caller's thread.
        if (int(mQueue.size()) < MaxQueued) {
            mQueue.push_back(entry);
            mQueueChanged.notify_all();
            return;
        }
    }
    if (mCacheFailed.load())
        return;
    kelThumbnailCache own(mTemplate);
    WriteNow(own, entry);
}

int kelThumbnailCacheWriter::QueuedCount()
{
    std::lock_guard<std::mutex> lock(mQueueMutex);
    return int(mQueue.size());
}

void kelThumbnailCacheWriter::Finish()
{
    std::lock_guard<std::mutex> lock(mQueueMutex);
    mFinished = true;
    mQueueChanged.notify_all();
}

void kelThumbnailCacheWriter::stop()
{
    std::lock_guard<std::mutex> lock(mQueueMutex);
    mStopped = true;
    mQueue.clear();
    mQueueChanged.notify_all();
}

void kelThumbnailCacheWriter::WriteNow(kelThumbnailCache& cache, const kelThumbnailCache::Entry& entry)
{
    if (cache.Write(entry))
        ++mWriteCount;
    else if (cache.WriteFailed())
        mCacheFailed.store(true);
}

bool kelThumbnailCacheWriter::TakeEntry(kelThumbnailCache::Entry& entry)
{
    std::unique_lock<std::mutex> lock(mQueueMutex);
    mQueueChanged.wait(lock, [this] { return mStopped || mFinished || !mQueue.empty(); });
    // After Finish with three entries waiting, three calls return true and the fourth false; after
    // stop the next call returns false.
    if (mStopped || mQueue.empty())
        return false;
    entry = mQueue.front();
    mQueue.pop_front();
    return true;
}

void kelThumbnailCacheWriter::run()
{
    kelLog::SetThreadName(objectName());
#ifdef Q_OS_LINUX
    // The toolkit's priorities do not reach Linux's normal scheduling class;
    // the idle class does: this thread runs only on a core nothing else wants.
    sched_param param{};
    // SCHED_IDLE accepts no static priority other than 0.
    param.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
#endif
    kelThumbnailCache::Entry entry;
    while (TakeEntry(entry))
        WriteNow(mCache, entry);
}
