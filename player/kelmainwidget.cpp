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

#include "kelbuildprofile.h"
#include "kelbuttondrawer.h"
#include "kelimagedrawer.h"
#include "kelinteractivecontroller.h"
#include "kelmediainfo.h"
#include "kelmedialoader.h"
#include "kelparameter.h"
#include "kelscreensaverinhibitor.h"

static_assert(std::atomic<QPoint>::is_always_lock_free, "the pointer position must be exchanged without a lock");

namespace {
// 2 × tan(25° with π taken as 3.14): the visible height at distance 1 under
// the scene's 50-degree vertical field of view.
const float kViewHeight = 0.9320768f;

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

const int kInputTimerMs = 20;
const qint64 kSlideshowMs = 3000;
const float kBarAlpha = 0.7f;

float MiddleHeight(int rows)
{
    return float(rows - 1) * 0.5f * kRowPitch;
}
} // namespace

// GUI thread.
kelMainWidget::kelMainWidget(QWidget* parent)
    : kelGLWidget(parent), mLogoButton(nullptr), mCloseButton(nullptr), mSwitchModeButton(nullptr),
      mPreviousButton(nullptr), mNextButton(nullptr), mPlayButton(nullptr), mBackwardButton(nullptr),
      mForwardButton(nullptr), mRenderParameter{0, 0, 0, 0}, mAspect(1.0f), mEnlargement(nullptr), mFrameFocus(-1),
      mFramePreviousFocus(-1), mFrameStripFirst(0), mFrameMode(WallModeA), mFrame{WallModeA, 0.0f, {-1, -1, 0}, 0},
      mEnlargementGeneration(0), mPickGeometryScene{}, mPickGeometryValid(false), mHoverScene{}, mHoverValid(false),
      mPickCount(0), mPace(&mOwnClock), mRows(3), mHideCursor(false), mHideCloseButton(false),
      mHandOver(WallModeA, FrameInputs{-1, -1, 0}, RenderParameter{0, 0, 0, 0}), mViewWidth(kViewHeight),
      mViewHeight(kViewHeight), mHoverObject(ObjectNone), mPressedObject(ObjectNone), mMousePos(QPoint(0, 0)),
      mPlaying(false), mController(nullptr), mTimerId(0), mScreenSaverInhibitor(nullptr)
{
    kelMediaLoader::GetMediaInfoList(mMediaInfoList);
    for (int i = 0; i < mMediaInfoList.size(); ++i)
        mImageDrawers.append(new kelImageDrawer(this, mMediaInfoList[i], i));

    mLogoButton = new kelButtonDrawer(this, QImage(":/button/logo.png"), 1);
    mCloseButton = new kelButtonDrawer(this, QImage(":/button/close.png"), 2);
    mSwitchModeButton = new kelButtonDrawer(this, QImage(":/button/switchmode.png"), 4);
    mPreviousButton = new kelButtonDrawer(this, QImage(":/button/previous.png"), 2);
    mNextButton = new kelButtonDrawer(this, QImage(":/button/next.png"), 2);
    mPlayButton = new kelButtonDrawer(this, QImage(":/button/play.png"), 4);
    mBackwardButton = new kelButtonDrawer(this, QImage(":/button/backward.png"), 2);
    mForwardButton = new kelButtonDrawer(this, QImage(":/button/forward.png"), 2);

    const kelParameter* parameter = kelMediaLoader::GetParameter();
    mRows = qBound(1, parameter->GetThumbnailRowCount(), 4);
    mHideCursor = parameter->GetHideCursor();
    mHideCloseButton = parameter->GetHideCloseButton();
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
    delete mForwardButton;
    delete mBackwardButton;
    delete mPlayButton;
    delete mNextButton;
    delete mPreviousButton;
    delete mSwitchModeButton;
    delete mCloseButton;
    delete mLogoButton;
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
    // A window manager may hand out a zero height for a moment.
    mAspect = float(width) / float(qMax(height, 1));
    glViewport(0, 0, width, height);
    mViewHeight.store(kViewHeight);
    mViewWidth.store(mAspect * kViewHeight);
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
    TakeRenderParameter();
    TakeFrameState();
    const float frames = mPace.NextFrame();
    if (AdvanceEnlargement(frames))
        ++mEnlargementGeneration;
    UpdateHoverObject();

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    const ModeState state = AdvanceCrossFade(frames);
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

namespace {
// The GL model-view stack with the calls of kelPickGeometry, so that one
// placement serves painting and picking.
struct GLMatrix
{
    void LoadIdentity() { glLoadIdentity(); }
    void Translate(float x, float y, float z) { glTranslatef(x, y, z); }
    void Rotate(float angle, float x, float y, float z) { glRotatef(angle, x, y, z); }
    void Scale(float x, float y, float z) { glScalef(x, y, z); }
    void PushMatrix() { glPushMatrix(); }
    void PopMatrix() { glPopMatrix(); }
    void LoadName(int name) { glLoadName(GLuint(name)); }
};
} // namespace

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

// Bars lie in the plane z = -1.
template <class M> void kelMainWidget::PlaceOverlay(M& matrix) const
{
    matrix.LoadIdentity();
    matrix.Translate(0, 0, -1);
}

template <class M> void kelMainWidget::PlaceStripSlot(M& matrix, int slot, int item, float centreY) const
{
    float left, right, size;
    int count;
    GetWallBThumbnailPaintParameter(left, right, size, count);
    matrix.LoadName(ObjectFirstItem + item);
    matrix.Translate(0.3f * size + left + float(slot) * (right - left) / float(count), centreY, 0);
    matrix.Scale(size, size, 1);
}

void kelMainWidget::PaintWallA(unsigned renderMode, float alpha)
{
    GLMatrix gl;
    glMatrixMode(GL_MODELVIEW);
    PlaceWallACamera(gl);

    const int hover = mHoverObject.load();
    // The Windows build lets no caption follow a hidden pointer.
    const bool captions = !(kelBuildProfile::Current().captionNeedsCursor && mHideCursor);
    for (int i = 0; i < mImageDrawers.size(); ++i) {
        if (i == mFrameFocus)
            continue;
        const float e = mEnlargement[i];
        glPushMatrix();
        PlaceWallAItem(gl, i);
        mImageDrawers[i]->DrawImage(renderMode, e > 1.0f, e > 1.0f ? kelImageDrawer::FrameNone
                                                                   : kelImageDrawer::FrameShadow,
                                    1.0f, captions && hover == ObjectFirstItem + i && e == 1.0f,
                                    i % mRows == mRows - 1);
        glPopMatrix();
    }
    if (!IsItem(mFrameFocus))
        return;
    // Drawn last and opaque: it lies over its neighbours and wins the picking.
    const int f = mFrameFocus;
    const float e = mEnlargement[f];
    glDisable(GL_BLEND);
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
    GLMatrix gl;
    glMatrixMode(GL_MODELVIEW);
    PlaceWallB(gl, index);
    const bool crossFadeAB = mFrameMode == WallModeA2B || mFrameMode == WallModeB2A;
    mImageDrawers[index]->DrawImage(renderMode, true,
                                    crossFadeAB ? kelImageDrawer::FrameNone : kelImageDrawer::FrameShadow, alpha,
                                    false, false);
}

// ---------------------------------------------------------------------------
// Bars (render thread)

void kelMainWidget::DrawBarBackground(BarStyle style, float centreY, float h)
{
    const float w = mViewWidth.load() / 2, half = h / 2;
    glLoadName(ObjectBar);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPushMatrix();
    glTranslatef(0, centreY, 0);
    glBegin(GL_QUADS);
    if (style == ToolBarStyle) {
        // Lit along its top edge.
        glColor4f(0.35f, 0.35f, 0.35f, kBarAlpha);
        glVertex3f(-w, half, 0);
        glVertex3f(w, half, 0);
        glColor4f(0.15f, 0.15f, 0.15f, kBarAlpha);
        glVertex3f(w, 0, 0);
        glVertex3f(-w, 0, 0);
        glColor4f(0.1f, 0.1f, 0.1f, kBarAlpha);
        glVertex3f(-w, -half, 0);
        glVertex3f(-w, 0, 0);
        glVertex3f(w, 0, 0);
        glVertex3f(w, -half, 0);
    } else {
        // The mirror image, lit along its bottom edge.
        glColor4f(0.1f, 0.1f, 0.1f, kBarAlpha);
        glVertex3f(-w, half, 0);
        glVertex3f(w, half, 0);
        glVertex3f(w, 0, 0);
        glVertex3f(-w, 0, 0);
        glColor4f(0.15f, 0.15f, 0.15f, kBarAlpha);
        glVertex3f(-w, 0, 0);
        glVertex3f(w, 0, 0);
        glColor4f(0.35f, 0.35f, 0.35f, kBarAlpha);
        glVertex3f(w, -half, 0);
        glVertex3f(-w, -half, 0);
    }
    glEnd();
    glPopMatrix();
}

// Buttons add their light to what lies below: the strips' black adds nothing.
// Blending is switched on for every button because a strip thumbnail drawn
// before it may have switched it off.
void kelMainWidget::DrawButton(kelButtonDrawer* button, int name, float x, float y, float width, float height,
                               int state)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glLoadName(GLuint(name));
    glPushMatrix();
    glTranslatef(x, y, 0);
    button->DrawButton(QSizeF(width, height), state);
    glPopMatrix();
}

