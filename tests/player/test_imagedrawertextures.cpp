#include <QtTest>
#include <memory>

#include "kelgltestwindow.h"
#include "kelimagedrawer.h"
#include "kellogcapture.h"
#include "kelmediainfo.h"
#include "kelmedialoader.h"
#include "kelrecentdistincttexturelist.h"

// Life cycles of an image drawer's textures: each picture uploaded once and
// the item's copy freed right after; the full-resolution texture kept while
// the recent list holds it, deleted on the first draw without it after its
// eviction, and loaded again through the media loader on the next request.

namespace {
QString PicturePath(const QString& name)
{
    return QDir::current().absoluteFilePath("pictures/" + name);
}

std::unique_ptr<kelMediaInfo> MakeItem(const QString& name)
{
    std::unique_ptr<kelMediaInfo> item(new kelMediaInfo);
    item->LoadFromFileInfo(QFileInfo(PicturePath(name)));
    return item;
}

GLuint BoundTexture()
{
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return GLuint(name);
}

// Draws the bare picture (no frame, caption or mark), so the texture left
// bound is the one the picture was drawn with.
GLuint DrawPicture(kelImageDrawer& drawer, bool distinct, GLenum renderMode = GL_RENDER)
{
    glBindTexture(GL_TEXTURE_2D, 0);
    std::vector<GLuint> buffer(64);
    if (renderMode == GL_SELECT) {
        glSelectBuffer(GLsizei(buffer.size()), buffer.data());
        glRenderMode(GL_SELECT);
        glInitNames();
        glPushName(10);
    }
    drawer.DrawImage(renderMode, distinct, kelImageDrawer::FrameNone, 1, false, false);
    if (renderMode == GL_SELECT)
        glRenderMode(GL_RENDER);
    return BoundTexture();
}

// Pushes enough other names through the shared list to evict every older one.
void EvictEverything()
{
    static GLuint next = 900000;
    kelRecentDistinctTextureList* list = kelImageDrawer::GetRecentDistinctTextureList();
    QVERIFY(list != nullptr);
    for (int i = 0; i < 21; ++i)
        list->AppendDistinctImageTexture(next++);
}
} // namespace

