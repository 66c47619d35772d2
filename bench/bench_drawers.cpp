// Time to draw 500 wall items in one frame, at 1920 x 1080, with the player's
// GL set-up. Run under an X server (Xvfb with llvmpipe in CI):
//     bench_drawers [frames]
// Prints, per case, the first frame (which uploads the textures) and the
// median of the following frames, each ended by glFinish.

#include <GL/glew.h>
#include <GL/glu.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGLWidget>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "kelbuildprofile.h"
#include "kelmainwidget.h"
#include "kelimagedrawer.h"
#include "kelmediainfo.h"

namespace {
// The three counts belong together: 25 columns times 20 rows is 500. DrawFrame derives each place
// from the column count alone, while the centring uses both columns and rows, so a change to one
// needs the others changed to match.
const int kItemCount = 500;
const int kColumns = 25;
const int kRows = 20;

// Gives a current GL context of a fixed size and nothing more; main calls DrawFrame directly,
// outside Qt's paint events.
class BenchWindow : public QGLWidget
{
public:
    BenchWindow()
    {
        setAutoBufferSwap(false);
        setFixedSize(1920, 1080);
    }

protected:
    // Left empty because QGLWidget's own handlers would run its paint and resize path while events
    // are processed, mixing other GL work into the context being timed.
    void paintEvent(QPaintEvent*) override {}
    void resizeEvent(QResizeEvent*) override {}
};

// The player's InitializeGL.
bool SetUpGL()
{
    // Needs a current context, since GLEW looks the entry points up through it. The two function
    // pointers stay null where the driver lacks them, so they are tested before anything can call
    // them.
    if (glewInit() != GLEW_OK || !glFogCoordf || !glBlendColor)
        return false;
    kelMainWidget::ApplyGLState();
    glViewport(0, 0, 1920, 1080);
    return true;
}

// One row of the printed table: whether the items get a thumbnail, and what is passed to each
// DrawImage call.
struct Case
{
    const char* name;
    bool thumbnails;
    kelImageDrawer::FrameStyle style;
    bool reflection;
    bool caption;
};

// All 500 items on screen: a 25 x 20 grid of the wall's 2.1 x 1.7 spacing,
// seen through the scene's 50-degree projection from far enough away.
void DrawFrame(std::vector<std::unique_ptr<kelImageDrawer>>& drawers, const Case& c)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(50, 1920.0 / 1080.0, 0.001, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Centres the grid: 2.1 * 24 / 2 = 25.2 to the left and 1.7 * 19 / 2 = 16.15 up. At distance
    // 40 the 50-degree view reaches about 18.7 up and 33.2 sideways, so the outer items still fit.
    glTranslatef(-2.1f * (kColumns - 1) / 2, 1.7f * (kRows - 1) / 2, -40);
    for (int i = 0; i < int(drawers.size()); ++i) {
        glPushMatrix();
        // Row by row from the top left: item 27 is in column 2, row 1, at (4.2, -1.7).
        glTranslatef(2.1f * (i % kColumns), -1.7f * (i / kColumns), 0);
        drawers[i]->DrawImage(GL_RENDER, false, c.style, 1.0f, c.caption, c.reflection);
        glPopMatrix();
    }
    // Waits until the drawing is done; without it the timer could stop while commands are still
    // queued.
    glFinish();
}

// Takes a copy, so the caller's order is kept. The list must not be empty; an even count gives the
// upper of the two middle values.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Text that is not a number becomes 0 and is raised to 1, so Median and the min and max below
    // have a value.
    const int frames = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

    QTemporaryDir folder;
    const QString picture = folder.filePath("picture.jpg");
    {
        QImage image(1024, 768, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(40, 90, 160));
        painter.fillRect(100, 100, 500, 300, QColor(220, 180, 60));
        painter.end();
        image.save(picture, "JPG");
    }

    BenchWindow window;
    window.show();
    for (int i = 0; i < 50 && !window.isVisible(); ++i)
        app.processEvents();
    app.processEvents();
    window.makeCurrent();
    if (!SetUpGL()) {
        std::fprintf(stderr, "GL set-up failed (GLEW or OpenGL 1.4 entry points missing)\n");
        return 1;
    }
    std::printf("GL: %s / %s, %d items, 1920 x 1080, profile %s\n",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(glGetString(GL_VERSION)), kItemCount, kelBuildProfile::Current().name);

    const Case cases[] = {
        {"placeholder", false, kelImageDrawer::FrameNone, false, false},
        {"placeholder, shadow frame", false, kelImageDrawer::FrameShadow, false, false},
        {"thumbnail", true, kelImageDrawer::FrameNone, false, false},
        {"thumbnail, shadow frame", true, kelImageDrawer::FrameShadow, false, false},
        {"thumbnail, shadow, reflection, caption", true, kelImageDrawer::FrameShadow, true, true},
        {"thumbnail, highlight frame", true, kelImageDrawer::FrameHighlight, false, false},
        {"thumbnail, light frame (rods and balls)", true, kelImageDrawer::FrameLight, false, false},
    };
    for (const Case& c : cases) {
        // Declared before the drawers, which hold plain pointers to the items, so that the items
        // are destroyed last.
        std::vector<std::unique_ptr<kelMediaInfo>> items;
        std::vector<std::unique_ptr<kelImageDrawer>> drawers;
        for (int i = 0; i < kItemCount; ++i) {
            items.emplace_back(new kelMediaInfo);
            items.back()->LoadFromFileInfo(QFileInfo(c.thumbnails ? picture : folder.filePath("missing.jpg")));
            // Done before the timer starts, so decoding is not counted in the first frame.
            if (c.thumbnails)
                items.back()->LoadThumbnailTexture(nullptr);
            drawers.emplace_back(new kelImageDrawer(&window, items.back().get(), i));
        }
        QElapsedTimer timer;
        timer.start();
        DrawFrame(drawers, c);
        const double first = timer.nsecsElapsed() / 1e6;
        std::vector<double> times;
        for (int f = 0; f < frames; ++f) {
            timer.restart();
            DrawFrame(drawers, c);
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::printf("%-42s first frame %8.1f ms, then median %8.1f ms (min %.1f, max %.1f, %d frames)\n", c.name, first,
                    Median(times), *std::min_element(times.begin(), times.end()),
                    *std::max_element(times.begin(), times.end()), frames);
        std::fflush(stdout);
        drawers.clear(); // deletes the textures while the context is current
    }
    return 0;
}