void kelMainWidget::PaintSystemBar(unsigned)
{
    const float W = mViewWidth.load(), H = mViewHeight.load();
    const float h = H / 23;
    const int pressed = mPressedObject.load();
    GLMatrix overlay;
    glMatrixMode(GL_MODELVIEW);
    PlaceOverlay(overlay);
    glEnable(GL_BLEND);
    DrawBarBackground(SystemBarStyle, 11 * h, h);
    float c = 0;
    if (!mHideCloseButton) {
        DrawButton(mCloseButton, ObjectClose, (W - h) / 2, (H - h) / 2, h, h, pressed == ObjectClose ? 1 : 0);
        c = h;
    }
    DrawButton(mLogoButton, ObjectBar, (W - 8 * h) / 2 - c - h / 3, (H - h) / 2, 8 * h, h, 0);
    glDisable(GL_BLEND);
}

void kelMainWidget::PaintWallAToolBar()
{
    const float W = mViewWidth.load(), H = mViewHeight.load();
    const float h = H / 23;
    GLMatrix overlay;
    glMatrixMode(GL_MODELVIEW);
    PlaceOverlay(overlay);
    glEnable(GL_BLEND);
    DrawBarBackground(ToolBarStyle, -11 * h, h);
    DrawButton(mSwitchModeButton, ObjectSwitchToWallB, (h - W) / 2, -11 * h, h, h,
               mPressedObject.load() == ObjectSwitchToWallB ? 1 : 0);
    glDisable(GL_BLEND);
}

