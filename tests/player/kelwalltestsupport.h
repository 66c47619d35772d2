#ifndef KELWALLTESTSUPPORT_H
#define KELWALLTESTSUPPORT_H

// Shared by the wall's test programs: a package of plain-coloured pictures on
// disk, and the real main widget shown on the test display with its GL
// context current in the test thread. The render thread is never started:
// the test paints frames itself (InitializeGL, ResizeGL, PaintGL) and reads
// the back buffer, so every frame is exactly the one the test asked for.

#include <GL/glew.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>

#include "kelimagedrawer.h"
#include "kelinteractivecontroller.h"
#include "kelmainwidget.h"
#include "kelmedialoader.h"
#include "kelsteppingclock.h"

// The player's embedded images (button strips) live in the static core library.
inline void kelWallInitResources()
{
    Q_INIT_RESOURCE(kelvora);
}

namespace kelWallTest {

// One clear colour per item, far enough apart to tell neighbours apart.
inline QColor ItemColour(int index)
{
    static const QColor colours[] = {
        QColor(220, 40, 40),  QColor(40, 200, 40),   QColor(40, 80, 230),  QColor(230, 210, 40),
        QColor(200, 40, 200), QColor(40, 210, 210),  QColor(240, 140, 30), QColor(130, 60, 220),
        QColor(150, 230, 120), QColor(240, 160, 190), QColor(120, 120, 40), QColor(40, 120, 120),
    };
    return colours[index % 12];
}

// A package configuration file naming count pictures of 320 x 240 pixels
// (aspect 4:3: they fill the 1.6 x 1.2 picture box), item i in ItemColour(i).
class Package
{
public:
    bool Write(int count, int rows, bool hideCursor = false, bool hideCloseButton = false,
               const QSize& pictureSize = QSize(320, 240))
    {
        const auto plain = [&pictureSize](int i) {
            QImage picture(pictureSize, QImage::Format_RGB32);
            picture.fill(ItemColour(i));
            return picture;
        };
        return WritePictures(count, rows, plain, "png", hideCursor, hideCloseButton);
    }
    // The same with pictures of the caller's making, saved in the format of
    // suffix ("png", "jpg").
    bool WritePictures(int count, int rows, const std::function<QImage(int)>& picture, const char* suffix,
                       bool hideCursor = false, bool hideCloseButton = false)
    {
        if (!mDir.isValid())
            return false;
        QString xml = QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config>\r\n"
                              "<parameter thumbnailrowcount=\"%1\" hidecursor=\"%2\" hideclosebutton=\"%3\"/>\r\n"
                              "<media>\r\n")
                          .arg(rows)
                          .arg(hideCursor ? "true" : "false")
                          .arg(hideCloseButton ? "true" : "false");
        for (int i = 0; i < count; ++i) {
            const QString name = mDir.filePath(QString("picture_%1.%2").arg(i, 3, 10, QChar('0')).arg(suffix));
            if (!picture(i).save(name, nullptr, QByteArray(suffix) == "jpg" ? 90 : -1))
                return false;
            xml += QString("<item caption=\"Picture %1\" filename=\"%2\"/>\r\n").arg(i).arg(name);
        }
        xml += "</media>\r\n<music/>\r\n</config>\r\n";
        mFile = mDir.filePath("default.xml");
        QFile file(mFile);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(xml.toUtf8());
        return true;
    }
    QString FileName() const { return mFile; }
    QString Folder() const { return mDir.path(); }
    bool Load() const { return kelMediaLoader::Initialize(QStringList{"kelvora", "-filename", mFile}); }

private:
    QTemporaryDir mDir;
    QString mFile;
};

// The main widget shown at a given size, painted by the test thread. Its
// animations follow a stepping clock: every painted frame lasts 25 ms (40
// frames per second) unless the test sets another step.
class Wall
{
public:
    ~Wall() { Close(); }

    bool Open(const QSize& size = QSize(1920, 1080))
    {
        mSize = size;
        kelWallInitResources();
        mWidget.reset(new kelMainWidget);
        mWidget->SetAnimationClock(&mClock);
        mWidget->setFixedSize(size);
        mWidget->show();
        if (!QTest::qWaitForWindowExposed(mWidget.data(), 20000))
            return false;
        // Ticks come from the test only, so the camera stays where it is put.
        mWidget->GetController()->SetTimerRunning(false);
        mWidget->makeCurrent();
        if (!mWidget->InitializeGL())
            return false;
        mWidget->ResizeGL(size.width(), size.height());
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
        return true;
    }

