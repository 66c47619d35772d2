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

// Per painted frame.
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
      mFramePreviousFocus(-1), mFrameStripFirst(0), mFrameMode(WallModeA), mRows(3), mHideCursor(false),
      mHideCloseButton(false), mModeState(ModeState{WallModeA, 0.0f}), mViewWidth(kViewHeight),
      mViewHeight(kViewHeight), mPendingRenderParameter{0, 0, 0, 0}, mHoverObject(ObjectNone), mFocusIndex(-1),
      mPreviousFocusIndex(-1), mPressedObject(ObjectNone), mMousePos(QPoint(0, 0)), mPlaying(false),
      mStripFirstIndex(0), mController(nullptr), mTimerId(0), mScreenSaverInhibitor(nullptr)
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
    mPendingRenderParameter = mRenderParameter;
    const int count = mImageDrawers.size();
    if (count > 0) {
        mEnlargement = new float[count];
        std::fill(mEnlargement, mEnlargement + count, 1.0f);
    }
    mSelectBuffer.resize(size_t(kelBuildProfile::Current().selectBufferSize));

    const int columns = (count + mRows - 1) / mRows;
    mController = new kelInteractiveController(kStartX, MiddleHeight(mRows), kStartScale, 0.0f, 0.0f,
                                               float(columns - 1) * kColumnPitch);
    connect(mController, &kelInteractiveController::OnRenderParameterModified, this,
            &kelMainWidget::DoRenderParameterModified);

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
    std::lock_guard<std::mutex> lock(mPendingMutex);
    mPendingRenderParameter = RenderParameter{pX, pY, pScale, pRotate};
}

void kelMainWidget::TakeRenderParameter()
{
    std::lock_guard<std::mutex> lock(mPendingMutex);
    mRenderParameter = mPendingRenderParameter;
}

void kelMainWidget::AdvanceEnlargement()
{
    for (int i = 0; i < mImageDrawers.size(); ++i) {
        float& e = mEnlargement[i];
        if (i == mFrameFocus && e < kFocusEnlargement)
            e = std::min(e + kEnlargeStep, kFocusEnlargement);
        else if (i != mFrameFocus && e > 1.0f)
            e = std::max(e - kShrinkStep, 1.0f);
    }
}

// The focus, the previous focus and the strip start, taken together with the
// mode they belong to: the GUI thread stores them before it publishes a new
// mode, so a mode seen unchanged around the reads vouches for them. A frame
// that mixed an old focus with a new cross-fade would flash a stale picture.
kelMainWidget::ModeState kelMainWidget::TakeFrameState()
{
    ModeState state = mModeState.load();
    for (;;) {
        mFrameFocus = mFocusIndex.load();
        mFramePreviousFocus = mPreviousFocusIndex.load();
        mFrameStripFirst = mStripFirstIndex.load();
        const ModeState again = mModeState.load();
        if (SameState(state, again))
            return state;
        state = again;
    }
}