void kelMainWidget::PaintWallBToolBar(unsigned renderMode, float x)
{
    const float W = mViewWidth.load(), H = mViewHeight.load();
    // The bar grows from the wall-A height (H/23) to H/11, standing on the bottom edge.
    const float k = 23 - 12 * x;
    const float hb = H / k;
    const float yc = (1 - k) * hb / 2;
    const float b = H / 18;
    const float x0 = (b - W) / 2;
    const int pressed = mPressedObject.load();

    GLMatrix overlay;
    glMatrixMode(GL_MODELVIEW);
    PlaceOverlay(overlay);
    glEnable(GL_BLEND);
    DrawBarBackground(ToolBarStyle, yc, hb);
    glColor4f(0.1f, 0.1f, 0.1f, kBarAlpha);
    DrawButton(mSwitchModeButton, ObjectSwitchToWallA, x0, yc, b, b, pressed == ObjectSwitchToWallA ? 3 : 2);
    if (x != 1.0f) {
        glDisable(GL_BLEND);
        return;
    }
    glColor4f(0.1f, 0.1f, 0.1f, kBarAlpha);
    DrawButton(mPreviousButton, ObjectPrevious, x0 + b, yc, b, b, pressed == ObjectPrevious ? 1 : 0);
    const int playState = (mPlaying.load() ? 2 : 0) + (pressed == ObjectPlay ? 1 : 0);
    glColor4f(0.1f, 0.1f, 0.1f, kBarAlpha);
    DrawButton(mPlayButton, ObjectPlay, x0 + 2 * b, yc, b, b, playState);
    glColor4f(0.1f, 0.1f, 0.1f, kBarAlpha);
    DrawButton(mNextButton, ObjectNext, x0 + 3 * b, yc, b, b, pressed == ObjectNext ? 1 : 0);
    glColor4f(0.1f, 0.1f, 0.1f, kBarAlpha);
    DrawButton(mBackwardButton, ObjectPageBackward, x0 + 4 * b, yc, b, b, pressed == ObjectPageBackward ? 1 : 0);

    GLMatrix gl;
    const int count = StripPageSize();
    for (int k = 0; k < count && mFrameStripFirst + k < mImageDrawers.size(); ++k) {
        const int j = mFrameStripFirst + k;
        glPushMatrix();
        PlaceStripSlot(gl, k, j, yc);
        mImageDrawers[j]->DrawImage(renderMode, false,
                                    j == mFrameFocus ? kelImageDrawer::FrameHighlight : kelImageDrawer::FrameShadow,
                                    1.0f, false, false);
        glPopMatrix();
    }
    glColor4f(0.1f, 0.1f, 0.1f, kBarAlpha);
    DrawButton(mForwardButton, ObjectPageForward, (W - b) / 2, yc, b, b, pressed == ObjectPageForward ? 1 : 0);
    glDisable(GL_BLEND);
}

