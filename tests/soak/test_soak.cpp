#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "kelplayerprocess.h"
#include "kelrss.h"
#include "keltestpictures.h"
#include "keltestvideos.h"

// The player must run for days: the built player on a folder of pictures made
// here (500 by default, every tenth a two-second film with sound), driven
// with real X input in cycles of four phases: the wall left standing, wall B
// with the slideshow, the slideshow through films, then random input. After
// a warm-up that runs every phase once (thumbnails done, recent full-resolution
// textures filled), its resident memory is sampled every 10 s. It fails when
// the memory keeps growing: any sample above the warm-up level + 20 MB, or a
// least-squares slope above 50 KB/min over the last ten minutes. A run of less
// than 20 measured minutes (the short form) judges the slope of all its
// samples against 1 MB/min instead: over a few minutes a single step of a
// megabyte (an allocator arena, a caption texture made on first hover) already
// reads as 170 KB/min, while the leaks this test exists for grow by tens of
// megabytes a minute.
//
// Settings (environment):
//   KEL_SOAK_MINUTES   measured minutes after the warm-up (default 6, at least 5
//                      for a meaningful slope; bench/soak.sh runs 60 and more)
//   KEL_SOAK_PICTURES  pictures to generate (default 500)
//   KEL_SOAK_FOLDER    show this folder instead of generated pictures
//   KEL_SOAK_REPORT    write "seconds,rss_kb,phase" lines to this file
//   KEL_SOAK_PLAYER    run this player program instead of the built one
class tst_Soak : public QObject
{
    Q_OBJECT

    struct Sample
    {
        double minutes;
        qint64 rssKb;
        QString phase;
    };

    QTemporaryDir mDir;
    QScopedPointer<kelPlayerProcess> mPlayer;
    kelPlayerProcess::Window mWindow;
    QRandomGenerator mRandom{20261215};
    QElapsedTimer mClock;
    QList<Sample> mSamples;
    qint64 mNextSampleMs = 0;
    bool mSampling = false;
    QString mPhase;

    static int Setting(const char* name, int fallback)
    {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue(name, &ok);
        return ok && value > 0 ? value : fallback;
    }

    static bool X(const QStringList& arguments) { return QProcess::execute("xdotool", arguments) == 0; }

