#ifndef KELMAINWIDGET_H
#define KELMAINWIDGET_H

#include <QElapsedTimer>
#include <QList>
#include <QPoint>
#include <atomic>
#include <mutex>
#include <vector>

#include "kelglwidget.h"

class kelMediaInfo;
class kelImageDrawer;
class kelButtonDrawer;
class kelInteractiveController;
class kelScreenSaverInhibitor;

// The player's only window: the picture wall. Wall A shows every item as a
// thumbnail on a tilting 3-D wall; wall B shows the focus item nearly
// screen-high with a strip of thumbnails; cross-fades join them.
//
// Two threads share this object. The GUI thread runs the constructor and
// destructor, every input handler, the 20 ms timer and the controller's tick
// (DoRenderParameterModified). The render thread runs InitializeGL, ResizeGL
// and PaintGL (with PickObject and the bars). Every field that both touch is
// listed under "Exchanged between the threads" below, with how it is guarded.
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

    struct RenderParameter
    {
        GLfloat pX;
        GLfloat pY;
        GLfloat pScale;
        GLfloat pRotate;
    };

    explicit kelMainWidget(QWidget* parent = nullptr);
    ~kelMainWidget() override;

    // Render thread, context current.
    bool InitializeGL() override;
    // The fixed GL state that every frame relies on (fog, depth, clear colour);
    // the context must be current. Also used by benchmarks and GL tests.
    static void ApplyGLState();
    void PaintGL() override;
    void ResizeGL(int width, int height) override;
    void PaintWallA(unsigned renderMode, float alpha);
    void PaintWallB(unsigned renderMode, int index, float alpha);
    void PaintSystemBar(unsigned renderMode);
    void PaintWallAToolBar();
    void PaintWallBToolBar(unsigned renderMode, float x);
    int PickObject(const QPoint& point);

    // Any thread: geometry of the wall-B strip from the current view size.
    void GetWallBThumbnailPaintParameter(float& left, float& right, float& size, int& count) const;
    // The same for a view of the given shape.
    static void GetWallBThumbnailPaintParameter(float viewWidth, float viewHeight, float& left, float& right,
                                                float& size, int& count);

    // GUI thread: the viewer's operations.
    void SwitchWallAFocusImage(int index);
    void SwitchWallModeA2B();
    void SwitchWallModeB2A();
    bool SwitchWallModeB2B(int index);
    void SwitchWallBPageForward();
    void SwitchWallBPageBackward();

    // Read access for the owner and for tests (any thread).
    int GetWallMode() const { return mModeState.load().mode; }
    float GetTransition() const { return mModeState.load().transition; }
    int GetFocusIndex() const { return mFocusIndex.load(); }
    int GetPreviousFocusIndex() const { return mPreviousFocusIndex.load(); }
    int GetHoverObject() const { return mHoverObject.load(); }
    int GetPressedObject() const { return mPressedObject.load(); }
    int GetStripFirstIndex() const { return mStripFirstIndex.load(); }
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

public slots:
    // GUI thread, every 10 ms from the controller.
    void DoRenderParameterModified(GLfloat pX, GLfloat pY, GLfloat pScale, GLfloat pRotate);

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
    // The wall mode and the progress of its cross-fade travel together in one
    // word: the GUI thread publishes a new mode with its starting progress in
    // one store, and the render thread advances or ends a cross-fade by a
    // compare-and-set, which fails whenever the GUI thread changed the mode in
    // between; the GUI's change then stands. Neither can overwrite the other's
    // change.
    struct ModeState
    {
        qint32 mode;
        float transition;
    };
    static bool SameState(const ModeState& a, const ModeState& b)
    {
        return a.mode == b.mode && a.transition == b.transition;
    }

    enum BarStyle { ToolBarStyle, SystemBarStyle };

    // GUI thread.
    void PublishMode(int mode, float transition);
    void RequestDistinct(int index);
    void StripFollowsFocus(int focus);
    int StripPageSize() const;
    void ButtonAction(int id);
    void KeyInWallA(int key);
    void KeyInWallB(int key);
    void StepWallB(int delta);
    void SetPlaying(bool playing);

    // Render thread.
    void TakeRenderParameter();
    ModeState TakeFrameState();
    void AdvanceEnlargement();
    ModeState AdvanceCrossFade(const ModeState& current);
    void Projection(float fieldOfView);
    void PaintCrossFadeAB(float t);
    void PaintCrossFadeBB(float t);
    void BeginConstantAlphaBlend(float alpha);
    void PaintFadingInWallB(float t, float toolBarX);
    void DrawBarBackground(BarStyle style, float centreY, float height);
    void DrawButton(kelButtonDrawer* button, int name, float x, float y, float width, float height, int state);
    void PlaceWallAItem(int index);
    int SelectionHits();
    bool IsItem(int index) const { return index >= 0 && index < mImageDrawers.size(); }

    static const char* WallModeName(int mode);

    QList<kelMediaInfo*> mMediaInfoList;
    QList<kelImageDrawer*> mImageDrawers;
    kelButtonDrawer* mLogoButton;
    kelButtonDrawer* mCloseButton;
    kelButtonDrawer* mSwitchModeButton;
    kelButtonDrawer* mPreviousButton;
    kelButtonDrawer* mNextButton;
    kelButtonDrawer* mPlayButton;
    kelButtonDrawer* mBackwardButton;
    kelButtonDrawer* mForwardButton;

    // Render thread only.
    RenderParameter mRenderParameter;
    float mAspect;
    float* mEnlargement;
    int mFrameFocus;        // the focus, read once per frame
    int mFramePreviousFocus;
    int mFrameStripFirst;   // the strip start, read once per frame
    int mFrameMode;         // the mode being painted (the one a cross-fade leaves)
    std::vector<GLuint> mSelectBuffer;

    // Fixed after construction.
    int mRows;
    bool mHideCursor;
    bool mHideCloseButton;

    // Exchanged between the threads.
    std::atomic<ModeState> mModeState;             // mWallMode + mTransition; GUI and render
    std::atomic<float> mViewWidth;                 // render writes, GUI reads (strip paging)
    std::atomic<float> mViewHeight;
    // The four values change as one set. A std::mutex (not QMutex) so that
    // the thread checker sees this lock too.
    std::mutex mPendingMutex;
    RenderParameter mPendingRenderParameter;       // GUI writes every 10 ms, render takes per frame
    std::atomic<int> mHoverObject;                 // render writes per frame, GUI reads
    std::atomic<int> mFocusIndex;                  // GUI writes, render reads
    std::atomic<int> mPreviousFocusIndex;
    std::atomic<int> mPressedObject;
    std::atomic<QPoint> mMousePos;                 // GUI writes, render picks there
    std::atomic<bool> mPlaying;
    std::atomic<int> mStripFirstIndex;

    // GUI thread only.
    kelInteractiveController* mController;
    QElapsedTimer mPlayTime;
    int mTimerId;
    kelScreenSaverInhibitor* mScreenSaverInhibitor;
};

#endif // KELMAINWIDGET_H
