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
// Everything runs on the main thread; Phonon decodes and plays on threads of
// its own. Files that cannot be played are the media framework's business.
class kelMusicPlayer : public QObject
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelMusicPlayer)
public:
    kelMusicPlayer();

    // One source per name, in order; a relative name is taken from the
    // current working folder. An empty name is kept as an empty source.
    void SetMusicFileList(const QStringList& fileNames);
    // False for an empty playlist: then nothing is created or played. The
    // Windows build starts the music after its delay (kelBuildProfile).
    bool Start();
    // Has no effect on playback; the music ends when the player is released.
    bool Stop();

    // For tests: the media object, the playlist, and whether an audio output exists.
    Phonon::MediaObject* GetMediaObject() const { return mMediaObject; }
    QList<Phonon::MediaSource> GetMusicSourceList() const { return mMusicSourceList; }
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
