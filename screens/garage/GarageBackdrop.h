#pragma once
// The backdrop drawn behind the garage grid: one cell mark per grid cell, lit under the parts and
// next to free connection circles, and the two centre-of-mass lines.
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Math.h"
#include "engine/kernel/Routine.h"
#include "engine/render/SpriteRenderer.h"
#include "rover/construction/GridMath.h"

#include <vector>

namespace Zelv::Garage {

// Whether p lies inside the polygon (even-odd rule; points on an edge may count either way).
bool PolygonContains(const std::vector<engine::Vector2>& polygon, engine::Vector2 p);

class ConstructorBackgroundWindow : public engine::Component {
public:
    static constexpr float LIT_ALPHA = 0.25f;
    static constexpr float DIM_ALPHA = 0.1f;
    // A cell whose centre is closer than this to a connection circle is lit.
    static constexpr float NEAR_CONNECTION = 0.6f;
    static constexpr const char* SORTING_LAYER = "Constructor";
    static constexpr int SORTING_ORDER = -20;
    static constexpr const char* CELL_SPRITE = "Garage/cell";

    static void DeclareFields(engine::Fields<ConstructorBackgroundWindow>& f);

    // Lays one cell mark on every whole cell of the bounds (world units), under this object.
    void Build(const Construction::Bounds& gridBounds);
    // Lights the cells whose centre lies in one of the outlines or near one of the circles.
    void UpdateCellsFilling(const std::vector<std::vector<engine::Vector2>>& polygons,
                            const std::vector<engine::Vector2>& connectionPositions);
    // The cells again from the cell grid's children, in child order (children without a picture
    // are skipped).
    void UpdateCellsList();
    // Moves the two marker lines to the point at the end of the frame; each call starts its own
    // move, so of several in one frame the last wins.
    void SetCenterOfMass(engine::Vector2 worldPoint);
    static engine::Routine CoSetCenterOfMass(ConstructorBackgroundWindow* self, engine::Vector2 worldPoint);

    // The object shown while the garage is open, and the one whose children are the cells.
    engine::GameObject* ParentCanvas() const { return GetGameObject(); }
    engine::GameObject* ConstructorGrid() const { return _constructorGrid.Get(); }

    int CellCount() const { return int(_cells.size()); }
    engine::Vector2 CellCenter(int i) const { return _centers[size_t(i)]; }
    float CellAlpha(int i) const;
    int LitCount() const;
    engine::Vector2 MarkerPoint() const;

private:
    std::vector<engine::Ref<engine::render::SpriteRenderer>> _cells;
    std::vector<engine::Vector2> _centers;  // world
    engine::Ref<engine::render::SpriteRenderer> _centerOfMassMarkX, _centerOfMassMarkY;
    engine::Ref<engine::GameObject> _constructorGrid;
    Construction::Bounds _bounds;
};

}  // namespace Zelv::Garage
