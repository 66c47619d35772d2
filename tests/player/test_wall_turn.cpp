#include <QtTest>

#include "kelwalltestsupport.h"

using namespace kelWallTest;

// A screen mounted turned: the real wall painted for a window of 640 x 400
// device pixels with the package's "rotate", read back from GL. Wall A is laid
// out for the upright screen (400 x 640 for a quarter turn) and lands on the
// device turned clockwise; a pointer on the device finds the item drawn
// under it.
class tst_WallTurn : public QObject
{
    Q_OBJECT

    static constexpr int kItems = 12;
    static constexpr int kRows = 3;
    const QSize mDevice{640, 400};

private slots:
    void initTestCase()
    {
        kelWallInitResources();
    }

    void wallATurned_data()
    {
        QTest::addColumn<int>("degrees");
        QTest::newRow("0") << 0;
        QTest::newRow("90") << 90;
        QTest::newRow("180") << 180;
        QTest::newRow("270") << 270;
    }

    void wallATurned()
    {
        QFETCH(int, degrees);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Switches switches;
        switches.rows = kRows;
        switches.more = QString("rotate=\"%1\"").arg(degrees);
        const QString package =
            WritePackage(dir.path(), kItems, [](int i) { return PlainPicture(i, QSize(320, 240)); }, "png", switches);
        QVERIFY(!package.isEmpty());
        QVERIFY(kelMediaLoader::Initialize(QStringList{"kelvora", "-filename", package}));
        Wall wall;
        QVERIFY(wall.Open(mDevice));
        QVERIFY(wall.WaitForThumbnails());
        const float pX = 2.0f, pY = 1.7f, fov = 50.0f;
        wall.Camera(pX, pY, fov);
        wall.Frames(2);
        const QImage frame = wall.Grab().convertToFormat(QImage::Format_RGB32);

        const QSize upright = (degrees == 90 || degrees == 270) ? mDevice.transposed() : mDevice;
        QList<int> seen;
        for (int i = 0; i < kItems; ++i) {
            const QPoint centre = WallAPoint(i, kRows, 0, 0, pX, pY, fov, 1.0f, upright);
            if (!QRect(QPoint(0, 0), upright).adjusted(20, 20, -20, -20).contains(centre))
                continue;
            const QPoint on = Turned(centre, degrees, mDevice);
            QVERIFY2(Near(frame.pixelColor(on), ItemColour(i)),
                     qPrintable(QString("item %1 at %2,%3: %4").arg(i).arg(on.x()).arg(on.y()).arg(
                         Describe(frame.pixelColor(on)))));
            seen << i;
        }
        // Enough of the wall is in view to tell the turns apart.
        QVERIFY2(seen.size() >= 4, qPrintable(QString::number(seen.size())));

        // The pointer on the device picks the item drawn under it.
        for (int i : seen) {
            const QPoint on = Turned(WallAPoint(i, kRows, 0.2, 0.1, pX, pY, fov, 1.0f, upright), degrees, mDevice);
            wall.Mouse(QEvent::MouseMove, on);
            wall.Frames();
            QCOMPARE(wall->GetHoverObject(), int(kelWall::ObjectFirstItem) + i);
        }
        wall.Close();
    }
};

QTEST_MAIN(tst_WallTurn)
#include "test_wall_turn.moc"
