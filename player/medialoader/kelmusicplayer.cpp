#include "kelmusicplayer.h"

#include <QLibraryInfo>
#include <QPluginLoader>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <phonon/AudioOutput>
#include <phonon/MediaObject>

#include "kelmusicfade.h"

#ifdef KEL_SYSTEM_QT_PLUGINS
// The media framework's own entry for the back end of the process (its private factory; the package
// ships the framework library it was built with).
namespace Phonon {
class PlatformPlugin;
namespace Factory {
PlatformPlugin* platformPlugin();
QObject* backend(bool createWhenNull);
void setBackend(QObject* backEnd);
} // namespace Factory
} // namespace Phonon
#endif

#ifndef Q_OS_WIN
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

// Names are used as written: absolute, or relative to the working folder.
// An empty name stays in the list as a file that names nothing: the media
// framework passes over it like a missing file. (An empty source would end
// the queue there, and with it the loop.)
Phonon::MediaSource SourceForName(const QString& name)
{
    if (name.isEmpty())
        return Phonon::MediaSource(QUrl("file:"));
    return Phonon::MediaSource(QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath()));
}

#ifndef Q_OS_WIN
// Whether a unix socket of a sound server takes connections.
bool SocketAnswers(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    if (name.isEmpty() || size_t(name.size()) >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return ok;
}

// The servers that PulseAudio clients (and PipeWire's stand-in) try: those
// named in PULSE_SERVER, else the user's and the system's default sockets. A
// server on another machine is taken as reachable without asking it, so the
// start never waits on a network.
bool SoundServerReachable()
{
    const QString named = qEnvironmentVariable("PULSE_SERVER");
    if (named.trimmed().isEmpty()) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        return (!runtime.isEmpty() && SocketAnswers(runtime + "/pulse/native")) || SocketAnswers("/run/pulse/native") ||
               SocketAnswers("/var/run/pulse/native");
    }
    for (QString server : named.split(' ', Qt::SkipEmptyParts)) {
        if (server.startsWith('{'))
            server = server.mid(server.indexOf('}') + 1); // "{machine id}address"
        if (server.startsWith("unix:"))
            server = server.mid(5);
        if (!server.startsWith('/'))
            return true;
        if (SocketAnswers(server))
            return true;
    }
    return false;
}

// A sound device that the media framework can open without a server.
bool SoundDevicePresent()
{
    const QStringList playback = QDir("/dev/snd").entryList({"pcmC*D*p"}, QDir::System);
    return !playback.isEmpty() || QFileInfo::exists("/dev/dsp");
}
#endif

// No sound server and no sound device is an ordinary situation (a kiosk
// without speakers, a service). The media framework would then fail to open
// its output for every file, hundreds of times a second around the loop.
bool SoundOutputAvailable()
{
#ifdef Q_OS_WIN
    return true;
#else
    return SoundServerReachable() || SoundDevicePresent();
#endif
}

// The media framework writes its own messages straight to the console; ours
// go to the log. Set before its back end starts (it reads this once); a value
// set from outside, for looking into a sound problem, is kept.
void QuietMediaFramework()
{
    if (!qEnvironmentVariableIsSet("VLC_VERBOSE"))
        qputenv("VLC_VERBOSE", "-1");
}

