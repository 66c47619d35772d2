/*
 * Opens an unswapped GL window, sets up the player's GL state and lets a test draw into the back
 * buffer and check the result by pixel, by scene point or by name. The constructor must get a
 * current context and load GLEW before SetUpGL may run. The projection setters and the conversions
 * between window and scene share no fields beyond the pixel size: they go through GL's current
 * matrices and viewport. Window rows count from the top and GL rows from the bottom, so the
 * methods that cross between them flip y.
 */
#include "kelgltestwindow.h"
#include "kelmainwidget.h"

#include <GL/glu.h>

#include <QPainter>
#include <QTest>
#include <cmath>
#include <vector>

#include "kelbuildprofile.h"

kelGLTestWindow::kelGLTestWindow(const QSize& size) : QGLWidget(), mPixelSize(size), mReady(false)
{
    setAutoBufferSwap(false);
    setFixedSize(size);
    show();
    // On a timeout mReady stays false and no GL call has been made, so a test has to ask IsReady
    // first.
    if (!QTest::qWaitForWindowExposed(this, 10000))
        return;
    makeCurrent();
    // glFogCoordf and glBlendColor are function pointers that GLEW fills in, which needs the
    // current context made above; they stay null where the driver lacks them.
    if (glewInit() != GLEW_OK || !glFogCoordf || !glBlendColor)
        return;
    mReady = true;
    SetUpGL();
}

kelGLTestWindow::~kelGLTestWindow()
{
    makeCurrent();
}

void kelGLTestWindow::SetUpGL()
{
    makeCurrent();
    // The player's InitializeGL, step by step.
    kelMainWidget::ApplyGLState();

    glViewport(0, 0, mPixelSize.width(), mPixelSize.height());
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
}

