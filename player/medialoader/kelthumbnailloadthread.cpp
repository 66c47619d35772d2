#include "kelthumbnailloadthread.h"

#include "kelmediainfo.h"

kelThumbnailLoadThread::kelThumbnailLoadThread(QList<kelMediaInfo*>* mediaInfoList)
    : QThread(nullptr), mMediaInfoList(mediaInfoList), mStop(false), mRunEnded(false)
{
    setObjectName("kelThumbnailLoadThread");
}

kelThumbnailLoadThread::~kelThumbnailLoadThread()
{
    mStop.store(true);
    wait();
    mRunEnded.load(std::memory_order_acquire);
}

void kelThumbnailLoadThread::stop()
{
    mStop.store(true);
}

void kelThumbnailLoadThread::run()
{
    kelLog::SetThreadName(objectName());
    LoadAll();
    mRunEnded.store(true, std::memory_order_release);
}

void kelThumbnailLoadThread::LoadAll()
{
    // The list is complete before the thread starts and never changes after.
    const QList<kelMediaInfo*> items = *mMediaInfoList;
    for (kelMediaInfo* item : items) {
        if (mStop.load())
            return;
        item->LoadThumbnailTexture(this);
        // Also after a failed load: the pause is what keeps this thread from
        // competing with the render thread.
        msleep(10);
    }
}
