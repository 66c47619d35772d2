/*
 * Makes the shared quadric and the video mark's texture on demand. LoadVideoFlagImage falls back
 * to a mark painted in code when the resource is missing, so GetVideoFlagTexture has a picture to
 * upload either way.
 */
#include "kelimagedraweragent.h"

#include <QPainter>
#include <QPolygonF>

namespace {
// Same look as the resource: grey ring and a right-pointing play triangle on
// black, opaque, 32 x 32.
QImage DrawVideoFlagStandIn()
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor grey(160, 160, 160);
    painter.setPen(QPen(grey, 2.5));
    painter.setBrush(Qt::NoBrush);
    // Half of the 2.5 pen lies outside the rectangle, so the ring spans 1.75 to 30.25 and stays
    // within the 32 pixels.
    painter.drawEllipse(QRectF(3, 3, 26, 26));
    painter.setPen(Qt::NoPen);
    painter.setBrush(grey);
    painter.drawPolygon(QPolygonF({QPointF(12, 9.5), QPointF(23, 16), QPointF(12, 22.5)}));
    return image;
}
} // namespace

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
    QImage image(VideoFlagResource());
    if (image.isNull()) {
        KEL_WARN(QString("Cannot load %1, drawing the video mark in code.").arg(VideoFlagResource()));
        image = DrawVideoFlagStandIn();
    }
    // Both formats pass because an opaque picture has the same bytes in either; others, such as an
    // indexed PNG, are converted.
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return image;
}

GLuint kelImageDrawerAgent::GetVideoFlagTexture()
{
    if (mVideoFlagTexture == 0)
        mVideoFlagTexture = BindTexture(LoadVideoFlagImage());
    return mVideoFlagTexture;
}
