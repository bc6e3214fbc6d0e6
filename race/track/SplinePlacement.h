#pragma once
// Scenery placed by code: a row of decorations laid along a 2D path, a sprite stretched between two
// moving points, and the relay of an animated sprite change.
#include "engine/base/EnumNames.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Math.h"
#include "engine/kernel/Object.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/AnimationCurve.h"

#include <functional>
#include <map>
#include <vector>

namespace Zelv::Track {

// A smooth path through its control points (local to its object; a centripetal Catmull-Rom curve
// through every point), measured along its length. Rebuilt when it wakes, on Rebuild, and each
// frame while autoUpdate is on; each rebuild raises the set-up action.
class SplinePath2D : public engine::Component {
public:
    std::vector<engine::Vector2> points;
    bool autoUpdate = true;
    int samplesPerSegment = 16;

    float Length() const { return _length; }
    // The world point at that distance from the start (clamped to the path's ends).
    engine::Vector2 GetPointAtDistance(float distance) const;

    // The set-up action: one handler per key.
    void AddSetupHandler(const void* key, std::function<void()> handler) { _onSetup[key] = std::move(handler); }
    void RemoveSetupHandler(const void* key) { _onSetup.erase(key); }
    size_t SetupHandlerCount() const { return _onSetup.size(); }

    void Rebuild();
    void Awake() override { Rebuild(); }
    void Update() override {
        if (autoUpdate) Rebuild();
    }

private:
    std::vector<engine::Vector2> _samples;  // local
    std::vector<float> _distances;
    float _length = 0;
    std::map<const void*, std::function<void()>> _onSetup;
};

#define ZELV_OBJECTS_ALLOCATION_TYPE(X) X(Uniform, 0) X(InOrder, 1)
ROVER_NAMED_ENUM(SplineObjectsAllocationType, int, ZELV_OBJECTS_ALLOCATION_TYPE)

// Lays a row of decoration objects along a path: evenly from its start to its end (Uniform), or
// end to end by their drawn widths, each turned along the path and hanging from it (InOrder).
class ObjectInSplineSetter : public engine::Component {
public:
    using ObjectsAllocationType = SplineObjectsAllocationType;

    float _offsetXMult = 1;
    ObjectsAllocationType _objectsAllocationType = ObjectsAllocationType::Uniform;
    std::vector<engine::Ref<engine::GameObject>> _objectForMoving;
    engine::Ref<SplinePath2D> _spline;

    const std::vector<engine::Ref<engine::GameObject>>& ObjectForMoving() const { return _objectForMoving; }

    // Places the objects and places them again whenever the path is rebuilt.
    void MoveToSpline();
    void SetObjectsUniform();
    void SetObjectsInOrder();
    void UpdateCallback() {}

    void OnEnable() override;
    void Start() override { MoveToSpline(); }
    void OnDestroy() override;
};

// Keeps a sprite stretched between two moving points: at the first point or halfway, turned
// towards the second, its length the distance between them.
class SpriteRotatorBy2Points : public engine::Component {
public:
    engine::Ref<engine::GameObject> _targetObject1, _targetObject2;
    engine::Ref<engine::render::SpriteRenderer> _spriteForScale;
    bool xSize = false;
    float scaleMultiplier = 1;
    bool xySize = false;
    bool translateObject = true;
    engine::Vector3 positionOffset{0, 0, 0};
    engine::Vector3 rotationOffset{0, 0, 0};
    // Width factor by distance (with xySize); without keys a constant 1.
    engine::tween::AnimationCurve _spriteSizeXDeformationCurve;

    float CalculateDistance() const;

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    engine::Transform* cachedTransform = nullptr;
    float _startSizeX = 0;
};

void RegisterSplineComponents();

}  // namespace Zelv::Track
