#include "kelmusicplayer.h"

#include <QTimer>
#include <phonon/AudioOutput>
#include <phonon/MediaObject>

#include "kelbuildprofile.h"

kelMusicPlayer::kelMusicPlayer() : QObject(nullptr), mMediaObject(new Phonon::MediaObject(this)), mAudioOutput(nullptr)
{
    connect(mMediaObject, &Phonon::MediaObject::aboutToFinish, this, &kelMusicPlayer::CircleMode);
}

void kelMusicPlayer::SetMusicFileList(const QStringList& fileNames)
{
    for (const QString& name : fileNames)
        mMusicSourceList.append(Phonon::MediaSource(name));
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

void kelMusicPlayer::CircleMode()
{
    mMediaObject->setQueue(mMusicSourceList);
}
