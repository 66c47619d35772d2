// Paints the built-in demo presentation: a few dozen pictures of every shape
// (landscape, portrait, square, panoramic; JPEG and PNG), two short films with
// sound (made with FFmpeg's own encoders, which the player decodes with), a
// short synthesised music loop, and the package file "default.xml" with a
// caption for each. Everything is made here; no outside media.
// Usage: keldemogen <output folder>

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QXmlStreamWriter>
#include <cmath>
#include <cstdio>

#include "kelvideowriter.h"

namespace {

// Turns one running index into a demo package: main takes it through the shapes, Picture derives
// painter, hue and random seed from it, and Caption derives the words, so two runs of the program
// draw the same pictures. The painters share one signature and work from back to front, with sizes
// given as parts of the picture's height or width. Films are built from time alone: FilmFrame and
// FilmSound compute one frame's picture and sound, and WriteFilm hands them to the video writer in
// turn. main collects captions and file names in a list while it saves the files, and writes
// default.xml from that list last, so an earlier failure returns before the package file is
// touched.
const int kPictureCount = 64;

struct Shape
{
    // Becomes part of the picture's file name, so it must hold only characters a file name may
    // have.
    const char* name;
    int width;
    int height;
};

// main picks a shape with i % 5, so a shape added here is not used until that 5 grows too.
const Shape kShapes[] = {
    {"landscape", 1200, 900}, {"wide", 1280, 720}, {"portrait", 720, 1080}, {"square", 900, 900}, {"panorama", 2000, 560},
};

// One title per painter below, in the same order.
const char* const kTitles[] = {"Ridges", "Bubbles", "Waves", "Skyline", "Tiles", "Bloom", "Forest"};
// Caption steps to the next moment after seven pictures, and its 8 must match the number of
// entries here.
const char* const kMoments[] = {"at dawn", "at noon", "at dusk", "by night", "in fog", "after rain", "in winter", "in spring"};

// Callers add offsets to a hue freely, so it is wrapped into 0 to 359 first: 540 gives 180 and -30
// gives 330. Saturation and value are clamped instead, because fromHsv returns an invalid colour
// for parts out of range.
QColor Hue(int hue, int sat, int val)
{
    return QColor::fromHsv(((hue % 360) + 360) % 360, qBound(0, sat, 255), qBound(0, val, 255));
}

// A ridge line across the picture from a few summed waves.
QPainterPath Ridge(const QSizeF& size, qreal base, qreal amplitude, QRandomGenerator& rng)
{
    // These four draws come from the caller's generator, so two calls in a row give different
    // ridges. Adding or removing a draw changes what is painted after it with the same seed.
    const qreal f1 = 1 + rng.bounded(3.0), f2 = 3 + rng.bounded(5.0), p1 = rng.bounded(6.28), p2 = rng.bounded(6.28);
    // The path starts in the bottom left corner and ends in the bottom right one, so the brush
    // fills the ground below the line as well.
    QPainterPath path(QPointF(0, size.height()));
    for (int x = 0; x <= int(size.width()); x += 8) {
        // Runs from 0 to about one full turn across the picture, whatever its width, so f1 and f2
        // are roughly the number of waves seen.
        const qreal t = x / size.width() * 6.28;
        // The weights 0.6 and 0.4 add up to 1, which keeps the line within amplitude of base.
        // Callers rely on this to space their layers.
        const qreal y = base - amplitude * (0.6 * std::sin(f1 * t + p1) + 0.4 * std::sin(f2 * t + p2));
        path.lineTo(x, y);
    }
    path.lineTo(size.width(), size.height());
    path.closeSubpath();
    return path;
}

void PaintLandscape(QPainter& p, const QSizeF& s, int hue, QRandomGenerator& rng)
{
    QLinearGradient sky(0, 0, 0, s.height());
    sky.setColorAt(0, Hue(hue + 200, 120, 120));
    sky.setColorAt(0.6, Hue(hue + 20, 90, 250));
    p.fillRect(QRectF(QPointF(0, 0), s), sky);
    QRadialGradient sun(s.width() * 0.7, s.height() * 0.35, s.height() * 0.12);
    sun.setColorAt(0, QColor(255, 250, 220));
    // Same colour family at alpha 0, so the disc fades out exactly at the ellipse's edge, which
    // has the gradient's radius.
    sun.setColorAt(1, QColor(255, 220, 150, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(s.width() * 0.7, s.height() * 0.35), s.height() * 0.12, s.height() * 0.12);
    // Far ridges first: base goes down from 0.5 to 0.86 of the height, the waves get flatter and
    // the value falls from 170 to 65, so nearer ground covers farther ground and looks darker.
    for (int layer = 0; layer < 4; ++layer) {
        p.setBrush(Hue(hue + 180 + layer * 10, 80 + layer * 30, 170 - layer * 35));
        p.drawPath(Ridge(s, s.height() * (0.5 + layer * 0.12), s.height() * (0.12 - layer * 0.02), rng));
    }
}

void PaintCircles(QPainter& p, const QSizeF& s, int hue, QRandomGenerator& rng)
{
    p.fillRect(QRectF(QPointF(0, 0), s), Hue(hue, 60, 40));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 60; ++i) {
        QColor c = Hue(hue + int(rng.bounded(120)), 150 + int(rng.bounded(100)), 150 + int(rng.bounded(100)));
        // Alpha stays between 90 and 209, so overlapping circles show through one another.
        c.setAlpha(90 + int(rng.bounded(120)));
        p.setBrush(c);
        const qreal r = s.height() * (0.03 + rng.bounded(0.18));
        p.drawEllipse(QPointF(rng.bounded(s.width()), rng.bounded(s.height())), r, r);
    }
}

void PaintWaves(QPainter& p, const QSizeF& s, int hue, QRandomGenerator& rng)
{
    const int bands = 9;
    // Bands lie a tenth of the height apart and swing by at most a twentieth, so neighbouring
    // edges can touch but not cross. Each fills down to the bottom, and the next one paints over
    // its lower part.
    for (int b = 0; b < bands; ++b) {
        p.setPen(Qt::NoPen);
        p.setBrush(Hue(hue + b * 12, 140, 90 + b * 18));
        p.drawPath(Ridge(s, s.height() * (b + 1) / (bands + 1), s.height() * 0.05, rng));
    }
}

void PaintSkyline(QPainter& p, const QSizeF& s, int hue, QRandomGenerator& rng)
{
    QLinearGradient sky(0, 0, 0, s.height());
    sky.setColorAt(0, QColor(8, 10, 30));
    sky.setColorAt(1, Hue(hue + 240, 120, 90));
    p.fillRect(QRectF(QPointF(0, 0), s), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 240, 220));
    p.drawEllipse(QPointF(s.width() * 0.2, s.height() * 0.2), s.height() * 0.06, s.height() * 0.06);
    qreal x = 0;
    // Widths are at least 4% of the picture, so the loop ends; the last building may run past the
    // right edge and is cut off there. The tallest reaches 70% of the height, up to y 0.3, and so
    // stays below the moon, which ends at 0.26.
    while (x < s.width()) {
        const qreal w = s.width() * (0.04 + rng.bounded(0.06));
        const qreal h = s.height() * (0.2 + rng.bounded(0.5));
        p.setBrush(Hue(hue + 220, 40, 30 + int(rng.bounded(30))));
        p.drawRect(QRectF(x, s.height() - h, w, h));
        p.setBrush(Hue(hue + 50, 120, 240));
        // Lights sit on a 12 by 16 pixel grid and about one in three is lit. The end margins leave
        // room for a 5 by 7 light inside the walls.
        for (qreal wy = s.height() - h + 10; wy < s.height() - 10; wy += 16)
            for (qreal wx = x + 5; wx < x + w - 8; wx += 12)
                if (rng.bounded(3) == 0)
                    p.drawRect(QRectF(wx, wy, 5, 7));
        // The 2 extra pixels leave a strip of sky between neighbours.
        x += w + 2;
    }
}

