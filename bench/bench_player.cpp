// Frames per second of the real player, counted at the buffer swap, while
// real X input (xdotool) keeps the wall moving: wall A dragged, wall A zoomed
// out and dragged, wall A focused (the focus stepped on by the arrow keys),
// the A/B cross-fades, and the steps of wall B (the slideshow's cross-fade).
// Each for ten seconds, with 60 and 500 items (or the counts named), at the
// test screen's 1920 x 1080, after the thumbnail pass has ended.
//
// The player is the built bin/linux/kelvora, unchanged: a small library
// loaded with it (libkelswapclock.so, LD_PRELOAD) writes the time of every
// swap. Mesa's rasteriser runs as the environment says: a viewer's machine
// has LP_NUM_THREADS unset (llvmpipe then uses every core). Run it on its own
// X server and HOME:
//     bash tests/run-in-home.sh $PWD/build/bench/bench_player [count...]
// The first start of each package also gives how long the thumbnails took
// from the first frame to the end of the pass (the process's CPU falling
// idle), and a second start of the same package the same with the cache warm.
// With KEL_BENCH_PERF=FILE the first drag (KEL_BENCH_PERF_PHASE=fades: the
// cross-fades) is also recorded by perf into FILE;
// KEL_BENCH_PLAYER=PROGRAM measures another build's player (before/after).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>
#include <unistd.h>

#include "benchphotolike.h"
#include "kelplayerprocess.h"

namespace {

qint64 NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool X(const QStringList& arguments)
{
    return QProcess::execute("xdotool", arguments) == 0;
}

void Sleep(double seconds)
{
    QThread::usleep(static_cast<unsigned long>(seconds * 1e6));
}

// count photo-like JPEGs (a few different ones under many names) and a
// package naming them.
bool WritePackage(const QString& folder, int count, QString& package)
{
    const int distinct = std::min(count, 12);
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString name = QString("%1/photo_%2.jpg").arg(folder).arg(i, 4, 10, QChar('0'));
        if (i < distinct) {
            QImageWriter writer(name, "jpeg");
            writer.setQuality(90);
            const QSize size = i % 3 == 2 ? QSize(1200, 1600) : QSize(1600, 1200);
            if (!writer.write(PhotoLike(size, quint32(i + 1))))
                return false;
        } else if (!QFile::copy(files[i % distinct], name)) {
            return false;
        }
        files << name;
    }
    QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config>\r\n<parameter thumbnailrowcount=\"3\"/>\r\n"
                  "<media>\r\n";
    for (int i = 0; i < count; ++i)
        xml += QString("<item caption=\"Photo %1\" filename=\"%2\"/>\r\n").arg(i).arg(files[i]);
    xml += "</media>\r\n<music/>\r\n</config>\r\n";
    package = folder + "/default.xml";
    QFile out(package);
    return out.open(QIODevice::WriteOnly) && out.write(xml.toUtf8()) > 0;
}

// User and system CPU time of a process in seconds.
double CpuSeconds(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / sysconf(_SC_CLK_TCK);
}

long RssKb(qint64 pid)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

class SwapLog
{
public:
    explicit SwapLog(const QString& file) : mFile(file) {}
    std::vector<qint64> Times() const
    {
        std::vector<qint64> times;
        QFile file(mFile);
        if (!file.open(QIODevice::ReadOnly))
            return times;
        const QByteArray data = file.readAll();
        times.resize(size_t(data.size()) / sizeof(qint64));
        memcpy(times.data(), data.constData(), times.size() * sizeof(qint64));
        return times;
    }
    int Between(qint64 from, qint64 to) const
    {
        const std::vector<qint64> times = Times();
        return int(std::count_if(times.begin(), times.end(), [&](qint64 t) { return t > from && t <= to; }));
    }
    qint64 First() const
    {
        const std::vector<qint64> times = Times();
        return times.empty() ? 0 : times.front();
    }

private:
    QString mFile;
};

