#include "kelglwidget.h"

#include <QResizeEvent>

#include "kelglrenderthread.h"

kelGLWidget::kelGLWidget(QWidget* parent) : QGLWidget(parent), mRenderThread(nullptr)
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

// The viewport covers the window's device pixels, which on a scaled screen
// are more than its logical size.
void kelGLWidget::resizeEvent(QResizeEvent* event)
{
    mRenderThread->Resize(event->size() * devicePixelRatioF());
}

void kelGLWidget::closeEvent(QCloseEvent* event)
{
    mRenderThread->stop();
    QWidget::closeEvent(event);
}