void PaintTiles(QPainter& p, const QSizeF& s, int hue, QRandomGenerator& rng)
{
    // Eight rows fit the height exactly; columns use the same size and the last may be cut, as at
    // 1200 x 900, where 112.5 pixel cells give ten whole columns and part of an eleventh.
    const qreal cell = s.height() / 8;
    for (qreal y = 0; y < s.height(); y += cell)
        for (qreal x = 0; x < s.width(); x += cell) {
            p.fillRect(QRectF(x, y, cell, cell), Hue(hue + int(rng.bounded(60)), 120, 120 + int(rng.bounded(120))));
            p.setPen(Qt::NoPen);
            p.setBrush(Hue(hue + 180, 100, 230));
            QPolygonF tri;
            if (rng.bounded(2))
                tri << QPointF(x, y) << QPointF(x + cell, y) << QPointF(x, y + cell);
            else
                tri << QPointF(x + cell, y + cell) << QPointF(x + cell, y) << QPointF(x, y + cell);
            // Both variants share the diagonal from top right to bottom left; the random bit
            // decides which side of it is filled.
            p.drawPolygon(tri);
        }
}

void PaintBloom(QPainter& p, const QSizeF& s, int hue, QRandomGenerator& rng)
{
    p.fillRect(QRectF(QPointF(0, 0), s), Hue(hue + 120, 80, 50));
    const QPointF c(s.width() / 2, s.height() / 2);
    const int petals = 8 + int(rng.bounded(10));
    // Taken from the shorter side so that the flower fits portrait and panorama pictures alike.
    const qreal r = qMin(s.width(), s.height()) * 0.42;
    p.setPen(QPen(Hue(hue, 60, 255), 2));
    for (int i = 0; i < petals; ++i) {
        // Without save and restore, the translation and rotation would add up from petal to petal.
        p.save();
        p.translate(c);
        p.rotate(360.0 * i / petals);
        p.setBrush(Hue(hue + i * 4, 180, 230));
        // Centred at r / 2 with the same half length, the petal reaches from the flower's centre
        // out to r.
        p.drawEllipse(QPointF(r / 2, 0), r / 2, r / 7);
        p.restore();
    }
    // Drawn last to cover the inner ends where the petals meet.
    p.setBrush(Hue(hue + 50, 220, 250));
    p.drawEllipse(c, r / 6, r / 6);
}

