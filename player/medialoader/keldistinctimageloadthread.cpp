#include "keldistinctimageloadthread.h"

#include "kelmediainfo.h"
#include "kelthumbnailloadthread.h"

kelDistinctImageLoadThread::kelDistinctImageLoadThread(QList<kelMediaInfo*>* mediaInfoList)
    : QThread(nullptr), mMediaInfoList(mediaInfoList), mStop(false), mRunEnded(false)
{
    setObjectName("kelDistinctImageLoadThread");
}

kelDistinctImageLoadThread::~kelDistinctImageLoadThread()
{
    stop();
    wait();
    mRunEnded.load(std::memory_order_acquire);
}

void kelDistinctImageLoadThread::LoadDistinctImage(int index)
{
    // Requests come from drawers of existing items; an index out of range is
    // dropped rather than trusted.
    if (index < 0 || index >= mMediaInfoList->size())
        return;
    LoadDistinctImage(mMediaInfoList->at(index));
}

void kelDistinctImageLoadThread::LoadDistinctImage(kelMediaInfo* item)
{
    if (!item)
        return;
    {
        std::lock_guard<std::mutex> lock(mRequestMutex);
        mRequestList.clear();
        mRequestList.append(item);
    }
    Wake();
}

void kelDistinctImageLoadThread::Forget(const QList<kelMediaInfo*>& items)
{
    std::lock_guard<std::mutex> lock(mRequestMutex);
    for (kelMediaInfo* item : items)
        mRequestList.removeAll(item);
}

bool kelDistinctImageLoadThread::Holds(const kelMediaInfo* item)
{
    std::lock_guard<std::mutex> lock(mRequestMutex);
    return mLoading == item || mRequestList.contains(const_cast<kelMediaInfo*>(item));
}

void kelDistinctImageLoadThread::stop()
{
    mStop.store(true);
    Wake();
}

// The change is made first and signalled under mWaitMutex; the thread tests
// for work under the same mutex right before each wait, so a wake-up can never
// fall between its test and its wait.
void kelDistinctImageLoadThread::Wake()
{
    std::lock_guard<std::mutex> lock(mWaitMutex);
    mWaitCondition.notify_all();
}

kelMediaInfo* kelDistinctImageLoadThread::WaitForRequest(std::unique_lock<std::mutex>& waitLock)
{
    for (;;) {
        if (mStop.load())
            return nullptr;
        {
            std::lock_guard<std::mutex> requestLock(mRequestMutex);
            if (!mRequestList.isEmpty()) {
                mLoading = mRequestList.takeFirst();
                return mLoading;
            }
        }
        mWaitCondition.wait(waitLock);
    }
}

void kelDistinctImageLoadThread::run()
{
    kelLog::SetThreadName(objectName());
    ServeRequests();
    mRunEnded.store(true, std::memory_order_release);
}

void kelDistinctImageLoadThread::ServeRequests()
{
    for (;;) {
        kelMediaInfo* item;
        {
            std::unique_lock<std::mutex> waitLock(mWaitMutex);
            item = WaitForRequest(waitLock);
        }
        if (!item)
            return;
        // No lock of this thread is held here: requests and stops made during
        // the load are seen by the next WaitForRequest.
        if (mThumbnails)
            mThumbnails->HoldExtraWorkers();
        item->LoadDistinctTexture(this);
        if (mThumbnails)
            mThumbnails->ReleaseExtraWorkers();
        std::lock_guard<std::mutex> lock(mRequestMutex);
        mLoading = nullptr;
    }
}
