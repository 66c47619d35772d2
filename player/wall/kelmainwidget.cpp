#include "kelmainwidget.h"

#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimerEvent>
#include <QWheelEvent>
#include <QWindow>
#include <limits>

#include "kelbarpainter.h"
#include "kelglrenderthread.h"
#include "kelimagedrawer.h"
#include "kelinteractivecontroller.h"
#include "kelmediainfo.h"
#include "kelmedialoader.h"
#include "kelmusicplayer.h"
#include "kelopeninghours.h"
#include "kelparameter.h"
#include "kelscreensaver.h"
#include "kelscreensaverinhibitor.h"
#include "kelwalllayout.h"

namespace {
const int kInputTimerMs = 20;
} // namespace

kelMainWidget::kelMainWidget(QWidget* parent)
    : kelGLWidget(parent), mBarPainter(nullptr), mRows(3),
      mHandOver(WallModeA, kelFrameHandOver::Inputs{-1, -1, 0}, RenderParameter{0, 0, 0, 0}), mController(nullptr),
      mTimerId(0), mScreenSaverInhibitor(nullptr), mTurn(kelMediaLoader::GetParameter()->GetRotation()),
      mOpeningHours(nullptr), mSwallowRelease(false)
{
    QList<kelMediaInfo*> items;
    kelMediaLoader::GetMediaInfoList(items);
    for (int i = 0; i < items.size(); ++i)
        mImageDrawers.append(new kelImageDrawer(this, items[i], i));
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
        kelWallPainter::Setup{mImageDrawers, mBarPainter, mRows, hideCursor, parameter->GetHideCloseButton(), mTurn},
        mHandOver, mSharedPick));
    kelSlideshow::Settings show;
    show.intervalMs = qint64(parameter->GetSlideshowSeconds()) * 1000;
    show.loop = parameter->GetSlideshowLoop();
    show.idleMs = qint64(parameter->GetIdleSlideshowSeconds()) * 1000;
    const bool idleCursor = parameter->GetCursorMode() == kelParameter::CursorHiddenWhenIdle;
    kelWallVideo::Setup video;
    video.sound = parameter->GetVideoSound();
    video.maxSeconds = parameter->GetVideoMaxSeconds();
    video.music = kelMediaLoader::Instance() ? kelMediaLoader::Instance()->GetMusicPlayer() : nullptr;
    mNavigator.reset(new kelWallNavigator(kelWallNavigator::Setup{mImageDrawers, mController, mRows, show, idleCursor,
                                                                  video},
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
    connect(kelMediaLoader::Instance(), &kelMediaLoader::OnItemsChanged, this, &kelMainWidget::DoItemsChanged);
    kelMediaLoader::Start();
    // Called in the render thread as the first frame is swapped.
    connect(GetRenderThread(), &kelGLRenderThread::OnFirstFrame, &kelMediaLoader::FirstFrameShown);
    mController->ZoomTo(kOpeningScale);
    // A kiosk wall must not blank while it is watched.
    mScreenSaverInhibitor = new kelScreenSaverInhibitor;
    KEL_INFO(QString("Wall of %1 items in %2 rows").arg(count).arg(mRows));
    if (mTurn.GetDegrees() != 0)
        KEL_INFO(QString("The wall is drawn turned %1 degrees clockwise").arg(mTurn.GetDegrees()));
    // A player killed while the hours had the display off left it so.
    kelDisplayPower::RestoreLeftOff();
    // Last: a wall that starts outside its hours goes dark at once.
    if (!parameter->GetSchedule().IsAlwaysOpen()) {
        mOpeningHours = new kelOpeningHours(parameter->GetSchedule(), parameter->GetIdleSlideshowSeconds(),
                                            kelOpeningHours::Clock(), this);
        connect(mOpeningHours, &kelOpeningHours::OnDarkChanged, this, &kelMainWidget::DoDarkChanged);
        mOpeningHours->Start();
    }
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
    for (const Retired& retired : mRetired)
        delete retired.drawer;
    mRetired.clear();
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

// Outside the opening hours the wall is black, silent and still: the music
// holds its place, a running slideshow its picture, and the screen may sleep.
void kelMainWidget::DoDarkChanged(bool dark)
{
    if (!dark)
        mDisplayPower.SwitchOn();
    mHandOver.SetDark(dark);
    // The music is held before a film stops, so that the film's end does not
    // bring it back for a moment.
    if (kelMediaLoader* loader = kelMediaLoader::Instance())
        if (kelMusicPlayer* music = loader->GetMusicPlayer())
            music->SetPaused(dark);
    mNavigator->SetDark(dark);
    kelScreenSaver::SetActive(dark);
    if (dark) {
        delete mScreenSaverInhibitor;
        mScreenSaverInhibitor = nullptr;
        mDisplayPower.SwitchOff();
    } else if (!mScreenSaverInhibitor) {
        mScreenSaverInhibitor = new kelScreenSaverInhibitor;
    }
}

bool kelMainWidget::WakesOnly()
{
    if (!mOpeningHours || !mOpeningHours->NoteInput())
        return false;
    mNavigator->NoteWake();
    return true;
}

void kelMainWidget::DoItemsChanged(const QList<kelMediaInfo*>& added, const QList<kelMediaInfo*>& removed)
{
    QHash<kelMediaInfo*, kelImageDrawer*> byItem;
    for (kelImageDrawer* drawer : mImageDrawers)
        byItem.insert(drawer->GetMediaInfo(), drawer);
    const QList<kelMediaInfo*> items = kelMediaLoader::Instance()->GetItems();
    QList<kelImageDrawer*> drawers;
    for (int i = 0; i < items.size(); ++i) {
        kelImageDrawer* drawer = byItem.value(items[i]);
        drawers.append(drawer ? drawer : new kelImageDrawer(this, items[i], i));
    }
    mImageDrawers = drawers;
    mNavigator->ReplaceItems(drawers, added.size());
    // The list just published is the first without them.
    const int version = mHandOver.GetItemsVersion();
    for (kelMediaInfo* item : removed)
        mRetired.append(Retired{byItem.value(item), item, version});
    KEL_INFO(QString("Wall of %1 items in %2 rows").arg(drawers.size()).arg(mRows));
}

void kelMainWidget::FreeRetired()
{
    if (mRetired.isEmpty())
        return;
    const int taken = mHandOver.GetTakenItemsVersion();
    QList<kelMediaInfo*> items;
    for (int i = 0; i < mRetired.size();) {
        const Retired retired = mRetired[i];
        if (retired.version > taken) {
            ++i;
            continue;
        }
        // The render thread deleted its textures when it took the list; a
        // drawer that still names one was never let go there, and waits for
        // the end, when its context is current here.
        kelImageDrawer* drawer = retired.drawer;
        if (drawer && (drawer->GetThumbnailTextureName() || drawer->GetDistinctTextureName() ||
                       drawer->GetTextTextureName())) {
            KEL_WARN(QString("A drawer that left the wall still has textures; kept until the end."));
            mRetired[i].version = std::numeric_limits<int>::max();
            ++i;
            continue;
        }
        delete drawer;
        items.append(retired.item);
        mRetired.removeAt(i);
    }
    if (!items.isEmpty())
        if (kelMediaLoader* loader = kelMediaLoader::Instance())
            loader->LetGo(items);
}

void kelMainWidget::keyPressEvent(QKeyEvent* event)
{
    if (WakesOnly())
        return;
    mNavigator->KeyPress(event->key());
}

void kelMainWidget::keyReleaseEvent(QKeyEvent*) {}

QPoint kelMainWidget::DevicePoint(const QMouseEvent* event) const
{
    const qreal ratio = devicePixelRatioF();
    const QPoint device(qRound(event->localPos().x() * ratio), qRound(event->localPos().y() * ratio));
    return mTurn.ToLogical(device, DeviceSize());
}

QSize kelMainWidget::DeviceSize() const
{
    const qreal ratio = devicePixelRatioF();
    return QSize(qRound(width() * ratio), qRound(height() * ratio));
}

void kelMainWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (WakesOnly())
        return;
    mNavigator->Move(DevicePoint(event));
}

// A touch arrives as a mouse event that Qt synthesised.
void kelMainWidget::mousePressEvent(QMouseEvent* event)
{
    mSwallowRelease = WakesOnly();
    if (mSwallowRelease)
        return;
    mNavigator->Press(DevicePoint(event), event->source() != Qt::MouseEventNotSynthesized);
}

void kelMainWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (mSwallowRelease || WakesOnly()) {
        mSwallowRelease = false;
        return;
    }
    mNavigator->Release(DevicePoint(event), mTurn.LogicalSize(DeviceSize()).width());
}

void kelMainWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (WakesOnly())
        return;
    mNavigator->DoubleClick(DevicePoint(event));
}

void kelMainWidget::wheelEvent(QWheelEvent* event)
{
    if (WakesOnly())
        return;
    mNavigator->Wheel(event->angleDelta().y());
}

void kelMainWidget::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != mTimerId) {
        kelGLWidget::timerEvent(event);
        return;
    }
    mNavigator->Tick();
    FreeRetired();
}
