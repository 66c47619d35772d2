/*
 * Runs the film at wall B's focus as a small state machine that is moved on by repeated calls to
 * Follow. Follow stops a film that lost the focus, starts the focused one and notes its end; each
 * start and stop is passed to the render thread through the hand-over. An ended film keeps its
 * index and playback until Stop, which is what keeps it from starting again while the focus stays
 * on it. The end is also latched separately, so that TakeEnded can report it once while Holds goes
 * on answering from the lasting state.
 */
#include "kelwallvideo.h"

#include "kelimagedrawer.h"
#include "kelmediainfo.h"
#include "kelmusicplayer.h"
#include "kelvideoplayback.h"
#include "kelwall.h"

kelWallVideo::kelWallVideo(const QList<kelImageDrawer*>& drawers, const Setup& setup, kelFrameHandOver& handOver)
    : mDrawers(drawers), mSetup(setup), mHandOver(handOver), mIndex(-1), mDrawer(nullptr), mEnded(false), mEndedToTake(false),
      mMusicFaded(false)
{
}

kelWallVideo::~kelWallVideo()
{
    mHandOver.SetVideo(kelFrameHandOver::Video());
    if (mPlayback)
        mPlayback->Stop();
}

bool kelWallVideo::IsVideo(int index) const
{
    return index >= 0 && index < mDrawers.size() &&
           mDrawers[index]->GetMediaInfo()->GetMediaType() == kelMediaInfo::MediaVideo;
}

void kelWallVideo::Follow(int mode, int focus, bool slideshow, const QSize& box)
{
    mStopped.FreeFinished();
    // Null for a focus outside the list, which never equals a playing film's drawer, so that film
    // is stopped. Drawers are compared rather than indices because an index can shift under a
    // running film.
    const kelImageDrawer* focusDrawer = focus >= 0 && focus < mDrawers.size() ? mDrawers[focus] : nullptr;
    if (mIndex >= 0 && (mode != kelWall::WallModeB || focusDrawer != mDrawer))
        Stop();
    // A live folder moved the film's item: it plays on at its new place.
    if (mIndex >= 0 && focus != mIndex) {
        // With an item inserted before film 3, the focus becomes 4 with the same drawer: only the
        // index is published anew, and the playback is not restarted.
        mIndex = focus;
        mHandOver.SetVideo(kelFrameHandOver::Video{mIndex, mPlayback});
    }
    // Tested after the stop above, so a step from one film to another stops and starts within one
    // call.
    if (mIndex < 0 && mode == kelWall::WallModeB && IsVideo(focus))
        Start(focus, slideshow, box);
    if (!mPlayback || mEnded)
        return;
    // A slideshow started while the film played cuts it too.
    if (slideshow && mSetup.maxSeconds > 0 && !mPlayback->Finished() && !mPlayback->Stopping() &&
        mPlayback->Position() >= mSetup.maxSeconds) {
        KEL_INFO(QString("Video of item %1 cut after %2 s").arg(mIndex).arg(mSetup.maxSeconds));
        // The cut only asks for the stop; the end is noted below once Finished() holds, in this
        // call or a later one.
        mPlayback->Stop();
    }
    if (mPlayback->Finished()) {
        mEnded = true;
        mEndedToTake = true;
        KEL_INFO(QString("Video of item %1 %2").arg(mIndex).arg(mPlayback->Failed() ? "failed" : "ended"));
        TellFault();
        FadeMusic(false);
        return;
    }
    // Asked on every call, as sound may begin after the start; FadeMusic ignores repeats.
    if (mPlayback->PlaysSound())
        FadeMusic(true);
}

// A film that did not play, or whose pictures ended early, is told once
// for its file (the same fault seen at its frame's load is not told again).
void kelWallVideo::TellFault()
{
    kelMediaInfo* item = mDrawers[mIndex]->GetMediaInfo();
    const QString name = item->GetFileName();
    if (mPlayback->Failed())
        item->WarnFilm(QString("The film %1 does not play: %2.").arg(name, mPlayback->Error()));
    else if (!mPlayback->Problem().isEmpty())
        item->WarnFilm(QString("The film %1 ends early: %2.").arg(name, mPlayback->Problem()));
}

void kelWallVideo::Start(int index, bool slideshow, const QSize& box)
{
    kelVideoPlayback::Options options;
    if (box.width() > 0 && box.height() > 0)
        options.maxFrameSize = box;
    options.sound = mSetup.sound;
    options.maxSeconds = slideshow ? mSetup.maxSeconds : 0;
    mPlayback = std::make_shared<kelVideoPlayback>(mDrawers[index]->GetMediaInfo()->ReadableFileName(), options);
    mIndex = index;
    mDrawer = mDrawers[index];
    mEnded = false;
    mEndedToTake = false;
    mPlayback->Start();
    mHandOver.SetVideo(kelFrameHandOver::Video{index, mPlayback});
    KEL_INFO(QString("Video of item %1 plays").arg(index));
}

// The render thread may hold the playback for one more frame; it only takes
// pictures from it, and a stopped playback has no new ones.
void kelWallVideo::Stop()
{
    // Withdrawn from the hand-over first, so that no new frame takes a playback that is being put
    // away.
    mHandOver.SetVideo(kelFrameHandOver::Video());
    if (mPlayback && !mEnded)
        KEL_INFO(QString("Video of item %1 stopped").arg(mIndex));
    mStopped.Add(std::move(mPlayback));
    mPlayback.reset();
    mIndex = -1;
    mDrawer = nullptr;
    mEnded = false;
    mEndedToTake = false;
    FadeMusic(false);
}

void kelWallVideo::Forget(const QList<kelImageDrawer*>& drawers)
{
    // Compares the pointer without following it; the cast is there only because the list holds
    // non-const pointers.
    if (mDrawer && !drawers.contains(const_cast<kelImageDrawer*>(mDrawer)))
        Stop();
}

bool kelWallVideo::Holds(int focus) const
{
    if (!IsVideo(focus))
        return false;
    // A video that has not been started yet holds too: with mIndex -1 and a video at focus 5, this
    // is true.
    return focus != mIndex || !mEnded;
}

bool kelWallVideo::TakeEnded()
{
    const bool ended = mEndedToTake;
    mEndedToTake = false;
    return ended;
}

bool kelWallVideo::SetPaused(int focus, bool pause)
{
    if (!mPlayback || focus != mIndex || mEnded || mPlayback->Finished())
        return false;
    if (mPlayback->Paused() == pause)
        return true;
    mPlayback->SetPaused(pause);
    KEL_INFO(QString("Video of item %1 %2").arg(mIndex).arg(pause ? "paused" : "resumed"));
    return true;
}

void kelWallVideo::FadeMusic(bool out)
{
    if (out == mMusicFaded || !mSetup.music)
        return;
    mMusicFaded = out;
    if (out)
        mSetup.music->FadeOut();
    else
        mSetup.music->FadeIn();
}
