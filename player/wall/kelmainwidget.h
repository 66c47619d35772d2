#ifndef KELMAINWIDGET_H
#define KELMAINWIDGET_H

// GUI thread: construction, destruction, Qt's events and the wiring. The GL
// hooks (InitializeGL, ResizeGL, PaintGL, PaintFrame) run in the render
// thread and go straight to the kelWallPainter.
//
// The player's only window: the picture wall. Wall A shows every item as a
// thumbnail on a tilting 3-D wall; wall B shows the focus item nearly
// screen-high with a strip of thumbnails; cross-fades join them.
//
// The widget owns the wall's parts and joins them; the work is theirs:
// - kelWallPainter (render thread): the frames, the cross-fades, picking;
// - kelWallNavigator (GUI thread): input, mode and focus changes, paging,
//   the slideshow and the idle cursor;
// - kelFrameHandOver (GUI to render) and kelSharedPick (render to GUI): the
//   only things the two threads share, with their rules written there.
// The operations and read-outs below forward to them, so tests and callers
// reach the wall by its usual names.

#include <QList>
#include <QPoint>
#include <QScopedPointer>

#include "kelanimationclock.h"
#include "keldisplaypower.h"
#include "kelframehandover.h"
#include "kelglwidget.h"
#include "kelscreenturn.h"
#include "kelsharedpick.h"
#include "kelwall.h"
#include "kelwallnavigator.h"
#include "kelwallpainter.h"

class kelMediaInfo;
class kelBarPainter;
class kelImageDrawer;
class kelInteractiveController;
class kelOpeningHours;
class kelScreenSaverInhibitor;

class kelMainWidget : public kelGLWidget, public kelWall
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelMainWidget)
public:
    using RenderParameter = kelFrameHandOver::RenderParameter;

    explicit kelMainWidget(QWidget* parent = nullptr);
    ~kelMainWidget() override;

    // Render thread, context current (or a test that paints in its own thread).
    bool InitializeGL() override;
    // The fixed GL state that every frame relies on (fog, depth, clear colour);
    // the context must be current. Also used by benchmarks and GL tests.
    static void ApplyGLState() { kelWallPainter::ApplyGLState(); }
    // Paints a frame, always (tests and benchmarks paint through this).
    void PaintGL() override;
    // The render loop's turn: paints only when something that shows changed
    // since the last painted frame, the window asked for it, or a second went
    // by; a wall at rest costs next to nothing.
    bool PaintFrame() override;
    void ResizeGL(int width, int height) override;
    void PaintWallA(unsigned renderMode, float alpha) { mPainter->PaintWallA(renderMode, alpha); }
    void PaintWallB(unsigned renderMode, int index, float alpha) { mPainter->PaintWallB(renderMode, index, alpha); }
    void PaintSystemBar(unsigned renderMode) { mPainter->PaintSystemBar(renderMode); }
    void PaintWallAToolBar() { mPainter->PaintWallAToolBar(); }
    void PaintWallBToolBar(unsigned renderMode, float x) { mPainter->PaintWallBToolBar(renderMode, x); }
    int PickObject(const QPoint& point) { return mPainter->PickObject(point); }

    // Any thread: geometry of the wall-B strip from the current view size
    // (kelWallLayout::GetStrip).
    void GetWallBThumbnailPaintParameter(float& left, float& right, float& size, int& count) const;

    // GUI thread: the viewer's operations.
    void SwitchWallAFocusImage(int index) { mNavigator->SwitchWallAFocusImage(index); }
    void SwitchWallModeA2B() { mNavigator->SwitchWallModeA2B(); }
    void SwitchWallModeB2A() { mNavigator->SwitchWallModeB2A(); }
    bool SwitchWallModeB2B(int index) { return mNavigator->SwitchWallModeB2B(index); }
    void SwitchWallBPageForward() { mNavigator->SwitchWallBPageForward(); }
    void SwitchWallBPageBackward() { mNavigator->SwitchWallBPageBackward(); }

    // Read access for the owner and for tests (any thread).
    int GetWallMode() const { return mHandOver.GetMode(); }
    float GetTransition() const { return mHandOver.GetTransition(); }
    int GetFocusIndex() const { return mHandOver.GetInputs().focus; }
    int GetPreviousFocusIndex() const { return mHandOver.GetInputs().previousFocus; }
    int GetHoverObject() const { return mSharedPick.GetHover(mHandOver.GetItemsVersion()); }
    int GetPressedObject() const { return mHandOver.GetPressed(); }
    int GetStripFirstIndex() const { return mHandOver.GetInputs().stripFirst; }
    bool IsPlaying() const { return mHandOver.IsPlaying(); }
    // Outside the opening hours (and not woken): black, silent, no show.
    bool IsDark() const { return mHandOver.IsDark(); }
    // Null without opening hours.
    kelOpeningHours* GetOpeningHours() const { return mOpeningHours; }
    QPoint GetMousePos() const { return mHandOver.GetPointer(); }
    float GetViewWidth() const { return mSharedPick.GetViewWidth(); }
    float GetViewHeight() const { return mSharedPick.GetViewHeight(); }
    int GetRowCount() const { return mRows; }
    int GetItemCount() const { return mImageDrawers.size(); }
    // The version of the wall's list as the GUI thread published it last.
    int GetItemsVersion() const { return mHandOver.GetItemsVersion(); }
    // GUI thread: items that left the wall whose drawers are not freed yet.
    int GetRetiredCount() const { return mRetired.size(); }
    kelInteractiveController* GetController() const { return mController; }
    kelImageDrawer* GetImageDrawer(int index) const { return mImageDrawers.value(index); }
    // Render thread (or a test that paints in its own thread).
    float GetEnlargement(int index) const { return mPainter->GetEnlargement(index); }
    RenderParameter GetRenderParameter() const { return mPainter->GetRenderParameter(); }
    kelFrameHandOver::Inputs GetFrameInputs() const { return mPainter->GetFrameInputs(); }
    int GetPickCount() const { return mPainter->GetPickCount(); }
    void SetCulling(bool on) { mPainter->SetCulling(on); }
    int GetDrawnItemCount() const { return mPainter->GetDrawnItemCount(); }
    int GetPickRectCount() const { return mPainter->GetPickRectCount(); }
    void SetAnimationClock(kelAnimationClock* clock) { mPainter->SetAnimationClock(clock); }
    // Wall B's video: the film (GUI thread) and its pictures uploaded so far
    // and their texture's size (render thread).
    const kelWallVideo& GetVideo() const { return mNavigator->GetVideo(); }
    int GetVideoDrawerUploads() const { return mPainter->GetVideoDrawer().GetUploadCount(); }
    // The painter itself, for tests that stand in for the render thread.
    kelWallPainter* GetPainter() const { return mPainter.data(); }
    QSize GetVideoTextureSize() const { return mPainter->GetVideoDrawer().GetTextureSize(); }

