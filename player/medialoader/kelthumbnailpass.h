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
// A live folder keeps the pass open (Keep): a worker that finds nothing left
// waits for more instead of ending, and new items (Insert) go before every
// item not yet handed out, since they are the front of the wall; items that
// left the wall before a worker took them are dropped (Drop). An item that
// left after a worker took it is held until the pass has shown it (Holds):
// only then may its owner free it. Items already shown are forgotten, so a
// pass that stays open for days keeps only the items still to show.
//
// Threads: Take and Finish on the workers, Hold/Release, Keep, Insert, Drop
// and Stop on any thread. One mutex guards everything; it is taken before an item's
// thumbnail mutex (to show a thumbnail) and never while an item's lock is held.
class kelThumbnailPass
{
public:
    static const int Window = 32;

    // Before the workers start: the items of the pass, all still to do.
    void Begin(const QList<kelMediaInfo*>& items);
    // The index of the next item for a worker, or -1 when none is left or the
    // pass was stopped. Indices count every item the pass has had, so they
    // stay valid while shown items are forgotten. Waits while the worker is an extra one and the pass
    // is held, or while it would run too far ahead.
    int Take(bool extraWorker);
    // The worker is done with the item at index (prepared, failed, or found
    // ready): shows every finished item from the first one not yet shown up
    // to the next unfinished one.
    void Finish(int index);
    // The item at an index that Take handed out (its place never moves).
    kelMediaInfo* ItemAt(int index) const;
    void Hold();
    void Release();
    void Stop();
    // Before the workers start: Take waits for more items instead of ending
    // once every item is handed out (until Stop).
    void Keep();
    // New items to do before every item not handed out yet, in their order.
    void Insert(const QList<kelMediaInfo*>& items);
    // Items that left the wall: those not handed out yet are passed over.
    void Drop(const QList<kelMediaInfo*>& items);
    // A worker has the item, or has finished it and the pass has not shown it
    // yet: the pass still touches it. Once false for an item that was
    // dropped, it stays false.
    bool Holds(const kelMediaInfo* item) const;
    // Every item known so far is shown or passed over.
    bool IsDone() const;
    // Items shown or passed over so far (the pass is over when it equals the count).
    int FinishedInOrder() const;

private:
    // Under mMutex: forgets the items shown so far once there are enough of
    // them to be worth moving the rest.
    void ForgetShown();

    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    // The items not forgotten yet; mItems[i] has the index mBase + i. Before
    // mFirstUnshown: shown; from there to mNext: handed out; from mNext on:
    // still to hand out.
    QList<kelMediaInfo*> mItems;
    std::vector<bool> mFinished;
    int mBase = 0;
    int mNext = 0;
    int mFirstUnshown = 0;
    int mHolds = 0;
    bool mStop = false;
    bool mKeep = false;
};

#endif // KELTHUMBNAILPASS_H
