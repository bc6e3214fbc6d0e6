/*
 * Converts one placed part between its live form on the grid, the hand-over record and the saved
 * record of the profile. Neighbours come from the live part alone and a save does not carry them,
 * so a round trip through the profile loses them.
 */
#include "rover/construction/RoverDataModelElement.h"

#include "core/toolkit/FloatRounding.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"
#include "rover/construction/GridMath.h"
#include "rover/construction/RoverModelElement.h"

namespace Zelv::Data::DataItem {

std::string WithoutClone(std::string_view name) {
    static constexpr std::string_view kClone = "(Clone)";
    std::string out(name);
    // The search resumes at the cut, so copies in a row go too: "Wheel(Clone)(Clone)" becomes
    // "Wheel".
    for (size_t at = out.find(kClone); at != std::string::npos; at = out.find(kClone, at)) out.erase(at, kClone.size());
    return out;
}

void ApplyFlip(engine::Transform& part, bool flip) {
    // The sign is reversed, not set, so a second call undoes the first.
    if (!flip) return;
    engine::Vector3 scale = part.LocalScale();
    scale.x = -scale.x;
    part.SetLocalScale(scale);
}

RoverDataModelElement RoverDataModelElement::FromModelElement(RoverModelElement& element) {
    RoverDataModelElement r;
    r.ElementID = element.ID();
    const engine::Transform* t = element.GetTransform();
    r.Position = t->LocalPosition();
    const engine::Vector3 scale = t->LocalScale();
    // Two negative scales make a plain half turn, not a mirroring. Scale (1, -1) at 90 degrees
    // gives a flip at 270; (-1, -1) at 0 gives no flip at 180.
    r.Flip = (scale.x < 0) != (scale.y < 0);
    const float turn = scale.y < 0 ? 180.f : 0.f;  // y mirrored: x mirrored, half a turn on
    const float z = engine::math::Repeat360(t->EulerAngles().z + turn);
    // 359.7 rounds to 360, which the remainder brings back to 0.
    r.Rotation = static_cast<int>(Construction::RoundHalfEven(z)) % 360;
    r.ElementName = WithoutClone(element.Name());
    // Free nodes are skipped in both lists alike, so one index gives a neighbour's name and its
    // joint.
    for (auto& [circle, node] : element.NearElements()) {
        RoverModelElement* near = node.NearElement.Get();
        if (!near) continue;
        r._nearElementsNames.push_back(near->Name());
        r._nearElementsJointPoints.push_back(node.JoinPoint);
    }
    return r;
}

RoverDataModelElement RoverDataModelElement::FromSubclass(const Backend::SubclassRoverModelElement& saved) {
    RoverDataModelElement r;
    r.ElementID = saved.ID.value_or("");
    r.Position = Utils::FloatRounding::ToV3FromSubPosition(saved.position.value_or(Backend::SubclassPosition{}));
    r.Rotation = saved.rotation;
    r.Flip = saved.Mirrored();
    r.ElementName = WithoutClone(saved.name.value_or(""));
    return r;
}

Backend::SubclassRoverModelElement RoverDataModelElement::ToSubclassRME() const {
    Backend::SubclassRoverModelElement s;
    s.ID = ElementID;
    s.name = ElementName;
    s.position = Utils::FloatRounding::ToSubclassPositionFromV3<Backend::SubclassPosition>(Position);
    s.rotation = Rotation;
    if (Flip) s.flip = true;
    return s;
}

}  // namespace Zelv::Data::DataItem