void PaintForest(QPainter& p, const QSizeF& s, int hue, QRandomGenerator& rng)
{
    QLinearGradient sky(0, 0, 0, s.height());
    sky.setColorAt(0, Hue(hue + 190, 60, 230));
    sky.setColorAt(1, Hue(hue + 100, 60, 160));
    p.fillRect(QRectF(QPointF(0, 0), s), sky);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 70; ++i) {
        // Grows from 0 to just under 1 and drives size, position and colour together: later trees
        // are taller, stand lower and are darker, so they cover the earlier ones as nearer trees
        // would.
        const qreal depth = i / 70.0;
        const qreal h = s.height() * (0.15 + 0.45 * depth);
        const qreal x = rng.bounded(s.width());
        const qreal baseY = s.height() * (0.6 + 0.4 * depth);
        p.setBrush(Hue(hue + 110, 120 + int(100 * depth), 200 - int(140 * depth)));
        QPolygonF tree;
        tree << QPointF(x, baseY - h) << QPointF(x + h * 0.25, baseY) << QPointF(x - h * 0.25, baseY);
        p.drawPolygon(tree);
    }
}

using Painter = void (*)(QPainter&, const QSizeF&, int, QRandomGenerator&);
// Picture takes its modulus from this array's size, but Caption uses a fixed 7. A new painter
// therefore needs a title at the same place and a new number in Caption.
const Painter kPainters[] = {PaintLandscape, PaintCircles, PaintWaves, PaintSkyline, PaintTiles, PaintBloom, PaintForest};

