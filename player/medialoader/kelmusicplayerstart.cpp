#include <QFileInfo>
#include <QSet>
#include <QTimer>

#include "kelbuildprofile.h"
#include "kelmusicfade.h"
#include "kelmusicplayer.h"
#include "kelvideoinput.h"

// Read as the player would read a film's sound: a regular file (a pipe or a
// device would hold the reader), a container that holds a sound track with
// a decoder, and a first block of sound that decodes.
QString kelMusicPlayer::WhyUnplayable(const QString& fileName)
{
    if (fileName.isEmpty())
        return "the entry names no file";
#ifdef KEL_NO_FFMPEG
    // Without a decoder of our own only the file itself can be judged.
    const QFileInfo info(fileName);
    if (!info.exists())
        return "the file does not exist";
    if (!info.isFile())
        return "the name is not a regular file";
    return info.size() > 0 ? QString() : QString("the file is empty");
#else
    kelVideoInput input;
    if (!input.Open(fileName, kelVideoInput::Sound))
        return input.Error();
    for (;;) {
        switch (input.Next()) {
        case kelVideoInput::GotSound:
            return QString();
        case kelVideoInput::GotVideo:
            continue;
        case kelVideoInput::GotEnd:
            return "the file holds no sound";
        case kelVideoInput::GotError:
            return input.Error();
        }
    }
#endif
}

void kelMusicPlayer::TellUnplayable(const QStringList& fileNames)
{
    QSet<QString> told;
    for (const QString& name : fileNames) {
        if (told.contains(name))
            continue;
        told.insert(name);
        const QString why = WhyUnplayable(name);
        if (!why.isEmpty())
            KEL_WARN(QString("The music file \"%1\" cannot be played: %2.").arg(name, why));
    }
}

// The start rules both back ends share: nothing for an empty playlist, and
// the build's delay before the first note.
bool kelMusicPlayer::Start()
{
    if (!HasMusic())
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

void kelMusicPlayer::SetPaused(bool paused)
{
    if (paused == mPaused)
        return;
    mPaused = paused;
    if (HasMusic())
        KEL_INFO(paused ? "Music held" : "Music carries on");
    ApplyPaused();
}

// Held by the hours wins; a film's sound keeps the music paused after the
// hours let it go, until the film ends.
void kelMusicPlayer::ApplyPaused()
{
    if (!Playing())
        return;
    if (mPaused)
        PauseMusic();
    else if (!mFadedOut)
        ResumeMusic();
}

// The music is paused at silence, so that it goes on where it stood.
void kelMusicPlayer::FadeOut()
{
    if (!Playing() || mFadedOut)
        return;
    mFadedOut = true;
    mFade->Ramp(0, kelMusicFade::FadeMilliseconds(), [this]() { PauseMusic(); });
}

void kelMusicPlayer::FadeIn()
{
    if (!mFadedOut)
        return;
    mFadedOut = false;
    // A fade-out still under way has not paused yet; playing on is harmless.
    // Music held for the closed hours stays held; only its level comes back.
    if (!mPaused)
        ResumeMusic();
    mFade->Ramp(1, kelMusicFade::FadeMilliseconds());
}
