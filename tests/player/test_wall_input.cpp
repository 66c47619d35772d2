#include <QtTest>
#include <cmath>

#include "kellogcapture.h"
#include "kelwalltestsupport.h"

using namespace kelWallTest;

// The viewer's keys, mouse buttons, double clicks, wheel steps and the 20 ms
// timer, delivered to the real widget; the test paints the frames that the
// render thread would paint in between.
class tst_WallInput : public QObject
{
    Q_OBJECT

    QScopedPointer<Package> mPackage;
    Wall mWall;

    void OpenWall(int count, int rows, const QSize& screen = QSize(1920, 1080))
    {
        mWall.Close();
        mPackage.reset(new Package);
        QVERIFY(mPackage->Write(count, rows));
        QVERIFY(mPackage->Load());
        QVERIFY(mWall.Open(screen));
    }

    void Key(int key) { QTest::keyClick(mWall.Widget(), Qt::Key(key)); }

    // Paints until the wall rests in the given mode.
    void SettleIn(int mode)
    {
        for (int i = 0; i < 30 && mWall->GetWallMode() != mode; ++i)
            mWall.Frames();
        QCOMPARE(mWall->GetWallMode(), mode);
    }

    // In wall B with the focus at index and the strip at its first page.
    void FocusInWallB(int index)
    {
        if (mWall->GetWallMode() == kelMainWidget::WallModeA) {
            mWall->SwitchWallAFocusImage(index);
            mWall->SwitchWallModeA2B();
        } else {
            mWall->SwitchWallModeB2B(index);
        }
        SettleIn(kelMainWidget::WallModeB);
        QCOMPARE(mWall->GetFocusIndex(), index);
    }

    // Hovers a point: the next frame's picking finds what lies there.
    int HoverAt(const QPoint& p)
    {
        mWall.Mouse(QEvent::MouseMove, p);
        mWall.Frames();
        return mWall->GetHoverObject();
    }

    static QPoint WallBButton(int cell) { return QPoint(30 + 60 * cell, int(1080 - 1080.0 / 22)); }

