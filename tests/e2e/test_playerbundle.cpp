// The player's folder (bin/linux, what every Linux package ships) carries the libraries and plugins
// it needs: the running player takes each of them from there, never a system copy, and loads every
// file the folder ships. The wall shows JPEG, GIF and PNG pictures and a film (read by the folder's
// FFmpeg), and the music reaches the sound server through the folder's own media back end.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include "kelplayerprocess.h"
#include "keltestencoders.h"
#include "keltestpictures.h"
#include "keltestsounds.h"
#include "keltestvideos.h"

namespace {

const QString KFolder = QStringLiteral(KEL_BINARY_DIR "/bin/linux/");

// The shared objects the process has mapped, by path.
QSet<QString> MappedLibraries(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    QSet<QString> paths;
    if (!maps.open(QIODevice::ReadOnly))
        return paths;
    const QRegularExpression library(QStringLiteral("(/\\S+\\.so[^\\s/]*)$"));
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QRegularExpressionMatch match = library.match(QString::fromUtf8(line));
        if (match.hasMatch())
            paths << QFileInfo(match.captured(1)).absoluteFilePath();
    }
    return paths;
}

// The soname-like stem: "libQt5Core.so.5.15.8" -> "libQt5Core.so".
QString Stem(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.left(name.indexOf(QLatin1String(".so")) + 3);
}

QString Pactl(const QStringList& arguments)
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), arguments);
    if (!pactl.waitForFinished(10000))
        return QString();
    return QString::fromUtf8(pactl.readAllStandardOutput());
}

} // namespace

class tst_PlayerBundle : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;

