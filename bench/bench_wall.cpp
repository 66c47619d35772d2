// Paint time of one wall-A frame at 1920 x 1080 with 60 and 500 items: with
// the scene still (nothing to pick), with the camera moving (the pick geometry
// made anew and the pointer picked on every frame), and one pick alone; a
// turn of the render loop with the scene still (which paints nothing); the
// frame work in each mode with every item drawn and with the items out of
// view left out; then the player's loop with its render thread over ten
// seconds at rest (turns and painted frames per second, the process's CPU
// share), and its resident memory before and after those seconds; then, with the render
// thread still running, how long the cross-fade from wall A to wall B takes
// from the switch to the first frame of wall B (five times, median; the fade
// is meant to last 0.625 s). Run on the test X server
// (Mesa llvmpipe under Xvfb), e.g.
//     . scripts/testenv.sh; kel_testenv_start; build/bench/bench_wall [count...]
// (item counts 60 and 500 unless named).
#include <GL/glew.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <vector>

#include "kelimagedrawer.h"
#include "kelinteractivecontroller.h"
#include "kelmainwidget.h"
#include "kelmedialoader.h"
#include "kelrendererchoices.h"

namespace {

// The main widget counting the render loop's turns and the frames they
// painted (a turn with nothing changed paints nothing).
class CountingWall : public kelMainWidget
{
public:
    std::atomic<int> frames{0};
    std::atomic<int> painted{0};
    bool paintEveryTurn = false; // as the loop did before still frames were left unpainted
    bool PaintFrame() override
    {
        if (paintEveryTurn)
            PaintGL();
        const bool paints = paintEveryTurn || kelMainWidget::PaintFrame();
        ++frames;
        painted += paints ? 1 : 0;
        return paints;
    }
};

bool WritePackage(const QTemporaryDir& dir, int count, QString& file)
{
    QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config>\r\n<parameter thumbnailrowcount=\"3\"/>\r\n<media>\r\n";
    for (int i = 0; i < count; ++i) {
        const QString name = dir.filePath(QString("picture_%1.jpg").arg(i, 3, 10, QChar('0')));
        QImage picture(800, 600, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, 800, 600);
        gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 200, 220));
        gradient.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 160, 80));
        painter.fillRect(picture.rect(), gradient);
        painter.end();
        if (!picture.save(name, "JPG", 85))
            return false;
        xml += QString("<item caption=\"Picture %1\" filename=\"%2\"/>\r\n").arg(i).arg(name);
    }
    xml += "</media>\r\n<music/>\r\n</config>\r\n";
    file = dir.filePath("default.xml");
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(xml.toUtf8()) > 0;
}

long RssKb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// CPU time of the whole process in ms. On a machine shared with other work a
// frame's wall-clock time mostly measures the wait for a core; the CPU time
// the process (and Mesa's rasteriser threads) spent on it does not.
double ProcessCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Median time of frames that each paint and pick anew: the camera (wall A) or
// the pointer (wall B) moves a little between frames. cpu receives the median
// and cpuMin the least CPU time of the same frames (the least is the frame
// that other work on the machine disturbed least).
double TimedFrames(CountingWall* wall, const float camera[4], bool wallB, double& cpu, double& cpuMin)
{
    std::vector<double> times, cpuTimes;
    for (int i = 0; i < 60; ++i) {
        if (wallB) {
            const QPointF at(900 + 40 * (i % 2), 540);
            QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(wall, &move);
        } else {
            wall->GetController()->SetRenderParameter(camera[0] + 0.01f * float(i % 2), camera[1], camera[2],
                                                      camera[3]);
            wall->GetController()->Tick();
        }
        QElapsedTimer t;
        t.start();
        const double cpuStart = ProcessCpuMs();
        wall->PaintGL();
        glFinish();
        times.push_back(t.nsecsElapsed() / 1e6);
        cpuTimes.push_back(ProcessCpuMs() - cpuStart);
    }
    cpu = Median(cpuTimes);
    cpuMin = *std::min_element(cpuTimes.begin(), cpuTimes.end());
    return Median(times);
}

