#include "kelwallnavigator.h"

#include <algorithm>

#include "kelimagedrawer.h"
#include "kelinteractivecontroller.h"
#include "kelsharedpick.h"
#include "kelwalllayout.h"

namespace {
// The cursor of hidecursor="idle" goes after this long without motion.
const qint64 kIdleCursorMs = 3000;
} // namespace

kelWallNavigator::kelWallNavigator(const Setup& setup, kelFrameHandOver& handOver, const kelSharedPick& sharedPick)
    : mImageDrawers(setup.drawers), mController(setup.controller), mRows(setup.rows),
      mCursorHidesWhenIdle(setup.cursorHidesWhenIdle), mHandOver(handOver), mSharedPick(sharedPick),
      mSlideshow(setup.slideshow), mCursorShown(true), mLastMotion(0), mPressEndedShow(false), mDark(false),
      mResumeShow(false), mResumeIdleShow(false), mShowResumeAfter(nullptr), mVideo(mImageDrawers, setup.video, handOver)
{
    mClock.start();
}

// ---------------------------------------------------------------------------
// The viewer's operations

// Every input of the step is stored before the new mode is published with
// them, in one hand-over.
void kelWallNavigator::PublishMode(const FrameInputs& inputs, int mode, float transition)
{
    mHandOver.Publish(inputs, mode, transition);
    KEL_INFO(QString("Wall mode %1").arg(WallModeName(mode)));
}

void kelWallNavigator::RequestDistinct(int index)
{
    if (IsItem(index))
        mImageDrawers[index]->PrepareDistinctTexture();
}

// An index of an older list says nothing of the focus now: the picture let
// go may be the focus at its new place, so the focus asks again (nothing is
// loaded when its picture is still there).
void kelWallNavigator::DoDistinctReleased(int index, int itemsVersion)
{
    const int focus = mHandOver.GetInputs().focus;
    if (itemsVersion != mHandOver.GetItemsVersion() || index == focus)
        RequestDistinct(focus);
}

int kelWallNavigator::Pick(const QPoint& at) const
{
    return mSharedPick.Pick(at, mHandOver.GetItemsVersion());
}

int kelWallNavigator::StripPageSize() const
{
    return kelWallLayout(mSharedPick.GetViewWidth(), mSharedPick.GetViewHeight()).GetStrip().count;
}

// The strip start that shows the focus.
int kelWallNavigator::StripFollowsFocus(int focus, int first) const
{
    const int n = StripPageSize();
    if (focus < first)
        return std::max(focus + 1 - n, 0);
    if (focus >= first + n)
        return focus;
    return first;
}

void kelWallNavigator::SwitchWallAFocusImage(int index)
{
    FrameInputs inputs = mHandOver.GetInputs();
    if (index == inputs.focus || index < 0 || index >= mImageDrawers.size())
        return;
    inputs.focus = index;
    mHandOver.Publish(inputs);
    KEL_INFO(QString("Focus item %1").arg(index));
    RequestDistinct(index);
    mController->MoveTo(ItemX(index, mRows), ItemY(index, mRows), kFocusScale);
}

void kelWallNavigator::SwitchWallModeA2B()
{
    FrameInputs inputs = mHandOver.GetInputs();
    const bool newFocus = inputs.focus < 0 || inputs.focus >= mImageDrawers.size();
    if (newFocus)
        inputs.focus = 0;
    inputs.stripFirst = StripFollowsFocus(inputs.focus, inputs.stripFirst);
    if (newFocus)
        KEL_INFO(QString("Focus item %1").arg(inputs.focus));
    PublishMode(inputs, WallModeA2B, 0.0f);
    if (newFocus)
        RequestDistinct(inputs.focus);
}

void kelWallNavigator::SwitchWallModeB2A()
{
    SetPlaying(false);
    const FrameInputs inputs = mHandOver.GetInputs();
    if (inputs.focus < 0) {
        PublishMode(inputs, WallModeA, mHandOver.GetTransition());
        return;
    }
    // Wall A comes back with the camera on the focus item, which the render
    // thread has kept enlarged all along.
    mController->SetRenderParameter(ItemX(inputs.focus, mRows), ItemY(inputs.focus, mRows), kFocusScale, 0.0f);
    PublishMode(inputs, WallModeB2A, 1.0f);
}