public slots:
    // GUI thread, every 10 ms from the controller.
    void DoRenderParameterModified(GLfloat pX, GLfloat pY, GLfloat pScale, GLfloat pRotate);
    // GUI thread: the opening hours say the wall goes dark or lights again.
    void DoDarkChanged(bool dark);
    // GUI thread: the media loader's list changed (a live folder). New items
    // get drawers, the navigator hands the new list to the render thread.
    void DoItemsChanged(const QList<kelMediaInfo*>& added, const QList<kelMediaInfo*>& removed);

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
    // Picking, the drag and the swipe work in the GL viewport's device
    // pixels: on a scaled screen the pointer's logical position is a
    // fraction of them. On a turned screen they are turned back into the
    // upright screen the scene is laid out on.
    QPoint DevicePoint(const QMouseEvent* event) const;
    QSize DeviceSize() const;
    // True when the input only woke the dark wall and must do nothing else.
    bool WakesOnly();

    // GUI thread, every tick: frees the drawers that left with a list the
    // render thread has taken since (it let their textures go then, so no GL
    // call is left for them), and lets the media loader free their items.
    void FreeRetired();

    // GUI thread: the drawers in the wall's order (changed only by
    // DoItemsChanged); drawn by the painter through the hand-over, deleted
    // here with the context current.
    QList<kelImageDrawer*> mImageDrawers;
    // GUI thread: items that left the wall with the list version they left
    // at, and their drawers (null for an item that had none), until
    // FreeRetired; those left at the end are deleted with the others.
    struct Retired
    {
        kelImageDrawer* drawer;
        kelMediaInfo* item;
        int version;
    };
    QList<Retired> mRetired;
    kelBarPainter* mBarPainter; // the bars and their eight button drawers
    int mRows;

    // Shared by the threads, each with its rules in its own header.
    kelFrameHandOver mHandOver;
    kelSharedPick mSharedPick;

    QScopedPointer<kelWallPainter> mPainter;     // render thread
    QScopedPointer<kelWallNavigator> mNavigator; // GUI thread

    // GUI thread.
    kelInteractiveController* mController;
    int mTimerId;
    kelScreenSaverInhibitor* mScreenSaverInhibitor;
    const kelScreenTurn mTurn; // fixed at start-up
    kelOpeningHours* mOpeningHours; // null without opening hours
    kelDisplayPower mDisplayPower;
    bool mSwallowRelease; // the press woke the wall; so its release does nothing
};

#endif // KELMAINWIDGET_H
