/*
 * Each getter takes a null or zero member as "not made yet" and tries again on the next call; the
 * mark passes from the resource through ToARGB32 to BindTexture, and a null image goes
 * unconverted.
 */
#include "kelimagedraweragent.h"

kelImageDrawerAgent::kelImageDrawerAgent(QGLWidget* widget)
    : kelBaseDrawer(widget), mQuadric(nullptr), mVideoFlagTexture(0)
{
}

GLUquadric* kelImageDrawerAgent::GetQuad()
{
    if (mQuadric == nullptr)
        mQuadric = gluNewQuadric();
    return mQuadric;
}

QImage kelImageDrawerAgent::LoadVideoFlagImage()
{
    const QImage image(VideoFlagResource());
    if (image.isNull()) {
        KEL_ERROR(QString("Cannot load %1.").arg(VideoFlagResource()));
        return QImage();
    }
    return ToARGB32(image);
}

GLuint kelImageDrawerAgent::GetVideoFlagTexture()
{
    if (mVideoFlagTexture == 0)
        mVideoFlagTexture = BindTexture(LoadVideoFlagImage());
    return mVideoFlagTexture;
}