bool kelWallNavigator::SwitchWallModeB2B(int index)
{
    FrameInputs inputs = mHandOver.GetInputs();
    if (index < 0 || index >= mImageDrawers.size() || index == inputs.focus)
        return false;
    inputs.previousFocus = inputs.focus;
    inputs.focus = index;
    inputs.stripFirst = StripFollowsFocus(index, inputs.stripFirst);
    PublishMode(inputs, WallModeB2B, 0.0f);
    KEL_INFO(QString("Focus item %1").arg(index));
    RequestDistinct(index);
    return true;
}

// Pages are not aligned to multiples of the page size.
void kelWallNavigator::SwitchWallBPageForward()
{
    FrameInputs inputs = mHandOver.GetInputs();
    const int n = StripPageSize();
    if (inputs.stripFirst + n >= mImageDrawers.size())
        return;
    inputs.stripFirst += n;
    mHandOver.Publish(inputs);
}

void kelWallNavigator::SwitchWallBPageBackward()
{
    FrameInputs inputs = mHandOver.GetInputs();
    inputs.stripFirst = std::max(inputs.stripFirst - StripPageSize(), 0);
    mHandOver.Publish(inputs);
}

void kelWallNavigator::SetPlaying(bool playing)
{
    if (playing) {
        mSlideshow.Start(mClock.elapsed());
    } else {
        mSlideshow.Stop();
        mShowNext.clear();
        mShowResumeAfter = nullptr;
    }
    if (mHandOver.SetPlaying(playing) != playing)
        KEL_INFO(playing ? "Slideshow started" : "Slideshow stopped");
}

void kelWallNavigator::StepWallB(int delta)
{
    SetPlaying(false);
    SwitchWallModeB2B(GetFocusIndex() + delta);
}

// ---------------------------------------------------------------------------
// Input

// The controller's tick, a direct call in this thread.
void kelWallNavigator::DoRenderParameterModified(float pX, float pY, float pScale, float pRotate)
{
    mHandOver.SetRenderParameter(kelFrameHandOver::RenderParameter{pX, pY, pScale, pRotate});
}

void kelWallNavigator::KeyPress(int key)
{
    NoteInput(false);
    const int mode = mHandOver.GetMode();
    if (mode == WallModeA)
        KeyInWallA(key);
    else if (mode == WallModeB || mode == WallModeB2B)
        KeyInWallB(key);
}

void kelWallNavigator::KeyInWallA(int key)
{
    if (key == Qt::Key_Escape) {
        emit OnCloseRequested();
        return;
    }
    if (key == Qt::Key_Return) {
        SwitchWallModeA2B();
        return;
    }
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)
        return;
    const int f = GetFocusIndex();
    const int count = mImageDrawers.size();
    if (f < 0) {
        SwitchWallAFocusImage(0);
        return;
    }
    // Left and right by one column, up and down by one row within the column.
    switch (key) {
    case Qt::Key_Left:
        if (f - mRows >= 0)
            SwitchWallAFocusImage(f - mRows);
        break;
    case Qt::Key_Right:
        if (f + mRows < count)
            SwitchWallAFocusImage(f + mRows);
        break;
    case Qt::Key_Up:
        if (f % mRows != 0)
            SwitchWallAFocusImage(f - 1);
        break;
    case Qt::Key_Down:
        if (f % mRows != mRows - 1)
            SwitchWallAFocusImage(f + 1);
        break;
    }
}

