/*
 * Checks how kelRendererChoices tells a software renderer from a graphics card and what follows
 * from that for textures and the light frame. One GL window is made for the whole run, and its
 * context has to be current before GL is asked anything. The choice is static state shared by the
 * tests: it is either detected from the renderer's name or forced. The detection test therefore
 * clears a forced choice first, the later tests force their own, and the cleanup lifts it again.
 */
#include <QtTest>
#include <memory>

#include "kelbasedrawer.h"
#include "kelgltestwindow.h"
#include "kelimagedrawer.h"
#include "kellogcapture.h"
#include "kelmediainfo.h"
#include "kelrendererchoices.h"

// Which renderer draws the wall in its cheaper forms, and that the choice
// reaches the textures: read back from GL, on the test display's renderer.

namespace {
// Reads from the texture currently bound to GL_TEXTURE_2D, so the caller has to bind the right one
// first. If the GL call fails, the 0 stays, and that matches none of the expected filters.
GLint BoundMinFilter()
{
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    return filter;
}
} // namespace

class tst_RendererChoices : public QObject
{
    Q_OBJECT
    kelGLTestWindow* mWindow = nullptr;

private slots:
    // The picture is saved before any test runs, because minFilter() loads it from the current
    // directory by the same relative path.
    void initTestCase()
    {
        QVERIFY(QDir::current().mkpath("pictures"));
        QVERIFY(kelGLTestWindow::QuadrantPicture(QSize(200, 150))
                    .save(QDir::current().absoluteFilePath("pictures/a.png")));
        mWindow = new kelGLTestWindow(QSize(160, 120));
        QVERIFY(mWindow->IsReady());
    }
    void cleanupTestCase()
    {
        // Deleting mWindow is harmless even if initTestCase() stopped before making it, as the
        // pointer is then still null.
        kelRendererChoices::Unforce();
        delete mWindow;
    }

    void softwareNames_data()
    {
        QTest::addColumn<QByteArray>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("llvmpipe") << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << true;
        QTest::newRow("softpipe") << QByteArray("softpipe") << true;
        QTest::newRow("swrast") << QByteArray("Mesa swrast") << true;
        QTest::newRow("classic software rasteriser") << QByteArray("Software Rasterizer") << true;
        // The match ignores upper and lower case.
        QTest::newRow("upper case") << QByteArray("LLVMPIPE") << true;
        // Hardware drivers that name LLVM (their shader compiler) are not software.
        QTest::newRow("radeonsi") << QByteArray("AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49)")
                                  << false;
        QTest::newRow("vmware") << QByteArray("SVGA3D; build: RELEASE;  LLVM;") << false;
        QTest::newRow("intel") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false;
        QTest::newRow("nvidia") << QByteArray("NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2") << false;
        // An empty name, such as comes from a missing GL string, counts as a graphics card and so
        // gets the full look.
        QTest::newRow("empty") << QByteArray() << false;
    }
    void softwareNames()
    {
        QFETCH(QByteArray, renderer);
        QFETCH(bool, software);
        QCOMPARE(kelRendererChoices::IsSoftwareName(renderer), software);
    }

    // Unknown before it is read: the full look. Read once, said once.
    void detectReadsTheRendererOnce()
    {
        // The unknown state and the single log line both depend on Detect() not having run earlier
        // in this process. A test that calls it must therefore not be placed before this one.
        kelRendererChoices::Unforce();
        QVERIFY(!kelRendererChoices::IsSoftware());
        // glGetString() gives a null pointer without a current context, and the name would then be
        // empty.
        mWindow->MakeCurrent();
        const QByteArray renderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        // The capture has to exist before the first Detect(), or the line it writes would be
        // missed.
        kelLogCapture log;
        kelRendererChoices::Detect();
        kelRendererChoices::Detect();
        QCOMPARE(kelRendererChoices::IsSoftware(), kelRendererChoices::IsSoftwareName(renderer));
        int lines = 0;
        // Each match adds 1, as the boolean converts to an int. Two Detect() calls must leave
        // exactly one line with the renderer's name under this category.
        for (const kelLogCapture::Line& line : log.Lines())
            lines += line.category == "kelRendererChoices" && line.message.contains(QString::fromLatin1(renderer));
        QVERIFY2(lines == 1, qPrintable(log.Dump()));
    }

