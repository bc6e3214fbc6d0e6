#include "screens/garage/GarageBackdrop.h"

#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"
#include "engine/render/Sprite.h"

#include <algorithm>
#include <cmath>

namespace Zelv::Garage {

using engine::Vector2;

bool PolygonContains(const std::vector<Vector2>& poly, Vector2 p) {
    bool inside = false;
    const size_t n = poly.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vector2 a = poly[i], b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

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
    auto* plate = MakeSprite(GetGameObject(), "Plate", "Garage/grid_plate", SORTING_ORDER - 1);
    plate->drawMode = engine::render::SpriteDrawMode::Sliced;
    plate->size = {b.size.x + 0.3f, b.size.y + 0.3f};
    const int columns = int(std::floor(b.size.x + 1e-4f)), rows = int(std::floor(b.size.y + 1e-4f));
    const engine::Vector3 min = b.Min();
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            auto* r = MakeSprite(GetGameObject(), "Cell", "Garage/cell", SORTING_ORDER);
            const Vector2 world{min.x + x + 0.5f, min.y + y + 0.5f};
            r->GetTransform()->SetPosition({world.x, world.y, 0});
            r->color.a = uint8_t(std::lround(DIM_ALPHA * 255));
            _cells.emplace_back(r);
            _centers.push_back(world);
        }
    _xMarker = MakeSprite(GetGameObject(), "CenterOfMassX", "Garage/com_line", SORTING_ORDER + 1);
    _xMarker->drawMode = engine::render::SpriteDrawMode::Sliced;
    _xMarker->size = {0.12f, b.size.y};
    _yMarker = MakeSprite(GetGameObject(), "CenterOfMassY", "Garage/com_line", SORTING_ORDER + 1);
    _yMarker->drawMode = engine::render::SpriteDrawMode::Sliced;
    _yMarker->size = {b.size.x, 0.12f};
    SetCenterOfMass({b.center.x, b.center.y});
}

void ConstructorBackgroundWindow::UpdateCellsFilling(const std::vector<std::vector<Vector2>>& polygons,
                                                     const std::vector<Vector2>& connections) {
    // Bounding boxes first: most cells are far from most outlines.
    struct Box {
        Vector2 min, max;
    };
    std::vector<Box> boxes;
    boxes.reserve(polygons.size());
    for (const auto& poly : polygons) {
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
            if (std::max(std::abs(p.x - c.x), std::abs(p.y - c.y)) < NEAR_CONNECTION) {
                lit = true;
                break;
            }
        for (size_t k = 0; !lit && k < polygons.size(); ++k) {
            const Box& box = boxes[k];
            if (c.x < box.min.x || c.x > box.max.x || c.y < box.min.y || c.y > box.max.y) continue;
            lit = PolygonContains(polygons[k], c);
        }
        r->color.a = uint8_t(std::lround((lit ? LIT_ALPHA : DIM_ALPHA) * 255));
    }
}

float ConstructorBackgroundWindow::CellAlpha(int i) const {
    auto* r = _cells[size_t(i)].Get();
    return r ? r->color.a / 255.f : 0;
}

int ConstructorBackgroundWindow::LitCount() const {
    int n = 0;
    for (int i = 0; i < CellCount(); ++i) n += CellAlpha(i) > (LIT_ALPHA + DIM_ALPHA) / 2;
    return n;
}

void ConstructorBackgroundWindow::SetCenterOfMass(Vector2 p) {
    _pendingMarker = p;
    _markerPending = true;
}

Vector2 ConstructorBackgroundWindow::MarkerPoint() const {
    auto* x = _xMarker.Get();
    auto* y = _yMarker.Get();
    if (!x || !y) return {};
    return {x->GetTransform()->Position().x, y->GetTransform()->Position().y};
}

void ConstructorBackgroundWindow::LateUpdate() {
    if (!_markerPending) return;
    _markerPending = false;
    if (auto* x = _xMarker.Get()) x->GetTransform()->SetPosition({_pendingMarker.x, _bounds.center.y, 0});
    if (auto* y = _yMarker.Get()) y->GetTransform()->SetPosition({_bounds.center.x, _pendingMarker.y, 0});
}

}  // namespace Zelv::Garage
