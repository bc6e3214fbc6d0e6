#pragma once
// Plain geometry of the garage grid: boxes, snapping to cells, cell sizes of part outlines,
// overlap of convex outlines, and the approximate float test of pointer moves.
#include "engine/kernel/Math.h"

#include <span>
#include <vector>

namespace Zelv::Construction {

// An axis-aligned box by centre and size (z kept for the content's sake, ignored by the tests).
struct Bounds {
    engine::Vector3 center;
    engine::Vector3 size;
    engine::Vector3 Min() const { return center - size * 0.5f; }
    engine::Vector3 Max() const { return center + size * 0.5f; }
    // Inside or on an edge, in x and y.
    bool Contains(const engine::Vector3& p) const;
    static Bounds FromPoints(std::span<const engine::Vector2> points);
};

// True when the larger box holds the smaller one in x and y, edges included.
bool ContainsBounds(const Bounds& larger, const Bounds& smaller);

// The whole number nearest to v, a tie going to the even one.
float RoundHalfEven(float v);

// The snapped grid point for a local point inside the grid, by the part's size in cells.
// x: odd width to a cell centre (floor + 0.5), even width to a whole number; y the other way round.
engine::Vector2 SnapToCells(engine::Vector2 local, int widthCells, int heightCells);

// Whole cells of an outline extent: a fraction up to `bulge` is dropped, a larger one counts as a cell.
int CellsOfExtent(float extent, float bulge);

// a == b up to the larger of 1e-6 times the larger magnitude and 8 times the smallest float.
bool Approximately(float a, float b);

// a mod n with the sign of a (the C++ remainder).
inline int SignedMod(int a, int n) { return a % n; }

// Overlap of two convex polygons (any winding) by more than a hair: outlines that only touch do
// not overlap.
bool ConvexOverlap(std::span<const engine::Vector2> a, std::span<const engine::Vector2> b);
bool PolygonContains(std::span<const engine::Vector2> polygon, engine::Vector2 p);

}  // namespace Zelv::Construction
