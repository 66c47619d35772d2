/*
 * Runs a GL widget whose drawing happens in a second thread and judges that thread from the GUI
 * thread. A probe subclass logs set-up, resize and paint as short strings and counts finished
 * frames. A typical test shows the widget, waits for exposure, starts rendering, polls the log or
 * the counter with a timeout, and stops the thread. A gate flag and a semaphore let a test hold
 * one frame inside PaintGL, so that it can act while a frame is known to be under way.
 */
#include <GL/glew.h>

#include <QGLContext>
#include <QSemaphore>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <mutex>
#include <thread>

#include "kelglrenderthread.h"
#include "kelglwidget.h"
#include "kellogcapture.h"

#include <X11/Xlib.h>

// The threaded GL widget on a real X server: all GL work in the render
// thread, the resize hand-over, stopping, and a failed set-up.
namespace {

std::mutex gWarningMutex;
QStringList gWarnings;

void CollectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Only warnings and worse are kept, so an empty list does not depend on debug chatter.
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    std::lock_guard<std::mutex> lock(gWarningMutex);
    gWarnings << message;
}

QStringList Warnings()
{
    std::lock_guard<std::mutex> lock(gWarningMutex);
    return gWarnings;
}

} // namespace

// Records what the render thread does, in order.
class kelProbeGLWidget : public kelGLWidget
{
public:
    // Passing false makes InitializeGL report failure after it has logged its "I".
    explicit kelProbeGLWidget(bool initResult = true) : kelGLWidget(nullptr), mInitResult(initResult) {}

    bool InitializeGL() override
    {
        // Plain members suffice here: they are written before the first paint, and the GUI thread
        // reads them only after it has seen the atomic paint counter rise.
        mInitThread = QThread::currentThread();
        mContextCurrentAtInit = QGLContext::currentContext() == context();
        Record("I");
        return mInitResult;
    }
    void PaintGL() override
    {
        // "W" is logged before blocking, so a test that sees it as the last event knows a frame is
        // held. Letting the thread run on takes both steps: a permit to wake this frame, and a
        // cleared flag so that the next one does not block too.
        if (mGate.load()) {
            Record("W");
            mGateSemaphore.acquire();
        }
        mPaintThread = QThread::currentThread();
        glClearColor(0.0f, 0.5f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        GLubyte pixel[4] = {0, 0, 0, 0};
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        mGreen = pixel[1];
        Record("P");
        // Counted after "P" is logged, so a test that sees n paints finds at least n "P" entries
        // in the log.
        ++mPaints;
    }
    void ResizeGL(int width, int height) override { Record(QString("R%1x%2").arg(width).arg(height)); }

    void Record(const QString& event)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mEvents << event;
    }
    QStringList Events()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        QStringList copy = mEvents;
        // Forces a separate copy while the lock is held, so the caller's list shares no data with
        // the one the render thread appends to.
        copy.detach();
        return copy;
    }

    bool mInitResult;
    QThread* mInitThread = nullptr;
    QThread* mPaintThread = nullptr;
    bool mContextCurrentAtInit = false;
    std::atomic<int> mPaints{0};
    std::atomic<int> mGreen{0};
    std::atomic<bool> mGate{false};
    QSemaphore mGateSemaphore;
    std::mutex mMutex;
    QStringList mEvents;
};

class tst_GLWidget : public QObject
{
    Q_OBJECT

    static bool IsRunning(kelGLWidget& w) { return w.GetRenderThread()->isRunning(); }

private slots:
    // Qt Test calls this before each test function, so warnings do not carry over from one test to
    // the next.
    void init()
    {
        std::lock_guard<std::mutex> lock(gWarningMutex);
        gWarnings.clear();
    }

