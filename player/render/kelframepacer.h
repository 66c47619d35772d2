#ifndef KELFRAMEPACER_H
#define KELFRAMEPACER_H

#include <QtGlobal>

class kelAnimationClock;

// Render thread. Keeps the render loop at one turn per 25 ms (at most 40
// frames a second) without adding a whole period to a frame that was slow:
// after a turn the loop waits only for what is left of the period, and a turn
// that used it all up is followed by a short pause only, so that the GUI
// thread (input, the camera's timers) still gets a core on a machine whose
// cores are all busy painting.
class kelFramePacer
{
public:
    static const qint64 PeriodNs = 25000000;
    static const qint64 ShortPauseNs = 1000000;

    // clock is borrowed; it is read once when a turn begins and once after.
    explicit kelFramePacer(kelAnimationClock* clock);

    void BeginTurn();
    // How long to wait after the turn that began last.
    qint64 PauseNs();

private:
    kelAnimationClock* mClock;
    qint64 mTurnStartNs;
};

#endif // KELFRAMEPACER_H
