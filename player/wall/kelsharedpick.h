#ifndef KELSHAREDPICK_H
#define KELSHAREDPICK_H

#include <QPoint>
#include <atomic>
#include <mutex>

#include "kelpickgeometry.h"

// Render thread writes, GUI thread reads: what the render thread knows of the
// screen that the GUI thread needs. The latest pick geometry, for the GUI
// thread to look up a press, release or double click where it lands (hover
// alone follows the render thread's own pick every frame; a touch or a quick
// click has no motion before it, so it must not wait for one); the object
// under the pointer as of the latest frame; and the view's size on the
// overlay plane, which the strip's paging reads.
class kelSharedPick
{
public:
    kelSharedPick();

    void Publish(const kelPickGeometry& geometry, const int viewport[4]);
    // The id at a window pixel (origin top-left), as of the latest frame
    // that changed the scene; -1 (nothing) before the first frame.
    int Pick(const QPoint& point) const;

    // The latest hover pick: an object id, or -1.
    void SetHover(int id) { mHover.store(id); }
    int GetHover() const { return mHover.load(); }

    // The view's width and height on the overlay plane (kelWallLayout), set
    // on every resize; a square view until the first one.
    void SetViewSize(float width, float height);
    float GetViewWidth() const { return mViewWidth.load(); }
    float GetViewHeight() const { return mViewHeight.load(); }

private:
    mutable std::mutex mMutex; // guards both below
    kelPickGeometry mGeometry;
    int mViewport[4];
    std::atomic<int> mHover;
    std::atomic<float> mViewWidth;
    std::atomic<float> mViewHeight;
};

#endif // KELSHAREDPICK_H
