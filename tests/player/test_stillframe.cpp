#include <QtTest>

#include "kelmediainfo.h"
#include "kelwalltestsupport.h"

using namespace kelWallTest;

// The render loop paints a frame only when something that shows has changed
// since the last painted one (or the window asked for it, or a second went
// by). Each case makes one change and checks whether the next turn paints;
// then, with the wall at rest again, the frame left in the back buffer (the
// last painted one, as on screen) must equal a frame painted anew: a change
// the loop missed would leave the two apart.
class tst_StillFrame : public QObject
{
    Q_OBJECT

    static const int kItems = 30;

    enum Change {
        Nothing,
        PointerOverEmptySpace,
        CameraMoves,
        PointerOntoItem,
        PointerWithinItem,
        ButtonPressed,
        FocusGrows,
        WallB,
        WindowExposed,
        SecondPasses
    };

    QScopedPointer<Package> mPackage;
    QScopedPointer<Wall> mWall;
    QPoint mEmpty; // a point over no object with the camera at rest

    // Pictures with fine stripes, so that a thumbnail and the full picture
    // differ on screen, and large enough that the full picture takes a while.
    static QImage Picture(int i)
    {
        QImage picture(2400, 1800, QImage::Format_RGB32);
        picture.fill(ItemColour(i));
        QPainter painter(&picture);
        painter.setPen(QPen(Qt::black, 1));
        for (int x = 0; x < picture.width(); x += 3)
            painter.drawLine(x, 0, x, picture.height());
        painter.end();
        return picture;
    }

    // Turns of the render loop until three in a row paint nothing; false when
    // the wall never comes to rest.
    bool Settle()
    {
        Wall& wall = *mWall;
        wall->makeCurrent();
        int still = 0;
        for (int turn = 0; turn < 400 && still < 3; ++turn) {
            still = wall->PaintFrame() ? 0 : still + 1;
            QCoreApplication::processEvents();
        }
        return still == 3;
    }

    QPoint FindPoint(int id)
    {
        for (int y = 10; y < 1080; y += 20)
            for (int x = 10; x < 1920; x += 20)
                if ((*mWall)->PickObject(QPoint(x, y)) == id)
                    return QPoint(x, y);
        return QPoint(-1, -1);
    }

    // Wall A at rest with the pointer over empty space and nothing pressed.
    bool Reset()
    {
        Wall& wall = *mWall;
        wall.Clock().SetStepNs(25000000);
        wall.Mouse(QEvent::MouseButtonRelease, mEmpty);
        if (wall->GetWallMode() != kelMainWidget::WallModeA)
            wall->SwitchWallModeB2A();
        wall.Camera(2.0f, 1.7f, 50.0f);
        wall.Mouse(QEvent::MouseMove, mEmpty);
        return Settle() && wall->GetWallMode() == kelMainWidget::WallModeA;
    }

    // The back buffer holds the last painted frame; paint one anew and compare.
    void CompareWithFreshFrame()
    {
        Wall& wall = *mWall;
        const QImage kept = wall.Grab();
        wall.Frames(1);
        const QImage fresh = wall.Grab();
        if (kept == fresh)
            return;
        const int differ = CountDifferentPixels(kept, fresh);
        kept.save(QDir::temp().filePath("stillframe-kept.png"));
        fresh.save(QDir::temp().filePath("stillframe-fresh.png"));
        QFAIL(qPrintable(QString("the frame on screen is stale: %1 pixels differ from a fresh one").arg(differ)));
    }

private slots:
    void initTestCase()
    {
        mPackage.reset(new Package);
        QVERIFY(mPackage->WritePictures(kItems, 3, Picture, "jpg"));
        QVERIFY(mPackage->Load());
        mWall.reset(new Wall);
        QVERIFY(mWall->Open());
        QVERIFY(mWall->WaitForThumbnails());
        mWall->Camera(2.0f, 1.7f, 50.0f);
        QVERIFY(Settle());
        mEmpty = FindPoint(kelMainWidget::ObjectNone);
        QVERIFY(mEmpty.x() >= 0);
    }
    void cleanupTestCase() { mWall.reset(); }

