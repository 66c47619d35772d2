#include "kelmainwidget.h"

#include <GL/glu.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <QTimerEvent>
#include <QWheelEvent>
#include <algorithm>

#include "kelbarpainter.h"
#include "kelbuildprofile.h"
#include "kelglmatrix.h"
#include "kelimagedrawer.h"
#include "kelinteractivecontroller.h"
#include "kelmediainfo.h"
#include "kelmedialoader.h"
#include "kelparameter.h"
#include "kelscreensaverinhibitor.h"
#include "kelwallculling.h"

static_assert(std::atomic<QPoint>::is_always_lock_free, "the pointer position must be exchanged without a lock");

namespace {
// The wall-A grid and camera.
const float kColumnPitch = 2.1f;
const float kRowPitch = 1.7f;
const float kWallDistance = 11.0f;
const float kStartX = 2.0f;
const float kStartScale = 100.0f;
const float kOpeningScale = 50.0f;
const float kFocusScale = 20.0f;
const float kOverlayFieldOfView = 50.0f;
const float kWallBDistance = 1.5f;

// Per frame at the nominal 40 frames per second (kelAnimationPace).
const float kCrossFadeStep = 0.04f;
const float kEnlargeStep = 0.05f;
const float kShrinkStep = 0.07f;
const float kFocusEnlargement = 2.1f;
// A wall at rest is painted again at least this often, whatever it shows: a
// screen that lost the picture unnoticed is put right within a second.
const qint64 kStillFrameRepaintNs = 1000000000;

const int kInputTimerMs = 20;
// The cursor of hidecursor="idle" goes after this long without motion.
const qint64 kIdleCursorMs = 3000;

float MiddleHeight(int rows)
{
    return float(rows - 1) * 0.5f * kRowPitch;
}
} // namespace

// GUI thread.
kelMainWidget::kelMainWidget(QWidget* parent)
    : kelGLWidget(parent), mBarPainter(nullptr), mRenderParameter{0, 0, 0, 0}, mAspect(1.0f), mEnlargement(nullptr),
      mFrameFocus(-1), mFramePreviousFocus(-1), mFrameStripFirst(0),
      mFrameMode(WallModeA), mFrame{WallModeA, 0.0f, {-1, -1, 0}, 0}, mEnlargementGeneration(0), mPickGeometryScene{},
      mPickGeometryValid(false), mHoverScene{}, mHoverValid(false), mPickCount(0), mCulling(true), mDrawnItemCount(0),
      mPace(&mOwnClock), mPaintedScene{}, mPaintedSceneValid(false), mPaintedAtNs(0), mRows(3), mHideCursor(false),
      mHideCloseButton(false), mHandOver(WallModeA, FrameInputs{-1, -1, 0}, RenderParameter{0, 0, 0, 0}),
      mViewWidth(kelWallLayout::ViewHeight()), mViewHeight(kelWallLayout::ViewHeight()), mHoverObject(ObjectNone),
      mPressedObject(ObjectNone), mMousePos(QPoint(0, 0)), mPlaying(false), mController(nullptr),
      mCursorHidesWhenIdle(false), mCursorShown(true), mLastMotion(0), mPressEndedShow(false), mTimerId(0),
      mScreenSaverInhibitor(nullptr)
{
    kelMediaLoader::GetMediaInfoList(mMediaInfoList);
    for (int i = 0; i < mMediaInfoList.size(); ++i)
        mImageDrawers.append(new kelImageDrawer(this, mMediaInfoList[i], i));

    mBarPainter = new kelBarPainter(this);

    const kelParameter* parameter = kelMediaLoader::GetParameter();
    mRows = qBound(1, parameter->GetThumbnailRowCount(), 4);
    mHideCursor = parameter->GetHideCursor();
    mHideCloseButton = parameter->GetHideCloseButton();
    mCursorHidesWhenIdle = parameter->GetCursorMode() == kelParameter::CursorHiddenWhenIdle;
    kelSlideshow::Settings show;
    show.intervalMs = qint64(parameter->GetSlideshowSeconds()) * 1000;
    show.loop = parameter->GetSlideshowLoop();
    show.idleMs = qint64(parameter->GetIdleSlideshowSeconds()) * 1000;
    mSlideshow = kelSlideshow(show);
    mClock.start();
    mRenderParameter = RenderParameter{kStartX, MiddleHeight(mRows), kStartScale, 0.0f};
    mHandOver.SetRenderParameter(mRenderParameter);
    const int count = mImageDrawers.size();
    if (count > 0) {
        mEnlargement = new float[count];
        std::fill(mEnlargement, mEnlargement + count, 1.0f);
    }

    const int columns = (count + mRows - 1) / mRows;
    mController = new kelInteractiveController(kStartX, MiddleHeight(mRows), kStartScale, 0.0f, 0.0f,
                                               float(columns - 1) * kColumnPitch);
    connect(mController, &kelInteractiveController::OnRenderParameterModified, this,
            &kelMainWidget::DoRenderParameterModified);
    connect(this, &kelMainWidget::OnDistinctReleased, this, &kelMainWidget::DoDistinctReleased,
            Qt::QueuedConnection);

    setMouseTracking(true);
    if (mHideCursor)
        setCursor(Qt::BlankCursor);
    mTimerId = startTimer(kInputTimerMs, Qt::PreciseTimer);
    kelMediaLoader::Start();
    mController->ZoomTo(kOpeningScale);
    // A kiosk wall must not blank while it is watched.
    mScreenSaverInhibitor = new kelScreenSaverInhibitor;
    KEL_INFO(QString("Wall of %1 items in %2 rows").arg(count).arg(mRows));
}

