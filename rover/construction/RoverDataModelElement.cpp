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
    for (size_t at = out.find(kClone); at != std::string::npos; at = out.find(kClone, at)) out.erase(at, kClone.size());
    return out;
}

RoverDataModelElement RoverDataModelElement::FromModelElement(RoverModelElement& element) {
    RoverDataModelElement r;
    r.ElementID = element.ID();
    const engine::Transform* t = element.GetTransform();
    r.Position = t->LocalPosition();
    const float z = engine::math::Repeat360(t->EulerAngles().z);
    r.Rotation = static_cast<int>(Construction::RoundHalfEven(z)) % 360;
    r.ElementName = WithoutClone(element.Name());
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
    r.ElementName = WithoutClone(saved.name.value_or(""));
    return r;
}

Backend::SubclassRoverModelElement RoverDataModelElement::ToSubclassRME() const {
    Backend::SubclassRoverModelElement s;
    s.ID = ElementID;
    s.name = ElementName;
    s.position = Utils::FloatRounding::ToSubclassPositionFromV3<Backend::SubclassPosition>(Position);
    s.rotation = Rotation;
    return s;
}

}  // namespace Zelv::Data::DataItem
