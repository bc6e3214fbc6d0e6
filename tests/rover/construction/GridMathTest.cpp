// Snapping to cells, cell sizes of outlines, box containment and outline overlap.
#include "rover/construction/GridMath.h"

#include <gtest/gtest.h>

#include <vector>

namespace C = Zelv::Construction;
using engine::Vector2;
using engine::Vector3;

// The two axes use opposite parity: an odd width lands on halves, while an odd height lands on
// whole numbers. Taking the floor matters below zero: x = -0.2 with width 3 gives -1 + 0.5 = -0.5,
// where cutting toward zero would give 0.5.
TEST(GridSnapping, EachAxisSnapsByTheSizeOfThePart) {
    struct Case {
        Vector2 local;
        int w, h;
        Vector2 snapped;
    } cases[] = {
        {{2.3f, 0.f}, 1, 1, {2.5f, 0.f}},    // odd width: cell centre
        {{2.5f, 0.f}, 2, 1, {2.f, 0.f}},     // even width: nearest whole, a tie to the even one
        {{3.5f, 0.f}, 2, 1, {4.f, 0.f}},
        {{0.f, 2.5f}, 1, 1, {0.5f, 2.f}},    // odd height: nearest whole, tie to even
        {{0.f, 2.3f}, 1, 2, {0.5f, 2.5f}},   // even height: floor + 0.5
        {{-0.2f, -0.7f}, 3, 2, {-0.5f, -0.5f}},
        {{-2.6f, 1.49f}, 2, 3, {-3.f, 1.f}},
    };
    for (const Case& c : cases) {
        const Vector2 s = C::SnapToCells(c.local, c.w, c.h);
        EXPECT_FLOAT_EQ(s.x, c.snapped.x) << c.local.x << "," << c.local.y << " size " << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(s.y, c.snapped.y) << c.local.x << "," << c.local.y << " size " << c.w << "x" << c.h;
    }
}

// The expected counts equal the extent less the 0.25 bulge, rounded up: 2.25 leaves exactly 2,
// while 2.26 leaves 2.01 and takes a third cell.
TEST(GridSnapping, OutlinesCountWholeCellsUpToTheBulge) {
    struct Case {
        float extent;
        int cells;
    } cases[] = {{2.25f, 2}, {2.26f, 3}, {0.92f, 1}, {1.0f, 1}, {3.1f, 3}};
    for (const Case& c : cases) EXPECT_EQ(C::CellsOfExtent(c.extent, 0.25f), c.cells) << c.extent;
}

TEST(GridBounds, ContainmentCountsEdgesAndIgnoresDepth) {
    // Bounds hold a centre and a full size, so this grid reaches 6 to each side and 3.5 up and
    // down. A part 2 wide centred at x = 5 ends at exactly 6, and at 5.01 it sticks out.
    const C::Bounds grid{{0, 0, 0}, {12, 7, 0}};
    struct Case {
        C::Bounds part;
        bool inside;
    } cases[] = {
        {{{5, 3, 0}, {2, 1, 0}}, true},     // touching the right and top edges
        {{{5.01f, 0, 0}, {2, 1, 0}}, false},
        {{{0, -3, 4}, {1, 1, 9}}, true},    // z plays no part
        {{{0, 0, 0}, {13, 1, 0}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(C::ContainsBounds(grid, c.part), c.inside) << c.part.center.x << "," << c.part.center.y;
}

TEST(OutlineOverlap, OutlinesThatOnlyTouchDoNotOverlap) {
    auto box = [](float cx, float cy, float hw, float hh) {
        return std::vector<Vector2>{{cx - hw, cy - hh}, {cx + hw, cy - hh}, {cx + hw, cy + hh}, {cx - hw, cy + hh}};
    };
    struct Case {
        std::vector<Vector2> b;
        bool overlaps;
    } cases[] = {
        {box(1, 0, 0.5f, 0.5f), false},   // shares an edge
        {box(0.9f, 0, 0.5f, 0.5f), true},
        {box(1, 1, 0.5f, 0.5f), false},   // shares a corner
        {box(0, 0, 0.1f, 0.1f), true},    // inside
        {{{0.4f, 0.4f}, {1.f, 0.4f}, {1.f, 1.f}}, true},
        {{{0.3f, 0.8f}, {0.8f, 0.3f}, {1.f, 1.f}}, false},  // apart only across the slanted edge
    };
    // For the last triangle the ranges on x and y both overlap this box. Only the slanted edge
    // parts them: it lies on x + y = 1.1, and the box corner reaches just 1.0.
    const auto a = box(0, 0, 0.5f, 0.5f);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(C::ConvexOverlap(a, cases[i].b), cases[i].overlaps) << "case " << i;
        // The separating edge may belong to either outline, so the answer must not depend on the
        // argument order.
        EXPECT_EQ(C::ConvexOverlap(cases[i].b, a), cases[i].overlaps) << "case " << i << " reversed";
    }
}

TEST(PointerMoves, TinyDifferencesCountAsTheSamePlace) {
    EXPECT_TRUE(C::Approximately(2.5f, 2.5f + 1e-7f));
    EXPECT_FALSE(C::Approximately(2.5f, 2.5001f));
    // A tolerance scaled only by the two values would be zero here, and a strict comparison would
    // then fail.
    EXPECT_TRUE(C::Approximately(0.f, 0.f));
    EXPECT_EQ(C::RoundHalfEven(0.5f), 0.f);
    EXPECT_EQ(C::RoundHalfEven(1.5f), 2.f);
    EXPECT_EQ(C::RoundHalfEven(-2.5f), -2.f);
    // The remainder keeps the sign of the dividend, so -270 stays as it is instead of becoming 90.
    EXPECT_EQ(C::SignedMod(-270, 360), -270);
    EXPECT_EQ(C::SignedMod(450, 360), 90);
}