// GUI thread, after the render thread has ended.
kelMainWidget::~kelMainWidget()
{
    // Normally stopped already by the entry point; GL must never run in two threads.
    StopRender();
    delete mScreenSaverInhibitor;
    if (mTimerId != 0)
        killTimer(mTimerId);
    kelMediaLoader::Stop();
    makeCurrent();
    delete mController;
    delete[] mEnlargement;
    delete mBarPainter;
    qDeleteAll(mImageDrawers);
    mImageDrawers.clear();
    doneCurrent();
}

const char* kelMainWidget::WallModeName(int mode)
{
    switch (mode) {
    case WallModeA: return "WallModeA";
    case WallModeB: return "WallModeB";
    case WallModeA2B: return "WallModeA2B";
    case WallModeB2A: return "WallModeB2A";
    case WallModeB2B: return "WallModeB2B";
    }
    return "unknown";
}

// Kiosk X sessions often run without a window manager, and then nobody acts
// on the full-screen request: the window would stay at its default size. Give
// it the whole screen ourselves; a window manager keeps it there anyway.
void kelMainWidget::showEvent(QShowEvent* event)
{
    kelGLWidget::showEvent(event);
    if (!(windowState() & Qt::WindowFullScreen) || !windowHandle() || !windowHandle()->screen())
        return;
    const QRect screen = windowHandle()->screen()->geometry();
    if (geometry() != screen)
        setGeometry(screen);
}

// ---------------------------------------------------------------------------
// GL set-up (render thread)

bool kelMainWidget::InitializeGL()
{
    if (glewInit() != GLEW_OK) {
        KEL_ERROR("Error when init glew.");
        return false;
    }
    if (!glFogCoordf || !glBlendColor) {
        KEL_ERROR("glFogCoordf() or glBlendColor() not implemented. May be your OpenGL version is under 1.4.");
        return false;
    }
    ApplyGLState();
    return true;
}

void kelMainWidget::ApplyGLState()
{
    glFogi(GL_FOG_MODE, GL_EXP2);
    glFogf(GL_FOG_DENSITY, kelBuildProfile::Current().fogDensity);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glFogi(GL_FOG_COORDINATE_SOURCE, GL_FOG_COORDINATE);
    glEnable(GL_DEPTH_TEST);
    glClearDepth(1.0);
    glDepthFunc(GL_LEQUAL);
    glClearStencil(0);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
}

void kelMainWidget::ResizeGL(int width, int height)
{
    mAspect = kelWallLayout::Aspect(width, height);
    glViewport(0, 0, width, height);
    mViewHeight.store(kelWallLayout::ViewHeight());
    mViewWidth.store(kelWallLayout::ViewWidth(mAspect));
}

// ---------------------------------------------------------------------------
// The frame (render thread)

void kelMainWidget::DoRenderParameterModified(GLfloat pX, GLfloat pY, GLfloat pScale, GLfloat pRotate)
{
    mHandOver.SetRenderParameter(RenderParameter{pX, pY, pScale, pRotate});
}

void kelMainWidget::TakeRenderParameter()
{
    mRenderParameter = mHandOver.TakeRenderParameter();
}

void kelMainWidget::SetAnimationClock(kelAnimationClock* clock)
{
    mPace.SetClock(clock ? clock : &mOwnClock);
}

// True when any enlargement changed.
bool kelMainWidget::AdvanceEnlargement(float frames)
{
    bool changed = false;
    for (int i = 0; i < mImageDrawers.size(); ++i) {
        float& e = mEnlargement[i];
        const float before = e;
        if (i == mFrameFocus && e < kFocusEnlargement)
            e = std::min(e + kEnlargeStep * frames, kFocusEnlargement);
        else if (i != mFrameFocus && e > 1.0f)
            e = std::max(e - kShrinkStep * frames, 1.0f);
        changed = changed || e != before;
    }
    return changed;
}

// The mode, the focus pair and the strip start of one published step, taken
// together: a frame that mixed an old focus with a new cross-fade would flash
// a stale picture, one with an old strip page would miss the focus on it.
void kelMainWidget::TakeFrameState()
{
    mFrame = mHandOver.Take();
    mFrameFocus = mFrame.inputs.focus;
    mFramePreviousFocus = mFrame.inputs.previousFocus;
    mFrameStripFirst = mFrame.inputs.stripFirst;
    mFrameMode = mFrame.mode;
}

