/*
 * Checks the wall's layout arithmetic with plain floats, in view units whose origin is the middle
 * of the screen, x to the right and y upwards, each box given by its centre and size. A screen
 * size goes through Make() into a layout, which the table-driven tests then ask for named boxes or
 * for the strip of thumbnail slots. The tables pin exact numbers, while slotsPerPage() derives the
 * strip from its formulas, so a wanted change of geometry has to be made in both. The tests share
 * no state and can run in any order.
 */
#include <QtTest>
#include <cmath>
#include <functional>

#include "kelwalllayout.h"

using Box = kelWallLayout::Box;
// Lets a Box be stored in a QVariant, which is how QtTest keeps the cells of a data table. It has
// to stand outside the class and ahead of the first use of Box as a column type.
Q_DECLARE_METATYPE(Box)

// The bars' and the wall-B strip's geometry without GL, for the usual screen
// shapes. The expected values are those the wall painted and picked with
// before the geometry had a home of its own, so they show that nothing moved.
class tst_WallLayout : public QObject
{
    Q_OBJECT

    static kelWallLayout Make(const QSize& screen, float growth = 1.0f)
    {
        // The view height is fixed, so only the shape of the screen reaches the layout, not its
        // pixel count.
        const float aspect = kelWallLayout::Aspect(screen.width(), screen.height());
        return kelWallLayout(kelWallLayout::ViewWidth(aspect), kelWallLayout::ViewHeight(), growth);
    }

    // An absolute tolerance, tighter than QCOMPARE's for floats, which is relative: near 0.93 that
    // one still accepts a difference of about 9e-6. A NaN on either side makes the comparison
    // false.
    static bool Near(float a, float b) { return std::fabs(a - b) < 1e-6f; }

    static QString Describe(const Box& b)
    {
        // Nine significant digits tell any two different floats apart, so a failure message shows
        // even a difference in the last bit.
        return QString("(%1, %2) %3 x %4")
            .arg(b.x, 0, 'g', 9)
            .arg(b.y, 0, 'g', 9)
            .arg(b.width, 0, 'g', 9)
            .arg(b.height, 0, 'g', 9);
    }

    static Box Element(const kelWallLayout& layout, const QString& name)
    {
        if (name == "system bar")
            return layout.GetSystemBar();
        if (name == "close")
            return layout.GetCloseButton();
        if (name == "logo")
            return layout.GetLogo(true);
        if (name == "logo, close hidden")
            return layout.GetLogo(false);
        if (name == "wall-A toolbar")
            return layout.GetWallAToolBar();
        if (name == "wall-A switch")
            return layout.GetWallAButton();
        if (name == "wall-B toolbar")
            return layout.GetWallBToolBar();
        // The number starts after the five characters of "slot ". Text that is no number would
        // become 0 and quietly test slot 0.
        if (name.startsWith("slot "))
            return layout.GetWallBButton(name.mid(5).toInt());
        if (name == "forward")
            return layout.GetPageForwardButton();
        // An unknown name gives a box that Near() never accepts, so a misspelt row fails instead
        // of passing unnoticed.
        return Box{NAN, NAN, NAN, NAN};
    }

private slots:
    void view()
    {
        QCOMPARE(kelWallLayout::ViewHeight(), 0.9320768f);
        QCOMPARE(kelWallLayout::Aspect(1920, 1080), 1920.0f / 1080.0f);
        // A zero height counts as one row.
        QCOMPARE(kelWallLayout::Aspect(640, 0), 640.0f);
        // The width is the aspect times the fixed height: 16 / 9 x 0.9320768 = 1.657025.
        QVERIFY(Near(kelWallLayout::ViewWidth(16.0f / 9), 1.65702546f));
    }

