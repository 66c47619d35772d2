#include <QTimer>

#include "kelbuildprofile.h"
#include "kelmusicfade.h"
#include "kelmusicplayer.h"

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