QImage Picture(int index, const Shape& shape)
{
    // A seed of its own per picture means that changing one painter's draws leaves the pictures of
    // the other painters as they were.
    QRandomGenerator rng(quint32(1000 + index));
    QImage image(shape.width, shape.height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Neighbours are 47 degrees apart, and as 47 shares no factor with 360, no starting hue
    // repeats among the 64 pictures.
    const int hue = (index * 47) % 360;
    kPainters[index % (sizeof(kPainters) / sizeof(kPainters[0]))](p, QSizeF(image.size()), hue, rng);
    // The number in a corner makes each picture easy to tell apart on the wall.
    QFont font("DejaVu Sans");
    font.setPixelSize(shape.height / 10);
    font.setBold(true);
    p.setFont(font);
    // Most painters leave the pen switched off, and text is drawn with the pen, so it must be set
    // here for the number to appear.
    p.setPen(QColor(255, 255, 255, 200));
    p.drawText(QRect(0, 0, image.width() - shape.height / 30, image.height() - shape.height / 40),
               Qt::AlignRight | Qt::AlignBottom, QString::number(index + 1));
    return image;
}

QString Caption(int index)
{
    // One caption shows that the package file keeps markup characters intact.
    if (index == 7)
        return QStringLiteral("Salt & pepper \"hills\" <8>");
    // Index 9 gives "Waves at noon". There are 56 combinations, so indexes 56 to 62 repeat the
    // captions of 0 to 6.
    return QString("%1 %2").arg(kTitles[index % 7], kMoments[(index / 7) % 8]);
}

// A soft chord progression with fades, as 16-bit mono PCM in a WAV file.
bool WriteMusic(const QString& path)
{
    const int rate = 22050, seconds = 16;
    const double chords[4][3] = {{220.0, 277.18, 329.63}, {196.0, 246.94, 293.66}, {174.61, 220.0, 261.63}, {196.0, 246.94, 329.63}};
    QByteArray pcm;
    // Two bytes per sample: 22050 * 16 * 2 = 705600.
    pcm.resize(rate * seconds * 2);
    for (int i = 0; i < rate * seconds; ++i) {
        const double t = double(i) / rate;
        const int chord = int(t / 4) % 4;
        const double inChord = std::fmod(t, 4.0);
        // Rises over 0.5 s and falls over the last 0.8 s of a chord, so the sound is at zero where
        // chords change and where the loop starts again; a jump there would click.
        const double envelope = std::min(1.0, inChord / 0.5) * std::min(1.0, (4.0 - inChord) / 0.8);
        double v = 0;
        for (double f : chords[chord])
            v += std::sin(2 * M_PI * f * t) + 0.3 * std::sin(4 * M_PI * f * t);
        // Three notes of at most 1.3 each sum to at most 3.9, so the sample stays below 9000 and
        // cannot overflow 16 bits.
        const qint16 sample = qint16(std::lround(v / 4.0 * envelope * 9000));
        // WAV samples are little-endian, low byte first, whatever the machine's own order.
        pcm[2 * i] = char(sample & 0xff);
        pcm[2 * i + 1] = char((sample >> 8) & 0xff);
    }
    QByteArray wav;
    auto u32 = [&wav](quint32 v) { for (int k = 0; k < 4; ++k) wav.append(char((v >> (8 * k)) & 0xff)); };
    auto u16 = [&wav](quint16 v) { wav.append(char(v & 0xff)); wav.append(char(v >> 8)); };
    wav.append("RIFF");
    // Counts the bytes after this field: 36 of remaining header plus the samples.
    u32(36 + pcm.size());
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(pcm.size());
    wav.append(pcm);
    QFile file(path);
    // A short write, as on a full disk, also counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}

// One frame of a demo film at time t (seconds): the harbour (a boat crossing
// a swelling sea under a setting sun) or the night walk (lamps passing under
// a moon and stars).
QImage FilmFrame(bool harbour, const QSize& size, double t)
{
    QImage frame(size, QImage::Format_RGB32);
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    QLinearGradient sky(0, 0, 0, h * 0.6);
    sky.setColorAt(0, harbour ? QColor(250, 150, 80) : QColor(10, 14, 40));
    sky.setColorAt(1, harbour ? QColor(255, 220, 150) : QColor(40, 40, 90));
    p.fillRect(frame.rect(), sky);
    if (harbour) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 240, 180));
        // Sinks by 3% of the height per second. The sea is painted afterwards, so the sun's lower
        // edge goes behind it near the end of the six seconds.
        p.drawEllipse(QPointF(w * 0.7, h * (0.3 + 0.03 * t)), h * 0.1, h * 0.1);
        for (int band = 0; band < 6; ++band) {
            QPainterPath sea(QPointF(0, h));
            const qreal base = h * (0.55 + band * 0.08);
            // Runs up to one step past the width, and the clamp then puts the last point on the
            // right edge: at 640 wide, x = 642 becomes 640.
            for (int x = 0; x <= int(w) + 6; x += 6)
                sea.lineTo(qMin<qreal>(x, w), base + h * 0.015 * std::sin(x / w * 12 + t * 3 + band));
            sea.lineTo(w, h);
            p.setBrush(Hue(200 + band * 4, 200, 200 - band * 20));
            p.drawPath(sea);
        }
        // Starts 15% of the width left of the picture and crosses one width in 5 s. It would wrap
        // after 6.5 s, with boat and sail out of sight at both ends.
        const qreal x = std::fmod(t * w / 5, w + w * 0.3) - w * 0.15;
        const qreal y = h * 0.6 + h * 0.015 * std::sin(t * 3);
        p.setBrush(QColor(120, 50, 30));
        p.drawRect(QRectF(x - w * 0.08, y - h * 0.04, w * 0.16, h * 0.05));
        p.setBrush(QColor(250, 250, 240));
        p.drawPolygon(QPolygonF({QPointF(x, y - h * 0.25), QPointF(x, y - h * 0.05), QPointF(x + w * 0.07, y - h * 0.05)}));
    } else {
        // A fixed seed puts the stars in the same places in successive frames; otherwise they
        // would flicker.
        QRandomGenerator stars(7);
        p.setPen(QColor(255, 255, 230));
        for (int i = 0; i < 80; ++i)
            p.drawPoint(QPointF(stars.bounded(w), stars.bounded(h * 0.6)));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(240, 240, 210));
        p.drawEllipse(QPointF(w * (0.2 + 0.04 * t), h * 0.2), h * 0.08, h * 0.08);
        p.fillRect(QRectF(0, h * 0.75, w, h * 0.25), QColor(30, 30, 36));
        for (int lamp = -1; lamp < 6; ++lamp) {
            // Seven lamps a quarter width apart fill the wrap length of 1.75 widths exactly, so
            // the row moves left without a gap and lamps jump back only while out of sight. Adding
            // 2 * w keeps the argument positive over the film's six seconds, since fmod would
            // return a negative result for a negative one.
            const qreal x = std::fmod(lamp * w / 4 - t * w / 8 + 2 * w, w * 1.75) - w * 0.25;
            QRadialGradient glow(QPointF(x, h * 0.45), h * 0.2);
            glow.setColorAt(0, QColor(255, 210, 120, 200));
            glow.setColorAt(1, QColor(255, 210, 120, 0));
            p.setBrush(glow);
            p.drawEllipse(QPointF(x, h * 0.45), h * 0.2, h * 0.2);
            p.fillRect(QRectF(x - 2, h * 0.45, 4, h * 0.3), QColor(70, 70, 80));
        }
    }
    return frame;
}