    // QtTest pairs this with boxes() by name and runs that once per row.
    void boxes_data()
    {
        QTest::addColumn<QSize>("screen");
        // The cells of a row must match the columns in order and type, hence 1.0f in the rows: a
        // plain 1.0 is a double and is refused.
        QTest::addColumn<float>("growth");
        QTest::addColumn<QString>("element");
        QTest::addColumn<Box>("expected");
        const QSize wide(1920, 1080), classic(1024, 768), portrait(1080, 1920);
        // The logo is eight bar heights wide: 8 x 0.0405250788 = 0.32420063.
        const float h = 0.0405250788f, b = 0.0517820455f, logo = 0.32420063f;

        // 16:9: bars H/23 high, wall-B buttons H/18 square.
        QTest::newRow("16:9 system bar") << wide << 1.0f << "system bar" << Box{0, 0.445775867f, 1.65702546f, h};
        QTest::newRow("16:9 close") << wide << 1.0f << "close" << Box{0.808250189f, 0.445775867f, h, h};
        QTest::newRow("16:9 logo") << wide << 1.0f << "logo" << Box{0.612378955f, 0.445775867f, logo, h};
        // With the close button hidden the logo moves right by that button's width: 0.612378955 +
        // 0.0405250788 = 0.652904034.
        QTest::newRow("16:9 logo, close hidden")
            << wide << 1.0f << "logo, close hidden" << Box{0.652904034f, 0.445775867f, logo, h};
        QTest::newRow("16:9 wall-A toolbar")
            << wide << 1.0f << "wall-A toolbar" << Box{0, -0.445775867f, 1.65702546f, h};
        QTest::newRow("16:9 wall-A switch")
            << wide << 1.0f << "wall-A switch" << Box{-0.808250189f, -0.445775867f, h, h};
        // At rest the bar is H/11 high. Its lower edge stays on the screen's edge at every growth,
        // so the centre rises with the height: -0.4660384 + 0.0847342536 / 2 = -0.423671275.
        QTest::newRow("16:9 wall-B toolbar at rest")
            << wide << 1.0f << "wall-B toolbar" << Box{0, -0.423671275f, 1.65702546f, 0.0847342536f};
        // Growth runs evenly through the divisor, not the height: halfway between H/23 and H/11 is
        // H/17 = 0.0548280478, less than the mean of the two heights, 0.0626.
        QTest::newRow("16:9 wall-B toolbar half grown")
            << wide << 0.5f << "wall-B toolbar" << Box{0, -0.438624382f, 1.65702546f, 0.0548280478f};
        // Not grown it is the wall-A toolbar.
        QTest::newRow("16:9 wall-B toolbar not grown")
            << wide << 0.0f << "wall-B toolbar" << Box{0, -0.445775867f, 1.65702546f, h};
        QTest::newRow("16:9 slot 0") << wide << 1.0f << "slot 0" << Box{-0.802621722f, -0.423671275f, b, b};
        // Neighbouring slots touch, their centres one button width apart: -0.802621722 +
        // 0.0517820455 = -0.750839677, within the tolerance.
        QTest::newRow("16:9 slot 1") << wide << 1.0f << "slot 1" << Box{-0.750839651f, -0.423671275f, b, b};
        QTest::newRow("16:9 slot 2") << wide << 1.0f << "slot 2" << Box{-0.699057639f, -0.423671275f, b, b};
        QTest::newRow("16:9 slot 3") << wide << 1.0f << "slot 3" << Box{-0.647275567f, -0.423671275f, b, b};
        QTest::newRow("16:9 slot 4") << wide << 1.0f << "slot 4" << Box{-0.595493555f, -0.423671275f, b, b};
        // The mirror image of slot 0, half a button in from the right edge.
        QTest::newRow("16:9 forward") << wide << 1.0f << "forward" << Box{0.802621722f, -0.423671275f, b, b};
        // The switch-mode button rides on the growing bar's centre line.
        QTest::newRow("16:9 slot 0 half grown") << wide << 0.5f << "slot 0" << Box{-0.802621722f, -0.438624382f, b, b};

        QTest::newRow("4:3 system bar") << classic << 1.0f << "system bar" << Box{0, 0.445775867f, 1.24276912f, h};
        QTest::newRow("4:3 close") << classic << 1.0f << "close" << Box{0.601122022f, 0.445775867f, h, h};
        QTest::newRow("4:3 logo") << classic << 1.0f << "logo" << Box{0.405250818f, 0.445775867f, logo, h};
        QTest::newRow("4:3 logo, close hidden")
            << classic << 1.0f << "logo, close hidden" << Box{0.445775896f, 0.445775867f, logo, h};
        QTest::newRow("4:3 wall-A switch")
            << classic << 1.0f << "wall-A switch" << Box{-0.601122022f, -0.445775867f, h, h};
        QTest::newRow("4:3 slot 4") << classic << 1.0f << "slot 4" << Box{-0.388365388f, -0.423671275f, b, b};
        QTest::newRow("4:3 forward") << classic << 1.0f << "forward" << Box{0.595493555f, -0.423671275f, b, b};

        QTest::newRow("9:16 logo") << portrait << 1.0f << "logo" << Box{0.0460128374f, 0.445775867f, logo, h};
        QTest::newRow("9:16 slot 2") << portrait << 1.0f << "slot 2" << Box{-0.132691473f, -0.423671275f, b, b};
        QTest::newRow("9:16 forward") << portrait << 1.0f << "forward" << Box{0.236255571f, -0.423671275f, b, b};
    }
    void boxes()
    {
        QFETCH(QSize, screen);
        QFETCH(float, growth);
        QFETCH(QString, element);
        QFETCH(Box, expected);
        const Box got = Element(Make(screen, growth), element);
        QVERIFY2(Near(got.x, expected.x) && Near(got.y, expected.y) && Near(got.width, expected.width) &&
                     Near(got.height, expected.height),
                 qPrintable(Describe(got) + " instead of " + Describe(expected)));
    }

