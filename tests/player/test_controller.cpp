/*
 * Drives a kelInteractiveController by calling Tick() by hand and compares position, speed, tilt
 * and scale with values worked out from its motion rules. Operations such as BeginDrag, MoveTo and
 * ZoomIn set targets or a drag speed, and the ticks then move the camera towards them. A drag, the
 * slide after it and a glide share the x speed, while height and scale approach their targets
 * independently. Make() stops the timer so that tick counts are exact; only the last test lets the
 * real timer run.
 */
#include <QtTest>
#include <cmath>

#include "kelinteractivecontroller.h"

// The camera animator, driven tick by tick.
class tst_Controller : public QObject
{
    Q_OBJECT

    // A controller whose timer is stopped, so only the test's ticks count.
    static kelInteractiveController* Make(GLfloat x, GLfloat y, GLfloat scale, GLfloat rotate, GLfloat minX,
                                          GLfloat maxX)
    {
        // The caller owns the result; the tests put it into a QScopedPointer at once, so it is
        // also freed when a check returns early.
        auto* c = new kelInteractiveController(x, y, scale, rotate, minX, maxX);
        c->SetTimerRunning(false);
        return c;
    }

    // The condition is tested before the first tick, so 0 is a possible result. Reaching the limit
    // does not fail by itself: the caller sees it only by checking the count or the state
    // afterwards.
    static int TicksUntil(kelInteractiveController& c, const std::function<bool()>& done, int limit = 100000)
    {
        int n = 0;
        while (!done() && n < limit) {
            c.Tick();
            ++n;
        }
        return n;
    }

private slots:
    void dragSpeedFollowsPointer_data()
    {
        QTest::addColumn<int>("move");
        QTest::addColumn<float>("dragSpeed");
        // Each pixel counts 0.002 here: 10 pixels give 0.02 and 125 give 0.25. 400 pixels would
        // give 0.8 and are cut to the limit, with the sign kept.
        QTest::newRow("+10 px") << 10 << 0.02f;
        QTest::newRow("-10 px") << -10 << -0.02f;
        QTest::newRow("rest") << 0 << 0.0f;
        QTest::newRow("+125 px, the limit") << 125 << 0.25f;
        QTest::newRow("+400 px, clamped") << 400 << 0.25f;
        QTest::newRow("-400 px, clamped") << -400 << -0.25f;
    }
    void dragSpeedFollowsPointer()
    {
        QFETCH(int, move);
        QFETCH(float, dragSpeed);
        QScopedPointer<kelInteractiveController> c(Make(20, 0, 50, 0, 0, 40));
        c->BeginDrag(500, 0, 50);
        c->UpdateDragPos(500 + move);
        QCOMPARE(c->GetDragSpeed(), dragSpeed);
        // The next update measures from the new position.
        c->UpdateDragPos(500 + move);
        QCOMPARE(c->GetDragSpeed(), 0.0f);
    }

    void dragToTheRight()
    {
        QScopedPointer<kelInteractiveController> c(Make(20, 0, 50, 0, 0, 40));
        c->BeginDrag(100, 0, 50);
        int x = 100;
        for (int update = 0; update < 5; ++update) {
            x += 10; // +10 px per 20 ms update, two ticks each
            c->UpdateDragPos(x);
            QCOMPARE(c->GetDragSpeed(), 0.02f);
            for (int tick = 0; tick < 2; ++tick) {
                const float before = c->GetX();
                // A drag to the right lowers x, so a positive speed is subtracted. The tilt target
                // is -500 times the speed squared: -500 * 0.02 * 0.02 = -0.2, which the tilt
                // reaches in the first tick because it may change by 0.4.
                c->Tick();
                QCOMPARE(c->GetSpeedX(), 0.02f);
                QVERIFY(std::fabs(before - c->GetX() - 0.02f) < 1e-5f);
                QVERIFY(qFuzzyCompare(c->GetTiltTarget(), -0.2f));
                QVERIFY(qFuzzyCompare(c->GetRotate(), -0.2f));
            }
        }
    }

