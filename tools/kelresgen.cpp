// Paints the player's embedded pictures: the splash screen, the button strips
// and the video mark. Run once by a developer; its output is committed under
// player/resources/. Usage: kelresgen <output folder>
// With --icons <folder> it paints the programs' desktop icons instead (committed under desktop/icons/).
//
// Every strip is 32 pixels high and fully opaque: light icons on black. The
// normal look is a light grey icon; the highlighted look is the same icon in
// white with a blue glow. The button drawer blends strips additively, so the
// black adds nothing on screen.

#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

#include "../common/kelfilmmark.h"
#include <cstdio>
#include <functional>

namespace {

using IconPainter = std::function<void(QPainter&)>;

// The icon functions draw in white and Cell reads only the alpha of what they draw, so these tints
// decide the colours that reach the file. kNormal also colours the text in Logo.
const QColor kNormal(196, 196, 196);
const QColor kHighlight(255, 255, 255);
// Glow colour at full strength; Cell scales it down by the blurred coverage at each pixel.
const QColor kGlow(70, 150, 255);

// Round caps and joins reach half the pen width past the end points, so an icon has to leave that
// margin inside its cell: CloseIcon's strokes run from 9 to 23 with width 3 and cover about 7.5 to
// 24.5.
QPen IconPen(qreal width = 2.6)
{
    QPen pen(Qt::white, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The icon as white shapes on transparency, one 32 × 32 cell.
QImage IconMask(const IconPainter& paint)
{
    QImage mask(32, 32, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and any leftover alpha would show up as part of the
    // icon.
    mask.fill(Qt::transparent);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    // Each icon gets a fresh painter, so pen and brush settings do not leak from one icon to the
    // next. Chevron relies on this: it sets no brush, and with one left over its open path would
    // be filled.
    paint(p);
    return mask;
}

// Box blur of the mask's alpha, three passes (close to a Gaussian).
QVector<float> BlurredAlpha(const QImage& mask, int radius)
{
    const int w = mask.width(), h = mask.height();
    QVector<float> a(w * h), t(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a[y * w + x] = qAlpha(mask.pixel(x, y)) / 255.0f;
    // Each pass averages along rows from a into t, then along columns back into a, which equals a
    // square box at far less cost. A lone opaque pixel with radius 2 gives 1/5 to each of five
    // pixels in its row, then 1/25 over a 5 x 5 square. Three passes spread it up to 6 pixels each
    // way.
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float s = 0;
                // Positions beyond the edge repeat the edge pixel, so the sum always has 2 *
                // radius + 1 terms and the fixed divisor stays right.
                for (int d = -radius; d <= radius; ++d)
                    s += a[y * w + qBound(0, x + d, w - 1)];
                t[y * w + x] = s / (2 * radius + 1);
            }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float s = 0;
                for (int d = -radius; d <= radius; ++d)
                    s += t[qBound(0, y + d, h - 1) * w + x];
                a[y * w + x] = s / (2 * radius + 1);
            }
    }
    return a;
}

// One state cell on opaque black: the icon tinted, with or without glow.
QImage Cell(const IconPainter& paint, bool highlighted)
{
    const QImage mask = IconMask(paint);
    // This format stores no transparency, so the saved strip is opaque.
    QImage cell(32, 32, QImage::Format_RGB32);
    cell.fill(Qt::black);
    if (highlighted) {
        const QVector<float> glow = BlurredAlpha(mask, 2);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // The blur thins out narrow strokes, so the gain of 1.8 brings the glow back up. A
                // blurred alpha of 0.25 gives g = 0.45 and the colour (31, 67, 114). The clamp
                // takes effect from about 0.56; without it blue would pass 255, and qRgb keeps
                // only the low eight bits of each channel.
                const float g = qMin(1.0f, glow[y * 32 + x] * 1.8f);
                cell.setPixel(x, y, qRgb(int(kGlow.red() * g), int(kGlow.green() * g), int(kGlow.blue() * g)));
            }
    }
    const QColor tint = highlighted ? kHighlight : kNormal;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Ordinary "over" blending with the mask's alpha as coverage. At m = 0.5 the normal
            // look gives 196 * 0.5 = 98 on black, while a highlighted edge over a blue of 137
            // gives 127.5 + 68.5 = 196. Pixels without coverage are skipped and keep the glow or
            // the black.
            const float m = qAlpha(mask.pixel(x, y)) / 255.0f;
            if (m <= 0)
                continue;
            const QRgb under = cell.pixel(x, y);
            cell.setPixel(x, y,
                          qRgb(int(tint.red() * m + qRed(under) * (1 - m)),
                               int(tint.green() * m + qGreen(under) * (1 - m)),
                               int(tint.blue() * m + qBlue(under) * (1 - m))));
        }
    return cell;
}

