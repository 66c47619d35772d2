#ifndef KELSHAREDPICK_H
#define KELSHAREDPICK_H

#include <QPoint>
#include <mutex>

#include "kelpickgeometry.h"

// The render thread's latest pick geometry, for the GUI thread to look up a
// press, release or double click where it lands. Hover alone follows the
// render thread's own pick every frame; a touch or a quick click has no
// motion before it, so it must not wait for one. Publish: render thread;
// Pick: GUI thread.
class kelSharedPick
{
public:
    kelSharedPick();

    void Publish(const kelPickGeometry& geometry, const int viewport[4]);
    // The id at a window pixel (origin top-left), as of the latest frame
    // that changed the scene; -1 (nothing) before the first frame.
    int Pick(const QPoint& point) const;

private:
    mutable std::mutex mMutex; // guards both below
    kelPickGeometry mGeometry;
    int mViewport[4];
};

#endif // KELSHAREDPICK_H