    // Waits, taking a sample whenever one is due; the player must stay alive.
    void Wait(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (mSampling && mClock.elapsed() >= mNextSampleMs) {
                const Sample sample{mClock.elapsed() / 60000.0, kelRss::Kb(mPlayer->Pid()), mPhase};
                mSamples.append(sample);
                qInfo("%6.2f min  %8lld kB  %s", sample.minutes, sample.rssKb, qPrintable(sample.phase));
                mNextSampleMs += 10000;
            }
            QTest::qWait(qMin<qint64>(100, ms - t.elapsed() + 1));
        }
    }

    bool Alive() const { return mPlayer && mPlayer->IsRunning(); }

    void Move(int x, int y)
    {
        X({"mousemove", "--window", QString::number(mWindow.id), QString::number(x), QString::number(y)});
    }
    void Click(int x, int y, int repeat = 1)
    {
        Move(x, y);
        Wait(300); // a frame picks what lies under the pointer
        X({"click", "--repeat", QString::number(repeat), "1"});
    }
    void Key(const QString& key) { X({"key", "--clearmodifiers", key}); }

    // The last of the given log lines the player has written, or "".
    QString Last(const QStringList& lines)
    {
        const QString log = mPlayer->Output();
        int best = -1;
        QString found;
        for (const QString& line : lines) {
            const int at = log.lastIndexOf(line);
            if (at > best) {
                best = at;
                found = line;
            }
        }
        return found;
    }
    // The mode last logged: WallModeA, WallModeB, WallModeA2B, WallModeB2A or WallModeB2B.
    QString Mode()
    {
        const QString log = mPlayer->Output();
        const int at = log.lastIndexOf("Wall mode ");
        if (at < 0)
            return "WallModeA";
        const int from = at + int(strlen("Wall mode "));
        int to = from;
        while (to < log.size() && log.at(to).isLetterOrNumber())
            ++to;
        return log.mid(from, to - from);
    }
    bool InWallB()
    {
        const QString mode = Mode();
        return mode == "WallModeB" || mode == "WallModeB2B" || mode == "WallModeA2B";
    }

    // Waits until the log says the wall rests in mode (cross-fades take
    // seconds on a loaded machine).
    bool WaitForMode(const QString& mode, int timeoutMs = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (Mode() != mode && t.elapsed() < timeoutMs && Alive())
            Wait(200);
        return Mode() == mode;
    }

    // The thumbnail pass takes minutes on a loaded machine: waits, the wall
    // standing, until the memory has grown by less than 1 MB in 30 s (at most
    // 10 minutes).
    void WaitUntilSettled()
    {
        QElapsedTimer t;
        t.start();
        qint64 before = kelRss::Kb(mPlayer->Pid());
        do {
            Wait(30000);
            const qint64 now = kelRss::Kb(mPlayer->Pid());
            if (now - before < 1024)
                return;
            before = now;
        } while (t.elapsed() < 600000 && Alive());
    }

    // The wall at rest, in the layout asked for.
    void ToWallA()
    {
        if (InWallB()) {
            WaitForMode("WallModeB");
            Click(30, 1031); // the switch-mode button of wall B
        }
        WaitForMode("WallModeA");
    }
    void ToWallB()
    {
        WaitForMode(InWallB() ? "WallModeB" : "WallModeA");
        if (!InWallB())
            Key("Return");
        WaitForMode("WallModeB");
    }
    bool Playing() { return Last({"Slideshow started", "Slideshow stopped"}) == "Slideshow started"; }

    void StandingWall(int ms)
    {
        mPhase = "wall A standing";
        ToWallA();
        Move(960, 540);
        Wait(ms);
    }

    void Slideshow(int ms)
    {
        mPhase = "wall B slideshow";
        ToWallB();
        if (!Playing())
            Click(150, 1031); // the play button
        Move(960, 300);
        Wait(ms);
        if (Playing())
            Click(150, 1031);
    }

    // Steps through pictures in wall B, one every 1.2 s: fills the recent
    // full-resolution textures.
    void Steps(int count)
    {
        mPhase = "wall B steps";
        ToWallB();
        for (int i = 0; i < count && Alive(); ++i) {
            Key("Right");
            Wait(1200);
        }
    }

    // Random keys, clicks, double clicks, drags and wheel steps; never the
    // Escape key or the close button, which would end the player.
    void RandomInput(int ms)
    {
        mPhase = "random input";
        QElapsedTimer t;
        t.start();
        static const char* keys[] = {"Left", "Right", "Up", "Down", "Return"};
        while (t.elapsed() < ms && Alive()) {
            const int x = 40 + int(mRandom.bounded(1840)), y = 60 + int(mRandom.bounded(960));
            switch (mRandom.bounded(7)) {
            case 0:
            case 1:
                Key(keys[mRandom.bounded(5)]);
                break;
            case 2:
                Click(x, y);
                break;
            case 3:
                Click(x, y, 2);
                break;
            case 4: {
                Move(x, y);
                X({"mousedown", "1"});
                for (int i = 1; i <= 5; ++i) {
                    Move(qBound(0, x + i * (int(mRandom.bounded(120)) - 60), 1919), y);
                    Wait(40);
                }
                X({"mouseup", "1"});
                break;
            }
            case 5:
                Move(x, y);
                X({"click", mRandom.bounded(2) ? "4" : "5"});
                break;
            case 6:
                // A bar button: switch mode, previous, play, next, page backward.
                Click(InWallB() ? 30 + 60 * int(mRandom.bounded(5)) : 23, InWallB() ? 1031 : 1057);
                break;
            }
            Wait(400 + int(mRandom.bounded(600)));
        }
    }

    int FilmsStarted() { return mPlayer->Output().count(QRegularExpression("Video of item \\d+ plays")); }

    // Steps on in wall B until a film plays, then lets the slideshow run
    // on from it: films play, the music fades, the show waits for each end.
    void FilmSlideshow(int ms)
    {
        mPhase = "wall B films";
        ToWallB();
        if (Playing())
            Click(150, 1031);
        const int started = FilmsStarted();
        for (int i = 0; i < 30 && Alive() && FilmsStarted() == started; ++i) {
            Key("Right");
            Wait(1200);
        }
        Click(150, 1031);
        Move(960, 300);
        Wait(ms);
        if (Playing())
            Click(150, 1031);
    }

    void Cycle(int phaseMs)
    {
        StandingWall(phaseMs);
        if (Alive())
            Slideshow(phaseMs);
        if (Alive())
            FilmSlideshow(phaseMs);
        if (Alive())
            RandomInput(phaseMs);
    }

    QString PictureFolder()
    {
        const QString given = qEnvironmentVariable("KEL_SOAK_FOLDER");
        if (!given.isEmpty())
            return given;
        const QString folder = mDir.filePath("pictures");
        QDir().mkpath(folder);
        const int count = Setting("KEL_SOAK_PICTURES", 500);
        // Photo-like JPEGs of the usual shapes, and every tenth a film.
        static const QSize shapes[] = {QSize(800, 600), QSize(600, 800), QSize(1000, 400), QSize(700, 700)};
        kelTestVideos::Options film;
        film.size = QSize(320, 240);
        film.tone = true;
        for (int i = 0; i < count; ++i) {
            if (i % 10 == 5) {
                if (!kelTestVideos::Pattern(QString("%1/photo_%2.mp4").arg(folder).arg(i, 3, 10, QChar('0')), 2.0, film))
                    return QString();
                continue;
            }
            const QByteArray jpeg = kelTestPictures::Jpeg(kelTestPictures::PhotoLike(shapes[i % 4], i), 85);
            if (!kelTestPictures::WriteFile(QString("%1/photo_%2.jpg").arg(folder).arg(i, 3, 10, QChar('0')), jpeg))
                return QString();
        }
        return folder;
    }

