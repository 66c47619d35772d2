// The Windows build's music: Qt Multimedia (DirectShow) in place of Phonon,
// with the same playlist that loops and the build's delayed start.
#include "kelmusicplayer.h"

#include <QFileInfo>
#include <QMediaPlayer>
#include <QMediaPlaylist>
#include <QTimer>
#include <QUrl>

#include "kelbuildprofile.h"

namespace {

// Names are used as written: absolute, or relative to the working folder. An
// empty name stays in the list as a file that names nothing, which the player
// passes over like a missing file.
QMediaContent ContentForName(const QString& name)
{
    if (name.isEmpty())
        return QMediaContent(QUrl("file:"));
    return QMediaContent(QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath()));
}

} // namespace

kelMusicPlayer::kelMusicPlayer()
    : QObject(nullptr), mMediaPlayer(new QMediaPlayer(this)), mPlaylist(new QMediaPlaylist(this)), mStarted(false)
{
    mPlaylist->setPlaybackMode(QMediaPlaylist::Loop);
}

void kelMusicPlayer::SetMusicFileList(const QStringList& fileNames)
{
    for (const QString& name : fileNames)
        mPlaylist->addMedia(ContentForName(name));
}

bool kelMusicPlayer::Start()
{
    if (mPlaylist->isEmpty())
        return false;
    const int delay = kelBuildProfile::Current().musicStartDelayMs;
    if (delay > 0)
        QTimer::singleShot(delay, this, &kelMusicPlayer::StartPlay);
    else
        StartPlay();
    return true;
}

bool kelMusicPlayer::Stop()
{
    return true;
}

void kelMusicPlayer::StartPlay()
{
    mStarted = true;
    mMediaPlayer->setPlaylist(mPlaylist);
    mMediaPlayer->play();
}

// The playlist loops by itself; kept so that both builds offer the same slots.
void kelMusicPlayer::CircleMode()
{
    mPlaylist->setPlaybackMode(QMediaPlaylist::Loop);
}
