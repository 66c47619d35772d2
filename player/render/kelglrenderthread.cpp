/*
 * Owns the GL context's stay on the render thread: run makes it current, has the widget set itself
 * up, loops over resize, paint and swap, and finally moves the context back to the application's
 * thread. The context must have been moved to this thread before it starts. Sizes cross over under
 * a mutex, the stop request through an atomic flag that is read once per turn.
 */
#include "kelglrenderthread.h"

#include <QCoreApplication>

#include "kelglwidget.h"

kelGLRenderThread::kelGLRenderThread(kelGLWidget* widget)
    : QThread(nullptr), mWidget(widget), mStopRequested(false), mResizePending(false), mPendingSize(-1, -1)
{
    setObjectName("kelGLRenderThread");
}

kelGLRenderThread::~kelGLRenderThread()
{
    // A QThread must not be destroyed while it runs. The wait returns at once if the thread was
    // never started or has already ended.
    mStopRequested.store(true);
    wait();
}

void kelGLRenderThread::Resize(const QSize& size)
{
    std::lock_guard<std::mutex> lock(mResizeMutex);
    mPendingSize = size;
    mResizePending = true;
}

void kelGLRenderThread::stop()
{
    mStopRequested.store(true);
    wait();
}

bool kelGLRenderThread::TakePendingSize(QSize& size)
{
    std::lock_guard<std::mutex> lock(mResizeMutex);
    if (!mResizePending)
        return false;
    // Cleared under the lock that also covers the size, so a resize arriving just afterwards sets
    // the flag again and is applied on the next turn.
    mResizePending = false;
    size = mPendingSize;
    return true;
}

void kelGLRenderThread::run()
{
    kelLog::SetThreadName(objectName());
    mWidget->makeCurrent();
    const QString version = QString::fromLatin1(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    const QString vendor = QString::fromLatin1(reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
    KEL_INFO(QString("OpenGL Version: %1").arg(version));
    KEL_INFO(QString("OpenGL Vendor: %1").arg(vendor));

    if (!mWidget->InitializeGL()) {
        // Released before the move, and moved from here because an object can only be pushed out
        // of the thread it lives in, not pulled from another.
        mWidget->doneCurrent();
        mWidget->context()->moveToThread(QCoreApplication::instance()->thread());
        // Posted, not called from here: exit() only reaches event loops that
        // already run, and the GUI thread may not have entered its loop yet.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(-3); }, Qt::QueuedConnection);
        return;
    }
    while (!mStopRequested.load()) {
        QSize size;
        if (TakePendingSize(size))
            mWidget->ResizeGL(size.width(), size.height());
        if (mWidget->PaintFrame())
            mWidget->swapBuffers();
        // The sleep is added to the time the turn took: 10 ms of painting makes a turn of about 35
        // ms.
        msleep(25);
    }
    // Give the context back so that the GUI thread can release GL objects.
    mWidget->doneCurrent();
    mWidget->context()->moveToThread(QCoreApplication::instance()->thread());
}
