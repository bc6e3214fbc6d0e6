/*
 * Draws the backdrop of the rover constructor: a plate, a grid of unit cells that light up where
 * parts cover them, and two crossing lines that mark the centre of mass. Build creates all of it
 * for given bounds and has to run before the other methods have anything to act on. Cells are held
 * in two parallel lists, sprites and world centres, so index i means the same cell in both.
 * UpdateCellsFilling compares the centres with part outlines and connection points and changes
 * only the sprites' alpha, which CellAlpha and LitCount read back.
 */
#include "screens/garage/GarageBackdrop.h"

#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"
#include "engine/render/Sprite.h"

#include <algorithm>
#include <cmath>

namespace Zelv::Garage {

using engine::Vector2;

// Even-odd test: a ray runs from p towards larger x, and each edge it crosses flips the answer.
// For the square (0,0) to (1,1) and p (0.5, 0.5), only the edge at x = 1 lies to the right, so one
// flip gives inside. An empty polygon skips the loop and contains nothing.
bool PolygonContains(const std::vector<Vector2>& poly, Vector2 p) {
    bool inside = false;
    const size_t n = poly.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vector2 a = poly[i], b = poly[j];
        // Comparing with > on both ends counts a vertex shared by two edges once, and it rejects
        // horizontal edges before the division by b.y - a.y could be by zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

// Declares no fields to the engine; Build sets the grid and mark references at run time.
void ConstructorBackgroundWindow::DeclareFields(engine::Fields<ConstructorBackgroundWindow>&) {}

namespace {
engine::render::SpriteRenderer* MakeSprite(engine::GameObject* parent, const char* name, const char* sprite, int order) {
    auto* o = engine::GameObject::Create(name, parent);
    auto* r = o->AddComponent<engine::render::SpriteRenderer>();
    r->sprite = engine::render::SpriteRef(std::string(sprite));
    r->SetSortingLayer(ConstructorBackgroundWindow::SORTING_LAYER);
    r->sortingOrder = order;
    return r;
}
}  // namespace

void ConstructorBackgroundWindow::Build(const Construction::Bounds& b) {
    for (auto& c : _cells)
        if (auto* r = c.Get()) engine::Destroy(r->GetGameObject());
    _cells.clear();
    _centers.clear();
    _bounds = b;
    GetTransform()->SetPosition({b.center.x, b.center.y, 0});
    // The extra 0.3 is split between two sides, so the plate shows 0.15 units around the bounds.
    const Vector2 plateSize{b.size.x + 0.3f, b.size.y + 0.3f};
    // Beneath the plate, the plate again a little larger: its slices meet a pixel apart from the
    // plate's, so where the renderer leaves a pixel column or row between two of the plate's slices
    // the plate's colours show, not the scene behind.
    auto* under = MakeSprite(GetGameObject(), "PlateUnder", "Garage/grid_plate", SORTING_ORDER - 2);
    under->drawMode = engine::render::SpriteDrawMode::Sliced;
    under->size = plateSize + Vector2{0.04f, 0.04f};
    auto* plate = MakeSprite(GetGameObject(), "Plate", "Garage/grid_plate", SORTING_ORDER - 1);
    plate->drawMode = engine::render::SpriteDrawMode::Sliced;
    plate->size = plateSize;
    // The small addition keeps float error from losing a column: a width of 7.99999 still gives 8.
    // A true fraction is dropped, so 8.5 also gives 8, and the spare half unit stays at the right
    // because cells are laid from the minimum corner.
    const int columns = int(std::floor(b.size.x + 1e-4f)), rows = int(std::floor(b.size.y + 1e-4f));
    const engine::Vector3 min = b.Min();
    if (auto* old = _constructorGrid.Get()) engine::Destroy(old);
    auto* grid = engine::GameObject::Create("ConstructorGrid", GetGameObject());
    _constructorGrid = grid;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            auto* r = MakeSprite(grid, "Cell", CELL_SPRITE, SORTING_ORDER);
            // Half a unit moves from the cell's corner to its centre: with min.x at -4 the first
            // column sits at -3.5. Rows fill from the bottom, so a cell's index is y * columns +
            // x.
            const Vector2 world{min.x + x + 0.5f, min.y + y + 0.5f};
            r->GetTransform()->SetPosition({world.x, world.y, 0});
            r->color.a = uint8_t(std::lround(DIM_ALPHA * 255));
            _cells.emplace_back(r);
            _centers.push_back(world);
        }
    _centerOfMassMarkX = MakeSprite(GetGameObject(), "CenterOfMassX", "Garage/com_line", SORTING_ORDER + 1);
    _centerOfMassMarkX->drawMode = engine::render::SpriteDrawMode::Sliced;
    _centerOfMassMarkX->size = {0.12f, b.size.y};
    _centerOfMassMarkY = MakeSprite(GetGameObject(), "CenterOfMassY", "Garage/com_line", SORTING_ORDER + 1);
    _centerOfMassMarkY->drawMode = engine::render::SpriteDrawMode::Sliced;
    _centerOfMassMarkY->size = {b.size.x, 0.12f};
    SetCenterOfMass({b.center.x, b.center.y});
}

// Outlines and connection points must be in world space like the stored centres. Every live cell
// gets a new alpha on each call, so cells lit by an earlier layout go dim again without a separate
// reset.
void ConstructorBackgroundWindow::UpdateCellsFilling(const std::vector<std::vector<Vector2>>& polygons,
                                                     const std::vector<Vector2>& connections) {
    // Bounding boxes first: most cells are far from most outlines.
    struct Box {
        Vector2 min, max;
    };
    std::vector<Box> boxes;
    boxes.reserve(polygons.size());
    for (const auto& poly : polygons) {
        // The box starts inside out, so an outline without points keeps a minimum above its
        // maximum and the check below skips it.
        Box box{{1e9f, 1e9f}, {-1e9f, -1e9f}};
        for (Vector2 p : poly) {
            box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y)};
            box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y)};
        }
        boxes.push_back(box);
    }
    for (size_t i = 0; i < _cells.size(); ++i) {
        auto* r = _cells[i].Get();
        if (!r) continue;
        const Vector2 c = _centers[i];
        bool lit = false;
        for (Vector2 p : connections)
            if (std::hypot(p.x - c.x, p.y - c.y) < NEAR_CONNECTION) {
                lit = true;
                break;
            }
        // A cell already lit by a connection skips the outlines, and the first outline that
        // contains the centre ends the search.
        for (size_t k = 0; !lit && k < polygons.size(); ++k) {
            const Box& box = boxes[k];
            if (c.x < box.min.x || c.x > box.max.x || c.y < box.min.y || c.y > box.max.y) continue;
            lit = PolygonContains(polygons[k], c);
        }
        r->color.a = uint8_t(std::lround((lit ? LIT_ALPHA : DIM_ALPHA) * 255));
    }
}

