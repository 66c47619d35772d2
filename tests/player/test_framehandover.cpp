/*
 * Checks that a frame taken by the render thread holds one consistent set of focus, strip, mode
 * and cross-fade progress. Publish puts in new inputs, with or without a mode and progress; Take
 * returns a snapshot with a generation; Advance writes progress back only if nothing was published
 * since that snapshot. The first tests play both sides in turn on one thread to fix the exact
 * outcome of each order of calls. The last one runs two real threads and counts inconsistent
 * frames.
 */
#include <QtTest>
#include <atomic>
#include <thread>

#include "kelframehandover.h"

// The hand-over of a frame's inputs from the GUI thread to the render thread.
class tst_FrameHandOver : public QObject
{
    Q_OBJECT

    using Inputs = kelFrameHandOver::Inputs;
    enum { ModeA = 0, ModeB = 1, ModeA2B = 2, ModeB2A = 3, ModeB2B = 4 };

    // Starts in ModeA with no focus, written as -1, and the strip at 0. The last group is the
    // first set of render parameters, in the order pX, pY, pScale, pRotate.
    static kelFrameHandOver Make() { return kelFrameHandOver(ModeA, Inputs{-1, -1, 0}, {2, 1.7f, 100, 0}); }

private slots:
    void aFrameTakesWhatWasPublished_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<float>("transition");
        QTest::addColumn<int>("focus");
        QTest::addColumn<int>("previousFocus");
        QTest::addColumn<int>("stripFirst");
        QTest::newRow("wall A, no focus") << int(ModeA) << 0.0f << -1 << -1 << 0;
        QTest::newRow("A to B") << int(ModeA2B) << 0.0f << 0 << -1 << 0;
        QTest::newRow("B to B, next page") << int(ModeB2B) << 0.0f << 15 << 14 << 15;
        QTest::newRow("B to A") << int(ModeB2A) << 1.0f << 499 << 498 << 485;
        QTest::newRow("B at rest") << int(ModeB) << 1.0f << 7 << 8 << 0;
    }
    // Inputs must come back exactly as published, with no adjustment: focus 499 keeps its strip
    // start of 485, although rounding down to a multiple of 15 would give 495. The single getters
    // must agree with the frame.
    void aFrameTakesWhatWasPublished()
    {
        QFETCH(int, mode);
        QFETCH(float, transition);
        QFETCH(int, focus);
        QFETCH(int, previousFocus);
        QFETCH(int, stripFirst);
        kelFrameHandOver handOver = Make();
        handOver.Publish(Inputs{focus, previousFocus, stripFirst}, mode, transition);
        const kelFrameHandOver::Frame frame = handOver.Take();
        QCOMPARE(frame.mode, mode);
        QCOMPARE(frame.transition, transition);
        QCOMPARE(frame.inputs.focus, focus);
        QCOMPARE(frame.inputs.previousFocus, previousFocus);
        QCOMPARE(frame.inputs.stripFirst, stripFirst);
        QCOMPARE(handOver.GetMode(), mode);
        QCOMPARE(handOver.GetTransition(), transition);
        QCOMPARE(handOver.GetInputs().focus, focus);
    }

    // Two quick steps in wall B publish the same mode and progress: the word
    // still changes, so a frame taken between them cannot pass for current.
    void everyPublishChangesTheWord()
    {
        kelFrameHandOver handOver = Make();
        handOver.Publish(Inputs{1, 0, 0}, ModeB2B, 0.0f);
        const kelFrameHandOver::Frame first = handOver.Take();
        handOver.Publish(Inputs{2, 1, 0}, ModeB2B, 0.0f);
        QVERIFY(handOver.GetGeneration() != first.generation);
        // The first frame is out of date by now, so its progress is refused even though mode and
        // progress look the same as when it was taken.
        QVERIFY(!handOver.Advance(first, ModeB2B, 0.04f));
        const kelFrameHandOver::Frame second = handOver.Take();
        QCOMPARE(second.inputs.focus, 2);
        QCOMPARE(second.inputs.previousFocus, 1);
        // Still 0, not 0.04: the refused call wrote nothing. The same step is then accepted for
        // the frame taken after the second publish.
        QCOMPARE(second.transition, 0.0f);
        QVERIFY(handOver.Advance(second, ModeB2B, 0.04f));
        QCOMPARE(handOver.GetTransition(), 0.04f);
    }

    void advanceStandsOnlyWithoutAPublishBetween_data()
    {
        QTest::addColumn<int>("between"); // 0 nothing, 1 inputs only, 2 inputs with a mode
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<int>("modeAfter");
        QTest::addColumn<float>("transitionAfter");
        QTest::newRow("nothing between: the cross-fade ends") << 0 << true << int(ModeB) << 1.0f;
        // Publishing inputs alone leaves ModeA2B and 0.96 in place but still makes the taken frame
        // old. The final step to 1.0 is refused, and a later frame can make it from 0.96.
        QTest::newRow("a page turned: the page stands, the fade goes on") << 1 << false << int(ModeA2B) << 0.96f;
        QTest::newRow("a new step: the step stands") << 2 << false << int(ModeB2B) << 0.0f;
    }
    void advanceStandsOnlyWithoutAPublishBetween()
    {
        QFETCH(int, between);
        QFETCH(bool, advanced);
        QFETCH(int, modeAfter);
        QFETCH(float, transitionAfter);
        kelFrameHandOver handOver = Make();
        handOver.Publish(Inputs{3, -1, 0}, ModeA2B, 0.96f);
        const kelFrameHandOver::Frame taken = handOver.Take();
        if (between == 1)
            handOver.Publish(Inputs{3, -1, 15});
        else if (between == 2)
            handOver.Publish(Inputs{4, 3, 0}, ModeB2B, 0.0f);
        // The render thread's side: it tries to end the fade on the strength of the frame taken
        // before the publish.
        QCOMPARE(handOver.Advance(taken, ModeB, 1.0f), advanced);
        QCOMPARE(handOver.GetMode(), modeAfter);
        QCOMPARE(handOver.GetTransition(), transitionAfter);
    }

    // Paging during a cross-fade keeps the progress the render thread reached.
    void inputsAloneKeepModeAndProgress()
    {
        kelFrameHandOver handOver = Make();
        handOver.Publish(Inputs{5, 4, 0}, ModeB2B, 0.0f);
        // Moves the progress to 0.4 first, so that a publish which reset it to the 0.0 of the
        // earlier step would show.
        QVERIFY(handOver.Advance(handOver.Take(), ModeB2B, 0.4f));
        handOver.Publish(Inputs{5, 4, 15});
        const kelFrameHandOver::Frame frame = handOver.Take();
        QCOMPARE(frame.mode, int(ModeB2B));
        QCOMPARE(frame.transition, 0.4f);
        QCOMPARE(frame.inputs.stripFirst, 15);
    }

    // These values have their own setter and getter, apart from Publish and Take. Before any set,
    // the values given at construction are returned.
    void renderParametersTravelAsOneSet()
    {
        kelFrameHandOver handOver = Make();
        QCOMPARE(handOver.TakeRenderParameter().pScale, 100.0f);
        handOver.SetRenderParameter({4.2f, 1.7f, 20, -3});
        const kelFrameHandOver::RenderParameter p = handOver.TakeRenderParameter();
        QCOMPARE(p.pX, 4.2f);
        QCOMPARE(p.pY, 1.7f);
        QCOMPARE(p.pScale, 20.0f);
        QCOMPARE(p.pRotate, -3.0f);
    }

    // A GUI thread steps and pages as fast as it can, always publishing the
    // same mode word content; a render thread takes frames and advances the
    // cross-fade. Every frame must hold one step's inputs: the previous focus
    // one before the focus, the strip on the focus's page, and the focus never
    // older than a frame before.
    void twoThreadsNeverMixTwoSteps()
    {
        kelFrameHandOver handOver = Make();
        const int steps = 2000000;
        std::atomic<bool> done(false);
        // The render thread only counts what it sees; the checks themselves are made on the test's
        // thread after the join.
        std::atomic<int> mixed(0), frames(0), advances(0), backwards(0);
        std::thread render([&] {
            int lastFocus = -1;
            while (!done.load()) {
                const kelFrameHandOver::Frame frame = handOver.Take();
                const Inputs& in = frame.inputs;
                // Step 47 must come with previous focus 46 and strip start 45, since 47 / 15 * 15
                // is 45 in whole numbers. The starting inputs have focus -1 and do not follow this
                // rule, so they are left out.
                if (in.focus >= 0 && (in.previousFocus != in.focus - 1 || in.stripFirst != in.focus / 15 * 15))
                    ++mixed;
                // The publisher only ever raises the focus, so a smaller value than in the last
                // frame means an older state came back.
                if (in.focus < lastFocus)
                    ++backwards;
                lastFocus = in.focus;
                // A refused advance is normal here: a publish came in between, and the next round
                // takes a fresh frame. Once the progress has reached 1 the mode becomes ModeB, and
                // advancing pauses until a step publishes ModeB2B again.
                if (frame.mode == ModeB2B &&
                    handOver.Advance(frame, frame.transition >= 1 ? ModeB : ModeB2B, frame.transition + 0.04f))
                    ++advances;
                ++frames;
            }
        });
        for (int i = 1; i <= steps; ++i) {
            // Every third publish leaves the mode and progress to whatever the render thread last
            // reached, so both kinds of publish compete with Advance.
            if (i % 3 == 0)
                handOver.Publish(Inputs{i, i - 1, i / 15 * 15}); // a page turn, mode untouched
            else
                handOver.Publish(Inputs{i, i - 1, i / 15 * 15}, ModeB2B, 0.0f);
        }
        // Let the render thread see the last step.
        while (frames.load() < 1000)
            std::this_thread::yield();
        // The count is read after the last publish, so ten more frames guarantee that some were
        // taken wholly after it. The wait for 1000 before that makes sure the render thread really
        // ran.
        const int seen = frames.load();
        while (frames.load() < seen + 10)
            std::this_thread::yield();
        done.store(true);
        // The join comes before any check, because a failing QCOMPARE returns, and destroying a
        // thread that is still joinable ends the program. The lambda also refers to locals of this
        // function.
        render.join();
        qInfo("%d frames, %d cross-fade steps", frames.load(), advances.load());
        QCOMPARE(mixed.load(), 0);
        QCOMPARE(backwards.load(), 0);
        // Advances must not have disturbed the last inputs: focus 2000000, previous focus 1999999
        // and strip start 1999995.
        const kelFrameHandOver::Frame last = handOver.Take();
        QCOMPARE(last.inputs.focus, steps);
        QCOMPARE(last.inputs.previousFocus, steps - 1);
        QCOMPARE(last.inputs.stripFirst, steps / 15 * 15);
    }
};

QTEST_MAIN(tst_FrameHandOver)
#include "test_framehandover.moc"
