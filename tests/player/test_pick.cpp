#include <QtTest>
#include <cmath>

#include "kelwalltestsupport.h"

using namespace kelWallTest;

// What lies under the pointer, found by the two selection passes of a frame
// at 1920 x 1080 (bars first, then the wall).
class tst_Pick : public QObject
{
    Q_OBJECT

    Package mPackage;
    Wall mWall;

    // A bar button's window pixel: wall-B toolbar cell `cell` from the left.
    static QPoint WallBButton(int cell)
    {
        const double b = 1080.0 / 18;
        return QPoint(int(b / 2 + cell * b), int(1080 - 1080.0 / 11 / 2));
    }

    // Window pixel of the centre of strip slot k.
    QPoint StripSlot(int k)
    {
        float left, right, size;
        int count;
        mWall->GetWallBThumbnailPaintParameter(left, right, size, count);
        const float x = 0.3f * size + left + float(k) * (right - left) / float(count);
        const float w = mWall->GetViewWidth();
        return QPoint(int((x / w + 0.5f) * 1920), int(1080 - 1080.0 / 11 / 2));
    }

    int PickAt(const QPoint& p)
    {
        mWall->makeCurrent();
        return mWall->PickObject(p);
    }

    void ToWallA()
    {
        if (mWall->GetWallMode() != kelMainWidget::WallModeA) {
            QTest::keyClick(mWall.Widget(), Qt::Key_Escape);
            mWall.Frames(26);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mPackage.Write(20, 3));
        QVERIFY(mPackage.Load());
        QVERIFY(mWall.Open());
        QVERIFY(mWall.WaitForThumbnails());
    }

    void wallAItems()
    {
        ToWallA();
        mWall.Camera(2.1f, 1.7f, 50);
        mWall.Frames();
        for (int i = 0; i < 9; ++i)
            QCOMPARE(PickAt(mWall.WallAPoint(i, 0, 0, 2.1f, 1.7f, 50)), 10 + i);
        // Near an item's edge: still the item; in the gap between rows: nothing.
        QCOMPARE(PickAt(mWall.WallAPoint(4, 0.78, 0.58, 2.1f, 1.7f, 50)), 14);
        QCOMPARE(PickAt(mWall.WallAPoint(4, 0, -0.85, 2.1f, 1.7f, 50)), -1);
    }

    void reflectionAndCaptionPickNothing()
    {
        ToWallA();
        mWall.Camera(2.1f, 1.7f, 50);
        // Hovering item 4 shows its caption band under it.
        mWall.Mouse(QEvent::MouseMove, mWall.WallAPoint(4, 0, 0, 2.1f, 1.7f, 50));
        QCOMPARE(mWall->GetMousePos(), mWall.WallAPoint(4, 0, 0, 2.1f, 1.7f, 50));
        mWall.Frames(2);
        QCOMPARE(mWall->GetHoverObject(), 14);
        const QPoint caption = mWall.WallAPoint(4, 0, -0.73, 2.1f, 1.7f, 50);
        QVERIFY(mWall.Grab().pixelColor(caption) != mWall.Grab().pixelColor(mWall.WallAPoint(4, 0, -0.95, 2.1f, 1.7f, 50)));
        QCOMPARE(PickAt(caption), -1);
        // The reflection under the bottom row (item 5) is painted, but not pickable.
        const QPoint reflection = mWall.WallAPoint(5, 0, -1.0, 2.1f, 1.7f, 50);
        QVERIFY(!Near(mWall.Grab().pixelColor(reflection), Background(), 6));
        QCOMPARE(PickAt(reflection), -1);
    }

    void barsWinOverTheWall()
    {
        ToWallA();
        // Row 2 lower down, so that the toolbar covers the bottom of item 5.
        mWall.Camera(2.1f, -0.5f, 50);
        mWall.Frames();
        const QPoint centre = mWall.WallAPoint(5, 0, 0, 2.1f, -0.5f, 50);
        const QPoint bottom = mWall.WallAPoint(5, 0, -0.55, 2.1f, -0.5f, 50);
        const int toolbarTop = 1080 - int(std::ceil(1080.0 / 23));
        QVERIFY2(centre.y() < toolbarTop - 4 && bottom.y() > toolbarTop + 5,
                 qPrintable(QString("%1 %2 %3").arg(centre.y()).arg(bottom.y()).arg(toolbarTop)));
        QCOMPARE(PickAt(QPoint(centre.x(), toolbarTop - 4)), 15);
        QCOMPARE(PickAt(QPoint(centre.x(), toolbarTop + 5)), 0);
        // The system bar, its close button and the wall-A mode switch.
        QCOMPARE(PickAt(QPoint(960, 20)), 0);
        QCOMPARE(PickAt(QPoint(1920 - 23, 23)), 1);
        QCOMPARE(PickAt(QPoint(1920 - 8, 8)), 1);
        QCOMPARE(PickAt(QPoint(23, 1080 - 23)), 2);
        QCOMPARE(PickAt(QPoint(60, 1080 - 23)), 0);
        // The logo, flush right before the close button: bar background too.
        QCOMPARE(PickAt(QPoint(1920 - 47 - 16 - 188, 23)), 0);
    }

