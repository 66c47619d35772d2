#ifndef KELMUSICPLAYER_H
#define KELMUSICPLAYER_H

#include <QList>
#include <QObject>
#include <QStringList>
#include <phonon/MediaSource>

#include "kellog.h"

namespace Phonon {
class MediaObject;
class AudioOutput;
} // namespace Phonon

// Plays the package's music files in order, over and over, behind the wall.
// Everything runs on the main thread; Phonon decodes on threads of its own.
class kelMusicPlayer : public QObject
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelMusicPlayer)
public:
    kelMusicPlayer();

    void SetMusicFileList(const QStringList& fileNames);
    // False for an empty playlist (then nothing is created or played).
    bool Start();
    // Has no effect on playback; the music ends when the player is released.
    bool Stop();

    // For tests: the media object, and whether an audio output exists.
    Phonon::MediaObject* GetMediaObject() const { return mMediaObject; }
    bool HasAudioOutput() const { return mAudioOutput != nullptr; }

public slots:
    // Queues the whole playlist again behind the file now playing.
    void CircleMode();
    // Creates the output and plays (at once, or after the build's delay).
    void StartPlay();

private:
    Phonon::MediaObject* mMediaObject;
    QList<Phonon::MediaSource> mMusicSourceList;
    Phonon::AudioOutput* mAudioOutput;
};

#endif // KELMUSICPLAYER_H