// Frame work (paint and pick) in each mode, every item drawn and picked
// ("all", as before items out of view were left out) and with the culling.
void FrameWorkByMode(CountingWall* wall, int count)
{
    struct Mode
    {
        const char* name;
        float camera[4];
        int focus;
        bool wallB;
    };
    const Mode modes[] = {
        {"wall A at rest", {2.0f, 1.7f, 50.0f, 0.0f}, -1, false},
        {"wall A dragged (tilted 8 degrees)", {20.0f, 1.7f, 50.0f, -8.0f}, -1, false},
        {"wall A zoomed out to 100 degrees", {20.0f, 1.7f, 100.0f, 0.0f}, -1, false},
        {"wall A focused", {2.1f * 13, 1.7f, 20.0f, 0.0f}, 40, false},
        {"wall B", {2.1f * 13, 1.7f, 20.0f, 0.0f}, 40, true},
    };
    for (const Mode& mode : modes) {
        if (mode.focus >= 0 && wall->GetFocusIndex() != mode.focus)
            wall->SwitchWallAFocusImage(mode.focus);
        wall->GetController()->SetRenderParameter(mode.camera[0], mode.camera[1], mode.camera[2], mode.camera[3]);
        wall->GetController()->Tick();
        if (mode.wallB)
            wall->SwitchWallModeA2B();
        for (int i = 0; i < 40; ++i) // the focus grows, a cross-fade ends
            wall->PaintGL();
        double median[2], cpu[2], cpuMin[2];
        int drawn[2];
        for (int culling = 0; culling < 2; ++culling) {
            wall->SetCulling(culling == 1);
            median[culling] = TimedFrames(wall, mode.camera, mode.wallB, cpu[culling], cpuMin[culling]);
            drawn[culling] = wall->GetDrawnItemCount();
        }
        if (mode.wallB)
            std::printf("%d items: %s: frame work median %.1f ms with every item, %.1f ms with the culling "
                        "(wall A not drawn)\n",
                        count, mode.name, median[0], median[1]);
        else
            std::printf("%d items: %s: frame work median %.1f ms with every item, %.1f ms with the culling "
                        "(%d of %d items drawn)\n",
                        count, mode.name, median[0], median[1], drawn[1], drawn[0]);
        std::printf("%d items: %s: frame CPU time median %.1f ms with every item, %.1f ms with the culling; "
                    "least %.1f ms, %.1f ms\n",
                    count, mode.name, cpu[0], cpu[1], cpuMin[0], cpuMin[1]);
        std::fflush(stdout);
    }
    wall->SwitchWallModeB2A();
    for (int i = 0; i < 40; ++i)
        wall->PaintGL();
}

