#ifndef KELMAINWIDGET_H
#define KELMAINWIDGET_H

#include <QElapsedTimer>
#include <QList>
#include <QPoint>
#include <atomic>

#include "kelanimationclock.h"
#include "kelanimationpace.h"
#include "kelframehandover.h"
#include "kelbarpainter.h"
#include "kelglwidget.h"
#include "kelpickgeometry.h"
#include "kelsharedpick.h"
#include "kelslideshow.h"
#include "kelswipe.h"
#include "kelwalllayout.h"

class kelMediaInfo;
class kelImageDrawer;
class kelInteractiveController;
class kelScreenSaverInhibitor;
class kelWallCulling;

// The player's only window: the picture wall. Wall A shows every item as a
// thumbnail on a tilting 3-D wall; wall B shows the focus item nearly
// screen-high with a strip of thumbnails; cross-fades join them.
//
// Two threads share this object. The GUI thread runs the constructor and
// destructor, every input handler, the 20 ms timer and the controller's tick
// (DoRenderParameterModified). The render thread runs InitializeGL, ResizeGL
// and PaintGL (with PickObject and the bars). Every field that both touch is
// listed under "Exchanged between the threads" below, with how it is guarded;
// what a frame paints from travels through one kelFrameHandOver.
class kelMainWidget : public kelGLWidget
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelMainWidget)
public:
    enum WallMode { WallModeA = 0, WallModeB = 1, WallModeA2B = 2, WallModeB2A = 3, WallModeB2B = 4 };

    // Pick names of everything the viewer can point at.
    enum ObjectId {
        ObjectNone = -1,
        ObjectBar = 0,
        ObjectClose = 1,
        ObjectSwitchToWallB = 2,
        ObjectSwitchToWallA = 3,
        ObjectPrevious = 4,
        ObjectPlay = 5,
        ObjectNext = 6,
        ObjectPageBackward = 7,
        ObjectPageForward = 8,
        ObjectFirstItem = 10
    };

    using RenderParameter = kelFrameHandOver::RenderParameter;

    explicit kelMainWidget(QWidget* parent = nullptr);
    ~kelMainWidget() override;

    // Render thread, context current.
    bool InitializeGL() override;
    // The fixed GL state that every frame relies on (fog, depth, clear colour);
    // the context must be current. Also used by benchmarks and GL tests.
    static void ApplyGLState();
    // Paints a frame, always (tests and benchmarks paint through this).
    void PaintGL() override;
    // The render loop's turn: takes the frame's inputs and advances its
    // animations as PaintGL does, but paints only when something that shows
    // changed since the last painted frame, the window asked for it, or a
    // second went by; a wall at rest costs next to nothing.
    bool PaintFrame() override;
    void ResizeGL(int width, int height) override;
    void PaintWallA(unsigned renderMode, float alpha);
    void PaintWallB(unsigned renderMode, int index, float alpha);
    void PaintSystemBar(unsigned renderMode);
    void PaintWallAToolBar();
    void PaintWallBToolBar(unsigned renderMode, float x);
    // The object under a window pixel in the latest frame's scene, found
    // without GL from the scene's own geometry (bars first, then the wall).
    int PickObject(const QPoint& point);

    // Any thread: geometry of the wall-B strip from the current view size
    // (kelWallLayout::GetStrip).
    void GetWallBThumbnailPaintParameter(float& left, float& right, float& size, int& count) const;

    // GUI thread: the viewer's operations.
    void SwitchWallAFocusImage(int index);
    void SwitchWallModeA2B();
    void SwitchWallModeB2A();
    bool SwitchWallModeB2B(int index);
    void SwitchWallBPageForward();
    void SwitchWallBPageBackward();

    // Read access for the owner and for tests (any thread).
    int GetWallMode() const { return mHandOver.GetMode(); }
    float GetTransition() const { return mHandOver.GetTransition(); }
    int GetFocusIndex() const { return mHandOver.GetInputs().focus; }
    int GetPreviousFocusIndex() const { return mHandOver.GetInputs().previousFocus; }
    int GetHoverObject() const { return mHoverObject.load(); }
    int GetPressedObject() const { return mPressedObject.load(); }
    int GetStripFirstIndex() const { return mHandOver.GetInputs().stripFirst; }
    bool IsPlaying() const { return mPlaying.load(); }
    QPoint GetMousePos() const { return mMousePos.load(); }
    float GetViewWidth() const { return mViewWidth.load(); }
    float GetViewHeight() const { return mViewHeight.load(); }
    int GetRowCount() const { return mRows; }
    int GetItemCount() const { return mImageDrawers.size(); }
    kelInteractiveController* GetController() const { return mController; }
    kelImageDrawer* GetImageDrawer(int index) const { return mImageDrawers.value(index); }
    // Render thread (or a test that paints in its own thread).
    float GetEnlargement(int index) const { return mEnlargement[index]; }
    RenderParameter GetRenderParameter() const { return mRenderParameter; }
    // What the latest frame took: its focus, previous focus and strip start.
    kelFrameHandOver::Inputs GetFrameInputs() const { return {mFrameFocus, mFramePreviousFocus, mFrameStripFirst}; }
    // How often the frames have looked for the object under the pointer.
    int GetPickCount() const { return mPickCount; }
    // Items out of view are neither drawn nor pickable; off, every item is
    // (for tests and benchmarks that compare the two). Render thread.
    void SetCulling(bool on);
    // The wall-A items the latest PaintWallA drew.
    int GetDrawnItemCount() const { return mDrawnItemCount; }
    // The rectangles the pointer was last tested against.
    int GetPickRectCount() const { return mPickGeometry.GetRectCount(); }
    // Render thread (or a test painting in its own): the clock that the
    // cross-fades and the focus growth follow from the next frame on; null
    // for the widget's own. Not owned.
    void SetAnimationClock(kelAnimationClock* clock);

