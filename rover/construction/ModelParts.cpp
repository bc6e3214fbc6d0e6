#include "rover/construction/ModelParts.h"

#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"

namespace Zelv::Construction {

std::vector<engine::Vector2> ModelOutline::WorldPoints() const {
    std::vector<engine::Vector2> out;
    out.reserve(Points.size());
    const engine::Matrix4x4 m = GetTransform()->LocalToWorldMatrix();
    for (const engine::Vector2& p : Points) out.emplace_back(m.MultiplyPoint(engine::Vector3(p)));
    return out;
}

engine::Vector3 ConnectionCircle::WorldPosition() const { return GetTransform()->Position(); }

void ParticleBurst::Emit(int count) {
    engine::GameObject* parent = GetGameObject()->Parent();
    Emitted.push_back({parent ? parent->GetTransform()->Position() : GetTransform()->Position(), count});
}

}  // namespace Zelv::Construction