class tst_ImageDrawerTextures : public QObject
{
    Q_OBJECT
    kelGLTestWindow* mWindow = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(QDir::current().mkpath("pictures"));
        QVERIFY(kelGLTestWindow::QuadrantPicture(QSize(200, 150)).save(PicturePath("a.png")));
        QVERIFY(kelGLTestWindow::QuadrantPicture(QSize(320, 240)).save(PicturePath("b.png")));
        mWindow = new kelGLTestWindow(QSize(160, 120));
        QVERIFY(mWindow->IsReady());
    }
    void cleanupTestCase() { delete mWindow; }
    void init()
    {
        mWindow->SetOrtho(-1, 1, -0.75, 0.75);
        mWindow->Clear();
    }

    void thumbnailUploadedOnceThenFreedFromItem()
    {
        auto item = MakeItem("a.png");
        kelImageDrawer drawer(mWindow, item.get(), 0);
        // Not loaded yet: placeholder, and the drawer asks again next time.
        QCOMPARE(DrawPicture(drawer, false), GLuint(0));
        QCOMPARE(drawer.GetThumbnailTextureName(), GLuint(0));
        QVERIFY(item->LoadThumbnailTexture(nullptr));

        const GLuint thumbnail = DrawPicture(drawer, false);
        QVERIFY(thumbnail != 0);
        QCOMPARE(drawer.GetThumbnailTextureName(), thumbnail);
        QImage image;
        QSize size;
        QVERIFY2(!item->GetThumbnailTexture(image, size), "the item still holds its copy after the upload");
        QCOMPARE(DrawPicture(drawer, false), thumbnail);
        QCOMPARE(drawer.GetThumbnailTextureName(), thumbnail);
    }

    void selectionUploadsAndTracksAsAFrameDoes()
    {
        auto item = MakeItem("b.png");
        QVERIFY(item->LoadThumbnailTexture(nullptr));
        QVERIFY(item->LoadDistinctTexture(nullptr));
        kelImageDrawer drawer(mWindow, item.get(), 0);
        DrawPicture(drawer, true, GL_SELECT);
        const GLuint distinct = drawer.GetDistinctTextureName();
        QVERIFY(distinct != 0);
        QCOMPARE(kelImageDrawer::GetRecentDistinctTextureList()->GetRecentTextures().last(), distinct);
        DrawPicture(drawer, false, GL_SELECT);
        QVERIFY(drawer.GetThumbnailTextureName() != 0);
    }

    void distinctNotReadyShowsThumbnailAndLeavesListAlone()
    {
        auto item = MakeItem("a.png");
        QVERIFY(item->LoadThumbnailTexture(nullptr));
        kelImageDrawer drawer(mWindow, item.get(), 0);
        kelRecentDistinctTextureList* list = kelImageDrawer::GetRecentDistinctTextureList();
        const QList<GLuint> recentBefore = list ? list->GetRecentTextures() : QList<GLuint>();
        const GLuint drawn = DrawPicture(drawer, true);
        QCOMPARE(drawn, drawer.GetThumbnailTextureName());
        QCOMPARE(drawer.GetDistinctTextureName(), GLuint(0));
        list = kelImageDrawer::GetRecentDistinctTextureList();
        QCOMPARE(list ? list->GetRecentTextures() : QList<GLuint>(), recentBefore);
    }

    // Uploaded once, tracked on every distinct draw, kept while not evicted,
    // deleted by the first draw without it after eviction, and only a new load
    // brings it back.
    void distinctLifeCycle()
    {
        auto item = MakeItem("b.png");
        QVERIFY(item->LoadThumbnailTexture(nullptr));
        QVERIFY(item->LoadDistinctTexture(nullptr));
        kelImageDrawer drawer(mWindow, item.get(), 0);

        const GLuint distinct = DrawPicture(drawer, true);
        QVERIFY(distinct != 0);
        QVERIFY(distinct != drawer.GetThumbnailTextureName());
        QCOMPARE(drawer.GetDistinctTextureName(), distinct);
        QImage image;
        QSize size;
        QVERIFY2(!item->GetDistinctTexture(image, size), "the item still holds its copy after the upload");
        kelRecentDistinctTextureList* list = kelImageDrawer::GetRecentDistinctTextureList();
        QVERIFY(list != nullptr);
        QCOMPARE(list->GetRecentTextures().last(), distinct);

        // Shown again: same texture, and among the newest it stays put.
        const QList<GLuint> recent = list->GetRecentTextures();
        QCOMPARE(DrawPicture(drawer, true), distinct);
        QCOMPARE(list->GetRecentTextures(), recent);

        // Without it: the thumbnail shows and the texture stays alive.
        {
            const GLuint drawn = DrawPicture(drawer, false);
            QCOMPARE(drawn, drawer.GetThumbnailTextureName());
        }
        QVERIFY(glIsTexture(distinct));
        QCOMPARE(drawer.GetDistinctTextureName(), distinct);

        // Evicted, but still shown as distinct: it stays in use.
        EvictEverything();
        QVERIFY(list->GetDeletableTextures().contains(distinct));
        QCOMPARE(DrawPicture(drawer, true), distinct);
        QVERIFY(glIsTexture(distinct));

        // The first draw without it lets it go, once.
        {
            const GLuint drawn = DrawPicture(drawer, false);
            QCOMPARE(drawn, drawer.GetThumbnailTextureName());
        }
        QCOMPARE(drawer.GetDistinctTextureName(), GLuint(0));
        QVERIFY(!glIsTexture(distinct));
        QVERIFY(!list->GetDeletableTextures().contains(distinct));
        DrawPicture(drawer, false);

        // Until loaded again the thumbnail stands in, and the list is not touched.
        const QList<GLuint> recentAfter = list->GetRecentTextures();
        {
            const GLuint drawn = DrawPicture(drawer, true);
            QCOMPARE(drawn, drawer.GetThumbnailTextureName());
        }
        QCOMPARE(list->GetRecentTextures(), recentAfter);
        QVERIFY(item->LoadDistinctTexture(nullptr));
        const GLuint again = DrawPicture(drawer, true);
        QVERIFY(again != 0);
        QVERIFY(again != drawer.GetThumbnailTextureName());
        QCOMPARE(drawer.GetDistinctTextureName(), again);
    }

    void destructorDeletesAllTextures()
    {
        auto item = MakeItem("a.png");
        QVERIFY(item->LoadThumbnailTexture(nullptr));
        QVERIFY(item->LoadDistinctTexture(nullptr));
        GLuint thumbnail = 0, distinct = 0, caption = 0;
        {
            kelImageDrawer drawer(mWindow, item.get(), 0);
            drawer.DrawImage(GL_RENDER, false, kelImageDrawer::FrameNone, 1, true, false);
            drawer.DrawImage(GL_RENDER, true, kelImageDrawer::FrameNone, 1, true, false);
            thumbnail = drawer.GetThumbnailTextureName();
            distinct = drawer.GetDistinctTextureName();
            caption = drawer.GetTextTextureName();
            QVERIFY(thumbnail && distinct && caption);
            QVERIFY(glIsTexture(thumbnail) && glIsTexture(distinct) && glIsTexture(caption));
        }
        QVERIFY(!glIsTexture(thumbnail));
        QVERIFY(!glIsTexture(distinct));
        QVERIFY(!glIsTexture(caption));
    }

    void prepareWithoutLoaderIsRefused()
    {
        auto item = MakeItem("a.png");
        kelImageDrawer drawer(mWindow, item.get(), 4);
        kelLogCapture capture;
        drawer.PrepareDistinctTexture();
        QCOMPARE(capture.Lines().size(), 1);
        QCOMPARE(capture.Lines().first().level, QString("ERROR"));
    }

    // The focus asks the distinct loading thread for the picture; once it is
    // loaded the drawer shows it. After eviction and release the next focus
    // asks again.
    void prepareLoadsThroughTheMediaLoader()
    {
        QVERIFY(
            kelMediaLoader::Initialize(QStringList{"kelvora", "-path", QDir::current().absoluteFilePath("pictures")}));
        kelMediaLoader::Instance()->StartDistinctImageLoadThread();
        QList<kelMediaInfo*> items;
        kelMediaLoader::GetMediaInfoList(items);
        int index = -1;
        for (int i = 0; i < items.size(); ++i)
            if (QFileInfo(items[i]->GetFileName()).fileName() == "b.png")
                index = i;
        QVERIFY(index >= 0);
        kelImageDrawer drawer(mWindow, items[index], index);

        DrawPicture(drawer, true);
        QCOMPARE(drawer.GetDistinctTextureName(), GLuint(0));

        drawer.PrepareDistinctTexture();
        QTRY_VERIFY_WITH_TIMEOUT((DrawPicture(drawer, true), drawer.GetDistinctTextureName() != 0), 20000);
        const GLuint first = drawer.GetDistinctTextureName();
        QCOMPARE(BoundTexture(), first);

        EvictEverything();
        DrawPicture(drawer, false);
        QCOMPARE(drawer.GetDistinctTextureName(), GLuint(0));
        QVERIFY(!glIsTexture(first));

        drawer.PrepareDistinctTexture();
        QTRY_VERIFY_WITH_TIMEOUT((DrawPicture(drawer, true), drawer.GetDistinctTextureName() != 0), 20000);

        kelMediaLoader::Instance()->StopDistinctImageLoadThread();
        kelMediaLoader::Finalize();
    }
};

QTEST_MAIN(tst_ImageDrawerTextures)
#include "test_imagedrawertextures.moc"
