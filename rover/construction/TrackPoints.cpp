/*
 * Keeps a belt or chain line in step with its moving points. A follower copies its roller at the
 * end of each frame, while a ground caster eases its hit point toward a ray hit in each fixed
 * step. UpdateTrack gathers those points into the line in list order, so the line shows them as
 * they stood when it was called; Update only scrolls the material.
 */
#include "rover/construction/TrackPoints.h"

#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"

#include <algorithm>

namespace Zelv::Physics {

using engine::Vector3;

void ChainRenderer::Update() {
    // The material receives the running sum, not the rate: at Speed 2, half a second adds 1.
    _lineOffset += static_cast<float>(engine::Time::deltaTime) * Speed;
    if (auto* line = _trackLineRenderer.Get()) line->MaterialFloats["_Speed"] = _lineOffset;
}

void ChainRenderer::UpdateTrack() {
    auto* line = _trackLineRenderer.Get();
    if (!line) return;
    std::vector<Vector3> positions;
    for (auto& ref : _visualPoints) {
        engine::Transform* point = ref.Get();
        if (!point) continue;
        engine::GameObject* o = point->GetGameObject();
        ITrackPointWithChildren* group = nullptr;
        ITrackPoint* single = nullptr;
        for (engine::Component* c : o->Components()) {
            // A point with children is an ITrackPoint too, so both pointers may be set; the group
            // must be tested first below, or its target would replace its children.
            if (!group) group = dynamic_cast<ITrackPointWithChildren*>(c);
            if (!single) single = dynamic_cast<ITrackPoint*>(c);
        }
        if (group) {
            for (engine::Transform* t : group->ChildPoints())
                if (t) positions.push_back(t->Position());
        } else if (single) {
            if (engine::Transform* t = single->TargetPoint()) positions.push_back(t->Position());
        }
    }
    line->Positions = std::move(positions);
}

std::vector<engine::Transform*> TransformFollower::ChildPoints() const {
    std::vector<engine::Transform*> out;
    for (auto& r : _childPoints) out.push_back(r.Get());
    return out;
}

bool TransformFollower::DetectUpdate() {
    _childPoints.clear();
    if (!_detectChildPoints) return false;
    for (engine::GameObject* child : GetGameObject()->Children()) _childPoints.emplace_back(child->GetTransform());
    return true;
}

void TransformFollower::Follow() {
    engine::Transform* target = _targetRollerTransform.Get();
    if (!target) return;
    if (_followPosition) GetTransform()->SetPosition(target->Position() + positionOffset);
    if (_followRotation) {
        const Vector3 e = target->EulerAngles();
        const Vector3 deg{engine::math::Repeat360(e.x), engine::math::Repeat360(e.y), engine::math::Repeat360(e.z)};
        GetTransform()->SetEulerAngles(deg + rotationOffset);
    }
}

GroundRaycast& TransformGroundCaster::Raycast() {
    // One function is shared by all casters; assigning through the returned reference installs it.
    static GroundRaycast cast;
    return cast;
}

void TransformGroundCaster::Step(float dt) {
    engine::Transform* target = _targetPoint.Get();
    engine::Transform* hit = _hitPoint.Get();
    if (!target || !hit) return;
    if (!_cachedTransform) _cachedTransform = GetTransform();
    const engine::Vector2 origin(_cachedTransform->Position());
    const engine::Vector2 direction = (engine::Vector2(target->Position()) - origin).Normalized();
    std::optional<GroundHit> h;
    if (auto& cast = Raycast()) h = cast(origin, direction, _maxCastDistance, _raycastMask);
    // A trigger leaves the point where it was, unlike a miss, which sends it toward the full cast
    // distance.
    if (h && h->isTrigger) return;
    const engine::Vector2 goal = h ? h->point : origin + direction * _maxCastDistance;
    // The share of the remaining gap covered in this step: 0.02 s at factor 10 gives 0.2. The
    // clamp stops a long step from overshooting the goal.
    const float t = std::clamp(dt * _smoothFactor, 0.f, 1.f);
    const Vector3 now = hit->Position();
    const engine::Vector2 next = engine::Vector2(now) + (goal - engine::Vector2(now)) * t;
    hit->SetPosition({next.x, next.y, now.z});
}

void TransformGroundCaster::FixedUpdate() { Step(static_cast<float>(engine::Time::fixedDeltaTime)); }

}  // namespace Zelv::Physics
