#ifndef KELTESTWALL_H
#define KELTESTWALL_H

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <functional>

// What the wall's tests share, whether they paint the wall in their own
// thread or watch the built player on the screen: packages of pictures made
// at test time, the colour of each item, and where a point of wall A lands in
// the window. No GL, no player classes. Test thread.
namespace kelWallTest {

// One clear colour per item, far enough apart to tell neighbours apart
// (twelve, then again from the first).
QColor ItemColour(int index);
// A picture of size in ItemColour(index).
QImage PlainPicture(int index, const QSize& size);

// Every channel within tolerance. Frames read back from GL are exact to a
// few steps; grabs of the player's window from the X server get more room.
const int kGrabTolerance = 6;
bool Near(const QColor& actual, const QColor& expected, int tolerance = 4);
QString Describe(const QColor& colour);

// The package's display switches, as its parameter element writes them.
struct Switches
{
    int rows = 3;
    QString hideCursor = "false"; // "true", "false" or "idle"
    bool hideCloseButton = false;
    QString more; // further attributes of the element, as written there
};

// Writes count pictures, picture(i) saved in the format of suffix ("png",
// "jpg"), and "default.xml" naming them in order, captioned "Picture i", into
// folder. The package file's path, or an empty string when a write failed.
QString WritePackage(const QString& folder, int count, const std::function<QImage(int)>& picture,
                     const char* suffix, const Switches& switches = Switches());

// The window pixel of a point in camera space under a field of view (degrees).
QPoint ToWindow(double x, double y, double z, double fieldOfView, const QSize& window);
// The window pixel of a point of wall A, (dx, dy) from the centre of item
// index in a wall of rows, for an untilted camera at (pX, pY) with a field of
// view and the item's enlargement e.
QPoint WallAPoint(int index, int rows, double dx, double dy, float pX, float pY, float fieldOfView, float e,
                  const QSize& window);
// Where a pixel of the upright screen is drawn on a screen (or window) of size
// turned clockwise by degrees (0, 90, 180 or 270).
QPoint Turned(const QPoint& upright, int degrees, const QSize& size);

} // namespace kelWallTest

#endif // KELTESTWALL_H
