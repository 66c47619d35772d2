#ifndef KELSWIPE_H
#define KELSWIPE_H

#include <QPoint>

// One press-to-release gesture in wall B: a sideways stroke longer than 8 %
// of the width steps to the next or previous picture as the arrow keys do;
// anything shorter is a tap, which a touch press may have left to its
// release. A swipe never counts as a tap. GUI thread only.
class kelSwipe
{
public:
    enum Result { None, Tap, Next, Previous };

    kelSwipe();

    // pendingItem: the item a touch press landed on, acted on at its release
    // unless the gesture turns out a swipe; -1 when the press acted already.
    void Begin(const QPoint& at, int pendingItem);
    void Cancel() { mActive = false; }
    bool IsActive() const { return mActive; }
    int GetPendingItem() const { return mPendingItem; }
    // A live folder moved the pending item to item (-1: it left).
    void SetPendingItem(int item) { mPendingItem = item; }
    // The gesture ends at `at` on a wall `width` pixels wide.
    Result End(const QPoint& at, int width);

private:
    bool mActive;
    QPoint mStart;
    int mPendingItem;
};

#endif // KELSWIPE_H
