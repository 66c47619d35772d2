#ifndef KELBASEDRAWER_H
#define KELBASEDRAWER_H

#include <GL/glew.h>

#include <QImage>
#include <QObject>
#include <QSize>

#include "kellog.h"

class QGLWidget;

// Base of the drawers. Textures are made in two stages: CreateTexture turns a
// picture into a power-of-two, 32-bit ARGB, bottom-row-first texture image in
// a loader thread (no GL); BindTexture uploads such an image in the render
// thread.
class kelBaseDrawer : public QObject
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelBaseDrawer)
public:
    explicit kelBaseDrawer(QGLWidget* widget);

    // Render thread, context current. Uploads a 32-bit ARGB image as a new
    // mipmapped 2-D texture and leaves it bound. First stored row -> t = 0.
    // Minified with kelRendererChoices::MinFilter().
    static GLuint BindTexture(const QImage& image);

    // Any thread. Fits the picture into box (aspect kept, up or down), writes
    // the fitted size to fittedSize and returns the picture stretched to the
    // power-of-two sides of the fitted size, as ARGB32 (premultiplied unless it
    // already was plain ARGB32), flipped top to bottom.
    static QImage CreateTexture(QImage& image, QSize box, QSize& fittedSize);

    // Steps 2 to 5 of CreateTexture for a fitted size that the caller already
    // knows: a picture decoded at reduced size is smaller than the original,
    // but its fitted size must be that of the original.
    static QImage StretchTexture(const QImage& picture, const QSize& fittedSize);

    // The pieces of CreateTexture, for callers that decode at reduced size.
    static QSize FitSize(const QSize& imageSize, const QSize& box);
    static int RoundUpPowerOfTwo(int value);
    static QSize TextureSize(const QSize& fittedSize);

    // Any thread. The image in a format BindTexture uploads as it is: ARGB32
    // stays, premultiplied ARGB32 stays, anything else becomes premultiplied.
    static QImage ToARGB32(const QImage& image);

protected:
    QGLWidget* mGLWidget;
};

#endif // KELBASEDRAWER_H
