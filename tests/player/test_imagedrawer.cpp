#include <QtTest>
#include <cmath>
#include <memory>

#include "kelbuildprofile.h"
#include "kelgltestwindow.h"
#include "kelimagedrawer.h"
#include "kelimagedraweragent.h"
#include "kellogcapture.h"
#include "kelmediainfo.h"
#include "keltestitems.h"
#include "keltestmetadata.h"
#include "keltestpictures.h"

// What one wall item looks like in real GL: placeholder, thumbnail, reflection,
// video mark, caption band and frames, in both build variants; what selection
// mode draws; and the GL state each drawing leaves behind.

using Style = kelImageDrawer::FrameStyle;
Q_DECLARE_METATYPE(kelImageDrawer::FrameStyle)

namespace {
const double kBackground = 0.1;
const double kTolerance = 3.0 / 255;

QString PicturePath(const QString& name)
{
    return QDir::current().absoluteFilePath("pictures/" + name);
}

// A wall item as the loader makes it, with its thumbnail prepared when asked.
std::unique_ptr<kelMediaInfo> MakeItem(const QString& name, bool loadThumbnail = true)
{
    std::unique_ptr<kelMediaInfo> item(new kelMediaInfo);
    item->LoadFromFileInfo(QFileInfo(PicturePath(name)));
    if (loadThumbnail)
        item->LoadThumbnailTexture(nullptr);
    return item;
}

std::unique_ptr<kelMediaInfo> MakeCaptionedItem(const QString& name, const QString& caption)
{
    std::unique_ptr<kelMediaInfo> item(NewMediaItem(PicturePath(name), caption));
    item->LoadThumbnailTexture(nullptr);
    return item;
}

// The share of its own colour that a fragment keeps at a fog coordinate.
double FogShare(double coordinate)
{
    const double d = kelBuildProfile::Current().fogDensity * coordinate;
    return std::exp(-d * d);
}

// Fog coordinate of a picture quad at height y (picture coordinates, render
// height h): 1 at the bottom edge rising to 3 at the top, or in the two-quad
// variant 1 to 2 up to the split at h/6 and 2 to 4 above it.
double PictureFogCoordinate(double y, double h)
{
    const double fromBottom = y + h / 2;
    if (!kelBuildProfile::Current().twoQuadThumbnail)
        return 1 + 2 * fromBottom / h;
    if (fromBottom <= 2 * h / 3)
        return 1 + fromBottom / (2 * h / 3);
    return 2 + 2 * (fromBottom - 2 * h / 3) / (h / 3);
}

QColor Mix(double share, const QColor& own, double fogGrey)
{
    return QColor::fromRgbF(share * own.redF() + (1 - share) * fogGrey, share * own.greenF() + (1 - share) * fogGrey,
                            share * own.blueF() + (1 - share) * fogGrey);
}

// The placeholder's grey at height y.
double PlaceholderGrey(double y)
{
    const double up = (y + 0.6) / 1.2; // 0 at the bottom, 1 at the top
    if (kelBuildProfile::Current().placeholderLightAtBottom)
        return 0.14 + (0.1 - 0.14) * up;
    return 0.1 + (0.16 - 0.1) * up;
}

// Quadrant colour of the test pictures at picture coordinates.
QColor QuadrantColour(double x, double y)
{
    if (y > 0)
        return x < 0 ? QColor(255, 0, 0) : QColor(0, 255, 0);
    return x < 0 ? QColor(0, 0, 255) : QColor(255, 255, 0);
}

void RenderSizeOfPicture(const QSize& pictureSize, float& w, float& h)
{
    kelImageDrawer::GetRenderSize(kelBaseDrawer::FitSize(pictureSize, QSize(200, 150)), w, h);
}

bool NearGrey(const QColor& c, double grey, double tolerance = kTolerance)
{
    return kelGLTestWindow::Near(c, grey, grey, grey, tolerance);
}

QString Where(const QPointF& p, const QColor& actual, const QString& expected)
{
    return QString("at (%1, %2): got %3, expected %4")
        .arg(p.x(), 0, 'f', 4)
        .arg(p.y(), 0, 'f', 4)
        .arg(kelGLTestWindow::Describe(actual), expected);
}
} // namespace

class tst_ImageDrawer : public QObject
{
    Q_OBJECT
    kelGLTestWindow* mWindow = nullptr;

    void UseProfile(const QString& name)
    {
        kelBuildProfile::SetCurrentForTest(name == "windows" ? &kelBuildProfile::Windows() : &kelBuildProfile::Linux());
        mWindow->SetUpGL();
    }
    // The whole item and its reflection: 100 pixels per unit, x -2..2, y -2.1..1.9.
    void WholeView()
    {
        mWindow->SetOrthoAround(QPointF(0, -0.1), 100);
        mWindow->Clear();
    }
    void CloseView(const QPointF& centre)
    {
        mWindow->SetOrthoAround(centre, 1000);
        mWindow->Clear();
    }

private slots:
    void initTestCase()
    {
        // The video mark is drawn from the player's embedded image.
        Q_INIT_RESOURCE(kelvora);
        QVERIFY(QDir::current().mkpath("pictures"));
        QVERIFY(kelGLTestWindow::QuadrantPicture(QSize(200, 150)).save(PicturePath("quadrants.png")));
        QVERIFY(kelGLTestWindow::QuadrantPicture(QSize(300, 100)).save(PicturePath("wide.png")));
        QVERIFY(kelGLTestWindow::QuadrantPicture(QSize(100, 150)).save(PicturePath("narrow.png")));
        // A video file whose first frame the loader could decode: its content is a picture.
        QVERIFY(kelGLTestWindow::QuadrantPicture(QSize(300, 100)).save(PicturePath("framed.avi"), "PNG"));
        mWindow = new kelGLTestWindow(QSize(400, 400));
        QVERIFY(mWindow->IsReady());
    }
    void cleanupTestCase() { delete mWindow; }
    void init() { UseProfile("linux"); }
    void cleanup() { kelBuildProfile::SetCurrentForTest(nullptr); }

