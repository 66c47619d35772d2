#ifndef KELWALLNAVIGATOR_H
#define KELWALLNAVIGATOR_H

// GUI thread: every member, signal and slot.
//
// What the viewer's input does to the wall: keys, presses, releases, double
// clicks, wheel turns and swipes in both walls, the focus, the mode changes
// and their cross-fades' start, the strip's paging, the slideshow, the show
// that starts when nobody is at the wall, and the idle cursor. It drives the
// camera through the kelInteractiveController and tells the render thread
// what to paint only through the kelFrameHandOver; what lies under a press it
// learns from the kelSharedPick. kelMainWidget turns Qt's events into the
// calls below.

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPoint>

#include "kelframehandover.h"
#include "kellog.h"
#include "kelslideshow.h"
#include "kelswipe.h"
#include "kelwall.h"
#include "kelwallvideo.h"

class kelImageDrawer;
class kelInteractiveController;
class kelSharedPick;

class kelWallNavigator : public QObject, public kelWall
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelWallNavigator)
public:
    // What it navigates is fixed here: the drawers (one per item), the
    // camera's controller, the row count and the package's choices. Nothing
    // is owned.
    struct Setup
    {
        QList<kelImageDrawer*> drawers;
        kelInteractiveController* controller;
        int rows;
        kelSlideshow::Settings slideshow;
        bool cursorHidesWhenIdle; // hidecursor="idle"
        kelWallVideo::Setup video = kelWallVideo::Setup();
    };

    kelWallNavigator(const Setup& setup, kelFrameHandOver& handOver, const kelSharedPick& sharedPick);

    // The viewer's operations.
    void SwitchWallAFocusImage(int index);
    void SwitchWallModeA2B();
    void SwitchWallModeB2A();
    // True when the focus changed.
    bool SwitchWallModeB2B(int index);
    void SwitchWallBPageForward();
    void SwitchWallBPageBackward();

    // The input, points in the GL viewport's device pixels.
    void KeyPress(int key);
    void Move(const QPoint& at);
    // touch: the press was made by a finger (a synthesised mouse event).
    void Press(const QPoint& at, bool touch);
    // viewWidth: the window's width in device pixels, the swipe's yardstick.
    void Release(const QPoint& at, int viewWidth);
    void DoubleClick(const QPoint& at);
    // The vertical turn of the wheel, in eighths of a degree.
    void Wheel(int delta);
    // Every 20 ms: the drag follows the pointer, wall B's video starts and
    // stops, the slideshow steps, an idle cursor hides.
    void Tick();
    // Outside the opening hours the slideshow stops and nothing starts by
    // itself; when the wall lights again a show that was running carries on
    // from its picture.
    void SetDark(bool dark);
    // An input that only woke the dark wall: it counts as the viewer being
    // there, and does nothing else.
    void NoteWake() { NoteInput(true); }

    // Wall B's video.
    const kelWallVideo& GetVideo() const { return mVideo; }

    // A live folder changed the wall: drawers is the whole new list, whose
    // first added ones are new. The focus, the previous focus and the strip
    // stay on their pictures (a focus that left gives way to the picture now
    // in its place, or to wall A when the wall is empty); in wall A the
    // camera moves with the focus picture, without one it stays; a running
    // slideshow shows the new pictures next, then goes on after the one it
    // was on. Published to the render thread in one step with the list.
    void ReplaceItems(const QList<kelImageDrawer*>& drawers, int added);

signals:
    // The viewer asked to end the player.
    void OnCloseRequested();
    // The idle cursor goes (true) or comes back (false).
    void OnCursorHidden(bool hidden);

public slots:
    // The camera's new values from the controller, for the next frame.
    void DoRenderParameterModified(float pX, float pY, float pScale, float pRotate);
    // The focus asks for its picture again once the render thread let it go
    // (index is of the list of itemsVersion).
    void DoDistinctReleased(int index, int itemsVersion);

private:
    using FrameInputs = kelFrameHandOver::Inputs;

    void PublishMode(const FrameInputs& inputs, int mode, float transition);
    void RequestDistinct(int index);
    // The object under a point, as the latest frame of the list this
    // thread holds has it (kelSharedPick::Stale before that frame).
    int Pick(const QPoint& at) const;
    int StripFollowsFocus(int focus, int stripFirst) const;
    int StripPageSize() const;
    int GetFocusIndex() const { return mHandOver.GetInputs().focus; }
    void ButtonAction(int id);
    void KeyInWallA(int key);
    void KeyInWallB(int key);
    void PressInWallA(int id, const QPoint& at, bool touch);
    void PressInWallB(int id, const QPoint& at, bool touch);
    void EndSwipe(const QPoint& at, int viewWidth);
    void StepWallB(int delta);
    void SetPlaying(bool playing);
    bool NoteInput(bool motion);
    void RunSlideshow();
    int NextShowIndex();
    void HideIdleCursor();
    bool IsItem(int index) const { return index >= 0 && index < mImageDrawers.size(); }
    static kelImageDrawer* StaysBefore(const QList<kelImageDrawer*>& old, int index,
                                       const QList<kelImageDrawer*>& drawers);

    // Changed only by ReplaceItems.
    QList<kelImageDrawer*> mImageDrawers;
    // Fixed after construction.
    kelInteractiveController* const mController;
    const int mRows;
    const bool mCursorHidesWhenIdle;
    // The only ways to and from the render thread.
    kelFrameHandOver& mHandOver;
    const kelSharedPick& mSharedPick;

    QElapsedTimer mClock; // the time base of the slideshow and the idle cursor
    kelSlideshow mSlideshow;
    kelSwipe mSwipe;
    bool mCursorShown;
    qint64 mLastMotion;
    bool mPressEndedShow;
    bool mDark;
    bool mResumeShow; // the show that ran when the wall went dark
    bool mResumeIdleShow;
    // New pictures the running show goes to next, and the picture it goes on
    // after once they are shown.
    QList<kelImageDrawer*> mShowNext;
    kelImageDrawer* mShowResumeAfter;
    kelWallVideo mVideo;
};

#endif // KELWALLNAVIGATOR_H