    void catchUpIsLimitedPerTick()
    {
        QScopedPointer<kelInteractiveController> c(Make(20, 0, 50, 0, 0, 40));
        c->BeginDrag(0, 0, 50);
        c->UpdateDragPos(125);
        c->Tick();
        // The drag asks for 0.25, but the speed may change by only 0.15 per tick: 0 to 0.15, then
        // to 0.25. After the turn the goal is -0.25, and the speed goes through 0.1 and -0.05.
        QCOMPARE(c->GetSpeedX(), 0.15f);
        QCOMPARE(c->GetRotate(), -0.4f); // tilt grows by 0.4 per tick at most
        c->Tick();
        QCOMPARE(c->GetSpeedX(), 0.25f);
        // The pointer turns round: the speed swings over by 0.15 per tick.
        c->UpdateDragPos(0);
        c->Tick();
        QVERIFY(qFuzzyCompare(c->GetSpeedX(), 0.1f));
        c->Tick();
        QVERIFY(std::fabs(c->GetSpeedX() + 0.05f) < 1e-6f);
    }

    void inertiaAfterFastRelease()
    {
        // The bounds are this wide because the slide covers about 45 units, 358 ticks at 0.125 on
        // average. Between 0 and 40 it would run into a bound.
        QScopedPointer<kelInteractiveController> c(Make(1000, 0, 50, 0, -10000, 10000));
        c->BeginDrag(0, 0, 50);
        c->UpdateDragPos(200);
        c->Tick();
        c->Tick();
        QCOMPARE(c->GetSpeedX(), 0.25f);
        c->EndDrag();
        QVERIFY(!c->IsDragging());
        QCOMPARE(c->GetDragSpeed(), 0.0f);
        QCOMPARE(c->GetXMotion(), int(kelInteractiveController::XMotionDrag));
        c->Tick();
        QVERIFY(qFuzzyCompare(c->GetSpeedX(), 0.25f - 0.0007f));
        // The speed loses 0.0007 per tick, and 0.25 / 0.0007 = 357.1, so the tick with number 358
        // brings it to zero and ends the motion. The 1 counts the tick made above.
        const int ticks = 1 + TicksUntil(*c, [&] { return c->GetXMotion() == kelInteractiveController::XMotionNone; });
        QCOMPARE(ticks, 358);
        QCOMPARE(c->GetSpeedX(), 0.0f);
    }

    void restingPointerWhileHeldSlowsDown()
    {
        QScopedPointer<kelInteractiveController> c(Make(20, 0, 50, 0, 0, 40));
        c->BeginDrag(0, 0, 50);
        c->UpdateDragPos(50);
        c->Tick();
        QCOMPARE(c->GetSpeedX(), 0.1f);
        // The same position again makes the drag speed 0. The wall then loses only 0.0007 per
        // tick, as after a release, and is not braked by the 0.15 that catching up would allow.
        c->UpdateDragPos(50);
        c->Tick();
        QVERIFY(qFuzzyCompare(c->GetSpeedX(), 0.1f - 0.0007f));
        // Held: the motion stays a drag even when the speed reaches zero.
        TicksUntil(*c, [&] { return c->GetSpeedX() == 0.0f; });
        c->Tick();
        QCOMPARE(c->GetXMotion(), int(kelInteractiveController::XMotionDrag));
    }

    void grabbingASlidingWallKeepsItsSpeed()
    {
        QScopedPointer<kelInteractiveController> c(Make(20, 0, 50, 0, 0, 40));
        c->BeginDrag(0, 0, 50);
        c->UpdateDragPos(100);
        c->Tick();
        c->Tick();
        c->EndDrag();
        const float speed = c->GetSpeedX();
        // Grabbing again resets the drag speed but not the x speed, so the wall does not jerk to a
        // halt under the pointer. The new start position is 300, and the height given here becomes
        // the target.
        c->BeginDrag(300, 1.7f, 50);
        QCOMPARE(c->GetSpeedX(), speed);
        QCOMPARE(c->GetDragSpeed(), 0.0f);
        QVERIFY(c->IsMovingY());
        QCOMPARE(c->GetTargetY(), 1.7f);
    }