// Waits until the player has used less than a tenth of a core for three
// seconds running (the thumbnail pass over, nothing moving); the time the
// pass ended (the start of that quiet stretch), 0 after the timeout.
qint64 WaitUntilIdle(qint64 pid, int timeoutSeconds)
{
    const qint64 deadline = NowNs() + qint64(timeoutSeconds) * 1000000000;
    double last = CpuSeconds(pid);
    qint64 quietSince = 0;
    while (NowNs() < deadline) {
        Sleep(0.5);
        const double now = CpuSeconds(pid);
        const qint64 t = NowNs();
        if (now - last < 0.05) {
            if (!quietSince)
                quietSince = t - 500000000;
            if (t - quietSince >= 3000000000LL)
                return quietSince;
        } else {
            quietSince = 0;
        }
        last = now;
    }
    return 0;
}

// The player measured: this build's, or another build's named by
// KEL_BENCH_PLAYER (before and after figures from one benchmark).
QString PlayerProgram()
{
    const QString other = qEnvironmentVariable("KEL_BENCH_PLAYER");
    return other.isEmpty() ? kelPlayerProcess::Program() : other;
}

// The player's log of this run (the newest file in its log folder), which
// it flushes line by line; its console output reaches a pipe in blocks.
QString PlayerLog(const QString& home)
{
    const QDir logs(home + "/.Kelvora/logs");
    const QStringList files = logs.entryList({"*.log"}, QDir::Files, QDir::Time);
    QFile file(logs.filePath(files.value(0)));
    return !files.isEmpty() && file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Ten seconds of dragging sideways, 16 pixels every 20 ms, turning every
// second; frames per second between the press and the release. The press
// must land on the wall between two rows: one on a picture focuses it, and
// the wall glides there and stands instead of being dragged. With the camera
// on the middle row, the gap above it is at y 424-477 under the opening
// 50 degrees and at 463-498 under 70 (one wheel step out).
double Drag(const SwapLog& swaps, int y)
{
    QStringList chain{"mousemove", "960", QString::number(y), "mousedown", "1"};
    for (int i = 0; i < 500; ++i)
        chain << "mousemove_relative" << "--" << ((i / 50) % 2 ? "-16" : "16") << "0"
              << "sleep" << "0.02";
    chain << "mouseup" << "1";
    const qint64 from = NowNs();
    X(chain);
    const qint64 to = NowNs();
    return swaps.Between(from, to) / ((to - from) / 1e9);
}

// Presses keys one after the other, a period apart, for ten seconds; frames
// per second within the 0.625 s that each key's cross-fade or glide lasts.
double Keys(const SwapLog& swaps, const QStringList& keys, double period)
{
    const int presses = int(10.0 / period);
    int frames = 0;
    qint64 counted = 0;
    for (int i = 0; i < presses; ++i) {
        const qint64 at = NowNs();
        X({"key", keys[i % keys.size()]});
        Sleep(period - (NowNs() - at) / 1e9);
        frames += swaps.Between(at, at + 625000000);
        counted += 625000000;
    }
    return frames / (counted / 1e9);
}

bool RunPlayer(const QString& folder, const QString& package, const QString& home, int count, int start,
               const QString& preload)
{
    const QString swapFile = QString("%1/swaps-%2-%3").arg(folder).arg(count).arg(start);
    QFile::remove(swapFile);
    kelPlayerProcess player(home);
    player.SetEnvironment("LD_PRELOAD", preload);
    player.SetEnvironment("KEL_SWAP_LOG", swapFile);
    player.SetWorkingDirectory(folder);
    kelPlayerProcess::Window window;
    const qint64 started = NowNs();
    if (!player.Start(PlayerProgram(), {"-filename", package}) || !player.WaitForOutput("OpenGL Vendor: ") ||
        !player.WaitForWindow("kelvora", window) || !player.WaitForFullScreen(window)) {
        std::fprintf(stderr, "the player did not come up\n%s\n", qPrintable(player.Errors()));
        return false;
    }
    const SwapLog swaps(swapFile);
    const qint64 idle = WaitUntilIdle(player.Pid(), 300);
    const qint64 first = swaps.First();
    // Builds that log the end of their thumbnail pass say it more exactly
    // than the CPU falling idle (which waits for the opening zoom too).
    for (const QString& line : PlayerLog(home).split('\n'))
        if (line.contains("Thumbnails of "))
            std::printf("%s\n", qPrintable(line.mid(line.indexOf("Thumbnails of "))));
    std::printf("%d items, start %d: first frame %.2f s after the start, thumbnail pass over %.2f s after the "
                "first frame (CPU idle), resident %ld kB\n",
                count, start, (first - started) / 1e9, idle ? (idle - first) / 1e9 : -1.0, RssKb(player.Pid()));
    if (start == 2) {
        std::fflush(stdout);
        return player.Signal(SIGTERM);
    }
    X({"mousemove", "960", "1000", "click", "1"});
    Sleep(2);
    // KEL_BENCH_PERF=FILE: the first drag (or, with KEL_BENCH_PERF_PHASE=fades,
    // the cross-fades) is recorded by perf (call graphs of the player and of
    // the X server) into FILE.
    QProcess perf;
    const QString perfFile = qEnvironmentVariable("KEL_BENCH_PERF");
    const bool perfFades = qEnvironmentVariable("KEL_BENCH_PERF_PHASE") == "fades";
    auto startPerf = [&](bool fadesPhase) {
        if (perfFile.isEmpty() || fadesPhase != perfFades)
            return;
        QString pids = QString::number(player.Pid());
        QProcess xserver;
        xserver.start("pgrep", {"-f", "Xvfb " + qEnvironmentVariable("DISPLAY") + " "});
        xserver.waitForFinished();
        for (const QString& pid : QString::fromLatin1(xserver.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
            pids += "," + pid;
        perf.start("perf", {"record", "-g", "-F", "499", "-o", perfFile, "-p", pids});
        perf.waitForStarted();
        Sleep(1);
    };
    auto stopPerf = [&](bool fadesPhase) {
        if (perfFile.isEmpty() || fadesPhase != perfFades)
            return;
        perf.terminate();
        perf.waitForFinished(60000);
    };
    startPerf(false);
    // A press that lands on a picture focuses it instead of dragging the
    // wall: the player logs each new focus, so the figures say if one did.
    auto focusLines = [&home] { return PlayerLog(home).count("Focus item"); };
    const int focusBefore = focusLines();
    const double dragged = Drag(swaps, 450);
    stopPerf(false);
    const int focusDragged = focusLines() - focusBefore;
    Sleep(3);
    X({"click", "5"});
    Sleep(3);
    const int focusZoomedBefore = focusLines();
    const double zoomedOut = Drag(swaps, 480);
    const int focusZoomed = focusLines() - focusZoomedBefore;
    if (focusDragged || focusZoomed)
        std::printf("%d items: the press of a drag landed on a picture (new focus: %d in the drag, %d in the zoomed "
                    "out drag): those figures are of a focus, not a drag\n",
                    count, focusDragged, focusZoomed);
    Sleep(3);
    const double focused = Keys(swaps, {"Right"}, 0.8);
    Sleep(2);
    startPerf(true);
    const double fades = Keys(swaps, {"Return", "Escape"}, 1.2);
    stopPerf(true);
    X({"key", "Return"});
    Sleep(2);
    const double steps = Keys(swaps, {"Right"}, 1.0);
    std::printf("%d items: frames/s wall A dragged %.1f | zoomed out, dragged %.1f | focused, stepping %.1f | "
                "A/B cross-fades %.1f | wall B steps %.1f | resident %ld kB\n",
                count, dragged, zoomedOut, focused, fades, steps, RssKb(player.Pid()));
    std::fflush(stdout);
    player.Signal(SIGTERM);
    int code = 0;
    return player.WaitForExit(code);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts << QString(argv[i]).toInt();
    if (counts.isEmpty())
        counts = {60, 500};
    const QString preload = QCoreApplication::applicationDirPath() + "/libkelswapclock.so";
    std::printf("player %s, LP_NUM_THREADS=%s, preload %s\n", qPrintable(PlayerProgram()),
                qgetenv("LP_NUM_THREADS").isEmpty() ? "(unset)" : qgetenv("LP_NUM_THREADS").constData(),
                qPrintable(preload));
    for (int count : counts) {
        QTemporaryDir dir;
        QString package;
        if (!WritePackage(dir.path(), count, package)) {
            std::fprintf(stderr, "cannot write the package\n");
            return 1;
        }
        const QString home = dir.filePath("home");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home + "/.cache"));
        if (!RunPlayer(dir.path(), package, home, count, 1, preload) ||
            !RunPlayer(dir.path(), package, home, count, 2, preload))
            return 1;
    }
    return 0;
}
