#include <QtTest>
#include <functional>

#include "kelpickgeometry.h"

using Scene = std::function<void(kelPickGeometry&)>;
Q_DECLARE_METATYPE(Scene)

// The point test of the pick geometry without GL, at 1920 x 1080: the rules
// of point picking in selection mode (pass order, drawing order, near and far
// planes) and the transforms the scene uses.
class tst_PickGeometry : public QObject
{
    Q_OBJECT

    // A square of side 2s around the origin of the current matrix.
    static void Square(kelPickGeometry& g, int name, float s)
    {
        g.LoadName(name);
        g.AddRect(-s, -s, s, s);
    }

private slots:
    void pick_data()
    {
        QTest::addColumn<Scene>("scene");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("expected");

        const Scene ahead = [](kelPickGeometry& g) {
            g.BeginPass(50, 16.0f / 9);
            g.Translate(0, 0, -1);
            Square(g, 7, 0.1f);
        };
        QTest::newRow("centre of a square ahead") << ahead << QPoint(960, 540) << 7;
        QTest::newRow("beside it") << ahead << QPoint(1400, 540) << -1;
        // At distance 1 the screen is 2 tan 25 degrees = 0.932616 high: 0.1 is 115.8 pixels.
        QTest::newRow("just inside its top edge") << ahead << QPoint(960, 540 - 115) << 7;
        QTest::newRow("just outside its top edge") << ahead << QPoint(960, 540 - 117) << -1;
        QTest::newRow("just inside its right edge") << ahead << QPoint(960 + 115, 540) << 7;
        QTest::newRow("just outside its right edge") << ahead << QPoint(960 + 117, 540) << -1;

        const Scene overlapping = [](kelPickGeometry& g) {
            g.BeginPass(50, 16.0f / 9);
            g.Translate(0, 0, -2);
            Square(g, 1, 0.5f);
            g.Translate(0, 0, 1.5f); // nearer, but drawn later wins anyway
            Square(g, 2, 0.05f);
            g.Translate(0, 0, -10); // farther and drawn last: it wins
            Square(g, 3, 1.0f);
        };
        QTest::newRow("drawn last wins, not nearest") << overlapping << QPoint(960, 540) << 3;

        const Scene passes = [](kelPickGeometry& g) {
            g.BeginPass(50, 16.0f / 9);
            g.Translate(0, -0.4f, -1);
            g.LoadName(0);
            g.AddRect(-1, -0.05f, 1, 0.05f); // a bar along the bottom
            g.BeginPass(20, 16.0f / 9);
            g.Translate(0, 0, -11);
            Square(g, 12, 5.0f); // the wall behind, covering everything
        };
        QTest::newRow("the first pass wins") << passes << QPoint(960, 1040) << 0;
        QTest::newRow("then the second") << passes << QPoint(960, 540) << 12;

        const Scene behind = [](kelPickGeometry& g) {
            g.BeginPass(50, 16.0f / 9);
            g.Translate(0, 0, 1);
            Square(g, 5, 10.0f);
        };
        QTest::newRow("behind the eye") << behind << QPoint(960, 540) << -1;
        const Scene far = [](kelPickGeometry& g) {
            g.BeginPass(50, 16.0f / 9);
            g.Translate(0, 0, -1001);
            Square(g, 5, 1000.0f);
        };
        QTest::newRow("beyond the far plane") << far << QPoint(960, 540) << -1;

        const Scene edgeOn = [](kelPickGeometry& g) {
            g.BeginPass(50, 16.0f / 9);
            g.Translate(0, 0, -3);
            g.Rotate(90, 0, 1, 0);
            Square(g, 5, 1.0f);
        };
        QTest::newRow("seen edge-on") << edgeOn << QPoint(960, 540) << -1;

        // Wall A: tilted by 30 degrees about the vertical axis, then moved 11
        // away: the item at the origin lies at x -5.5, z -9.526 from the eye
        // (pixel 291), the one 2.1 to its right at x -3.681, z -10.576 (557).
        const Scene tilted = [](kelPickGeometry& g) {
            g.BeginPass(50, 16.0f / 9);
            g.Rotate(30, 0, 1, 0);
            g.Translate(0, 0, -11);
            g.PushMatrix();
            g.Translate(2.1f, 0, 0);
            g.LoadName(11);
            g.AddRect(-0.1f, -0.1f, 0.1f, 0.1f);
            g.PopMatrix();
            Square(g, 10, 0.1f);
        };
        QTest::newRow("tilted wall, item to the right") << tilted << QPoint(557, 540) << 11;
        QTest::newRow("tilted wall, item at the origin") << tilted << QPoint(291, 540) << 10;
        QTest::newRow("tilted wall, between them") << tilted << QPoint(424, 540) << -1;

        // Enlargement: moved towards the eye by e and scaled by e.
        const Scene enlarged = [](kelPickGeometry& g) {
            g.BeginPass(50, 16.0f / 9);
            g.Translate(0, 0, -11);
            g.Translate(0, 0, 2.1f);
            g.Scale(2.1f, 2.1f, 2.1f);
            g.LoadName(14);
            g.AddRect(-0.8f, -0.6f, 0.8f, 0.6f);
        };
        // Half height 1.26 at 8.9: 1.26 / 8.9 / tan 25 degrees of the half height = 164.0 px.
        QTest::newRow("enlarged item, inside") << enlarged << QPoint(960, 540 - 162) << 14;
        QTest::newRow("enlarged item, outside") << enlarged << QPoint(960, 540 - 166) << -1;

        // A mirror (scale y by -1) and the matrix stack.
        const Scene mirrored = [](kelPickGeometry& g) {
            g.BeginPass(50, 16.0f / 9);
            g.Translate(0, 0, -1);
            g.PushMatrix();
            g.Translate(0, -0.2f, 0);
            g.Scale(1, -1, 1);
            g.LoadName(3);
            g.AddRect(-0.05f, 0.0f, 0.05f, 0.1f); // from y -0.2 down to -0.3 after the mirror
            g.PopMatrix();
            g.LoadName(4);
            g.AddRect(0.3f, -0.05f, 0.4f, 0.05f); // back at the pass's matrix
        };
        QTest::newRow("mirrored rectangle") << mirrored << QPoint(960, 540 + 290) << 3;
        QTest::newRow("above the mirror line nothing") << mirrored << QPoint(960, 540 + 200) << -1;
        QTest::newRow("after the pop") << mirrored << QPoint(960 + 405, 540) << 4;

        const Scene nothing = [](kelPickGeometry& g) { g.BeginPass(50, 16.0f / 9); };
        QTest::newRow("an empty pass") << nothing << QPoint(960, 540) << -1;
    }

    void pick()
    {
        QFETCH(Scene, scene);
        QFETCH(QPoint, point);
        QFETCH(int, expected);
        kelPickGeometry geometry;
        scene(geometry);
        QCOMPARE(geometry.Pick(point, 0, 0, 1920, 1080), expected);
    }

    void clearForgetsEverything()
    {
        kelPickGeometry geometry;
        geometry.BeginPass(50, 1);
        geometry.Translate(0, 0, -1);
        Square(geometry, 9, 1);
        QCOMPARE(geometry.Pick(QPoint(50, 50), 0, 0, 100, 100), 9);
        geometry.Clear();
        QCOMPARE(geometry.GetRectCount(), 0);
        QCOMPARE(geometry.GetPassCount(), 0);
        QCOMPARE(geometry.Pick(QPoint(50, 50), 0, 0, 100, 100), -1);
        // A rectangle without a pass has no projection and is not kept.
        geometry.AddRect(-1, -1, 1, 1);
        QCOMPARE(geometry.GetRectCount(), 0);
        QCOMPARE(geometry.Pick(QPoint(50, 50), 0, 0, 0, 0), -1);
    }
};

QTEST_MAIN(tst_PickGeometry)
#include "test_pickgeometry.moc"
