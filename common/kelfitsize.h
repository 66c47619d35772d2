#ifndef KELFITSIZE_H
#define KELFITSIZE_H

#include <QSize>

// Any thread.
//
// The largest size of the picture's shape that fits the box. Done in 64 bits,
// since a picture's header may claim sides whose product overflows an int; a
// picture without a size fills the box. Shared by the player's drawers and the
// thumbnail cache, so that a cached entry and a drawn thumbnail agree.
inline QSize kelFitSize(const QSize& size, const QSize& box)
{
    const qint64 w = size.width(), h = size.height();
    const qint64 W = box.width(), H = box.height();
    if (w <= 0 || h <= 0)
        return box;
    const qint64 rw = H * w / h;
    if (rw <= W)
        return QSize(int(rw), int(H));
    return QSize(int(W), int(W * h / w));
}

#endif
