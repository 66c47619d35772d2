/*
 * Write puts entries in mQueue and run() takes them out one at a time through TakeEntry, with
 * WriteNow doing the actual write for both the thread and a caller that finds the queue full. Two
 * flags end the loop: after mFinished the queue is emptied by writing, after mStopped it is
 * discarded.
 */
#include "kelthumbnailcachewriter.h"

#ifdef Q_OS_LINUX
#include <pthread.h>
#include <sched.h>
#endif

kelThumbnailCacheWriter::kelThumbnailCacheWriter(const kelThumbnailCache& cache) : QThread(nullptr), mCache(cache)
{
    setObjectName("kelThumbnailCacheWriter");
}

kelThumbnailCacheWriter::~kelThumbnailCacheWriter()
{
    // Joined here because run() uses the mutexes, the queue and mCache, which are destroyed right
    // after this body.
    stop();
    wait();
}

void kelThumbnailCacheWriter::Write(const kelThumbnailCache::Entry& entry)
{
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        if (mStopped)
            return;
        if (int(mQueue.size()) < MaxQueued) {
            mQueue.push_back(entry);
            mQueueChanged.notify_all();
            return;
        }
    }
    // Reached with 64 entries waiting; the queue lock is already released, so this slow write does
    // not block the queue.
    WriteNow(entry);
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

void kelThumbnailCacheWriter::WriteNow(const kelThumbnailCache::Entry& entry)
{
    std::lock_guard<std::mutex> lock(mWriteMutex);
    if (mCache.Write(entry))
        ++mWriteCount;
}

bool kelThumbnailCacheWriter::TakeEntry(kelThumbnailCache::Entry& entry)
{
    std::unique_lock<std::mutex> lock(mQueueMutex);
    mQueueChanged.wait(lock, [this] { return mStopped || mFinished || !mQueue.empty(); });
    // After Finish the wait no longer blocks, so waiting entries still come out one per call, and
    // false follows the last.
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
    param.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
#endif
    kelThumbnailCache::Entry entry;
    while (TakeEntry(entry))
        WriteNow(entry);
}