    void grown()
    {
        QVERIFY(Make(QSize(1920, 1080)).IsWallBToolBarGrown());
        // Pins the threshold from below: a bar at 0.96 is nearly full height but does not count as
        // grown yet.
        QVERIFY(!Make(QSize(1920, 1080), 0.96f).IsWallBToolBarGrown());
        QVERIFY(!Make(QSize(1920, 1080), 0.0f).IsWallBToolBarGrown());
    }

    void strip_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("count");
        QTest::addColumn<float>("left");
        QTest::addColumn<float>("right");
        QTest::addColumn<float>("firstSlot");
        QTest::addColumn<float>("lastSlot");
        QTest::newRow("16:9") << QSize(1920, 1080) << 15 << -0.543711483f << 0.802621722f << -0.529589117f
                              << 0.726988614f;
        QTest::newRow("16:10") << QSize(1920, 1200) << 13 << -0.460860193f << 0.719770432f << -0.446737826f
                               << 0.643075168f;
        QTest::newRow("4:3") << QSize(1024, 768) << 10 << -0.336583316f << 0.595493555f << -0.322460949f
                             << 0.516408265f;
        // The same numbers as for 1024 x 768, since both screens have the same shape.
        QTest::newRow("4:3 small") << QSize(800, 600) << 10 << -0.336583316f << 0.595493555f << -0.322460949f
                                   << 0.516408265f;
        QTest::newRow("5:4") << QSize(1280, 1024) << 9 << -0.297746778f << 0.556657016f << -0.283624411f
                             << 0.475845635f;
        QTest::newRow("9:16") << QSize(1080, 1920) << 2 << 0.0226546675f << 0.236255571f << 0.0367770419f
                              << 0.143577486f;
        // Too narrow for one whole thumbnail between the buttons: one slot
        // still, so that paging moves by at least one item.
        QTest::newRow("3:10") << QSize(300, 1000) << 1 << 0.144989729f << 0.11392051f << 0.159112111f << 0.159112111f;
        // Here left lies beyond right. With a single slot the spacing is multiplied by zero, so
        // the slot still sits 0.3 x size after left: 0.191593587 + 0.0141224 = 0.205715969.
        QTest::newRow("1:5") << QSize(200, 1000) << 1 << 0.191593587f << 0.0673166588f << 0.205715969f << 0.205715969f;
    }
    void strip()
    {
        QFETCH(QSize, screen);
        QFETCH(int, count);
        QFETCH(float, left);
        QFETCH(float, right);
        QFETCH(float, firstSlot);
        QFETCH(float, lastSlot);
        const kelWallLayout layout = Make(screen);
        const kelWallLayout::Strip s = layout.GetStrip();
        QCOMPARE(s.count, count);
        QVERIFY(Near(s.left, left));
        QVERIFY(Near(s.right, right));
        QVERIFY(Near(s.size, 0.0470745824f));
        QVERIFY(Near(layout.GetStripSlotX(0), firstSlot));
        // For a count of one this asks for slot 0 again, so both columns hold the same value in
        // the narrow rows.
        QVERIFY(Near(layout.GetStripSlotX(count - 1), lastSlot));
        // The strip does not move while the bar grows.
        QCOMPARE(Make(screen, 0.5f).GetStrip().count, count);
    }

    // Geometry of the wall-B strip for the usual screen shapes, against the
    // rule it is made by.
    void slotsPerPage_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("count");
        QTest::newRow("16:9") << QSize(1920, 1080) << 15;
        QTest::newRow("16:10") << QSize(1920, 1200) << 13;
        QTest::newRow("4:3") << QSize(1024, 768) << 10;
        QTest::newRow("5:4") << QSize(1280, 1024) << 9;
    }
    void slotsPerPage()
    {
        QFETCH(QSize, screen);
        QFETCH(int, count);
        const float H = 0.9320768f;
        // Worked out here rather than through Make(), so that the expected values do not lean on
        // the layout's own view functions.
        const float W = float(screen.width()) / float(screen.height()) * H;
        const kelWallLayout layout(W, H);
        const kelWallLayout::Strip strip = layout.GetStrip();
        const float left = strip.left, right = strip.right, size = strip.size;
        const int n = strip.count;
        QCOMPARE(n, count);
        const float b = H / 18;
        QCOMPARE(layout.GetWallBButtonSize(), b);
        // From the centre of the sixth button cell to the centre of the last one.
        QVERIFY(std::fabs(left - ((b - W) / 2 + 5 * b)) < 1e-6f);
        QVERIFY(std::fabs(right - (W - b) / 2) < 1e-6f);
        // Two thirds of the grown bar's height, divided by 1.2: 0.0847342536 x 2 / 3 / 1.2 =
        // 0.0470746, the size strip() expects for every screen.
        QVERIFY(std::fabs(size - H / 11 * 2 / 3 / 1.2f) < 1e-6f);
        // The slots fit between the backward and forward buttons: the last
        // thumbnail (1.6 x size wide) ends before the forward button's cell.
        const float lastCentre = 0.3f * size + left + float(n - 1) * (right - left) / float(n);
        // The spacing is the span divided by n, not n - 1, so the last slot stops short of right.
        // For 16:9 its centre is 0.726989 and its thumbnail ends at 0.764648, before the forward
        // button's cell at 0.776731.
        QVERIFY(lastCentre + 0.8f * size < right - b / 2 + 1e-4f);
        // ...and the first one starts after the backward button's cell.
        QVERIFY(0.3f * size + left - 0.8f * size > (b - W) / 2 + 4.5f * b);
    }
};

// The geometry needs no window, so this main creates only a QCoreApplication and the test runs
// without a display.
QTEST_GUILESS_MAIN(tst_WallLayout)
#include "test_walllayout.moc"