    // Runs frames and events (the real timers) until done() or the limit.
    bool RunUntil(const std::function<bool()>& done, int limitMs = 30000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < limitMs) {
            mWall.Frames();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return done();
    }

private slots:
    void arrowsInWallA_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("focus");
        QTest::newRow("4 left") << 4 << int(Qt::Key_Left) << 1;
        QTest::newRow("4 right") << 4 << int(Qt::Key_Right) << 7;
        QTest::newRow("4 up") << 4 << int(Qt::Key_Up) << 3;
        QTest::newRow("4 down") << 4 << int(Qt::Key_Down) << 5;
        QTest::newRow("9 right: no column beyond") << 9 << int(Qt::Key_Right) << 9;
        QTest::newRow("9 down: no item 10") << 9 << int(Qt::Key_Down) << 9;
        QTest::newRow("2 down: bottom row") << 2 << int(Qt::Key_Down) << 2;
        QTest::newRow("3 up: top row") << 3 << int(Qt::Key_Up) << 3;
        QTest::newRow("1 left: first column") << 1 << int(Qt::Key_Left) << 1;
        QTest::newRow("8 right: item 11 missing") << 8 << int(Qt::Key_Right) << 8;
        QTest::newRow("7 down") << 7 << int(Qt::Key_Down) << 8;
        QTest::newRow("none, right") << -1 << int(Qt::Key_Right) << 0;
        QTest::newRow("none, up") << -1 << int(Qt::Key_Up) << 0;
        QTest::newRow("keypad enter does nothing") << 4 << int(Qt::Key_Enter) << 4;
        QTest::newRow("space does nothing") << 4 << int(Qt::Key_Space) << 4;
    }
    void arrowsInWallA()
    {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, focus);
        OpenWall(10, 3);
        if (start >= 0)
            mWall->SwitchWallAFocusImage(start);
        QCOMPARE(mWall->GetFocusIndex(), start);
        Key(key);
        QCOMPARE(mWall->GetFocusIndex(), focus);
        QCOMPARE(mWall->GetWallMode(), int(kelMainWidget::WallModeA));
        if (focus != start) {
            // The camera glides to centre the item, zoomed in to 20 degrees.
            QCOMPARE(mWall.Controller()->GetXMotion(), int(kelInteractiveController::XMotionGlide));
            QCOMPARE(mWall.Controller()->GetTargetX(), 2.1f * float(focus / 3));
            QCOMPARE(mWall.Controller()->GetTargetY(), 1.7f * float(focus % 3));
            QCOMPARE(mWall.Controller()->GetTargetScale(), 20.0f);
        }
    }

    void returnOpensWallBAndEscapeComesBack()
    {
        OpenWall(10, 3);
        kelLogCapture log;
        Key(Qt::Key_Return);
        QCOMPARE(mWall->GetWallMode(), int(kelMainWidget::WallModeA2B));
        QCOMPARE(mWall->GetFocusIndex(), 0);
        QVERIFY(log.Contains("Focus item 0", "INFO"));
        // Keys during the cross-fade do nothing.
        Key(Qt::Key_Right);
        Key(Qt::Key_Escape);
        QCOMPARE(mWall->GetFocusIndex(), 0);
        QCOMPARE(mWall->GetWallMode(), int(kelMainWidget::WallModeA2B));
        // The full-resolution picture was asked for: it arrives as a texture.
        QVERIFY(RunUntil([&] { return mWall->GetImageDrawer(0)->GetDistinctTextureName() != 0; }, 60000));
        SettleIn(kelMainWidget::WallModeB);
        QVERIFY(log.Contains("Wall mode WallModeB", "INFO"));

        // In wall B the arrows step, as they do during a fade within wall B.
        Key(Qt::Key_Right);
        QCOMPARE(mWall->GetFocusIndex(), 1);
        QCOMPARE(mWall->GetWallMode(), int(kelMainWidget::WallModeB2B));
        Key(Qt::Key_Down);
        QCOMPARE(mWall->GetFocusIndex(), 2);
        QCOMPARE(mWall->GetPreviousFocusIndex(), 1);
        Key(Qt::Key_Up);
        Key(Qt::Key_Left);
        QCOMPARE(mWall->GetFocusIndex(), 0);
        Key(Qt::Key_Left); // before the first item: refused
        QCOMPARE(mWall->GetFocusIndex(), 0);
        SettleIn(kelMainWidget::WallModeB);

        Key(Qt::Key_Escape);
        QCOMPARE(mWall->GetWallMode(), int(kelMainWidget::WallModeB2A));
        Key(Qt::Key_Escape); // ignored during the fade
        QVERIFY(mWall->isVisible());
        SettleIn(kelMainWidget::WallModeA);
        Key(Qt::Key_Escape);
        QVERIFY(!mWall->isVisible());
    }

    void buttonsActOnReleaseOverThemselves()
    {
        OpenWall(10, 3);
        FocusInWallB(4);
        // Press on next, move off, release: nothing.
        QCOMPARE(HoverAt(WallBButton(3)), 6);
        mWall.Mouse(QEvent::MouseButtonPress, WallBButton(3));
        QCOMPARE(mWall->GetPressedObject(), 6);
        QCOMPARE(HoverAt(QPoint(960, 300)), 14);
        mWall.Mouse(QEvent::MouseButtonRelease, QPoint(960, 300));
        QCOMPARE(mWall->GetPressedObject(), -1);
        QCOMPARE(mWall->GetFocusIndex(), 4);
        QCOMPARE(mWall->GetWallMode(), int(kelMainWidget::WallModeB));
        // Press on previous, release on next: nothing.
        QCOMPARE(HoverAt(WallBButton(1)), 4);
        mWall.Mouse(QEvent::MouseButtonPress, WallBButton(1));
        QCOMPARE(HoverAt(WallBButton(3)), 6);
        mWall.Mouse(QEvent::MouseButtonRelease, WallBButton(3));
        QCOMPARE(mWall->GetFocusIndex(), 4);
        // Press and release on next: one step.
        mWall.Mouse(QEvent::MouseButtonPress, WallBButton(3));
        mWall.Mouse(QEvent::MouseButtonRelease, WallBButton(3));
        QCOMPARE(mWall->GetFocusIndex(), 5);
        QCOMPARE(mWall->GetWallMode(), int(kelMainWidget::WallModeB2B));
        // Previous during the fade within wall B.
        QCOMPARE(HoverAt(WallBButton(1)), 4);
        mWall.Mouse(QEvent::MouseButtonPress, WallBButton(1));
        mWall.Mouse(QEvent::MouseButtonRelease, WallBButton(1));
        QCOMPARE(mWall->GetFocusIndex(), 4);
        SettleIn(kelMainWidget::WallModeB);
        // A strip thumbnail focuses its item on the press.
        QCOMPARE(HoverAt(QPoint(int((-0.5438f + 0.3f * 0.0470f + 2 * 0.0898f) / 1.6570f * 1920 + 960), WallBButton(0).y())), 12);
        mWall.Mouse(QEvent::MouseButtonPress, mWall->GetMousePos());
        QCOMPARE(mWall->GetFocusIndex(), 2);
        mWall.Mouse(QEvent::MouseButtonRelease, mWall->GetMousePos());
        SettleIn(kelMainWidget::WallModeB);
        // The switch button goes back to wall A.
        QCOMPARE(HoverAt(WallBButton(0)), 3);
        mWall.Mouse(QEvent::MouseButtonPress, WallBButton(0));
        mWall.Mouse(QEvent::MouseButtonRelease, WallBButton(0));
        QCOMPARE(mWall->GetWallMode(), int(kelMainWidget::WallModeB2A));
        SettleIn(kelMainWidget::WallModeA);
        // And the wall-A switch button opens wall B again.
        QCOMPARE(HoverAt(QPoint(23, 1080 - 23)), 2);
        mWall.Mouse(QEvent::MouseButtonPress, QPoint(23, 1080 - 23));
        mWall.Mouse(QEvent::MouseButtonRelease, QPoint(23, 1080 - 23));
        QCOMPARE(mWall->GetWallMode(), int(kelMainWidget::WallModeA2B));
        SettleIn(kelMainWidget::WallModeB);
        // The close button ends the wall.
        QCOMPARE(HoverAt(QPoint(1920 - 23, 23)), 1);
        mWall.Mouse(QEvent::MouseButtonPress, QPoint(1920 - 23, 23));
        QVERIFY(mWall->isVisible());
        mWall.Mouse(QEvent::MouseButtonRelease, QPoint(1920 - 23, 23));
        QVERIFY(!mWall->isVisible());
    }

    void pressesAndDragInWallA()
    {
        OpenWall(10, 3);
        mWall.Camera(2.1f, 1.7f, 50);
        const QPoint item4 = mWall.WallAPoint(4, 0, 0, 2.1f, 1.7f, 50);
        QCOMPARE(HoverAt(item4), 14);
        mWall.Mouse(QEvent::MouseButtonPress, item4);
        QCOMPARE(mWall->GetFocusIndex(), 4);
        mWall.Mouse(QEvent::MouseButtonRelease, item4);
        QVERIFY(!mWall.Controller()->IsDragging());
        // A bar press takes the press: nothing below it changes.
        mWall.Camera(2.1f, 1.7f, 20);
        QCOMPARE(HoverAt(QPoint(960, 1080 - 10)), 0);
        mWall.Mouse(QEvent::MouseButtonPress, QPoint(960, 1080 - 10));
        QCOMPARE(mWall->GetFocusIndex(), 4);
        QVERIFY(!mWall.Controller()->IsDragging());
        mWall.Mouse(QEvent::MouseButtonRelease, QPoint(960, 1080 - 10));

        // Empty space: the focus goes, the camera returns to the middle
        // height and 50 degrees, and the drag starts at once.
        mWall.Camera(2.1f, 1.7f, 50);
        const QPoint gap = mWall.WallAPoint(4, 0, -0.85, 2.1f, 1.7f, 50);
        QCOMPARE(HoverAt(gap), -1);
        mWall.Mouse(QEvent::MouseButtonPress, gap);
        QCOMPARE(mWall->GetFocusIndex(), -1);
        QVERIFY(mWall.Controller()->IsDragging());
        QCOMPARE(mWall.Controller()->GetTargetY(), 1.7f);
        QCOMPARE(mWall.Controller()->GetTargetScale(), 50.0f);
        // Moving the pointer drags the wall: the 20 ms timer feeds the controller.
        mWall.Mouse(QEvent::MouseMove, gap + QPoint(40, 0));
        QVERIFY(RunUntil([&] { return mWall.Controller()->GetDragSpeed() > 0; }));
        mWall.Controller()->Tick();
        QVERIFY(mWall.Controller()->GetSpeedX() > 0);
        QVERIFY(mWall.Controller()->GetX() < 2.1f);
        mWall.Mouse(QEvent::MouseButtonRelease, gap + QPoint(40, 0));
        QVERIFY(!mWall.Controller()->IsDragging());
        QCOMPARE(mWall.Controller()->GetXMotion(), int(kelInteractiveController::XMotionDrag)); // inertia
    }

    void doubleClicks()
    {
        OpenWall(10, 3);
        mWall.Camera(2.1f, 1.7f, 50);
        const QPoint item3 = mWall.WallAPoint(3, 0, 0, 2.1f, 1.7f, 50);
        QCOMPARE(HoverAt(item3), 13);
        // First press focuses, the double click opens wall B.
        mWall.Mouse(QEvent::MouseButtonPress, item3);
        mWall.Mouse(QEvent::MouseButtonRelease, item3);
        mWall.Mouse(QEvent::MouseButtonDblClick, item3);
        QCOMPARE(mWall->GetFocusIndex(), 3);
        QCOMPARE(mWall->GetWallMode(), int(kelMainWidget::WallModeA2B));
        mWall.Mouse(QEvent::MouseButtonRelease, item3);
        SettleIn(kelMainWidget::WallModeB);
        // On a button: nothing.
        QCOMPARE(HoverAt(WallBButton(2)), 5);
        mWall.Mouse(QEvent::MouseButtonDblClick, WallBButton(2));
        QCOMPARE(mWall->GetWallMode(), int(kelMainWidget::WallModeB));
        mWall.Mouse(QEvent::MouseButtonRelease, WallBButton(2));
        // On the picture: back to wall A.
        QCOMPARE(HoverAt(QPoint(960, 540)), 13);
        mWall.Mouse(QEvent::MouseButtonDblClick, QPoint(960, 540));
        QCOMPARE(mWall->GetWallMode(), int(kelMainWidget::WallModeB2A));
        SettleIn(kelMainWidget::WallModeA);
        // Wall A without a focus: a double click on empty space does nothing.
        mWall.Camera(2.1f, 1.7f, 50);
        const QPoint gap = mWall.WallAPoint(4, 0, -0.85, 2.1f, 1.7f, 50);
        QCOMPARE(HoverAt(gap), -1);
        mWall.Mouse(QEvent::MouseButtonPress, gap);
        mWall.Mouse(QEvent::MouseButtonRelease, gap);
        mWall.Mouse(QEvent::MouseButtonDblClick, gap);
        QCOMPARE(mWall->GetWallMode(), int(kelMainWidget::WallModeA));
    }

    void wheel()
    {
        OpenWall(10, 3);
        mWall.Camera(2.1f, 1.7f, 50);
        mWall.Wheel(QPoint(960, 540), 120);
        QCOMPARE(mWall.Controller()->GetTargetScale(), 30.0f);
        // Quick steps count from the field of view reached so far.
        mWall.Wheel(QPoint(960, 540), 120);
        QCOMPARE(mWall.Controller()->GetTargetScale(), 30.0f);
        for (int i = 0; i < 1000; ++i)
            mWall.Controller()->Tick();
        mWall.Wheel(QPoint(960, 540), 240); // one step, whatever its size
        QCOMPARE(mWall.Controller()->GetTargetScale(), 20.0f);
        for (int i = 0; i < 1000; ++i)
            mWall.Controller()->Tick();
        mWall.Wheel(QPoint(960, 540), 120);
        QCOMPARE(mWall.Controller()->GetTargetScale(), 20.0f);
        mWall.Wheel(QPoint(960, 540), -120);
        QVERIFY(std::fabs(mWall.Controller()->GetTargetScale() - 40.0f) < 0.01f);
        mWall.Controller()->ZoomTo(50);
        mWall.Wheel(QPoint(960, 540), 0);
        QCOMPARE(mWall.Controller()->GetTargetScale(), 50.0f);

        // In wall B the wheel steps through the pictures and stops the slideshow.
        FocusInWallB(4);
        mWall.Mouse(QEvent::MouseMove, WallBButton(2));
        mWall.Frames();
        mWall.Mouse(QEvent::MouseButtonPress, WallBButton(2));
        mWall.Mouse(QEvent::MouseButtonRelease, WallBButton(2));
        QVERIFY(mWall->IsPlaying());
        mWall.Wheel(QPoint(960, 540), -120);
        QCOMPARE(mWall->GetFocusIndex(), 5);
        QVERIFY(!mWall->IsPlaying());
        mWall.Wheel(QPoint(960, 540), 120);
        QCOMPARE(mWall->GetFocusIndex(), 4);
        // During the A/B cross-fades: nothing.
        SettleIn(kelMainWidget::WallModeB);
        Key(Qt::Key_Escape);
        mWall.Wheel(QPoint(960, 540), 120);
        QCOMPARE(mWall->GetFocusIndex(), 4);
    }

    void slideshow()
    {
        OpenWall(4, 3);
        FocusInWallB(2);
        QCOMPARE(HoverAt(WallBButton(2)), 5);
        mWall.Mouse(QEvent::MouseButtonPress, WallBButton(2));
        mWall.Mouse(QEvent::MouseButtonRelease, WallBButton(2));
        QVERIFY(mWall->IsPlaying());
        // After about 3 s it steps to the next item and goes on playing...
        QVERIFY(RunUntil([&] { return mWall->GetFocusIndex() == 3; }));
        QVERIFY(mWall->IsPlaying());
        // ...and on the last item it stops without changing the picture.
        QVERIFY(RunUntil([&] { return !mWall->IsPlaying(); }));
        QCOMPARE(mWall->GetFocusIndex(), 3);
        QCOMPARE(mWall->GetWallMode(), int(kelMainWidget::WallModeB));

        // A key stops it at once, as does leaving wall B.
        Key(Qt::Key_Left);
        SettleIn(kelMainWidget::WallModeB);
        mWall.Mouse(QEvent::MouseButtonPress, WallBButton(2));
        mWall.Mouse(QEvent::MouseButtonRelease, WallBButton(2));
        QVERIFY(mWall->IsPlaying());
        Key(Qt::Key_Escape);
        QVERIFY(!mWall->IsPlaying());
    }

    void stripFollowsFocusAndPages_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("focusSteps"); // focus changes in wall B, from focus 0
        QTest::addColumn<QString>("paging");        // "f" forward, "b" backward, in order
        QTest::addColumn<int>("first");
        QTest::addColumn<QSize>("screen");
        // Page size 10 on a 4:3 screen.
        const QSize classic(1024, 768);
        QTest::newRow("focus 18 from the first page") << 25 << QList<int>{18} << "" << 18 << classic;
        QTest::newRow("forward at 18 of 25: nothing") << 25 << QList<int>{18} << "f" << 18 << classic;
        QTest::newRow("forward at 10 of 25: 20") << 25 << QList<int>{} << "ff" << 20 << classic;
        QTest::newRow("forward twice more: stays 20") << 25 << QList<int>{} << "ffff" << 20 << classic;
        QTest::newRow("back from 18: 8, then 0") << 25 << QList<int>{18} << "bb" << 0 << classic;
        QTest::newRow("focus 3 with the strip at 10: 0") << 30 << QList<int>{10, 3} << "" << 0 << classic;
        QTest::newRow("focus 27 with the strip at 10: 27") << 30 << QList<int>{10, 27} << "" << 27 << classic;
        QTest::newRow("focus 12 with the strip at 10: stays") << 30 << QList<int>{10, 12} << "" << 10 << classic;
        QTest::newRow("focus 9 with the strip at 10: 0") << 30 << QList<int>{10, 9} << "" << 0 << classic;
        QTest::newRow("paging keeps the focus") << 30 << QList<int>{5} << "fff" << 20 << classic;
        // A window too narrow for a whole thumbnail pages one item at a time.
        QTest::newRow("narrow window: forward twice: 2") << 5 << QList<int>{} << "ff" << 2 << QSize(200, 1000);
        QTest::newRow("narrow window: forward, back: 0") << 5 << QList<int>{} << "fbb" << 0 << QSize(200, 1000);
    }
    // A press acts on what lies where it lands, even when no motion came
    // before it (a touch screen sends none, nor does a quick click); a touch
    // in wall B acts on its release unless it was a swipe, and a second tap on
    // the focus in wall A opens wall B.
    void pressWhereItLands_data()
    {
        QTest::addColumn<bool>("wallB");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("releaseAt"); // where the release comes (same place: empty)
        QTest::addColumn<bool>("touch");
        QTest::addColumn<int>("focus");
        QTest::addColumn<int>("mode");
        const int A = kelMainWidget::WallModeA, A2B = kelMainWidget::WallModeA2B, B = kelMainWidget::WallModeB,
                  B2B = kelMainWidget::WallModeB2B;
        QTest::newRow("A thumbnail, mouse") << false << "item4" << "" << false << 4 << A;
        QTest::newRow("A thumbnail, touch") << false << "item4" << "" << true << 4 << A;
        QTest::newRow("A switch button, mouse") << false << "switch" << "" << false << 1 << A2B;
        QTest::newRow("A switch button, touch") << false << "switch" << "" << true << 1 << A2B;
        QTest::newRow("A empty space, mouse") << false << "gap" << "" << false << -1 << A;
        QTest::newRow("A empty space, touch drag") << false << "gap" << "right300" << true << -1 << A;
        QTest::newRow("B strip thumbnail, mouse") << true << "strip2" << "" << false << 2 << B2B;
        QTest::newRow("B strip thumbnail, touch") << true << "strip2" << "" << true << 2 << B2B;
        QTest::newRow("B next button, touch") << true << "next" << "" << true << 5 << B2B;
        QTest::newRow("B picture, short stroke, mouse") << true << "picture" << "left100" << false << 4 << B;
        QTest::newRow("B swipe left, mouse: next") << true << "picture" << "left300" << false << 5 << B2B;
        QTest::newRow("B swipe right, touch: previous") << true << "picture" << "right300" << true << 3 << B2B;
        QTest::newRow("B swipe from the strip, touch: no tap") << true << "strip2" << "right300" << true << 3 << B2B;
        QTest::newRow("B steep stroke, touch: nothing") << true << "picture" << "down400" << true << 4 << B;
    }
    void pressWhereItLands()
    {
        QFETCH(bool, wallB);
        QFETCH(QString, where);
        QFETCH(QString, releaseAt);
        QFETCH(bool, touch);
        QFETCH(int, focus);
        QFETCH(int, mode);
        OpenWall(10, 3);
        if (wallB)
            FocusInWallB(4);
        else
            mWall.Camera(2.1f, 1.7f, 50);
        // The pointer rests on empty space of the last frame.
        QCOMPARE(HoverAt(wallB ? QPoint(1900, 540) : mWall.WallAPoint(7, 0, -0.85, 2.1f, 1.7f, 50)), -1);
        if (!wallB)
            mWall->SwitchWallAFocusImage(1);
        mWall.Camera(2.1f, 1.7f, 50);
        mWall.Frames();

        const QMap<QString, QPoint> points{
            {"item4", mWall.WallAPoint(4, 0, 0, 2.1f, 1.7f, 50)},
            {"switch", QPoint(23, 1080 - 23)},
            {"gap", mWall.WallAPoint(4, 0, -0.85, 2.1f, 1.7f, 50)},
            {"strip2", QPoint(int((-0.5438f + 0.3f * 0.0470f + 2 * 0.0898f) / 1.6570f * 1920 + 960), WallBButton(0).y())},
            {"next", WallBButton(3)},
            {"picture", QPoint(960, 540)}};
        const QPoint at = points.value(where);
        QPoint end = at;
        if (releaseAt.startsWith("left"))
            end -= QPoint(releaseAt.mid(4).toInt(), 0);
        else if (releaseAt.startsWith("right"))
            end += QPoint(releaseAt.mid(5).toInt(), 0);
        else if (releaseAt.startsWith("down"))
            end += QPoint(releaseAt.mid(4).toInt() / 4, releaseAt.mid(4).toInt());
        QVERIFY(mWall->GetMousePos() != at);
        if (touch) {
            QTouchDevice* device = QTest::createTouchDevice();
            QTest::touchEvent(mWall.Widget(), device).press(0, at, mWall.Widget());
            QCoreApplication::processEvents();
            if (end != at) {
                QTest::touchEvent(mWall.Widget(), device).move(0, end, mWall.Widget());
                QCoreApplication::processEvents();
            }
            QTest::touchEvent(mWall.Widget(), device).release(0, end, mWall.Widget());
            QCoreApplication::processEvents();
        } else {
            mWall.Mouse(QEvent::MouseButtonPress, at);
            if (end != at)
                mWall.Mouse(QEvent::MouseMove, end, Qt::NoButton);
            mWall.Mouse(QEvent::MouseButtonRelease, end);
        }
        QCOMPARE(mWall->GetFocusIndex(), focus);
        QCOMPARE(mWall->GetWallMode(), mode);
        // On empty space of wall A a finger drags the wall as the mouse does.
        if (where == "gap")
            QCOMPARE(mWall.Controller()->GetXMotion(), int(kelInteractiveController::XMotionDrag));
    }

    // A finger has no double click: a second tap on the focus opens wall B.
    void secondTapOpensWallB()
    {
        OpenWall(10, 3);
        mWall.Camera(2.1f, 1.7f, 50);
        mWall.Frames();
        QTouchDevice* device = QTest::createTouchDevice();
        const QPoint item4 = mWall.WallAPoint(4, 0, 0, 2.1f, 1.7f, 50);
        QTest::touchEvent(mWall.Widget(), device).press(0, item4, mWall.Widget());
        QTest::touchEvent(mWall.Widget(), device).release(0, item4, mWall.Widget());
        QCoreApplication::processEvents();
        QCOMPARE(mWall->GetFocusIndex(), 4);
        QCOMPARE(mWall->GetWallMode(), int(kelMainWidget::WallModeA));
        QTest::qWait(800); // not a double tap
        mWall.Camera(2.1f, 1.7f, 50);
        mWall.Frames();
        QTest::touchEvent(mWall.Widget(), device).press(0, item4, mWall.Widget());
        QTest::touchEvent(mWall.Widget(), device).release(0, item4, mWall.Widget());
        QCoreApplication::processEvents();
        QCOMPARE(mWall->GetFocusIndex(), 4);
        QCOMPARE(mWall->GetWallMode(), int(kelMainWidget::WallModeA2B));
    }

    void stripFollowsFocusAndPages()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, focusSteps);
        QFETCH(QString, paging);
        QFETCH(int, first);
        QFETCH(QSize, screen);
        OpenWall(count, 3, screen);
        FocusInWallB(0);
        QCOMPARE(mWall->GetStripFirstIndex(), 0);
        int focus = 0;
        for (int step : focusSteps) {
            QVERIFY(mWall->SwitchWallModeB2B(step));
            focus = step;
        }
        for (QChar c : paging) {
            if (c == 'f')
                mWall->SwitchWallBPageForward();
            else
                mWall->SwitchWallBPageBackward();
        }
        QCOMPARE(mWall->GetStripFirstIndex(), first);
        QCOMPARE(mWall->GetFocusIndex(), focus);
    }

    void pageButtons()
    {
        OpenWall(25, 3);
        FocusInWallB(0);
        const QPoint forward(1920 - 30, WallBButton(0).y());
        QCOMPARE(HoverAt(forward), 8);
        mWall.Mouse(QEvent::MouseButtonPress, forward);
        mWall.Mouse(QEvent::MouseButtonRelease, forward);
        QCOMPARE(mWall->GetStripFirstIndex(), 15);
        mWall.Mouse(QEvent::MouseButtonPress, forward);
        mWall.Mouse(QEvent::MouseButtonRelease, forward);
        QCOMPARE(mWall->GetStripFirstIndex(), 15); // 30 is beyond 25 items
        QCOMPARE(HoverAt(WallBButton(4)), 7);
        mWall.Mouse(QEvent::MouseButtonPress, WallBButton(4));
        mWall.Mouse(QEvent::MouseButtonRelease, WallBButton(4));
        QCOMPARE(mWall->GetStripFirstIndex(), 0);
        QCOMPARE(mWall->GetFocusIndex(), 0);
    }

    void returnWithoutItems()
    {
        OpenWall(0, 3);
        Key(Qt::Key_Right);
        QCOMPARE(mWall->GetFocusIndex(), -1);
        QVERIFY(!mWall->SwitchWallModeB2B(0));
        mWall.Wheel(QPoint(960, 540), 120);
        mWall.Frames(2);
    }
};

QTEST_MAIN(tst_WallInput)
#include "test_wall_input.moc"
