#ifndef KELWALLPAINTER_H
#define KELWALLPAINTER_H

// Render thread: every member but the constructor and destructor (GUI thread)
// runs there, in the render loop or in a test that paints in its own thread.
//
// Paints the wall's frames: takes what the GUI thread decided from the
// kelFrameHandOver, advances the cross-fades and the focus growth, paints
// wall A, wall B, the cross-fades and the bars, and builds the pick geometry
// that finds the object under the pointer, publishing it (with the hovered
// object and the view size) through the kelSharedPick. It reads nothing else
// that the GUI thread writes: the bar painter is fixed after construction, the
// drawers change only as a list taken from the hand-over together with the
// inputs that index it (a live folder), and the drawers guard their own
// exchanges.

#include <GL/glew.h>

#include <QList>
#include <QObject>
#include <QPoint>
#include <functional>
#include <vector>

#include "kelanimationclock.h"
#include "kelanimationpace.h"
#include "kelbarpainter.h"
#include "kelframehandover.h"
#include "kellog.h"
#include "kelpickgeometry.h"
#include "kelscreenturn.h"
#include "kelvideodrawer.h"
#include "kelwall.h"
#include "kelwalllayout.h"

class kelImageDrawer;
class kelSharedPick;
class kelWallCulling;

class kelWallPainter : public QObject, public kelWall
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelWallPainter)
public:
    using RenderParameter = kelFrameHandOver::RenderParameter;

    // What it paints is fixed here: the drawers (one per item), the bars,
    // the row count and the package's choices. Nothing is owned.
    struct Setup
    {
        QList<kelImageDrawer*> drawers;
        kelBarPainter* bars;
        int rows;
        bool hideCursor;
        bool hideCloseButton;
        kelScreenTurn turn; // a screen mounted turned
    };

    kelWallPainter(const Setup& setup, kelFrameHandOver& handOver, kelSharedPick& sharedPick);

    // Context current.
    bool InitializeGL();
    // The fixed GL state that every frame relies on (fog, depth, clear colour);
    // the context must be current. Also used by benchmarks and GL tests.
    static void ApplyGLState();
    void ResizeGL(int width, int height);
    // Paints a frame, always.
    void PaintGL();
    // The render loop's turn: takes the frame's inputs and advances its
    // animations as PaintGL does, but paints only when something that shows
    // changed since the last painted frame, takeRedrawRequest (asked once the
    // inputs are taken) says the window wants it, or a second went by.
    bool PaintFrame(const std::function<bool()>& takeRedrawRequest);

    void PaintWallA(unsigned renderMode, float alpha);
    void PaintWallB(unsigned renderMode, int index, float alpha);
    void PaintSystemBar(unsigned renderMode);
    void PaintWallAToolBar();
    void PaintWallBToolBar(unsigned renderMode, float x);
    // The object under a window pixel in the latest frame's scene, found
    // without GL from the scene's own geometry (bars first, then the wall).
    int PickObject(const QPoint& point);

    float GetEnlargement(int index) const { return mEnlargement[index]; }
    RenderParameter GetRenderParameter() const { return mRenderParameter; }
    // What the latest frame took: its focus, previous focus and strip start.
    kelFrameHandOver::Inputs GetFrameInputs() const { return {mFrameFocus, mFramePreviousFocus, mFrameStripFirst}; }
    // How often the frames have looked for the object under the pointer.
    int GetPickCount() const { return mPickCount; }
    // Items out of view are neither drawn nor pickable; off, every item is
    // (for tests and benchmarks that compare the two).
    void SetCulling(bool on);
    // The wall-A items the latest PaintWallA drew.
    int GetDrawnItemCount() const { return mDrawnItemCount; }
    // The rectangles the pointer was last tested against.
    int GetPickRectCount() const { return mPickGeometry.GetRectCount(); }
    // The clock that the cross-fades and the focus growth follow from the
    // next frame on; null for the painter's own. Not owned.
    void SetAnimationClock(kelAnimationClock* clock);
    // The video drawer that puts wall B's playing video on the screen.
    const kelVideoDrawer& GetVideoDrawer() const { return mVideoDrawer; }

signals:
    // Queued to the GUI thread: the item's full-resolution picture was let
    // go, so it must be loaded again before it can be shown. index is of
    // the list of itemsVersion (a live folder may have changed it since).
    void OnDistinctReleased(int index, int itemsVersion);

