#pragma once
// A shadow rover for tests that only follow the replay: one still object per recorded part, placed
// where the record puts it, under the given parent.
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"
#include "race/replay/ReplaySystem.h"
#include "race/replay/ShadowItems.h"

#include <vector>

namespace replaytest {

inline std::vector<Zelv::ReplaySystem::RoverShadowBaseItem*> BuildStillShadowRover(engine::GameObject& parent,
                                                                                   const Zelv::ReplaySystem::ReplayStream& r) {
    std::vector<Zelv::ReplaySystem::RoverShadowBaseItem*> items;
    for (const auto& p : r.Rover) {
        auto* go = engine::GameObject::Create(*p.name, &parent);
        go->GetTransform()->SetLocalPosition({p.position->x / 100.f, p.position->y / 100.f, 0});
        items.push_back(go->AddComponent<Zelv::ReplaySystem::RoverShadowBaseItem>());
    }
    return items;
}

}  // namespace replaytest
