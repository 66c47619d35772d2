#include "kelthumbnailloadthread.h"

#include "kelmediainfo.h"

kelThumbnailLoadThread::kelThumbnailLoadThread(QList<kelMediaInfo*>* mediaInfoList)
    : QThread(nullptr), mMediaInfoList(mediaInfoList), mStop(false), mDecodeCount(0), mCacheReadCount(0),
      mRunEnded(false)
{
    setObjectName("kelThumbnailLoadThread");
}

kelThumbnailLoadThread::kelThumbnailLoadThread(QList<kelMediaInfo*>* mediaInfoList, const QString& thumbnailsFolder)
    : QThread(nullptr), mMediaInfoList(mediaInfoList), mCache(thumbnailsFolder), mStop(false), mDecodeCount(0),
      mCacheReadCount(0), mRunEnded(false)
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
        // Here rather than while the list is built: reading every picture's
        // metadata before the first frame would hold a large folder's wall
        // back, so the caption follows together with the thumbnail.
        item->LoadTitleCaption();
        const kelMediaInfo::ThumbnailLoad load = item->LoadThumbnailTexture(this, &mCache);
        if (load == kelMediaInfo::ThumbnailFromCache)
            ++mCacheReadCount;
        // After every decode, failed ones too: the pause is what keeps this
        // thread from competing with the render thread. A cache read costs
        // far less and goes straight on.
        if (load == kelMediaInfo::ThumbnailDecoded || load == kelMediaInfo::ThumbnailFailed) {
            ++mDecodeCount;
            msleep(10);
        }
    }
}
