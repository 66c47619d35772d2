#include "kelglwidget.h"

#include <QResizeEvent>
#include <QWindow>

#include "kelglrenderthread.h"

kelGLWidget::kelGLWidget(QWidget* parent)
    : QGLWidget(parent), mRenderThread(nullptr), mRedrawRequested(true), mWatchingWindow(false)
{
    setAutoBufferSwap(false);
    setUpdatesEnabled(false);
    mRenderThread = new kelGLRenderThread(this);
}

kelGLWidget::~kelGLWidget()
{
    delete mRenderThread;
}

void kelGLWidget::StartRender()
{
    // The context may have been made current here while the window was
    // shown; hand it to the render thread, which alone may use it from now on.
    doneCurrent();
    context()->moveToThread(mRenderThread);
    mRenderThread->start(QThread::InheritPriority);
}

void kelGLWidget::StopRender()
{
    mRenderThread->stop();
}

bool kelGLWidget::PaintFrame()
{
    TakeRedrawRequest();
    PaintGL();
    return true;
}

// Updates are off, so the widget never hears that the window system lost the
// window's contents (another window lay over it, the screen was blanked);
// the window itself does, by an expose event.
bool kelGLWidget::event(QEvent* event)
{
    if (event->type() == QEvent::Show && !mWatchingWindow && windowHandle() != nullptr) {
        windowHandle()->installEventFilter(this);
        mWatchingWindow = true;
    }
    return QGLWidget::event(event);
}

bool kelGLWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched == windowHandle())
        RequestRedraw();
    return QGLWidget::eventFilter(watched, event);
}

// The viewport covers the window's device pixels, which on a scaled screen
// are more than its logical size.
void kelGLWidget::resizeEvent(QResizeEvent* event)
{
    mRenderThread->Resize(event->size() * devicePixelRatioF());
    RequestRedraw();
}

void kelGLWidget::closeEvent(QCloseEvent* event)
{
    mRenderThread->stop();
    QWidget::closeEvent(event);
}