// The film's sound for one frame's time: a slow chord that swells and fades.
QVector<qint16> FilmSound(bool harbour, int rate, int fps, int frame)
{
    // The rate must divide evenly by fps for sound and picture to stay equally long: 44100 / 25 =
    // 1764 samples.
    QVector<qint16> samples(rate / fps);
    const double base = harbour ? 220.0 : 174.6;
    for (int i = 0; i < samples.size(); ++i) {
        // Time counts from the start of the film, not of the frame, so the waves run on across
        // frame borders without a break.
        const double t = double(frame) / fps + double(i) / rate;
        // One swell lasts 3 s and starts from zero, so a film of 6 s begins and ends in silence.
        const double swell = 0.5 - 0.5 * std::cos(t * 2 * M_PI / 3);
        const double v = std::sin(2 * M_PI * base * t) + 0.6 * std::sin(2 * M_PI * base * 1.5 * t) +
                         0.4 * std::sin(2 * M_PI * base * 2.0 * t);
        samples[i] = qint16(v / 2.0 * swell * 9000);
    }
    return samples;
}

// A short film with sound, in the container its name asks for.
bool WriteFilm(const QString& path, bool harbour, const QString& title)
{
    kelVideoWriter writer;
    kelVideoWriter::Settings settings;
    settings.size = QSize(640, 360);
    settings.fps = 25;
    settings.soundRate = 44100;
    settings.title = title;
    const int frames = 6 * settings.fps;
    bool ok = writer.Open(path, settings);
    for (int i = 0; ok && i < frames; ++i)
        ok = writer.AddFrame(FilmFrame(harbour, settings.size, double(i) / settings.fps)) &&
             writer.AddSound(FilmSound(harbour, settings.soundRate, settings.fps, i));
    // Close stands first so that it also runs after a failed frame; with ok in front it would be
    // skipped.
    ok = writer.Close() && ok;
    if (!ok)
        std::fprintf(stderr, "keldemogen: cannot write %s: %s\n", qPrintable(path), qPrintable(writer.Error()));
    return ok;
}

} // namespace

