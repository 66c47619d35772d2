#ifndef KELGLTESTWINDOW_H
#define KELGLTESTWINDOW_H

#include <GL/glew.h>

#include <QColor>
#include <QGLWidget>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSize>
#include <functional>

// A real GL window for tests: a QGLWidget shown on the test display (Xvfb),
// its context current in the test thread, and the GL state set up exactly as
// the player's InitializeGL does (EXP2 fog with the density of the build
// profile in force, fog coordinates from glFogCoord, depth test LEQUAL, clear
// colour 0.1 grey, ...). Tests draw into the back buffer and read it back;
// nothing is ever swapped, so no paint or resize event can disturb a frame.
//
// Use one window per test program, made in initTestCase and deleted in
// cleanupTestCase: drawers keep their textures (and the image drawers' shared
// agent keeps the video mark's texture for the whole process) in the context
// of the window that was current when they first drew.
//
// Typical use:
//     kelGLTestWindow window(QSize(240, 300));
//     QVERIFY(window.IsReady());
//     window.SetOrtho(-1.2, 1.2, -2.1, 0.9);   // 100 pixels per scene unit
//     window.Clear();
//     drawer.DrawImage(GL_RENDER, ...);
//     QColor c = window.SceneColor(0.4, 0.3);   // colour at a scene point
//     QList<kelGLTestWindow::Hit> hits = window.Pick(window.ToWindow(0, 0),
//         [&] { glLoadName(10); drawer.DrawImage(GL_SELECT, ...); });
class kelGLTestWindow : public QGLWidget
{
public:
    struct Hit
    {
        QList<GLuint> names; // the name stack at the hit, bottom first
        GLuint zMin = 0;
        GLuint zMax = 0;
    };

    explicit kelGLTestWindow(const QSize& size = QSize(320, 240));
    ~kelGLTestWindow() override;

    // True once the window is exposed, GLEW is initialised and the GL 1.4
    // entry points the drawers need exist.
    bool IsReady() const { return mReady; }
    QSize PixelSize() const { return mPixelSize; }

    // Makes the context current and applies the player's GL set-up again, with
    // the fog density of kelBuildProfile::Current(): call it after switching
    // the profile with SetCurrentForTest.
    void SetUpGL();
    void MakeCurrent() { makeCurrent(); }

    // Projection: identity modelview afterwards, viewport = whole window.
    void SetOrtho(double left, double right, double bottom, double top, double nearPlane = -10, double farPlane = 10);
    // An orthographic view with square pixels: centre of the window at centre,
    // pixelsPerUnit window pixels per scene unit.
    void SetOrthoAround(const QPointF& centre, double pixelsPerUnit);
    // As the player's P(f): gluPerspective(fovy, aspect of the window, near, far).
    void SetPerspective(double fovy, double nearPlane = 0.001, double farPlane = 1000);

    // Clears colour, depth and stencil as a frame of the player does.
    void Clear();

    // Reading back (after glFinish) from the back buffer. Window pixels have
    // their origin at the top-left, like QImage.
    QImage Grab();
    QColor PixelAt(const QPoint& windowPixel);
    // Projects a scene point with the current projection and modelview.
    QPoint ToWindow(double x, double y, double z = 0) const;
    QColor SceneColor(double x, double y, double z = 0) { return PixelAt(ToWindow(x, y, z)); }
    // The scene point (in the plane z = planeZ of the current modelview) seen
    // at the centre of a window pixel: the inverse of ToWindow.
    QPointF ToScene(const QPoint& windowPixel, double planeZ = 0) const;

    // Selection-mode pick at a window pixel (1 x 1 pick region) with the
    // current projection: draw() is called in GL_SELECT mode with an empty
    // name stack and name 0 pushed, so it sets names with glLoadName.
    QList<Hit> Pick(const QPoint& windowPixel, const std::function<void()>& draw, int bufferSize = 4096);
    // Name at the top of the stack of the nearest hit, or -1 for no hit.
    static long NearestName(const QList<Hit>& hits);

    // Helpers for checks.
    static double Grey(const QColor& colour) { return (colour.redF() + colour.greenF() + colour.blueF()) / 3; }
    // True when every channel is within tolerance (0..1 scale) of expected.
    static bool Near(const QColor& actual, double r, double g, double b, double tolerance = 2.5 / 255);
    static QString Describe(const QColor& colour);

    // A picture with one clear colour per quadrant, to tell up from down and
    // left from right: red top-left, green top-right, blue bottom-left,
    // yellow bottom-right.
    static QImage QuadrantPicture(const QSize& size);

protected:
    // Painting and resizing happen only on the tests' request.
    void paintEvent(QPaintEvent*) override {}
    void resizeEvent(QResizeEvent*) override {}

private:
    QSize mPixelSize;
    bool mReady;
};

#endif // KELGLTESTWINDOW_H
