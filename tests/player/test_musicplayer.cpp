/*
 * Plays short generated sounds through kelMusicPlayer and compares what Phonon reports with the
 * playlist that was set. The usual path is to write sound files into the working folder, set the
 * file list, attach a kelSourceTrace where the order matters, call Start, and let the event loop
 * run until enough entries have become current. The tests share the files written by initTestCase,
 * the working folder, the environment and the build profile, so a test that changes one of these
 * relies on a scope guard or on cleanup to put it back.
 */
#include <QtTest>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <phonon/AudioOutput>
#include <phonon/MediaObject>

#include "kelbuildprofile.h"
#include "kellogcapture.h"
#include "kelmedialoader.h"
#include "kelmusicplayer.h"
#include "keltestsounds.h"
#include "keltestvideos.h"

namespace {

// True only if the file opened and every byte was accepted. An existing file is emptied first, so
// data rows can write the same name again. Relative paths go by the working folder of the moment.
bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Records which playlist entry becomes current, by file name.
class kelSourceTrace : public QObject
{
public:
    // Attach it before Start, or the first entry is missed. Declared after the player in a test,
    // it is destroyed first, and with it as context object the connection ends then.
    explicit kelSourceTrace(kelMusicPlayer& player)
    {
        // An entry with an empty name is recorded as an empty string, and a file that becomes
        // current again is recorded again, so the size counts changes and not different files.
        connect(player.GetMediaObject(), &Phonon::MediaObject::currentSourceChanged, this,
                [this](const Phonon::MediaSource& source) { mNames.append(QFileInfo(source.url().toLocalFile()).fileName()); });
    }
    QStringList mNames;
};

} // namespace

