#ifndef KELIMAGEDRAWERAGENT_H
#define KELIMAGEDRAWERAGENT_H

#include <GL/glew.h>
#include <GL/glu.h>

#include "kelbasedrawer.h"

// GL resources that all image drawers share: one GLU quadric for the rods and
// balls of the light frame, and the video mark's texture. Both are made on
// first use in the render thread and kept for the life of the process.
class kelImageDrawerAgent : public kelBaseDrawer
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelImageDrawerAgent)
public:
    // Resource path of the video mark: a 32 x 32 opaque icon, uploaded unflipped.
    static const char* VideoFlagResource() { return ":/button/videoflag.png"; }

    // No GL call: made in the GUI thread by the first image drawer.
    explicit kelImageDrawerAgent(QGLWidget* widget);

    // Render thread. Created with GLU's defaults on first call.
    GLUquadric* GetQuad();
    // Render thread. Uploaded on first call. The resource is required: the
    // player does not start without it (kelApplication::Initialize).
    GLuint GetVideoFlagTexture();

    // The image uploaded for the video mark, ready for BindTexture; a null
    // image, logged as an error, when the resource cannot be loaded.
    static QImage LoadVideoFlagImage();

private:
    GLUquadric* mQuadric;
    GLuint mVideoFlagTexture;
};

#endif // KELIMAGEDRAWERAGENT_H
