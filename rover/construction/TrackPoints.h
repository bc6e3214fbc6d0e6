#pragma once
// Looks of chain-driven parts: the scrolling chain line, the points a belt line runs through (points
// that follow a roller and points that stick to the ground below one).
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Math.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Transform;
}

namespace Zelv::Physics {

class ITrackPoint {
public:
    virtual ~ITrackPoint() = default;
    virtual engine::Transform* TargetPoint() const = 0;
};

class ITrackPointWithChildren : public ITrackPoint {
public:
    virtual std::vector<engine::Transform*> ChildPoints() const = 0;
};

// The line a chain is drawn along: its positions and its material's float properties.
class ChainLine : public engine::Component {
public:
    std::vector<engine::Vector3> Positions;
    std::map<std::string, float> MaterialFloats;
};

class ChainRenderer : public engine::Component {
public:
    std::vector<engine::Ref<engine::Transform>> _visualPoints;
    engine::Ref<ChainLine> _trackLineRenderer;
    float _lineOffset = 0;
    float Speed = 0;  // written by the owning part each frame
    static void DeclareFields(engine::Fields<ChainRenderer>& f) {
        f.Add("_visualPoints", &ChainRenderer::_visualPoints).Add("_trackLineRenderer", &ChainRenderer::_trackLineRenderer);
    }
    void Update() override;
    // Lays the line through the points: a point with children counts as its children, a track point
    // as its target, anything else as nothing.
    void UpdateTrack();
};

class TransformFollower : public engine::Component, public ITrackPointWithChildren {
public:
    engine::Ref<engine::Transform> _targetRollerTransform;
    bool _detectChildPoints = false;
    std::vector<engine::Ref<engine::Transform>> _childPoints;
    bool _followPosition = true;
    engine::Vector3 positionOffset;
    bool _followRotation = false;
    engine::Vector3 rotationOffset;
    static void DeclareFields(engine::Fields<TransformFollower>& f) {
        f.Add("_targetRollerTransform", &TransformFollower::_targetRollerTransform)
            .Add("_detectChildPoints", &TransformFollower::_detectChildPoints)
            .Add("_childPoints", &TransformFollower::_childPoints)
            .Add("_followPosition", &TransformFollower::_followPosition)
            .Add("positionOffset", &TransformFollower::positionOffset)
            .Add("_followRotation", &TransformFollower::_followRotation)
            .Add("rotationOffset", &TransformFollower::rotationOffset);
    }
    engine::Transform* TargetPoint() const override { return _targetRollerTransform.Get(); }
    std::vector<engine::Transform*> ChildPoints() const override;
    void SetTarget(engine::Transform* target) { _targetRollerTransform = target; }
    bool DetectUpdate();
    // Follows the roller (run at the end of each frame).
    void Follow();
    void LateUpdate() override { Follow(); }
};

// A ray hit as the ground point needs it.
struct GroundHit {
    engine::Vector2 point;
    bool isTrigger = false;
};
// Casts a ray from origin along a unit direction, at most distance long, against a layer mask.
using GroundRaycast = std::function<std::optional<GroundHit>(engine::Vector2 origin, engine::Vector2 direction, float distance,
                                                             uint32_t mask)>;

class TransformGroundCaster : public engine::Component, public ITrackPoint {
public:
    uint32_t _raycastMask = 0;
    engine::Ref<engine::Transform> _targetPoint;
    engine::Ref<engine::Transform> _hitPoint;
    float _maxCastDistance = 1;
    float _smoothFactor = 1;
    engine::Transform* _cachedTransform = nullptr;  // its own transform, taken when it is created
    static void DeclareFields(engine::Fields<TransformGroundCaster>& f) {
        f.Add("_raycastMask", &TransformGroundCaster::_raycastMask)
            .Add("_targetPoint", &TransformGroundCaster::_targetPoint)
            .Add("_hitPoint", &TransformGroundCaster::_hitPoint)
            .Add("_maxCastDistance", &TransformGroundCaster::_maxCastDistance)
            .Add("_smoothFactor", &TransformGroundCaster::_smoothFactor);
    }
    engine::Transform* TargetPoint() const override { return _hitPoint.Get(); }
    // The world's ray cast; without one every ray misses.
    static GroundRaycast& Raycast();
    void Awake() override { _cachedTransform = GetTransform(); }
    void Step(float dt);
    void FixedUpdate() override;
};

}  // namespace Zelv::Physics