signals:
    // Render thread, queued to the GUI thread: the item's full-resolution
    // picture was let go, so it must be loaded again before it can be shown.
    void OnDistinctReleased(int index);

public slots:
    // GUI thread, every 10 ms from the controller.
    void DoRenderParameterModified(GLfloat pX, GLfloat pY, GLfloat pScale, GLfloat pRotate);
    // GUI thread: the focus asks for its picture again once it was let go.
    void DoDistinctReleased(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    using FrameInputs = kelFrameHandOver::Inputs;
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
        bool culling;
        bool operator==(const PaintScene& other) const;
    };

    // GUI thread.
    void PublishMode(const FrameInputs& inputs, int mode, float transition);
    void RequestDistinct(int index);
    int StripFollowsFocus(int focus, int stripFirst) const;
    int StripPageSize() const;
    void ButtonAction(int id);
    void KeyInWallA(int key);
    void KeyInWallB(int key);
    void PressInWallA(int id, const QPoint& at, bool touch);
    void PressInWallB(int id, const QPoint& at, bool touch);
    void EndSwipe(const QPoint& at);
    void StepWallB(int delta);
    void SetPlaying(bool playing);
    bool NoteInput(bool motion);
    QPoint DevicePoint(const QMouseEvent* event) const;
    void RunSlideshow();
    void HideIdleCursor();

    // Render thread.
    ModeState PrepareFrame();
    void DrawFrame(const ModeState& state);
    PaintScene CurrentPaintScene(const ModeState& state) const;
    void TakeRenderParameter();
    void TakeFrameState();
    bool AdvanceEnlargement(float frames);
    ModeState AdvanceCrossFade(float frames);
    void UpdateHoverObject();
    PickScene CurrentPickScene() const;
    void BuildPickGeometry();
    void AddWallBToolBarPickRects(const kelWallLayout& layout);
    void AddWallAPickRects();
    void AddWallBPickRects(int index);
    void ReleaseUnusedPictures();
    kelWallCulling WallACulling() const;
    bool IsInView(const kelWallCulling& culling, int index) const;
    bool IsWanted(int index) const;
    void Projection(float fieldOfView);
    void PaintCrossFadeAB(float t);
    void PaintCrossFadeBB(float t);
    void BeginConstantAlphaBlend(float alpha);
    void PaintFadingInWallB(float t, float toolBarX);
    // Any thread: the bars' geometry from the current view size.
    kelWallLayout Layout(float growth = 1.0f) const;
    kelBarPainter::State BarState() const;
    // The placements shared by painting and picking; M is the GL matrix
    // stack or a kelPickGeometry.
    template <class M> void PlaceWallACamera(M& matrix) const;
    template <class M> void PlaceWallAItem(M& matrix, int index) const;
    template <class M> void PlaceWallB(M& matrix, int index) const;
    template <class M>
    void PlaceStripSlot(M& matrix, const kelWallLayout& layout, int slot, int item, float centreY) const;
    bool IsItem(int index) const { return index >= 0 && index < mImageDrawers.size(); }

    static const char* WallModeName(int mode);

    QList<kelMediaInfo*> mMediaInfoList;
    QList<kelImageDrawer*> mImageDrawers;
    kelBarPainter* mBarPainter; // the bars and their eight button drawers

    // Render thread only.
    RenderParameter mRenderParameter;
    float mAspect;
    float* mEnlargement;
    int mFrameFocus;        // the focus, read once per frame
    int mFramePreviousFocus;
    int mFrameStripFirst;   // the strip start, read once per frame
    int mFrameMode;         // the mode being painted (the one a cross-fade leaves)
    kelFrameHandOver::Frame mFrame; // what the frame took
    unsigned mEnlargementGeneration;
    kelPickGeometry mPickGeometry;
    PickScene mPickGeometryScene; // what mPickGeometry was built from
    bool mPickGeometryValid;
    PickScene mHoverScene;        // the scene and pointer of the last hover pick
    QPoint mHoverPointer;
    bool mHoverValid;
    int mPickCount;
    bool mCulling;
    int mDrawnItemCount;
    kelAnimationClock mOwnClock;
    kelAnimationPace mPace; // frames of the nominal rate, by the clock
    PaintScene mPaintedScene; // what the last frame that PaintFrame painted was made from
    bool mPaintedSceneValid;
    qint64 mPaintedAtNs; // the animation clock at that frame

    // Fixed after construction.
    int mRows;
    bool mHideCursor;
    bool mHideCloseButton;

    // Exchanged between the threads.
    kelFrameHandOver mHandOver;                    // mode, focus pair, strip start, camera: GUI publishes, render takes
    std::atomic<float> mViewWidth;                 // render writes, GUI reads (strip paging)
    std::atomic<float> mViewHeight;
    std::atomic<int> mHoverObject;                 // render writes when it picks, GUI reads
    std::atomic<int> mPressedObject;               // GUI writes, render reads
    std::atomic<QPoint> mMousePos;                 // GUI writes, render picks there
    std::atomic<bool> mPlaying;
    kelSharedPick mSharedPick;                     // render publishes, GUI picks presses where they land

    // GUI thread only.
    kelInteractiveController* mController;
    QElapsedTimer mClock;      // the time base of the slideshow and the idle cursor
    kelSlideshow mSlideshow;
    kelSwipe mSwipe;
    bool mCursorHidesWhenIdle;
    bool mCursorShown;
    qint64 mLastMotion;
    bool mPressEndedShow;
    int mTimerId;
    kelScreenSaverInhibitor* mScreenSaverInhibitor;
};

#endif // KELMAINWIDGET_H
