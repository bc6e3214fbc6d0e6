// The honeycomb of the hexagon background: its grid, neighbours, shapes and rings, and a cycle
// that finds no shape.
#include "WidgetFixture.h"

#include "ui/widgets/HexagonParticles.h"

#include <set>

namespace widgettest {
namespace {

// Tests the honeycomb logic mostly on an inactive controller: the grid is computed by hand,
// made-up noise is passed in, and the resulting shapes are inspected. Only the last test activates
// controllers and lets them cycle on their own. Cells are pairs of row and column, and which
// diagonals touch depends on whether the row is odd or even.
class HexagonTest : public WidgetTest {
protected:
    HexagonParticleControllerUI* Hex(Vector2 size, bool active = false) {
        auto* o = Node(canvas, "Hex", {0, 0}, size);
        // Set before the components are added, so the controller does not run until it has its
        // particle system and a test has adjusted it.
        o->SetActive(active);
        auto* h = o->AddComponent<HexagonParticleControllerUI>();
        auto* ps = o->AddComponent<UIParticleSystem>();
        ps->maxParticles = 500;
        h->_particleSystem = ps;
        h->ComputeGrid(size);
        return h;
    }
    // Background cells get 0.1 and the chosen ones 0.9, on either side of the controller's cut.
    // The chosen cells must lie inside the grid, as they index the map unchecked.
    static std::vector<std::vector<float>> Map(int rows, int cols, std::set<Cell> high) {
        std::vector<std::vector<float>> m(size_t(rows), std::vector<float>(size_t(cols), 0.1f));
        for (const Cell& c : high) m[size_t(c.first)][size_t(c.second)] = 0.9f;
        return m;
    }
};

TEST_F(HexagonTest, GridAndCellPositions) {
    auto* h = Hex({400, 300});
    EXPECT_EQ(h->Columns(), 6);
    EXPECT_EQ(h->Rows(), 5);
    // Positions count from the centre of the area, so the first cell of a 400 by 300 area lies at
    // its top left corner, -200, 150.
    EXPECT_FLOAT_EQ(h->CellPosition({0, 0}).x, -200);
    EXPECT_FLOAT_EQ(h->CellPosition({0, 0}).y, 150);
    // Columns are 84 apart: two of them make 168, and the odd row adds half a pitch, 42. Rows are
    // 72 apart, going down.
    EXPECT_FLOAT_EQ(h->CellPosition({1, 2}).x, -200 + 168 + 42) << "odd rows are shifted half a pitch";
    EXPECT_FLOAT_EQ(h->CellPosition({1, 2}).y, 150 - 72);
    EXPECT_EQ(h->Neighbours({0, 0}).size(), 2u) << "a corner has only the cells inside the grid";
}

TEST_F(HexagonTest, ShapesFromTheNoise) {
    auto* h = Hex({600, 400});  // 8 columns, 7 rows
    struct Case {
        const char* what;
        std::set<Cell> high;
        std::vector<size_t> sizes;  // sorted
    };
    // Odd rows sit half a pitch to the right, so an even row touches the same column and the one
    // before it in the next row, an odd row the same column and the one after. A cell with no lit
    // neighbour forms no shape.
    const Case cases[] = {
        {"diagonal touch on an even row", {{2, 3}, {3, 2}}, {2}},
        {"diagonal touch on an odd row", {{1, 3}, {2, 4}}, {2}},
        {"the other diagonal is no neighbour", {{2, 3}, {3, 4}}, {}},
        {"isolated cells never light", {{0, 0}, {4, 4}}, {}},
        {"two clusters", {{0, 0}, {0, 1}, {1, 0}, {5, 5}, {5, 6}}, {2, 3}},
    };
    for (const Case& c : cases) {
        auto map = Map(h->Rows(), h->Columns(), c.high);
        auto shapes = h->GetGeneratedShapes(map);
        std::vector<size_t> sizes;
        std::set<Cell> lit;
        for (const auto& s : shapes) {
            sizes.push_back(s.GridIndexes.size());
            for (const Cell& cell : s.GridIndexes) {
                EXPECT_TRUE(lit.insert(cell).second) << c.what << ": a cell in two shapes";
                // at throws for a cell without an entry, so this also demands a ring for every
                // cell of the shape.
                const int ring = s._distanceFromAnimCenter.at(cell);
                EXPECT_GE(ring, 0);
                EXPECT_LE(ring, s.MaxDistanceFromAnimCenter);
            }
            EXPECT_EQ(s._distanceFromAnimCenter.at(s._animCenterPosition), 0) << c.what;
        }
        // The shapes may come in any order, so their sizes are sorted before they are compared.
        std::sort(sizes.begin(), sizes.end());
        EXPECT_EQ(sizes, c.sizes) << c.what;
    }
}

TEST_F(HexagonTest, ShapeSizeIsCappedByTheParticleSystem) {
    auto* h = Hex({600, 400});
    // Lowered after the helper has computed the grid, so the limit has to be read when the shapes
    // are made.
    h->_particleSystem.Get()->maxParticles = 5;
    std::set<Cell> all;
    for (int i = 0; i < h->Rows(); ++i)
        for (int j = 0; j < h->Columns(); ++j) all.insert({i, j});
    auto map = Map(h->Rows(), h->Columns(), all);
    auto shapes = h->GetGeneratedShapes(map);
    ASSERT_FALSE(shapes.empty());
    size_t total = 0;
    for (const auto& s : shapes) {
        EXPECT_LE(s.GridIndexes.size(), 6u);
        total += s.GridIndexes.size();
    }
    EXPECT_GT(shapes.size(), 1u) << "cells left over start shapes of their own";
    // All 56 cells are high, but the total may fall short of that, since a cell left over on its
    // own is not lit.
    EXPECT_LE(total, all.size());
}

TEST_F(HexagonTest, RunsAndKeepsRunningWithoutShapes) {
    auto* h = Hex({600, 400});
    h->_particleSystem.Get()->startLifetime = 1;
    h->GetGameObject()->SetActive(true);
    Frames(240);
    EXPECT_GT(h->Cycles(), 0);

    auto* empty = Hex({600, 400});
    // Set before activation, so that even the first cycle finds nothing.
    empty->_noiseCutValue = 2;  // no cell is ever high enough
    empty->GetGameObject()->SetActive(true);
    Frames(180);  // three seconds
    EXPECT_GE(empty->Cycles(), 2) << "it keeps cycling";
    EXPECT_LE(empty->Cycles(), 4) << "but waits between empty cycles";
    EXPECT_EQ(empty->_particleSystem.Get()->ParticleCount(), 0);
}

}  // namespace
}  // namespace widgettest
