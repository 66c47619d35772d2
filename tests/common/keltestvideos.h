#ifndef KELTESTVIDEOS_H
#define KELTESTVIDEOS_H

#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>

// Videos made at test time by Debian's ffmpeg command line, so that no binary
// fixture is kept. The encoder is the one ffmpeg picks for the file's
// extension (H.264 for .mp4/.mkv/.mov, VP9 for .webm, MPEG-4 Part 2 for .avi,
// MPEG-1 for .mpg), in 4:2:0.
namespace kelTestVideos {

// A colour (an ffmpeg colour name such as "red" or "0x2040C0") held for a
// number of seconds.
using Segment = QPair<QString, double>;

struct Options
{
    QSize size = QSize(160, 120);
    int fps = 25;
    // A 1 kHz tone through the whole film.
    bool tone = false;
    // The container's title tag; none when empty.
    QString title;
    // Further output arguments for ffmpeg (before the file name).
    QStringList extra;
};

// One colour after another. False with the reason in error.
bool Colours(const QString& path, const QList<Segment>& segments, const Options& options, QString* error = nullptr);

// The kiosks' film: 320 x 240, red for 1.5 s and then blue for 2 s, with the
// tone, so that a grab of wall B sees it move on and the sink hears it.
bool RedThenBlue(const QString& path, QString* error = nullptr);

// ffmpeg's moving colour test pattern (testsrc2) for seconds.
bool Pattern(const QString& path, double seconds, const Options& options, QString* error = nullptr);

// A sound file alone (a tone), whatever its name says.
bool ToneOnly(const QString& path, double seconds, QString* error = nullptr);

// Runs ffmpeg with arguments (quiet, overwriting); false with its output in error.
bool Run(const QStringList& arguments, QString* error = nullptr);

} // namespace kelTestVideos

#endif // KELTESTVIDEOS_H
