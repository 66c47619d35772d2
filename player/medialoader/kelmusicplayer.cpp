#include "kelmusicplayer.h"

#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <phonon/AudioOutput>
#include <phonon/MediaObject>

#include "kelbuildprofile.h"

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

} // namespace

kelMusicPlayer::kelMusicPlayer() : QObject(nullptr), mMediaObject(new Phonon::MediaObject(this)), mAudioOutput(nullptr)
{
    connect(mMediaObject, &Phonon::MediaObject::aboutToFinish, this, &kelMusicPlayer::CircleMode);
}

void kelMusicPlayer::SetMusicFileList(const QStringList& fileNames)
{
    for (const QString& name : fileNames)
        mMusicSourceList.append(SourceForName(name));
}

bool kelMusicPlayer::Start()
{
    if (mMusicSourceList.isEmpty())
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
    mAudioOutput = new Phonon::AudioOutput(Phonon::MusicCategory, this);
    Phonon::createPath(mMediaObject, mAudioOutput);
    mMediaObject->setQueue(mMusicSourceList);
    mMediaObject->play();
}

// The media object asks for more while the last queued file plays; queuing
// the whole list again makes the endless loop, gapless.
void kelMusicPlayer::CircleMode()
{
    mMediaObject->setQueue(mMusicSourceList);
}
