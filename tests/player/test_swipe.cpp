/*
 * Feeds single strokes to kelSwipe, a Begin and then an End, and checks what each is taken for:
 * the end point, the wall's width and the item under the start decide between a swipe, a tap and
 * nothing, and a stroke counts only once.
 */
#include <QtTest>

#include "kelswipe.h"

// Strokes in wall B on a 1920-pixel-wide wall: longer than 8 % (153.6
// pixels) and more sideways than up or down is a swipe.
class tst_Swipe : public QObject
{
    Q_OBJECT
private slots:
    void strokes_data()
    {
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<int>("pendingItem");
        QTest::addColumn<int>("result");
        QTest::newRow("tap on an item") << QPoint(1000, 500) << 3 << int(kelSwipe::Tap);
        QTest::newRow("tap on nothing") << QPoint(1000, 500) << -1 << int(kelSwipe::None);
        // Strokes start at x = 1000, so 847 is 153 pixels away, just below the limit, and 846 is
        // 154, just above it.
        QTest::newRow("153 px: still a tap") << QPoint(847, 500) << 3 << int(kelSwipe::Tap);
        QTest::newRow("154 px left: next") << QPoint(846, 500) << 3 << int(kelSwipe::Next);
        QTest::newRow("154 px right: previous") << QPoint(1154, 500) << -1 << int(kelSwipe::Previous);
        QTest::newRow("slanted left: next") << QPoint(700, 650) << -1 << int(kelSwipe::Next);
        // 200 pixels sideways would be enough, but 400 down outweighs them.
        QTest::newRow("steep: nothing") << QPoint(800, 900) << -1 << int(kelSwipe::None);
        QTest::newRow("steep from an item: a tap") << QPoint(1000, 900) << 3 << int(kelSwipe::Tap);
    }
    void strokes()
    {
        QFETCH(QPoint, to);
        QFETCH(int, pendingItem);
        QFETCH(int, result);
        kelSwipe swipe;
        swipe.Begin(QPoint(1000, 500), pendingItem);
        QVERIFY(swipe.IsActive());
        QCOMPARE(int(swipe.End(to, 1920)), result);
        QVERIFY(!swipe.IsActive());
        // The first End used up the stroke, so a repeated release must not act again.
        QCOMPARE(int(swipe.End(to, 1920)), int(kelSwipe::None));
    }

    void cancelled()
    {
        kelSwipe swipe;
        swipe.Begin(QPoint(1000, 500), 2);
        swipe.Cancel();
        // Without the Cancel, these 500 pixels to the left would be Next.
        QCOMPARE(int(swipe.End(QPoint(500, 500), 1920)), int(kelSwipe::None));
    }
};

QTEST_GUILESS_MAIN(tst_Swipe)
#include "test_swipe.moc"
