#include <QtTest>
#include <cmath>

#include "kelmainwidget.h"

// Geometry of the wall-B strip for the usual screen shapes.
class tst_WallStrip : public QObject
{
    Q_OBJECT
private slots:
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
        const float W = float(screen.width()) / float(screen.height()) * H;
        float left, right, size;
        int n;
        kelMainWidget::GetWallBThumbnailPaintParameter(W, H, left, right, size, n);
        QCOMPARE(n, count);
        const float b = H / 18;
        // From the centre of the sixth button cell to the centre of the last one.
        QVERIFY(std::fabs(left - ((b - W) / 2 + 5 * b)) < 1e-6f);
        QVERIFY(std::fabs(right - (W - b) / 2) < 1e-6f);
        QVERIFY(std::fabs(size - H / 11 * 2 / 3 / 1.2f) < 1e-6f);
        // The slots fit between the backward and forward buttons: the last
        // thumbnail (1.6 x size wide) ends before the forward button's cell.
        const float lastCentre = 0.3f * size + left + float(n - 1) * (right - left) / float(n);
        QVERIFY(lastCentre + 0.8f * size < right - b / 2 + 1e-4f);
        // ...and the first one starts after the backward button's cell.
        QVERIFY(0.3f * size + left - 0.8f * size > (b - W) / 2 + 4.5f * b);
    }
};

QTEST_GUILESS_MAIN(tst_WallStrip)
#include "test_wall_strip.moc"
