#ifndef KELGLWIDGET_H
#define KELGLWIDGET_H

#include <GL/glew.h>

#include <QGLWidget>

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

    kelGLRenderThread* GetRenderThread() const { return mRenderThread; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Never called: painting happens in the render thread only.
    void paintEvent(QPaintEvent*) override {}

private:
    kelGLRenderThread* mRenderThread;
};

#endif // KELGLWIDGET_H