// A package carries its own media back end under "lib/plugins" (its qt.conf names that folder).
// Left to itself, the media framework puts the system's plugin folder it was built for in front of
// every other when it looks for a back end, so a machine with a back end of its own would mix that
// with the package's libraries. Where Qt's plugin folder is not the system's, the package's back end
// is loaded here and handed over before the first media object asks for one.
void UseOwnBackEnd()
{
#ifdef KEL_SYSTEM_QT_PLUGINS
    const QString own = QLibraryInfo::location(QLibraryInfo::PluginsPath);
    if (Phonon::Factory::backend(false) || QDir(own).canonicalPath() == QDir(KEL_SYSTEM_QT_PLUGINS).canonicalPath())
        return;
    const QFileInfoList backEnds =
        QDir(own + QStringLiteral("/phonon4qt5_backend")).entryInfoList({QStringLiteral("*.so")}, QDir::Files);
    for (const QFileInfo& file : backEnds) {
        QPluginLoader loader(file.absoluteFilePath());
        if (QObject* backEnd = loader.instance()) {
            Phonon::Factory::setBackend(backEnd);
            return;
        }
        LOG4CXX_WARN(
            kelMusicPlayer::ClassLogger(),
            kelLog::Text(
                QString("Cannot load the media back end %1: %2").arg(file.absoluteFilePath(), loader.errorString())));
    }
#endif
}

// The media framework also adds the system's plugin folder to Qt's library paths while it sets up,
// after which Qt would take picture-format plugins from there too. A package keeps to its own.
void KeepOwnPlugins()
{
#ifdef KEL_SYSTEM_QT_PLUGINS
    const QString own = QLibraryInfo::location(QLibraryInfo::PluginsPath);
    const QString system = QDir(KEL_SYSTEM_QT_PLUGINS).canonicalPath();
    if (QDir(own).canonicalPath() == system)
        return;
    for (const QString& path : QCoreApplication::libraryPaths())
        if (QDir(path).canonicalPath() == system)
            QCoreApplication::removeLibraryPath(path);
#endif
}

} // namespace

void kelMusicPlayer::SettleMediaFramework()
{
#ifdef KEL_SYSTEM_QT_PLUGINS
    // Looking for its platform plugin, the media framework adds the system's plugin folder to Qt's
    // library paths, and Qt's plugin loaders then keep what they found there for good. Asked here,
    // before any picture is read, the folder can be taken out again in time.
    Phonon::Factory::platformPlugin();
#endif
    KeepOwnPlugins();
}

kelMusicPlayer::kelMusicPlayer()
    : QObject(nullptr), mPaused(false),
      mFade(new kelMusicFade([this](qreal level) { SetLevel(level); }, this)), mFadedOut(false),
      mMediaObject(nullptr), mAudioOutput(nullptr)
{
    QuietMediaFramework();
    UseOwnBackEnd();
    mMediaObject = new Phonon::MediaObject(this);
    connect(mMediaObject, &Phonon::MediaObject::aboutToFinish, this, &kelMusicPlayer::CircleMode);
    KeepOwnPlugins();
}

void kelMusicPlayer::SetMusicFileList(const QStringList& fileNames)
{
    for (const QString& name : fileNames)
        mMusicSourceList.append(SourceForName(name));
}

bool kelMusicPlayer::HasMusic() const
{
    return !mMusicSourceList.isEmpty();
}

void kelMusicPlayer::StartPlay()
{
    if (!SoundOutputAvailable()) {
        KEL_WARN("No sound output (no sound server or sound device): the music stays silent.");
        return;
    }
    mAudioOutput = new Phonon::AudioOutput(Phonon::MusicCategory, this);
    Phonon::createPath(mMediaObject, mAudioOutput);
    mMediaObject->setQueue(mMusicSourceList);
    if (!mPaused)
        mMediaObject->play();
    KeepOwnPlugins();
}

// The media object asks for more while the last queued file plays; queuing
// the whole list again makes the endless loop, gapless.
void kelMusicPlayer::CircleMode()
{
    mMediaObject->setQueue(mMusicSourceList);
}

void kelMusicPlayer::SetLevel(qreal level)
{
    if (mAudioOutput)
        mAudioOutput->setVolume(level);
}

void kelMusicPlayer::PauseMusic()
{
    mMediaObject->pause();
}

void kelMusicPlayer::ResumeMusic()
{
    mMediaObject->play();
}

bool kelMusicPlayer::Playing() const
{
    return mAudioOutput != nullptr;
}