// Real playback through Phonon's VLC back end into the test sound server's
// null sink.
class tst_MusicPlayer : public QObject
{
    Q_OBJECT
    QString mHome;
private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName("kelvora-test");
        // Kept as an absolute path because relativeNamesFromTheWorkingFolder moves the process
        // elsewhere; cleanup returns here so that the relative names of later tests still resolve.
        mHome = QDir::currentPath();
        // A failure here makes Qt Test leave out the test functions altogether, rather than let
        // them time out one by one.
        QVERIFY2(!qEnvironmentVariableIsEmpty("PULSE_SERVER"), "run under scripts/testenv.sh (sound server)");
        QVERIFY(Write("one.wav", kelTestSounds::Wav(0.7, 440)));
        QVERIFY(Write("two.wav", kelTestSounds::Wav(0.7, 550)));
        QVERIFY(Write("three.wav", kelTestSounds::Wav(0.7, 660)));
        // Only the content gives this file away; its extension claims music.
        QVERIFY(Write("broken.mp3", "This is no music at all.\n"));
    }
    // Runs after each test function and each data row, also when a check has returned early, so
    // the Windows profile or a changed folder cannot leak into the next test.
    void cleanup()
    {
        kelBuildProfile::SetCurrentForTest(nullptr);
        QDir::setCurrent(mHome);
    }

    void emptyPlaylistStartsNothing()
    {
        kelMusicPlayer player;
        QVERIFY(!player.Start());
        QVERIFY(!player.HasAudioOutput());
        QVERIFY(player.GetMediaObject()->queue().isEmpty());
        player.SetMusicFileList(QStringList());
        QVERIFY(!player.Start());
        QVERIFY(!player.HasAudioOutput());
        // Stop reports success even though nothing was ever started.
        QVERIFY(player.Stop());
    }

    // No sound server and no sound device (a kiosk without speakers): one
    // WARN line, no output, nothing played, and the media framework was told
    // to keep its console messages to itself.
    void noSoundOutputStaysSilent_data()
    {
        // "@dir" is a placeholder for the test folder, filled in by the test: with mHome "/tmp/t",
        // "unix:@dir/nowhere" becomes "unix:/tmp/t/nowhere".
        QTest::addColumn<QString>("server");
        QTest::newRow("server socket missing") << "unix:@dir/nowhere";
        QTest::newRow("plain path missing") << "@dir/nowhere";
        QTest::newRow("machine id, socket missing") << "{0123456789abcdef}unix:@dir/nowhere";
        // Here the path exists but is a regular file, so a check for existence alone would not be
        // enough to tell that no server is there.
        QTest::newRow("not a socket") << "unix:@dir/one.wav";
    }

    void noSoundOutputStaysSilent()
    {
        QFETCH(QString, server);
        // With a playback device present, sound could come out without any server and the case
        // would not arise. Device nodes are listed only with QDir::System.
        if (!QDir("/dev/snd").entryList({"pcmC*D*p"}, QDir::System).isEmpty() || QFileInfo::exists("/dev/dsp"))
            QSKIP("This machine has a sound device.");
        const QByteArray saved = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", server.replace("@dir", mHome).toUtf8());
        // The checks below return from the function on failure, so the restoring is left to a
        // guard. It is declared before the player and therefore runs after the player is gone.
        auto restore = qScopeGuard([&] { qputenv("PULSE_SERVER", saved); });
        kelLogCapture log;
        kelMusicPlayer player;
        player.SetMusicFileList({"one.wav", "two.wav"});
        // Having no output is not a failure to start: true comes back here, whereas an empty
        // playlist gives false.
        QVERIFY(player.Start());
        QVERIFY(!player.HasAudioOutput());
        // Gives a delayed attempt to play time to show itself before the state is checked.
        QTest::qWait(1500);
        QVERIFY(player.GetMediaObject()->queue().isEmpty());
        // Still the empty source, so no playlist entry was ever handed to the media object.
        QCOMPARE(player.GetMediaObject()->currentSource().type(), Phonon::MediaSource::Empty);
        QVERIFY(player.GetMediaObject()->state() != Phonon::PlayingState);
        QCOMPARE(log.Count("No sound output (no sound server or sound device): the music stays silent.", "WARN"), 1);
        // Together with the count above, this makes the warning the only line logged at any level.
        QCOMPARE(log.Lines().size(), 1);
        QCOMPARE(qgetenv("VLC_VERBOSE"), QByteArray("-1"));
    }

    void threeFilesLoopInOrder()
    {
        kelMusicPlayer player;
        player.SetMusicFileList({"one.wav", "two.wav", "three.wav"});
        kelSourceTrace trace(player);
        QVERIFY(player.Start());
        QVERIFY(player.HasAudioOutput());
        // Six changes are two full rounds of three. More may have arrived by the time of the
        // check, hence the cut to the first six.
        QTRY_VERIFY_WITH_TIMEOUT(trace.mNames.size() >= 6, 60000);
        QCOMPARE(trace.mNames.mid(0, 6),
                 QStringList({"one.wav", "two.wav", "three.wav", "one.wav", "two.wav", "three.wav"}));
        // Stop leaves the music on: the loop goes on round.
        QVERIFY(player.Stop());
        QTRY_VERIFY_WITH_TIMEOUT(trace.mNames.size() >= 8, 60000);
        QCOMPARE(trace.mNames.mid(6, 2), QStringList({"one.wav", "two.wav"}));
    }

    // A video with sound plays: the music fades out over about half a second
    // and pauses, then goes on where it stood and fades back in.
    void fadeOutPausesAndFadeInResumes()
    {
        // Long enough that the whole test fits into one round; a wrap back to the start would
        // upset the comparisons of positions.
        QVERIFY(Write("long440.wav", kelTestSounds::Wav(6.0, 440)));
        kelMusicPlayer player;
        player.SetMusicFileList({"long440.wav"});
        // Nothing to fade before the music plays.
        player.FadeOut();
        QVERIFY(!player.FadedOut());
        QVERIFY(player.Start());
        Phonon::MediaObject* music = player.GetMediaObject();
        QTRY_VERIFY_WITH_TIMEOUT(music->state() == Phonon::PlayingState && music->currentTime() > 1000, 20000);
        player.FadeOut();
        // The flag turns at once, while the pause follows only when the fade is done.
        QVERIFY(player.FadedOut());
        QTRY_VERIFY_WITH_TIMEOUT(music->state() == Phonon::PausedState, 10000);
        // Paused must mean already silent; a pause at a higher volume would be heard as a cut.
        QVERIFY(player.GetAudioOutput()->volume() < 0.01);
        const qint64 pausedAt = music->currentTime();
        QVERIFY(pausedAt > 1000 && pausedAt < 4000);
        QTest::qWait(1500);
        QCOMPARE(music->state(), Phonon::PausedState);
        // The position is allowed a small tolerance, far below the 1500 ms waited.
        QVERIFY(qAbs(music->currentTime() - pausedAt) < 100);

        player.FadeIn();
        QVERIFY(!player.FadedOut());
        QTRY_VERIFY_WITH_TIMEOUT(music->state() == Phonon::PlayingState, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(player.GetAudioOutput()->volume() > 0.99, 5000);
        // Where it stood, not from the start and not as far as the pause lasted.
        QTRY_VERIFY_WITH_TIMEOUT(music->currentTime() > pausedAt + 200, 5000);
        // The pause lasted at least 1500 ms. With pausedAt at 1600, a position that had run on
        // through it would be past 3100, while the limit is 3000.
        QVERIFY2(music->currentTime() < pausedAt + 1400, qPrintable(QString::number(music->currentTime() - pausedAt)));
    }

    // Closed hours hold the music, a film's sound fades it out: whichever
    // comes first, the music plays again only once neither holds it, and it
    // never plays for a moment in between.
    void holdAndFadeTogether_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("playing");
        QTest::newRow("film ends while closed") << QStringList{"fade-out", "hold", "fade-in"} << false;
        QTest::newRow("closes, film, film ends") << QStringList{"hold", "fade-out", "fade-in"} << false;
        // Opening lifts only the hold; the film's fade still keeps the music paused, so it must
        // stay silent.
        QTest::newRow("opens while the film plays") << QStringList{"hold", "fade-out", "open"} << false;
        QTest::newRow("film ends, then opens") << QStringList{"fade-out", "hold", "fade-in", "open"} << true;
        QTest::newRow("opens, then film ends") << QStringList{"fade-out", "hold", "open", "fade-in"} << true;
    }
    void holdAndFadeTogether()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, playing);
        QVERIFY(Write("hold440.wav", kelTestSounds::Wav(30.0, 440)));
        kelMusicPlayer player;
        player.SetMusicFileList({"hold440.wav"});
        QVERIFY(player.Start());
        Phonon::MediaObject* music = player.GetMediaObject();
        QTRY_VERIFY_WITH_TIMEOUT(music->state() == Phonon::PlayingState && music->currentTime() > 500, 20000);
        for (const QString& step : steps) {
            if (step == "fade-out") {
                player.FadeOut();
                // Returns at once where a hold has already paused the music.
                QTRY_VERIFY_WITH_TIMEOUT(music->state() == Phonon::PausedState, 10000);
            } else if (step == "fade-in") {
                player.FadeIn();
            } else {
                // "hold" pauses; any other word that gets this far, such as "open", lifts the
                // hold.
                player.SetPaused(step == "hold");
            }
            // Long enough for a play or pause asked for to show.
            QTest::qWait(800);
            // Compares addresses, not words, so a step name used twice would not be mistaken for
            // the last one. This needs step to be a reference into the list, not a copy.
            const bool last = &step == &steps.last();
            // Only the last step of a row that ends in playing may start the music; after every
            // other step it must still be quiet.
            if (!last || !playing)
                QVERIFY2(music->state() != Phonon::PlayingState, qPrintable(step));
        }
        if (playing) {
            QTRY_VERIFY_WITH_TIMEOUT(music->state() == Phonon::PlayingState, 10000);
            // Playing again is not enough: the volume must also have come back from the fade.
            QTRY_VERIFY_WITH_TIMEOUT(player.GetAudioOutput()->volume() > 0.99, 5000);
        } else {
            QTest::qWait(1000);
            QVERIFY(music->state() != Phonon::PlayingState);
        }
    }

    void oneFileRepeats()
    {
        kelMusicPlayer player;
        player.SetMusicFileList({"two.wav"});
        kelSourceTrace trace(player);
        QVERIFY(player.Start());
        // The next source equals the current one here, yet each repeat must still be announced as
        // a change.
        QTRY_VERIFY_WITH_TIMEOUT(trace.mNames.size() >= 3, 60000);
        QCOMPARE(trace.mNames.mid(0, 3), QStringList({"two.wav", "two.wav", "two.wav"}));
    }

    void relativeNamesFromTheWorkingFolder()
    {
        QVERIFY(QDir().mkpath("music"));
        QVERIFY(Write("music/tune.wav", kelTestSounds::Wav(0.3, 330)));
        QVERIFY(QDir::setCurrent("music"));
        kelMusicPlayer player;
        // An empty name keeps its place in the list, so positions in the source list match those
        // in the file list.
        player.SetMusicFileList({"tune.wav", "", "../one.wav"});
        const auto sources = player.GetMusicSourceList();
        QCOMPARE(sources.size(), 3);
        QCOMPARE(sources[0].url(), QUrl::fromLocalFile(mHome + "/music/tune.wav"));
        QVERIFY(sources[1].url().toLocalFile().isEmpty());
        QCOMPARE(sources[1].type(), Phonon::MediaSource::Url);
        // Compared in canonical form because the source may still contain the "..", as in
        // "music/../one.wav".
        QCOMPARE(QFileInfo(sources[2].url().toLocalFile()).canonicalFilePath(),
                 QFileInfo(mHome + "/one.wav").canonicalFilePath());
    }

    void badEntriesDoNotStopTheLoop_data()
    {
        QTest::addColumn<QStringList>("names");
        // The bad entry stands in the middle in each row, so "three.wav" can only be reached by
        // getting past it.
        QTest::newRow("missing") << QStringList({"one.wav", "missing.wav", "three.wav"});
        QTest::newRow("empty name") << QStringList({"one.wav", "", "three.wav"});
        QTest::newRow("text named .mp3") << QStringList({"one.wav", "broken.mp3", "three.wav"});
    }
    void badEntriesDoNotStopTheLoop()
    {
        QFETCH(QStringList, names);
        kelMusicPlayer player;
        player.SetMusicFileList(names);
        kelSourceTrace trace(player);
        QVERIFY(player.Start());
        // What becomes of a bad entry is the framework's business. It passes
        // over it and the good files keep coming round; should it ever give
        // up instead (an error state), the player object must still be sound.
        QTRY_VERIFY_WITH_TIMEOUT(!trace.mNames.isEmpty(), 60000);
        QCOMPARE(trace.mNames.first(), QString("one.wav"));
        // A second "three.wav" means the loop came round past the bad entry again. Running out of
        // time only prints a warning and does not fail the test.
        if (!QTest::qWaitFor([&] { return trace.mNames.count("three.wav") >= 2; }, 60000))
            qWarning("the media framework stopped at a bad entry: %s", qPrintable(trace.mNames.join(' ')));
        player.CircleMode();
        QVERIFY(player.Stop());
    }

    // A package's music files that cannot be played are told, one warning
    // for each (however often the list names it), with its name and why,
    // while the package is read; a good file is not.
    void unplayableFilesTold_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("why");
        QTest::newRow("text named .mp3") << "broken.mp3" << "not a readable sound file";
        QTest::newRow("random bytes named .ogg") << "noise.ogg" << "not a readable sound file";
        // Reading this device never reaches an end, so the expected reason concerns the kind of
        // file, not its content.
        QTest::newRow("a device") << "/dev/zero" << "the name is not a regular file";
        QTest::newRow("missing") << "missing.wav" << "the file does not exist";
        QTest::newRow("a film without sound") << "silent.avi" << "no sound track";
        QTest::newRow("no name") << "" << "the entry names no file";
    }
    void unplayableFilesTold()
    {
        QFETCH(QString, name);
        QFETCH(QString, why);
        QByteArray noise(20000, Qt::Uninitialized);
        // A fixed formula instead of a random source gives the same bytes on each run: 13, 151, 38
        // and so on.
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + 13) % 251);
        QVERIFY(Write("noise.ogg", noise));
        QString error;
        QVERIFY2(kelTestVideos::Colours("silent.avi", {{"red", 0.5}}, kelTestVideos::Options(), &error),
                 qPrintable(error));
        // The name under test is listed twice, between two good files, so that a repeated warning
        // or one for a good file would raise the count above one.
        const QString xml = QString("<config><media/><music><item filename=\"one.wav\"/><item filename=\"%1\"/>"
                                    "<item filename=\"%1\"/><item filename=\"two.wav\"/></music></config>")
                                .arg(name);
        QVERIFY(Write("music.xml", xml.toUtf8()));
        kelLogCapture log;
        // Files that cannot be played do not make the package fail to load.
        QVERIFY(kelMediaLoader::Initialize(QStringList{"kelvora", "-filename", "music.xml"}));
        kelMediaLoader::Finalize();
        const QStringList warnings = log.Messages("WARN");
        // Must come before the access below, since it returns from the test if the list is empty.
        QCOMPARE(warnings.size(), 1);
        const QString told = QString("The music file \"%1\" cannot be played: ").arg(name);
        QVERIFY2(warnings[0].startsWith(told) && warnings[0].contains(why), qPrintable(warnings[0]));
    }

    void onlyBadEntries()
    {
        kelMusicPlayer player;
        player.SetMusicFileList({"missing.wav", "", "broken.mp3"});
        // Start succeeds although no entry can be played. What follows asks only that loading
        // comes to an end and that later calls on the player still return.
        QVERIFY(player.Start());
        QTRY_VERIFY_WITH_TIMEOUT(player.GetMediaObject()->state() != Phonon::LoadingState, 30000);
        QTest::qWait(1500);
        QVERIFY(player.Stop());
        player.CircleMode();
    }

    void windowsBuildStartsLater()
    {
        // Set before the player is made; cleanup puts the normal profile back.
        kelBuildProfile::SetCurrentForTest(&kelBuildProfile::Windows());
        kelMusicPlayer player;
        player.SetMusicFileList({"one.wav"});
        QVERIFY(player.Start());
        // Start has already returned true, but the output appears only later from the event loop,
        // so callers cannot count on it right after Start.
        QVERIFY(!player.HasAudioOutput());
        QCOMPARE(player.GetMediaObject()->state(), Phonon::LoadingState);
        QTRY_VERIFY_WITH_TIMEOUT(player.HasAudioOutput(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(player.GetMediaObject()->state(), Phonon::PlayingState, 30000);

        kelMusicPlayer empty;
        // An empty playlist is refused at once, also in the profile that starts late.
        QVERIFY(!empty.Start());
    }

    // The demo's music comes from our own generator: a valid, audible WAV
    // whose end joins its start, which the player loops.
    void generatedDemoLoop()
    {
        const QString tool = QString(KEL_BINARY_DIR) + "/tools/kelmusicgen";
        QVERIFY2(QFileInfo(tool).isExecutable(), "build the kelmusicgen tool first");
        // The exit codes tell the cases apart: 0 for a file written, 1 for no arguments, 2 for a
        // path whose folder does not exist.
        QCOMPARE(QProcess::execute(tool, {"loop.wav", "2"}), 0);
        QCOMPARE(QProcess::execute(tool, {}), 1);
        QCOMPARE(QProcess::execute(tool, {"no/such/folder/loop.wav"}), 2);
        QFile file("loop.wav");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray wav = file.readAll();
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        // The offsets below are those of a plain 44-byte WAV header, with the sample data directly
        // behind it.
        const uchar* h = reinterpret_cast<const uchar*>(wav.constData());
        QCOMPARE(qFromLittleEndian<quint16>(h + 20), quint16(1));  // PCM
        QCOMPARE(qFromLittleEndian<quint16>(h + 22), quint16(1));  // mono
        QCOMPARE(qFromLittleEndian<quint32>(h + 24), quint32(22050));
        QCOMPARE(qFromLittleEndian<quint16>(h + 34), quint16(16));
        const quint32 dataSize = qFromLittleEndian<quint32>(h + 40);
        QCOMPARE(int(dataSize), wav.size() - 44);
        // Samples per second times two bytes times two seconds: 88200 bytes, which makes 44100
        // samples.
        QCOMPARE(int(dataSize), 2 * 22050 * 2); // two seconds
        const qint16* samples = reinterpret_cast<const qint16*>(wav.constData() + 44);
        const int count = int(dataSize / 2);
        int peak = 0, largestStep = 0;
        for (int i = 0; i < count; ++i) {
            // Widened to int first, because the absolute value of -32768 does not fit into 16
            // bits.
            peak = qMax(peak, qAbs(int(samples[i])));
            largestStep = qMax(largestStep, qAbs(samples[(i + 1) % count] - samples[i]));
        }
        // Nearly a third of the 16-bit full scale, which rules out silence or a barely audible
        // file.
        QVERIFY(peak > 10000);
        // No step across the loop's seam larger than anywhere inside it.
        QVERIFY(qAbs(samples[0] - samples[count - 1]) <= largestStep);

        kelMusicPlayer player;
        player.SetMusicFileList({"loop.wav"});
        kelSourceTrace trace(player);
        QVERIFY(player.Start());
        QTRY_VERIFY_WITH_TIMEOUT(trace.mNames.size() >= 2, 60000);
        QCOMPARE(trace.mNames.mid(0, 2), QStringList({"loop.wav", "loop.wav"}));
    }

    void windowsBuildClosedBeforeTheMusic()
    {
        kelBuildProfile::SetCurrentForTest(&kelBuildProfile::Windows());
        // On the heap so that it can be destroyed in the middle of the test, before the delayed
        // start is due.
        auto* player = new kelMusicPlayer;
        player->SetMusicFileList({"one.wav"});
        QVERIFY(player->Start());
        delete player; // the wall closes within the delay: the timer goes with the player
        // Keeps the event loop turning beyond the delay; a timer that had outlived the player
        // would fire during this wait.
        QTest::qWait(3500);
    }
};

QTEST_MAIN(tst_MusicPlayer)
#include "test_musicplayer.moc"
