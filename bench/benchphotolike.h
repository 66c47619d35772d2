/*
 * Makes a synthetic picture from a size and a seed: a painter lays down the shapes, then a pass
 * over the pixels adds noise, both drawing on one random sequence, so an added or moved draw
 * changes what follows it.
 */
#ifndef BENCHPHOTOLIKE_H
#define BENCHPHOTOLIKE_H

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

// Photo-like content: gradients, soft shapes and sensor-like noise, so that
// the JPEG decoder has about as much work as with a real photograph.
inline QImage PhotoLike(const QSize& size, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    quint32 state = seed * 2654435761u + 1u;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after few steps; dropping eight also keeps the
        // result below 2^24, so the casts to int stay non-negative.
        return state >> 8;
    };
    {
        QPainter painter(&image);
        QLinearGradient sky(0, 0, size.width() / 3, size.height());
        sky.setColorAt(0, QColor::fromHsv(int(next() % 360), 110, 235));
        sky.setColorAt(1, QColor::fromHsv(int(next() % 360), 190, 50));
        painter.fillRect(image.rect(), sky);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 400; ++i) {
            // Needs a width of at least 10, or the divisor is zero; at 2048 wide, r runs from 8 to
            // 211.
            const int r = 8 + int(next() % quint32(size.width() / 10));
            painter.setBrush(QColor::fromHsv(int(next() % 360), int(next() % 256), int(next() % 256), 140));
            painter.drawEllipse(QPoint(int(next() % quint32(size.width())), int(next() % quint32(size.height()))), r,
                                r / 2 + int(next() % quint32(r)));
        }
    }
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(next() % 21) - 10;
            const QRgb p = line[x];
            // One n from -10 to 10 shifts all three channels, changing brightness more than hue.
            // Without the clamp, 250 + 10 would wrap to 4.
            line[x] = qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255), qBound(0, qBlue(p) + n, 255));
        }
    }
    return image;
}

#endif // BENCHPHOTOLIKE_H
