// Videos: the frame that stands for one on the wall, and playback as the
// second layout shows it.
//
//   bench_video [--seconds S] [--repeat N] [--sizes 1280x720,1920x1080] [--box WxH]
//
// For each size an H.264 film at 30 frames per second with an AAC tone
// (made by the ffmpeg command line into a temporary folder, S seconds,
// default 10):
// - thumbnail: median ms to take its frame for the wall (the thumbnail
//   thread's whole preparation, fresh item each time; N repeats, default 5);
// - playback: the film played through with its sound into the sound server,
//   each new frame taken by a render loop and
//   uploaded into one texture of fixed size with glTexSubImage2D (an
//   offscreen GL context). Reported: frames shown per second, frames passed
//   over (the frames are at most --box, by default the picture box wall B
//   shows on a 1920 x 1080 screen), sound run dry (heard stutters), how far each shown picture was
//   from the sound's clock when it was taken (mean and worst ms), the
//   render loop's upload ms, and the process's peak memory.
// Run under scripts/testenv.sh (X server and sound server).
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "benchmediaitem.h"
#include "kelvideoplayback.h"
#include "kelwall.h"

namespace {

bool MakeFilm(const QString& path, const QSize& size, double seconds)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                            QString("testsrc2=s=%1x%2:r=30:d=%3").arg(size.width()).arg(size.height()).arg(seconds),
                            "-f", "lavfi", "-i", QString("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds),
                            "-c:v", "libx264", "-preset", "medium", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
                            path});
    return ffmpeg.waitForFinished(600000) && ffmpeg.exitCode() == 0;
}

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

double ThumbnailMs(const QString& path, int repeat)
{
    QList<double> times;
    for (int i = 0; i < repeat; ++i) {
        kelMediaInfo* item = NewItem(path);
        QElapsedTimer timer;
        timer.start();
        const bool ok = item->LoadThumbnailTexture(nullptr);
        times << timer.nsecsElapsed() / 1e6;
        delete item;
        if (!ok)
            return -1;
    }
    return Median(times);
}

long PeakRssKb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

struct Playback
{
    double fps = 0;
    int shown = 0;
    int skipped = 0;
    int starved = 0;
    double meanOffsetMs = 0;
    double worstOffsetMs = 0;
    double uploadMs = 0;
    bool sound = false;
};

Playback Play(const QString& path, const QSize& box, QOpenGLContext& context, QOffscreenSurface& surface)
{
    Playback result;
    kelVideoPlayback::Options options;
    options.maxFrameSize = box;
    kelVideoPlayback playback(path, options);
    context.makeCurrent(&surface);
    QOpenGLFunctions* gl = context.functions();
    GLuint texture = 0;
    QSize textureSize;
    QList<double> offsets, uploads;
    QElapsedTimer timer;
    playback.Start();
    timer.start();
    double firstTime = -1, lastTime = 0;
    while (!playback.Finished()) {
        QImage frame;
        double time = 0;
        if (playback.TakeFrame(frame, &time)) {
            // How far the picture now put up is from the sound heard.
            offsets << std::fabs(playback.Position() - time) * 1000;
            QElapsedTimer upload;
            upload.start();
            if (texture == 0) {
                textureSize = playback.FrameSize();
                gl->glGenTextures(1, &texture);
                gl->glBindTexture(GL_TEXTURE_2D, texture);
                gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, textureSize.width(), textureSize.height(), 0, GL_BGRA,
                                 GL_UNSIGNED_BYTE, nullptr);
            }
            gl->glBindTexture(GL_TEXTURE_2D, texture);
            gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.width(), frame.height(), GL_BGRA, GL_UNSIGNED_BYTE,
                                frame.constBits());
            gl->glFinish();
            uploads << upload.nsecsElapsed() / 1e6;
            if (firstTime < 0)
                firstTime = time;
            lastTime = time;
        }
        QThread::msleep(4);
    }
    if (texture)
        gl->glDeleteTextures(1, &texture);
    context.doneCurrent();
    result.shown = offsets.size();
    result.fps = lastTime > firstTime ? (result.shown - 1) / (lastTime - firstTime) : 0;
    result.skipped = playback.FramesSkipped();
    result.starved = playback.SoundStarved();
    result.sound = playback.PlaysSound();
    double sum = 0;
    for (double offset : offsets) {
        sum += offset;
        result.worstOffsetMs = std::max(result.worstOffsetMs, offset);
    }
    result.meanOffsetMs = offsets.isEmpty() ? 0 : sum / offsets.size();
    result.uploadMs = Median(uploads);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({"seconds", "film length", "S", "10"});
    parser.addOption({"repeat", "thumbnail repeats", "N", "5"});
    parser.addOption({"sizes", "film sizes", "list", "1280x720,1920x1080"});
    const QSize wallB = kelWall::WallBPictureBox(1920, 1080);
    parser.addOption({"box", "largest frame", "WxH", QString("%1x%2").arg(wallB.width()).arg(wallB.height())});
    parser.process(app);
    const QStringList boxText = parser.value("box").split('x');
    const QSize box(boxText.value(0).toInt(), boxText.value(1).toInt());
    std::printf("frames at most %d x %d\n\n", box.width(), box.height());
    const double seconds = parser.value("seconds").toDouble();
    const int repeat = parser.value("repeat").toInt();

    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create()) {
        std::fprintf(stderr, "bench_video: no OpenGL context\n");
        return 1;
    }
    QTemporaryDir dir;
    std::printf("| film | thumbnail ms | frames/s | shown | passed over | sound dry | A/V mean ms | A/V worst ms "
                "| upload ms | peak RSS MB |\n|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n");
    for (const QString& text : parser.value("sizes").split(',')) {
        const QStringList wh = text.split('x');
        const QSize size(wh.value(0).toInt(), wh.value(1).toInt());
        const QString path = dir.filePath(text + ".mp4");
        if (!MakeFilm(path, size, seconds)) {
            std::fprintf(stderr, "bench_video: ffmpeg could not make %s\n", qPrintable(path));
            return 1;
        }
        const double thumbnail = ThumbnailMs(path, repeat);
        const Playback play = Play(path, box, context, surface);
        std::printf("| %s 30 fps H.264%s | %.1f | %.1f | %d | %d | %d | %.1f | %.1f | %.2f | %.0f |\n", qPrintable(text),
                    play.sound ? " + AAC" : " (no sound output)", thumbnail, play.fps, play.shown, play.skipped,
                    play.starved, play.meanOffsetMs, play.worstOffsetMs, play.uploadMs, PeakRssKb() / 1024.0);
        std::fflush(stdout);
    }
    return 0;
}