    void rendersOnlyInItsThread()
    {
        kelLogCapture log;
        kelProbeGLWidget widget;
        widget.resize(320, 240);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget, 30000));
        widget.StartRender();
        QTRY_VERIFY_WITH_TIMEOUT(widget.mPaints.load() >= 5, 60000);

        QThread* render = widget.GetRenderThread();
        QCOMPARE(widget.mInitThread, render);
        QCOMPARE(widget.mPaintThread, render);
        QVERIFY(render != QThread::currentThread());
        QVERIFY(widget.mContextCurrentAtInit);
        // The clear colour's green of 0.5 is 127.5 on the 0 to 255 scale, read back as 128.
        QCOMPARE(widget.mGreen.load(), 128);
        // The GUI thread holds no context while the thread renders.
        QVERIFY(QGLContext::currentContext() == nullptr);

        const QStringList events = widget.Events();
        QCOMPARE(events.first(), QString("I"));
        // The starting size must arrive right after the set-up and before any paint, though the
        // test never resized a running widget.
        QVERIFY2(events.indexOf("R320x240") == 1, qPrintable(events.join(' ')));

        // The version lines come from the render thread before the set-up.
        const auto lines = log.Lines();
        QVERIFY(lines.size() >= 2);
        QVERIFY(lines[0].message.startsWith("OpenGL Version: "));
        QVERIFY(lines[1].message.startsWith("OpenGL Vendor: "));
        QVERIFY(lines[0].message.size() > QString("OpenGL Version: ").size());
        QCOMPARE(lines[0].thread, QString("kelGLRenderThread"));
        QCOMPARE(lines[0].category, QString("kelGLRenderThread"));

        widget.StopRender();
        QVERIFY(!IsRunning(widget));
        // The context came back: the GUI thread may now release GL objects.
        widget.makeCurrent();
        QVERIFY(QGLContext::currentContext() == widget.context());
        widget.doneCurrent();
        QVERIFY2(Warnings().isEmpty(), qPrintable(Warnings().join('\n')));
    }

    void widgetResizeReachesThread()
    {
        kelProbeGLWidget widget;
        widget.resize(200, 100);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget, 30000));
        widget.StartRender();
        QTRY_VERIFY_WITH_TIMEOUT(widget.mPaints.load() >= 1, 60000);
        widget.resize(333, 222);
        QTRY_VERIFY_WITH_TIMEOUT(widget.Events().contains("R333x222"), 60000);
        widget.StopRender();
    }

    // Sizes handed over while a frame is under way: only the newest one is
    // applied, once, before the next paint.
    void resizesBetweenFramesCoalesce()
    {
        kelProbeGLWidget widget;
        widget.resize(100, 100);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget, 30000));
        widget.StartRender();
        QTRY_VERIFY_WITH_TIMEOUT(widget.mPaints.load() >= 1, 60000);

        widget.mGate.store(true);
        // Wait until a frame is held in PaintGL.
        QTRY_COMPARE_WITH_TIMEOUT(widget.Events().last(), QString("W"), 60000);
        // Counts the log up to and including "W", so mid(blockedAt) begins with what the held
        // frame does next.
        const int blockedAt = widget.Events().size();
        kelGLRenderThread* thread = widget.GetRenderThread();
        thread->Resize(QSize(111, 111));
        thread->Resize(QSize(222, 111));
        thread->Resize(QSize(640, 480));
        // The flag is cleared before the permit is given; the other way round, the next frame
        // could still find the gate closed and block with no permit left.
        widget.mGate.store(false);
        widget.mGateSemaphore.release(1);
        // Three more events are due: "P" of the held frame, "R640x480", and "P" of the first frame
        // at the new size.
        QTRY_VERIFY_WITH_TIMEOUT(widget.Events().size() >= blockedAt + 3, 60000);
        widget.StopRender();

        const QStringList after = widget.Events().mid(blockedAt);
        QCOMPARE(after.count("R640x480"), 1);
        QVERIFY(!after.contains("R111x111"));
        QVERIFY(!after.contains("R222x111"));
        const int resized = after.indexOf("R640x480");
        QVERIFY2(resized >= 0 && resized + 1 < after.size() && after[resized + 1] == "P", qPrintable(after.join(' ')));
        // The frame that was under way finished first.
        QCOMPARE(after.first(), QString("P"));
    }

    // A stop during a frame lets that frame finish; nothing is painted after.
    void stopDuringFrame()
    {
        kelProbeGLWidget widget;
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget, 30000));
        widget.StartRender();
        QTRY_VERIFY_WITH_TIMEOUT(widget.mPaints.load() >= 1, 60000);
        widget.mGate.store(true);
        QTRY_COMPARE_WITH_TIMEOUT(widget.Events().last(), QString("W"), 60000);
        const int paintsBefore = widget.mPaints.load();
        std::atomic<bool> released{false};
        // StopRender is expected to block this thread until the frame ends, so the permit has to
        // come from another one. The flag is set before the permit, so a StopRender that returned
        // early would most likely find it still false.
        std::thread opener([&] {
            QThread::msleep(300);
            released.store(true);
            widget.mGateSemaphore.release(1);
        });
        widget.StopRender();
        QVERIFY(released.load());
        QVERIFY(!IsRunning(widget));
        // The gate stays closed, so a further frame would log "W" and the last event would no
        // longer be "P".
        QCOMPARE(widget.mPaints.load(), paintsBefore + 1);
        QCOMPARE(widget.Events().last(), QString("P"));
        opener.join();
    }

    void stopWithoutStartAndTwice()
    {
        kelProbeGLWidget never;
        never.StopRender();
        QVERIFY(!IsRunning(never));

        kelProbeGLWidget widget;
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget, 30000));
        widget.StartRender();
        QTRY_VERIFY_WITH_TIMEOUT(widget.mPaints.load() >= 1, 60000);
        // Closing the widget must stop the thread by itself; the StopRender below is then the
        // second stop and must change nothing.
        widget.close();
        QVERIFY(!IsRunning(widget));
        const int paints = widget.mPaints.load();
        widget.StopRender();
        QCOMPARE(widget.mPaints.load(), paints);
    }

    // A failed set-up ends the event loop with -3, releases the context and
    // never resizes or paints.
    void failedSetUpEndsLoopWithMinusThree()
    {
        kelLogCapture log;
        kelProbeGLWidget widget(false);
        widget.resize(300, 200);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget, 30000));
        widget.StartRender();
        QEventLoop loop;
        // A watchdog: if the exit code never comes, the loop returns 1 after 120 s and the
        // comparison fails instead of hanging. With the loop as context object, the timer cannot
        // fire into a destroyed loop.
        QTimer::singleShot(120000, &loop, [&loop] { loop.exit(1); });
        QCOMPARE(loop.exec(), -3);
        // The loop can end before the thread has, so the log is read only once the thread is
        // finished.
        QVERIFY(widget.GetRenderThread()->wait(60000));
        QCOMPARE(widget.Events(), QStringList{"I"});
        QCOMPARE(widget.mPaints.load(), 0);
        // The version lines are written even when the set-up then fails.
        const auto lines = log.Lines();
        QVERIFY(lines.size() >= 2);
        QVERIFY(lines[0].message.startsWith("OpenGL Version: "));
        QVERIFY(lines[1].message.startsWith("OpenGL Vendor: "));
        widget.StopRender();
        widget.makeCurrent();
        QVERIFY(QGLContext::currentContext() == widget.context());
        widget.doneCurrent();
    }
};

int main(int argc, char* argv[])
{
    // Must precede every other Xlib call, and QApplication opens the display; hence a hand-written
    // main instead of QTEST_MAIN.
    XInitThreads();
    qInstallMessageHandler(CollectWarnings);
    QApplication app(argc, argv);
    tst_GLWidget test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_glwidget.moc"
