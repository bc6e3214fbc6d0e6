/*
 * Assembles a minimal rover for the race screens, with the cockpit as root and the kit joined to
 * it before the hub is built.
 */
#include "RaceScreensFixture.h"

#include "rover/race/UtilityParts.h"

namespace screentest {

Zelv::Physics::RoverBlackBox* RaceScreensTest::SimpleRover(float kitPower, std::vector<Zelv::Physics::RoverPhysicsElement*>* partsOut) {
    using Zelv::Data::RoverPartCategories;
    using Zelv::Data::RoverPartProperties;
    auto* cockpit = MakePart("Cockpit", "part_cockpit", RoverPartCategories::Cockpit, 50);
    std::vector<Zelv::Physics::RoverPhysicsElement*> parts{cockpit};
    if (kitPower > 0) {
        auto* kit = MakePart("Kit", "part_kit", RoverPartCategories::Frame, 10);
        SetValue("part_kit", RoverPartProperties::Power, kitPower);
        auto* go = kit->GetGameObject();
        // Inactive while the component is added, so its element reference is set before the object
        // becomes active again.
        go->SetActive(false);
        go->AddComponent<Zelv::Physics::RoverPartRepairKitSpecialPhysics>()->RoverPhysicsElementRef = kit;
        go->SetActive(true);
        Join(cockpit, kit);
        parts.push_back(kit);
    }
    auto* hub = BuildHub(cockpit, parts);
    // Overwrites the caller's list: cockpit first, then any kit.
    if (partsOut) *partsOut = parts;
    return hub;
}

}  // namespace screentest
