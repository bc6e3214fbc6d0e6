// Concave outlines into convex pieces: ear clipping, then merging neighbouring pieces while the
// result stays convex and within the vertex limit.
#include "engine/physics/PhysicsInternal.h"

#include <algorithm>
#include <cmath>

namespace engine::detail {
namespace {

// Turns an outline into convex pieces, and a few points into a Box2D polygon that is not
// degenerate. DecomposePolygon runs Clean first, because the clipping and merging after it need
// counter-clockwise points without repeats; a convex outline within the limit skips both.
// MakePolygon stands apart and orders its points itself, so their winding does not matter. Both
// entry points report bad input by returning false, one with pieces empty, the other with out
// untouched. The tests rest on Cross, twice the signed area of a triangle: positive for a left
// turn, zero for collinear points.
double Cross(Vector2 o, Vector2 a, Vector2 b) {
    return double(a.x - o.x) * double(b.y - o.y) - double(a.y - o.y) * double(b.x - o.x);
}

// Shoelace sum: positive for a counter-clockwise outline, negative for a clockwise one, which
// Clean uses to settle the winding.
double SignedArea(const std::vector<Vector2>& p) {
    double a = 0;
    for (size_t i = 0, n = p.size(); i < n; ++i) {
        const Vector2& u = p[i];
        const Vector2& v = p[(i + 1) % n];
        a += double(u.x) * v.y - double(v.x) * u.y;
    }
    return a * 0.5;
}

// True only for a proper crossing, where each segment has its ends strictly on opposite sides of
// the other. Segments that merely touch or overlap along a line give a zero product and do not
// count.
bool SegmentsCross(Vector2 a, Vector2 b, Vector2 c, Vector2 d) {
    double d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

bool IsSimple(const std::vector<Vector2>& p) {
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            if (j == i + 1 || (i == 0 && j == n - 1)) continue;  // neighbours share a vertex
            if (SegmentsCross(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) return false;
        }
    return true;
}

// Expects counter-clockwise order, where a right turn is a dent. The small negative tolerance lets
// nearly straight corners through.
bool IsConvex(const std::vector<Vector2>& p) {
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i)
        if (Cross(p[i], p[(i + 1) % n], p[(i + 2) % n]) < -1e-12) return false;
    return true;
}

// Needs a, b, c counter-clockwise. Points on the border count as inside, so in the L (0,0) (2,0)
// (2,1) (1,1) (1,2) (0,2) the corner (0,0) is no ear: (1,1) lies on the cut from (0,2) to (2,0).
bool InTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

// Counter-clockwise outline without repeated or collinear points.
std::vector<Vector2> Clean(const std::vector<Vector2>& in) {
    std::vector<Vector2> p;
    for (const Vector2& v : in)
        if (p.empty() || (v - p.back()).SqrMagnitude() > 1e-10f) p.push_back(v);
    while (p.size() > 1 && (p.front() - p.back()).SqrMagnitude() <= 1e-10f) p.pop_back();
    bool removed = true;
    // Removing a point changes the corners at both neighbours, so the scan starts over after each
    // removal. From (0,0) (1,0) (2,0) (2,2) (0,2) it drops (1,0) and then finds nothing more.
    while (removed && p.size() >= 3) {
        removed = false;
        for (size_t i = 0; i < p.size(); ++i) {
            size_t prev = (i + p.size() - 1) % p.size(), next = (i + 1) % p.size();
            double area2 = Cross(p[prev], p[i], p[next]);
            double len = (p[next] - p[prev]).Magnitude();
            // The doubled area is the base length times the height, so scaling by the base makes
            // this a limit on the point's distance from the line through its neighbours. A spike
            // that returns to the same point has zero area and goes too.
            if (std::fabs(area2) <= 1e-9 * std::max(1.0, len)) {
                p.erase(p.begin() + static_cast<long>(i));
                removed = true;
                break;
            }
        }
    }
    if (p.size() >= 3 && SignedArea(p) < 0) std::reverse(p.begin(), p.end());
    return p;
}

std::vector<std::vector<Vector2>> EarClip(std::vector<Vector2> p) {
    std::vector<std::vector<Vector2>> tris;
    size_t guard = 0;
    // Each pass cuts off one corner and removes its tip, so n vertices end as n - 2 triangles.
    while (p.size() > 3 && guard++ < 10000) {
        const size_t n = p.size();
        size_t best = n;
        for (size_t i = 0; i < n && best == n; ++i) {
            Vector2 a = p[(i + n - 1) % n], b = p[i], c = p[(i + 1) % n];
            if (Cross(a, b, c) <= 0) continue;  // reflex
            bool ear = true;
            for (size_t j = 0; j < n && ear; ++j) {
                if (j == i || j == (i + n - 1) % n || j == (i + 1) % n) continue;
                if (InTriangle(p[j], a, b, c)) ear = false;
            }
            if (ear) best = i;
        }
        // An empty result tells DecomposePolygon to reject the outline instead of building part of
        // it.
        if (best == n) return {};  // numerically stuck
        tris.push_back({p[(best + n - 1) % n], p[best], p[(best + 1) % n]});
        p.erase(p.begin() + static_cast<long>(best));
    }
    if (p.size() == 3) tris.push_back(p);
    return tris;
}

// Joins two counter-clockwise polygons sharing the edge a[i]->a[i+1] == b[j+1]->b[j].
bool TryMerge(const std::vector<Vector2>& a, const std::vector<Vector2>& b, int maxVertices, std::vector<Vector2>& out) {
    const size_t na = a.size(), nb = b.size();
    // The two ends of the shared edge are in both polygons but only once in the result: two
    // triangles give 3 + 3 - 2 = 4 vertices.
    if (int(na + nb) - 2 > maxVertices) return false;
    for (size_t i = 0; i < na; ++i) {
        Vector2 p = a[i], q = a[(i + 1) % na];
        for (size_t j = 0; j < nb; ++j) {
            // Comparing coordinates directly works because the pieces hold unchanged copies of the
            // outline's vertices. The edge runs in opposite directions in the two polygons since
            // both are counter-clockwise.
            if (b[j] == q && b[(j + 1) % nb] == p) {
                out.clear();
                // a from q around to p, then b from p around to q (exclusive ends).
                for (size_t k = 0; k < na; ++k) out.push_back(a[(i + 1 + k) % na]);  // q ... p
                // Starts at 2 because b[j] and b[j + 1] are q and p, which a has already supplied.
                for (size_t k = 2; k < nb; ++k) out.push_back(b[(j + k) % nb]);
                return IsConvex(out);
            }
        }
    }
    return false;
}

}  // namespace

bool DecomposePolygon(const std::vector<Vector2>& outline, std::vector<std::vector<Vector2>>& pieces, int maxVertices) {
    pieces.clear();
    std::vector<Vector2> p = Clean(outline);
    if (p.size() < 3 || std::fabs(SignedArea(p)) < 1e-8 || !IsSimple(p)) return false;
    if (IsConvex(p) && int(p.size()) <= maxVertices) {
        pieces.push_back(std::move(p));
        return true;
    }
    std::vector<std::vector<Vector2>> polys = EarClip(p);
    if (polys.empty()) return false;
    bool merged = true;
    std::vector<Vector2> joined;
    // Merges greedily: the first pair that fits is joined and the scan restarts, since the erase
    // shifts the indices. Each merge leaves one polygon fewer, so the loop ends, though not
    // necessarily with the fewest pieces.
    while (merged) {
        merged = false;
        for (size_t i = 0; i < polys.size() && !merged; ++i)
            for (size_t j = i + 1; j < polys.size() && !merged; ++j)
                if (TryMerge(polys[i], polys[j], maxVertices, joined)) {
                    polys[i] = joined;
                    polys.erase(polys.begin() + static_cast<long>(j));
                    merged = true;
                }
    }
    pieces = std::move(polys);
    return true;
}

bool MakePolygon(const b2Vec2* points, int count, b2PolygonShape& out) {
    if (count < 3 || count > b2_maxPolygonVertices) return false;
    // What b2PolygonShape::Set would weld away, and its area check, done first: on a degenerate
    // hull Box2D silently makes a 2 x 2 box instead.
    b2Vec2 kept[b2_maxPolygonVertices];
    int n = 0;
    const float weld = 0.5f * b2_linearSlop;
    for (int i = 0; i < count; ++i) {
        bool unique = true;
        for (int j = 0; j < n && unique; ++j) unique = b2DistanceSquared(points[i], kept[j]) >= weld * weld;
        if (unique) kept[n++] = points[i];
    }
    if (n < 3) return false;
    // Hull area (gift wrapping is what Box2D does; the shoelace of the hull is enough here).
    std::vector<Vector2> hull;
    {
        std::vector<Vector2> pts;
        for (int i = 0; i < n; ++i) pts.push_back({kept[i].x, kept[i].y});
        std::sort(pts.begin(), pts.end(), [](Vector2 a, Vector2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
        // Monotone chain hull: points sorted by x, then y, give the lower chain left to right and
        // the upper chain back. Popping on <= 0 also drops collinear points, and the result is
        // counter-clockwise.
        std::vector<Vector2> h(2 * pts.size());
        size_t k = 0;
        for (size_t i = 0; i < pts.size(); ++i) {
            while (k >= 2 && Cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
            h[k++] = pts[i];
        }
        // The bound t keeps the way back from popping the finished lower chain.
        for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
            while (k >= t && Cross(h[k - 2], h[k - 1], pts[i - 1]) <= 0) --k;
            h[k++] = pts[i - 1];
        }
        // The upper chain ends on the starting point again, so the last entry is dropped.
        // Collinear input leaves two points here and fails the size check below.
        h.resize(k > 0 ? k - 1 : 0);
        hull = std::move(h);
    }
    if (hull.size() < 3 || SignedArea(hull) <= 1e-6) return false;
    b2Vec2 hv[b2_maxPolygonVertices];
    for (size_t i = 0; i < hull.size(); ++i) hv[i] = {hull[i].x, hull[i].y};
    out.Set(hv, static_cast<int32>(hull.size()));
    return true;
}

}  // namespace engine::detail
