#include <QRandomGenerator>
#include <QtTest>
#include <cmath>
#include <vector>

#include "kelwalltestsupport.h"

#include <GL/glu.h>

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

    // The object under a point as GL selection mode finds it when it draws
    // the frame's bars and wall again (bars first; the last hit record wins).
    // The player picks without GL; this is the reference it must agree with.
    int SelectionPick(const QPoint& point)
    {
        mWall->makeCurrent();
        std::vector<GLuint> buffer(8192);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        const double aspect = double(viewport[2]) / viewport[3];
        const auto project = [&](float fieldOfView) {
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            gluPickMatrix(point.x(), viewport[3] - point.y(), 0.1, 0.1, viewport);
            gluPerspective(fieldOfView, aspect, 0.001, 1000);
        };
        const auto begin = [&] {
            glSelectBuffer(GLsizei(buffer.size()), buffer.data());
            glRenderMode(GL_SELECT);
            glDepthRange(0, 1);
            glInitNames();
            glPushName(0);
        };
        const auto end = [&] {
            const GLint hits = glRenderMode(GL_RENDER);
            return hits > 0 ? int(buffer[size_t(4 * hits - 1)]) : -1;
        };
        const int mode = mWall->GetWallMode();
        const bool wallB = mode == kelMainWidget::WallModeB || mode == kelMainWidget::WallModeB2B;
        begin();
        project(50);
        mWall->PaintSystemBar(GL_SELECT);
        if (mode == kelMainWidget::WallModeA)
            mWall->PaintWallAToolBar();
        else if (wallB)
            mWall->PaintWallBToolBar(GL_SELECT, 1.0f);
        const int bar = end();
        if (bar != -1)
            return bar;
        begin();
        if (wallB) {
            project(50);
            mWall->PaintWallB(GL_SELECT, mWall->GetFocusIndex(), 1.0f);
        } else {
            project(mWall->GetRenderParameter().pScale);
            mWall->PaintWallA(GL_SELECT, 1.0f);
        }
        return end();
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

    // The player's picking and GL selection mode agree everywhere on the
    // screen, in every layout: at 3000 points of each scene, allowing only
    // points within a pixel of an edge (selection tests a 0.1-pixel square).
    void agreesWithSelectionMode_data()
    {
        QTest::addColumn<int>("scene");
        QTest::newRow("wall A, tilted, focus growing") << 0;
        QTest::newRow("wall A, zoomed out, focus enlarged") << 1;
        QTest::newRow("A to B cross-fade") << 2;
        QTest::newRow("wall B at rest, strip on its second page") << 3;
        QTest::newRow("step within wall B") << 4;
    }
    void agreesWithSelectionMode()
    {
        QFETCH(int, scene);
        ToWallA();
        switch (scene) {
        case 0:
            mWall->SwitchWallAFocusImage(7);
            mWall.Camera(3.0f, 1.2f, 35, 12);
            mWall.Frames(9);
            break;
        case 1:
            mWall->SwitchWallAFocusImage(10);
            mWall.Camera(6.0f, 1.7f, 80, -20);
            mWall.Frames(30);
            break;
        case 2:
            mWall->SwitchWallAFocusImage(4);
            mWall.Camera(2.1f, 1.7f, 50);
            mWall.Frames(25);
            mWall->SwitchWallModeA2B();
            mWall.Frames(8);
            QCOMPARE(mWall->GetWallMode(), int(kelMainWidget::WallModeA2B));
            break;
        case 3:
            mWall->SwitchWallAFocusImage(17);
            mWall->SwitchWallModeA2B();
            mWall.Frames(27);
            QCOMPARE(mWall->GetWallMode(), int(kelMainWidget::WallModeB));
            QCOMPARE(mWall->GetStripFirstIndex(), 17);
            mWall->SwitchWallBPageBackward();
            mWall.Frames();
            break;
        case 4:
            mWall->SwitchWallAFocusImage(2);
            mWall->SwitchWallModeA2B();
            mWall.Frames(27);
            QVERIFY(mWall->SwitchWallModeB2B(3));
            mWall.Frames(6);
            QCOMPARE(mWall->GetWallMode(), int(kelMainWidget::WallModeB2B));
            break;
        }
        QRandomGenerator random(quint32(4711 + scene));
        int edges = 0;
        QSet<int> seen;
        for (int n = 0; n < 3000; ++n) {
            const QPoint p(int(random.bounded(1920)), int(random.bounded(1080)));
            const int picked = PickAt(p);
            const int selected = SelectionPick(p);
            seen.insert(picked);
            if (picked == selected)
                continue;
            // Only an edge may tell them apart: the selection's answer lies
            // under a neighbouring pixel.
            bool nearEdge = false;
            for (int dy = -1; dy <= 1 && !nearEdge; ++dy)
                for (int dx = -1; dx <= 1 && !nearEdge; ++dx)
                    nearEdge = PickAt(p + QPoint(dx, dy)) == selected;
            QVERIFY2(nearEdge, qPrintable(QString("at (%1, %2): picked %3, selection %4")
                                              .arg(p.x()).arg(p.y()).arg(picked).arg(selected)));
            ++edges;
        }
        QVERIFY2(edges <= 15, qPrintable(QString("%1 points differ at edges").arg(edges)));
        // The scene offered several objects to point at.
        QVERIFY2(seen.size() >= 4, qPrintable(QString("%1 objects").arg(seen.size())));
        ToWallA();
        mWall->SwitchWallAFocusImage(0);
        mWall.Frames(30);
    }

    // A frame looks for the object under the pointer only when the pointer
    // moved or the scene moved under it.
    void picksOnlyWhenSomethingMoved()
    {
        ToWallA();
        mWall.Camera(2.1f, 1.7f, 50);
        mWall.Frames(40); // enlargements settle
        int count = mWall->GetPickCount();
        mWall.Frames(5);
        QCOMPARE(mWall->GetPickCount(), count);

        // The pointer moves: one pick, then none while it rests.
        mWall.Mouse(QEvent::MouseMove, mWall.WallAPoint(5, 0, 0, 2.1f, 1.7f, 50));
        mWall.Frames(3);
        QCOMPARE(mWall->GetPickCount(), count + 1);
        QCOMPARE(mWall->GetHoverObject(), 15);

        // The camera moves under the resting pointer: picked again.
        mWall.Camera(4.2f, 1.7f, 50);
        mWall.Frames(3);
        QCOMPARE(mWall->GetPickCount(), count + 2);
        QCOMPARE(mWall->GetHoverObject(), 18); // one column further right

        // A growing focus moves the scene on every frame until it is enlarged.
        count = mWall->GetPickCount();
        mWall->SwitchWallAFocusImage(3);
        mWall.Frames(30);
        QVERIFY(mWall->GetPickCount() >= count + 22);
        count = mWall->GetPickCount();
        mWall.Frames(5);
        QCOMPARE(mWall->GetPickCount(), count);

        // A mode change is a new scene; the end of the cross-fade another.
        mWall->SwitchWallModeA2B();
        mWall.Frames();
        QCOMPARE(mWall->GetPickCount(), count + 1);
        mWall.Frames(30);
        count = mWall->GetPickCount();
        mWall.Frames(5);
        QCOMPARE(mWall->GetPickCount(), count);
        ToWallA();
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