// A strip of (normal, highlighted) pairs, one pair per icon.
QImage Strip(const QList<IconPainter>& icons)
{
    // The strip needs no fill, because the cells cover it completely: two 32-pixel cells for each
    // icon.
    QImage strip(32 * 2 * icons.size(), 32, QImage::Format_RGB32);
    QPainter p(&strip);
    int x = 0;
    for (const IconPainter& icon : icons) {
        p.drawImage(x, 0, Cell(icon, false));
        p.drawImage(x + 32, 0, Cell(icon, true));
        x += 64;
    }
    return strip;
}

// tipX is where the point sits; the arms end 7 pixels behind it, at heights 8 and 24. Only the pen
// is changed, so an icon can call this twice to get a double arrow.
void Chevron(QPainter& p, qreal tipX, bool pointsRight)
{
    p.setPen(IconPen(3.0));
    const qreal back = pointsRight ? tipX - 7 : tipX + 7;
    QPainterPath path;
    path.moveTo(back, 8);
    path.lineTo(tipX, 16);
    path.lineTo(back, 24);
    p.drawPath(path);
}

void CloseIcon(QPainter& p)
{
    p.setPen(IconPen(3.0));
    p.drawLine(QPointF(9, 9), QPointF(23, 23));
    p.drawLine(QPointF(23, 9), QPointF(9, 23));
}

void PlayIcon(QPainter& p)
{
    QPainterPath tri;
    tri.moveTo(11, 7);
    tri.lineTo(25, 16);
    tri.lineTo(11, 25);
    tri.closeSubpath();
    // The thin round-jointed outline around the filled triangle softens its corners.
    p.setPen(IconPen(1.5));
    p.setBrush(Qt::white);
    p.drawPath(tri);
}

void PauseIcon(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(9, 7, 5, 18), 1, 1);
    p.drawRoundedRect(QRectF(18, 7, 5, 18), 1, 1);
}

// A frame with arrows pointing into its corners: "show one picture large".
void ExpandIcon(QPainter& p)
{
    p.setPen(IconPen(1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(5.5, 5.5, 21, 21));
    p.setPen(IconPen(2.0));
    const QPointF c(16, 16);
    const QPointF corners[] = {{8, 8}, {24, 8}, {24, 24}, {8, 24}};
    for (const QPointF& k : corners) {
        // The shaft starts 35% of the way from the centre to the corner, which leaves the middle
        // open: for (8, 8) it starts at (13.2, 13.2).
        const QPointF from = c + (k - c) * 0.35;
        p.drawLine(from, k);
        // The two barbs run from the corner back towards the centre, so their signs depend on the
        // side: (8, 8) gets barbs to (12, 8) and (8, 12), (24, 8) gets them to (20, 8) and (24,
        // 12).
        const QPointF d((k.x() > c.x()) ? -4 : 4, (k.y() > c.y()) ? -4 : 4);
        p.drawLine(k, k + QPointF(d.x(), 0));
        p.drawLine(k, k + QPointF(0, d.y()));
    }
}

// A wall of small squares: "back to the wall".
void GridIcon(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Squares of 5.5 at a pitch of 7.5 leave gaps of 2, and the grid spans 6 to 26.5.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            p.drawRect(QRectF(6 + c * 7.5, 6 + r * 7.5, 5.5, 5.5));
}

// A single picture without a highlighted twin, so it is painted directly in its final colours
// instead of going through Cell.
QImage Logo()
{
    QImage logo(256, 32, QImage::Format_RGB32);
    logo.fill(Qt::black);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // A small tilted wall of three tiles before the name.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(QColor(150 + 25 * i, 150 + 25 * i, 150 + 25 * i));
        QPolygonF tile;
        const qreal x = 8 + i * 11;
        // The left edge shrinks faster than the right one, which makes the tilt: tile 0 is 14 high
        // on the left and 16 on the right, tile 2 is 10 and 14. The last tile ends at x = 39,
        // clear of the text at 50.
        tile << QPointF(x, 9 + i) << QPointF(x + 9, 8 + i * 0.5) << QPointF(x + 9, 24 - i * 0.5) << QPointF(x, 23 - i);
        p.drawPolygon(tile);
    }
    // Qt substitutes another font when this one is not installed, so the lettering depends on the
    // machine that runs the tool. Sizes are in pixels to keep them independent of the screen's
    // resolution setting.
    QFont font("DejaVu Sans");
    font.setPixelSize(20);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    p.setFont(font);
    p.setPen(kNormal);
    p.drawText(QRect(50, 0, 200, 32), Qt::AlignLeft | Qt::AlignVCenter, "KELVORA");
    return logo;
}