// Returns the state to paint: the mode that this frame shows (a cross-fade
// stays a cross-fade in its last frame) with the progress reached. When the
// GUI thread has published since the frame took its state, its change stands
// and this frame still shows the state it began with.
kelMainWidget::ModeState kelMainWidget::AdvanceCrossFade(float frames)
{
    ModeState next{mFrame.mode, mFrame.transition};
    switch (mFrame.mode) {
    case WallModeA2B:
    case WallModeB2B:
        next.transition = mFrame.transition + kCrossFadeStep * frames;
        if (next.transition > 1.0f) {
            next.transition = 1.0f;
            next.mode = WallModeB;
        }
        break;
    case WallModeB2A:
        next.transition = mFrame.transition - kCrossFadeStep * frames;
        if (next.transition < 0.0f) {
            next.transition = 0.0f;
            next.mode = WallModeA;
        }
        break;
    default:
        return next;
    }
    if (mHandOver.Advance(mFrame, next.mode, next.transition) && next.mode != mFrame.mode)
        KEL_INFO(QString("Wall mode %1").arg(WallModeName(next.mode)));
    return ModeState{mFrame.mode, next.transition};
}

void kelMainWidget::Projection(float fieldOfView)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fieldOfView, mAspect, 0.001, 1000);
}

void kelMainWidget::PaintGL()
{
    DrawFrame(PrepareFrame());
}

bool kelMainWidget::PaintFrame()
{
    const ModeState state = PrepareFrame();
    const PaintScene scene = CurrentPaintScene(state);
    const qint64 now = mPace.LastNs();
    const bool asked = TakeRedrawRequest();
    if (!asked && mPaintedSceneValid && scene == mPaintedScene && now - mPaintedAtNs < kStillFrameRepaintNs)
        return false;
    DrawFrame(state);
    // Read before painting: a picture uploaded while painting moves the
    // counts on, so the next frame paints once more rather than never.
    mPaintedScene = scene;
    mPaintedSceneValid = true;
    mPaintedAtNs = now;
    return true;
}

// The frame's inputs are taken and its animations advanced whether or not it
// is painted, so that they keep time.
kelMainWidget::ModeState kelMainWidget::PrepareFrame()
{
    TakeRenderParameter();
    TakeFrameState();
    const float frames = mPace.NextFrame();
    if (AdvanceEnlargement(frames))
        ++mEnlargementGeneration;
    UpdateHoverObject();
    return AdvanceCrossFade(frames);
}

bool kelMainWidget::PaintScene::operator==(const PaintScene& o) const
{
    return pick == o.pick && previousFocus == o.previousFocus && transition == o.transition && hover == o.hover &&
           bars.pressed == o.bars.pressed && bars.playing == o.bars.playing &&
           bars.hideCloseButton == o.bars.hideCloseButton && ready == o.ready && culling == o.culling;
}

kelMainWidget::PaintScene kelMainWidget::CurrentPaintScene(const ModeState& state) const
{
    return PaintScene{CurrentPickScene(),
                      mFramePreviousFocus,
                      state.transition,
                      mHoverObject.load(),
                      BarState(),
                      kelMediaInfo::GetReadyGeneration(),
                      mCulling};
}

void kelMainWidget::DrawFrame(const ModeState& state)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    switch (state.mode) {
    case WallModeA:
        Projection(mRenderParameter.pScale);
        PaintWallA(GL_RENDER, 1.0f);
        Projection(kOverlayFieldOfView);
        PaintSystemBar(GL_RENDER);
        PaintWallAToolBar();
        break;
    case WallModeB:
        Projection(kOverlayFieldOfView);
        PaintWallB(GL_RENDER, mFrameFocus, 1.0f);
        Projection(kOverlayFieldOfView);
        PaintSystemBar(GL_RENDER);
        PaintWallBToolBar(GL_RENDER, 1.0f);
        break;
    case WallModeA2B:
    case WallModeB2A:
        PaintCrossFadeAB(state.transition);
        break;
    case WallModeB2B:
        PaintCrossFadeBB(state.transition);
        break;
    }
    ReleaseUnusedPictures();
}

// Later layers are mixed over what lies below by a constant share.
void kelMainWidget::BeginConstantAlphaBlend(float alpha)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
    glBlendColor(1, 1, 1, alpha);
}

// Both cross-fades end the same way: the focus picture of wall B fades in by
// t over the layer that fades out, under the system bar and the wall-B toolbar.
void kelMainWidget::PaintFadingInWallB(float t, float toolBarX)
{
    Projection(kOverlayFieldOfView);
    BeginConstantAlphaBlend(t);
    PaintWallB(GL_RENDER, mFrameFocus, t);
    glDisable(GL_BLEND);
    Projection(kOverlayFieldOfView);
    PaintSystemBar(GL_RENDER);
    PaintWallBToolBar(GL_RENDER, toolBarX);
}

void kelMainWidget::PaintCrossFadeAB(float t)
{
    Projection(mRenderParameter.pScale);
    BeginConstantAlphaBlend(1 - t);
    PaintWallA(GL_RENDER, 1 - t);
    glDisable(GL_BLEND);
    PaintFadingInWallB(t, t);
}

void kelMainWidget::PaintCrossFadeBB(float t)
{
    Projection(kOverlayFieldOfView);
    BeginConstantAlphaBlend(1 - t);
    PaintWallB(GL_RENDER, mFramePreviousFocus, 1 - t);
    glDisable(GL_BLEND);
    PaintFadingInWallB(t, 1.0f);
}

template <class M> void kelMainWidget::PlaceWallACamera(M& matrix) const
{
    matrix.LoadIdentity();
    matrix.Rotate(mRenderParameter.pRotate, 0, 1, 0);
    matrix.Translate(-mRenderParameter.pX, mRenderParameter.pY, -kWallDistance);
}

