#include "kelmainwidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimerEvent>
#include <QWheelEvent>
#include <QWindow>

#include "kelbarpainter.h"
#include "kelimagedrawer.h"
#include "kelinteractivecontroller.h"
#include "kelmediainfo.h"
#include "kelmedialoader.h"
#include "kelparameter.h"
#include "kelscreensaverinhibitor.h"
#include "kelwalllayout.h"

namespace {
const int kInputTimerMs = 20;
} // namespace

kelMainWidget::kelMainWidget(QWidget* parent)
    : kelGLWidget(parent), mBarPainter(nullptr), mRows(3),
      mHandOver(WallModeA, kelFrameHandOver::Inputs{-1, -1, 0}, RenderParameter{0, 0, 0, 0}), mController(nullptr),
      mTimerId(0), mScreenSaverInhibitor(nullptr)
{
    kelMediaLoader::GetMediaInfoList(mMediaInfoList);
    for (int i = 0; i < mMediaInfoList.size(); ++i)
        mImageDrawers.append(new kelImageDrawer(this, mMediaInfoList[i], i));
    mBarPainter = new kelBarPainter(this);

    const kelParameter* parameter = kelMediaLoader::GetParameter();
    mRows = qBound(1, parameter->GetThumbnailRowCount(), 4);
    const int count = mImageDrawers.size();
    const int columns = (count + mRows - 1) / mRows;
    mHandOver.SetRenderParameter(RenderParameter{kStartX, MiddleHeight(mRows), kStartScale, 0.0f});
    mController = new kelInteractiveController(kStartX, MiddleHeight(mRows), kStartScale, 0.0f, 0.0f,
                                               float(columns - 1) * kColumnPitch);

    const bool hideCursor = parameter->GetHideCursor();
    mPainter.reset(new kelWallPainter(
        kelWallPainter::Setup{mImageDrawers, mBarPainter, mRows, hideCursor, parameter->GetHideCloseButton()},
        mHandOver, mSharedPick));
    kelSlideshow::Settings show;
    show.intervalMs = qint64(parameter->GetSlideshowSeconds()) * 1000;
    show.loop = parameter->GetSlideshowLoop();
    show.idleMs = qint64(parameter->GetIdleSlideshowSeconds()) * 1000;
    const bool idleCursor = parameter->GetCursorMode() == kelParameter::CursorHiddenWhenIdle;
    mNavigator.reset(new kelWallNavigator(kelWallNavigator::Setup{mImageDrawers, mController, mRows, show, idleCursor},
                                          mHandOver, mSharedPick));

    connect(mController, &kelInteractiveController::OnRenderParameterModified, this,
            &kelMainWidget::DoRenderParameterModified);
    // The painter lets pictures go in the render thread; the navigator asks
    // for the focus again in this one.
    connect(mPainter.data(), &kelWallPainter::OnDistinctReleased, mNavigator.data(),
            &kelWallNavigator::DoDistinctReleased, Qt::QueuedConnection);
    connect(mNavigator.data(), &kelWallNavigator::OnCloseRequested, this, &QWidget::close);
    connect(mNavigator.data(), &kelWallNavigator::OnCursorHidden, this, [this](bool hidden) {
        if (hidden)
            setCursor(Qt::BlankCursor);
        else
            unsetCursor();
    });

    setMouseTracking(true);
    if (hideCursor)
        setCursor(Qt::BlankCursor);
    mTimerId = startTimer(kInputTimerMs, Qt::PreciseTimer);
    kelMediaLoader::Start();
    mController->ZoomTo(kOpeningScale);
    // A kiosk wall must not blank while it is watched.
    mScreenSaverInhibitor = new kelScreenSaverInhibitor;
    KEL_INFO(QString("Wall of %1 items in %2 rows").arg(count).arg(mRows));
}

// After the render thread has ended.
kelMainWidget::~kelMainWidget()
{
    // Normally stopped already by the entry point; GL must never run in two threads.
    StopRender();
    delete mScreenSaverInhibitor;
    if (mTimerId != 0)
        killTimer(mTimerId);
    kelMediaLoader::Stop();
    makeCurrent();
    mNavigator.reset();
    mPainter.reset();
    delete mController;
    delete mBarPainter;
    qDeleteAll(mImageDrawers);
    mImageDrawers.clear();
    doneCurrent();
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
// The render thread's hooks

bool kelMainWidget::InitializeGL()
{
    return mPainter->InitializeGL();
}

void kelMainWidget::ResizeGL(int width, int height)
{
    mPainter->ResizeGL(width, height);
}

void kelMainWidget::PaintGL()
{
    mPainter->PaintGL();
}

bool kelMainWidget::PaintFrame()
{
    return mPainter->PaintFrame([this] { return TakeRedrawRequest(); });
}

void kelMainWidget::GetWallBThumbnailPaintParameter(float& left, float& right, float& size, int& count) const
{
    const kelWallLayout::Strip strip =
        kelWallLayout(mSharedPick.GetViewWidth(), mSharedPick.GetViewHeight()).GetStrip();
    left = strip.left;
    right = strip.right;
    size = strip.size;
    count = strip.count;
}

// ---------------------------------------------------------------------------
// Input, handed to the navigator

void kelMainWidget::DoRenderParameterModified(GLfloat pX, GLfloat pY, GLfloat pScale, GLfloat pRotate)
{
    mNavigator->DoRenderParameterModified(pX, pY, pScale, pRotate);
}

void kelMainWidget::keyPressEvent(QKeyEvent* event)
{
    mNavigator->KeyPress(event->key());
}

void kelMainWidget::keyReleaseEvent(QKeyEvent*) {}

QPoint kelMainWidget::DevicePoint(const QMouseEvent* event) const
{
    const qreal ratio = devicePixelRatioF();
    return QPoint(qRound(event->localPos().x() * ratio), qRound(event->localPos().y() * ratio));
}

void kelMainWidget::mouseMoveEvent(QMouseEvent* event)
{
    mNavigator->Move(DevicePoint(event));
}

// A touch arrives as a mouse event that Qt synthesised.
void kelMainWidget::mousePressEvent(QMouseEvent* event)
{
    mNavigator->Press(DevicePoint(event), event->source() != Qt::MouseEventNotSynthesized);
}

void kelMainWidget::mouseReleaseEvent(QMouseEvent* event)
{
    mNavigator->Release(DevicePoint(event), qRound(width() * devicePixelRatioF()));
}

void kelMainWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    mNavigator->DoubleClick(DevicePoint(event));
}

void kelMainWidget::wheelEvent(QWheelEvent* event)
{
    mNavigator->Wheel(event->angleDelta().y());
}

void kelMainWidget::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != mTimerId) {
        kelGLWidget::timerEvent(event);
        return;
    }
    mNavigator->Tick();
}
