#ifndef KELPICKGEOMETRY_H
#define KELPICKGEOMETRY_H

#include <QPoint>
#include <vector>

// What the viewer can point at, as flat rectangles with their object ids, and
// the point test that finds the object under a window pixel. No GL: the scene
// describes itself here with the same calls it paints with (a perspective per
// pass, translate/rotate/scale on a matrix stack, a name, then rectangles in
// the plane z = 0 of the current matrix), and the test casts a ray from the
// eye through the pixel into every rectangle.
//
// The rules are those of point picking in GL selection mode: the passes are
// tried in the order they were begun and the first one with a hit decides;
// within a pass the rectangle added last wins (drawing order, not depth);
// only what lies between the near and the far plane counts.
//
// Plain value, used by one thread at a time (the render thread).
class kelPickGeometry
{
public:
    kelPickGeometry();

    void Clear();
    // A new pass seen through gluPerspective(fieldOfView, aspect, 0.001, 1000);
    // the matrix is the identity again and the name 0.
    void BeginPass(float fieldOfView, float aspect);

    void LoadIdentity();
    void Translate(float x, float y, float z);
    void Rotate(float angle, float x, float y, float z);
    void Scale(float x, float y, float z);
    void PushMatrix();
    void PopMatrix();
    void LoadName(int name);
    // A rectangle from (left, bottom) to (right, top) in the plane z = 0 of the
    // current matrix, under the current name.
    void AddRect(float left, float bottom, float right, float top);

    // The id under a window pixel (origin top-left, as input events give it)
    // of a viewport, or -1. The pixel's corner is the point tested, as
    // gluPickMatrix(x, height - y, ...) does.
    int Pick(const QPoint& point, int viewportX, int viewportY, int viewportWidth, int viewportHeight) const;

    int GetPassCount() const { return int(mPasses.size()); }
    int GetRectCount() const { return int(mRects.size()); }

private:
    struct Matrix
    {
        double m[16]; // column-major, as GL keeps it
    };
    struct Rect
    {
        int name;
        double origin[3]; // the rectangle's plane in eye coordinates
        double axisX[3];
        double axisY[3];
        float left, bottom, right, top;
    };
    struct Pass
    {
        double cotangent; // of half the field of view
        double aspect;
        size_t firstRect;
    };

    void Multiply(const Matrix& right);
    bool Hits(const Rect& rect, const double direction[3]) const;

    std::vector<Pass> mPasses;
    std::vector<Rect> mRects;
    std::vector<Matrix> mStack; // the current matrix is the last
    int mName;
};

#endif // KELPICKGEOMETRY_H
