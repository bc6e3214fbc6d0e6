/*
 * Turns a saved rover into shadow objects and gathers the items that sample or replay a rover's
 * parts. For the built rover, the items are taken from its physics elements, and a part without
 * one gets a kind chosen from its child objects. For a shadow rover, each saved part is copied
 * from its shadow template, placed under the parent, and its items are collected.
 * InstallShadowRoverBuild hands this work to the replay hooks; it wraps the gridPosition hook it
 * finds, so a fallback must be set before it runs.
 */
#include "race/shadow/ShadowRover.h"

#include "core/toolkit/FloatRounding.h"
#include "data/catalogue/RoverPartsManager.h"
#include "engine/base/Log.h"
#include "engine/kernel/Template.h"
#include "race/replay/ReplaySystem.h"
#include "rover/construction/RoverDataModelElement.h"
#include "rover/construction/RoverModelElement.h"
#include "rover/race/PilotSkinner.h"
#include "rover/race/RoverBuilder.h"
#include "rover/race/RoverPhysicsElement.h"

#include <cmath>

namespace Zelv::Physics {

using ReplaySystem::RoverShadowBaseItem;
using Utils::FloatRounding;

namespace {
// Turns a vector about z, counter-clockwise for positive degrees; the factor is pi/180. {1, 0, 0}
// turned by 90 gives about {0, 1, 0}, and z passes through.
engine::Vector3 Rotated(engine::Vector3 v, float degrees) {
    const float r = degrees * 0.017453292f;
    const float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

// Reads the centre from the root of the part's physical template without creating an object. With
// no template name, no template or no model component it is zero, so the part then sits exactly at
// its saved position.
engine::Vector3 CenterOfElement(const Data::RoverPartDataItem& item) {
    if (item.RoverPartModelEl.empty()) return {0, 0, 0};
    if (const engine::Template* model = engine::Templates::Load(item.RoverPartModelEl))
        if (auto* me = model->Root()->GetComponent<Data::DataItem::RoverModelElement>()) return me->CenterOfElement;
    return {0, 0, 0};
}
}  // namespace

namespace {
// The tests run in order and the first match decides: a part with both a "Tyre" and a "Flame" gets
// a wheel item.
RoverShadowBaseItem* AddRecordedItem(engine::GameObject& part) {
    // The kind the part's shadow template plays back, found by the part's moving pieces.
    auto child = [&](std::string_view path) -> engine::GameObject* {
        auto* t = part.GetTransform()->Find(path);
        return t ? t->GetGameObject() : nullptr;
    };
    if (auto* tyre = child("Tyre")) {
        if (auto* hub = child("Hub")) {
            auto* item = part.AddComponent<ReplaySystem::RoverShadowWheelWithHubItem>();
            item->_wheels = {engine::Ref<engine::GameObject>(tyre)};
            item->_hub = hub;
            return item;
        }
        auto* item = part.AddComponent<ReplaySystem::RoverShadowSimpleWheelItem>();
        item->_wheels = {engine::Ref<engine::GameObject>(tyre)};
        return item;
    }
    std::vector<engine::Ref<engine::GameObject>> rollers;
    // Counting stops at the first missing number: with Roller0, Roller1 and Roller3 the item gets
    // two wheels.
    for (int i = 0; auto* roller = child("Roller" + std::to_string(i)); ++i) rollers.emplace_back(roller);
    if (!rollers.empty()) {
        auto* item = part.AddComponent<ReplaySystem::RoverShadowSimpleWheelItem>();
        item->_wheels = std::move(rollers);
        return item;
    }
    if (auto* blade = child("Blade/BladeLook")) {
        auto* item = part.AddComponent<ReplaySystem::RoverShadowPropellerItem>();
        item->_propeller = blade;
        return item;
    }
    if (child("Flame")) return part.AddComponent<ReplaySystem::RoverShadowToggleItem>();
    return part.AddComponent<RoverShadowBaseItem>();
}
}  // namespace

std::vector<RoverShadowBaseItem*> GetRoverRealShadowItems(RoverBuilder& builder) {
    std::vector<RoverShadowBaseItem*> out;
    for (RoverPhysicsElement* e : builder.GetPhysicsElements()) {
        auto items = e->GetGameObject()->GetComponentsInChildren<RoverShadowBaseItem>(true);
        // The added item stays on the part, so a second call finds it and adds no other. The
        // search takes in inactive children too.
        if (items.empty()) items.push_back(AddRecordedItem(*e->GetGameObject()));
        const bool cockpit = e == builder.Cockpit();
        for (auto* item : items) {
            if (cockpit) item->IsCockpit = true;
            out.push_back(item);
        }
    }
    return out;
}

std::vector<RoverShadowBaseItem*> BuildShadowRover(RoverBuilder& builder, const ReplaySystem::ReplayStream& record,
                                                   engine::GameObject& parent) {
    std::vector<RoverShadowBaseItem*> out;
    // Leaving here also leaves the parent where it was. Further down, a skipped part adds no
    // items, so an index into the result is not an index into record.Rover.
    if (!builder.IsActiveAndEnabled()) return out;
    auto& parts = Data::RoverPartsManager::Instance();
    for (const auto& saved : record.Rover) {
        const std::string id = saved.ID.value_or("");
        auto item = parts.GetPartByID(id);
        if (!item) {
            engine::log::Error("RoverConstructor.CanGetRoverPartSI: PartDataItem by id " + id + " is null");
            continue;
        }
        const engine::Template* shadow = item->RoverPartShadowEl.empty() ? nullptr : engine::Templates::Load(item->RoverPartShadowEl);
        if (!shadow) {
            engine::log::Error("RoverConstructor.CanGetRoverPartSI: rover part: " + id + " not have a shadow element");
            continue;
        }
        engine::GameObject* go = engine::Instantiate(shadow, &parent);
        if (!go) continue;
        const float rotation = float(saved.rotation);
        const engine::Vector3 at{saved.position ? FloatRounding::ToFloatFromInt(saved.position->x) : 0.f,
                                 saved.position ? FloatRounding::ToFloatFromInt(saved.position->y) : 0.f, 0};
        // The centre is given in the part's own axes, so it is mirrored first, then turned, then
        // added. Unmirrored, a part saved at {2, 3} with centre {1, 0} and rotation 90 lands at
        // {2, 4}.
        go->GetTransform()->SetLocalPosition(at + Rotated(Data::DataItem::Flipped(CenterOfElement(*item), saved.Mirrored()), rotation));
        go->GetTransform()->SetRotation(engine::Quaternion::Euler(0, 0, rotation));
        Data::DataItem::ApplyFlip(*go->GetTransform(), saved.Mirrored());
        // ItemName reads the object's name, so the copy must carry the saved name in place of the
        // template's.
        go->SetName(saved.name.value_or(""));
        for (auto* i : go->GetComponentsInChildren<RoverShadowBaseItem>(true)) out.push_back(i);
    }
    // The parts were placed in local coordinates, so moving the parent last carries them all
    // along. Its depth is kept, as the record gives x and y.
    const float z = parent.GetTransform()->Position().z;
    parent.GetTransform()->SetPosition({FloatRounding::ToFloatFromInt(record.PosX), FloatRounding::ToFloatFromInt(record.PosY), z});
    return out;
}

void DressShadowPilot(engine::GameObject& root, const std::map<Data::SkinPartClothes, std::string>& skins) {
    for (auto* skinner : root.GetComponentsInChildren<PilotSkinner>(true)) {
        // The shadow wears the recorded outfit, not the one the player has on now.
        skinner->SetEnabled(false);
        skinner->ApplySkins(skins);
    }
}

engine::Vector3 RaceRoverStart(RoverBuilder& builder) {
    auto* container = builder._roverPhysicModelContainer ? builder._roverPhysicModelContainer.Get() : builder.GetGameObject();
    return container->GetTransform()->Position();
}

void InstallShadowRoverBuild() {
    auto& hooks = ReplaySystem::ReplayHooks();
    hooks.buildShadowRover = [](engine::GameObject& parent, const ReplaySystem::ReplayStream& rs) {
        // Looked up at each call and not captured, so the hook works with whichever builder exists
        // when a replay starts.
        RoverBuilder* builder = RoverBuilder::Instance();
        return builder ? BuildShadowRover(*builder, rs, parent) : std::vector<RoverShadowBaseItem*>{};
    };
    hooks.dressPilot = [](engine::GameObject& root, const std::map<Data::SkinPartClothes, std::string>& skins) {
        DressShadowPilot(root, skins);
    };
    // The run starts where the race rover was placed: on the grid, lifted onto the platform. Without a
    // built rover the grid's own position stands.
    hooks.gridPosition = [grid = hooks.gridPosition]() {
        RoverBuilder* builder = RoverBuilder::Instance();
        if (builder && builder->Cockpit()) return RaceRoverStart(*builder);
        return grid ? grid() : engine::Vector3{0, 0, 0};
    };
}

}  // namespace Zelv::Physics
