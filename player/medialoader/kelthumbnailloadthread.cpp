#include "kelthumbnailloadthread.h"

#include <QElapsedTimer>
#include <memory>
#include <vector>

#include "kelmediainfo.h"
#include "kelthumbnailworker.h"

kelThumbnailLoadThread::kelThumbnailLoadThread(QList<kelMediaInfo*>* mediaInfoList)
    : QThread(nullptr), mMediaInfoList(mediaInfoList), mWriter(mCache)
{
    Init();
}

kelThumbnailLoadThread::kelThumbnailLoadThread(QList<kelMediaInfo*>* mediaInfoList, const QString& thumbnailsFolder)
    : QThread(nullptr), mMediaInfoList(mediaInfoList), mCache(thumbnailsFolder), mWriter(mCache)
{
    Init();
}

void kelThumbnailLoadThread::Init()
{
    setObjectName("kelThumbnailLoadThread");
    mWorkerCount = 1;
    mStop = false;
    mDecodeCount = 0;
    mCacheReadCount = 0;
    mFailCount = 0;
    mPassMs = -1;
    mRunEnded = false;
}

kelThumbnailLoadThread::~kelThumbnailLoadThread()
{
    stop();
    wait();
    mRunEnded.load(std::memory_order_acquire);
}

void kelThumbnailLoadThread::SetWorkerCount(int count)
{
    mWorkerCount = qMax(1, count);
}

void kelThumbnailLoadThread::stop()
{
    mStop.store(true);
    mPass.Stop();
    mWriter.stop();
}

void kelThumbnailLoadThread::run()
{
    kelLog::SetThreadName(objectName());
    QElapsedTimer& timer = mPassTimer;
    timer.start();
    // The first items are complete before the thread starts; a live folder
    // brings more through Add, which never touches this list.
    if (!mPassBegun)
        BeginPass();
    if (mCache.Enabled())
        mWriter.start(QThread::IdlePriority);
    std::vector<std::unique_ptr<kelThumbnailWorker>> extras;
    for (int i = 1; i < mWorkerCount; ++i) {
        extras.emplace_back(new kelThumbnailWorker(this));
        extras.back()->start(priority());
    }
    Work(false);
    for (auto& extra : extras)
        extra->wait();
    if (!mFirstPassLogged.exchange(true)) {
        mPassMs.store(timer.elapsed());
        if (!mStop.load())
            LogPass(mFirstPassCount, timer.elapsed());
    }
    mWriter.Finish();
    mWriter.wait();
    mRunEnded.store(true, std::memory_order_release);
}

void kelThumbnailLoadThread::BeginPass()
{
    mPass.Begin(*mMediaInfoList);
    mFirstPassCount = mMediaInfoList->size();
    mPassBegun = true;
}

void kelThumbnailLoadThread::Work(bool extraWorker)
{
    for (;;) {
        const int index = mPass.Take(extraWorker);
        if (index < 0)
            return;
        kelMediaInfo* item = mPass.ItemAt(index);
        // Here rather than while the list is built: reading every picture's
        // metadata before the first frame would hold a large folder's wall
        // back, so the caption follows together with the thumbnail.
        item->LoadTitleCaption();
        kelThumbnailCache::Entry entry;
        const kelMediaInfo::ThumbnailLoad load = item->PrepareThumbnail(&mCache, entry);
        mPass.Finish(index);
        if (!entry.image.isNull())
            mWriter.Write(entry);
        if (load == kelMediaInfo::ThumbnailFromCache)
            ++mCacheReadCount;
        if (load == kelMediaInfo::ThumbnailFailed)
            ++mFailCount;
        // After every decode, failed ones too: the pause is what keeps each
        // worker from competing with the render thread. A cache read costs
        // far less and goes straight on.
        if (load == kelMediaInfo::ThumbnailDecoded || load == kelMediaInfo::ThumbnailFailed) {
            ++mDecodeCount;
        }
        if (mKeepWatching)
            NoteFirstPassEnd();
        if (load == kelMediaInfo::ThumbnailDecoded || load == kelMediaInfo::ThumbnailFailed)
            msleep(10);
    }
}

// Only an open pass gets here first: a closed one ends its workers, and run()
// logs after them.
void kelThumbnailLoadThread::NoteFirstPassEnd()
{
    if (mFirstPassLogged.load() || mPass.FinishedInOrder() < mFirstPassCount)
        return;
    if (mFirstPassLogged.exchange(true))
        return;
    mPassMs.store(mPassTimer.elapsed());
    LogPass(mFirstPassCount, mPassTimer.elapsed());
}

void kelThumbnailLoadThread::LogPass(int items, qint64 ms) const
{
    KEL_INFO(QString("Thumbnails of %1 items ready after %2 s (%3 workers; %4 decoded, %5 from the cache, %6 failed)")
                 .arg(items)
                 .arg(ms / 1000.0, 0, 'f', 2)
                 .arg(mWorkerCount)
                 .arg(mDecodeCount.load())
                 .arg(mCacheReadCount.load())
                 .arg(mFailCount.load()));
}