// The enlargement both brings a picture towards the viewer and magnifies it.
template <class M> void kelMainWidget::PlaceWallAItem(M& matrix, int index) const
{
    const int column = index / mRows, row = index % mRows;
    const float e = mEnlargement[index];
    matrix.LoadName(ObjectFirstItem + index);
    matrix.Translate(kColumnPitch * float(column), -kRowPitch * float(row), e);
    matrix.Scale(e, e, e);
}

template <class M> void kelMainWidget::PlaceWallB(M& matrix, int index) const
{
    matrix.LoadIdentity();
    matrix.Translate(0, 0, -kWallBDistance);
    matrix.LoadName(ObjectFirstItem + index);
}

template <class M>
void kelMainWidget::PlaceStripSlot(M& matrix, const kelWallLayout& layout, int slot, int item, float centreY) const
{
    const float size = layout.GetStrip().size;
    matrix.LoadName(ObjectFirstItem + item);
    matrix.Translate(layout.GetStripSlotX(slot), centreY, 0);
    matrix.Scale(size, size, 1);
}

void kelMainWidget::SetCulling(bool on)
{
    mCulling = on;
    // What can be pointed at changes with it.
    mPickGeometryValid = false;
    mHoverValid = false;
}

kelWallCulling kelMainWidget::WallACulling() const
{
    const RenderParameter& p = mRenderParameter;
    return kelWallCulling(p.pX, p.pY, p.pRotate, kWallDistance, p.pScale, mAspect);
}

// Wall A is seen through a perspective of pScale degrees.
bool kelMainWidget::IsInView(const kelWallCulling& culling, int index) const
{
    if (!mCulling)
        return true;
    const int column = index / mRows, row = index % mRows;
    return culling.IsVisible(kColumnPitch * float(column), -kRowPitch * float(row), mEnlargement[index]);
}

void kelMainWidget::PaintWallA(unsigned renderMode, float alpha)
{
    kelGLMatrix gl;
    glMatrixMode(GL_MODELVIEW);
    PlaceWallACamera(gl);

    const int hover = mHoverObject.load();
    // The Windows build lets no caption follow a hidden pointer.
    const bool captions = !(kelBuildProfile::Current().captionNeedsCursor && mHideCursor);
    const kelWallCulling culling = WallACulling();
    int drawn = 0;
    for (int i = 0; i < mImageDrawers.size(); ++i) {
        if (i == mFrameFocus)
            continue;
        if (!IsInView(culling, i)) {
            // Its thumbnail is still taken in as it arrives, ready for when it comes into view.
            mImageDrawers[i]->TakeThumbnail();
            continue;
        }
        ++drawn;
        const float e = mEnlargement[i];
        glPushMatrix();
        PlaceWallAItem(gl, i);
        mImageDrawers[i]->DrawImage(renderMode, e > 1.0f, e > 1.0f ? kelImageDrawer::FrameNone
                                                                   : kelImageDrawer::FrameShadow,
                                    1.0f, captions && hover == ObjectFirstItem + i && e == 1.0f,
                                    i % mRows == mRows - 1);
        glPopMatrix();
    }
    mDrawnItemCount = drawn;
    if (!IsItem(mFrameFocus))
        return;
    // Drawn last and opaque: it lies over its neighbours and wins the picking.
    const int f = mFrameFocus;
    const float e = mEnlargement[f];
    glDisable(GL_BLEND);
    if (!IsInView(culling, f)) {
        mImageDrawers[f]->TakeThumbnail();
        return;
    }
    mDrawnItemCount = drawn + 1;
    glPushMatrix();
    PlaceWallAItem(gl, f);
    mImageDrawers[f]->DrawImage(renderMode, e > 1.0f, kelImageDrawer::FrameLight, alpha,
                                captions && hover == ObjectFirstItem + f && e == 1.0f, f % mRows == mRows - 1);
    glPopMatrix();
}

void kelMainWidget::PaintWallB(unsigned renderMode, int index, float alpha)
{
    if (!IsItem(index))
        return;
    kelGLMatrix gl;
    glMatrixMode(GL_MODELVIEW);
    PlaceWallB(gl, index);
    const bool crossFadeAB = mFrameMode == WallModeA2B || mFrameMode == WallModeB2A;
    mImageDrawers[index]->DrawImage(renderMode, true,
                                    crossFadeAB ? kelImageDrawer::FrameNone : kelImageDrawer::FrameShadow, alpha,
                                    false, false);
}

// ---------------------------------------------------------------------------
// Bars (render thread)

kelWallLayout kelMainWidget::Layout(float growth) const
{
    return kelWallLayout(mViewWidth.load(), mViewHeight.load(), growth);
}

kelBarPainter::State kelMainWidget::BarState() const
{
    return kelBarPainter::State{mPressedObject.load(), mPlaying.load(), mHideCloseButton};
}

void kelMainWidget::PaintSystemBar(unsigned)
{
    mBarPainter->PaintSystemBar(Layout(), BarState());
}

void kelMainWidget::PaintWallAToolBar()
{
    mBarPainter->PaintWallAToolBar(Layout(), BarState());
}