// The film mark, drawn where the composer draws it too.
QImage VideoFlag()
{
    return kelFilmMarkImage();
}

QImage Splash()
{
    QImage img(412, 263, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, 263);
    bg.setColorAt(0, QColor(18, 22, 34));
    bg.setColorAt(1, QColor(6, 7, 12));
    // The gradient covers the whole picture, which also replaces the undefined pixels of the new
    // image.
    p.fillRect(img.rect(), bg);

    // A receding wall of picture tiles, the player's own motif.
    const QColor tones[] = {{196, 120, 70}, {70, 130, 190}, {110, 170, 90}, {200, 180, 90}, {150, 90, 160}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 7; ++col) {
            // Depth falls from 1 in the first column to 0.46 in the seventh. Tiles shrink with it,
            // columns move closer together, and the last term of y lowers the top row from 36 to
            // 57.6, while the wall's bottom edge rises from 150 to about 116.5. Both edges thus
            // run towards each other.
            const qreal depth = 1.0 - col * 0.09;
            const qreal w = 46 * depth, h = 34 * depth;
            const qreal x = 24 + col * 52 * (1.0 - col * 0.035);
            const qreal y = 36 + row * (h + 6) + (1 - depth) * 40;
            // A running index over the five tones: with seven columns, each row starts two tones
            // further on than the row above, so equal colours do not line up in columns.
            QColor c = tones[(row * 7 + col) % 5];
            c = c.darker(100 + col * 18);
            p.setPen(QPen(QColor(255, 255, 255, 60), 1));
            p.setBrush(c);
            p.drawRect(QRectF(x, y, w, h));
        }
    // Reflection fade under the wall.
    QLinearGradient fade(0, 160, 0, 263);
    fade.setColorAt(0, QColor(0, 0, 0, 0));
    // The last stop holds for the rest of the gradient, so from about y = 191 down the cover is
    // constant. The title and subtitle are drawn afterwards and are not dimmed by it.
    fade.setColorAt(0.3, QColor(6, 7, 12, 230));
    p.fillRect(QRect(0, 160, 412, 103), fade);

    QFont title("DejaVu Sans");
    title.setPixelSize(40);
    title.setBold(true);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.setFont(title);
    p.setPen(QColor(230, 230, 235));
    p.drawText(QRect(0, 170, 412, 48), Qt::AlignCenter, "KELVORA");
    QFont sub("DejaVu Sans");
    sub.setPixelSize(13);
    p.setFont(sub);
    p.setPen(QColor(140, 160, 200));
    p.drawText(QRect(0, 220, 412, 22), Qt::AlignCenter, "pictures on a wall");
    return img;
}