int main(int argc, char* argv[])
{
    // Must come before the application object, which chooses its platform when built; offscreen
    // lets the tool run without a display. The object itself is needed for drawing text.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: keldemogen <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(out + "/pictures") || !QDir().mkpath(out + "/music")) {
        std::fprintf(stderr, "keldemogen: cannot create %s\n", qPrintable(out));
        return 1;
    }

    struct Item
    {
        QString caption;
        // Relative to the output folder, where default.xml also stands, so the package can be
        // moved as a whole.
        QString fileName;
    };
    QList<Item> items;
    for (int i = 0; i < kPictureCount; ++i) {
        const Shape& shape = kShapes[i % 5];
        // Five JPEGs and five PNGs take turns, so all five shapes occur in both formats.
        const bool jpeg = (i / 5) % 2 == 0;
        const QString name = QString("pictures/%1_%2.%3").arg(i + 1, 2, 10, QChar('0')).arg(shape.name, jpeg ? "jpg" : "png");
        if (!Picture(i, shape).save(out + "/" + name, jpeg ? "JPEG" : "PNG", jpeg ? 88 : -1)) {
            std::fprintf(stderr, "keldemogen: cannot write %s\n", qPrintable(name));
            return 1;
        }
        // The harbour film comes first, so that the wall B a new viewer opens
        // first (or the show that starts when the demo is left alone) begins
        // with a film playing.
        if (i == 0 || i == 45) {
            // The ending chooses the container. The films land at places 1 and 47 of the 66 items,
            // each ahead of the picture made in the same round.
            const QString video = i == 0 ? "pictures/harbour_film.avi" : "pictures/night_walk.mpg";
            if (!WriteFilm(out + "/" + video, i == 0, i == 0 ? "Harbour film" : "Night walk"))
                return 1;
            items.append({i == 0 ? "Harbour film" : "Night walk", video});
        }
        items.append({Caption(i), name});
    }
    if (!WriteMusic(out + "/music/evening.wav"))
        return 1;

    QFile xml(out + "/default.xml");
    if (!xml.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "keldemogen: cannot write default.xml\n");
        return 1;
    }
    // Escapes markup characters in attribute values, which the caption with &, quotes and <
    // depends on.
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartElement("config");
    // Attributes written next belong to this element until another one is started, so their order
    // relative to the element calls matters.
    w.writeEmptyElement("parameter");
    w.writeAttribute("thumbnailrowcount", "3");
    w.writeAttribute("hidecursor", "false");
    w.writeAttribute("hideclosebutton", "false");
    // Left alone for 20 s, the demo opens wall B and shows itself, films
    // included.
    w.writeAttribute("idleslideshow", "20");
    w.writeStartElement("media");
    for (const Item& item : items) {
        w.writeEmptyElement("item");
        w.writeAttribute("caption", item.caption);
        w.writeAttribute("filename", item.fileName);
    }
    w.writeEndElement();
    w.writeStartElement("music");
    w.writeEmptyElement("item");
    w.writeAttribute("filename", "music/evening.wav");
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    std::printf("keldemogen: %d items in %s/default.xml\n", int(items.size()), qPrintable(out));
    return xml.error() == QFile::NoError ? 0 : 1;
}