private slots:
    void memoryStaysFlat()
    {
        QString program = qEnvironmentVariable("KEL_SOAK_PLAYER");
        if (program.isEmpty())
            program = kelPlayerProcess::Program();
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs the test X server");
        const int minutes = Setting("KEL_SOAK_MINUTES", 6);
        const QString folder = PictureFolder();
        QVERIFY(!folder.isEmpty());

        mPlayer.reset(new kelPlayerProcess(mDir.filePath("home")));
        QVERIFY(mPlayer->Start(program, {"-path", folder}));
        QVERIFY(mPlayer->WaitForOutput("OpenGL Vendor: "));
        QVERIFY(mPlayer->WaitForWindow("kelvora", mWindow));
        QVERIFY(mPlayer->WaitForFullScreen(mWindow));
        QVERIFY(X({"windowfocus", QString::number(mWindow.id)}));
        mClock.start();

        // Warm-up: the thumbnail pass, more full-resolution pictures than the
        // recent list keeps, one short round of every phase, and the memory
        // settled after them.
        mPhase = "warm-up";
        Wait(40000);
        WaitUntilSettled();
        Steps(25);
        Cycle(20000);
        QVERIFY2(Alive(), "the player ended during the warm-up");
        ToWallA();
        WaitUntilSettled();
        const qint64 warmUp = kelRss::Kb(mPlayer->Pid());
        QVERIFY(warmUp > 0);
        qInfo("warm-up done after %.1f min: %lld kB", mClock.elapsed() / 60000.0, warmUp);

        mSampling = true;
        mNextSampleMs = mClock.elapsed();
        const qint64 end = mClock.elapsed() + qint64(minutes) * 60000;
        // Phases of a minute each; the last cycle may be cut short.
        while (mClock.elapsed() < end && Alive())
            Cycle(int(qMin<qint64>(60000, (end - mClock.elapsed()) / 4 + 1)));
        mSampling = false;
        QVERIFY2(Alive(), "the player ended during the soak");

        const QString report = qEnvironmentVariable("KEL_SOAK_REPORT");
        if (!report.isEmpty()) {
            QFile out(report);
            if (out.open(QIODevice::WriteOnly | QIODevice::Text)) {
                out.write(QString("# warm-up %1 kB\n").arg(warmUp).toUtf8());
                for (const Sample& s : mSamples)
                    out.write(QString("%1,%2,%3\n").arg(s.minutes * 60, 0, 'f', 1).arg(s.rssKb).arg(s.phase).toUtf8());
            }
        }

        QVERIFY(mSamples.size() >= 10);
        qint64 highest = 0;
        for (const Sample& s : mSamples)
            highest = qMax(highest, s.rssKb);
        const bool longForm = minutes >= 20;
        const double slopeLimit = longForm ? 50 : 1024;
        QList<Sample> window;
        const double from = longForm ? mSamples.last().minutes - 10 : 0;
        for (const Sample& s : mSamples)
            if (s.minutes >= from)
                window.append(s);
        const double slope = kelRss::SlopeKbPerMinute(window);
        qInfo("warm-up %lld kB, highest %lld kB (+%lld kB), last %lld kB, slope %.1f kB/min over the last %.1f min "
              "(limit %.0f)",
              warmUp, highest, highest - warmUp, mSamples.last().rssKb, slope,
              window.last().minutes - window.first().minutes, slopeLimit);
        QVERIFY2(
            highest <= warmUp + 20 * 1024,
            qPrintable(
                QString("resident memory rose to %1 kB, %2 kB above the warm-up").arg(highest).arg(highest - warmUp)));
        QVERIFY2(slope <= slopeLimit, qPrintable(QString("resident memory grows by %1 kB/min").arg(slope, 0, 'f', 1)));
        // Films played to their end (a folder of the caller's may have none).
        if (qEnvironmentVariableIsEmpty("KEL_SOAK_FOLDER"))
            QVERIFY2(mPlayer->Output().count(QRegularExpression("Video of item \\d+ ended")) >= 2, "no film played to its end");

        // Escape leaves wall B, and in wall A ends the player.
        for (int i = 0; i < 10 && Alive(); ++i) {
            ToWallA();
            Key("Escape");
            Wait(3000);
        }
        int exitCode = -100;
        QVERIFY(mPlayer->WaitForExit(exitCode));
        QCOMPARE(exitCode, 0);
    }
};

int main(int argc, char* argv[])
{
    // The one test function runs longer than QtTest's watchdog allows by default.
    const int minutes = qEnvironmentVariableIntValue("KEL_SOAK_MINUTES");
    qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number((qMax(minutes, 6) + 30) * 60000));
    QApplication app(argc, argv);
    tst_Soak test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_soak.moc"
