#ifndef KELGLWIDGET_H
#define KELGLWIDGET_H

#include <GL/glew.h>

#include <QGLWidget>
#include <atomic>

#include "kellog.h"

class kelGLRenderThread;

// An OpenGL widget whose GL work all runs in its own render thread. The GUI
// thread never touches the context while that thread runs: updates are off
// (no paint events), buffers are not swapped automatically, and resize events
// are handed to the thread instead of the base class (which would make the
// context current here and call its own hooks).
class kelGLWidget : public QGLWidget
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelGLWidget)
public:
    explicit kelGLWidget(QWidget* parent);
    ~kelGLWidget() override;

    // GUI thread. Start once, after the widget was shown.
    void StartRender();
    // GUI thread. Ends the render loop and waits for it; at once if not running.
    void StopRender();

    // Render thread, context current.
    virtual bool InitializeGL() = 0;
    virtual void PaintGL() = 0;
    virtual void ResizeGL(int width, int height) = 0;
    // Render thread, context current: one turn of the render loop. Returns
    // whether it painted a new frame into the back buffer; only then are the
    // buffers swapped, so a frame that would look like the one on screen may
    // leave it there. Paints every time unless a subclass knows better.
    virtual bool PaintFrame();

    // Any thread: the next turn paints, whatever the subclass would skip
    // (the window's contents were lost or its size changed).
    void RequestRedraw() { mRedrawRequested.store(true); }

    kelGLRenderThread* GetRenderThread() const { return mRenderThread; }

protected:
    // Render thread: whether a redraw was asked for since the last call.
    bool TakeRedrawRequest() { return mRedrawRequested.exchange(false); }

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Never called: painting happens in the render thread only.
    void paintEvent(QPaintEvent*) override {}

private:
    kelGLRenderThread* mRenderThread;
    std::atomic<bool> mRedrawRequested;
    bool mWatchingWindow; // GUI thread: the window's expose events reach eventFilter
};

#endif // KELGLWIDGET_H
