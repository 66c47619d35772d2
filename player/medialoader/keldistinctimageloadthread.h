#ifndef KELDISTINCTIMAGELOADTHREAD_H
#define KELDISTINCTIMAGELOADTHREAD_H

#include <QList>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "kellog.h"

class kelMediaInfo;
class kelThumbnailLoadThread;

// Sleeps until the wall asks for an item's display-resolution picture, then
// prepares it. At most one request waits: a newer one replaces it, so quick
// focus changes while a picture decodes collapse into the latest.
//
// Threads: LoadDistinctImage, Forget, Holds and stop() run on the main thread
// and never wait for a load; run() is the thread itself. An item that leaves
// the wall (a live folder) is forgotten: a request for it that waits goes,
// and its owner frees it once Holds says the load under way is not its.
// Lock order: mWaitMutex before mRequestMutex; neither is held during a load.
class kelDistinctImageLoadThread : public QThread
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelDistinctImageLoadThread)
public:
    explicit kelDistinctImageLoadThread(QList<kelMediaInfo*>* mediaInfoList);
    // Asks the thread to stop, wakes it and joins it (after a load under way).
    ~kelDistinctImageLoadThread() override;

    // Main thread: queue a request for the item at index, replacing a pending
    // one. The main thread owns the list, so the index is resolved here; one
    // out of range is dropped.
    void LoadDistinctImage(int index);
    // Main thread: the same for an item of the wall (a live folder moves the
    // items' places, so the wall asks by item).
    void LoadDistinctImage(kelMediaInfo* item);
    // Main thread: the items left the wall; a waiting request for one of
    // them is dropped.
    void Forget(const QList<kelMediaInfo*>& items);
    // Main thread: a request for the item waits, or its picture is being
    // loaded. Once false for a forgotten item, it stays false.
    bool Holds(const kelMediaInfo* item);
    // Main thread: ask the thread to end and wake it; returns at once.
    void stop();
    // Main thread, before start: the thumbnail thread whose extra workers
    // wait while a picture is loaded here, so that the focus keeps a core.
    void SetThumbnailLoadThread(kelThumbnailLoadThread* thumbnails) { mThumbnails = thumbnails; }

protected:
    void run() override;

private:
    void Wake();
    // Under mWaitMutex: the next item to load, or nullptr to end the thread.
    kelMediaInfo* WaitForRequest(std::unique_lock<std::mutex>& waitLock);
    void ServeRequests();

    QList<kelMediaInfo*>* mMediaInfoList;
    kelThumbnailLoadThread* mThumbnails = nullptr;
    std::atomic<bool> mStop;
    // Under mRequestMutex: the waiting request and the item being loaded
    // (taken from the list in the same hold, so an item is always in one
    // of the two until its load is over).
    QList<kelMediaInfo*> mRequestList;
    kelMediaInfo* mLoading = nullptr;
    std::mutex mRequestMutex;
    std::mutex mWaitMutex;
    std::condition_variable mWaitCondition;
    // Set as run() returns, read after the join: states the join's ordering
    // in the language's own terms (QThread::wait() orders through Qt's
    // internal futexes, which a thread checker does not see).
    std::atomic<bool> mRunEnded;
};

#endif // KELDISTINCTIMAGELOADTHREAD_H