    // Forced either way, whatever the renderer: new textures are made with
    // the choice, and a picture uploaded under the other one follows it
    // from its next draw on.
    void minFilter_data()
    {
        QTest::addColumn<bool>("software");
        QTest::addColumn<int>("filter");
        QTest::newRow("software") << true << int(GL_LINEAR_MIPMAP_NEAREST);
        QTest::newRow("graphics card") << false << int(GL_LINEAR_MIPMAP_LINEAR);
    }
    void minFilter()
    {
        QFETCH(bool, software);
        QFETCH(int, filter);
        mWindow->MakeCurrent();
        mWindow->SetOrtho(-1, 1, -0.75, 0.75);
        mWindow->Clear();

        // Starts with the opposite of the wanted choice, so that the picture's texture is made
        // with the wrong filter and the later change can be seen.
        kelRendererChoices::Force(!software);
        kelMediaInfo item;
        item.LoadFromFileInfo(QFileInfo(QDir::current().absoluteFilePath("pictures/a.png")));
        QVERIFY(item.LoadThumbnailTexture(nullptr));
        // The drawer is given the address of item, so item is declared first and outlives it.
        kelImageDrawer drawer(mWindow, &item, 0);
        drawer.DrawImage(GL_RENDER, false, kelImageDrawer::FrameNone, 1, false, false);
        const GLuint picture = drawer.GetThumbnailTextureName();
        QVERIFY(picture != 0);
        glBindTexture(GL_TEXTURE_2D, picture);
        // Confirms the starting point: in the software row the picture has the graphics card's
        // filter here, and the other way round. Without this check the last comparison could pass
        // although nothing had changed.
        QCOMPARE(BoundMinFilter(), int(software ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST));

        kelRendererChoices::Force(software);
        QCOMPARE(kelRendererChoices::IsSoftware(), software);
        QCOMPARE(int(kelRendererChoices::MinFilter()), filter);
        // BindTexture() leaves the new texture bound, so its filter can be read without another
        // bind. The texture belongs to the test, which deletes it again.
        const GLuint made = kelBaseDrawer::BindTexture(kelGLTestWindow::QuadrantPicture(QSize(64, 64))
                                                           .convertToFormat(QImage::Format_ARGB32));
        QCOMPARE(BoundMinFilter(), filter);
        glDeleteTextures(1, &made);

        // The same texture name is bound and asked again after this draw, so a changed filter
        // shows that the existing texture was adjusted and not replaced by a new one.
        drawer.DrawImage(GL_RENDER, false, kelImageDrawer::FrameNone, 1, false, false);
        glBindTexture(GL_TEXTURE_2D, picture);
        QCOMPARE(BoundMinFilter(), filter);
        // GL keeps an error until it is fetched, so this one check also covers the calls before
        // it.
        QCOMPARE(int(glGetError()), int(GL_NO_ERROR));
    }

    // The light frame keeps its full tessellation on a graphics card; in
    // software it is coarser, but still round (the look test bounds the
    // difference in pixels).
    void lightFrame_data()
    {
        QTest::addColumn<bool>("software");
        QTest::newRow("software") << true;
        QTest::newRow("graphics card") << false;
    }
    void lightFrame()
    {
        QFETCH(bool, software);
        kelRendererChoices::Force(software);
        const kelRendererChoices::LightFrameDetail d = kelRendererChoices::LightFrame();
        // The full look is pinned to exact numbers, so a change to the graphics card's
        // tessellation fails here.
        if (!software) {
            QCOMPARE(d.ballSlices, 60);
            QCOMPARE(d.ballStacks, 20);
            QCOMPARE(d.rodSlices, 20);
            QCOMPARE(d.rodStacks, 20);
            return;
        }
        // The products stand for the number of faces: fewer than 1200 for a ball and fewer than
        // 400 for a rod. One count may therefore rise if the other falls enough. The lower limits
        // in the next check keep the shapes from becoming visibly angular.
        QVERIFY(d.ballSlices * d.ballStacks < 60 * 20 && d.rodSlices * d.rodStacks < 20 * 20);
        QVERIFY(d.ballSlices >= 12 && d.ballStacks >= 6 && d.rodSlices >= 8 && d.rodStacks >= 1);
    }
};

QTEST_MAIN(tst_RendererChoices)
#include "test_rendererchoices.moc"