void kelWallNavigator::KeyInWallB(int key)
{
    switch (key) {
    case Qt::Key_Escape:
        SwitchWallModeB2A();
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        StepWallB(-1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        StepWallB(+1);
        break;
    }
}

void kelWallNavigator::Move(const QPoint& at)
{
    NoteInput(true);
    mHandOver.SetPointer(at);
}

void kelWallNavigator::Press(const QPoint& at, bool touch)
{
    // A press that ends a show started by itself must not start it again
    // when it is let go over the play button.
    mPressEndedShow = NoteInput(true);
    mHandOver.SetPointer(at);
    // Picked where it lands: a touch or a quick click has no motion before it.
    const int id = Pick(at);
    if (id == kelSharedPick::Stale) {
        // The wall changed under the press (a live folder) and no frame has
        // shown the new one yet: what lies there is not known, so nothing
        // is done rather than the neighbour focused.
        KEL_INFO("Press passed over: the wall changed under it");
        return;
    }
    const int mode = mHandOver.GetMode();
    if (mode == WallModeA)
        PressInWallA(id, at, touch);
    else if (mode == WallModeB || mode == WallModeB2B)
        PressInWallB(id, at, touch);
}

void kelWallNavigator::PressInWallA(int id, const QPoint& at, bool touch)
{
    if (id >= ObjectFirstItem) {
        // A finger has no double click to open the focus: a second tap does.
        if (touch && id - ObjectFirstItem == GetFocusIndex())
            SwitchWallModeA2B();
        else
            SwitchWallAFocusImage(id - ObjectFirstItem);
    } else if (id >= ObjectBar) {
        mHandOver.SetPressed(id);
    } else {
        // Empty space: the focus shrinks back and the drag starts at once.
        FrameInputs inputs = mHandOver.GetInputs();
        if (inputs.focus >= 0) {
            inputs.focus = -1;
            mHandOver.Publish(inputs);
            KEL_INFO("Focus item -1");
        }
        mController->BeginDrag(at.x(), MiddleHeight(mRows), kOpeningScale);
    }
}

// A mouse press on a thumbnail acts at once; a touch waits for its release,
// since the finger may be starting a swipe.
void kelWallNavigator::PressInWallB(int id, const QPoint& at, bool touch)
{
    if (id >= ObjectFirstItem && touch) {
        mSwipe.Begin(at, id - ObjectFirstItem);
    } else if (id >= ObjectFirstItem) {
        SetPlaying(false);
        if (!SwitchWallModeB2B(id - ObjectFirstItem))
            mSwipe.Begin(at, -1);
    } else if (id >= ObjectBar) {
        mHandOver.SetPressed(id);
    } else {
        mSwipe.Begin(at, -1);
    }
}

void kelWallNavigator::EndSwipe(const QPoint& at, int viewWidth)
{
    const int mode = mHandOver.GetMode();
    if (mode != WallModeB && mode != WallModeB2B) {
        mSwipe.Cancel();
        return;
    }
    switch (mSwipe.End(at, viewWidth)) {
    case kelSwipe::Next:
        StepWallB(+1);
        break;
    case kelSwipe::Previous:
        StepWallB(-1);
        break;
    case kelSwipe::Tap:
        SetPlaying(false);
        SwitchWallModeB2B(mSwipe.GetPendingItem());
        break;
    case kelSwipe::None:
        break;
    }
}

void kelWallNavigator::ButtonAction(int id)
{
    switch (id) {
    case ObjectClose:
        emit OnCloseRequested();
        break;
    case ObjectSwitchToWallB:
        SwitchWallModeA2B();
        break;
    case ObjectSwitchToWallA:
        SwitchWallModeB2A();
        break;
    case ObjectPrevious:
        StepWallB(-1);
        break;
    case ObjectPlay:
        // A film at the focus is part of the show: the button that stops the
        // slideshow pauses it, and the one that starts the show resumes it.
        if (mHandOver.IsPlaying() || mPressEndedShow) {
            SetPlaying(false);
            mVideo.SetPaused(GetFocusIndex(), true);
        } else {
            SetPlaying(true);
            mVideo.SetPaused(GetFocusIndex(), false);
        }
        break;
    case ObjectNext:
        StepWallB(+1);
        break;
    case ObjectPageBackward:
        SwitchWallBPageBackward();
        break;
    case ObjectPageForward:
        SwitchWallBPageForward();
        break;
    }
}

// A button acts on release, and only while the pointer is still over the
// button that was pressed.
void kelWallNavigator::Release(const QPoint& at, int viewWidth)
{
    mHandOver.SetPointer(at);
    mController->EndDrag();
    EndSwipe(at, viewWidth);
    const int pressed = mHandOver.GetPressed();
    if (pressed >= ObjectClose && pressed <= ObjectPageForward && pressed == Pick(at))
        ButtonAction(pressed);
    mHandOver.SetPressed(ObjectNone);
    mPressEndedShow = false;
}

void kelWallNavigator::DoubleClick(const QPoint& at)
{
    NoteInput(true);
    mHandOver.SetPointer(at);
    const int h = Pick(at);
    const bool onBar = h >= ObjectBar && h < ObjectFirstItem;
    const int mode = mHandOver.GetMode();
    if (mode == WallModeA && !onBar && IsItem(GetFocusIndex()))
        SwitchWallModeA2B();
    else if (mode == WallModeB && !onBar)
        SwitchWallModeB2A();
}

// One step per event, whatever its size.
void kelWallNavigator::Wheel(int delta)
{
    NoteInput(true);
    if (delta == 0)
        return;
    const int mode = mHandOver.GetMode();
    if (mode == WallModeA) {
        if (delta > 0)
            mController->ZoomIn(20);
        else
            mController->ZoomOut(100);
    } else if (mode == WallModeB || mode == WallModeB2B) {
        StepWallB(delta > 0 ? -1 : +1);
    }
}

void kelWallNavigator::Tick()
{
    mController->UpdateDragPos(mHandOver.GetPointer().x());
    HideIdleCursor();
    // The dark wall shows no film: it stopped when the wall went dark, and
    // the focus's film starts again from its beginning when the wall lights.
    if (mDark)
        return;
    const QSize view(int(mSharedPick.GetViewWidth()), int(mSharedPick.GetViewHeight()));
    mVideo.Follow(mHandOver.GetMode(), GetFocusIndex(), mHandOver.IsPlaying(),
                  WallBPictureBox(view.width(), view.height()));
    RunSlideshow();
}

// ---------------------------------------------------------------------------
// The slideshow and the idle cursor

// The slideshow never steps during a cross-fade and stops at the last item
// unless it loops. Left alone long enough after being used, the player opens
// wall B on the focus (or the first item) and starts the show by itself.
void kelWallNavigator::SetDark(bool dark)
{
    if (dark == mDark)
        return;
    mDark = dark;
    if (dark) {
        // A film stops with the rest of the wall, its sound too.
        mVideo.Stop();
        mResumeShow = mSlideshow.IsPlaying();
        mResumeIdleShow = mSlideshow.IsIdleShow();
        if (mResumeShow)
            SetPlaying(false);
        return;
    }
    if (!mResumeShow)
        return;
    mResumeShow = false;
    mSlideshow.Start(mClock.elapsed(), mResumeIdleShow);
    if (!mHandOver.SetPlaying(true))
        KEL_INFO("Slideshow carries on");
}

void kelWallNavigator::RunSlideshow()
{
    const qint64 now = mClock.elapsed();
    const int mode = mHandOver.GetMode();
    // A film's end starts the usual interval; until then the show waits.
    if (mVideo.TakeEnded())
        mSlideshow.Stepped(now);
    if (mode == WallModeB && !mVideo.Holds(GetFocusIndex()) && mSlideshow.StepDue(now)) {
        const int next = NextShowIndex();
        if (next >= 0 && SwitchWallModeB2B(next)) {
            mSlideshow.Stepped(now);
        } else {
            mSlideshow.RanToEnd();
            SetPlaying(false);
        }
    }
    if ((mode == WallModeA || mode == WallModeB) && !mImageDrawers.isEmpty() && mSlideshow.IdleDue(now)) {
        KEL_INFO("Nobody at the wall: the slideshow starts");
        if (mode == WallModeA)
            SwitchWallModeA2B();
        mSlideshow.Start(now, true);
        if (!mHandOver.SetPlaying(true))
            KEL_INFO("Slideshow started");
    }
}

void kelWallNavigator::HideIdleCursor()
{
    if (mCursorHidesWhenIdle && mCursorShown && mClock.elapsed() - mLastMotion > kIdleCursorMs) {
        mCursorShown = false;
        emit OnCursorHidden(true);
    }
}

// Every key, button, wheel turn and motion of the viewer: it ends a show that
// started by itself, and motion brings back an idle cursor.
bool kelWallNavigator::NoteInput(bool motion)
{
    const qint64 now = mClock.elapsed();
    const bool endedShow = mSlideshow.NoteInput(now);
    if (endedShow)
        SetPlaying(false);
    if (motion && mCursorHidesWhenIdle) {
        mLastMotion = now;
        if (!mCursorShown) {
            mCursorShown = true;
            emit OnCursorHidden(false);
        }
    }
    return endedShow;
}

// New pictures first; then on from the picture the show was on when they came.
int kelWallNavigator::NextShowIndex()
{
    const int focus = GetFocusIndex();
    while (!mShowNext.isEmpty()) {
        const int index = mImageDrawers.indexOf(mShowNext.takeFirst());
        if (index >= 0 && index != focus)
            return index;
    }
    if (mShowResumeAfter) {
        const int resume = mImageDrawers.indexOf(mShowResumeAfter);
        mShowResumeAfter = nullptr;
        if (resume >= 0)
            return mSlideshow.NextIndex(resume, mImageDrawers.size());
    }
    return mSlideshow.NextIndex(focus, mImageDrawers.size());
}

// ---------------------------------------------------------------------------
// A live folder

// The nearest picture before old[index] that stays in drawers, or nullptr
// (the show then goes on from the first old picture, after the new ones).
kelImageDrawer* kelWallNavigator::StaysBefore(const QList<kelImageDrawer*>& old, int index,
                                              const QList<kelImageDrawer*>& drawers)
{
    for (int i = std::min(index, int(old.size())) - 1; i >= 0; --i) {
        if (drawers.contains(old[i]))
            return old[i];
    }
    return nullptr;
}

void kelWallNavigator::ReplaceItems(const QList<kelImageDrawer*>& drawers, int added)
{
    const FrameInputs before = mHandOver.GetInputs();
    const auto drawerAt = [this](int index) { return IsItem(index) ? mImageDrawers[index] : nullptr; };
    kelImageDrawer* const focus = drawerAt(before.focus);
    kelImageDrawer* const previous = drawerAt(before.previousFocus);
    kelImageDrawer* const stripItem = drawerAt(before.stripFirst);
    const QList<kelImageDrawer*> old = mImageDrawers;
    mImageDrawers = drawers;
    const int count = drawers.size();

    FrameInputs inputs = before;
    inputs.focus = focus ? drawers.indexOf(focus) : -1;
    inputs.previousFocus = previous ? drawers.indexOf(previous) : -1;
    inputs.stripFirst = stripItem ? drawers.indexOf(stripItem) : std::min(before.stripFirst, std::max(count - 1, 0));
    if (inputs.stripFirst < 0)
        inputs.stripFirst = std::min(before.stripFirst, std::max(count - 1, 0));

    const int mode = mHandOver.GetMode();
    int newMode = -1;
    const bool focusLeft = focus && inputs.focus < 0;
    if (focusLeft && mode != WallModeA) {
        if (count == 0) {
            SetPlaying(false);
            newMode = WallModeA;
        } else {
            inputs.focus = std::min(before.focus, count - 1);
        }
    }
    if (inputs.focus >= 0 && mode != WallModeA)
        inputs.stripFirst = StripFollowsFocus(inputs.focus, inputs.stripFirst);

    // Drawers that left are freed soon: nothing here may keep one, or a new
    // drawer made at its address would be taken for it.
    for (int i = mShowNext.size() - 1; i >= 0; --i) {
        if (!drawers.contains(mShowNext[i]))
            mShowNext.removeAt(i);
    }
    if (mShowResumeAfter && !drawers.contains(mShowResumeAfter))
        mShowResumeAfter = StaysBefore(old, old.indexOf(mShowResumeAfter), drawers);
    mVideo.Forget(drawers);
    // A touch on the strip acts at its release: on the picture it touched.
    if (mSwipe.IsActive() && mSwipe.GetPendingItem() >= 0) {
        const int pending = mSwipe.GetPendingItem();
        mSwipe.SetPendingItem(pending < old.size() ? drawers.indexOf(old[pending]) : -1);
    }
    if (mSlideshow.IsPlaying() && added > 0) {
        for (int i = 0; i < added && i < count; ++i)
            mShowNext.append(drawers[i]);
        // The show's own picture may have left in this change: it goes on
        // after the place that picture had.
        if (!mShowResumeAfter)
            mShowResumeAfter = focusLeft ? StaysBefore(old, before.focus, drawers) : focus;
    }

    mHandOver.PublishItems(drawers, inputs, newMode, 0.0f);
    mController->SetMaxX(float(std::max((count + mRows - 1) / mRows - 1, 0)) * kColumnPitch);
    if (inputs.focus >= 0 && before.focus >= 0 && !focusLeft && (mode == WallModeA || mode == WallModeB2A))
        mController->ShiftBy(ItemX(inputs.focus, mRows) - ItemX(before.focus, mRows),
                             ItemY(inputs.focus, mRows) - ItemY(before.focus, mRows));
    // The camera for the new list, at once rather than at the controller's
    // next tick: until a frame has both, its picks are no one's.
    DoRenderParameterModified(mController->GetX(), mController->GetY(), mController->GetScale(),
                              mController->GetRotate());
    if (newMode >= 0)
        KEL_INFO(QString("Wall mode %1").arg(WallModeName(newMode)));
    if (inputs.focus != before.focus)
        KEL_INFO(QString("Focus item %1").arg(inputs.focus));
    RequestDistinct(inputs.focus);
}
