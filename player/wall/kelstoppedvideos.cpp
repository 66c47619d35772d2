#include "kelstoppedvideos.h"

#include <algorithm>

#include "kelvideoplayback.h"

kelStoppedVideos::~kelStoppedVideos()
{
    // Each destructor waits for its threads, which were asked to stop.
    mKept.clear();
}

void kelStoppedVideos::Add(std::shared_ptr<kelVideoPlayback> playback)
{
    if (!playback)
        return;
    playback->Stop();
    mKept.push_back(std::move(playback));
}

// A count of one is this list alone: nobody can take the film from it, so
// the count stays one and the destructor runs here, on this thread.
void kelStoppedVideos::FreeFinished()
{
    mKept.erase(std::remove_if(mKept.begin(), mKept.end(),
                               [](const std::shared_ptr<kelVideoPlayback>& playback) {
                                   return playback->Finished() && playback.use_count() == 1;
                               }),
                mKept.end());
}
