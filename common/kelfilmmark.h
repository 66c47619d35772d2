#ifndef KELFILMMARK_H
#define KELFILMMARK_H

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "kelfitsize.h"

// Any thread (painting into images only).
//
// The mark that tells a film from a picture: a grey ring around a grey play
// triangle pointing right, on black, 32 x 32 and opaque. The player's wall
// draws it from its embedded copy (painted by tools/kelresgen from this)
// over a film's still picture: added at 70 % (the black adds nothing) in the
// lower left corner, 0.4 of the 1.6 x 1.2 picture box on a side. The
// composer's list and preview pane lay it on a film's frame the same way.
// Header only, included by its path.

inline QImage kelFilmMarkImage()
{
    QImage mark(32, 32, QImage::Format_RGB32);
    mark.fill(Qt::black);
    QPainter p(&mark);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor grey(170, 170, 170);
    p.setPen(QPen(grey, 2.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(16, 16), 13, 13);
    QPainterPath triangle;
    triangle.moveTo(12.5, 9.5);
    triangle.lineTo(23, 16);
    triangle.lineTo(12.5, 22.5);
    triangle.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(grey);
    p.drawPath(triangle);
    return mark;
}

// The mark's side in pixels on a picture of this size, as the wall draws
// it: the picture fills the 1.6 x 1.2 box with its own shape, the mark is
// 0.4 of it (never more than the picture).
inline int kelFilmMarkSide(const QSize& picture)
{
    const QSize inBox = kelFitSize(picture, QSize(1600, 1200)); // thousandths of the box's units
    if (picture.isEmpty() || inBox.width() <= 0)
        return 0;
    const int side = int(400.0 * picture.width() / inBox.width() + 0.5);
    return qMin(side, qMin(picture.width(), picture.height()));
}

// Lays the mark on picture as the wall shows it.
inline void kelDrawFilmMark(QImage& picture)
{
    const int side = kelFilmMarkSide(picture.size());
    if (side <= 0)
        return;
    if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32_Premultiplied)
        picture = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                    : QImage::Format_RGB32);
    QPainter p(&picture);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    p.setOpacity(0.7);
    p.drawImage(QRect(0, picture.height() - side, side, side), kelFilmMarkImage());
}

#endif // KELFILMMARK_H
