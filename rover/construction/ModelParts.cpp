/*
 * Gives the part components their world-space shapes by applying the object's current transform on
 * each call, so nothing has to be refreshed after a move. It also fills in the grid's two part
 * materials and plays particle bursts while keeping a record of them.
 */
#include "rover/construction/ModelParts.h"

#include "engine/kernel/GameObject.h"
#include "engine/render/ParticleSystem.h"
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

MaterialHelper::MaterialHelper() {
    // The highlight and flash amounts start at 0, so a part shows plain until something raises
    // them.
    auto normal = std::make_shared<engine::render::Material>("RoverConstructorPart", engine::render::MaterialEffect::Flash);
    normal->SetFloat("_ConstructorCrossingHighlight", 0);
    normal->SetFloat("_FlashAmount", 0);
    normal->SetFloat("_HoloFactor", 0);
    normal->SetColor("_FlashColor", {0.91f, 0.33f, 0.31f, 1});
    auto cutOff = std::make_shared<engine::render::Material>("RoverDisconnectedPart", engine::render::MaterialEffect::Grey);
    cutOff->SetFloat("_GreyAmount", 0.8f);
    cutOff->SetColor("_Color", {1, 1, 1, 0.7f});
    _roverConstructorPart = engine::render::MaterialRef(normal);
    _roverDisconnectedPart = engine::render::MaterialRef(cutOff);
}

void ParticleBurst::Emit(int count) {
    if (auto* system = GetGameObject()->GetComponent<engine::render::ParticleSystem>()) system->Emit(count);
    engine::GameObject* parent = GetGameObject()->Parent();
    // The burst is recorded even when no particle system is present. The parent's position is
    // noted because callers place a burst by moving its parent.
    Emitted.push_back({parent ? parent->GetTransform()->Position() : GetTransform()->Position(), count});
}

}  // namespace Zelv::Construction