private slots:
    void initTestCase()
    {
        QVERIFY(QFileInfo(kelPlayerProcess::Program()).isExecutable());
        if (!QFileInfo::exists(KFolder + QStringLiteral("qt.conf")))
            QSKIP("The player's libraries are not beside it (configured with -DKEL_BUNDLE_RUNTIME=OFF).");
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs the test X server");
    }

    void everythingComesFromTheFolderAndIsUsed()
    {
        const QString package = mDir.filePath(QStringLiteral("package"));
        QVERIFY(QDir().mkpath(package));
        QImage green(320, 240, QImage::Format_RGB32);
        green.fill(Qt::green);
        QVERIFY(green.save(package + QStringLiteral("/a.png")));
        QVERIFY(kelTestPictures::WriteFile(package + QStringLiteral("/b.jpg"), kelTestPictures::Jpeg(green)));
        QVERIFY(kelTestPictures::WriteFile(package + QStringLiteral("/c.gif"),
                                           kelTestPictures::AnimatedGif(QSize(320, 240))));
        QVERIFY(kelTestPictures::WriteFile(package + QStringLiteral("/tune.wav"), kelTestSounds::Wav(30, 440)));
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config>\r\n<parameter/>\r\n<media>\r\n"
                         "<item caption=\"png\" filename=\"a.png\"/>\r\n"
                         "<item caption=\"jpeg\" filename=\"b.jpg\"/>\r\n"
                         "<item caption=\"gif\" filename=\"c.gif\"/>\r\n";
        // Every other picture type the folder carries a reader for.
        for (const QString& format : kelTestEncoders::Formats()) {
            QString error;
            const QByteArray bytes = kelTestEncoders::Encode(green, format, &error);
            QVERIFY2(!bytes.isEmpty(), qPrintable(error));
            const QString name = QStringLiteral("d.") + kelTestEncoders::Extension(format);
            QVERIFY(kelTestPictures::WriteFile(package + QLatin1Char('/') + name, bytes));
            xml += "<item caption=\"" + format.toUtf8() + "\" filename=\"" + name.toUtf8() + "\"/>\r\n";
        }
        // A film as a phone records it (H.264 and AAC in MP4).
        kelTestVideos::Options options;
        options.tone = true;
        QString error;
        QVERIFY2(kelTestVideos::Colours(package + QStringLiteral("/e.mp4"), {{QStringLiteral("lime"), 3.0}}, options, &error),
                 qPrintable(error));
        xml += "<item caption=\"film\" filename=\"e.mp4\"/>\r\n";
        xml += "</media>\r\n<music>\r\n<item filename=\"tune.wav\"/>\r\n</music>\r\n</config>\r\n";
        QVERIFY(kelTestPictures::WriteFile(package + QStringLiteral("/default.xml"), xml));

        kelPlayerProcess player(mDir.filePath(QStringLiteral("home")));
        player.SetWorkingDirectory(package);
        // Nothing from outside points the player at other copies.
        for (const char* name : {"LD_LIBRARY_PATH", "QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH", "VLC_PLUGIN_PATH"})
            player.SetEnvironment(QString::fromLatin1(name), QString());
        QVERIFY2(
            player.Start({QStringLiteral("-filename"), QStringLiteral("default.xml"), QStringLiteral("-nofullscreen")}),
            qPrintable(player.Errors()));
        QVERIFY2(player.WaitForOutput(QStringLiteral("Wall of %1 items").arg(4 + kelTestEncoders::Formats().size())),
                 qPrintable(player.Output() + player.Errors()));
        kelPlayerProcess::Window window;
        QVERIFY(player.WaitForWindow(QStringLiteral("kelvora"), window));

        const bool sound = !qEnvironmentVariableIsEmpty("PULSE_SERVER");
        if (sound) {
            QTRY_VERIFY2_WITH_TIMEOUT(
                Pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")})
                    .contains(QStringLiteral("application.process.id = \"%1\"").arg(player.Pid())),
                qPrintable(Pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")})), 30000);
        }
        QTest::qWait(2000);
        const QSet<QString> mapped = MappedLibraries(player.Pid());
        QVERIFY(player.Signal(SIGTERM));
        int code = 1;
        QVERIFY(player.WaitForExit(code));
        QCOMPARE(code, 0);
        QVERIFY2(!player.Output().contains(QStringLiteral("ERROR")), qPrintable(player.Output()));
        QVERIFY2(!player.Output().contains(QStringLiteral("Error when load image")), qPrintable(player.Output()));

        const QString folder = QFileInfo(KFolder).canonicalFilePath() + QLatin1Char('/');
        QSet<QString> shipped;
        QSet<QString> shippedStems;
        QDirIterator files(folder + QStringLiteral("lib"), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = QFileInfo(files.next()).absoluteFilePath();
            // The folder's C++ runtime is loaded only where the system's is older than the player's.
            if (file.startsWith(folder + QStringLiteral("lib/cxx/")))
                continue;
            // What the folder takes from the host, read by the launcher.
            if (file == folder + QStringLiteral("lib/host-libraries"))
                continue;
            shipped << file;
            shippedStems << Stem(file);
        }
        QVERIFY(shipped.size() > 20);
        for (const QString& path : mapped) {
            if (path.startsWith(folder))
                continue;
            // A library or plugin of the kinds the folder ships is never taken from the system.
            QVERIFY2(!shippedStems.contains(Stem(path)), qPrintable(path));
            for (const char* part : {"/qt5/plugins/", "/vlc/", "Qt5", "phonon", "log4cxx", "libapr", "GLEW", "libGLU",
                                     "icu", "libavformat", "libavcodec", "libavutil", "libswscale", "libswresample"})
                QVERIFY2(!path.contains(QLatin1String(part)), qPrintable(path));
        }
        // The film was read by the folder's own FFmpeg.
        QVERIFY(mapped.contains(folder + QStringLiteral("lib/libavcodec.so.59")));
        // The reading-only FFmpeg (when the folder was made with it) brings none of the outside libraries
        // Debian's needs: encoders, disc and network readers, hardware decoding.
        if (QString::fromUtf8(KEL_FOLDER_FFMPEG).isEmpty()) {
            qInfo("The folder carries Debian's FFmpeg: its outside libraries are not checked.");
        } else {
            for (const char* part : {"libx264", "libvpx", "libxvidcore", "libbluray", "libgme",
                                     "libopenmpt", "libssh", "libzmq", "libsrt", "libva", "libvdpau", "libOpenCL",
                                     "libzvbi", "libcodec2", "libchromaprint", "librabbitmq", "libmfx"}) {
                for (const QString& file : shipped)
                    QVERIFY2(!QFileInfo(file).fileName().startsWith(QLatin1String(part)), qPrintable(file));
            }
        }
        // The folder ships nothing that the player does not load (music to the sound server: each
        // output and every decoder is opened while the media framework takes stock of its plugins).
        if (sound) {
            for (const QString& file : shipped)
                QVERIFY2(mapped.contains(file), qPrintable(QStringLiteral("shipped but not loaded: ") + file));
        }
    }
};

QTEST_MAIN(tst_PlayerBundle)
#include "test_playerbundle.moc"
