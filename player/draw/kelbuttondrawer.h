#ifndef KELBUTTONDRAWER_H
#define KELBUTTONDRAWER_H

#include <GL/glew.h>

#include <QImage>
#include <QList>
#include <QSizeF>

#include "kelbasedrawer.h"

// One on-screen button: a horizontal strip of equally wide pictures, one per
// state, cut apart at construction. A state's texture is uploaded the first
// time that state is drawn. The drawer gives states no meaning; the caller
// picks the state, the colour (whose alpha the quad takes) and the blending.
//
// Constructor: GUI thread, no GL. DrawButton: render thread. Destructor: with
// a GL context current (it deletes the textures).
class kelButtonDrawer : public kelBaseDrawer
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelButtonDrawer)
public:
    // stateCount >= 1 is the caller's obligation. Columns left over by the
    // integer division of the strip's width are never shown.
    kelButtonDrawer(QGLWidget* widget, const QImage& strip, int stateCount);
    ~kelButtonDrawer() override;

    // Draws state as a quad of size scene units centred on the origin, the
    // picture upright and stretched to size. A state outside the strip is
    // logged and nothing is drawn, uploaded or changed.
    void DrawButton(const QSizeF& size, int state);

    int GetStateCount() const { return mStateImages.size(); }
    QImage GetStateImage(int state) const { return mStateImages.value(state); }
    // 0 until the state has been drawn once.
    GLuint GetStateTexture(int state) const { return mStateTextures.value(state, 0); }

private:
    QList<QImage> mStateImages;
    QList<GLuint> mStateTextures;
};

#endif // KELBUTTONDRAWER_H