    void Close()
    {
        if (!mWidget)
            return;
        mWidget->makeCurrent();
        mWidget.reset();
        kelMediaLoader::Finalize();
    }

    kelMainWidget* operator->() const { return mWidget.data(); }
    kelMainWidget* Widget() const { return mWidget.data(); }
    kelInteractiveController* Controller() const { return mWidget->GetController(); }
    kelSteppingClock& Clock() { return mClock; }

    // Puts the camera and hands it over as the controller's tick does.
    void Camera(float x, float y, float scale, float rotate = 0)
    {
        Controller()->SetRenderParameter(x, y, scale, rotate);
        Controller()->Tick();
    }

    void Frames(int count = 1)
    {
        mWidget->makeCurrent();
        for (int i = 0; i < count; ++i)
            mWidget->PaintGL();
    }

    // Paints until every item has its thumbnail texture (the loader thread
    // prepares them in the background).
    bool WaitForThumbnails(int timeoutMs = 120000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            Frames();
            bool all = true;
            for (int i = 0; i < mWidget->GetItemCount(); ++i)
                all = all && mWidget->GetImageDrawer(i)->GetThumbnailTextureName() != 0;
            if (all)
                return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QTest::qSleep(10);
        }
        return false;
    }

    QImage Grab()
    {
        mWidget->makeCurrent();
        glFinish();
        QImage image(mSize, QImage::Format_RGBA8888);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, mSize.width(), mSize.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
        return image.mirrored(false, true);
    }

    // The window pixel of a point in camera space under a field of view.
    QPoint ToWindow(double x, double y, double z, double fieldOfView) const
    {
        const double f = 1.0 / std::tan(fieldOfView * M_PI / 360.0);
        const double aspect = double(mSize.width()) / mSize.height();
        const double nx = x * f / aspect / -z, ny = y * f / -z;
        return QPoint(int(std::lround((nx + 1) / 2 * mSize.width() - 0.5)),
                      int(std::lround((1 - ny) / 2 * mSize.height() - 0.5)));
    }

    // The window pixel of a point of wall A (item-local offset dx, dy) for an
    // untilted camera at (pX, pY) with field of view fov and enlargement e.
    QPoint WallAPoint(int index, double dx, double dy, float pX, float pY, float fov, float e = 1.0f) const
    {
        const int rows = mWidget->GetRowCount();
        const double x = 2.1 * (index / rows) - pX + dx * e;
        const double y = -1.7 * (index % rows) + pY + dy * e;
        return ToWindow(x, y, -11 + e, fov);
    }

    QSize Size() const { return mSize; }

    // Mouse events delivered to the widget as the toolkit delivers them
    // (end-to-end tests use real X input instead).
    void Mouse(QEvent::Type type, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton)
    {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                                             ? Qt::MouseButtons() : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(pos), mWidget->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button,
                          buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(mWidget.data(), &event);
    }
    void Wheel(const QPoint& pos, int delta)
    {
        QWheelEvent event(QPointF(pos), QPointF(mWidget->mapToGlobal(pos)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(mWidget.data(), &event);
    }

private:
    kelSteppingClock mClock; // outlives the widget, which reads it
    QScopedPointer<kelMainWidget> mWidget;
    QSize mSize;
};

inline bool Near(const QColor& actual, const QColor& expected, int tolerance = 4)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// How many pixels of two frames of one size differ at all.
inline int CountDifferentPixels(const QImage& a, const QImage& b)
{
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differ += a.pixel(x, y) != b.pixel(x, y);
    return differ;
}

inline QString Describe(const QColor& c)
{
    return QString("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// The usual start of a wall test: a package of count items in rows, loaded,
// and its wall open at size.
inline bool OpenWall(Package& package, Wall& wall, int count, int rows, const QSize& size = QSize(1920, 1080))
{
    return package.Write(count, rows) && package.Load() && wall.Open(size);
}

// The clear colour, grey 0.1.
inline QColor Background()
{
    return QColor(26, 26, 26);
}

} // namespace kelWallTest

#endif // KELWALLTESTSUPPORT_H