    void updateAndEndWithoutDragDoNothing()
    {
        QScopedPointer<kelInteractiveController> c(Make(2, 0, 50, 0, 0, 40));
        // Without BeginDrag there is no start position to measure from, so the pointer position is
        // ignored.
        c->UpdateDragPos(400);
        QCOMPARE(c->GetDragSpeed(), 0.0f);
        c->EndDrag();
        QCOMPARE(c->GetXMotion(), int(kelInteractiveController::XMotionNone));
        c->Tick();
        QCOMPARE(c->GetX(), 2.0f);
    }

    void slidingIntoABound()
    {
        QScopedPointer<kelInteractiveController> c(Make(0.3f, 0, 50, 0, 0, 40));
        c->BeginDrag(0, 0, 50);
        c->UpdateDragPos(125); // towards column 0
        // The first tick moves 0.3 to 0.15; the second, at speed 0.25, would pass column 0 and is
        // held there.
        c->Tick();
        c->Tick();
        c->EndDrag();
        for (int i = 0; i < 50; ++i) {
            const float speed = c->GetSpeedX();
            c->Tick();
            QCOMPARE(c->GetX(), 0.0f);
            QVERIFY(c->GetSpeedX() < speed); // bleeds away at the bound
            const float v = c->GetSpeedX();
            // The tilt target goes by the speed, not by the distance covered: the wall stands
            // still at the bound but keeps leaning until the speed is gone.
            QVERIFY(qFuzzyCompare(c->GetTiltTarget(), -500.0f * v * v));
        }
    }

    void glideOfTenUnits()
    {
        QScopedPointer<kelInteractiveController> c(Make(12, 0, 50, 0, 0, 40));
        c->MoveTo(2, 0, 50);
        QList<float> steps;
        float previous = c->GetX();
        int ticks = 0;
        while (c->GetXMotion() == kelInteractiveController::XMotionGlide && ticks < 10000) {
            c->Tick();
            ++ticks;
            const float remaining = c->GetX() - 2.0f;
            // While gliding, the tilt target is also limited by the distance left, so the wall is
            // level on arrival. After the first step 9.75 units remain, which allows -14.6, where
            // -500 * v * v alone would give -31.25.
            QVERIFY(c->GetTiltTarget() >= -1.5f * remaining - 1e-5f);
            steps << previous - c->GetX();
            previous = c->GetX();
        }
        QCOMPARE(c->GetX(), 2.0f);
        QCOMPARE(c->GetSpeedX(), 0.0f);
        QCOMPARE(c->GetXMotion(), int(kelInteractiveController::XMotionNone));
        QCOMPARE(c->GetTiltTarget(), 0.0f); // speed 0 after the snap
        // 0.25 per tick while 3 % of the distance exceeds it (beyond 8.33 units).
        for (int i = 0; i < 6; ++i)
            QCOMPARE(steps[i], 0.25f);
        // Then 3 % of the remaining distance...
        bool sawProportional = false, sawMinimum = false;
        float distance = 12.0f - 2.0f;
        // The last step is left out because it covers whatever remains and follows no formula.
        for (int i = 0; i + 1 < steps.size(); ++i) {
            // The minimum takes over below 0.1 units, where 3 % of the distance is less than
            // 0.003. Without it the glide would only creep closer and never arrive.
            const float expected = std::min(0.25f, std::max(0.003f, distance * 0.03f));
            QVERIFY2(std::fabs(steps[i] - expected) < 1e-4f, qPrintable(QString("step %1: %2 vs %3").arg(i).arg(steps[i]).arg(expected)));
            sawProportional |= expected > 0.003f && expected < 0.25f;
            // Comparing floats exactly works here because std::max and std::min return one of
            // their arguments unchanged.
            sawMinimum |= expected == 0.003f;
            distance -= steps[i];
        }
        QVERIFY(sawProportional);
        QVERIFY(sawMinimum);
        // ...and the last step snaps onto the target, shorter than the minimum.
        QVERIFY(steps.last() <= 0.003f + 1e-6f);
    }