void kelMainWidget::GetWallBThumbnailPaintParameter(float& left, float& right, float& size, int& count) const
{
    GetWallBThumbnailPaintParameter(mViewWidth.load(), mViewHeight.load(), left, right, size, count);
}

void kelMainWidget::GetWallBThumbnailPaintParameter(float W, float H, float& left, float& right, float& size,
                                                    int& count)
{
    const float b = H / 18;
    left = (b - W) / 2 + 5 * b;   // centre of the sixth button slot
    right = (W - b) / 2;          // centre of the last slot, the page-forward button
    size = H / 11 * 2 / 3 / 1.2f; // a thumbnail is 1.6 × size wide, 1.2 × size high
    count = int((right - left) / (1.6f * size + 0.3f * size));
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
    }
    return mPickGeometry.Pick(point, scene.viewport[0], scene.viewport[1], scene.viewport[2], scene.viewport[3]);
}

void kelMainWidget::BuildPickGeometry()
{
    const int mode = mFrameMode;
    const bool wallB = mode == WallModeB || mode == WallModeB2B;
    mPickGeometry.Clear();
    mPickGeometry.BeginPass(kOverlayFieldOfView, mAspect);
    AddSystemBarPickRects();
    if (mode == WallModeA)
        AddWallAToolBarPickRects();
    else if (wallB)
        AddWallBToolBarPickRects();
    // During the A/B cross-fades only wall A is pickable below the system bar.
    if (wallB) {
        mPickGeometry.BeginPass(kOverlayFieldOfView, mAspect);
        AddWallBPickRects(mFrameFocus);
    } else {
        mPickGeometry.BeginPass(mRenderParameter.pScale, mAspect);
        AddWallAPickRects();
    }
}

// A bar of height h and the full width, centred at centreY, under name 0.
static void AddBarRect(kelPickGeometry& g, float width, float centreY, float h)
{
    g.LoadName(kelMainWidget::ObjectBar);
    g.AddRect(-width / 2, centreY - h / 2, width / 2, centreY + h / 2);
}

static void AddButtonRect(kelPickGeometry& g, int name, float x, float y, float width, float height)
{
    g.LoadName(name);
    g.AddRect(x - width / 2, y - height / 2, x + width / 2, y + height / 2);
}

void kelMainWidget::AddSystemBarPickRects()
{
    const float W = mViewWidth.load(), H = mViewHeight.load();
    const float h = H / 23;
    PlaceOverlay(mPickGeometry);
    AddBarRect(mPickGeometry, W, 11 * h, h);
    float c = 0;
    if (!mHideCloseButton) {
        AddButtonRect(mPickGeometry, ObjectClose, (W - h) / 2, (H - h) / 2, h, h);
        c = h;
    }
    AddButtonRect(mPickGeometry, ObjectBar, (W - 8 * h) / 2 - c - h / 3, (H - h) / 2, 8 * h, h);
}

void kelMainWidget::AddWallAToolBarPickRects()
{
    const float W = mViewWidth.load(), H = mViewHeight.load();
    const float h = H / 23;
    PlaceOverlay(mPickGeometry);
    AddBarRect(mPickGeometry, W, -11 * h, h);
    AddButtonRect(mPickGeometry, ObjectSwitchToWallB, (h - W) / 2, -11 * h, h, h);
}