// Rebuilds both lists from the grid's children. A child without a sprite is left out of both,
// which keeps the indices paired; without a grid both lists stay empty.
void ConstructorBackgroundWindow::UpdateCellsList() {
    _cells.clear();
    _centers.clear();
    auto* grid = _constructorGrid.Get();
    if (!grid) return;
    for (auto* child : grid->Children()) {
        auto* r = child->GetComponent<engine::render::SpriteRenderer>();
        if (!r) continue;
        _cells.emplace_back(r);
        const auto p = child->GetTransform()->Position();
        _centers.push_back({p.x, p.y});
    }
}

// The index must be within the list. A cell whose sprite has been destroyed reports 0.
float ConstructorBackgroundWindow::CellAlpha(int i) const {
    auto* r = _cells[size_t(i)].Get();
    return r ? r->color.a / 255.f : 0;
}

int ConstructorBackgroundWindow::LitCount() const {
    int n = 0;
    // Alpha is stored in 8 bits, so a value read back can differ slightly from the constant
    // written; comparing with the midpoint avoids testing for equality.
    for (int i = 0; i < CellCount(); ++i) n += CellAlpha(i) > (LIT_ALPHA + DIM_ALPHA) / 2;
    return n;
}

// On an active window the lines move at the end of the frame, so MarkerPoint still returns the old
// point right after this call.
void ConstructorBackgroundWindow::SetCenterOfMass(Vector2 p) {
    if (IsActiveAndEnabled()) {
        StartRoutine(CoSetCenterOfMass(this, p));
        return;
    }
    // Hidden: no frame to wait for, the lines take the point at once.
    if (auto* x = _centerOfMassMarkX.Get()) x->GetTransform()->SetPosition({p.x, x->GetTransform()->Position().y, 0});
    if (auto* y = _centerOfMassMarkY.Get()) y->GetTransform()->SetPosition({y->GetTransform()->Position().x, p.y, 0});
}

// The point is taken by value because the routine resumes after its caller has returned. The lines
// are looked up after the wait, since they may have been destroyed in the meantime.
engine::Routine ConstructorBackgroundWindow::CoSetCenterOfMass(ConstructorBackgroundWindow* self, Vector2 p) {
    co_await engine::WaitForEndOfFrame{};
    // Each line moves across itself only.
    if (auto* x = self->_centerOfMassMarkX.Get()) x->GetTransform()->SetPosition({p.x, x->GetTransform()->Position().y, 0});
    if (auto* y = self->_centerOfMassMarkY.Get()) y->GetTransform()->SetPosition({y->GetTransform()->Position().x, p.y, 0});
}

// Each line supplies the one coordinate it is moved along. If either is gone, a default Vector2 is
// returned.
Vector2 ConstructorBackgroundWindow::MarkerPoint() const {
    auto* x = _centerOfMassMarkX.Get();
    auto* y = _centerOfMassMarkY.Get();
    if (!x || !y) return {};
    return {x->GetTransform()->Position().x, y->GetTransform()->Position().y};
}

}  // namespace Zelv::Garage
