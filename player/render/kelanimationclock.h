#ifndef KELANIMATIONCLOCK_H
#define KELANIMATIONCLOCK_H

#include <QElapsedTimer>
#include <QtGlobal>

// The thread that paints (the render thread, or a test painting in its own).
//
// The time that the wall's animations follow: a monotonic clock in
// nanoseconds. Tests put a clock of their own in its place to paint frames at
// a rate they choose, whatever the machine's speed.
class kelAnimationClock
{
public:
    kelAnimationClock();
    virtual ~kelAnimationClock();

    // Nanoseconds since an arbitrary start; never goes back. Read by the
    // thread that paints.
    virtual qint64 NowNs();

private:
    QElapsedTimer mTimer;
};

#endif // KELANIMATIONCLOCK_H
