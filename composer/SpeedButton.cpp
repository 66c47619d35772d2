/*
 * Fixes the button at its size hint, whose width can exceed FLeast while its height stays
 * FLeast's.
 */
#include "SpeedButton.h"

TSpeedButton::TSpeedButton(const QSize& least, QWidget* parent) : QToolButton(parent), FLeast(least)
{
    setAutoRaise(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TSpeedButton::sizeHint() const
{
    const QSize needed = QToolButton::sizeHint();
    return QSize(qMax(needed.width(), FLeast.width()), FLeast.height());
}