    void paintsWhatChanged_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("paints");
        QTest::newRow("nothing") << int(Nothing) << false;
        QTest::newRow("pointer over empty space") << int(PointerOverEmptySpace) << false;
        QTest::newRow("camera moves") << int(CameraMoves) << true;
        QTest::newRow("pointer onto an item (its caption)") << int(PointerOntoItem) << true;
        QTest::newRow("pointer within the same item") << int(PointerWithinItem) << false;
        QTest::newRow("button pressed") << int(ButtonPressed) << true;
        QTest::newRow("focus grows") << int(FocusGrows) << true;
        QTest::newRow("wall B") << int(WallB) << true;
        QTest::newRow("window exposed") << int(WindowExposed) << true;
        QTest::newRow("a second goes by") << int(SecondPasses) << true;
    }
    void paintsWhatChanged()
    {
        QFETCH(int, change);
        QFETCH(bool, paints);
        QVERIFY(Reset());
        Wall& wall = *mWall;
        const QPoint item = FindPoint(kelMainWidget::ObjectFirstItem + 4);
        const QPoint button = FindPoint(kelMainWidget::ObjectSwitchToWallB);
        QVERIFY(item.x() >= 0 && button.x() >= 0);
        switch (Change(change)) {
        case Nothing:
            break;
        case PointerOverEmptySpace:
            wall.Mouse(QEvent::MouseMove, mEmpty + QPoint(3, 2));
            break;
        case CameraMoves:
            wall.Camera(2.3f, 1.7f, 50.0f);
            break;
        case PointerOntoItem:
            wall.Mouse(QEvent::MouseMove, item);
            break;
        case PointerWithinItem:
            wall.Mouse(QEvent::MouseMove, item);
            QVERIFY(Settle());
            wall.Mouse(QEvent::MouseMove, item + QPoint(4, 3));
            break;
        case ButtonPressed:
            wall.Mouse(QEvent::MouseButtonPress, button);
            break;
        case FocusGrows:
            wall->SwitchWallAFocusImage(4);
            break;
        case WallB:
            wall->SwitchWallModeA2B();
            break;
        case WindowExposed:
            wall->RequestRedraw();
            break;
        case SecondPasses:
            wall.Clock().SetStepNs(1000000000);
            break;
        }
        wall->makeCurrent();
        QCOMPARE(wall->PaintFrame(), paints);
        wall.Clock().SetStepNs(25000000);
        QVERIFY(Settle());
        CompareWithFreshFrame();
    }

    // The focus's full picture comes from a loader thread after the wall has
    // come to rest: the next turn paints it, with nothing else changed.
    void pictureArrivingAtRestIsPainted()
    {
        QVERIFY(Reset());
        Wall& wall = *mWall;
        const int index = 7;
        QList<kelMediaInfo*> infos;
        kelMediaLoader::GetMediaInfoList(infos);
        QImage image;
        QSize size;
        QVERIFY(!infos[index]->GetDistinctTexture(image, size));
        // One frame of a whole second grows the focus at once.
        wall.Clock().SetStepNs(1000000000);
        wall->SwitchWallAFocusImage(index);
        wall->makeCurrent();
        wall->PaintFrame();
        wall.Clock().SetStepNs(25000000);
        QVERIFY(Settle());
        if (wall->GetImageDrawer(index)->GetDistinctTextureName() != 0)
            QSKIP("the picture was ready before the wall came to rest");
        QTRY_VERIFY_WITH_TIMEOUT(infos[index]->GetDistinctTexture(image, size), 30000);
        wall->makeCurrent();
        QVERIFY(wall->PaintFrame());
        QVERIFY(wall->GetImageDrawer(index)->GetDistinctTextureName() != 0);
        QVERIFY(Settle());
        CompareWithFreshFrame();
    }
};

QTEST_MAIN(tst_StillFrame)
#include "test_stillframe.moc"