// The programs' icons for the desktop's menu: a small tilted wall of picture tiles on a dark rounded
// square, drawn at each size from the same shapes; the composer's adds a plus sign for "add pictures".
QImage AppIcon(int size, bool composer)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are in a 64-unit square, whatever the size in pixels; at size 16 the
    // margin of 2 units becomes half a pixel.
    p.scale(size / 64.0, size / 64.0);
    QLinearGradient bg(0, 0, 0, 64);
    bg.setColorAt(0, QColor(30, 38, 60));
    bg.setColorAt(1, QColor(10, 12, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    const QColor tones[] = {{196, 120, 70}, {70, 130, 190}, {110, 170, 90}, {200, 180, 90}};
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) {
            const qreal depth = 1.0 - col * 0.12;
            const qreal w = 15 * depth, h = 13 * depth;
            const qreal x = 9 + col * 16 * (1.0 - col * 0.05);
            const qreal y = 14 + row * (h + 3) + (1 - depth) * 12;
            p.setBrush(tones[(row * 3 + col) % 4].darker(100 + col * 15));
            p.drawRect(QRectF(x, y, w, h));
        }
    if (composer) {
        // Drawn after the tiles because the badge overlaps them. The pen is still off here, so the
        // disc has no outline; the plus, round caps included, spans 38 to 56 inside the disc's 35
        // to 59.
        p.setBrush(QColor(255, 255, 255));
        p.drawEllipse(QPointF(47, 47), 12, 12);
        p.setPen(QPen(QColor(40, 110, 220), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(47, 40), QPointF(47, 54));
        p.drawLine(QPointF(40, 47), QPointF(54, 47));
    }
    return img;
}

// The folder has to exist already; main creates it. A failure is reported and returned, leaving it
// to the caller whether to go on.
bool Save(const QImage& image, const QString& path)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "kelresgen: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("kelresgen: %s %dx%d\n", qPrintable(path), image.width(), image.height());
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // Has to be set before the application object is built, since Qt picks its platform plugin
    // there. With this one the tool runs without a display, and the application object is still
    // needed for drawing text.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 3 && QString::fromLatin1(argv[1]) == "--icons") {
        // The hicolor theme's layout: <folder>/hicolor/<n>x<n>/apps/<name>.png.
        bool ok = true;
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QString apps = QString::fromLocal8Bit(argv[2]) + QString("/hicolor/%1x%1/apps").arg(size);
            // The call stands before "&& ok" so that it runs even after an earlier failure: one
            // bad size does not stop the others, and ok still ends up false.
            ok = QDir().mkpath(apps) && ok;
            ok = Save(AppIcon(size, false), apps + "/kelvora.png") && ok;
            ok = Save(AppIcon(size, true), apps + "/kelvora-composer.png") && ok;
        }
        return ok ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelresgen <output folder>\n       kelresgen --icons <icon folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // Creates the output folder as well, as the parent of button, so the splash picture has a
    // place to go.
    if (!QDir().mkpath(out + "/button"))
        return 1;

    using namespace std::placeholders;
    // Left and right versions mirror each other about x = 16: tips at 8 and 17 against 24 and 15,
    // and 12 against 20 for the single arrows.
    const IconPainter doubleLeft = [](QPainter& p) { Chevron(p, 8, false); Chevron(p, 17, false); };
    const IconPainter doubleRight = [](QPainter& p) { Chevron(p, 24, true); Chevron(p, 15, true); };
    const IconPainter left = [](QPainter& p) { Chevron(p, 12, false); };
    const IconPainter right = [](QPainter& p) { Chevron(p, 20, true); };

    // As with the icons, every picture is attempted and any failure leads to exit code 1; wrong
    // arguments give 2.
    bool ok = Save(Splash(), out + "/splash.png");
    ok = Save(Logo(), out + "/button/logo.png") && ok;
    ok = Save(Strip({CloseIcon}), out + "/button/close.png") && ok;
    ok = Save(Strip({doubleLeft}), out + "/button/previous.png") && ok;
    ok = Save(Strip({doubleRight}), out + "/button/next.png") && ok;
    ok = Save(Strip({left}), out + "/button/backward.png") && ok;
    ok = Save(Strip({right}), out + "/button/forward.png") && ok;
    // Two icons make a strip 128 wide, in the order expand, expand highlighted, grid, grid
    // highlighted, at x = 0, 32, 64 and 96. Swapping the list entries would swap the pictures at
    // those offsets.
    ok = Save(Strip({ExpandIcon, GridIcon}), out + "/button/switchmode.png") && ok;
    ok = Save(Strip({PlayIcon, PauseIcon}), out + "/button/play.png") && ok;
    ok = Save(VideoFlag(), out + "/button/videoflag.png") && ok;
    return ok ? 0 : 1;
}
