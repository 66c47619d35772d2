#include "kelinteractivecontroller.h"

#include <QTimerEvent>
#include <algorithm>
#include <cmath>

namespace {
// Every constant of the tick is single precision on purpose: the animation's
// step counts (358 ticks of inertia from full speed) follow float rounding.
const GLfloat kDragGain = 0.002f;
const GLfloat kDragSpeedLimit = 0.25f;
const GLfloat kCatchUpStep = 0.15f;
const GLfloat kInertiaDecay = 0.0007f;
const GLfloat kGlideFactor = 0.03f;
const GLfloat kGlideMinStep = 0.003f;
const GLfloat kGlideMaxStep = 0.25f;
const GLfloat kHeightFactor = 0.05f;
const GLfloat kScaleFactor = 0.03f;
const GLfloat kTiltGain = -500.0f;
const GLfloat kGlideTiltLimit = -1.5f;
const GLfloat kTiltGrowStep = 0.4f;
const GLfloat kTiltReturnStep = 0.2f;
const GLfloat kZoomStep = 20.0f;
const int kTickMs = 10;

// Moves value towards a wanted one: by up to `grow` whenever more is wanted
// in the same direction or the direction swaps, and back by up to `settle`
// otherwise: the speed settles to zero, the tilt to its target.
GLfloat Pursue(GLfloat value, GLfloat wanted, GLfloat grow, GLfloat settle, bool settleToZero)
{
    if ((value >= 0.0f && value < wanted) || (value < 0.0f && wanted > 0.0f))
        return std::min(value + grow, wanted);
    if ((value <= 0.0f && wanted < value) || (value > 0.0f && wanted < 0.0f))
        return std::max(value - grow, wanted);
    if (value > 0.0f && wanted < value)
        return std::max(value - settle, settleToZero ? 0.0f : wanted);
    if (value < 0.0f && wanted > value)
        return std::min(value + settle, settleToZero ? 0.0f : wanted);
    return value;
}

// True when stepping from `from` to `next` crosses `target`.
bool Passes(GLfloat from, GLfloat next, GLfloat target)
{
    return (target < from && next < target) || (from < target && target < next);
}
} // namespace

kelInteractiveController::kelInteractiveController(GLfloat x, GLfloat y, GLfloat scale, GLfloat rotate, GLfloat minX,
                                                   GLfloat maxX)
    : QObject(nullptr), pX(x), pY(y), pScale(scale), pRotate(rotate), mMinX(minX), mMaxX(maxX), mSpeedX(0.0f),
      mXMotion(XMotionNone), mDragSpeed(0.0f), mTargetX(0.0f), mMovingY(0), mTargetY(0.0f), mMovingScale(0),
      mTargetScale(0.0f), mTiltTarget(0.0f), mDragging(false), mLastDragX(0), mTimerId(0)
{
    SetTimerRunning(true);
}

void kelInteractiveController::SetTimerRunning(bool running)
{
    if (running && mTimerId == 0)
        mTimerId = startTimer(kTickMs, Qt::PreciseTimer);
    else if (!running && mTimerId != 0) {
        killTimer(mTimerId);
        mTimerId = 0;
    }
}

void kelInteractiveController::SetMaxX(GLfloat maxX)
{
    mMaxX = maxX;
}

void kelInteractiveController::ShiftBy(GLfloat dx, GLfloat dy)
{
    pX += dx;
    mTargetX += dx;
    pY += dy;
    mTargetY += dy;
    ApplyBounds();
}

void kelInteractiveController::SetRenderParameter(GLfloat x, GLfloat y, GLfloat scale, GLfloat rotate)
{
    pX = x;
    pY = y;
    pScale = scale;
    pRotate = rotate;
    mXMotion = XMotionNone;
    mMovingY = 0;
    mMovingScale = 0;
    mDragging = false;
    mSpeedX = 0.0f;
}

void kelInteractiveController::BeginDrag(int x, GLfloat targetY, GLfloat targetScale)
{
    // mSpeedX is kept: a wall that still slides keeps its speed when grabbed.
    mXMotion = XMotionDrag;
    mLastDragX = x;
    mDragSpeed = 0.0f;
    mMovingY = 1;
    mTargetY = targetY;
    mMovingScale = 1;
    mTargetScale = targetScale;
    mDragging = true;
}

