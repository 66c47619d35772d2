#ifndef KELWALLLAYOUT_H
#define KELWALLLAYOUT_H

// Where the bars, their buttons and the wall-B strip lie on the overlay plane
// z = -1, where the screen spans x from -W/2 to W/2 and y from -H/2 to H/2
// under the scene's 50-degree projection. Painting, picking and the strip's
// paging all read their geometry here, so the three cannot drift apart.
//
// The system bar and the wall-A toolbar are H/23 high; the wall-B toolbar
// grows from that height to H/11 while wall B fades in (growth 0 to 1),
// standing on the bottom edge, with buttons H/18 square in slots from the
// left edge. No GL: a plain value, built from the view size wherever needed.
class kelWallLayout
{
public:
    // A rectangle by its centre and its size.
    struct Box
    {
        float x, y, width, height;
    };
    // The wall-B strip: the centres of its outer cells (the sixth button slot
    // and the page-forward button's), the thumbnail scale (a thumbnail is
    // 1.6 x size wide and 1.2 x size high) and the slots of one page (at
    // least one, however narrow the view).
    struct Strip
    {
        float left, right, size;
        int count;
    };

    // The wall-B toolbar's buttons from the left edge; the strip begins in
    // the next slot, the page-forward button sits at the right end.
    enum WallBSlot { SlotSwitchMode = 0, SlotPrevious = 1, SlotPlay = 2, SlotNext = 3, SlotPageBackward = 4 };

    kelWallLayout(float viewWidth, float viewHeight, float growth = 1.0f);

    // The visible height at distance 1 under the 50-degree projection, and the
    // width for a viewport's aspect.
    static float ViewHeight();
    static float ViewWidth(float aspect);
    // The aspect of a viewport; a window manager may hand out a zero height
    // for a moment.
    static float Aspect(int width, int height);

    float GetViewWidth() const { return mW; }
    float GetViewHeight() const { return mH; }
    float GetGrowth() const { return mGrowth; }
    // At rest the wall-B toolbar shows everything; while it grows only its
    // background and its switch-mode button.
    bool IsWallBToolBarGrown() const { return mGrowth == 1.0f; }

    // The system bar along the top edge, lit along its bottom edge.
    Box GetSystemBar() const;
    Box GetCloseButton() const;
    // Flush right with a gap of a third of the bar height to the right edge,
    // or to the close button when it is shown.
    Box GetLogo(bool closeButtonShown) const;

    // The wall-A toolbar along the bottom edge and its switch-mode button at
    // the left end.
    Box GetWallAToolBar() const;
    Box GetWallAButton() const;

    // The wall-B toolbar at its growth.
    Box GetWallBToolBar() const;
    float GetWallBButtonSize() const;
    Box GetWallBButton(int slot) const;
    Box GetPageForwardButton() const;
    Strip GetStrip() const;
    // The centre of strip slot k (0 <= k < count) on the x axis.
    float GetStripSlotX(int slot) const;

private:
    float SmallBarHeight() const;

    float mW;
    float mH;
    float mGrowth;
};

#endif // KELWALLLAYOUT_H
