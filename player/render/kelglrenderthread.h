#ifndef KELGLRENDERTHREAD_H
#define KELGLRENDERTHREAD_H

#include <QSize>
#include <QThread>
#include <atomic>
#include <mutex>

#include "kellog.h"

class kelGLWidget;

// The render thread itself (run); Resize and stop are called from the GUI thread.
//
// Runs every GL call of the player: set-up once, then per frame apply a
// pending resize, paint, swap and sleep 25 ms, until asked to stop.
class kelGLRenderThread : public QThread
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelGLRenderThread)
public:
    explicit kelGLRenderThread(kelGLWidget* widget);
    ~kelGLRenderThread() override;

    // GUI thread. Several resizes between two frames: the last one is applied once.
    void Resize(const QSize& size);
    // GUI thread. Ends the loop after the frame in progress and waits for it.
    void stop();

protected:
    void run() override;

private:
    // Render thread: takes the pending size if there is one.
    bool TakePendingSize(QSize& size);

    kelGLWidget* mWidget;
    std::atomic<bool> mStopRequested;
    // The resize hand-over: size and flag change together under the mutex.
    // A standard mutex, so that the thread sanitizer sees the hand-over.
    std::mutex mResizeMutex;
    bool mResizePending;
    QSize mPendingSize;
};

#endif // KELGLRENDERTHREAD_H
