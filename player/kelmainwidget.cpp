#include "kelmainwidget.h"

#include "kelbuildprofile.h"
#include "kelmedialoader.h"

namespace {
// 2 × tan(25° with π taken as 3.14): the visible height at distance 1 under
// the scene's 50-degree vertical field of view.
const float kViewHeight = 0.9320768f;
} // namespace

kelMainWidget::kelMainWidget(QWidget* parent)
    : kelGLWidget(parent), mAspect(1.0f), mViewWidth(kViewHeight), mViewHeight(kViewHeight)
{
    kelMediaLoader::Start();
}

kelMainWidget::~kelMainWidget()
{
    kelMediaLoader::Stop();
}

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
    return true;
}

void kelMainWidget::ResizeGL(int width, int height)
{
    // A window manager may hand out a zero height for a moment.
    mAspect = float(width) / float(qMax(height, 1));
    glViewport(0, 0, width, height);
    mViewHeight = kViewHeight;
    mViewWidth = mAspect * mViewHeight;
}

void kelMainWidget::PaintGL()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}
