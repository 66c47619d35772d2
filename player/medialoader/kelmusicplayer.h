#ifndef KELMUSICPLAYER_H
#define KELMUSICPLAYER_H

#include <QList>
#include <QObject>
#include <QStringList>
#ifdef Q_OS_WIN
class QMediaPlayer;
class QMediaPlaylist;
#else
#include <phonon/MediaSource>
namespace Phonon {
class MediaObject;
class AudioOutput;
} // namespace Phonon
#endif

#include "kellog.h"

class kelMusicFade;

// Plays the package's music files in order, over and over, behind the wall.
// Everything runs on the main thread; Phonon decodes and plays on threads of
// its own. Files that cannot be played are told once, while the package is
// read, and passed over by the media framework.
// The Windows build plays through Qt Multimedia (kelmusicplayer_win.cpp),
// since Phonon's back end does not exist there.
class kelMusicPlayer : public QObject
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelMusicPlayer)
public:
    kelMusicPlayer();

    // Once, right after the application object exists: a player that runs from its own folder keeps
    // Qt's plugins to that folder even after the media framework has set itself up.
    static void SettleMediaFramework();

    // One source per name, in order; a relative name is taken from the
    // current working folder. An empty name is kept as an empty source.
    void SetMusicFileList(const QStringList& fileNames);
    // One warning for each of these files that cannot be played (named,
    // and why); they stay in the list, and the media framework passes over
    // them. Main thread, while the package is read.
    static void TellUnplayable(const QStringList& fileNames);
    // Why the file cannot be played; empty when it can.
    static QString WhyUnplayable(const QString& fileName);
    // False for an empty playlist: then nothing is created or played. The
    // Windows build starts the music after its delay (kelBuildProfile).
    bool Start();
    // Has no effect on playback; the music ends when the player is released.
    bool Stop();
    // Outside the opening hours the music holds where it is, and carries on
    // from there; music that starts later (the Windows delay) starts held.
    void SetPaused(bool paused);
    bool IsPaused() const { return mPaused; }

    // While a video plays its own sound: the music fades out and pauses,
    // then resumes where it stood and fades back in. Nothing happens while
    // no music plays.
    void FadeOut();
    void FadeIn();
    // True from FadeOut until FadeIn.
    bool FadedOut() const { return mFadedOut; }

#ifdef Q_OS_WIN
    // For tests: the player, and whether playing was asked for.
    QMediaPlayer* GetMediaPlayer() const { return mMediaPlayer; }
    bool HasAudioOutput() const { return mStarted; }
#else
    // For tests: the media object, the playlist, and whether an audio output exists.
    Phonon::MediaObject* GetMediaObject() const { return mMediaObject; }
    QList<Phonon::MediaSource> GetMusicSourceList() const { return mMusicSourceList; }
    bool HasAudioOutput() const { return mAudioOutput != nullptr; }
    Phonon::AudioOutput* GetAudioOutput() const { return mAudioOutput; }
#endif

public slots:
    // Queues the whole playlist again behind the file now playing.
    void CircleMode();
    // Creates the output and plays (at once, or after the build's delay).
    void StartPlay();

private:
    // Whether the playlist holds anything (each back end keeps its own).
    bool HasMusic() const;
    // Each back end's own: the output's level (0..1), pause and play on.
    void SetLevel(qreal level);
    void PauseMusic();
    void ResumeMusic();
    bool Playing() const;
    // Pauses or plays on as the hours and a film's sound together ask.
    void ApplyPaused();

    bool mPaused;
    kelMusicFade* mFade;
    bool mFadedOut;

#ifdef Q_OS_WIN
    QMediaPlayer* mMediaPlayer;
    QMediaPlaylist* mPlaylist;
    bool mStarted;
#else
    Phonon::MediaObject* mMediaObject;
    QList<Phonon::MediaSource> mMusicSourceList;
    Phonon::AudioOutput* mAudioOutput;
#endif
};

#endif // KELMUSICPLAYER_H
