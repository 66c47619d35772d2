#ifndef KELSHAREDPICK_H
#define KELSHAREDPICK_H

#include <QPoint>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "kelpickgeometry.h"

// Render thread writes, GUI thread reads: what the render thread knows of the
// screen that the GUI thread needs. The latest pick geometry, for the GUI
// thread to look up a press, release or double click where it lands (hover
// alone follows the render thread's own pick every frame; a touch or a quick
// click has no motion before it, so it must not wait for one); the object
// under the pointer as of the latest frame; and the view's size on the
// overlay plane, which the strip's paging reads.
//
// An item's id is its index in the wall's list plus ObjectFirstItem, and a
// live folder changes the list: the geometry and the hover carry the version
// of the list (kelFrameHandOver's items version) they were made from, and
// the GUI thread asks with the version it holds. An item (or the empty space
// between items) found in another list's frame is Stale, never the
// neighbour that now has that index; the bars' buttons do not depend on the
// list and are found whatever its version.
class kelSharedPick
{
public:
    // Pick's answer for a point that lies over the wall of a list other
    // than the one asked about: the frame has not caught up yet.
    static const int Stale = -2;

    kelSharedPick();

    // itemsVersion: the list the geometry was built from.
    void Publish(const kelPickGeometry& geometry, const int viewport[4], int itemsVersion);
    // The id at a window pixel (origin top-left), as of the latest frame
    // that changed the scene; -1 (nothing) before the first frame; Stale
    // when the frame was of another list than itemsVersion and no bar
    // button lies there.
    int Pick(const QPoint& point, int itemsVersion) const;

    // The latest hover pick (an object id, or -1) and the list it was made in.
    void SetHover(int id, int itemsVersion) { mHover.store(Pack(id, itemsVersion)); }
    // The render thread's own, as it set it.
    int GetHover() const { return IdOf(mHover.load()); }
    // For a holder of list itemsVersion: -1 where the hover was found on
    // the wall of another list.
    int GetHover(int itemsVersion) const;

    // The view's width and height on the overlay plane (kelWallLayout), set
    // on every resize; a square view until the first one.
    void SetViewSize(float width, float height);
    float GetViewWidth() const { return mViewWidth.load(); }
    float GetViewHeight() const { return mViewHeight.load(); }

private:
    static std::uint64_t Pack(int id, int itemsVersion)
    {
        return (std::uint64_t(std::uint32_t(itemsVersion)) << 32) | std::uint32_t(id);
    }
    static int IdOf(std::uint64_t word) { return int(std::uint32_t(word)); }
    static int VersionOf(std::uint64_t word) { return int(std::uint32_t(word >> 32)); }
    // Whether id, found in a frame of list found, may be used by a holder of list asked.
    static bool Holds(int id, int found, int asked);

    mutable std::mutex mMutex; // guards the three below
    kelPickGeometry mGeometry;
    int mViewport[4];
    int mItemsVersion;
    std::atomic<std::uint64_t> mHover;
    std::atomic<float> mViewWidth;
    std::atomic<float> mViewHeight;
};

#endif // KELSHAREDPICK_H
