#pragma once
// Garage hints, grouped by the mission they belong to.
#include "data/catalogue/DataItems.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Zelv {

class ConstructorHintDataItem : public Data::DataItem::GameAssetDataItem {
public:
    std::string _missionApearing;        // mission id; empty for hints bound to no mission
    std::vector<std::string> _frames;    // sprite addresses
    std::string _sticker;                // sprite address

    const std::string& MissionApearing() const { return _missionApearing; }
    const std::vector<std::string>& Frames() const { return _frames; }
    const std::string& Sticker() const { return _sticker; }
};

}  // namespace Zelv

namespace Zelv::Data {

using HintPtr = std::shared_ptr<ConstructorHintDataItem>;

class ConstructorHintsManager : public ItemManager {
public:
    static constexpr std::string_view HINT_ENERGY_CONTROL = "hint_energy_control";
    static constexpr std::string_view HINT_BOX = "hint_box";
    static constexpr int32_t HINT_BOX_KEYCARDS = 5;

    static ConstructorHintsManager& Instance();
    void Reset();

    HintPtr GetGameItemByID(std::string_view id) const { return ItemManager::GetGameItemByID<ConstructorHintDataItem>(id); }
    const OrderedMap<std::string, HintPtr>& AllHints() const { return _allHints; }
    const OrderedMap<std::string, std::vector<HintPtr>>& MissionsHints() const { return _missionsHints; }
    // Rebuilds both maps from the items (the config itself is not read).
    void ApplyGameConfig(const Backend::SubGameConfig& config) override;

private:
    OrderedMap<std::string, HintPtr> _allHints;
    OrderedMap<std::string, std::vector<HintPtr>> _missionsHints;
};

}  // namespace Zelv::Data
