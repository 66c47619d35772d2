#include <QtTest>

#include "kelwallculling.h"
#include "kelwalltestsupport.h"

using namespace kelWallTest;

// Items out of view are neither drawn nor pickable, and the wall looks and
// picks exactly as when every item is drawn: frames painted with and without
// the culling are compared pixel for pixel, and picks at a grid of points.
class tst_WallCulling : public QObject
{
    Q_OBJECT

    static const int kItems = 150;

    QScopedPointer<Package> mPackage;
    QScopedPointer<Wall> mWall;

    QList<int> PickGrid()
    {
        QList<int> ids;
        for (int y = 5; y < 1080; y += 40)
            for (int x = 5; x < 1920; x += 40)
                ids.append((*mWall)->PickObject(QPoint(x, y)));
        return ids;
    }

private slots:
    void initTestCase()
    {
        mPackage.reset(new Package);
        QVERIFY(mPackage->Write(kItems, 3));
        QVERIFY(mPackage->Load());
        mWall.reset(new Wall);
        QVERIFY(mWall->Open());
        // Items out of view still take in their thumbnails.
        QVERIFY(mWall->WaitForThumbnails(300000));
    }
    void cleanupTestCase() { mWall.reset(); }

    void unchanged_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::addColumn<float>("scale");
        QTest::addColumn<float>("rotate");
        QTest::addColumn<int>("focus");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<int>("maxDrawn");
        QTest::newRow("at rest, start") << 2.0f << 1.7f << 50.0f << 0.0f << -1 << QPoint(960, 540) << 40;
        QTest::newRow("at rest, middle") << 50.0f << 1.7f << 50.0f << 0.0f << -1 << QPoint(700, 600) << 40;
        QTest::newRow("dragged, tilted left") << 40.0f << 1.7f << 50.0f << -9.0f << -1 << QPoint(300, 500) << 60;
        QTest::newRow("dragged, tilted right") << 40.0f << 1.7f << 50.0f << 9.0f << -1 << QPoint(1600, 500) << 60;
        QTest::newRow("zoomed out to 100 degrees") << 60.0f << 1.7f << 100.0f << 0.0f << -1 << QPoint(960, 540) << 100;
        QTest::newRow("focused") << 29.4f << 1.7f << 20.0f << 0.0f << 43 << QPoint(960, 540) << 20;
        QTest::newRow("focused near the end") << 2.1f * 49 << 0.0f << 20.0f << 0.0f << 147 << QPoint(100, 100) << 12;
        QTest::newRow("the wall far away") << 2.0f << 200.0f << 50.0f << 0.0f << -1 << QPoint(960, 540) << 0;
    }
    void unchanged()
    {
        QFETCH(float, x);
        QFETCH(float, y);
        QFETCH(float, scale);
        QFETCH(float, rotate);
        QFETCH(int, focus);
        QFETCH(QPoint, pointer);
        QFETCH(int, maxDrawn);
        Wall& wall = *mWall;
        if (focus >= 0 && wall->GetFocusIndex() != focus)
            wall->SwitchWallAFocusImage(focus);
        wall.Camera(x, y, scale, rotate);
        wall.Mouse(QEvent::MouseMove, pointer);
        // The focus grows (and a former one shrinks) to rest.
        wall->SetCulling(true);
        wall.Frames(30);
        const int drawn = wall->GetDrawnItemCount();
        const QImage culled = wall.Grab();
        const int hoverCulled = wall->GetHoverObject();
        const QList<int> picksCulled = PickGrid();
        const int rectsCulled = wall->GetPickRectCount();

        wall->SetCulling(false);
        wall.Frames(1);
        QCOMPARE(wall->GetDrawnItemCount(), kItems);
        const QImage all = wall.Grab();
        const int hoverAll = wall->GetHoverObject();
        const QList<int> picksAll = PickGrid();
        const int rectsAll = wall->GetPickRectCount();
        wall->SetCulling(true);

        QVERIFY2(drawn <= maxDrawn, qPrintable(QString("%1 items drawn").arg(drawn)));
        QVERIFY(rectsCulled < rectsAll);
        QCOMPARE(hoverCulled, hoverAll);
        QCOMPARE(picksCulled, picksAll);
        if (culled != all) {
            const int differ = CountDifferentPixels(culled, all);
            all.save(QDir::temp().filePath("culling-all.png"));
            culled.save(QDir::temp().filePath("culling-culled.png"));
            QFAIL(qPrintable(QString("%1 pixels differ").arg(differ)));
        }
    }

    // The box test itself: an untilted camera at x 0 sees an item at x 0,
    // not one far to the side, behind the eye or far above.
    void boxTest_data()
    {
        QTest::addColumn<float>("itemX");
        QTest::addColumn<float>("itemY");
        QTest::addColumn<float>("enlargement");
        QTest::addColumn<float>("rotate");
        QTest::addColumn<bool>("visible");
        // The item stands 10 units away (brought forward by its enlargement
        // 1); there the 50-degree view (16:9) reaches 4.7 up and 8.3 to the
        // sides, its box 1.1 to the sides, 0.9 up and 2.2 down.
        QTest::newRow("ahead") << 0.0f << 0.0f << 1.0f << 0.0f << true;
        QTest::newRow("its box reaches in from the right") << 9.5f << 0.0f << 1.0f << 0.0f << true;
        QTest::newRow("beyond the right edge") << 10.0f << 0.0f << 1.0f << 0.0f << false;
        QTest::newRow("beyond the left edge") << -10.0f << 0.0f << 1.0f << 0.0f << false;
        // The reflection hangs 2.0 below the centre: an item above the view
        // still shows it.
        QTest::newRow("only its reflection shows") << 0.0f << 6.0f << 1.0f << 0.0f << true;
        QTest::newRow("above the top edge") << 0.0f << 7.5f << 1.0f << 0.0f << false;
        QTest::newRow("below the bottom edge") << 0.0f << -6.0f << 1.0f << 0.0f << false;
        // Enlarged to 2.1 it comes nearer and grows into the view.
        QTest::newRow("enlarged reaches into view") << 10.0f << 0.0f << 2.1f << 0.0f << true;
        QTest::newRow("turned towards it") << 14.0f << 0.0f << 1.0f << 30.0f << true;
        QTest::newRow("turned away from it") << 14.0f << 0.0f << 1.0f << -30.0f << false;
        QTest::newRow("behind the eye") << 0.0f << 0.0f << 1.0f << 180.0f << false;
    }
    void boxTest()
    {
        QFETCH(float, itemX);
        QFETCH(float, itemY);
        QFETCH(float, enlargement);
        QFETCH(float, rotate);
        QFETCH(bool, visible);
        const kelWallCulling culling(0, 0, rotate, 11, 50, 16.0f / 9);
        QCOMPARE(culling.IsVisible(itemX, itemY, enlargement), visible);
    }
};

QTEST_MAIN(tst_WallCulling)
#include "test_wall_culling.moc"
