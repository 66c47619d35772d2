#ifndef KELSTOPPEDVIDEOS_H
#define KELSTOPPEDVIDEOS_H

// GUI thread: every member.
//
// The films the wall has stopped whose threads have not ended yet. A stop
// never waits for them (a thread may be inside a frame's decode, the file's
// open or a call to the sound server); they are kept here until they have
// finished and no other thread holds them (the render thread lets go of a
// film at its next frame), and are freed then, on the tick, so that a wall
// stepping through films for days keeps none of them.

#include <memory>
#include <vector>

class kelVideoPlayback;

class kelStoppedVideos
{
public:
    kelStoppedVideos() = default;
    // Waits for the threads of every film still kept (the player is ending).
    ~kelStoppedVideos();
    kelStoppedVideos(const kelStoppedVideos&) = delete;
    kelStoppedVideos& operator=(const kelStoppedVideos&) = delete;

    // Stops playback (at once) and keeps it until it has finished.
    void Add(std::shared_ptr<kelVideoPlayback> playback);
    // Frees those that have finished and that nobody else holds.
    void FreeFinished();
    // Films kept.
    int Count() const { return int(mKept.size()); }

private:
    std::vector<std::shared_ptr<kelVideoPlayback>> mKept;
};

#endif // KELSTOPPEDVIDEOS_H
