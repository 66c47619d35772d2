#ifndef KELINTERACTIVECONTROLLER_H
#define KELINTERACTIVECONTROLLER_H

#include <GL/glew.h>

#include <QObject>

#include "kellog.h"

// The camera animator of the wall: drag with inertia, eased glide to a
// picture, zoom by field of view, and a tilt that follows the horizontal
// speed. Lives in the GUI thread only; every 10 ms it advances one tick and
// publishes the four render parameters, whether they changed or not.
class kelInteractiveController : public QObject
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelInteractiveController)
public:
    enum XMotion { XMotionNone = 0, XMotionGlide = 1, XMotionDrag = 2 };

    kelInteractiveController(GLfloat pX, GLfloat pY, GLfloat pScale, GLfloat pRotate, GLfloat minX, GLfloat maxX);

    void SetRenderParameter(GLfloat pX, GLfloat pY, GLfloat pScale, GLfloat pRotate);
    void BeginDrag(int x, GLfloat targetY, GLfloat targetScale);
    void UpdateDragPos(int x);
    void EndDrag();
    void MoveTo(GLfloat x, GLfloat y, GLfloat scale);
    // The wall grew or shrank: the new right end of the drag.
    void SetMaxX(GLfloat maxX);
    // The wall's items moved under the camera (a live folder): the camera and
    // any glide it is on move with them, so that the same pictures stay in
    // view; a drag in progress goes on from there.
    void ShiftBy(GLfloat dx, GLfloat dy);
    void ZoomIn(GLfloat limit);
    void ZoomOut(GLfloat limit);
    void ZoomTo(GLfloat scale);

    // One step of the animation and its signal; the 10 ms timer calls it, and
    // tests call it directly to replay sequences without waiting.
    void Tick();

    // Read access for the owner and for tests.
    GLfloat GetX() const { return pX; }
    GLfloat GetY() const { return pY; }
    GLfloat GetScale() const { return pScale; }
    GLfloat GetRotate() const { return pRotate; }
    GLfloat GetMinX() const { return mMinX; }
    GLfloat GetMaxX() const { return mMaxX; }
    GLfloat GetSpeedX() const { return mSpeedX; }
    int GetXMotion() const { return mXMotion; }
    GLfloat GetDragSpeed() const { return mDragSpeed; }
    GLfloat GetTargetX() const { return mTargetX; }
    bool IsMovingY() const { return mMovingY != 0; }
    GLfloat GetTargetY() const { return mTargetY; }
    bool IsMovingScale() const { return mMovingScale != 0; }
    GLfloat GetTargetScale() const { return mTargetScale; }
    GLfloat GetTiltTarget() const { return mTiltTarget; }
    bool IsDragging() const { return mDragging; }

    // Stops or restarts the 10 ms timer (tests that tick by hand stop it).
    void SetTimerRunning(bool running);

signals:
    void OnRenderParameterModified(GLfloat pX, GLfloat pY, GLfloat pScale, GLfloat pRotate);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    GLfloat StepHorizontal();
    void ApplyBounds();
    void UpdateTilt(GLfloat speed);
    // A geometric approach of value towards target by factor per tick, with a
    // snap when the step would pass it. Returns false once snapped.
    static bool Approach(GLfloat& value, GLfloat target, GLfloat factor);

    GLfloat pX;
    GLfloat pY;
    GLfloat pScale;
    GLfloat pRotate;
    GLfloat mMinX;
    GLfloat mMaxX;
    GLfloat mSpeedX;
    int mXMotion;
    GLfloat mDragSpeed;
    GLfloat mTargetX;
    int mMovingY;
    GLfloat mTargetY;
    int mMovingScale;
    GLfloat mTargetScale;
    GLfloat mTiltTarget;
    bool mDragging;
    int mLastDragX;

    int mTimerId;
};

#endif // KELINTERACTIVECONTROLLER_H