// The toolbar at rest (x = 1): in the cross-fades it is not pickable.
void kelMainWidget::AddWallBToolBarPickRects()
{
    const float W = mViewWidth.load(), H = mViewHeight.load();
    const float hb = H / 11;
    const float yc = (1 - 11) * hb / 2;
    const float b = H / 18;
    const float x0 = (b - W) / 2;
    PlaceOverlay(mPickGeometry);
    AddBarRect(mPickGeometry, W, yc, hb);
    AddButtonRect(mPickGeometry, ObjectSwitchToWallA, x0, yc, b, b);
    AddButtonRect(mPickGeometry, ObjectPrevious, x0 + b, yc, b, b);
    AddButtonRect(mPickGeometry, ObjectPlay, x0 + 2 * b, yc, b, b);
    AddButtonRect(mPickGeometry, ObjectNext, x0 + 3 * b, yc, b, b);
    AddButtonRect(mPickGeometry, ObjectPageBackward, x0 + 4 * b, yc, b, b);
    const int count = StripPageSize();
    for (int k = 0; k < count && mFrameStripFirst + k < mImageDrawers.size(); ++k) {
        const int j = mFrameStripFirst + k;
        mPickGeometry.PushMatrix();
        PlaceStripSlot(mPickGeometry, k, j, yc);
        mImageDrawers[j]->AddPickRects(mPickGeometry, false);
        mPickGeometry.PopMatrix();
    }
    AddButtonRect(mPickGeometry, ObjectPageForward, (W - b) / 2, yc, b, b);
}

// In drawing order: every item but the focus, then the focus, which lies
// over its neighbours.
void kelMainWidget::AddWallAPickRects()
{
    PlaceWallACamera(mPickGeometry);
    for (int i = 0; i < mImageDrawers.size(); ++i) {
        if (i == mFrameFocus)
            continue;
        mPickGeometry.PushMatrix();
        PlaceWallAItem(mPickGeometry, i);
        mImageDrawers[i]->AddPickRects(mPickGeometry, mEnlargement[i] > 1.0f);
        mPickGeometry.PopMatrix();
    }
    if (!IsItem(mFrameFocus))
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
    float left, right, size;
    int count;
    GetWallBThumbnailPaintParameter(left, right, size, count);
    return count;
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
    const int mode = mHandOver.GetMode();
    if (mode == WallModeA)
        KeyInWallA(event->key());
    else if (mode == WallModeB || mode == WallModeB2B)
        KeyInWallB(event->key());
}

void kelMainWidget::keyReleaseEvent(QKeyEvent*) {}

void kelMainWidget::mouseMoveEvent(QMouseEvent* event)
{
    mMousePos.store(event->pos());
}

void kelMainWidget::mousePressEvent(QMouseEvent* event)
{
    mMousePos.store(event->pos());
    const int h = mHoverObject.load();
    const int mode = mHandOver.GetMode();
    if (mode == WallModeA) {
        if (h >= ObjectFirstItem) {
            SwitchWallAFocusImage(h - ObjectFirstItem);
        } else if (h >= ObjectBar) {
            mPressedObject.store(h);
        } else {
            // Empty space: the focus shrinks back and the drag starts at once.
            FrameInputs inputs = mHandOver.GetInputs();
            if (inputs.focus >= 0) {
                inputs.focus = -1;
                mHandOver.Publish(inputs);
                KEL_INFO("Focus item -1");
            }
            mController->BeginDrag(event->pos().x(), MiddleHeight(mRows), kOpeningScale);
        }
    } else if (mode == WallModeB || mode == WallModeB2B) {
        if (h >= ObjectFirstItem) {
            SetPlaying(false);
            SwitchWallModeB2B(h - ObjectFirstItem);
        } else if (h >= ObjectBar) {
            mPressedObject.store(h);
        }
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
        if (mPlaying.load()) {
            SetPlaying(false);
        } else {
            mPlayTime.start();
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
    mMousePos.store(event->pos());
    mController->EndDrag();
    const int pressed = mPressedObject.load();
    if (pressed >= ObjectClose && pressed <= ObjectPageForward && pressed == mHoverObject.load())
        ButtonAction(pressed);
    mPressedObject.store(ObjectNone);
}

void kelMainWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    mMousePos.store(event->pos());
    const int h = mHoverObject.load();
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
    // The slideshow never steps during a cross-fade and stops at the last item.
    if (mHandOver.GetMode() == WallModeB && mPlaying.load() && mPlayTime.isValid() &&
        mPlayTime.elapsed() > kSlideshowMs) {
        if (SwitchWallModeB2B(GetFocusIndex() + 1))
            mPlayTime.start();
        else
            SetPlaying(false);
    }
}
