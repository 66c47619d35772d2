#ifndef KELWALLTESTSUPPORT_H
#define KELWALLTESTSUPPORT_H

// Shared by the wall's test programs: a package of plain-coloured pictures on
// disk (keltestwall.h), and the real main widget shown on the test display
// with its GL context current in the test thread. The render thread is never started:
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
#include "keltestwall.h"

// The player's embedded images (button strips) live in the static core library.
inline void kelWallInitResources()
{
    Q_INIT_RESOURCE(kelvora);
}

namespace kelWallTest {

// A package configuration file naming count pictures of 320 x 240 pixels
// (aspect 4:3: they fill the 1.6 x 1.2 picture box), item i in ItemColour(i).
class Package
{
public:
    bool Write(int count, int rows, bool hideCursor = false, bool hideCloseButton = false,
               const QSize& pictureSize = QSize(320, 240))
    {
        const auto plain = [&pictureSize](int i) { return PlainPicture(i, pictureSize); };
        return WritePictures(count, rows, plain, "png", hideCursor, hideCloseButton);
    }
    // The same with pictures of the caller's making, saved in the format of
    // suffix ("png", "jpg").
    bool WritePictures(int count, int rows, const std::function<QImage(int)>& picture, const char* suffix,
                       bool hideCursor = false, bool hideCloseButton = false)
    {
        if (!mDir.isValid())
            return false;
        Switches switches;
        switches.rows = rows;
        switches.hideCursor = hideCursor ? "true" : "false";
        switches.hideCloseButton = hideCloseButton;
        mFile = WritePackage(mDir.path(), count, picture, suffix, switches);
        return !mFile.isEmpty();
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

    // Paints, letting queued calls, timers, the watch and the loader threads
    // run, until done() holds or the time is up.
    bool PaintUntil(const std::function<bool()>& done, int timeoutMs = 30000)
    {
        QElapsedTimer clock;
        clock.start();
        do {
            Frames();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (done())
                return true;
            QTest::qSleep(2);
        } while (clock.elapsed() < timeoutMs);
        return false;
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
        return kelWallTest::ToWindow(x, y, z, fieldOfView, mSize);
    }

    // The window pixel of a point of wall A (item-local offset dx, dy) for an
    // untilted camera at (pX, pY) with field of view fov and enlargement e.
    QPoint WallAPoint(int index, double dx, double dy, float pX, float pY, float fov, float e = 1.0f) const
    {
        return kelWallTest::WallAPoint(index, mWidget->GetRowCount(), dx, dy, pX, pY, fov, e, mSize);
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

// How many pixels of two frames of one size differ at all.
inline int CountDifferentPixels(const QImage& a, const QImage& b)
{
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differ += a.pixel(x, y) != b.pixel(x, y);
    return differ;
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
