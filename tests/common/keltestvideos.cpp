/*
 * Builds ffmpeg command lines that synthesise short films and sounds, and runs them one at a time,
 * waiting for each to end. The film makers describe their sources as lavfi inputs or a filter
 * graph, then append the shared output arguments. Each maker ends in Run, which alone decides
 * success and fills in the error text.
 */
#include "keltestvideos.h"

#include <QProcess>

namespace kelTestVideos {

namespace {

// Fixed notation keeps exponents out of the filter strings: 1.5 becomes 1.500.
QString Number(double value)
{
    return QString::number(value, 'f', 3);
}

QStringList OutputArguments(const QString& path, const Options& options, bool withTone)
{
    // Order matters here: ffmpeg applies these options to the output file named after them, so the
    // path comes last. The extra arguments follow the defaults and can therefore override them,
    // such as the pixel format.
    QStringList arguments;
    if (withTone)
        arguments << "-shortest";
    arguments << "-pix_fmt"
              << "yuv420p";
    if (!options.title.isEmpty())
        arguments << "-metadata" << "title=" + options.title;
    arguments << options.extra << path;
    return arguments;
}

QString Tone(double seconds)
{
    return QString("sine=frequency=1000:sample_rate=48000:duration=%1").arg(Number(seconds));
}

} // namespace

bool Run(const QStringList& arguments, QString* error)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + arguments);
    // The wait is limited to five minutes and also fails when ffmpeg could not be started. The
    // exit code means something only after a normal exit, so it is tested last.
    const bool ok = ffmpeg.waitForFinished(300000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
                    ffmpeg.exitCode() == 0;
    if (!ok && error)
        *error = "ffmpeg failed: " + ffmpeg.errorString() + " " + QString::fromLocal8Bit(ffmpeg.readAll());
    return ok;
}

bool RedThenBlue(const QString& path, QString* error)
{
    Options options;
    options.size = QSize(320, 240);
    options.tone = true;
    return Colours(path, {{"red", 1.5}, {"blue", 2.0}}, options, error);
}

bool Colours(const QString& path, const QList<Segment>& segments, const Options& options, QString* error)
{
    QStringList parts;
    QString inputs;
    double seconds = 0;
    for (int i = 0; i < segments.size(); ++i) {
        // Red for 1.5 s at 320 x 240 and 25 frames per second becomes
        // color=c=red:s=320x240:r=25:d=1.500[c0]. The label lets concat take the parts in list
        // order.
        parts << QString("color=c=%1:s=%2x%3:r=%4:d=%5[c%6]")
                     .arg(segments[i].first)
                     .arg(options.size.width())
                     .arg(options.size.height())
                     .arg(options.fps)
                     .arg(Number(segments[i].second))
                     .arg(i);
        inputs += QString("[c%1]").arg(i);
        seconds += segments[i].second;
    }
    parts << inputs + QString("concat=n=%1:v=1:a=0[v]").arg(segments.size());
    // The tone as an input of its own: from inside the filter graph, ffmpeg
    // 5.1 hands encoders with a fixed frame size (Vorbis, Opus, MP2) blocks
    // of the wrong length.
    QStringList arguments;
    if (options.tone)
        arguments << "-f"
                  << "lavfi"
                  << "-i" << Tone(seconds);
    arguments << "-filter_complex" << parts.join(';') << "-map"
              << "[v]";
    // An explicit map switches off ffmpeg's own choice of streams, so the sound must be mapped
    // too. The colours come from within the graph, which leaves the tone as input 0.
    if (options.tone)
        arguments << "-map"
                  << "0:a";
    return Run(arguments + OutputArguments(path, options, options.tone), error);
}

bool Pattern(const QString& path, double seconds, const Options& options, QString* error)
{
    QStringList arguments{"-f", "lavfi", "-i",
                          QString("testsrc2=s=%1x%2:r=%3:d=%4")
                              .arg(options.size.width())
                              .arg(options.size.height())
                              .arg(options.fps)
                              .arg(Number(seconds))};
    if (options.tone)
        arguments << "-f"
                  << "lavfi"
                  << "-i" << Tone(seconds);
    // Without any map ffmpeg picks the streams itself: the pattern from input 0 and, if asked for,
    // the tone from input 1.
    return Run(arguments + OutputArguments(path, options, options.tone), error);
}

bool ToneOnly(const QString& path, double seconds, QString* error)
{
    // The container is forced to MP4, so the extension of path has no say in it.
    return Run({"-f", "lavfi", "-i", Tone(seconds), "-c:a", "aac", "-f", "mp4", path}, error);
}

} // namespace kelTestVideos
