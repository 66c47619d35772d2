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
    // Every 20 ms: the drag follows the pointer, the slideshow steps, an idle
    // cursor hides.
    void Tick();

signals:
    // The viewer asked to end the player.
    void OnCloseRequested();
    // The idle cursor goes (true) or comes back (false).
    void OnCursorHidden(bool hidden);

public slots:
    // The camera's new values from the controller, for the next frame.
    void DoRenderParameterModified(float pX, float pY, float pScale, float pRotate);
    // The focus asks for its picture again once the render thread let it go.
    void DoDistinctReleased(int index);

private:
    using FrameInputs = kelFrameHandOver::Inputs;

    void PublishMode(const FrameInputs& inputs, int mode, float transition);
    void RequestDistinct(int index);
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
    void HideIdleCursor();
    bool IsItem(int index) const { return index >= 0 && index < mImageDrawers.size(); }

    // Fixed after construction.
    const QList<kelImageDrawer*> mImageDrawers;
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
};

#endif // KELWALLNAVIGATOR_H