    void renderSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<float>("width");
        QTest::addColumn<float>("height");
        QTest::newRow("4:3 thumbnail") << QSize(200, 150) << 1.6f << 1.2f;
        QTest::newRow("wider than 4:3") << QSize(200, 133) << 1.6f << 1.064f;
        QTest::newRow("narrower than 4:3") << QSize(100, 150) << 0.8f << 1.2f;
        QTest::newRow("distinct 4:3") << QSize(640, 480) << 1.6f << 1.2f;
        QTest::newRow("no picture yet") << QSize(-1, -1) << 1.6f << 1.2f;
        QTest::newRow("zero width") << QSize(0, 150) << 1.6f << 1.2f;
        QTest::newRow("zero height") << QSize(200, 0) << 1.6f << 1.2f;
    }
    void renderSize()
    {
        QFETCH(QSize, size);
        QFETCH(float, width);
        QFETCH(float, height);
        float w = 0, h = 0;
        kelImageDrawer::GetRenderSize(size, w, h);
        QVERIFY2(std::abs(w - width) < 1e-5f && std::abs(h - height) < 1e-5f,
                 qPrintable(QString("%1 x %2").arg(w).arg(h)));
    }

    // A 4:3 size is not wider than the box: the height is the box's own.
    void renderSizeOfExactFourToThree_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("12 x 9") << QSize(12, 9);
        QTest::newRow("44 x 33") << QSize(44, 33);
        QTest::newRow("200 x 150") << QSize(200, 150);
        QTest::newRow("640 x 480") << QSize(640, 480);
        QTest::newRow("1024 x 768") << QSize(1024, 768);
    }
    void renderSizeOfExactFourToThree()
    {
        QFETCH(QSize, size);
        float w = 0, h = 0;
        kelImageDrawer::GetRenderSize(size, w, h);
        // Exact: QCOMPARE on floats would forgive the last bits.
        QVERIFY2(h == 1.2f, qPrintable(QString::number(double(h), 'g', 9)));
        QVERIFY2(w == 1.2f * float(size.width()) / float(size.height()), qPrintable(QString::number(double(w), 'g', 9)));
    }

    void placeholderGradient_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::newRow("linux: lighter at the top") << "linux";
        QTest::newRow("windows: lighter at the bottom") << "windows";
    }
    void placeholderGradient()
    {
        QFETCH(QString, profile);
        UseProfile(profile);
        auto item = MakeItem("missing.png");
        kelImageDrawer drawer(mWindow, item.get(), 0);
        WholeView();
        drawer.DrawImage(GL_RENDER, false, kelImageDrawer::FrameNone, 1, false, false);
        QCOMPARE(drawer.GetThumbnailTextureName(), GLuint(0));
        for (double y : {0.58, 0.3, 0.0, -0.3, -0.58}) {
            const QColor c = mWindow->SceneColor(0.2, y);
            QVERIFY2(NearGrey(c, PlaceholderGrey(y)),
                     qPrintable(Where(QPointF(0.2, y), c, QString::number(PlaceholderGrey(y)))));
        }
        // The whole box and nothing beyond it.
        for (const QPointF& p : {QPointF(0.83, 0), QPointF(-0.83, 0), QPointF(0, 0.63), QPointF(0, -0.63)})
            QVERIFY(NearGrey(mWindow->SceneColor(p.x(), p.y()), kBackground));
        const QColor top = mWindow->SceneColor(0, 0.58), bottom = mWindow->SceneColor(0, -0.58);
        if (profile == "linux")
            QVERIFY(top.redF() > bottom.redF() + 0.04);
        else
            QVERIFY(bottom.redF() > top.redF() + 0.03);
    }

    // A known picture shows upright, fitted into the box with its aspect kept.
    void thumbnailUpright_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("pictureSize");
        for (const QString profile : {"linux", "windows"}) {
            QTest::addRow("%s 4:3", qPrintable(profile)) << profile << "quadrants.png" << QSize(200, 150);
            QTest::addRow("%s wide", qPrintable(profile)) << profile << "wide.png" << QSize(300, 100);
            QTest::addRow("%s narrow", qPrintable(profile)) << profile << "narrow.png" << QSize(100, 150);
        }
    }
    void thumbnailUpright()
    {
        QFETCH(QString, profile);
        QFETCH(QString, file);
        QFETCH(QSize, pictureSize);
        UseProfile(profile);
        auto item = MakeItem(file);
        kelImageDrawer drawer(mWindow, item.get(), 0);
        WholeView();
        drawer.DrawImage(GL_RENDER, false, kelImageDrawer::FrameNone, 1, false, false);
        QVERIFY(drawer.GetThumbnailTextureName() != 0);

        float w = 0, h = 0;
        RenderSizeOfPicture(pictureSize, w, h);
        for (double fx : {-0.35, -0.15, 0.15, 0.35})
            for (double fy : {-0.35, -0.15, 0.15, 0.35}) {
                const QPointF p(fx * w, fy * h);
                const QColor c = mWindow->SceneColor(p.x(), p.y());
                const QColor expected = QuadrantColour(p.x(), p.y());
                QVERIFY2(kelGLTestWindow::Near(c, expected.redF(), expected.greenF(), expected.blueF(), kTolerance),
                         qPrintable(Where(p, c, kelGLTestWindow::Describe(expected))));
            }
        const double out = 0.03;
        for (const QPointF& p :
             {QPointF(w / 2 + out, 0), QPointF(-w / 2 - out, 0), QPointF(0.1, h / 2 + out), QPointF(0.1, -h / 2 - out)})
            QVERIFY2(NearGrey(mWindow->SceneColor(p.x(), p.y()), kBackground),
                     qPrintable(Where(p, mWindow->SceneColor(p.x(), p.y()), "background")));
    }

    // The mirror image hangs below the picture and fades into the background
    // grey: 53% of its own colour at the picture's bottom edge and almost none
    // at the far end with density 0.8; faster in the two-quad variant.
    void reflectionFades_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::newRow("linux, one quad") << "linux";
        QTest::newRow("windows, two quads") << "windows";
    }
    void reflectionFades()
    {
        QFETCH(QString, profile);
        UseProfile(profile);
        auto item = MakeItem("quadrants.png");
        kelImageDrawer drawer(mWindow, item.get(), 0);
        WholeView();
        drawer.DrawImage(GL_RENDER, false, kelImageDrawer::FrameNone, 1, false, true);

        const double h = 1.2;
        for (double x : {-0.4, 0.4}) {
            for (double yr = -0.81; yr > -1.995; yr -= 0.05) {
                const QPoint pixel = mWindow->ToWindow(x, yr);
                const QPointF at = mWindow->ToScene(pixel);
                const double y = -1.4 - at.y(); // the picture point mirrored there
                const double share = FogShare(PictureFogCoordinate(y, h));
                const QColor expected = Mix(share, QuadrantColour(at.x(), y), kBackground);
                const QColor c = mWindow->PixelAt(pixel);
                QVERIFY2(kelGLTestWindow::Near(c, expected.redF(), expected.greenF(), expected.blueF(), kTolerance),
                         qPrintable(Where(at, c, kelGLTestWindow::Describe(expected))));
            }
        }
        // The shares at the two ends of the mirror image.
        const double nearShare = FogShare(PictureFogCoordinate(-0.6, h));
        const double farShare = FogShare(PictureFogCoordinate(0.6, h));
        if (profile == "linux") {
            QVERIFY(std::abs(nearShare - 0.527) < 0.001);
            QVERIFY(std::abs(farShare - 0.0032) < 0.0002);
        }
        // The blue bottom-left quadrant right below the edge is that share blue.
        const QColor edge = mWindow->SceneColor(-0.4, -0.805);
        QVERIFY2(std::abs(edge.blueF() - (nearShare + (1 - nearShare) * kBackground)) < 0.03,
                 qPrintable(kelGLTestWindow::Describe(edge)));
        QVERIFY(NearGrey(mWindow->SceneColor(-0.4, -1.99), kBackground, 0.02));
        // Nothing below the mirror image.
        QVERIFY(NearGrey(mWindow->SceneColor(0, -2.03), kBackground));
    }

    // The placeholder of the two-quad variant carries fog coordinates, so its
    // mirror image fades like a picture's.
    void placeholderReflectionFadesInWindowsVariant()
    {
        UseProfile("windows");
        auto item = MakeItem("missing.png");
        kelImageDrawer drawer(mWindow, item.get(), 0);
        WholeView();
        drawer.DrawImage(GL_RENDER, false, kelImageDrawer::FrameNone, 1, false, true);
        for (double yr : {-0.82, -1.0, -1.4, -1.8, -1.98}) {
            const QPoint pixel = mWindow->ToWindow(0.3, yr);
            const double y = -1.4 - mWindow->ToScene(pixel).y();
            const double share = FogShare(1 + 2 * (y + 0.6) / 1.2);
            const double expected = share * PlaceholderGrey(y) + (1 - share) * kBackground;
            const QColor c = mWindow->PixelAt(pixel);
            QVERIFY2(NearGrey(c, expected, 2.0 / 255),
                     qPrintable(Where(QPointF(0.3, yr), c, QString::number(expected))));
        }
        QVERIFY(mWindow->SceneColor(0.3, -0.82).redF() > kBackground + 1.0 / 255);
    }

    // The caption band lies below the picture box, y -0.8 to -0.67, showing
    // the caption image upright over the background grey.
    void captionBand()
    {
        auto item = MakeCaptionedItem("quadrants.png", "Kelvora HHH");
        QImage caption;
        QSize unused(-1, -1);
        QVERIFY(item->GetTextTexture(caption, unused));
        QCOMPARE(caption.size(), QSize(256, 32));
        kelImageDrawer drawer(mWindow, item.get(), 0);
        mWindow->SetOrthoAround(QPointF(0, -0.7), 400);
        mWindow->Clear();
        drawer.DrawImage(GL_RENDER, false, kelImageDrawer::FrameNone, 1, true, false);
        QVERIFY(drawer.GetTextTextureName() != 0);

        int textPoints = 0, checked = 0;
        const QImage frame = mWindow->Grab();
        for (int py = 0; py < frame.height(); ++py) {
            for (int px = 0; px < frame.width(); px += 3) {
                const QPointF p = mWindow->ToScene(QPoint(px, py));
                const QColor c = frame.pixelColor(px, py);
                if (p.y() < -0.6 && (p.y() < -0.805 || p.y() > -0.665)) {
                    // Outside the band and below the picture: background only.
                    QVERIFY2(NearGrey(c, kBackground), qPrintable(Where(p, c, "background")));
                    continue;
                }
                if (p.y() <= -0.795 || p.y() >= -0.675 || std::abs(p.x()) > 0.79)
                    continue;
                // Inside: the caption texel (first stored row at the band's
                // bottom), where its neighbourhood is uniform.
                const double s = (p.x() + 0.8) / 1.6 * 256 - 0.5, t = (p.y() + 0.8) / 0.13 * 32 - 0.5;
                const int sx = int(std::lround(s)), ty = int(std::lround(t));
                bool uniform = true;
                const QColor texel = caption.pixelColor(qBound(0, sx, 255), qBound(0, ty, 31));
                for (int dy = -1; dy <= 1 && uniform; ++dy)
                    for (int dx = -1; dx <= 1 && uniform; ++dx)
                        uniform = caption.pixel(qBound(0, sx + dx, 255), qBound(0, ty + dy, 31)) ==
                                  caption.pixel(qBound(0, sx, 255), qBound(0, ty, 31));
                if (!uniform)
                    continue;
                const double a = texel.alphaF();
                const double r = a * texel.redF() + (1 - a) * kBackground;
                QVERIFY2(NearGrey(c, r, 4.0 / 255), qPrintable(Where(p, c, QString::number(r))));
                ++checked;
                if (a > 0.9)
                    ++textPoints;
            }
        }
        QVERIFY2(textPoints > 20, qPrintable(QString("%1 text points of %2").arg(textPoints).arg(checked)));
        // The picture itself still ends at -0.6.
        QVERIFY(kelGLTestWindow::Near(mWindow->SceneColor(-0.4, -0.58), 0, 0, 1, kTolerance));
    }

    // A folder item's caption replaced after its first upload (by the title
    // the thumbnail thread found in the picture) shows at the next drawing,
    // and the band keeps showing it.
    void captionReplacedAfterUpload()
    {
        const QString path = PicturePath("titled.jpg");
        QVERIFY(
            kelTestPictures::WriteFile(path, kelTestPictures::Jpeg(kelGLTestWindow::QuadrantPicture(QSize(200, 150)))));
        kelTestMetadata::Fields fields;
        fields.xmpTitles = {{"x-default", "WWWW MMMM WWWW"}};
        QVERIFY(kelTestMetadata::Write(path, fields));
        auto item = MakeItem("titled.jpg");
        QCOMPARE(item->GetCaption(), QString("titled"));
        kelImageDrawer drawer(mWindow, item.get(), 0);
        mWindow->SetOrthoAround(QPointF(0, -0.7), 400);
        const auto band = [&]() {
            mWindow->Clear();
            drawer.DrawImage(GL_RENDER, false, kelImageDrawer::FrameNone, 1, true, false);
            const QImage frame = mWindow->Grab();
            const QPoint topLeft = mWindow->ToWindow(-0.78, -0.68), bottomRight = mWindow->ToWindow(0.78, -0.79);
            return frame.copy(QRect(topLeft, bottomRight).normalized());
        };
        const QImage name = band();
        QVERIFY(drawer.GetTextTextureName() != 0);
        QCOMPARE(band(), name);

        QVERIFY(item->LoadTitleCaption());
        const QImage title = band();
        QVERIFY(drawer.GetTextTextureName() != 0);
        QVERIFY(title != name);
        QCOMPARE(band(), title);

        // The same band as an item made with that caption from the start.
        auto captioned = MakeCaptionedItem("titled.jpg", "WWWW MMMM WWWW");
        kelImageDrawer fresh(mWindow, captioned.get(), 0);
        mWindow->Clear();
        fresh.DrawImage(GL_RENDER, false, kelImageDrawer::FrameNone, 1, true, false);
        const QImage frame = mWindow->Grab();
        const QPoint topLeft = mWindow->ToWindow(-0.78, -0.68), bottomRight = mWindow->ToWindow(0.78, -0.79);
        QCOMPARE(frame.copy(QRect(topLeft, bottomRight).normalized()), title);
    }

    // The video mark: 0.4 x 0.4 in the bottom-left corner of the picture (or
    // of the whole box while no picture is loaded), added at 70%.
    void videoMark_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("thumbnail");
        QTest::newRow("no thumbnail: corner of the box") << "clip.avi" << false;
        QTest::newRow("thumbnail: corner of the picture") << "framed.avi" << true;
    }
    void videoMark()
    {
        QFETCH(QString, file);
        QFETCH(bool, thumbnail);
        auto item = MakeItem(file);
        QCOMPARE(item->GetMediaType(), int(kelMediaInfo::MediaVideo));
        kelImageDrawer drawer(mWindow, item.get(), 0);
        float w = 1.6f, h = 1.2f;
        if (thumbnail)
            RenderSizeOfPicture(QSize(300, 100), w, h);
        const QPointF corner(-w / 2, -h / 2);
        mWindow->SetOrthoAround(corner + QPointF(0.2, 0.2), 500);
        mWindow->Clear();
        drawer.DrawImage(GL_RENDER, false, kelImageDrawer::FrameNone, 1, false, false);
        QCOMPARE(drawer.GetThumbnailTextureName() != 0, thumbnail);

        const QImage icon = kelImageDrawerAgent::LoadVideoFlagImage();
        QCOMPARE(icon.size(), QSize(32, 32));
        const QImage frame = mWindow->Grab();
        int brightened = 0;
        for (int py = 0; py < frame.height(); py += 2) {
            for (int px = 0; px < frame.width(); px += 2) {
                const QPointF p = mWindow->ToScene(QPoint(px, py));
                const double u = (p.x() - corner.x()) / 0.4, v = (p.y() - corner.y()) / 0.4;
                if (u < 0.02 || v < 0.02 || p.x() > w / 2 - 0.02 || p.y() > h / 2 - 0.02)
                    continue; // outside the picture, or on its edge
                if (thumbnail && (std::abs(p.x()) < 0.02 || std::abs(p.y()) < 0.02))
                    continue; // where the picture's quadrants meet
                const QColor under = thumbnail ? QuadrantColour(p.x(), p.y())
                                               : QColor::fromRgbF(PlaceholderGrey(p.y()), PlaceholderGrey(p.y()),
                                                                  PlaceholderGrey(p.y()));
                const QColor c = frame.pixelColor(px, py);
                if (u > 1.02 || v > 1.02) {
                    QVERIFY2(kelGLTestWindow::Near(c, under.redF(), under.greenF(), under.blueF(), kTolerance),
                             qPrintable(Where(p, c, "the picture alone")));
                    continue;
                }
                if (u > 0.98 || v > 0.98)
                    continue;
                // The icon's first stored row lies along the mark's bottom edge.
                const int ix = int(u * 32), iy = int(v * 32);
                bool uniform = true;
                for (int dy = -1; dy <= 1 && uniform; ++dy)
                    for (int dx = -1; dx <= 1 && uniform; ++dx)
                        uniform = icon.pixel(qBound(0, ix + dx, 31), qBound(0, iy + dy, 31)) == icon.pixel(ix, iy);
                if (!uniform)
                    continue;
                const QColor texel = icon.pixelColor(ix, iy);
                const QColor expected = QColor::fromRgbF(qMin(1.0, under.redF() + 0.7 * texel.redF()),
                                                         qMin(1.0, under.greenF() + 0.7 * texel.greenF()),
                                                         qMin(1.0, under.blueF() + 0.7 * texel.blueF()));
                QVERIFY2(kelGLTestWindow::Near(c, expected.redF(), expected.greenF(), expected.blueF(), 4.0 / 255),
                         qPrintable(Where(p, c, kelGLTestWindow::Describe(expected))));
                if (kelGLTestWindow::Grey(texel) > 0.3)
                    ++brightened;
            }
        }
        QVERIFY2(brightened > 30, qPrintable(QString::number(brightened)));
    }

    // The mark's image is the resource's one drawing (the resource painter's),
    // uploaded as it is: no second drawing in code.
    void videoMarkImage()
    {
        kelLogCapture capture;
        const QImage icon = kelImageDrawerAgent::LoadVideoFlagImage();
        QCOMPARE(icon.size(), QSize(32, 32));
        int grey = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                QCOMPARE(qAlpha(icon.pixel(x, y)), 255);
                if (kelGLTestWindow::Grey(icon.pixelColor(x, y)) > 0.3)
                    ++grey;
            }
        QVERIFY(NearGrey(icon.pixelColor(0, 0), 0, 1.0 / 255));
        QVERIFY(grey > 60 && grey < 32 * 32 / 2);
        const QImage resource = QImage(kelImageDrawerAgent::VideoFlagResource()).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(icon.convertToFormat(QImage::Format_ARGB32), resource);
        QCOMPARE(capture.Count(QString("Cannot load %1.").arg(kelImageDrawerAgent::VideoFlagResource()), "ERROR"), 0);

        // One agent for all drawers, made by the first.
        auto item = MakeItem("quadrants.png", false);
        kelImageDrawer first(mWindow, item.get(), 0);
        kelImageDrawerAgent* agent = kelImageDrawer::GetImageDrawerAgent();
        QVERIFY(agent != nullptr);
        kelImageDrawer second(mWindow, item.get(), 1);
        QCOMPARE(kelImageDrawer::GetImageDrawerAgent(), agent);
        QVERIFY(agent->GetVideoFlagTexture() != 0);
        QCOMPARE(agent->GetVideoFlagTexture(), agent->GetVideoFlagTexture());
        QVERIFY(agent->GetQuad() != nullptr);
        QCOMPARE(agent->GetQuad(), agent->GetQuad());
    }

    // Along the right and the top edge, from the picture outward: the halo's
    // colour follows its fog coordinate (2 at the picture, 0 at the rim).
    void frameHalo_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<Style>("style");
        QTest::addColumn<float>("alpha");
        QTest::addColumn<QString>("file");
        for (const QString profile : {"linux", "windows"}) {
            for (const QString file : {"wide.png", "missing.png"}) {
                const QByteArray tag = (profile + " " + file + " ").toLatin1();
                QTest::newRow((tag + "shadow").constData()) << profile << kelImageDrawer::FrameShadow << 1.0f << file;
                QTest::newRow((tag + "light").constData()) << profile << kelImageDrawer::FrameLight << 1.0f << file;
                QTest::newRow((tag + "light, alpha 0.5").constData())
                    << profile << kelImageDrawer::FrameLight << 0.5f << file;
                QTest::newRow((tag + "highlight ignores alpha").constData())
                    << profile << kelImageDrawer::FrameHighlight << 0.2f << file;
                QTest::newRow((tag + "none").constData()) << profile << kelImageDrawer::FrameNone << 1.0f << file;
                QTest::newRow((tag + "style out of range").constData()) << profile << Style(7) << 1.0f << file;
            }
        }
    }
    void frameHalo()
    {
        QFETCH(QString, profile);
        QFETCH(Style, style);
        QFETCH(float, alpha);
        QFETCH(QString, file);
        UseProfile(profile);
        auto item = MakeItem(file);
        kelImageDrawer drawer(mWindow, item.get(), 0);
        float w = 1.6f, h = 1.2f;
        if (file == "wide.png")
            RenderSizeOfPicture(QSize(300, 100), w, h);
        double width = 0;
        if (style == kelImageDrawer::FrameShadow)
            width = 0.03;
        else if (style == kelImageDrawer::FrameLight || style == kelImageDrawer::FrameHighlight)
            width = profile == "windows" ? 0.08 : 0.1;

        auto expectedAt = [&](double d) {
            if (width == 0 || d > width)
                return kBackground;
            const double f = FogShare(2 * (1 - d / width));
            switch (style) {
            case kelImageDrawer::FrameShadow:
                return f * 0.1 + (1 - f) * 0.01;
            case kelImageDrawer::FrameLight:
                return qMin(1.0, kBackground + alpha * (1 - f) * 0.5);
            default:
                return qMin(1.0, kBackground + (1 - f));
            }
        };
        // Away from the rods of the light frame (radius 0.007) and from the rim.
        auto sampled = [&](double d) { return d > 0.012 && std::abs(d - width) > 0.0015 && d < 0.12; };

        // Right edge, scanned at a quarter of the height.
        const QPointF right(w / 2, h / 4);
        mWindow->SetOrthoAround(right + QPointF(0.06, 0), 1000);
        mWindow->Clear();
        drawer.DrawImage(GL_RENDER, false, style, alpha, false, false);
        const QImage rightFrame = mWindow->Grab();
        const int row = mWindow->ToWindow(right.x(), right.y()).y();
        for (int px = 0; px < rightFrame.width(); ++px) {
            const QPointF p = mWindow->ToScene(QPoint(px, row));
            const double d = p.x() - w / 2;
            if (!sampled(d))
                continue;
            const QColor c = rightFrame.pixelColor(px, row);
            QVERIFY2(NearGrey(c, expectedAt(d)), qPrintable(Where(p, c, QString::number(expectedAt(d)))));
        }
        // Inside the picture, next to the edge: the picture (or placeholder).
        if (style != kelImageDrawer::FrameLight) {
            const QColor inside = mWindow->SceneColor(w / 2 - 0.01, h / 4);
            if (file == "wide.png")
                QVERIFY(kelGLTestWindow::Near(inside, 0, 1, 0, kTolerance));
            else
                QVERIFY(NearGrey(inside, PlaceholderGrey(h / 4)));
        }

        // Top edge, scanned at a quarter of the width.
        const QPointF top(w / 4, h / 2);
        mWindow->SetOrthoAround(top + QPointF(0, 0.06), 1000);
        mWindow->Clear();
        drawer.DrawImage(GL_RENDER, false, style, alpha, false, false);
        const QImage topFrame = mWindow->Grab();
        const int column = mWindow->ToWindow(top.x(), top.y()).x();
        for (int py = 0; py < topFrame.height(); ++py) {
            const QPointF p = mWindow->ToScene(QPoint(column, py));
            const double d = p.y() - h / 2;
            if (!sampled(d))
                continue;
            const QColor c = topFrame.pixelColor(column, py);
            QVERIFY2(NearGrey(c, expectedAt(d)), qPrintable(Where(p, c, QString::number(expectedAt(d)))));
        }

        // The corner is rounded: covered near the picture's corner, empty
        // beyond the diagonal point.
        if (width > 0) {
            mWindow->SetOrthoAround(QPointF(w / 2, h / 2), 1000);
            mWindow->Clear();
            drawer.DrawImage(GL_RENDER, false, style, alpha, false, false);
            const QColor inCorner = mWindow->SceneColor(w / 2 + 0.2 * width, h / 2 + 0.2 * width);
            const QColor beyond = mWindow->SceneColor(w / 2 + 0.85 * width, h / 2 + 0.85 * width);
            QVERIFY2(!NearGrey(inCorner, kBackground), qPrintable(kelGLTestWindow::Describe(inCorner)));
            QVERIFY2(NearGrey(beyond, kBackground), qPrintable(kelGLTestWindow::Describe(beyond)));
        }
    }

    // The light frame's rods and balls: lit, white-ish, right on the edges and
    // corners of the picture (or of the box while none is loaded).
    void lightFrameRods_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("placeholder") << "missing.png";
        QTest::newRow("wide picture") << "wide.png";
    }
    void lightFrameRods()
    {
        QFETCH(QString, file);
        auto item = MakeItem(file);
        kelImageDrawer drawer(mWindow, item.get(), 0);
        float w = 1.6f, h = 1.2f;
        if (file == "wide.png")
            RenderSizeOfPicture(QSize(300, 100), w, h);
        const QList<QPointF> onFrame = {QPointF(w / 2, 0.1 * h),   QPointF(-w / 2, -0.1 * h), QPointF(0.2 * w, h / 2),
                                        QPointF(-0.2 * w, -h / 2), QPointF(w / 2, h / 2),     QPointF(-w / 2, h / 2),
                                        QPointF(w / 2, -h / 2),    QPointF(-w / 2, -h / 2)};
        for (const QPointF& p : onFrame) {
            CloseView(p);
            // alpha 0: the glow adds nothing, so only the rods show beyond the picture.
            drawer.DrawImage(GL_RENDER, false, kelImageDrawer::FrameLight, 0, false, false);
            const QColor rod = mWindow->SceneColor(p.x(), p.y());
            QVERIFY2(kelGLTestWindow::Grey(rod) > 0.6, qPrintable(Where(p, rod, "a lit rod")));
            const QPointF outside(p.x() + (p.x() > 0 ? 0.02 : -0.02), p.y() + (p.y() > 0 ? 0.02 : -0.02));
            const QColor off = mWindow->SceneColor(outside.x(), outside.y());
            QVERIFY2(NearGrey(off, kBackground), qPrintable(Where(outside, off, "background")));
        }
    }

    // Drawn in outline, each rounded corner of the halo leaves out its edge
    // back to the picture's corner (the fourth vertex clears the edge flag).
    void haloCornerEdgeFlags()
    {
        auto item = MakeItem("missing.png");
        kelImageDrawer drawer(mWindow, item.get(), 0);
        CloseView(QPointF(0.85, 0.65));
        glColor4f(1, 1, 1, 1);
        glEdgeFlag(GL_FALSE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        drawer.DrawHalo(false, QSize(-1, -1), 0.1f);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        GLboolean flag = GL_TRUE;
        glGetBooleanv(GL_EDGE_FLAG, &flag);
        QCOMPARE(flag, GLboolean(GL_FALSE));

        auto brightest = [&](const QPointF& p, bool acrossY) {
            const QPoint c = mWindow->ToWindow(p.x(), p.y());
            double best = 0;
            for (int k = -2; k <= 2; ++k)
                best =
                    qMax(best, kelGLTestWindow::Grey(mWindow->PixelAt(acrossY ? c + QPoint(0, k) : c + QPoint(k, 0))));
            return best;
        };
        // First edge of the corner: from the picture's corner along y = 0.6.
        QVERIFY(brightest(QPointF(0.85, 0.6), true) > 0.5);
        // Third edge: from the diagonal point to the top strip's end.
        QVERIFY(brightest(QPointF(0.8 + 0.0707 / 2, 0.6 + 0.1 - (0.1 - 0.0707) / 2), true) > 0.5);
        // Fourth edge, back to the corner along x = 0.8: not drawn.
        QVERIFY(brightest(QPointF(0.8, 0.65), false) < 0.2);
    }

    // Each drawing restores the matrix and turns off what it turned on;
    // blending ends off after the video mark and the two glowing frames.
    void glStateAfterDrawing_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Style>("style");
        QTest::addColumn<bool>("showText");
        QTest::addColumn<bool>("showReflection");
        QTest::addColumn<bool>("callerBlend");
        QTest::addColumn<GLenum>("renderMode");
        const QList<Style> styles = {kelImageDrawer::FrameNone, kelImageDrawer::FrameShadow, kelImageDrawer::FrameLight,
                                     kelImageDrawer::FrameHighlight};
        for (const QString file : {"quadrants.png", "missing.png", "clip.avi"})
            for (Style style : styles)
                for (bool blend : {false, true}) {
                    QTest::addRow("%s style %d blend %d all", qPrintable(file), int(style), int(blend))
                        << file << style << true << true << blend << GLenum(GL_RENDER);
                    QTest::addRow("%s style %d blend %d bare", qPrintable(file), int(style), int(blend))
                        << file << style << false << false << blend << GLenum(GL_RENDER);
                }
        QTest::newRow("selection, video")
            << "clip.avi" << kelImageDrawer::FrameLight << true << true << true << GLenum(GL_SELECT);
        QTest::newRow("selection, picture")
            << "quadrants.png" << kelImageDrawer::FrameLight << true << true << true << GLenum(GL_SELECT);
    }
    void glStateAfterDrawing()
    {
        QFETCH(QString, file);
        QFETCH(Style, style);
        QFETCH(bool, showText);
        QFETCH(bool, showReflection);
        QFETCH(bool, callerBlend);
        QFETCH(GLenum, renderMode);
        auto item = MakeItem(file);
        kelImageDrawer drawer(mWindow, item.get(), 0);
        WholeView();
        glTranslatef(0.1f, 0.2f, 0.3f);
        glScalef(0.9f, 0.9f, 0.9f);
        if (callerBlend)
            glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
        GLint depthBefore = 0;
        GLfloat before[16];
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
        glGetFloatv(GL_MODELVIEW_MATRIX, before);

        std::vector<GLuint> selectBuffer(1024);
        if (renderMode == GL_SELECT) {
            glSelectBuffer(GLsizei(selectBuffer.size()), selectBuffer.data());
            glRenderMode(GL_SELECT);
            glInitNames();
            glPushName(10);
        }
        drawer.DrawImage(renderMode, false, style, 0.8f, showText, showReflection);
        if (renderMode == GL_SELECT)
            glRenderMode(GL_RENDER);

        GLint depthAfter = 0, matrixMode = 0;
        GLfloat after[16];
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
        glGetFloatv(GL_MODELVIEW_MATRIX, after);
        glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
        QCOMPARE(depthAfter, depthBefore);
        QVERIFY(memcmp(before, after, sizeof before) == 0);
        QCOMPARE(matrixMode, GLint(GL_MODELVIEW));
        for (GLenum cap : {GL_TEXTURE_2D, GL_FOG, GL_LIGHTING, GL_LIGHT1, GL_COLOR_MATERIAL, GL_POLYGON_OFFSET_FILL})
            QVERIFY2(!glIsEnabled(cap), qPrintable(QString("0x%1 left on").arg(cap, 0, 16)));
        QVERIFY(glIsEnabled(GL_DEPTH_TEST));

        const bool video = file == "clip.avi";
        const bool glow =
            renderMode == GL_RENDER && (style == kelImageDrawer::FrameLight || style == kelImageDrawer::FrameHighlight);
        const bool additive = video || glow;
        QCOMPARE(bool(glIsEnabled(GL_BLEND)), callerBlend && !additive);
        GLint source = 0, destination = 0;
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &source);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &destination);
        QCOMPARE(source, GLint(additive ? GL_SRC_ALPHA : GL_ONE));
        QCOMPARE(destination, GLint(additive ? GL_ONE : GL_ZERO));
        GLint polygonMode[2] = {0, 0};
        glGetIntegerv(GL_POLYGON_MODE, polygonMode);
        QCOMPARE(polygonMode[0], GLint(GL_FILL));
        if (showText && renderMode == GL_RENDER) {
            GLfloat colour[4];
            glGetFloatv(GL_CURRENT_COLOR, colour);
            QVERIFY(std::abs(colour[0] - 0.1f) < 1e-6f && std::abs(colour[3] - 1.0f) < 1e-6f);
        }
        glDisable(GL_BLEND);
    }

    // Selection draws only the picture quad (and the video mark): a point on
    // the picture is hit, points on the reflection, caption, halo or rods are not.
    void selection_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("hit");
        QTest::newRow("picture centre") << "quadrants.png" << QPointF(0, 0) << true;
        QTest::newRow("picture corner") << "quadrants.png" << QPointF(-0.78, -0.58) << true;
        QTest::newRow("placeholder") << "missing.png" << QPointF(0.5, 0.4) << true;
        QTest::newRow("video mark") << "clip.avi" << QPointF(-0.7, -0.5) << true;
        QTest::newRow("reflection") << "quadrants.png" << QPointF(0, -1.3) << false;
        QTest::newRow("caption band") << "quadrants.png" << QPointF(0, -0.73) << false;
        QTest::newRow("halo") << "quadrants.png" << QPointF(0.85, 0) << false;
        QTest::newRow("right rod") << "quadrants.png" << QPointF(0.804, 0) << false;
        QTest::newRow("top rod") << "quadrants.png" << QPointF(0, 0.604) << false;
        QTest::newRow("beside the narrow picture") << "narrow.png" << QPointF(0.5, 0) << false;
        QTest::newRow("on the narrow picture") << "narrow.png" << QPointF(0.35, 0) << true;
    }
    void selection()
    {
        QFETCH(QString, file);
        QFETCH(QPointF, point);
        QFETCH(bool, hit);
        auto item = MakeCaptionedItem(file, "Caption");
        kelImageDrawer drawer(mWindow, item.get(), 3);
        CloseView(point);
        const QPoint pixel = mWindow->ToWindow(point.x(), point.y());
        auto draw = [&] {
            glLoadName(13);
            drawer.DrawImage(GL_SELECT, false, kelImageDrawer::FrameLight, 1, true, true);
        };
        const auto hits = mWindow->Pick(pixel, draw);
        QCOMPARE(kelGLTestWindow::NearestName(hits), hit ? 13L : -1L);
        // Selection uploads the picture as a visible frame would.
        QCOMPARE(drawer.GetThumbnailTextureName() != 0, file.endsWith(".png") && file != "missing.png");

        // The same point in a visible frame does show something off the picture.
        if (!hit && file == "quadrants.png") {
            mWindow->Clear();
            drawer.DrawImage(GL_RENDER, false, kelImageDrawer::FrameLight, 1, true, true);
            const QColor seen = mWindow->SceneColor(point.x(), point.y());
            QVERIFY2(!NearGrey(seen, kBackground, 1.0 / 255), qPrintable(kelGLTestWindow::Describe(seen)));
        }
    }
};

QTEST_MAIN(tst_ImageDrawer)
#include "test_imagedrawer.moc"
