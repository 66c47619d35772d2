#include "kelthumbnailpass.h"

#include "kelmediainfo.h"

void kelThumbnailPass::Begin(const QList<kelMediaInfo*>& items)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mItems = items;
    mFinished.assign(size_t(items.size()), false);
    mNext = 0;
    mFirstUnshown = 0;
}

int kelThumbnailPass::Take(bool extraWorker)
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        if (mStop || mNext >= mItems.size())
            return -1;
        if (!(extraWorker && mHolds > 0) && mNext < mFirstUnshown + Window)
            return mNext++;
        mChanged.wait(lock);
    }
}

void kelThumbnailPass::Finish(int index)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (index < 0 || index >= int(mFinished.size()))
            return;
        mFinished[size_t(index)] = true;
        while (mFirstUnshown < int(mFinished.size()) && mFinished[size_t(mFirstUnshown)])
            mItems[mFirstUnshown++]->PublishThumbnail();
    }
    mChanged.notify_all();
}

void kelThumbnailPass::Hold()
{
    std::lock_guard<std::mutex> lock(mMutex);
    ++mHolds;
}

void kelThumbnailPass::Release()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mHolds > 0)
            --mHolds;
    }
    mChanged.notify_all();
}

void kelThumbnailPass::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
    }
    mChanged.notify_all();
}

int kelThumbnailPass::FinishedInOrder() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mFirstUnshown;
}
