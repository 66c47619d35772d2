#ifndef KELANIMATIONPACE_H
#define KELANIMATIONPACE_H

#include <QtGlobal>

class kelAnimationClock;

// Turns the time between two painted frames into a count of frames of the
// wall's nominal 40 frames per second, by which the cross-fades and the focus
// growth advance. At 40 frames per second each frame counts as exactly one, so
// the animations keep their frame-by-frame steps; a slower machine takes
// larger steps and shows the same durations.
//
// Owned and used by the thread that paints; the clock is borrowed.
class kelAnimationPace
{
public:
    static const qint64 kFrameNs = 25000000; // 40 frames per second

    explicit kelAnimationPace(kelAnimationClock* clock);

    // The clock to follow from the next frame on (not owned; must outlive
    // its use). The next frame counts as one.
    void SetClock(kelAnimationClock* clock);

    // Frames of 25 ms since the previous call; 1 for the first call. A long
    // stall (a suspended machine, a blocked thread) counts as at most one
    // second, which ends any animation anyway.
    float NextFrame();
    // The clock's reading at the latest NextFrame (ns).
    qint64 LastNs() const { return mLastNs; }

private:
    kelAnimationClock* mClock;
    qint64 mLastNs;
    bool mStarted;
};

#endif // KELANIMATIONPACE_H