private:
    // A frame's wall mode with the progress of its cross-fade.
    struct ModeState
    {
        int mode;
        float transition;
    };
    // Everything the pick geometry is made from, but the drawn sizes and the
    // enlargements, which count their changes.
    struct PickScene
    {
        RenderParameter camera;
        int mode;
        int focus;
        int stripFirst;
        float aspect;
        GLint viewport[4];
        unsigned pictures;     // kelImageDrawer::GetPictureGeneration()
        unsigned enlargements; // mEnlargementGeneration
        int itemsVersion;      // PickItemsVersion()
        bool operator==(const PickScene& other) const;
    };
    // Everything a frame's pixels are made from beyond the pick scene: equal
    // to the last painted frame's, the picture on screen is still right.
    struct PaintScene
    {
        PickScene pick;
        int previousFocus;
        float transition;
        int hover;
        kelBarPainter::State bars;
        unsigned ready; // kelMediaInfo::GetReadyGeneration()
        unsigned video; // mVideoGeneration
        bool culling;
        bool dark;
        bool operator==(const PaintScene& other) const;
    };

    // The frame.
    ModeState PrepareFrame();
    void DrawFrame(const ModeState& state);
    PaintScene CurrentPaintScene(const ModeState& state) const;
    void TakeRenderParameter();
    int PickItemsVersion() const;
    void TakeFrameState();
    // A new list of drawers: enlargements follow their items, drawers that
    // left let their textures go.
    void AdoptItems(const QList<kelImageDrawer*>& drawers, int version);
    bool AdvanceEnlargement(float frames);
    ModeState AdvanceCrossFade(float frames);
    void Projection(float fieldOfView);
    void PaintCrossFadeAB(float t);
    void PaintCrossFadeBB(float t);
    void BeginConstantAlphaBlend(float alpha);
    void PaintFadingInWallB(float t, float toolBarX);
    kelWallCulling WallACulling() const;
    bool IsInView(const kelWallCulling& culling, int index) const;
    // The bars.
    kelWallLayout Layout(float growth = 1.0f) const;
    kelBarPainter::State BarState() const;
    // Picking.
    void UpdateHoverObject();
    PickScene CurrentPickScene() const;
    void BuildPickGeometry();
    void AddWallBToolBarPickRects(const kelWallLayout& layout);
    void AddWallAPickRects();
    void AddWallBPickRects(int index);
    // Full-resolution pictures.
    bool IsWanted(int index) const;
    void ReleaseUnusedPictures();
    // The placements shared by painting and picking; M is the GL matrix
    // stack or a kelPickGeometry.
    template <class M> void PlaceWallACamera(M& matrix) const;
    template <class M> void PlaceWallAItem(M& matrix, int index) const;
    template <class M> void PlaceWallB(M& matrix, int index) const;
    template <class M>
    void PlaceStripSlot(M& matrix, const kelWallLayout& layout, int slot, int item, float centreY) const;
    bool IsItem(int index) const { return index >= 0 && index < mImageDrawers.size(); }

    // From the constructor, then as taken from the hand-over.
    QList<kelImageDrawer*> mImageDrawers;
    int mItemsVersion;
    // Fixed after construction.
    kelBarPainter* const mBarPainter;
    const int mRows;
    const bool mHideCursor;
    const bool mHideCloseButton;
    const kelScreenTurn mTurn;
    // The only ways to and from the GUI thread.
    kelFrameHandOver& mHandOver;
    kelSharedPick& mSharedPick;

    RenderParameter mRenderParameter;
    int mRenderParameterItemsVersion; // the list the camera was set for
    float mAspect;
    std::vector<float> mEnlargement; // per item, 1 at rest
    int mFrameFocus; // the focus, read once per frame
    int mFramePreviousFocus;
    int mFrameStripFirst;           // the strip start, read once per frame
    int mFrameMode;                 // the mode being painted (the one a cross-fade leaves)
    kelFrameHandOver::Frame mFrame; // what the frame took
    unsigned mEnlargementGeneration;
    kelPickGeometry mPickGeometry;
    PickScene mPickGeometryScene; // what mPickGeometry was built from
    bool mPickGeometryValid;
    PickScene mHoverScene; // the scene and pointer of the last hover pick
    QPoint mHoverPointer;
    bool mHoverValid;
    int mPickCount;
    bool mCulling;
    int mDrawnItemCount;
    kelAnimationClock mOwnClock;
    kelAnimationPace mPace;   // frames of the nominal rate, by the clock
    PaintScene mPaintedScene; // what the last frame that PaintFrame painted was made from
    bool mPaintedSceneValid;
    qint64 mPaintedAtNs; // the animation clock at that frame
    kelVideoDrawer mVideoDrawer;
    unsigned mVideoGeneration; // moves on with every new video picture
};

#endif // KELWALLPAINTER_H