    void enlargedFocusWinsOverItsNeighbour()
    {
        ToWallA();
        mWall->SwitchWallAFocusImage(4);
        mWall.Camera(2.1f, 1.7f, 50);
        mWall.Frames(25);
        QCOMPARE(mWall->GetEnlargement(4), 2.1f);
        // Covered by item 3 at rest and by the enlarged item 4.
        const QPoint shared = mWall.WallAPoint(4, 0, 0.55, 2.1f, 1.7f, 50, 2.1f);
        QCOMPARE(PickAt(shared), 14);
        QCOMPARE(PickAt(mWall.WallAPoint(3, 0, 0.3, 2.1f, 1.7f, 50)), 13);
    }

    void wallBButtonsAndStrip()
    {
        ToWallA();
        mWall->SwitchWallAFocusImage(4);
        mWall->SwitchWallModeA2B();
        mWall.Frames(26);
        QCOMPARE(mWall->GetWallMode(), int(kelMainWidget::WallModeB));
        QCOMPARE(PickAt(QPoint(960, 540)), 14);
        for (int cell = 0; cell < 5; ++cell)
            QCOMPARE(PickAt(WallBButton(cell)), 3 + cell);
        QCOMPARE(PickAt(QPoint(1920 - 30, WallBButton(0).y())), 8);
        // The strip shows items from its first index on, one per slot.
        QCOMPARE(mWall->GetStripFirstIndex(), 0);
        for (int k = 0; k < 15; ++k)
            QCOMPARE(PickAt(StripSlot(k)), 10 + k);
        // Between two slots: the bar.
        const QPoint gap((StripSlot(0).x() + StripSlot(1).x()) / 2, StripSlot(0).y());
        QCOMPARE(PickAt(gap), 0);
        // Outside the picture, above the toolbar: nothing.
        QCOMPARE(PickAt(QPoint(100, 540)), -1);
    }

    void crossFadesLimitWhatIsPickable()
    {
        ToWallA();
        mWall->SwitchWallAFocusImage(4);
        mWall.Camera(2.1f, 1.7f, 50);
        mWall->SwitchWallModeA2B();
        mWall.Frames(5);
        QCOMPARE(mWall->GetWallMode(), int(kelMainWidget::WallModeA2B));
        // Only the system bar and wall A: no wall-B buttons, no wall-A toolbar.
        QCOMPARE(PickAt(QPoint(1920 - 23, 23)), 1);
        QVERIFY(PickAt(WallBButton(1)) != 4);
        QVERIFY(PickAt(QPoint(23, 1080 - 23)) != 2);
        QCOMPARE(PickAt(mWall.WallAPoint(0, 0, 0, 2.1f, 1.7f, 50)), 10);
        mWall.Frames(21);
        QCOMPARE(mWall->GetWallMode(), int(kelMainWidget::WallModeB));

        // Within wall B everything stays pickable, the new picture included.
        QVERIFY(mWall->SwitchWallModeB2B(6));
        mWall.Frames(3);
        QCOMPARE(mWall->GetWallMode(), int(kelMainWidget::WallModeB2B));
        QCOMPARE(PickAt(WallBButton(1)), 4);
        QCOMPARE(PickAt(QPoint(1920 - 30, WallBButton(0).y())), 8);
        QCOMPARE(PickAt(QPoint(960, 540)), 16);
        mWall.Frames(25);
    }

    void hiddenCloseButton()
    {
        // A wall of its own whose package hides the close button.
        mWall.Close();
        Package package;
        QVERIFY(package.Write(3, 3, false, true));
        QVERIFY(package.Load());
        QVERIFY(mWall.Open());
        mWall.Frames();
        QCOMPARE(PickAt(QPoint(1920 - 23, 23)), 0);
        QCOMPARE(PickAt(QPoint(1920 - 8, 8)), 0);
    }
};

QTEST_MAIN(tst_Pick)
#include "test_pick.moc"
