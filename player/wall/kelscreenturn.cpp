#include "kelscreenturn.h"

kelScreenTurn::kelScreenTurn(int degrees) : mDegrees(IsValid(degrees) ? degrees : 0) {}

bool kelScreenTurn::IsValid(int degrees)
{
    return degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270;
}

QSize kelScreenTurn::LogicalSize(const QSize& device) const
{
    return IsQuarter() ? device.transposed() : device;
}

// Turned clockwise, the upright screen's top edge lies along the device's
// right edge (90), bottom edge (180) or left edge (270).
QPoint kelScreenTurn::ToLogical(const QPoint& device, const QSize& deviceSize) const
{
    const int w = deviceSize.width(), h = deviceSize.height();
    switch (mDegrees) {
    case 90:
        return QPoint(device.y(), w - 1 - device.x());
    case 180:
        return QPoint(w - 1 - device.x(), h - 1 - device.y());
    case 270:
        return QPoint(h - 1 - device.y(), device.x());
    default:
        return device;
    }
}
