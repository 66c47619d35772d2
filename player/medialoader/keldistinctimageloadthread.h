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
// Threads: LoadDistinctImage and stop() run on the main thread and never wait
// for a load; run() is the thread itself. Lock order: mWaitMutex before
// mRequestMutex; neither is held during a load.
class kelDistinctImageLoadThread : public QThread
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelDistinctImageLoadThread)
public:
    explicit kelDistinctImageLoadThread(QList<kelMediaInfo*>* mediaInfoList);
    // Asks the thread to stop, wakes it and joins it (after a load under way).
    ~kelDistinctImageLoadThread() override;

    // Main thread: queue a request for the item at index, replacing a pending one.
    void LoadDistinctImage(int index);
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
    QList<int> mRequestList;
    std::mutex mRequestMutex;
    std::mutex mWaitMutex;
    std::condition_variable mWaitCondition;
    // Set as run() returns, read after the join: states the join's ordering
    // in the language's own terms (QThread::wait() orders through Qt's
    // internal futexes, which a thread checker does not see).
    std::atomic<bool> mRunEnded;
};

#endif // KELDISTINCTIMAGELOADTHREAD_H
