#include <QTimer>

#include "kelbuildprofile.h"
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