// x: the toolbar's growth, 1 at rest.
void kelMainWidget::PaintWallBToolBar(unsigned renderMode, float x)
{
    const kelWallLayout layout = Layout(x);
    mBarPainter->PaintWallBToolBar(layout, BarState(), [this, &layout, renderMode](float centreY) {
        kelGLMatrix gl;
        const int count = layout.GetStrip().count;
        for (int k = 0; k < count && mFrameStripFirst + k < mImageDrawers.size(); ++k) {
            const int j = mFrameStripFirst + k;
            glPushMatrix();
            PlaceStripSlot(gl, layout, k, j, centreY);
            mImageDrawers[j]->DrawImage(renderMode, false,
                                        j == mFrameFocus ? kelImageDrawer::FrameHighlight : kelImageDrawer::FrameShadow,
                                        1.0f, false, false);
            glPopMatrix();
        }
    });
}

void kelMainWidget::GetWallBThumbnailPaintParameter(float& left, float& right, float& size, int& count) const
{
    const kelWallLayout::Strip strip = Layout().GetStrip();
    left = strip.left;
    right = strip.right;
    size = strip.size;
    count = strip.count;
}

// ---------------------------------------------------------------------------
// Picking (render thread)
//
// The scene describes what can be pointed at to a kelPickGeometry with the
// placements it paints with, and a ray through the pointer finds the object:
// the bars first (they always win over the wall below them), then the wall;
// within each, what is drawn last wins. No GL selection pass runs: selection
// mode is emulated in software by the drivers, and under Mesa's llvmpipe its
// immediate-mode passes leak memory on every frame.

bool kelMainWidget::PickScene::operator==(const PickScene& o) const
{
    return camera.pX == o.camera.pX && camera.pY == o.camera.pY && camera.pScale == o.camera.pScale &&
           camera.pRotate == o.camera.pRotate && mode == o.mode && focus == o.focus && stripFirst == o.stripFirst &&
           aspect == o.aspect && std::equal(viewport, viewport + 4, o.viewport) && pictures == o.pictures &&
           enlargements == o.enlargements;
}

kelMainWidget::PickScene kelMainWidget::CurrentPickScene() const
{
    PickScene scene{mRenderParameter, mFrameMode, mFrameFocus, mFrameStripFirst, mAspect, {0, 0, 0, 0},
                    kelImageDrawer::GetPictureGeneration(), mEnlargementGeneration};
    glGetIntegerv(GL_VIEWPORT, scene.viewport);
    return scene;
}

// Looks again only when the pointer moved or the scene moved under it.
void kelMainWidget::UpdateHoverObject()
{
    const QPoint pointer = mMousePos.load();
    const PickScene scene = CurrentPickScene();
    if (mHoverValid && pointer == mHoverPointer && scene == mHoverScene)
        return;
    mHoverObject.store(PickObject(pointer));
    mHoverPointer = pointer;
    mHoverScene = scene;
    mHoverValid = true;
    ++mPickCount;
}

int kelMainWidget::PickObject(const QPoint& point)
{
    const PickScene scene = CurrentPickScene();
    if (!mPickGeometryValid || !(scene == mPickGeometryScene)) {
        BuildPickGeometry();
        mPickGeometryScene = scene;
        mPickGeometryValid = true;
        mSharedPick.Publish(mPickGeometry, scene.viewport);
    }
    return mPickGeometry.Pick(point, scene.viewport[0], scene.viewport[1], scene.viewport[2], scene.viewport[3]);
}

void kelMainWidget::BuildPickGeometry()
{
    const int mode = mFrameMode;
    const bool wallB = mode == WallModeB || mode == WallModeB2B;
    mPickGeometry.Clear();
    mPickGeometry.BeginPass(kOverlayFieldOfView, mAspect);
    const kelWallLayout layout = Layout();
    kelBarPainter::AddSystemBarPickRects(mPickGeometry, layout, mHideCloseButton);
    if (mode == WallModeA)
        kelBarPainter::AddWallAToolBarPickRects(mPickGeometry, layout);
    else if (wallB)
        AddWallBToolBarPickRects(layout);
    // During the A/B cross-fades only wall A is pickable below the system bar.
    if (wallB) {
        mPickGeometry.BeginPass(kOverlayFieldOfView, mAspect);
        AddWallBPickRects(mFrameFocus);
    } else {
        mPickGeometry.BeginPass(mRenderParameter.pScale, mAspect);
        AddWallAPickRects();
    }
}

// The toolbar at rest (x = 1): in the cross-fades it is not pickable.
void kelMainWidget::AddWallBToolBarPickRects(const kelWallLayout& layout)
{
    kelBarPainter::AddWallBToolBarPickRects(mPickGeometry, layout, [this, &layout](float centreY) {
        const int count = layout.GetStrip().count;
        for (int k = 0; k < count && mFrameStripFirst + k < mImageDrawers.size(); ++k) {
            const int j = mFrameStripFirst + k;
            mPickGeometry.PushMatrix();
            PlaceStripSlot(mPickGeometry, layout, k, j, centreY);
            mImageDrawers[j]->AddPickRects(mPickGeometry, false);
            mPickGeometry.PopMatrix();
        }
    });
}

