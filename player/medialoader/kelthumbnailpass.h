#ifndef KELTHUMBNAILPASS_H
#define KELTHUMBNAILPASS_H

#include <QList>
#include <condition_variable>
#include <mutex>
#include <vector>

class kelMediaInfo;

// The one pass over the item list that the thumbnail workers share. Items are
// handed out once each, front to back, and their thumbnails are shown in the
// same order: a worker that finishes an item before an earlier one keeps it
// back (in the item) until the earlier one is finished, so the wall fills from
// the front as with a single worker. A worker runs at most Window items ahead
// of the first one not yet shown, which bounds what is kept back.
//
// The first worker always goes on; the others wait while the pass is held:
// until the first frame is on the screen and while the focus picture is
// being decoded, which keep the cores they had with a single worker.
//
// Threads: Take and Finish on the workers, Hold/Release and Stop on any
// thread. One mutex guards everything; it is taken before an item's
// thumbnail mutex (to show a thumbnail) and never while an item's lock is held.
class kelThumbnailPass
{
public:
    static const int Window = 32;

    // Before the workers start: the items of the pass, all still to do.
    void Begin(const QList<kelMediaInfo*>& items);
    // The index of the next item for a worker, or -1 when none is left or the
    // pass was stopped. Waits while the worker is an extra one and the pass
    // is held, or while it would run too far ahead.
    int Take(bool extraWorker);
    // The worker is done with the item at index (prepared, failed, or found
    // ready): shows every finished item from the first one not yet shown up
    // to the next unfinished one.
    void Finish(int index);
    void Hold();
    void Release();
    void Stop();
    // Items shown or passed over so far (the pass is over when it equals the count).
    int FinishedInOrder() const;

private:
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    QList<kelMediaInfo*> mItems;
    std::vector<bool> mFinished;
    int mNext = 0;
    int mFirstUnshown = 0;
    int mHolds = 0;
    bool mStop = false;
};

#endif // KELTHUMBNAILPASS_H