void kelGLTestWindow::SetOrtho(double left, double right, double bottom, double top, double nearPlane, double farPlane)
{
    glViewport(0, 0, mPixelSize.width(), mPixelSize.height());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(left, right, bottom, top, nearPlane, farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void kelGLTestWindow::SetOrthoAround(const QPointF& centre, double pixelsPerUnit)
{
    // A 240 x 300 window at 100 pixels per unit spans 1.2 units either side of the centre and 1.5
    // above and below; around (0, -0.6) that is -1.2..1.2 by -2.1..0.9.
    const double halfWidth = mPixelSize.width() / pixelsPerUnit / 2;
    const double halfHeight = mPixelSize.height() / pixelsPerUnit / 2;
    SetOrtho(centre.x() - halfWidth, centre.x() + halfWidth, centre.y() - halfHeight, centre.y() + halfHeight);
}

void kelGLTestWindow::SetPerspective(double fovy, double nearPlane, double farPlane)
{
    glViewport(0, 0, mPixelSize.width(), mPixelSize.height());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fovy, double(mPixelSize.width()) / mPixelSize.height(), nearPlane, farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void kelGLTestWindow::Clear()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

QImage kelGLTestWindow::Grab()
{
    glFinish();
    QImage image(mPixelSize, QImage::Format_RGBA8888);
    // Rows are read without padding, which fits the image: four bytes per pixel keep its rows
    // 32-bit aligned.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, mPixelSize.width(), mPixelSize.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    // GL's first row is the bottom one.
    return image.mirrored(false, true);
}

QColor kelGLTestWindow::PixelAt(const QPoint& windowPixel)
{
    // The invalid colour returned for a pixel outside the window fails every Near check.
    if (!QRect(QPoint(0, 0), mPixelSize).contains(windowPixel))
        return QColor();
    glFinish();
    GLubyte rgba[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    // In a window 300 pixels high, row 0 at the top is GL row 299.
    glReadPixels(windowPixel.x(), mPixelSize.height() - 1 - windowPixel.y(), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return QColor(rgba[0], rgba[1], rgba[2]);
}

QPoint kelGLTestWindow::ToWindow(double x, double y, double z) const
{
    GLdouble modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble wx = 0, wy = 0, wz = 0;
    gluProject(x, y, z, modelview, projection, viewport, &wx, &wy, &wz);
    // Window coordinate i + 0.5 is the centre of pixel i.
    return QPoint(int(std::floor(wx)), mPixelSize.height() - 1 - int(std::floor(wy)));
}

QPointF kelGLTestWindow::ToScene(const QPoint& windowPixel, double planeZ) const
{
    GLdouble modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The half pixel aims at the pixel's centre: the top row of a 300 pixel high window is at
    // 299.5.
    const double wx = windowPixel.x() + 0.5, wy = mPixelSize.height() - windowPixel.y() - 0.5;
    // Intersect the ray through the pixel centre with the plane.
    GLdouble nx, ny, nz, fx, fy, fz;
    gluUnProject(wx, wy, 0, modelview, projection, viewport, &nx, &ny, &nz);
    gluUnProject(wx, wy, 1, modelview, projection, viewport, &fx, &fy, &fz);
    const double dz = fz - nz;
    // t runs from 0 on the near plane to 1 on the far plane; a ray parallel to the plane keeps the
    // near point.
    const double t = std::abs(dz) < 1e-12 ? 0 : (planeZ - nz) / dz;
    return QPointF(nx + t * (fx - nx), ny + t * (fy - ny));
}

QList<kelGLTestWindow::Hit> kelGLTestWindow::Pick(const QPoint& windowPixel, const std::function<void()>& draw,
                                                  int bufferSize)
{
    std::vector<GLuint> buffer(size_t(bufferSize), 0);
    GLint viewport[4];
    GLdouble projection[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);

    // GL wants the buffer before it enters selection mode, and it ignores the name stack calls
    // outside that mode.
    glSelectBuffer(bufferSize, buffer.data());
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(0);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The pick matrix has to stand to the left of the projection, so the saved projection is
    // multiplied in after it.
    gluPickMatrix(windowPixel.x() + 0.5, mPixelSize.height() - windowPixel.y() - 0.5, 1, 1, viewport);
    glMultMatrixd(projection);
    glMatrixMode(GL_MODELVIEW);
    draw();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // Leaving selection mode returns the number of hits, or a negative number when the buffer
    // overflowed; the loop then adds nothing.
    const GLint count = glRenderMode(GL_RENDER);

    QList<Hit> hits;
    size_t at = 0;
    for (GLint i = 0; i < count && at + 3 <= buffer.size(); ++i) {
        Hit hit;
        // A hit record is the number of names, the two depths, then the names. With one name it
        // takes four entries, so the next record starts at index 4.
        const GLuint names = buffer[at];
        hit.zMin = buffer[at + 1];
        hit.zMax = buffer[at + 2];
        at += 3;
        for (GLuint n = 0; n < names && at < buffer.size(); ++n)
            hit.names.append(buffer[at++]);
        hits.append(hit);
    }
    return hits;
}

long kelGLTestWindow::NearestName(const QList<Hit>& hits)
{
    long name = -1;
    GLuint nearest = 0xffffffffu;
    for (const Hit& hit : hits) {
        // At equal depth the later hit wins, as a later drawing does under the LEQUAL depth test.
        if (!hit.names.isEmpty() && hit.zMin <= nearest) {
            nearest = hit.zMin;
            name = long(hit.names.last());
        }
    }
    return name;
}

bool kelGLTestWindow::Near(const QColor& actual, double r, double g, double b, double tolerance)
{
    return actual.isValid() && std::abs(actual.redF() - r) <= tolerance && std::abs(actual.greenF() - g) <= tolerance &&
           std::abs(actual.blueF() - b) <= tolerance;
}

QString kelGLTestWindow::Describe(const QColor& colour)
{
    return QString("(%1, %2, %3)")
        .arg(colour.redF(), 0, 'f', 4)
        .arg(colour.greenF(), 0, 'f', 4)
        .arg(colour.blueF(), 0, 'f', 4);
}

QImage kelGLTestWindow::QuadrantPicture(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    const int w = size.width(), h = size.height();
    QPainter painter(&image);
    // The right and bottom parts take the odd pixel: a width of 5 splits into 2 and 3. All pixels
    // must be painted, since a new QImage is uninitialised.
    painter.fillRect(0, 0, w / 2, h / 2, QColor(255, 0, 0));
    painter.fillRect(w / 2, 0, w - w / 2, h / 2, QColor(0, 255, 0));
    painter.fillRect(0, h / 2, w / 2, h - h / 2, QColor(0, 0, 255));
    painter.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, QColor(255, 255, 0));
    return image;
}
