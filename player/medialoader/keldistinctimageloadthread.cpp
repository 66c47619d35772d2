#include "keldistinctimageloadthread.h"

#include "kelmediainfo.h"

kelDistinctImageLoadThread::kelDistinctImageLoadThread(QList<kelMediaInfo*>* mediaInfoList)
    : QThread(nullptr), mMediaInfoList(mediaInfoList), mStop(false)
{
    setObjectName("kelDistinctImageLoadThread");
}

kelDistinctImageLoadThread::~kelDistinctImageLoadThread()
{
    stop();
    wait();
}

void kelDistinctImageLoadThread::LoadDistinctImage(int index)
{
    {
        QMutexLocker lock(&mRequestMutex);
        mRequestList.clear();
        mRequestList.append(index);
    }
    Wake();
}

void kelDistinctImageLoadThread::stop()
{
    mStop.store(true);
    Wake();
}

// Signalled under mWaitMutex: the thread tests for work under the same mutex
// right before it waits, so a wake-up can never fall between test and wait.
void kelDistinctImageLoadThread::Wake()
{
    QMutexLocker lock(&mWaitMutex);
    mWaitCondition.wakeAll();
}

void kelDistinctImageLoadThread::run()
{
    kelLog::SetThreadName(objectName());
    for (;;) {
        kelMediaInfo* item = nullptr;
        {
            QMutexLocker waitLock(&mWaitMutex);
            for (;;) {
                if (mStop.load())
                    return;
                bool pending;
                {
                    QMutexLocker requestLock(&mRequestMutex);
                    pending = !mRequestList.isEmpty();
                }
                if (pending)
                    break;
                if (!mWaitCondition.wait(&mWaitMutex))
                    KEL_ERROR("Error when wait condition.");
            }
            QMutexLocker requestLock(&mRequestMutex);
            const int index = mRequestList.takeFirst();
            if (index >= 0 && index < mMediaInfoList->size())
                item = mMediaInfoList->at(index);
        }
        if (item)
            item->LoadDistinctTexture(this);
    }
}
