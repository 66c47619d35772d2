#include <QtTest>
#include <functional>

#include "kelmediainfo.h"
#include "kelrecentdistincttexturelist.h"
#include "kelwalltestsupport.h"

using namespace kelWallTest;

// Full-resolution pictures on the wall over a long run: the focus ends at
// full resolution whatever became of its texture, and what no frame uses is
// let go, so that the textures alive stay bounded by the recent list and the
// thumbnails.
class tst_WallDistinct : public QObject
{
    Q_OBJECT

    static bool HasDistinct(Wall& wall, int index)
    {
        return wall->GetImageDrawer(index)->GetDistinctTextureName() != 0;
    }

    static int DistinctTextures(Wall& wall)
    {
        int alive = 0;
        for (int i = 0; i < wall->GetItemCount(); ++i)
            alive += HasDistinct(wall, i) ? 1 : 0;
        return alive;
    }

    // Steps through wall B to index, waiting at each picture until it is
    // shown at full resolution.
    static bool StepTo(Wall& wall, int index)
    {
        if (!wall->SwitchWallModeB2B(index))
            return false;
        return wall.PaintUntil([&] { return HasDistinct(wall, index); });
    }

    static bool OpenWallB(Wall& wall)
    {
        wall->SwitchWallModeA2B();
        return wall.PaintUntil([&] {
            return wall->GetWallMode() == kelMainWidget::WallModeB && HasDistinct(wall, wall->GetFocusIndex());
        });
    }

private slots:
    // Forward through 36 pictures (the 16 first ones leave the recent list),
    // then back across a strip page onto one of them: its texture was evicted
    // while its item was off the strip, and it must not end as the stretched
    // thumbnail.
    void stepBackAcrossAPageEndsAtFullResolution()
    {
        Package package;
        Wall wall;
        QVERIFY(OpenWall(package, wall, 40, 3));
        QVERIFY(wall.WaitForThumbnails());
        QVERIFY(OpenWallB(wall));
        for (int i = 1; i <= 35; ++i)
            QVERIFY2(StepTo(wall, i), qPrintable(QString("item %1").arg(i)));
        QCOMPARE(wall->GetStripFirstIndex(), 30);
        const int aliveAfterForward = DistinctTextures(wall);

        for (int i = 34; i >= 15; --i)
            QVERIFY2(StepTo(wall, i), qPrintable(QString("item %1").arg(i)));
        QCOMPARE(wall->GetStripFirstIndex(), 15);
        // Across the page: the strip turns to 0 to 14 and shows item 14.
        QVERIFY(wall->SwitchWallModeB2B(14));
        QVERIFY(wall.PaintUntil([&] { return wall->GetWallMode() == kelMainWidget::WallModeB; }));
        QCOMPARE(wall->GetStripFirstIndex(), 0);
        QVERIFY2(wall.PaintUntil([&] { return HasDistinct(wall, 14); }, 10000),
                 "the focus stays on its thumbnail");
        // And stays there.
        wall.Frames(10);
        QVERIFY(HasDistinct(wall, 14));
        // The recent list keeps 20; the focus and the picture fading out may be
        // on their way out.
        QVERIFY2(aliveAfterForward <= 22, qPrintable(QString::number(aliveAfterForward)));
    }

    // However the focus's texture is let go (here the recent list evicts it
    // while it is shown), the focus is loaded again.
    void aFocusLetGoIsLoadedAgain()
    {
        Package package;
        Wall wall;
        QVERIFY(OpenWall(package, wall, 5, 3));
        QVERIFY(wall.WaitForThumbnails());
        QVERIFY(OpenWallB(wall));
        const GLuint texture = wall->GetImageDrawer(0)->GetDistinctTextureName();
        QVERIFY(texture != 0);
        // Twenty-one newer names push it out of the recent list.
        kelRecentDistinctTextureList* recent = kelImageDrawer::GetRecentDistinctTextureList();
        QVERIFY(recent != nullptr);
        for (GLuint name = 900001; name <= 900021; ++name)
            recent->AppendDistinctImageTexture(name);
        // The strip draws the focus as a thumbnail, and that lets it go.
        wall.Frames();
        QCOMPARE(wall->GetImageDrawer(0)->GetDistinctTextureName(), GLuint(0));
        QVERIFY2(wall.PaintUntil([&] { return HasDistinct(wall, 0); }, 10000),
                 "the focus stays on its thumbnail");
    }

    // A full-resolution picture that finished loading after its item had lost
    // the focus is never uploaded; it does not stay in the item for good.
    void aLoadNoFrameUsesIsLetGo()
    {
        Package package;
        Wall wall;
        QVERIFY(OpenWall(package, wall, 5, 3));
        QVERIFY(wall.WaitForThumbnails());
        kelMediaInfo* item = wall->GetImageDrawer(2)->GetMediaInfo();
        kelMediaLoader::LoadDistinctImage(2);
        QImage image;
        QSize size;
        QTRY_VERIFY_WITH_TIMEOUT(item->GetDistinctTexture(image, size), 20000);
        image = QImage();
        wall.Frames(90);
        QVERIFY(!item->GetDistinctTexture(image, size));
        QCOMPARE(wall->GetImageDrawer(2)->GetDistinctTextureName(), GLuint(0));

        // The focus's own picture waits as long as it takes.
        wall->SwitchWallAFocusImage(3);
        QVERIFY(wall.PaintUntil([&] { return HasDistinct(wall, 3); }));
    }

    // A whole round through 500 pictures in wall B, as the slideshow goes:
    // at its end the texture names alive (counted in GL) are the thumbnails,
    // the captions and the buttons plus the recent full-resolution ones.
    void textureNamesStayBoundedThroughARound()
    {
        Package package;
        // Panoramic pictures keep each full-resolution texture small (1024 x 64).
        QVERIFY(package.Write(500, 3, false, false, QSize(320, 40)));
        QVERIFY(package.Load());
        Wall wall;
        QVERIFY(wall.Open(QSize(800, 450)));
        QVERIFY(wall.WaitForThumbnails(300000));
        QVERIFY(OpenWallB(wall));
        for (int i = 1; i < 500; ++i)
            QVERIFY2(StepTo(wall, i), qPrintable(QString("item %1").arg(i)));
        QVERIFY(wall.PaintUntil([&] { return wall->GetWallMode() == kelMainWidget::WallModeB; }));

        const int distinct = DistinctTextures(wall);
        QVERIFY2(distinct <= 22, qPrintable(QString("%1 full-resolution textures alive").arg(distinct)));
        int thumbnails = 0, captions = 0;
        for (int i = 0; i < wall->GetItemCount(); ++i) {
            thumbnails += wall->GetImageDrawer(i)->GetThumbnailTextureName() != 0 ? 1 : 0;
            captions += wall->GetImageDrawer(i)->GetTextTextureName() != 0 ? 1 : 0;
        }
        wall->makeCurrent();
        int alive = 0;
        for (GLuint name = 1; name < 100000; ++name)
            alive += glIsTexture(name) ? 1 : 0;
        const int buttonStates = 19, videoMark = 1;
        qInfo("%d texture names alive: %d thumbnails, %d captions, %d full-resolution", alive, thumbnails, captions,
              distinct);
        QVERIFY2(alive <= thumbnails + captions + buttonStates + videoMark + 22,
                 qPrintable(QString("%1 texture names alive").arg(alive)));
    }
};

QTEST_MAIN(tst_WallDistinct)
#include "test_wall_distinct.moc"
