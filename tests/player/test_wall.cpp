#include <QtTest>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

#include "kelbuildprofile.h"
#include "kelwalltestsupport.h"

using namespace kelWallTest;

// The wall as painted at 1920 x 1080: placement of the items, reflections,
// the focus item, wall B and the cross-fades, read back from the frame.
class tst_Wall : public QObject
{
    Q_OBJECT

    // Colour of a reflection pixel: the mirrored picture point sits
    // `below` units under the picture's bottom edge; its fog coordinate runs
    // from 1 at that edge to 3 at the top (1.2 units away), fog colour grey 0.1.
    static QColor ReflectionColour(const QColor& c, double below)
    {
        const double fog = 1 + 2 * below / 1.2;
        const double share = std::exp(-std::pow(0.8 * fog, 2));
        auto mix = [&](int v) { return int(std::lround(share * v + (1 - share) * 25.5)); };
        return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
    }

    static QColor Mix(const QColor& a, const QColor& b, double t) // t of b
    {
        auto m = [&](int x, int y) { return int(std::lround((1 - t) * x + t * y)); };
        return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()));
    }

private slots:
    void threeRowsSevenItems()
    {
        Package package;
        Wall wall;
        QVERIFY(OpenWall(package, wall, 7, 3));
        QCOMPARE(wall->GetRowCount(), 3);
        // Three columns: the camera is bounded by [0, 4.2].
        QCOMPARE(wall.Controller()->GetMinX(), 0.0f);
        QCOMPARE(wall.Controller()->GetMaxX(), 2.0f * 2.1f);
        QCOMPARE(wall.Controller()->GetY(), 1.7f); // the middle row
        QVERIFY(wall.WaitForThumbnails());

        wall.Camera(2.1f, 1.7f, 50);
        wall.Frames();
        const QImage frame = wall.Grab();
        for (int i = 0; i < 7; ++i) {
            const QColor centre = frame.pixelColor(wall.WallAPoint(i, 0, 0, 2.1f, 1.7f, 50));
            QVERIFY2(Near(centre, ItemColour(i)), qPrintable(QString("item %1: %2").arg(i).arg(Describe(centre))));
            // Columns go first: item i + 3 lies one column to the right.
            const QPoint left = wall.WallAPoint(i, -0.75, 0, 2.1f, 1.7f, 50);
            QVERIFY(Near(frame.pixelColor(left), ItemColour(i)));
        }
        // Only the bottom row (items 2 and 5) reflects; 0.3 units under the
        // picture, where other rows leave the background between the rows.
        for (int i = 0; i < 7; ++i) {
            const QColor under = frame.pixelColor(wall.WallAPoint(i, 0, -0.9, 2.1f, 1.7f, 50));
            if (i % 3 == 2) {
                const QColor expected = ReflectionColour(ItemColour(i), 0.1);
                QVERIFY2(Near(under, expected, 14),
                         qPrintable(QString("item %1: %2, expected about %3").arg(i).arg(Describe(under), Describe(expected))));
            } else {
                QVERIFY2(Near(under, Background(), 3), qPrintable(QString("item %1: %2").arg(i).arg(Describe(under))));
            }
        }
        // Nothing in the place of a missing eighth item (column 2, row 1).
        QVERIFY(Near(frame.pixelColor(wall.WallAPoint(7, 0, 0, 2.1f, 1.7f, 50)), Background(), 3));
    }

    void oneRowReflectsEverywhere()
    {
        Package package;
        Wall wall;
        QVERIFY(OpenWall(package, wall, 4, 1));
        QCOMPARE(wall.Controller()->GetY(), 0.0f);
        QVERIFY(wall.WaitForThumbnails());
        wall.Camera(2.1f, 0, 50);
        wall.Frames();
        const QImage frame = wall.Grab();
        for (int i = 0; i < 4; ++i) {
            QVERIFY(Near(frame.pixelColor(wall.WallAPoint(i, 0, 0, 2.1f, 0, 50)), ItemColour(i)));
            const QColor under = frame.pixelColor(wall.WallAPoint(i, 0, -0.9, 2.1f, 0, 50));
            QVERIFY2(Near(under, ReflectionColour(ItemColour(i), 0.1), 14), qPrintable(Describe(under)));
        }
    }

    void emptyWall()
    {
        Package package;
        Wall wall;
        QVERIFY(OpenWall(package, wall, 0, 3));
        QCOMPARE(wall->GetItemCount(), 0);
        wall.Controller()->Tick();
        QCOMPARE(wall.Controller()->GetX(), -2.1f);
        wall.Frames(3);
        const QImage frame = wall.Grab();
        QVERIFY(Near(frame.pixelColor(960, 540), Background(), 3));
        // Return opens an empty wall B, which paints nothing, and Escape comes back.
        QTest::keyClick(wall.Widget(), Qt::Key_Return);
        wall.Frames(30);
        QCOMPARE(wall->GetWallMode(), int(kelMainWidget::WallModeB));
        QVERIFY(Near(wall.Grab().pixelColor(960, 540), Background(), 3));
        QTest::keyClick(wall.Widget(), Qt::Key_Escape);
        wall.Frames(30);
        QCOMPARE(wall->GetWallMode(), int(kelMainWidget::WallModeA));
    }

    void focusGrowsAndIsDrawnLast()
    {
        Package package;
        Wall wall;
        QVERIFY(OpenWall(package, wall, 7, 3));
        QVERIFY(wall.WaitForThumbnails());
        wall.Camera(2.1f, 1.7f, 50);
        wall.Frames();
        const QImage before = wall.Grab();

        wall->SwitchWallAFocusImage(4);
        QCOMPARE(wall->GetFocusIndex(), 4);
        // The glide aims at the item with a 20-degree view; hold the camera still instead.
        QCOMPARE(wall.Controller()->GetTargetX(), 2.1f);
        QCOMPARE(wall.Controller()->GetTargetY(), 1.7f);
        QCOMPARE(wall.Controller()->GetTargetScale(), 20.0f);
        wall.Camera(2.1f, 1.7f, 50);
        wall.Frames();
        QCOMPARE(wall->GetEnlargement(4), 1.05f);
        wall.Frames(22);
        QCOMPARE(wall->GetEnlargement(4), 2.1f);
        for (int i = 0; i < 7; ++i)
            QCOMPARE(wall->GetEnlargement(i), i == 4 ? 2.1f : 1.0f);

        const QImage frame = wall.Grab();
        const float e = 2.1f;
        QVERIFY(Near(frame.pixelColor(wall.WallAPoint(4, 0, 0, 2.1f, 1.7f, 50, e)), ItemColour(4)));
        // It covers part of its upper neighbour (item 3) and lies over it.
        const QPoint shared = wall.WallAPoint(4, 0, 0.55, 2.1f, 1.7f, 50, e);
        QVERIFY(Near(before.pixelColor(shared), ItemColour(3)));
        QVERIFY2(Near(frame.pixelColor(shared), ItemColour(4)), qPrintable(Describe(frame.pixelColor(shared))));
        // The light frame: the glow just outside its edges lightens the background.
        const QPoint glow = wall.WallAPoint(4, 0.84, 0, 2.1f, 1.7f, 50, e);
        const QPoint glowBefore = wall.WallAPoint(4, 0.84, 0, 2.1f, 1.7f, 50, 1.0f);
        QVERIFY(Near(before.pixelColor(glowBefore), Background(), 3));
        QVERIFY2(frame.pixelColor(glow).red() > 40 && std::abs(frame.pixelColor(glow).red() - frame.pixelColor(glow).blue()) < 12,
                 qPrintable(Describe(frame.pixelColor(glow))));

        // A new focus: the former one shrinks back in 16 frames.
        wall->SwitchWallAFocusImage(5);
        wall.Camera(2.1f, 1.7f, 50);
        wall.Frames(15);
        QVERIFY(wall->GetEnlargement(4) > 1.0f);
        wall.Frames();
        QCOMPARE(wall->GetEnlargement(4), 1.0f);
    }

    void wallBShowsTheFocusNearlyScreenHigh()
    {
        Package package;
        Wall wall;
        QVERIFY(OpenWall(package, wall, 7, 3));
        QVERIFY(wall.WaitForThumbnails());
        wall->SwitchWallAFocusImage(4);
        wall->SwitchWallModeA2B();
        wall.Frames(25);
        QCOMPARE(wall->GetWallMode(), int(kelMainWidget::WallModeB));
        // The full-resolution picture arrives in the background.
        QTRY_VERIFY_WITH_TIMEOUT((wall.Frames(), wall->GetImageDrawer(4)->GetDistinctTextureName() != 0), 60000);
        wall.Frames();
        const QImage frame = wall.Grab();
        QVERIFY(Near(frame.pixelColor(960, 540), ItemColour(4)));
        // 1.2 units at a distance of 1.5 under 50 degrees: 85.8 % of 1080 rows.
        int top = 540;
        while (top > 0 && Near(frame.pixelColor(960, top - 1), ItemColour(4)))
            --top;
        const int expectedTop = int(std::lround(540 - 0.5 * 1080 * 1.2 / (2 * 1.5 * std::tan(25 * M_PI / 180))));
        QVERIFY2(std::abs(top - expectedTop) <= 2, qPrintable(QString("top edge %1, expected %2").arg(top).arg(expectedTop)));
        // 4:3 fills the 1.6-unit width: 1.6 / 1.2 of the height.
        int left = 960;
        while (left > 0 && Near(frame.pixelColor(left - 1, 540), ItemColour(4)))
            --left;
        QVERIFY2(std::abs((960 - left) - (540 - top) * 4 / 3) <= 3, qPrintable(QString("left edge %1").arg(left)));
    }

    void crossFadesMixBothLayouts()
    {
        Package package;
        Wall wall;
        QVERIFY(OpenWall(package, wall, 7, 3));
        QVERIFY(wall.WaitForThumbnails());
        wall->SwitchWallAFocusImage(4);
        wall.Camera(2.1f, 1.7f, 50);
        wall.Frames(23);
        // Item 0 in wall A lies inside the wall-B picture of item 4.
        const QPoint probe = wall.WallAPoint(0, 0, 0, 2.1f, 1.7f, 50);
        QVERIFY(Near(wall.Grab().pixelColor(probe), ItemColour(0)));

        wall->SwitchWallModeA2B();
        QCOMPARE(wall->GetWallMode(), int(kelMainWidget::WallModeA2B));
        QCOMPARE(wall->GetTransition(), 0.0f);
        wall.Frames(12);
        QCOMPARE(wall->GetWallMode(), int(kelMainWidget::WallModeA2B));
        const double t = wall->GetTransition();
        QVERIFY(std::fabs(t - 0.48) < 1e-4);
        // Wall A faded to 1 - t over the background, wall B laid over it with t.
        const QColor wallA = Mix(ItemColour(0), Background(), t);
        const QColor expected = Mix(wallA, ItemColour(4), t);
        const QColor mixed = wall.Grab().pixelColor(probe);
        QVERIFY2(Near(mixed, expected, 6), qPrintable(Describe(mixed) + " expected " + Describe(expected)));

        // 25 frames in all; the last one still paints the cross-fade at t = 1.
        wall.Frames(12);
        QCOMPARE(wall->GetWallMode(), int(kelMainWidget::WallModeA2B));
        wall.Frames();
        QCOMPARE(wall->GetWallMode(), int(kelMainWidget::WallModeB));
        QCOMPARE(wall->GetTransition(), 1.0f);
        wall.Frames();
        QVERIFY(Near(wall.Grab().pixelColor(probe), ItemColour(4)));

        // Back to wall A: the camera jumps onto the focus, zoomed in, and the fade runs down.
        QTest::keyClick(wall.Widget(), Qt::Key_Escape);
        QCOMPARE(wall->GetWallMode(), int(kelMainWidget::WallModeB2A));
        QCOMPARE(wall->GetTransition(), 1.0f);
        QCOMPARE(wall.Controller()->GetX(), 2.1f);
        QCOMPARE(wall.Controller()->GetY(), 1.7f);
        QCOMPARE(wall.Controller()->GetScale(), 20.0f);
        wall.Frames(24);
        QCOMPARE(wall->GetWallMode(), int(kelMainWidget::WallModeB2A));
        wall.Frames();
        QCOMPARE(wall->GetWallMode(), int(kelMainWidget::WallModeA));

        // Within wall B: the previous picture fades out as the next fades in.
        wall->SwitchWallModeA2B();
        wall.Frames(25);
        QVERIFY(wall->SwitchWallModeB2B(5));
        QCOMPARE(wall->GetPreviousFocusIndex(), 4);
        wall.Frames(10);
        const double u = wall->GetTransition();
        const QColor blend = wall.Grab().pixelColor(960, 540);
        const QColor fadingOut = Mix(ItemColour(4), Background(), u); // over the cleared frame
        const QColor expectedBB = Mix(fadingOut, ItemColour(5), u);
        QVERIFY2(Near(blend, expectedBB, 6), qPrintable(Describe(blend) + " expected " + Describe(expectedBB)));
        wall.Frames(15);
        QCOMPARE(wall->GetWallMode(), int(kelMainWidget::WallModeB));
        wall.Frames();
        QVERIFY(Near(wall.Grab().pixelColor(960, 540), ItemColour(5)));
    }

    void captionFollowsThePointer_data()
    {
        QTest::addColumn<bool>("windows");
        QTest::addColumn<bool>("hideCursor");
        QTest::addColumn<bool>("caption");
        QTest::newRow("linux") << false << false << true;
        QTest::newRow("linux, hidden cursor") << false << true << true;
        QTest::newRow("windows") << true << false << true;
        QTest::newRow("windows, hidden cursor") << true << true << false;
    }
    void captionFollowsThePointer()
    {
        QFETCH(bool, windows);
        QFETCH(bool, hideCursor);
        QFETCH(bool, caption);
        kelBuildProfile::SetCurrentForTest(windows ? &kelBuildProfile::Windows() : &kelBuildProfile::Linux());
        Package package;
        QVERIFY(package.Write(7, 3, hideCursor));
        QVERIFY(package.Load());
        Wall wall;
        QVERIFY(wall.Open());
        QCOMPARE(wall->cursor().shape(), hideCursor ? Qt::BlankCursor : Qt::ArrowCursor);
        QVERIFY(wall.WaitForThumbnails());
        wall.Camera(2.1f, 1.7f, 50);
        // Text pixels in the caption band under item 3 (the band's own grey is the background's).
        auto textPixels = [&] {
            wall.Frames();
            const QImage frame = wall.Grab();
            const QPoint from = wall.WallAPoint(3, -0.78, -0.68, 2.1f, 1.7f, 50);
            const QPoint to = wall.WallAPoint(3, 0.78, -0.79, 2.1f, 1.7f, 50);
            int lit = 0;
            for (int y = from.y(); y <= to.y(); ++y)
                for (int x = from.x(); x <= to.x(); ++x)
                    lit += !Near(frame.pixelColor(x, y), Background(), 10);
            return lit;
        };
        QCOMPARE(textPixels(), 0);
        wall.Mouse(QEvent::MouseMove, wall.WallAPoint(3, 0, 0, 2.1f, 1.7f, 50));
        wall.Frames();
        QCOMPARE(wall->GetHoverObject(), 13);
        const int lit = textPixels();
        if (caption)
            QVERIFY2(lit > 20, qPrintable(QString::number(lit)));
        else
            QCOMPARE(lit, 0);
        wall.Close();
        kelBuildProfile::SetCurrentForTest(nullptr);
    }

    void endOfACrossFadeNeverOverwritesAModeChange()
    {
        Package package;
        Wall wall;
        QVERIFY(OpenWall(package, wall, 7, 3));
        wall->SwitchWallModeA2B();
        wall.Frames(25);
        QCOMPARE(wall->GetWallMode(), int(kelMainWidget::WallModeB));

        // The GUI thread steps through wall B while another thread paints:
        // every step restarts the fade, and no ending fade may swallow one. A
        // fade seen ended must have had (nearly) its 25 frames since the step.
        std::atomic<bool> stop(false);
        std::atomic<int> frames(0);
        QThread* painter = QThread::create([&] {
            wall->makeCurrent();
            while (!stop.load()) {
                wall->PaintGL();
                ++frames;
            }
            wall->doneCurrent();
            wall->context()->moveToThread(QCoreApplication::instance()->thread());
        });
        wall->doneCurrent();
        wall->context()->moveToThread(painter);
        painter->start();
        QElapsedTimer clock;
        clock.start();
        int steps = 0;
        while (frames.load() < 150 && clock.elapsed() < 120000) {
            const int before = frames.load();
            QVERIFY(wall->SwitchWallModeB2B(steps++ % 2 == 0 ? 5 : 4));
            QThread::usleep(steps % 7 == 0 ? 30000 : 300);
            const int mode = wall->GetWallMode();
            const int painted = frames.load() - before;
            QVERIFY2(mode == kelMainWidget::WallModeB2B || (mode == kelMainWidget::WallModeB && painted >= 24),
                     qPrintable(QString("mode %1 after %2 frames").arg(mode).arg(painted)));
        }
        stop.store(true);
        QVERIFY(painter->wait(60000));
        delete painter;
        wall->makeCurrent();
        QVERIFY(steps > 10);
        // Whatever interleaving happened, the last change is a fade that runs to its end.
        wall.Frames(26);
        QCOMPARE(wall->GetWallMode(), int(kelMainWidget::WallModeB));
        QCOMPARE(wall->GetFocusIndex(), steps % 2 == 1 ? 5 : 4);
    }

    // A step in wall B while another thread paints: every frame shows the
    // pictures of one consistent state, so going forward through the items
    // the picture that dominates a frame never goes back to an earlier one.
    void framesNeverMixAnOldFocusWithANewCrossFade()
    {
        Package package;
        Wall wall;
        // Eleven items: no fade between neighbours passes for a third item.
        QVERIFY(OpenWall(package, wall, 11, 3, QSize(800, 450)));
        QVERIFY(wall.WaitForThumbnails());
        wall->SwitchWallModeA2B();
        wall.Frames(26);
        QCOMPARE(wall->GetWallMode(), int(kelMainWidget::WallModeB));
        QCOMPARE(wall->GetFocusIndex(), 0);

        // The painter notes the item that nearly fills the centre of each
        // frame (-1: a mix; between -3 and -2 the way back to the first item).
        std::mutex seenMutex;
        std::vector<int> seen;
        std::atomic<bool> stop(false);
        QThread* painter = QThread::create([&] {
            wall->makeCurrent();
            while (!stop.load()) {
                wall->PaintGL();
                GLubyte pixel[4] = {0, 0, 0, 0};
                glReadPixels(400, 225, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
                const QColor centre(pixel[0], pixel[1], pixel[2]);
                int item = -1;
                for (int i = 0; i < 11; ++i)
                    if (Near(centre, ItemColour(i), 18))
                        item = i;
                std::lock_guard<std::mutex> lock(seenMutex);
                seen.push_back(item);
            }
            wall->doneCurrent();
            wall->context()->moveToThread(QCoreApplication::instance()->thread());
        });
        wall->doneCurrent();
        wall->context()->moveToThread(painter);
        painter->start();
        auto framesSeen = [&] {
            std::lock_guard<std::mutex> lock(seenMutex);
            return seen.size();
        };
        for (int round = 0; round < 6; ++round) {
            for (int i = 1; i < 11; ++i) {
                // Each step from a picture at rest, landing anywhere in a frame.
                QTRY_VERIFY_WITH_TIMEOUT(wall->GetWallMode() == kelMainWidget::WallModeB, 60000);
                QThread::usleep(unsigned((i * 1373 + round * 611) % 5000));
                QVERIFY(wall->SwitchWallModeB2B(i));
            }
            // Back to the first item, out of the record.
            {
                std::lock_guard<std::mutex> lock(seenMutex);
                seen.push_back(-3);
            }
            QVERIFY(wall->SwitchWallModeB2B(0));
            QTRY_VERIFY_WITH_TIMEOUT(wall->GetWallMode() == kelMainWidget::WallModeB, 60000);
            const size_t settled = framesSeen() + 2;
            QTRY_VERIFY_WITH_TIMEOUT(framesSeen() >= settled, 60000);
            std::lock_guard<std::mutex> lock(seenMutex);
            seen.push_back(-2);
        }
        stop.store(true);
        QVERIFY(painter->wait(60000));
        delete painter;
        wall->makeCurrent();

        int last = 0;
        bool back = false;
        for (size_t f = 0; f < seen.size(); ++f) {
            if (seen[f] == -3 || seen[f] == -2) {
                back = seen[f] == -3;
                last = 0;
                continue;
            }
            if (back || seen[f] < 0)
                continue;
            QVERIFY2(seen[f] >= last, qPrintable(QString("frame %1 shows item %2 after item %3").arg(f).arg(seen[f]).arg(last)));
            last = seen[f];
        }
    }

    // Steps in wall B to and fro across a strip page, much quicker than the
    // cross-fades, while another thread paints: every frame takes the strip
    // page together with its focus, so the focus is always on the strip that
    // the frame paints, and the picture fading out is always its neighbour.
    // (A small window keeps the frames short, so that many fall between steps.)
    void everyFrameTakesTheStripWithItsFocus()
    {
        Package package;
        Wall wall;
        QVERIFY(OpenWall(package, wall, 30, 3, QSize(160, 90)));
        wall->SwitchWallAFocusImage(14);
        wall->SwitchWallModeA2B();
        wall.Frames(26);
        QVERIFY(wall->SwitchWallModeB2B(15));
        wall.Frames(26);
        QCOMPARE(wall->GetWallMode(), int(kelMainWidget::WallModeB));
        float left, right, size;
        int pageSize;
        wall->GetWallBThumbnailPaintParameter(left, right, size, pageSize);
        QCOMPARE(pageSize, 15);

        std::mutex seenMutex;
        std::vector<kelFrameHandOver::Inputs> seen;
        std::atomic<bool> stop(false);
        QThread* painter = QThread::create([&] {
            wall->makeCurrent();
            while (!stop.load()) {
                wall->PaintGL();
                std::lock_guard<std::mutex> lock(seenMutex);
                seen.push_back(wall->GetFrameInputs());
            }
            wall->doneCurrent();
            wall->context()->moveToThread(QCoreApplication::instance()->thread());
        });
        wall->doneCurrent();
        wall->context()->moveToThread(painter);
        painter->start();
        // Items 14 and 15 lie on two pages: every step turns the strip.
        for (int i = 0; i < 3000; ++i) {
            QThread::usleep(unsigned(100 + (i * 37) % 200));
            QVERIFY(wall->SwitchWallModeB2B(i % 2 == 0 ? 14 : 15));
        }
        stop.store(true);
        QVERIFY(painter->wait(60000));
        delete painter;
        wall->makeCurrent();

        qInfo("%d frames", int(seen.size()));
        QVERIFY(seen.size() > 20);
        for (size_t f = 0; f < seen.size(); ++f) {
            const kelFrameHandOver::Inputs& in = seen[f];
            QVERIFY2(in.focus >= in.stripFirst && in.focus < in.stripFirst + pageSize,
                     qPrintable(QString("frame %1: focus %2 with the strip at %3").arg(f).arg(in.focus).arg(in.stripFirst)));
            QVERIFY2(std::abs(in.previousFocus - in.focus) == 1,
                     qPrintable(QString("frame %1: focus %2 after %3").arg(f).arg(in.focus).arg(in.previousFocus)));
        }
    }
};

QTEST_MAIN(tst_Wall)
#include "test_wall.moc"
