#include <QtTest>

#include "kelslideshow.h"

// Wall B's slideshow timing on a clock the test turns by hand.
class tst_Slideshow : public QObject
{
    Q_OBJECT

    static kelSlideshow Show(qint64 intervalMs, bool loop, qint64 idleMs)
    {
        kelSlideshow::Settings settings;
        settings.intervalMs = intervalMs;
        settings.loop = loop;
        settings.idleMs = idleMs;
        return kelSlideshow(settings);
    }

private slots:
    // A step is due only once the interval has passed since the start or the
    // last step, and never while the show is stopped.
    void stepsAfterTheInterval()
    {
        kelSlideshow show = Show(3000, false, 0);
        QVERIFY(!show.StepDue(100000));
        show.Start(1000);
        QVERIFY(!show.StepDue(4000));
        QVERIFY(show.StepDue(4001));
        show.Stepped(4020);
        QVERIFY(!show.StepDue(7020));
        QVERIFY(show.StepDue(7021));
        show.Stop();
        QVERIFY(!show.StepDue(20000));
    }

    void nextIndex_data()
    {
        QTest::addColumn<bool>("loop");
        QTest::addColumn<int>("focus");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("next");
        QTest::newRow("middle") << false << 3 << 10 << 4;
        QTest::newRow("last stops") << false << 9 << 10 << -1;
        QTest::newRow("last loops") << true << 9 << 10 << 0;
        QTest::newRow("middle loops on") << true << 3 << 10 << 4;
        QTest::newRow("one picture, loop") << true << 0 << 1 << -1;
        QTest::newRow("two pictures, loop") << true << 1 << 2 << 0;
    }
    void nextIndex()
    {
        QFETCH(bool, loop);
        QFETCH(int, focus);
        QFETCH(int, count);
        QFETCH(int, next);
        QCOMPARE(Show(3000, loop, 0).NextIndex(focus, count), next);
    }

    // Left alone for the idle time, the show is due; input of the viewer ends
    // a show that started by itself and counts the idle time again, but
    // leaves alone a show the viewer started.
    void idleStartAndInput()
    {
        kelSlideshow never = Show(3000, false, 0);
        QVERIFY(!never.IdleDue(1000000000));

        kelSlideshow show = Show(3000, false, 60000);
        QVERIFY(!show.IdleDue(59999));
        QVERIFY(show.IdleDue(60000));
        show.Start(60000, true);
        QVERIFY(show.IsIdleShow());
        QVERIFY(!show.IdleDue(200000));
        QVERIFY(show.NoteInput(200000));
        QVERIFY(!show.IsPlaying());
        QVERIFY(!show.IdleDue(259999));
        QVERIFY(show.IdleDue(260000));

        show.Start(300000);
        QVERIFY(!show.IsIdleShow());
        QVERIFY(!show.NoteInput(300100));
        QVERIFY(show.IsPlaying());
    }

    // The show starts by itself only when the wall passes from being used to
    // being idle: once a show ran to its end, only new input brings it back.
    // Steps: "input T", "start T" (the viewer's play), "idle T" (started by
    // itself), "end T" (stopped at the last picture), "stop T" (stopped by the
    // viewer); then whether it is due at `at`. Idle time 2 s, interval 1 s.
    void idleStartsOnceUntilUsedAgain_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<qint64>("at");
        QTest::addColumn<bool>("due");
        QTest::newRow("fresh wall, left alone") << "" << qint64(2000) << true;
        QTest::newRow("idle show ran to its end") << "idle 2000, end 5000" << qint64(100000) << false;
        QTest::newRow("... then a move: 2 s later") << "idle 2000, end 5000, input 9000" << qint64(11000) << true;
        QTest::newRow("... then a move: not before") << "idle 2000, end 5000, input 9000" << qint64(10999) << false;
        QTest::newRow("viewer's show ran to its end") << "input 1000, start 1000, end 4000" << qint64(100000) << false;
        QTest::newRow("moved during the show, then its end")
            << "input 1000, start 1000, input 2000, end 4000" << qint64(100000) << false;
        QTest::newRow("viewer stopped the show")
            << "input 1000, start 1000, input 3000, stop 3000" << qint64(5000) << true;
        QTest::newRow("idle show ended by a move") << "idle 2000, input 3000" << qint64(5000) << true;
        QTest::newRow("ran to its end twice, moved between")
            << "idle 2000, end 5000, input 6000, idle 8000, end 9000" << qint64(100000) << false;
    }
    void idleStartsOnceUntilUsedAgain()
    {
        QFETCH(QString, steps);
        QFETCH(qint64, at);
        QFETCH(bool, due);
        kelSlideshow show = Show(1000, false, 2000);
        for (const QString& step : steps.split(", ", Qt::SkipEmptyParts)) {
            const QStringList words = step.split(' ');
            const qint64 t = words.at(1).toLongLong();
            if (words.at(0) == "input")
                show.NoteInput(t);
            else if (words.at(0) == "start")
                show.Start(t);
            else if (words.at(0) == "idle")
                show.Start(t, true);
            else if (words.at(0) == "end")
                show.RanToEnd();
            else
                show.Stop();
        }
        QCOMPARE(show.IdleDue(at), due);
    }
};

QTEST_GUILESS_MAIN(tst_Slideshow)
#include "test_slideshow.moc"
