#pragma once
// Pilot skins: clothes for the pilot's head, chest or legs.
#include "data/catalogue/CatalogueEnums.h"
#include "data/catalogue/DataItems.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Zelv::Data::DataItem {

struct RoverPilotSkinPartDataItem {
    std::string Model;  // sprite address; empty: absent
    SkinPartElement SkinPart = SkinPartElement::None;
};
struct RoverPilotSkinPartDetailDataItem : RoverPilotSkinPartDataItem {
    float OffsetX = 0;  // pixels of the sprite, from the slot's origin
    float OffsetY = 0;
};

class RoverPilotSkinDataItem : public GameAssetDataItem {
public:
    SkinPartClothes SkinClothes = SkinPartClothes::None;
    std::vector<RoverPilotSkinPartDataItem> _parts;
    std::vector<RoverPilotSkinPartDetailDataItem> _details;

    const std::vector<RoverPilotSkinPartDataItem>& GetSkinPartDataItem() const { return _parts; }
    const std::vector<RoverPilotSkinPartDetailDataItem>& GetSkinPartDetailItem() const { return _details; }
};

}  // namespace Zelv::Data::DataItem

namespace Zelv::Data {

using DataItem::RoverPilotSkinDataItem;
using SkinPtr = std::shared_ptr<RoverPilotSkinDataItem>;

class SkinsManager : public ItemManager {
public:
    static SkinsManager& Instance();
    void Reset() { Clear(); }

    SkinPtr GetGameItemByID(std::string_view id) const { return ItemManager::GetGameItemByID<RoverPilotSkinDataItem>(id); }
    // The text id without its "ps_"; DataError when no such skin exists.
    std::string PickupConfSkinToSkin(std::string_view configId) const;
};

}  // namespace Zelv::Data