// Returns the state to paint: the mode that this frame shows (a cross-fade
// stays a cross-fade in its last frame) with the progress reached. When the
// GUI thread has changed the mode since the frame took its state, its change
// stands and this frame still shows the state it began with.
kelMainWidget::ModeState kelMainWidget::AdvanceCrossFade(const ModeState& current)
{
    ModeState next = current;
    switch (current.mode) {
    case WallModeA2B:
    case WallModeB2B:
        next.transition = current.transition + kCrossFadeStep;
        if (next.transition > 1.0f) {
            next.transition = 1.0f;
            next.mode = WallModeB;
        }
        break;
    case WallModeB2A:
        next.transition = current.transition - kCrossFadeStep;
        if (next.transition < 0.0f) {
            next.transition = 0.0f;
            next.mode = WallModeA;
        }
        break;
    default:
        return current;
    }
    ModeState seen = current;
    while (!mModeState.compare_exchange_weak(seen, next)) {
        if (!SameState(seen, current))
            return ModeState{current.mode, next.transition};
        seen = current;
    }
    if (next.mode != current.mode)
        KEL_INFO(QString("Wall mode %1").arg(WallModeName(next.mode)));
    return ModeState{current.mode, next.transition};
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
    const ModeState taken = TakeFrameState();
    AdvanceEnlargement();
    mFrameMode = taken.mode;
    mHoverObject.store(PickObject(mMousePos.load()));

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    const ModeState state = AdvanceCrossFade(taken);
    mFrameMode = state.mode;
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

// The enlargement both brings a picture towards the viewer and magnifies it.
void kelMainWidget::PlaceWallAItem(int index)
{
    const int column = index / mRows, row = index % mRows;
    const float e = mEnlargement[index];
    glLoadName(GLuint(ObjectFirstItem + index));
    glTranslatef(kColumnPitch * float(column), -kRowPitch * float(row), e);
    glScalef(e, e, e);
}

void kelMainWidget::PaintWallA(unsigned renderMode, float alpha)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(mRenderParameter.pRotate, 0, 1, 0);
    glTranslatef(-mRenderParameter.pX, mRenderParameter.pY, -kWallDistance);

    const int hover = mHoverObject.load();
    // The Windows build lets no caption follow a hidden pointer.
    const bool captions = !(kelBuildProfile::Current().captionNeedsCursor && mHideCursor);
    for (int i = 0; i < mImageDrawers.size(); ++i) {
        if (i == mFrameFocus)
            continue;
        const float e = mEnlargement[i];
        glPushMatrix();
        PlaceWallAItem(i);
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
    PlaceWallAItem(f);
    mImageDrawers[f]->DrawImage(renderMode, e > 1.0f, kelImageDrawer::FrameLight, alpha,
                                captions && hover == ObjectFirstItem + f && e == 1.0f, f % mRows == mRows - 1);
    glPopMatrix();
}

void kelMainWidget::PaintWallB(unsigned renderMode, int index, float alpha)
{
    if (!IsItem(index))
        return;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -kWallBDistance);
    glLoadName(GLuint(ObjectFirstItem + index));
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
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -1);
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
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -1);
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

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -1);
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

    float left, right, size;
    int count;
    GetWallBThumbnailPaintParameter(left, right, size, count);
    for (int k = 0; k < count && mFrameStripFirst + k < mImageDrawers.size(); ++k) {
        const int j = mFrameStripFirst + k;
        glLoadName(GLuint(ObjectFirstItem + j));
        glPushMatrix();
        glTranslatef(0.3f * size + left + float(k) * (right - left) / float(count), yc, 0);
        glScalef(size, size, 1);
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

// Ends a selection pass; the name in the last hit record, or -1. An
// overflowing buffer reports a negative count and counts as no hit.
int kelMainWidget::SelectionHits()
{
    const GLint hits = glRenderMode(GL_RENDER);
    if (hits <= 0)
        return ObjectNone;
    // One name per record: (count, min depth, max depth, name).
    return int(mSelectBuffer[size_t(4 * hits - 1)]);
}

int kelMainWidget::PickObject(const QPoint& point)
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const auto pickProjection = [&](float fieldOfView) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPickMatrix(point.x(), viewport[3] - point.y(), 0.1, 0.1, viewport);
        gluPerspective(fieldOfView, mAspect, 0.001, 1000);
    };
    const auto beginPass = [&] {
        glSelectBuffer(GLsizei(mSelectBuffer.size()), mSelectBuffer.data());
        glRenderMode(GL_SELECT);
        glDepthRange(0, 1);
        glInitNames();
        glPushName(0);
    };
    const int mode = mFrameMode;

    // The bars first: they always win over the wall below them.
    beginPass();
    pickProjection(kOverlayFieldOfView);
    PaintSystemBar(GL_SELECT);
    if (mode == WallModeA)
        PaintWallAToolBar();
    else if (mode == WallModeB || mode == WallModeB2B)
        PaintWallBToolBar(GL_SELECT, 1.0f);
    int result = SelectionHits();
    if (result != ObjectNone)
        return result;

    beginPass();
    if (mode == WallModeB || mode == WallModeB2B) {
        pickProjection(kOverlayFieldOfView);
        PaintWallB(GL_SELECT, mFrameFocus, 1.0f);
    } else {
        pickProjection(mRenderParameter.pScale);
        PaintWallA(GL_SELECT, 1.0f);
    }
    return SelectionHits();
}

// ---------------------------------------------------------------------------
// The viewer's operations (GUI thread)

// The transition is part of the same store, so the render thread never sees
// the new mode with an old progress.
void kelMainWidget::PublishMode(int mode, float transition)
{
    mModeState.store(ModeState{mode, transition});
    KEL_INFO(QString("Wall mode %1").arg(WallModeName(mode)));
}

