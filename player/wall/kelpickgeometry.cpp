/*
 * Records a frame's clickable rectangles in eye coordinates and finds the one under a pixel by
 * casting a ray. BeginPass opens a pass and resets the matrix and name; the matrix calls then move
 * the top of the stack, and AddRect freezes that matrix and the name into a rectangle. Pick turns
 * the pixel into a ray for each pass and lets Hits test it. Rectangles added before the first
 * BeginPass are dropped, so a pass has to be open first.
 */
#include "kelpickgeometry.h"

#include <algorithm>
#include <cmath>

namespace {
// The scene's near and far planes.
const double kNear = 0.001;
const double kFar = 1000.0;

void Cross(const double a[3], const double b[3], double out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

double Dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
} // namespace

kelPickGeometry::kelPickGeometry() : mName(0)
{
    Clear();
}

void kelPickGeometry::Clear()
{
    mPasses.clear();
    mRects.clear();
    // The stack is never empty: the other methods take its last matrix without checking.
    mStack.assign(1, Matrix{});
    LoadIdentity();
    mName = 0;
}

void kelPickGeometry::BeginPass(float fieldOfView, float aspect)
{
    // As gluPerspective computes it.
    const double radians = double(fieldOfView) / 2 * M_PI / 180;
    // The pass owns the rectangles from this index up to the next pass's first one. A 90 degree
    // field of view gives a cotangent of 1.
    mPasses.push_back(Pass{std::cos(radians) / std::sin(radians), double(aspect), mRects.size()});
    mStack.assign(1, Matrix{});
    LoadIdentity();
    mName = 0;
}

void kelPickGeometry::LoadIdentity()
{
    Matrix& m = mStack.back();
    for (int i = 0; i < 16; ++i)
        m.m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

void kelPickGeometry::Multiply(const Matrix& right)
{
    // A copy, because the result overwrites the same matrix while it is still being read. The new
    // step is multiplied on the right, so it acts on points before the earlier ones: Translate and
    // then Scale leaves the translation unscaled.
    const Matrix left = mStack.back();
    Matrix& out = mStack.back();
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += left.m[k * 4 + row] * right.m[column * 4 + k];
            out.m[column * 4 + row] = sum;
        }
}

void kelPickGeometry::Translate(float x, float y, float z)
{
    // Stored column by column, so the translation stands in elements 12 to 14, where AddRect reads
    // the origin.
    Matrix t{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, double(x), double(y), double(z), 1}};
    Multiply(t);
}

void kelPickGeometry::Scale(float x, float y, float z)
{
    Matrix s{{double(x), 0, 0, 0, 0, double(y), 0, 0, 0, 0, double(z), 0, 0, 0, 0, 1}};
    Multiply(s);
}

// As glRotate: angle in degrees about the axis (x, y, z), normalised.
void kelPickGeometry::Rotate(float angle, float x, float y, float z)
{
    const double length = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    // An axis of no length has no direction; the matrix stays as it is instead of being divided by
    // zero.
    if (length == 0)
        return;
    const double ax = x / length, ay = y / length, az = z / length;
    const double radians = double(angle) * M_PI / 180;
    const double c = std::cos(radians), s = std::sin(radians), k = 1 - c;
    Matrix r{{ax * ax * k + c, ay * ax * k + az * s, ax * az * k - ay * s, 0, ax * ay * k - az * s, ay * ay * k + c,
              ay * az * k + ax * s, 0, ax * az * k + ay * s, ay * az * k - ax * s, az * az * k + c, 0, 0, 0, 0, 1}};
    Multiply(r);
}

void kelPickGeometry::PushMatrix()
{
    mStack.push_back(mStack.back());
}

void kelPickGeometry::PopMatrix()
{
    // The bottom matrix stays, even after one PopMatrix too many.
    if (mStack.size() > 1)
        mStack.pop_back();
}

void kelPickGeometry::LoadName(int name)
{
    mName = name;
}

void kelPickGeometry::AddRect(float left, float bottom, float right, float top)
{
    if (mPasses.empty())
        return;
    const Matrix& m = mStack.back();
    Rect rect;
    rect.name = mName;
    // A point (x, y, 0) lands at origin + x * axisX + y * axisY, so the matrix's z column is not
    // needed.
    for (int i = 0; i < 3; ++i) {
        rect.axisX[i] = m.m[i];
        rect.axisY[i] = m.m[4 + i];
        rect.origin[i] = m.m[12 + i];
    }
    // Sorted, so that corners given in reverse still make a range that Hits can test.
    rect.left = std::min(left, right);
    rect.right = std::max(left, right);
    rect.bottom = std::min(bottom, top);
    rect.top = std::max(bottom, top);
    mRects.push_back(rect);
}

// Solves origin + a * axisX + b * axisY = t * direction for the point where
// the ray meets the rectangle's plane, by Cramer's rule.
bool kelPickGeometry::Hits(const Rect& rect, const double direction[3]) const
{
    // With w = -direction and r = -origin the equation becomes a * axisX + b * axisY + t * w = r.
    // An unrotated rectangle at (0, 0, -1.5) and the ray (0, 0, -1) give det 1, a = b = 0 and t =
    // 1.5.
    const double w[3] = {-direction[0], -direction[1], -direction[2]};
    const double r[3] = {-rect.origin[0], -rect.origin[1], -rect.origin[2]};
    double vw[3];
    Cross(rect.axisY, w, vw);
    const double det = Dot(rect.axisX, vw);
    if (std::fabs(det) < 1e-12)
        return false; // seen edge-on
    double rw[3], vr[3];
    Cross(r, w, rw);
    Cross(rect.axisY, r, vr);
    const double a = Dot(r, vw) / det;
    const double b = Dot(rect.axisX, rw) / det;
    const double t = Dot(rect.axisX, vr) / det; // the distance in front of the eye (direction has z = -1)
    return t >= kNear && t <= kFar && a >= rect.left && a <= rect.right && b >= rect.bottom && b <= rect.top;
}

int kelPickGeometry::Pick(const QPoint& point, int viewportX, int viewportY, int viewportWidth,
                          int viewportHeight) const
{
    if (viewportWidth <= 0 || viewportHeight <= 0)
        return -1;
    // Window coordinates have their origin at the bottom left.
    const double x = 2.0 * (double(point.x()) - viewportX) / viewportWidth - 1;
    // Both coordinates run from -1 to 1 across the viewport. With a height of 1000 starting at 0,
    // pixel row 250 gives 2 * 750 / 1000 - 1 = 0.5.
    const double y = 2.0 * (double(viewportHeight - point.y()) - viewportY) / viewportHeight - 1;
    for (size_t p = 0; p < mPasses.size(); ++p) {
        const Pass& pass = mPasses[p];
        const size_t end = p + 1 < mPasses.size() ? mPasses[p + 1].firstRect : mRects.size();
        // Undoes the perspective at depth 1: at the right edge (x = 1), with aspect 1.6 and
        // cotangent 1, the ray leans 1.6 sideways.
        const double direction[3] = {x * pass.aspect / pass.cotangent, y / pass.cotangent, -1};
        // Runs backwards so the last one added wins; i stays one above the index because an
        // unsigned counter cannot go below 0.
        for (size_t i = end; i > pass.firstRect; --i)
            if (Hits(mRects[i - 1], direction))
                return mRects[i - 1].name;
    }
    return -1;
}
