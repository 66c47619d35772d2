#include <QtTest>
#include <cmath>

#include "kelwalltestsupport.h"

using namespace kelWallTest;

// The system bar and the two toolbars at 1920 x 1080: heights, the close
// button and the logo, button cells, and the play button's states.
class tst_Bars : public QObject
{
    Q_OBJECT

    static int Grey(const QColor& c) { return (c.red() + c.green() + c.blue()) / 3; }

    // Last row from the top, within [from, to), brighter than the background.
    static int LastLitRow(const QImage& frame, int x, int from, int to)
    {
        int last = -1;
        for (int y = from; y < to; ++y)
            if (Grey(frame.pixelColor(x, y)) > 30)
                last = y;
        return last;
    }
    static int FirstLitRow(const QImage& frame, int x, int from, int to)
    {
        for (int y = from; y < to; ++y)
            if (Grey(frame.pixelColor(x, y)) > 30)
                return y;
        return -1;
    }
    // Horizontal extent of the logo's light pixels on the system bar's upper half.
    static QPair<int, int> LitSpan(const QImage& frame, int y, int from, int to)
    {
        int first = -1, last = -1;
        for (int x = from; x < to; ++x) {
            if (Grey(frame.pixelColor(x, y)) > 60) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        return qMakePair(first, last);
    }

private slots:
    void barHeights()
    {
        Package package;
        Wall wall;
        QVERIFY(OpenWall(package, wall, 7, 3));
        // The wall far below the screen: only the bars remain.
        wall.Camera(0, 100, 50);
        wall.Frames();
        QImage frame = wall.Grab();
        const double small = 1080.0 / 23; // 46.96 rows
        QVERIFY(Near(frame.pixelColor(960, 540), Background(), 2));
        const int systemBottom = LastLitRow(frame, 960, 0, 200);
        QVERIFY2(std::abs(systemBottom + 1 - small) <= 1.0, qPrintable(QString::number(systemBottom)));
        // Lit along the bottom edge of the system bar, along the top edge of the toolbar.
        QVERIFY(Grey(frame.pixelColor(960, systemBottom)) > Grey(frame.pixelColor(960, systemBottom - 15)));
        const int toolbarTop = FirstLitRow(frame, 960, 800, 1080);
        QVERIFY2(std::abs(1080 - toolbarTop - small) <= 1.0, qPrintable(QString::number(toolbarTop)));
        QVERIFY(Grey(frame.pixelColor(960, toolbarTop)) > Grey(frame.pixelColor(960, toolbarTop + 15)));

        // Wall B: the toolbar is H/11 high (98 rows); during the cross-fade it grows.
        wall->SwitchWallAFocusImage(4);
        wall->SwitchWallModeA2B();
        wall.Frames(10);
        const double t = wall->GetTransition();
        frame = wall.Grab();
        const int growingTop = FirstLitRow(frame, 1700, 800, 1080);
        QVERIFY2(std::abs(1080 - growingTop - 1080 / (23 - 12 * t)) <= 1.0, qPrintable(QString::number(growingTop)));
        wall.Frames(16);
        QCOMPARE(wall->GetWallMode(), int(kelMainWidget::WallModeB));
        frame = wall.Grab();
        const int wallBTop = FirstLitRow(frame, 1700, 800, 1080);
        QVERIFY2(std::abs(1080 - wallBTop - 1080.0 / 11) <= 1.0, qPrintable(QString::number(wallBTop)));
        QCOMPARE(LastLitRow(frame, 1700, 0, 200) + 1, systemBottom + 1);

        // Button cells of the wall-B toolbar are H/18 = 60 pixels square.
        wall->makeCurrent();
        const int yc = int(1080 - 1080.0 / 22);
        QCOMPARE(wall->PickObject(QPoint(57, yc)), 3);
        QCOMPARE(wall->PickObject(QPoint(63, yc)), 4);
        QCOMPARE(wall->PickObject(QPoint(117, yc)), 4);
        QCOMPARE(wall->PickObject(QPoint(123, yc)), 5);
        QCOMPARE(wall->PickObject(QPoint(30, yc - 27)), 3);
        QCOMPARE(wall->PickObject(QPoint(30, yc - 33)), 0);
    }

    void logoAndCloseButton_data()
    {
        QTest::addColumn<bool>("hideClose");
        QTest::newRow("close button shown") << false;
        QTest::newRow("close button hidden") << true;
    }
    void logoAndCloseButton()
    {
        QFETCH(bool, hideClose);
        Package package;
        QVERIFY(package.Write(3, 3, false, hideClose));
        QVERIFY(package.Load());
        Wall wall;
        QVERIFY(wall.Open());
        wall.Camera(0, 100, 50);
        wall.Frames();
        const QImage frame = wall.Grab();
        const double h = 1080.0 / 23;
        // The close mark sits in the top right cell, h x h.
        const QPair<int, int> close = LitSpan(frame, 23, int(1920 - h), 1920);
        if (hideClose) {
            QCOMPARE(close.first, -1);
        } else {
            QVERIFY2(close.first > 1920 - h && close.second < 1920, qPrintable(QString("%1..%2").arg(close.first).arg(close.second)));
        }
        // The logo, 8h wide, flush right with a gap of h/3 to the close button or the edge.
        const double logoRight = 1920 - (hideClose ? 0 : h) - h / 3;
        const QPair<int, int> logo = LitSpan(frame, 23, 0, int(1920 - h));
        QVERIFY2(logo.first >= logoRight - 8 * h - 1 && logo.second <= logoRight + 1 && logo.second - logo.first > 4 * h,
                 qPrintable(QString("%1..%2, box %3..%4").arg(logo.first).arg(logo.second).arg(logoRight - 8 * h).arg(logoRight)));
    }

    void playButtonStates()
    {
        Package package;
        Wall wall;
        QVERIFY(OpenWall(package, wall, 7, 3));
        wall->SwitchWallAFocusImage(2);
        wall->SwitchWallModeA2B();
        wall.Frames(26);
        const QPoint play(150, int(1080 - 1080.0 / 22));
        const QRect cell(play - QPoint(29, 29), QSize(58, 58));
        auto region = [&] {
            wall.Frames();
            return wall.Grab().copy(cell);
        };
        wall.Mouse(QEvent::MouseMove, play);
        const QImage idle = region();
        QCOMPARE(wall->GetHoverObject(), 5);
        wall.Mouse(QEvent::MouseButtonPress, play);
        QCOMPARE(wall->GetPressedObject(), 5);
        const QImage idlePressed = region();
        wall.Mouse(QEvent::MouseButtonRelease, play);
        QVERIFY(wall->IsPlaying());
        const QImage playing = region();
        wall.Mouse(QEvent::MouseButtonPress, play);
        const QImage playingPressed = region();
        wall.Mouse(QEvent::MouseButtonRelease, play);
        QVERIFY(!wall->IsPlaying());
        QCOMPARE(wall->GetPressedObject(), -1);
        const QImage after = region();

        // Four different looks, and the idle look again after the slideshow stopped.
        const QList<QImage> looks{idle, idlePressed, playing, playingPressed};
        for (int i = 0; i < looks.size(); ++i)
            for (int j = i + 1; j < looks.size(); ++j)
                QVERIFY2(looks[i] != looks[j], qPrintable(QString("states %1 and %2 look alike").arg(i).arg(j)));
        QVERIFY(after == idle);
        // Something is drawn there at all: the icon is lighter than the bar.
        int lit = 0;
        for (int y = 0; y < idle.height(); ++y)
            for (int x = 0; x < idle.width(); ++x)
                lit += Grey(idle.pixelColor(x, y)) > 90;
        QVERIFY(lit > 20);
    }
};

QTEST_MAIN(tst_Bars)
#include "test_bars.moc"
