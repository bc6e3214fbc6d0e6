#pragma once
// The small pieces a garage part template is made of: its outline, its connection circles, its
// sprites with their grid material, the workshop's particle bursts and the grid's material set.
//
// Outlines and circles stand in for the physics layer's colliders on the garage grid, where nothing
// is simulated: the grid only needs their shapes.
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Math.h"
#include "engine/render/Material.h"

#include <map>
#include <string>
#include <vector>

namespace Zelv::Construction {

// The part's outline for overlaps, the grid fit and the cell marks: a convex polygon in the
// object's local space (the physics layer's polygon collider on layer RoverModelElement).
class ModelOutline : public engine::Component {
public:
    std::vector<engine::Vector2> Points;
    // The outline in world space (the object's transform applied).
    std::vector<engine::Vector2> WorldPoints() const;
    static void DeclareFields(engine::Fields<ModelOutline>& f) { f.Add("Points", &ModelOutline::Points); }
};

// One connection circle of a part (a circle collider under "ConnectionPoints").
class ConnectionCircle : public engine::Component {
public:
    float Radius = 0.2f;
    engine::Vector3 WorldPosition() const;
    static void DeclareFields(engine::Fields<ConnectionCircle>& f) { f.Add("Radius", &ConnectionCircle::Radius); }
};

// A particle burst placed by moving its parent; emits from the particle system on its object when
// there is one, and counts what it was asked to emit.
class ParticleBurst : public engine::Component {
public:
    struct Burst {
        engine::Vector3 position;
        int count;
    };
    void Emit(int count);
    std::vector<Burst> Emitted;
};

// The grid's two part materials: the normal look, which shows the crossing highlight through
// "_ConstructorCrossingHighlight" (a red flash over the part), and the grey look of a part cut off
// from the cockpit.
struct MaterialHelper {
    MaterialHelper();
    engine::render::MaterialRef _roverDisconnectedPart;
    engine::render::MaterialRef _roverConstructorPart;
    const engine::render::MaterialRef& RoverDisconnectedPart() const { return _roverDisconnectedPart; }
    const engine::render::MaterialRef& RoverConstructorPart() const { return _roverConstructorPart; }
};

}  // namespace Zelv::Construction
