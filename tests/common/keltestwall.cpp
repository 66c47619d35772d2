/*
 * Writes picture packages for the wall and predicts where things appear in its window. The colour
 * that fills an item's picture is also the one a test can expect at the pixel computed for that
 * item. WallAPoint places an item in camera space and hands it to ToWindow for projection; Turned
 * then maps an upright pixel onto a rotated screen. The functions keep no state between calls.
 */
#include "keltestwall.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <cstdlib>

namespace kelWallTest {

QColor ItemColour(int index)
{
    static const QColor colours[] = {
        QColor(220, 40, 40),   QColor(40, 200, 40),   QColor(40, 80, 230),   QColor(230, 210, 40),
        QColor(200, 40, 200),  QColor(40, 210, 210),  QColor(240, 140, 30),  QColor(130, 60, 220),
        QColor(150, 230, 120), QColor(240, 160, 190), QColor(120, 120, 40),  QColor(40, 120, 120),
    };
    // Index 12 gets the first colour again; index must not be negative.
    return colours[index % 12];
}

QImage PlainPicture(int index, const QSize& size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(ItemColour(index));
    return picture;
}

bool Near(const QColor& actual, const QColor& expected, int tolerance)
{
    // Alpha is not compared.
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

QString Describe(const QColor& colour)
{
    return QString("(%1, %2, %3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

QString WritePackage(const QString& folder, int count, const std::function<QImage(int)>& picture,
                     const char* suffix, const Switches& switches)
{
    const QDir dir(folder);
    QString xml = QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config>\r\n"
                          "<parameter thumbnailrowcount=\"%1\" hidecursor=\"%2\" hideclosebutton=\"%3\"%4/>\r\n"
                          "<media>\r\n")
                      .arg(switches.rows)
                      .arg(switches.hideCursor)
                      .arg(switches.hideCloseButton ? "true" : "false")
                      .arg(switches.more.isEmpty() ? QString() : " " + switches.more);
    for (int i = 0; i < count; ++i) {
        // The number is padded to three digits, as in picture_007.png, so names sort in item order
        // up to 999.
        const QString name = dir.filePath(QString("picture_%1.%2").arg(i, 3, 10, QChar('0')).arg(suffix));
        // JPEG is saved at quality 90, other formats at their default (-1). One failed save ends
        // the work before default.xml is written; pictures already saved stay in the folder.
        if (!picture(i).save(name, nullptr, QByteArray(suffix) == "jpg" ? 90 : -1))
            return QString();
        xml += QString("<item caption=\"Picture %1\" filename=\"%2\"/>\r\n").arg(i).arg(name);
    }
    xml += "</media>\r\n<music/>\r\n</config>\r\n";
    const QString fileName = dir.filePath("default.xml");
    QFile file(fileName);
    const QByteArray bytes = xml.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return fileName;
}

QPoint ToWindow(double x, double y, double z, double fieldOfView, const QSize& window)
{
    // Half the vertical field of view in radians is degrees * pi / 360. The camera looks along
    // negative z, so z must be below 0.
    const double f = 1.0 / std::tan(fieldOfView * M_PI / 360.0);
    const double aspect = double(window.width()) / window.height();
    const double nx = x * f / aspect / -z, ny = y * f / -z;
    // Pixel i has its centre at i + 0.5, hence the 0.5 taken off. The middle of a 1920 x 1080
    // window gives 959.5 and 539.5, rounded to (960, 540). The y axis is flipped because window
    // rows count downwards.
    return QPoint(int(std::lround((nx + 1) / 2 * window.width() - 0.5)),
                  int(std::lround((1 - ny) / 2 * window.height() - 0.5)));
}

// The wall-A grid: columns 2.1 apart, rows 1.7 apart, 11 before the camera;
// an enlargement brings an item towards the viewer and magnifies it.
QPoint WallAPoint(int index, int rows, double dx, double dy, float pX, float pY, float fieldOfView, float e,
                  const QSize& window)
{
    // Items fill the wall column by column: with 3 rows, item 7 is in column 2, row 1, at x 4.2
    // and y -1.7 for a camera at the origin. An enlargement of 1 puts it at z -10.
    const double x = 2.1 * (index / rows) - pX + dx * e;
    const double y = -1.7 * (index % rows) + pY + dy * e;
    return ToWindow(x, y, -11 + e, fieldOfView, window);
}

QPoint Turned(const QPoint& upright, int degrees, const QSize& size)
{
    // The size is that of the turned screen. For 1080 x 1920 and 90 degrees, upright (100, 50)
    // lands on (1029, 100), and the upright top-left corner goes to the top right.
    const int w = size.width(), h = size.height();
    switch (degrees) {
    case 90:
        return QPoint(w - 1 - upright.y(), upright.x());
    case 180:
        return QPoint(w - 1 - upright.x(), h - 1 - upright.y());
    case 270:
        return QPoint(upright.y(), h - 1 - upright.x());
    default:
        return upright;
    }
}

} // namespace kelWallTest
