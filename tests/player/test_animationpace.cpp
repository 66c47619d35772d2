#include <QtTest>
#include <cmath>

#include "kelanimationpace.h"
#include "kelwalltestsupport.h"

using namespace kelWallTest;

// The cross-fades and the focus growth keep time, not frames: painted at 40
// frames per second they step exactly as many frames as they always did (25
// for a fade, 23 to grow, 16 to shrink); painted at 12 they take the same
// 0.625 s (0.575 s to grow) in fewer, larger steps.
class tst_AnimationPace : public QObject
{
    Q_OBJECT

    // The frame after which an animation of `nominal` frames at 40 per second
    // has ended when painted at fps.
    static int FramesAt(double fps, double seconds) { return int(std::ceil(seconds * fps - 1e-6)); }

    static void Table()
    {
        QTest::addColumn<double>("fps");
        QTest::newRow("40 fps") << 40.0;
        QTest::newRow("12 fps") << 12.0;
    }

private slots:
    void paceCountsNominalFrames()
    {
        kelSteppingClock clock(25000000);
        kelAnimationPace pace(&clock);
        QCOMPARE(pace.NextFrame(), 1.0f); // the first frame counts as one
        QCOMPARE(pace.NextFrame(), 1.0f);
        clock.SetStepNs(50000000);
        QCOMPARE(pace.NextFrame(), 2.0f);
        clock.SetStepNs(12500000);
        QCOMPARE(pace.NextFrame(), 0.5f);
        // A stalled painter jumps to the end of any animation, no further.
        clock.SetStepNs(qint64(60) * 1000000000);
        QCOMPARE(pace.NextFrame(), 40.0f);
        // A new clock starts with one frame again.
        kelSteppingClock other(0);
        pace.SetClock(&other);
        QCOMPARE(pace.NextFrame(), 1.0f);
        QCOMPARE(pace.NextFrame(), 0.0f);
    }

    void crossFadesKeepTime_data() { Table(); }
    void crossFadesKeepTime()
    {
        QFETCH(double, fps);
        Package package;
        Wall wall;
        QVERIFY(OpenWall(package, wall, 7, 3, QSize(640, 360)));
        wall->SwitchWallAFocusImage(4);
        wall.Frames(30);
        wall.Clock().SetFramesPerSecond(fps);
        const double perFrame = 0.04 * 40.0 / fps;
        const int frames = FramesAt(fps, 0.625);
        QCOMPARE(frames, fps == 40.0 ? 25 : 8);

        struct Fade
        {
            int mode, ends;
            float from, to;
        };
        for (const Fade& fade : {Fade{kelMainWidget::WallModeA2B, kelMainWidget::WallModeB, 0.0f, 1.0f},
                                 Fade{kelMainWidget::WallModeB2B, kelMainWidget::WallModeB, 0.0f, 1.0f},
                                 Fade{kelMainWidget::WallModeB2A, kelMainWidget::WallModeA, 1.0f, 0.0f}}) {
            if (fade.mode == kelMainWidget::WallModeA2B)
                wall->SwitchWallModeA2B();
            else if (fade.mode == kelMainWidget::WallModeB2B)
                QVERIFY(wall->SwitchWallModeB2B(5));
            else
                wall->SwitchWallModeB2A();
            QCOMPARE(wall->GetWallMode(), fade.mode);
            QCOMPARE(wall->GetTransition(), fade.from);
            for (int k = 1; k < frames; ++k) {
                wall.Frames();
                QCOMPARE(wall->GetWallMode(), fade.mode);
                const double expected = fade.from < fade.to ? k * perFrame : 1.0 - k * perFrame;
                QVERIFY2(
                    std::fabs(wall->GetTransition() - expected) < 1e-4,
                    qPrintable(QString("frame %1: %2, expected %3").arg(k).arg(wall->GetTransition()).arg(expected)));
            }
            wall.Frames();
            QCOMPARE(wall->GetWallMode(), fade.ends);
            QCOMPARE(wall->GetTransition(), fade.to);
        }
    }

    void focusGrowsAndShrinksInTime_data() { Table(); }
    void focusGrowsAndShrinksInTime()
    {
        QFETCH(double, fps);
        Package package;
        Wall wall;
        QVERIFY(OpenWall(package, wall, 7, 3, QSize(640, 360)));
        wall.Camera(2.1f, 1.7f, 50);
        wall.Frames(); // the clock's first frame, counted as one
        wall.Clock().SetFramesPerSecond(fps);
        const double scale = 40.0 / fps;

        wall->SwitchWallAFocusImage(4);
        wall.Camera(2.1f, 1.7f, 50);
        const int grow = FramesAt(fps, 0.575);
        QCOMPARE(grow, fps == 40.0 ? 23 : 7);
        for (int k = 1; k < grow; ++k) {
            wall.Frames();
            QVERIFY2(std::fabs(wall->GetEnlargement(4) - (1.0 + 0.05 * scale * k)) < 1e-4,
                     qPrintable(QString("frame %1: %2").arg(k).arg(wall->GetEnlargement(4))));
        }
        wall.Frames();
        QCOMPARE(wall->GetEnlargement(4), 2.1f);

        // 16 frames of 0.07 at 40 per second: 0.4 s.
        wall->SwitchWallAFocusImage(5);
        wall.Camera(2.1f, 1.7f, 50);
        const int shrink = FramesAt(fps, 1.1 / 0.07 / 40.0);
        QCOMPARE(shrink, fps == 40.0 ? 16 : 5);
        for (int k = 1; k < shrink; ++k) {
            wall.Frames();
            QVERIFY2(std::fabs(wall->GetEnlargement(4) - (2.1 - 0.07 * scale * k)) < 1e-4,
                     qPrintable(QString("frame %1: %2").arg(k).arg(wall->GetEnlargement(4))));
        }
        wall.Frames();
        QCOMPARE(wall->GetEnlargement(4), 1.0f);
    }
};

QTEST_MAIN(tst_AnimationPace)
#include "test_animationpace.moc"
