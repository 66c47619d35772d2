// Leaving a film: how long the wall's tick that steps away from a playing
// film holds the GUI thread (kelWallVideo::Follow stopping the film at the
// focus and starting the next), by how long after "plays" the step comes.
//
//   bench_videostop [--seconds S] [--size WxH] [--codec libx265|libx264]
//                   [--delays 25,65,...] [--repeat N] [--csv FILE]
//
// Two films of S seconds (default 6) at size (default 1920x1080) with a
// 48 kHz stereo AAC tone, made by the ffmpeg command line (HEVC by
// default, as phones write them). Wall B's film is driven as the navigator
// drives it: Follow every 20 ms, a step from one film to the other a given
// delay after the film started ("plays"), N times per delay (default 6),
// the delays in turn so that the machine's load spreads over all of them.
// Reported per delay: the step's GUI-thread time (median, worst), and how
// long after the step the stopped film's threads had ended (median,
// worst; they end on their own). Run under scripts/testenv.sh (the sound
// server's null sink; an X server is not needed).
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "benchmediaitem.h"
#include "kelframehandover.h"
#include "kelimagedrawer.h"
#include "kelvideoplayback.h"
#include "kelwall.h"
#include "kelwallvideo.h"

namespace {

bool MakeFilm(const QString& path, const QSize& size, double seconds, const QString& codec, int hue)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString source = QString("testsrc2=s=%1x%2:r=30:d=%3,hue=h=%4")
                               .arg(size.width())
                               .arg(size.height())
                               .arg(seconds)
                               .arg(hue);
    QStringList arguments{"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i", source,
                          "-f", "lavfi", "-i",
                          QString("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds), "-ac", "2",
                          "-c:v", codec, "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
    if (codec == "libx265")
        arguments << "-tag:v" << "hvc1" << "-x265-params" << "log-level=error";
    arguments << "-c:a" << "aac" << "-shortest" << path;
    ffmpeg.start("ffmpeg", arguments);
    return ffmpeg.waitForFinished(600000) && ffmpeg.exitCode() == 0;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Worst(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

struct Figures
{
    std::vector<double> stepMs;
    std::vector<double> endedMs;
};

// The navigator's 20 ms tick for ms milliseconds.
void Ticks(kelWallVideo& video, int focus, int ms, const QSize& box)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        video.Follow(kelWall::WallModeB, focus, false, box);
        const qint64 left = ms - clock.elapsed();
        if (left > 0)
            QThread::msleep(ulong(std::min<qint64>(20, left)));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption secondsOption("seconds", "Length of each film.", "S", "6");
    QCommandLineOption sizeOption("size", "Size of the films.", "WxH", "1920x1080");
    QCommandLineOption codecOption("codec", "ffmpeg's encoder for the films.", "NAME", "libx265");
    QCommandLineOption delaysOption("delays", "Milliseconds after \"plays\" at which to step.", "LIST",
                                    "25,65,105,145,185,225,265,305,800");
    QCommandLineOption repeatOption("repeat", "Steps per delay.", "N", "6");
    QCommandLineOption csvOption("csv", "Write every step as delay,step_ms,ended_ms.", "FILE");
    parser.addOptions({secondsOption, sizeOption, codecOption, delaysOption, repeatOption, csvOption});
    parser.process(app);

    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        fprintf(stderr, "bench_videostop: no PULSE_SERVER; run under scripts/testenv.sh\n");
    const QStringList sides = parser.value(sizeOption).split('x');
    const QSize size(sides.value(0).toInt(), sides.value(1).toInt());
    const double seconds = parser.value(secondsOption).toDouble();
    const int repeat = qMax(1, parser.value(repeatOption).toInt());
    QList<int> delays;
    for (const QString& delay : parser.value(delaysOption).split(','))
        delays << delay.toInt();

    QTemporaryDir dir;
    QList<kelMediaInfo*> items;
    QList<kelImageDrawer*> drawers;
    for (int i = 0; i < 2; ++i) {
        const QString path = dir.filePath(QString("film%1.mp4").arg(i));
        if (!MakeFilm(path, size, seconds, parser.value(codecOption), 120 * i)) {
            fprintf(stderr, "bench_videostop: ffmpeg could not make %s\n", qPrintable(path));
            return 1;
        }
        items << NewItem(path);
        drawers << new kelImageDrawer(nullptr, items.last(), i);
    }
    const QSize box = kelWall::WallBPictureBox(1920, 1080);

    std::map<int, Figures> figures;
    QList<QString> csv;
    {
        kelFrameHandOver handOver(kelWall::WallModeB, kelFrameHandOver::Inputs{0, -1, 0}, {0, 0, 20, 0});
        kelWallVideo video(drawers, kelWallVideo::Setup(), handOver);
        int focus = 0;
        video.Follow(kelWall::WallModeB, focus, false, box);
        Ticks(video, focus, 1500, box);
        for (int round = 0; round < repeat; ++round) {
            for (int delay : delays) {
                // The film at the focus starts ("plays") with this tick.
                std::shared_ptr<kelVideoPlayback> playing = video.GetPlayback();
                Ticks(video, focus, delay, box);
                focus = 1 - focus;
                QElapsedTimer step;
                step.start();
                video.Follow(kelWall::WallModeB, focus, false, box);
                const double stepMs = step.nsecsElapsed() / 1e6;
                while (playing && !playing->Finished() && step.elapsed() < 30000) {
                    video.Follow(kelWall::WallModeB, focus, false, box);
                    QThread::msleep(1);
                }
                const double endedMs = step.nsecsElapsed() / 1e6;
                playing.reset();
                figures[delay].stepMs.push_back(stepMs);
                figures[delay].endedMs.push_back(endedMs);
                csv << QString("%1,%2,%3").arg(delay).arg(stepMs, 0, 'f', 2).arg(endedMs, 0, 'f', 2);
            }
        }
    }
    qDeleteAll(drawers);
    qDeleteAll(items);

    printf("%dx%d %s films of %.0f s with sound, %d steps per delay\n", size.width(), size.height(),
           qPrintable(parser.value(codecOption)), seconds, repeat);
    printf("| step after \"plays\" ms | step median ms | step worst ms | threads ended median ms | threads ended worst ms |\n");
    printf("|--:|--:|--:|--:|--:|\n");
    for (const auto& entry : figures)
        printf("| %d | %.1f | %.1f | %.1f | %.1f |\n", entry.first, Median(entry.second.stepMs),
               Worst(entry.second.stepMs), Median(entry.second.endedMs), Worst(entry.second.endedMs));
    if (parser.isSet(csvOption)) {
        QFile file(parser.value(csvOption));
        if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
            QTextStream out(&file);
            out << "delay_ms,step_ms,ended_ms\n";
            for (const QString& line : csv)
                out << line << "\n";
        }
    }
    return 0;
}
