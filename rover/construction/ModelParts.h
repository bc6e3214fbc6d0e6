#pragma once
// The small pieces a garage part template is made of: its outline, its connection circles, its
// sprites with their grid material, the workshop's particle bursts and the grid's material set.
//
// These stand in for the physics layer's colliders and the render layer's sprites and particles on
// the garage grid, where nothing is simulated: the grid only needs outlines, circles and looks.
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Math.h"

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

// A sprite of a part, addressed "<Sheet>/<name>", drawn at the object with the part's sorting.
// The material is a grid material by name with the float properties set on it.
class ModelSprite : public engine::Component {
public:
    std::string Sprite;
    engine::Vector2 Size{1, 1};  // world units
    std::string Material;
    std::map<std::string, float> Floats;
    int OrderOffset = 0;  // added to the part's sorting order
    static void DeclareFields(engine::Fields<ModelSprite>& f) {
        f.Add("Sprite", &ModelSprite::Sprite).Add("Size", &ModelSprite::Size).Add("Material", &ModelSprite::Material)
            .Add("OrderOffset", &ModelSprite::OrderOffset);
    }
    float GetFloat(const std::string& name) const {
        auto it = Floats.find(name);
        return it == Floats.end() ? 0.f : it->second;
    }
};

// A particle burst placed by moving its object; counts what it was asked to emit.
class ParticleBurst : public engine::Component {
public:
    struct Burst {
        engine::Vector3 position;
        int count;
    };
    void Emit(int count);
    std::vector<Burst> Emitted;
};

// The grid's two part materials.
struct GridMaterial {
    std::string Name;
};
struct MaterialHelper {
    GridMaterial _roverDisconnectedPart{"RoverDisconnectedPart"};
    GridMaterial _roverConstructorPart{"RoverConstructorPart"};
    const GridMaterial& RoverDisconnectedPart() const { return _roverDisconnectedPart; }
    const GridMaterial& RoverConstructorPart() const { return _roverConstructorPart; }
};

}  // namespace Zelv::Construction