bool Run(int count, bool paintEveryTurn)
{
    QTemporaryDir dir;
    QString package;
    if (!WritePackage(dir, count, package) ||
        !kelMediaLoader::Initialize(QStringList{"kelvora", "-filename", package})) {
        std::fprintf(stderr, "cannot prepare %d items\n", count);
        return false;
    }
    auto* wall = new CountingWall;
    wall->paintEveryTurn = paintEveryTurn;
    wall->setFixedSize(1920, 1080);
    wall->show();
    QElapsedTimer clock;
    clock.start();
    while (!(wall->windowHandle() && wall->windowHandle()->isExposed()) && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    // Frames painted in this thread first, with the camera held still.
    wall->GetController()->SetTimerRunning(false);
    wall->makeCurrent();
    if (!wall->InitializeGL())
        return false;
    wall->ResizeGL(1920, 1080);
    clock.restart();
    for (;;) {
        wall->PaintGL();
        bool all = true;
        for (int i = 0; i < count; ++i)
            all = all && wall->GetImageDrawer(i)->GetThumbnailTextureName() != 0;
        if (all || clock.elapsed() > 300000)
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    std::printf("%d items: thumbnails ready after %.1f s\n", count, clock.elapsed() / 1000.0);
    wall->GetController()->SetRenderParameter(2.0f, 1.7f, 50.0f, 0.0f);
    wall->GetController()->Tick();
    QMouseEvent move(QEvent::MouseMove, QPointF(960, 540), QPointF(960, 540), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(wall, &move);

    std::vector<double> still, moving, pick;
    for (int i = 0; i < 40; ++i) {
        QElapsedTimer t;
        t.start();
        wall->PaintGL();
        glFinish();
        still.push_back(t.nsecsElapsed() / 1e6);
    }
    for (int i = 0; i < 40; ++i) {
        wall->GetController()->SetRenderParameter(2.0f + 0.01f * float(i % 2), 1.7f, 50.0f, 0.0f);
        wall->GetController()->Tick();
        QElapsedTimer t;
        t.start();
        wall->PaintGL();
        glFinish();
        moving.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        for (int k = 0; k < 100; ++k)
            wall->PickObject(QPoint(100 + 17 * k, 540 + (k % 7) * 20));
        pick.push_back(t.nsecsElapsed() / 1e6 / 100);
    }
    std::printf("%d items: wall-A frame median %.1f ms with the scene still, %.1f ms with the camera moving "
                "(picking on every frame); one pick %.4f ms\n",
                count, Median(still), Median(moving), Median(pick));

    // The render loop's turn with the scene still: it paints nothing.
    std::vector<double> turns, turnsCpu;
    int paintedTurns = 0;
    for (int i = 0; i < 40; ++i) {
        QElapsedTimer t;
        t.start();
        const double cpuStart = ProcessCpuMs();
        paintedTurns += wall->PaintFrame() ? 1 : 0;
        glFinish();
        turns.push_back(t.nsecsElapsed() / 1e6);
        turnsCpu.push_back(ProcessCpuMs() - cpuStart);
    }
    std::printf("%d items: wall-A render-loop turn with the scene still: median %.3f ms, CPU time median %.3f ms "
                "(%d of 40 turns painted)\n",
                count, Median(turns), Median(turnsCpu), paintedTurns);

    FrameWorkByMode(wall, count);

    // The player's own loop: render thread, 25 ms sleep per frame, live controller.
    wall->GetController()->SetTimerRunning(true);
    wall->StartRender();
    // The loop's first seconds still show the start (its first frames, the
    // rasteriser catching up); what is measured is the wall standing.
    {
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const int before = wall->frames.load();
    const int paintedBefore = wall->painted.load();
    const long rssBefore = RssKb();
    const double cpuBefore = ProcessCpuMs();
    clock.restart();
    {
        // Waits in the event loop, so that the GUI thread's share is its own work.
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const int turned = wall->frames.load() - before;
    const int painted = wall->painted.load() - paintedBefore;
    const double seconds = clock.elapsed() / 1000.0;
    const double cpuShare = (ProcessCpuMs() - cpuBefore) / (seconds * 10.0);
    const long rssAfter = RssKb();

    // The A-to-B cross-fade as the viewer sees it: from the switch (GUI
    // thread) to the mode the render thread reaches at its end.
    std::vector<double> fade, fadeFrames;
    for (int round = 0; round < 5; ++round) {
        const int framesBefore = wall->frames.load();
        QElapsedTimer t;
        t.start();
        wall->SwitchWallModeA2B();
        while (wall->GetWallMode() != kelMainWidget::WallModeB && t.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        fade.push_back(t.nsecsElapsed() / 1e9);
        fadeFrames.push_back(wall->frames.load() - framesBefore);
        wall->SwitchWallModeB2A();
        t.restart();
        while (wall->GetWallMode() != kelMainWidget::WallModeA && t.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        while (t.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    wall->StopRender();
    std::printf("%d items: A-to-B cross-fade %.3f s median (min %.3f, max %.3f) in %.0f frames\n", count, Median(fade),
                *std::min_element(fade.begin(), fade.end()), *std::max_element(fade.begin(), fade.end()),
                Median(fadeFrames));
    std::printf("%d items: player loop at rest over %.1f s: %.1f turns/s, %.1f frames/s painted, process CPU %.0f %% "
                "of one core; resident memory %ld kB -> %ld kB (%+.0f kB/s)\n",
                count, seconds, turned / seconds, painted / seconds, cpuShare, rssBefore, rssAfter,
                (rssAfter - rssBefore) / seconds);
    std::fflush(stdout);
    delete wall;
    kelMediaLoader::Finalize();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(kelvora);
    // Item counts may be named on the command line; 60 and 500 by default.
    // --paint-every-turn: the render loop paints on every turn, as before
    // still frames were left unpainted (for before/after figures).
    // --full-look: drawn as on a graphics card even on a software renderer
    // (for the frame work of the software renderer's choices against it).
    std::vector<int> counts;
    bool paintEveryTurn = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--paint-every-turn")
            paintEveryTurn = true;
        else if (QByteArray(argv[i]) == "--full-look")
            kelRendererChoices::Force(false);
        else if (QByteArray(argv[i]).toInt() > 0)
            counts.push_back(QByteArray(argv[i]).toInt());
    }
    if (counts.empty())
        counts = {60, 500};
    bool ok = true;
    for (int count : counts)
        ok = Run(count, paintEveryTurn) && ok;
    return ok ? 0 : 1;
}