    void glideToTheCurrentX()
    {
        QScopedPointer<kelInteractiveController> c(Make(4.2f, 0, 50, 0, 0, 40));
        c->MoveTo(4.2f, 1.7f, 20);
        for (int i = 0; i < 20; ++i)
            c->Tick();
        QCOMPARE(c->GetX(), 4.2f);
        // x is on its target from the start, yet the motion is still a glide after these ticks,
        // during which height and scale are on their way.
        QCOMPARE(c->GetXMotion(), int(kelInteractiveController::XMotionGlide));
        QVERIFY(c->GetY() > 0.5f && c->GetY() < 1.7f);
        QVERIFY(c->GetScale() < 40.0f && c->GetScale() > 20.0f);
    }

    void heightAndScaleApproachGeometrically()
    {
        QScopedPointer<kelInteractiveController> c(Make(0, 0, 100, 0, 0, 40));
        c->MoveTo(0, 1.0f, 50);
        c->Tick();
        // Each tick covers 5 % of the remaining height and 3 % of the remaining scale: 0.05 * 1 =
        // 0.05, and 100 - 0.03 * 50 = 98.5.
        QVERIFY(qFuzzyCompare(c->GetY(), 0.05f));
        QVERIFY(qFuzzyCompare(c->GetScale(), 98.5f));
        for (int i = 0; i < 2000; ++i)
            c->Tick();
        QVERIFY(std::fabs(c->GetY() - 1.0f) < 1e-4f);
        QVERIFY(std::fabs(c->GetScale() - 50.0f) < 1e-3f);
    }

