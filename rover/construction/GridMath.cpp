/*
 * Stateless float geometry for axis-aligned boxes, cell snapping and polygon tests. The convex
 * overlap test looks for a separating axis among the edge normals of both outlines, while the
 * point test counts how often a ray from the point crosses the polygon's edges. The box tests
 * compare x and y and leave z out.
 */
#include "rover/construction/GridMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zelv::Construction {

using engine::Vector2;
using engine::Vector3;

bool Bounds::Contains(const Vector3& p) const {
    const Vector3 lo = Min(), hi = Max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
}

Bounds Bounds::FromPoints(std::span<const Vector2> points) {
    // The loop needs a first point to start from, so an empty list gives a default box instead.
    if (points.empty()) return {};
    Vector2 lo = points[0], hi = points[0];
    for (const Vector2& p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {Vector3((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, 0), Vector3(hi.x - lo.x, hi.y - lo.y, 0)};
}

bool ContainsBounds(const Bounds& larger, const Bounds& smaller) {
    const Vector3 lMin = larger.Min(), lMax = larger.Max(), sMin = smaller.Min(), sMax = smaller.Max();
    return lMax.x >= sMax.x && lMax.y >= sMax.y && lMin.x <= sMin.x && lMin.y <= sMin.y;
}

// The floor and the remainder above it decide. 2.5 has the even floor 2 and stays 2, 3.5 has the
// odd floor 3 and goes to 4, and -1.5 has floor -2 and gives -2.
float RoundHalfEven(float v) {
    const float f = std::floor(v);
    const float d = v - f;
    if (d < 0.5f) return f;
    if (d > 0.5f) return f + 1;
    return std::fmod(f, 2.f) == 0 ? f : f + 1;
}

// At local (2.3, 1.7) a 1x1 part goes to (2.5, 2) and a 2x2 part to (2, 1.5).
Vector2 SnapToCells(Vector2 local, int widthCells, int heightCells) {
    const bool oddW = (widthCells % 2) != 0, oddH = (heightCells % 2) != 0;
    return {oddW ? std::floor(local.x) + 0.5f : RoundHalfEven(local.x),
            oddH ? RoundHalfEven(local.y) : std::floor(local.y) + 0.5f};
}

// With a bulge of 0.25, an extent of 2.125 gives 2 cells and 2.5 gives 3.
int CellsOfExtent(float extent, float bulge) {
    const float whole = std::floor(extent);
    const float fraction = extent - whole;
    return static_cast<int>(fraction <= bulge ? whole : whole + 1);
}

bool Approximately(float a, float b) {
    // The absolute lower limit matters at zero: for a = b = 0 the relative part is 0, and the
    // strict comparison below would then call equal values different.
    const float tolerance = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), std::numeric_limits<float>::min() * 8);
    return std::fabs(b - a) < tolerance;
}

namespace {
constexpr float kTouch = 1e-4f;  // overlaps thinner than this count as touching

// True when some edge normal of `a` separates the two (allowing the touch tolerance).
bool Separated(std::span<const Vector2> a, std::span<const Vector2> b) {
    const size_t n = a.size();
    for (size_t i = 0; i < n; ++i) {
        const Vector2 e = a[(i + 1) % n] - a[i];
        Vector2 axis{-e.y, e.x};
        const float len = axis.Magnitude();
        // Two equal neighbouring points give an edge without a direction; dividing by its length
        // would spoil the axis.
        if (len < 1e-9f) continue;
        axis = axis / len;
        float aMin = std::numeric_limits<float>::max(), aMax = -aMin, bMin = aMin, bMax = -aMin;
        for (const Vector2& p : a) {
            const float d = Vector2::Dot(p, axis);
            aMin = std::min(aMin, d), aMax = std::max(aMax, d);
        }
        for (const Vector2& p : b) {
            const float d = Vector2::Dot(p, axis);
            bMin = std::min(bMin, d), bMax = std::max(bMax, d);
        }
        if (aMax - bMin <= kTouch || bMax - aMin <= kTouch) return true;
    }
    return false;
}
}  // namespace

bool ConvexOverlap(std::span<const Vector2> a, std::span<const Vector2> b) {
    if (a.size() < 3 || b.size() < 3) return false;
    // A separating axis may be an edge normal of either polygon, so both orders have to be tried.
    return !Separated(a, b) && !Separated(b, a);
}

bool PolygonContains(std::span<const Vector2> polygon, Vector2 p) {
    bool inside = false;
    const size_t n = polygon.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vector2 a = polygon[i], b = polygon[j];
        // The first comparison holds only when the edge's ends lie on different sides of p.y, so
        // b.y - a.y is never 0 in the division. An odd number of crossings means inside.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

}  // namespace Zelv::Construction
