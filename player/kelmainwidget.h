#ifndef KELMAINWIDGET_H
#define KELMAINWIDGET_H

#include "kelglwidget.h"

// The player's only window: the picture wall. For now it sets up GL and
// paints the clear colour; the wall itself is added on top of this.
class kelMainWidget : public kelGLWidget
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelMainWidget)
public:
    explicit kelMainWidget(QWidget* parent = nullptr);
    ~kelMainWidget() override;

    bool InitializeGL() override;
    void PaintGL() override;
    void ResizeGL(int width, int height) override;

private:
    float mAspect;
    float mViewWidth;
    float mViewHeight;
};

#endif // KELMAINWIDGET_H