// In drawing order: every item but the focus, then the focus, which lies
// over its neighbours.
void kelMainWidget::AddWallAPickRects()
{
    PlaceWallACamera(mPickGeometry);
    const kelWallCulling culling = WallACulling();
    for (int i = 0; i < mImageDrawers.size(); ++i) {
        if (i == mFrameFocus || !IsInView(culling, i))
            continue;
        mPickGeometry.PushMatrix();
        PlaceWallAItem(mPickGeometry, i);
        mImageDrawers[i]->AddPickRects(mPickGeometry, mEnlargement[i] > 1.0f);
        mPickGeometry.PopMatrix();
    }
    if (!IsItem(mFrameFocus) || !IsInView(culling, mFrameFocus))
        return;
    mPickGeometry.PushMatrix();
    PlaceWallAItem(mPickGeometry, mFrameFocus);
    mImageDrawers[mFrameFocus]->AddPickRects(mPickGeometry, mEnlargement[mFrameFocus] > 1.0f);
    mPickGeometry.PopMatrix();
}

void kelMainWidget::AddWallBPickRects(int index)
{
    if (!IsItem(index))
        return;
    PlaceWallB(mPickGeometry, index);
    mImageDrawers[index]->AddPickRects(mPickGeometry, true);
}

// ---------------------------------------------------------------------------
// Full-resolution pictures (render thread)

// The pictures this frame is about: the focus, and the picture fading out in
// a step within wall B.
bool kelMainWidget::IsWanted(int index) const
{
    return index == mFrameFocus || (mFrameMode == WallModeB2B && index == mFramePreviousFocus);
}

// After the frame: what no frame uses goes, even for items no frame draws
// (wall B draws only the strip page; a slideshow round would keep every
// evicted texture otherwise). Whatever of an item goes is told to the GUI
// thread, which loads the focus again: the focus ends at full resolution even
// when its texture was let go between its request and its first frame.
void kelMainWidget::ReleaseUnusedPictures()
{
    for (int i = 0; i < mImageDrawers.size(); ++i) {
        kelImageDrawer* drawer = mImageDrawers[i];
        drawer->ReleaseUnused(IsWanted(i));
        if (drawer->TakeDistinctReleased())
            emit OnDistinctReleased(i);
    }
}

// ---------------------------------------------------------------------------
// The viewer's operations (GUI thread)

// Every input of the step is stored before the new mode is published with
// them, in one hand-over.
void kelMainWidget::PublishMode(const FrameInputs& inputs, int mode, float transition)
{
    mHandOver.Publish(inputs, mode, transition);
    KEL_INFO(QString("Wall mode %1").arg(WallModeName(mode)));
}

void kelMainWidget::RequestDistinct(int index)
{
    if (IsItem(index))
        mImageDrawers[index]->PrepareDistinctTexture();
}

void kelMainWidget::DoDistinctReleased(int index)
{
    if (index == mHandOver.GetInputs().focus)
        RequestDistinct(index);
}

int kelMainWidget::StripPageSize() const
{
    return Layout().GetStrip().count;
}

// The strip start that shows the focus.
int kelMainWidget::StripFollowsFocus(int focus, int first) const
{
    const int n = StripPageSize();
    if (focus < first)
        return std::max(focus + 1 - n, 0);
    if (focus >= first + n)
        return focus;
    return first;
}

void kelMainWidget::SwitchWallAFocusImage(int index)
{
    FrameInputs inputs = mHandOver.GetInputs();
    if (index == inputs.focus || index < 0 || index >= mImageDrawers.size())
        return;
    inputs.focus = index;
    mHandOver.Publish(inputs);
    KEL_INFO(QString("Focus item %1").arg(index));
    RequestDistinct(index);
    mController->MoveTo(kColumnPitch * float(index / mRows), kRowPitch * float(index % mRows), kFocusScale);
}

void kelMainWidget::SwitchWallModeA2B()
{
    FrameInputs inputs = mHandOver.GetInputs();
    const bool newFocus = inputs.focus < 0 || inputs.focus >= mImageDrawers.size();
    if (newFocus)
        inputs.focus = 0;
    inputs.stripFirst = StripFollowsFocus(inputs.focus, inputs.stripFirst);
    if (newFocus)
        KEL_INFO(QString("Focus item %1").arg(inputs.focus));
    PublishMode(inputs, WallModeA2B, 0.0f);
    if (newFocus)
        RequestDistinct(inputs.focus);
}

void kelMainWidget::SwitchWallModeB2A()
{
    SetPlaying(false);
    const FrameInputs inputs = mHandOver.GetInputs();
    if (inputs.focus < 0) {
        PublishMode(inputs, WallModeA, mHandOver.GetTransition());
        return;
    }
    // Wall A comes back with the camera on the focus item, which the render
    // thread has kept enlarged all along.
    mController->SetRenderParameter(kColumnPitch * float(inputs.focus / mRows), kRowPitch * float(inputs.focus % mRows),
                                    kFocusScale, 0.0f);
    PublishMode(inputs, WallModeB2A, 1.0f);
}

bool kelMainWidget::SwitchWallModeB2B(int index)
{
    FrameInputs inputs = mHandOver.GetInputs();
    if (index < 0 || index >= mImageDrawers.size() || index == inputs.focus)
        return false;
    inputs.previousFocus = inputs.focus;
    inputs.focus = index;
    inputs.stripFirst = StripFollowsFocus(index, inputs.stripFirst);
    PublishMode(inputs, WallModeB2B, 0.0f);
    KEL_INFO(QString("Focus item %1").arg(index));
    RequestDistinct(index);
    return true;
}

