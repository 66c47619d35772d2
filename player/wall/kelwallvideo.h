#ifndef KELWALLVIDEO_H
#define KELWALLVIDEO_H

// GUI thread: every member. The playback's own threads decode and play; the
// render thread only takes its pictures, through kelFrameHandOver.
//
// The video that plays in wall B. When the focus of a standing wall B (its
// cross-fade over) is a video, it plays from the start in the picture's
// place, with its sound unless the package turned that off; the music fades
// out while a film's sound plays and back in when the film ends or stops.
// Leaving the focus (a step, Escape to wall A) stops it at once: its threads
// end on their own, kept by kelStoppedVideos. In a slideshow a
// film is cut after the package's longest time; the slideshow waits for the
// film's end (or its failure) and counts its interval from there.

#include <QList>
#include <QSize>
#include <memory>

#include "kelframehandover.h"
#include "kellog.h"
#include "kelstoppedvideos.h"

class kelImageDrawer;
class kelMusicPlayer;
class kelVideoPlayback;

class kelWallVideo
{
    KEL_CLASS_LOGGER(kelWallVideo)
public:
    struct Setup
    {
        bool sound = true;      // videosound
        int maxSeconds = 0;     // videomaxseconds: the cut in a slideshow, 0 none
        kelMusicPlayer* music = nullptr; // faded while a film sounds; not owned
    };

    // drawers: the navigator's own list, read at every call (a live folder
    // changes it); it must outlive this.
    kelWallVideo(const QList<kelImageDrawer*>& drawers, const Setup& setup, kelFrameHandOver& handOver);
    // Stops the film; the music is left as it is (the player is ending).
    ~kelWallVideo();
    kelWallVideo(const kelWallVideo&) = delete;
    kelWallVideo& operator=(const kelWallVideo&) = delete;

    // Every tick: starts the focus's film in a standing wall B, stops one
    // that is no longer the focus, cuts one that ran too long in a slideshow
    // and fades the music. box: the largest picture wall B shows.
    void Follow(int mode, int focus, bool slideshow, const QSize& box);
    // Stops the film now (the music comes back).
    void Stop();
    // A live folder changed the wall to drawers: a film whose drawer left
    // stops now, before that drawer can be freed.
    void Forget(const QList<kelImageDrawer*>& drawers);
    // A slideshow standing on focus must wait: it is a video that has not
    // played to its end (or failed) yet.
    bool Holds(int focus) const;
    // True once after the film at the focus ended, was cut or failed.
    bool TakeEnded();
    // The play button: pauses or resumes the film at the focus with the
    // slideshow. False when no film plays there (it has ended, or the focus
    // is a picture).
    bool SetPaused(int focus, bool paused);

    // For tests: the film playing (or ended) at the focus, and its item.
    std::shared_ptr<kelVideoPlayback> GetPlayback() const { return mPlayback; }
    int GetIndex() const { return mIndex; }
    // Films stopped whose threads have not ended yet (or that another
    // thread still held at the last tick).
    int GetStoppedCount() const { return mStopped.Count(); }

private:
    bool IsVideo(int index) const;
    void Start(int index, bool slideshow, const QSize& box);
    void FadeMusic(bool out);
    void TellFault();

    const QList<kelImageDrawer*>& mDrawers;
    const Setup mSetup;
    kelFrameHandOver& mHandOver;
    std::shared_ptr<kelVideoPlayback> mPlayback;
    kelStoppedVideos mStopped;
    int mIndex;       // the item of mPlayback, -1 when none
    const kelImageDrawer* mDrawer; // its drawer, compared only (it may have left the list)
    bool mEnded;      // mPlayback has ended (noted once)
    bool mEndedToTake;
    bool mMusicFaded; // this film faded the music out
};

#endif // KELWALLVIDEO_H