    void zoom_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<float>("scale");
        QTest::addColumn<float>("limit");
        QTest::addColumn<float>("target");
        // One step changes the scale by 20 and stops at the limit: 30 - 20 = 10 is held at 20,
        // while 50 - 20 = 30 is kept. ZoomTo goes straight to the given value.
        QTest::newRow("in 20 at 30") << "in" << 30.0f << 20.0f << 20.0f;
        QTest::newRow("in 20 at 50") << "in" << 50.0f << 20.0f << 30.0f;
        QTest::newRow("in 20 at 20") << "in" << 20.0f << 20.0f << 20.0f;
        QTest::newRow("out 100 at 90") << "out" << 90.0f << 100.0f << 100.0f;
        QTest::newRow("out 100 at 50") << "out" << 50.0f << 100.0f << 70.0f;
        QTest::newRow("out 100 at 100") << "out" << 100.0f << 100.0f << 100.0f;
        QTest::newRow("to 50 at 100") << "to" << 100.0f << 50.0f << 50.0f;
    }
    void zoom()
    {
        QFETCH(QString, operation);
        QFETCH(float, scale);
        QFETCH(float, limit);
        QFETCH(float, target);
        QScopedPointer<kelInteractiveController> c(Make(0, 0, scale, 0, 0, 40));
        if (operation == "in")
            c->ZoomIn(limit);
        else if (operation == "out")
            c->ZoomOut(limit);
        else
            c->ZoomTo(limit);
        // This holds even for the rows that start at their limit, so the flag does not mean that
        // the scale will change.
        QVERIFY(c->IsMovingScale());
        QCOMPARE(c->GetTargetScale(), target);
    }

    void quickWheelStepsCountFromTheReachedScale()
    {
        QScopedPointer<kelInteractiveController> c(Make(0, 0, 50, 0, 0, 40));
        c->ZoomIn(20);
        c->Tick();
        c->ZoomIn(20);
        c->ZoomIn(20);
        // One tick brings the scale from 50 to 49.4, and both further steps aim at 49.4 - 20 =
        // 29.4. If they counted from the previous target, they would add up and end at the limit,
        // 20.
        QVERIFY(c->GetTargetScale() > 29.0f && c->GetTargetScale() < 30.0f);
    }

    void emptyWallIsHeldAtItsUpperBound()
    {
        // The upper bound -2.1 lies below the lower bound 0. The upper one has to win, so clamping
        // must apply it last; the camera jumps there in the first tick and a drag cannot move it
        // away.
        QScopedPointer<kelInteractiveController> c(Make(2.0f, 0, 100, 0, 0, -2.1f));
        c->Tick();
        QCOMPARE(c->GetX(), -2.1f);
        c->BeginDrag(0, 0, 50);
        c->UpdateDragPos(-100);
        for (int i = 0; i < 10; ++i) {
            c->Tick();
            QCOMPARE(c->GetX(), -2.1f);
        }
    }

    void setRenderParameterStopsEveryMotion()
    {
        QScopedPointer<kelInteractiveController> c(Make(3, 0, 50, 0, 0, 40));
        c->BeginDrag(0, 1.0f, 30);
        c->UpdateDragPos(60);
        c->Tick();
        c->SetRenderParameter(4.2f, 3.4f, 20, 0);
        QCOMPARE(c->GetXMotion(), int(kelInteractiveController::XMotionNone));
        QVERIFY(!c->IsMovingY());
        QVERIFY(!c->IsMovingScale());
        QVERIFY(!c->IsDragging());
        QCOMPARE(c->GetSpeedX(), 0.0f);
        // The old target scale remains readable but no longer pulls: with the moving flags
        // cleared, the next tick leaves the scale at 20.
        QCOMPARE(c->GetTargetScale(), 30.0f); // targets keep their values
        c->Tick();
        QCOMPARE(c->GetX(), 4.2f);
        QCOMPARE(c->GetY(), 3.4f);
        QCOMPARE(c->GetScale(), 20.0f);
        QCOMPARE(c->GetRotate(), 0.0f);
    }

    void moveToDuringADragGlides()
    {
        QScopedPointer<kelInteractiveController> c(Make(10, 0, 50, 0, 0, 40));
        c->BeginDrag(0, 0, 50);
        c->MoveTo(8, 0, 50);
        QVERIFY(c->IsDragging());
        c->UpdateDragPos(100); // ignored by the glide
        QCOMPARE(c->GetDragSpeed(), 0.2f);
        c->Tick();
        // The glide sets the pace, 3 % of the 2 units left = 0.06, although the drag speed is
        // recorded as 0.2. EndDrag clears that drag speed but must not cancel the glide.
        QCOMPARE(c->GetSpeedX(), 0.06f);
        c->EndDrag();
        QCOMPARE(c->GetDragSpeed(), 0.0f);
        QCOMPARE(c->GetXMotion(), int(kelInteractiveController::XMotionGlide));
    }

    void signalOnEveryTick()
    {
        QScopedPointer<kelInteractiveController> c(Make(2, 0.5f, 60, 0, 0, 40));
        QList<QVector<float>> received;
        connect(c.data(), &kelInteractiveController::OnRenderParameterModified, this,
                [&](GLfloat x, GLfloat y, GLfloat scale, GLfloat rotate) { received << QVector<float>{x, y, scale, rotate}; });
        // Nothing moves here, and still each tick emits the signal, so receivers may not take it
        // as a sign of change. The connection is direct, so the list is complete as soon as the
        // loop ends.
        for (int i = 0; i < 3; ++i)
            c->Tick();
        QCOMPARE(received.size(), 3);
        QCOMPARE(received.last(), (QVector<float>{2.0f, 0.5f, 60.0f, 0.0f}));
    }

    void timerTicksWithoutAnyOperation()
    {
        // Built without Make(), so its timer keeps running. The ticks arrive only while the event
        // loop runs, which the waiting macro below takes care of; it returns as soon as five have
        // come.
        kelInteractiveController c(2, 0, 60, 0, 0, 40);
        QList<float> xs;
        connect(&c, &kelInteractiveController::OnRenderParameterModified, this,
                [&](GLfloat x, GLfloat, GLfloat, GLfloat) { xs << x; });
        QTRY_VERIFY_WITH_TIMEOUT(xs.size() >= 5, 20000);
        QCOMPARE(xs.last(), 2.0f);
    }
};

QTEST_GUILESS_MAIN(tst_Controller)
#include "test_controller.moc"