// Pages are not aligned to multiples of the page size.
void kelMainWidget::SwitchWallBPageForward()
{
    FrameInputs inputs = mHandOver.GetInputs();
    const int n = StripPageSize();
    if (inputs.stripFirst + n >= mImageDrawers.size())
        return;
    inputs.stripFirst += n;
    mHandOver.Publish(inputs);
}

void kelMainWidget::SwitchWallBPageBackward()
{
    FrameInputs inputs = mHandOver.GetInputs();
    inputs.stripFirst = std::max(inputs.stripFirst - StripPageSize(), 0);
    mHandOver.Publish(inputs);
}

void kelMainWidget::SetPlaying(bool playing)
{
    if (playing)
        mSlideshow.Start(mClock.elapsed());
    else
        mSlideshow.Stop();
    if (mPlaying.exchange(playing) != playing)
        KEL_INFO(playing ? "Slideshow started" : "Slideshow stopped");
}

void kelMainWidget::StepWallB(int delta)
{
    SetPlaying(false);
    SwitchWallModeB2B(GetFocusIndex() + delta);
}

// ---------------------------------------------------------------------------
// Input (GUI thread)

void kelMainWidget::KeyInWallA(int key)
{
    if (key == Qt::Key_Escape) {
        close();
        return;
    }
    if (key == Qt::Key_Return) {
        SwitchWallModeA2B();
        return;
    }
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)
        return;
    const int f = GetFocusIndex();
    const int count = mImageDrawers.size();
    if (f < 0) {
        SwitchWallAFocusImage(0);
        return;
    }
    // Left and right by one column, up and down by one row within the column.
    switch (key) {
    case Qt::Key_Left:
        if (f - mRows >= 0)
            SwitchWallAFocusImage(f - mRows);
        break;
    case Qt::Key_Right:
        if (f + mRows < count)
            SwitchWallAFocusImage(f + mRows);
        break;
    case Qt::Key_Up:
        if (f % mRows != 0)
            SwitchWallAFocusImage(f - 1);
        break;
    case Qt::Key_Down:
        if (f % mRows != mRows - 1)
            SwitchWallAFocusImage(f + 1);
        break;
    }
}

void kelMainWidget::KeyInWallB(int key)
{
    switch (key) {
    case Qt::Key_Escape:
        SwitchWallModeB2A();
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        StepWallB(-1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        StepWallB(+1);
        break;
    }
}

void kelMainWidget::keyPressEvent(QKeyEvent* event)
{
    NoteInput(false);
    const int mode = mHandOver.GetMode();
    if (mode == WallModeA)
        KeyInWallA(event->key());
    else if (mode == WallModeB || mode == WallModeB2B)
        KeyInWallB(event->key());
}

void kelMainWidget::keyReleaseEvent(QKeyEvent*) {}

// Picking, the drag and the swipe work in the GL viewport's device pixels: on
// a scaled screen the pointer's logical position is a fraction of them.
QPoint kelMainWidget::DevicePoint(const QMouseEvent* event) const
{
    const qreal ratio = devicePixelRatioF();
    return QPoint(qRound(event->localPos().x() * ratio), qRound(event->localPos().y() * ratio));
}

void kelMainWidget::mouseMoveEvent(QMouseEvent* event)
{
    NoteInput(true);
    mMousePos.store(DevicePoint(event));
}

void kelMainWidget::mousePressEvent(QMouseEvent* event)
{
    // A press that ends a show started by itself must not start it again
    // when it is let go over the play button.
    mPressEndedShow = NoteInput(true);
    mMousePos.store(DevicePoint(event));
    // Picked where it lands: a touch or a quick click has no motion before it.
    const int id = mSharedPick.Pick(DevicePoint(event));
    const bool touch = event->source() != Qt::MouseEventNotSynthesized;
    const int mode = mHandOver.GetMode();
    if (mode == WallModeA)
        PressInWallA(id, DevicePoint(event), touch);
    else if (mode == WallModeB || mode == WallModeB2B)
        PressInWallB(id, DevicePoint(event), touch);
}

void kelMainWidget::PressInWallA(int id, const QPoint& at, bool touch)
{
    if (id >= ObjectFirstItem) {
        // A finger has no double click to open the focus: a second tap does.
        if (touch && id - ObjectFirstItem == GetFocusIndex())
            SwitchWallModeA2B();
        else
            SwitchWallAFocusImage(id - ObjectFirstItem);
    } else if (id >= ObjectBar) {
        mPressedObject.store(id);
    } else {
        // Empty space: the focus shrinks back and the drag starts at once.
        FrameInputs inputs = mHandOver.GetInputs();
        if (inputs.focus >= 0) {
            inputs.focus = -1;
            mHandOver.Publish(inputs);
            KEL_INFO("Focus item -1");
        }
        mController->BeginDrag(at.x(), MiddleHeight(mRows), kOpeningScale);
    }
}

// A mouse press on a thumbnail acts at once; a touch waits for its release,
// since the finger may be starting a swipe.
void kelMainWidget::PressInWallB(int id, const QPoint& at, bool touch)
{
    if (id >= ObjectFirstItem && touch) {
        mSwipe.Begin(at, id - ObjectFirstItem);
    } else if (id >= ObjectFirstItem) {
        SetPlaying(false);
        if (!SwitchWallModeB2B(id - ObjectFirstItem))
            mSwipe.Begin(at, -1);
    } else if (id >= ObjectBar) {
        mPressedObject.store(id);
    } else {
        mSwipe.Begin(at, -1);
    }
}

void kelMainWidget::EndSwipe(const QPoint& at)
{
    const int mode = mHandOver.GetMode();
    if (mode != WallModeB && mode != WallModeB2B) {
        mSwipe.Cancel();
        return;
    }
    switch (mSwipe.End(at, qRound(width() * devicePixelRatioF()))) {
    case kelSwipe::Next:
        StepWallB(+1);
        break;
    case kelSwipe::Previous:
        StepWallB(-1);
        break;
    case kelSwipe::Tap:
        SetPlaying(false);
        SwitchWallModeB2B(mSwipe.GetPendingItem());
        break;
    case kelSwipe::None:
        break;
    }
}

void kelMainWidget::ButtonAction(int id)
{
    switch (id) {
    case ObjectClose:
        close();
        break;
    case ObjectSwitchToWallB:
        SwitchWallModeA2B();
        break;
    case ObjectSwitchToWallA:
        SwitchWallModeB2A();
        break;
    case ObjectPrevious:
        StepWallB(-1);
        break;
    case ObjectPlay:
        if (mPlaying.load() || mPressEndedShow) {
            SetPlaying(false);
        } else {
            SetPlaying(true);
        }
        break;
    case ObjectNext:
        StepWallB(+1);
        break;
    case ObjectPageBackward:
        SwitchWallBPageBackward();
        break;
    case ObjectPageForward:
        SwitchWallBPageForward();
        break;
    }
}

// A button acts on release, and only while the pointer is still over the
// button that was pressed.
void kelMainWidget::mouseReleaseEvent(QMouseEvent* event)
{
    mMousePos.store(DevicePoint(event));
    mController->EndDrag();
    EndSwipe(DevicePoint(event));
    const int pressed = mPressedObject.load();
    if (pressed >= ObjectClose && pressed <= ObjectPageForward && pressed == mSharedPick.Pick(DevicePoint(event)))
        ButtonAction(pressed);
    mPressedObject.store(ObjectNone);
    mPressEndedShow = false;
}

void kelMainWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    NoteInput(true);
    mMousePos.store(DevicePoint(event));
    const int h = mSharedPick.Pick(DevicePoint(event));
    const bool onBar = h >= ObjectBar && h < ObjectFirstItem;
    const int mode = mHandOver.GetMode();
    if (mode == WallModeA && !onBar && IsItem(GetFocusIndex()))
        SwitchWallModeA2B();
    else if (mode == WallModeB && !onBar)
        SwitchWallModeB2A();
}

