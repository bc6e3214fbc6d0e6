#pragma once
// What the part card and the doubling window are opened with: the part (a garage element when the
// tap was on the grid, always its catalogue id), the card's state and the planet it is shown for.
#include "data/catalogue/RoverPartsManager.h"
#include "engine/kernel/Component.h"
#include "rover/construction/RoverModelElement.h"
#include "ui/ViewUI.h"

#include <string>

namespace Zelv::Upgrade {

using Data::DataItem::RoverModelElement;

// Constructor: the owned part, upgradable. PlanetMenu: a read-only preview at the maximum level.
enum class UpgradeWindowState : int { Constructor = 0, PlanetMenu = 1 };

struct ConstructorPartWindowConfig : UI::BaseWindowConfig {
    engine::Ref<RoverModelElement> ModelElement;
    std::string PartID;
    UpgradeWindowState WindowState = UpgradeWindowState::Constructor;
    std::string LocationName;

    ConstructorPartWindowConfig() { IsModal = true; }
    explicit ConstructorPartWindowConfig(std::string partId) : PartID(std::move(partId)) { IsModal = true; }
    explicit ConstructorPartWindowConfig(RoverModelElement* element)
        : ModelElement(element), PartID(element ? element->PartDataItem : std::string()) {
        IsModal = true;
    }
    // The catalogue entry of the part (null when the catalogue has none).
    Data::RoverPartPtr PartDataItem() const { return Data::RoverPartsManager::Instance().GetPartByID(PartID); }
};

}  // namespace Zelv::Upgrade
