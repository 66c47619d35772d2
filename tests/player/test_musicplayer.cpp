#include <QtTest>
#include <QFile>
#include <QtEndian>
#include <cmath>
#include <phonon/MediaObject>

#include "kelbuildprofile.h"
#include "kelmusicplayer.h"

namespace {

// A mono 16-bit PCM WAV file with a sine tone.
QByteArray Wav(double seconds, double frequency)
{
    const int rate = 22050;
    const int samples = int(seconds * rate);
    QByteArray pcm(samples * 2, 0);
    for (int i = 0; i < samples; ++i) {
        const qint16 v = qint16(8000 * std::sin(2 * M_PI * frequency * i / rate));
        qToLittleEndian(v, reinterpret_cast<uchar*>(pcm.data()) + 2 * i);
    }
    auto le32 = [](quint32 v) {
        QByteArray b(4, 0);
        qToLittleEndian(v, reinterpret_cast<uchar*>(b.data()));
        return b;
    };
    auto le16 = [](quint16 v) {
        QByteArray b(2, 0);
        qToLittleEndian(v, reinterpret_cast<uchar*>(b.data()));
        return b;
    };
    QByteArray wav("RIFF");
    wav += le32(quint32(36 + pcm.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(rate) +
           le32(rate * 2) + le16(2) + le16(16) + "data" + le32(quint32(pcm.size())) + pcm;
    return wav;
}

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Records which playlist entry becomes current, by file name.
class kelSourceTrace : public QObject
{
public:
    explicit kelSourceTrace(kelMusicPlayer& player)
    {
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
        mHome = QDir::currentPath();
        QVERIFY2(!qEnvironmentVariableIsEmpty("PULSE_SERVER"), "run under scripts/testenv.sh (sound server)");
        QVERIFY(Write("one.wav", Wav(0.7, 440)));
        QVERIFY(Write("two.wav", Wav(0.7, 550)));
        QVERIFY(Write("three.wav", Wav(0.7, 660)));
        QVERIFY(Write("broken.mp3", "This is no music at all.\n"));
    }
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
        QVERIFY(player.Stop());
    }

    void threeFilesLoopInOrder()
    {
        kelMusicPlayer player;
        player.SetMusicFileList({"one.wav", "two.wav", "three.wav"});
        kelSourceTrace trace(player);
        QVERIFY(player.Start());
        QVERIFY(player.HasAudioOutput());
        QTRY_VERIFY_WITH_TIMEOUT(trace.mNames.size() >= 6, 60000);
        QCOMPARE(trace.mNames.mid(0, 6),
                 QStringList({"one.wav", "two.wav", "three.wav", "one.wav", "two.wav", "three.wav"}));
        // Stop leaves the music on: the loop goes on round.
        QVERIFY(player.Stop());
        QTRY_VERIFY_WITH_TIMEOUT(trace.mNames.size() >= 8, 60000);
        QCOMPARE(trace.mNames.mid(6, 2), QStringList({"one.wav", "two.wav"}));
    }

    void oneFileRepeats()
    {
        kelMusicPlayer player;
        player.SetMusicFileList({"two.wav"});
        kelSourceTrace trace(player);
        QVERIFY(player.Start());
        QTRY_VERIFY_WITH_TIMEOUT(trace.mNames.size() >= 3, 60000);
        QCOMPARE(trace.mNames.mid(0, 3), QStringList({"two.wav", "two.wav", "two.wav"}));
    }

    void relativeNamesFromTheWorkingFolder()
    {
        QVERIFY(QDir().mkpath("music"));
        QVERIFY(Write("music/tune.wav", Wav(0.3, 330)));
        QVERIFY(QDir::setCurrent("music"));
        kelMusicPlayer player;
        player.SetMusicFileList({"tune.wav", "", "../one.wav"});
        const auto sources = player.GetMusicSourceList();
        QCOMPARE(sources.size(), 3);
        QCOMPARE(sources[0].url(), QUrl::fromLocalFile(mHome + "/music/tune.wav"));
        QVERIFY(sources[1].url().toLocalFile().isEmpty());
        QCOMPARE(sources[1].type(), Phonon::MediaSource::Url);
        QCOMPARE(QFileInfo(sources[2].url().toLocalFile()).canonicalFilePath(),
                 QFileInfo(mHome + "/one.wav").canonicalFilePath());
    }

    void badEntriesDoNotStopTheLoop_data()
    {
        QTest::addColumn<QStringList>("names");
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
        // Whatever the framework makes of the bad entry, the good files keep
        // coming round, and the player object stays usable.
        QTRY_VERIFY_WITH_TIMEOUT(trace.mNames.count("three.wav") >= 2, 60000);
        QVERIFY(player.Stop());
    }

    void onlyBadEntries()
    {
        kelMusicPlayer player;
        player.SetMusicFileList({"missing.wav", "", "broken.mp3"});
        QVERIFY(player.Start());
        QTRY_VERIFY_WITH_TIMEOUT(player.GetMediaObject()->state() != Phonon::LoadingState, 30000);
        QTest::qWait(1500);
        QVERIFY(player.Stop());
        player.CircleMode();
    }

    void windowsBuildStartsLater()
    {
        kelBuildProfile::SetCurrentForTest(&kelBuildProfile::Windows());
        kelMusicPlayer player;
        player.SetMusicFileList({"one.wav"});
        QVERIFY(player.Start());
        QVERIFY(!player.HasAudioOutput());
        QCOMPARE(player.GetMediaObject()->state(), Phonon::LoadingState);
        QTRY_VERIFY_WITH_TIMEOUT(player.HasAudioOutput(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(player.GetMediaObject()->state(), Phonon::PlayingState, 30000);

        kelMusicPlayer empty;
        QVERIFY(!empty.Start());
    }

    void windowsBuildClosedBeforeTheMusic()
    {
        kelBuildProfile::SetCurrentForTest(&kelBuildProfile::Windows());
        auto* player = new kelMusicPlayer;
        player->SetMusicFileList({"one.wav"});
        QVERIFY(player->Start());
        delete player; // the wall closes within the delay: the timer goes with the player
        QTest::qWait(3500);
    }
};

QTEST_MAIN(tst_MusicPlayer)
#include "test_musicplayer.moc"