// One step per event, whatever its size.
void kelMainWidget::wheelEvent(QWheelEvent* event)
{
    NoteInput(true);
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    const int mode = mHandOver.GetMode();
    if (mode == WallModeA) {
        if (delta > 0)
            mController->ZoomIn(20);
        else
            mController->ZoomOut(100);
    } else if (mode == WallModeB || mode == WallModeB2B) {
        StepWallB(delta > 0 ? -1 : +1);
    }
}

void kelMainWidget::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != mTimerId) {
        kelGLWidget::timerEvent(event);
        return;
    }
    mController->UpdateDragPos(mMousePos.load().x());
    RunSlideshow();
    HideIdleCursor();
}

// The slideshow never steps during a cross-fade and stops at the last item
// unless it loops. Left alone long enough after being used, the player opens
// wall B on the focus (or the first item) and starts the show by itself.
void kelMainWidget::RunSlideshow()
{
    const qint64 now = mClock.elapsed();
    const int mode = mHandOver.GetMode();
    if (mode == WallModeB && mSlideshow.StepDue(now)) {
        const int next = mSlideshow.NextIndex(GetFocusIndex(), mImageDrawers.size());
        if (next >= 0 && SwitchWallModeB2B(next)) {
            mSlideshow.Stepped(now);
        } else {
            mSlideshow.RanToEnd();
            SetPlaying(false);
        }
    }
    if ((mode == WallModeA || mode == WallModeB) && !mImageDrawers.isEmpty() && mSlideshow.IdleDue(now)) {
        KEL_INFO("Nobody at the wall: the slideshow starts");
        if (mode == WallModeA)
            SwitchWallModeA2B();
        mSlideshow.Start(now, true);
        if (!mPlaying.exchange(true))
            KEL_INFO("Slideshow started");
    }
}

void kelMainWidget::HideIdleCursor()
{
    if (mCursorHidesWhenIdle && mCursorShown && mClock.elapsed() - mLastMotion > kIdleCursorMs) {
        setCursor(Qt::BlankCursor);
        mCursorShown = false;
    }
}

// Every key, button, wheel turn and motion of the viewer: it ends a show that
// started by itself, and motion brings back an idle cursor.
bool kelMainWidget::NoteInput(bool motion)
{
    const qint64 now = mClock.elapsed();
    const bool endedShow = mSlideshow.NoteInput(now);
    if (endedShow)
        SetPlaying(false);
    if (motion && mCursorHidesWhenIdle) {
        mLastMotion = now;
        if (!mCursorShown) {
            unsetCursor();
            mCursorShown = true;
        }
    }
    return endedShow;
}