void kelMainWidget::RequestDistinct(int index)
{
    if (IsItem(index))
        mImageDrawers[index]->PrepareDistinctTexture();
}

int kelMainWidget::StripPageSize() const
{
    float left, right, size;
    int count;
    GetWallBThumbnailPaintParameter(left, right, size, count);
    return count;
}

void kelMainWidget::StripFollowsFocus(int focus)
{
    const int n = StripPageSize();
    const int first = mStripFirstIndex.load();
    if (focus < first)
        mStripFirstIndex.store(std::max(focus + 1 - n, 0));
    else if (focus >= first + n)
        mStripFirstIndex.store(focus);
}

void kelMainWidget::SwitchWallAFocusImage(int index)
{
    if (index == mFocusIndex.load() || index < 0 || index >= mImageDrawers.size())
        return;
    mFocusIndex.store(index);
    KEL_INFO(QString("Focus item %1").arg(index));
    RequestDistinct(index);
    mController->MoveTo(kColumnPitch * float(index / mRows), kRowPitch * float(index % mRows), kFocusScale);
}

void kelMainWidget::SwitchWallModeA2B()
{
    int focus = mFocusIndex.load();
    if (focus < 0 || focus >= mImageDrawers.size()) {
        focus = 0;
        mFocusIndex.store(focus);
        KEL_INFO(QString("Focus item %1").arg(focus));
        RequestDistinct(focus);
    }
    PublishMode(WallModeA2B, 0.0f);
    StripFollowsFocus(focus);
}

void kelMainWidget::SwitchWallModeB2A()
{
    SetPlaying(false);
    const int focus = mFocusIndex.load();
    if (focus < 0) {
        PublishMode(WallModeA, mModeState.load().transition);
        return;
    }
    // Wall A comes back with the camera on the focus item, which the render
    // thread has kept enlarged all along.
    mController->SetRenderParameter(kColumnPitch * float(focus / mRows), kRowPitch * float(focus % mRows),
                                    kFocusScale, 0.0f);
    PublishMode(WallModeB2A, 1.0f);
}

bool kelMainWidget::SwitchWallModeB2B(int index)
{
    const int focus = mFocusIndex.load();
    if (index < 0 || index >= mImageDrawers.size() || index == focus)
        return false;
    mPreviousFocusIndex.store(focus);
    mFocusIndex.store(index);
    PublishMode(WallModeB2B, 0.0f);
    KEL_INFO(QString("Focus item %1").arg(index));
    RequestDistinct(index);
    StripFollowsFocus(index);
    return true;
}

// Pages are not aligned to multiples of the page size.
void kelMainWidget::SwitchWallBPageForward()
{
    const int n = StripPageSize();
    const int first = mStripFirstIndex.load();
    if (first + n < mImageDrawers.size())
        mStripFirstIndex.store(first + n);
}

void kelMainWidget::SwitchWallBPageBackward()
{
    mStripFirstIndex.store(std::max(mStripFirstIndex.load() - StripPageSize(), 0));
}

void kelMainWidget::SetPlaying(bool playing)
{
    if (mPlaying.exchange(playing) != playing)
        KEL_INFO(playing ? "Slideshow started" : "Slideshow stopped");
}

void kelMainWidget::StepWallB(int delta)
{
    SetPlaying(false);
    SwitchWallModeB2B(mFocusIndex.load() + delta);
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
    const int f = mFocusIndex.load();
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
    const int mode = mModeState.load().mode;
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
    const int mode = mModeState.load().mode;
    if (mode == WallModeA) {
        if (h >= ObjectFirstItem) {
            SwitchWallAFocusImage(h - ObjectFirstItem);
        } else if (h >= ObjectBar) {
            mPressedObject.store(h);
        } else {
            // Empty space: the focus shrinks back and the drag starts at once.
            if (mFocusIndex.exchange(-1) >= 0)
                KEL_INFO("Focus item -1");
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
    const int mode = mModeState.load().mode;
    if (mode == WallModeA && !onBar && IsItem(mFocusIndex.load()))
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
    const int mode = mModeState.load().mode;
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
    if (mModeState.load().mode == WallModeB && mPlaying.load() && mPlayTime.isValid() &&
        mPlayTime.elapsed() > kSlideshowMs) {
        if (SwitchWallModeB2B(mFocusIndex.load() + 1))
            mPlayTime.start();
        else
            SetPlaying(false);
    }
}