void kelInteractiveController::UpdateDragPos(int x)
{
    if (!mDragging)
        return;
    mDragSpeed = qBound(-kDragSpeedLimit, GLfloat(x - mLastDragX) * kDragGain, kDragSpeedLimit);
    mLastDragX = x;
}

void kelInteractiveController::EndDrag()
{
    if (!mDragging)
        return;
    // mXMotion stays on drag so that the inertia runs out.
    mDragSpeed = 0.0f;
    mDragging = false;
}

void kelInteractiveController::MoveTo(GLfloat x, GLfloat y, GLfloat scale)
{
    mXMotion = XMotionGlide;
    mTargetX = x;
    mMovingY = 1;
    mTargetY = y;
    mMovingScale = 1;
    mTargetScale = scale;
}

// Zoom steps count from the field of view reached so far, not from the
// target, so quick wheel steps never run more than one step ahead.
void kelInteractiveController::ZoomIn(GLfloat limit)
{
    mMovingScale = 1;
    mTargetScale = std::max(limit, pScale - kZoomStep);
}

void kelInteractiveController::ZoomOut(GLfloat limit)
{
    mMovingScale = 1;
    mTargetScale = std::min(pScale + kZoomStep, limit);
}

void kelInteractiveController::ZoomTo(GLfloat scale)
{
    mMovingScale = 1;
    mTargetScale = scale;
}

void kelInteractiveController::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == mTimerId)
        Tick();
    else
        QObject::timerEvent(event);
}

void kelInteractiveController::Tick()
{
    const GLfloat speed = StepHorizontal();
    ApplyBounds();
    if (mMovingY && !Approach(pY, mTargetY, kHeightFactor))
        mMovingY = 0;
    if (mMovingScale && !Approach(pScale, mTargetScale, kScaleFactor))
        mMovingScale = 0;
    UpdateTilt(speed);
    emit OnRenderParameterModified(pX, pY, pScale, pRotate);
}

// Returns the speed of this tick (0 after a glide snapped onto its target).
GLfloat kelInteractiveController::StepHorizontal()
{
    if (mXMotion == XMotionDrag) {
        const GLfloat v = Pursue(mSpeedX, mDragSpeed, kCatchUpStep, kInertiaDecay, true);
        mSpeedX = v;
        pX = pX - v;
        if (v == 0.0f && !mDragging)
            mXMotion = XMotionNone;
        return v;
    }
    if (mXMotion == XMotionGlide) {
        GLfloat v = (pX - mTargetX) * kGlideFactor;
        if (v > kGlideMaxStep)
            v = kGlideMaxStep;
        else if (v < -kGlideMaxStep)
            v = -kGlideMaxStep;
        else if (v > 0.0f && v < kGlideMinStep)
            v = kGlideMinStep;
        else if (v < 0.0f && v > -kGlideMinStep)
            v = -kGlideMinStep;
        mSpeedX = v;
        const GLfloat next = pX - v;
        if (Passes(pX, next, mTargetX)) {
            pX = mTargetX;
            mSpeedX = 0.0f;
            mXMotion = XMotionNone;
            return 0.0f;
        }
        pX = next;
        return v;
    }
    return mSpeedX;
}

void kelInteractiveController::ApplyBounds()
{
    // An empty wall has mMaxX < mMinX; the upper bound then wins.
    if (pX < mMinX)
        pX = mMinX;
    if (pX > mMaxX)
        pX = mMaxX;
}

bool kelInteractiveController::Approach(GLfloat& value, GLfloat target, GLfloat factor)
{
    const GLfloat step = (value - target) * factor;
    const GLfloat next = value - step;
    if (Passes(value, next, target)) {
        value = target;
        return false;
    }
    value = next;
    return true;
}

void kelInteractiveController::UpdateTilt(GLfloat speed)
{
    GLfloat r = kTiltGain * speed * std::fabs(speed);
    if (mXMotion == XMotionGlide) {
        // While gliding the wall straightens as it arrives.
        const GLfloat r2 = (pX - mTargetX) * kGlideTiltLimit;
        if ((r2 > 0.0f && r2 < r) || (r2 < 0.0f && r2 > r))
            r = r2;
    }
    mTiltTarget = r;
    pRotate = Pursue(pRotate, mTiltTarget, kTiltGrowStep, kTiltReturnStep, false);
}
