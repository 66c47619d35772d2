#include "kelthumbnailpass.h"

#include "kelmediainfo.h"

namespace {
// Shown items are forgotten in steps of at least this many, so that the
// others move seldom.
const int kForgetStep = 64;
} // namespace

void kelThumbnailPass::Begin(const QList<kelMediaInfo*>& items)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mItems = items;
    mFinished.assign(size_t(items.size()), false);
    mBase = 0;
    mNext = 0;
    mFirstUnshown = 0;
}

int kelThumbnailPass::Take(bool extraWorker)
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        if (mStop || (mNext >= mItems.size() && !mKeep))
            return -1;
        if (mNext < mItems.size() && !(extraWorker && mHolds > 0) && mNext < mFirstUnshown + Window)
            return mBase + mNext++;
        mChanged.wait(lock);
    }
}

void kelThumbnailPass::Finish(int index)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const int at = index - mBase;
        if (at < 0 || at >= int(mFinished.size()))
            return;
        mFinished[size_t(at)] = true;
        while (mFirstUnshown < int(mFinished.size()) && mFinished[size_t(mFirstUnshown)])
            mItems[mFirstUnshown++]->PublishThumbnail();
        ForgetShown();
    }
    mChanged.notify_all();
}

// Nothing reads a shown item again: not Take (mNext is past it), not Finish
// (its worker is done), not Drop (from mNext on) nor Holds (from mFirstUnshown on).
void kelThumbnailPass::ForgetShown()
{
    if (mFirstUnshown < kForgetStep)
        return;
    mItems.erase(mItems.begin(), mItems.begin() + mFirstUnshown);
    mFinished.erase(mFinished.begin(), mFinished.begin() + mFirstUnshown);
    mBase += mFirstUnshown;
    mNext -= mFirstUnshown;
    mFirstUnshown = 0;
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
    return mBase + mFirstUnshown;
}

void kelThumbnailPass::Keep()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mKeep = true;
}

// Items before mNext are handed out (a worker may hold any of them by index),
// so only the part from mNext on moves.
void kelThumbnailPass::Insert(const QList<kelMediaInfo*>& items)
{
    if (items.isEmpty())
        return;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (int i = 0; i < items.size(); ++i)
            mItems.insert(mNext + i, items[i]);
        mFinished.insert(mFinished.begin() + mNext, size_t(items.size()), false);
    }
    mChanged.notify_all();
}

void kelThumbnailPass::Drop(const QList<kelMediaInfo*>& items)
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (kelMediaInfo* item : items) {
        const int at = mItems.indexOf(item, mNext);
        if (at < 0)
            continue;
        mItems.removeAt(at);
        mFinished.erase(mFinished.begin() + at);
    }
}

bool kelThumbnailPass::Holds(const kelMediaInfo* item) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (int i = mFirstUnshown; i < mNext; ++i) {
        if (mItems[i] == item)
            return true;
    }
    return false;
}

bool kelThumbnailPass::IsDone() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mFirstUnshown >= mItems.size();
}

kelMediaInfo* kelThumbnailPass::ItemAt(int index) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mItems.value(index - mBase);
}
