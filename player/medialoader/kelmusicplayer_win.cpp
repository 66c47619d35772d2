// The Windows build's music: Qt Multimedia (DirectShow) in place of Phonon,
// with the same playlist that loops and the build's delayed start.
#include "kelmusicplayer.h"

#include <QFileInfo>
#include <QMediaPlayer>
#include <QMediaPlaylist>
#include <QUrl>

#include "kelmusicfade.h"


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
    : QObject(nullptr), mPaused(false),
      mFade(new kelMusicFade([this](qreal level) { SetLevel(level); }, this)), mFadedOut(false),
      mMediaPlayer(new QMediaPlayer(this)), mPlaylist(new QMediaPlaylist(this)), mStarted(false)
{
    mPlaylist->setPlaybackMode(QMediaPlaylist::Loop);
}

void kelMusicPlayer::SetMusicFileList(const QStringList& fileNames)
{
    for (const QString& name : fileNames)
        mPlaylist->addMedia(ContentForName(name));
}

// Qt Multimedia adds no plugin folders of its own.
void kelMusicPlayer::SettleMediaFramework() {}

bool kelMusicPlayer::HasMusic() const
{
    return !mPlaylist->isEmpty();
}

void kelMusicPlayer::StartPlay()
{
    mStarted = true;
    mMediaPlayer->setPlaylist(mPlaylist);
    if (!mPaused)
        mMediaPlayer->play();
}

// The playlist loops by itself; kept so that both builds offer the same slots.
void kelMusicPlayer::CircleMode()
{
    mPlaylist->setPlaybackMode(QMediaPlaylist::Loop);
}

void kelMusicPlayer::SetLevel(qreal level)
{
    mMediaPlayer->setVolume(qRound(level * 100));
}

void kelMusicPlayer::PauseMusic()
{
    mMediaPlayer->pause();
}

void kelMusicPlayer::ResumeMusic()
{
    mMediaPlayer->play();
}

bool kelMusicPlayer::Playing() const
{
    return mStarted;
}
