#pragma once
// Part packs (chests of part cards) defined by the game config.
#include "data/catalogue/CompositeResource.h"
#include "data/catalogue/DataItems.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zelv::Data::DataItem {

class PartPackDataItem : public GameDataItem {
public:
    static constexpr std::string_view PREFIX = "part_pack_";

    PartPackDataItem() {
        _localizationPrefixName = "PART_PACK_NAME_";
        _localizationPrefixDescription = "PART_PACK_SHORT_DESCR_";
        _localizationPrefixFullDescription = "PART_PACK_LONG_DESCR_";
    }

    CompositeResource FirstPrice;
    CompositeResource OtherPrice;
    int32_t AvaliableTime = 0;  // 0: always available
    std::string IAPBundle;
    std::vector<std::string> ContainsParts;
    bool UniqueOnly = false;
};

}  // namespace Zelv::Data::DataItem

namespace Zelv::Data {

using DataItem::PartPackDataItem;
using PartPackPtr = std::shared_ptr<PartPackDataItem>;

class PartPacksManager : public ItemManager {
public:
    static constexpr int32_t PRICE_ONE_CHEST = 5;
    static constexpr std::string_view SPEED_PACK_ID = "part_pack_speed";

    static PartPacksManager& Instance();
    void Reset() { Clear(); }

    OrderedMap<std::string, PartPackPtr> AllPartPacks() const;
    void ApplyGameConfig(const Backend::SubGameConfig& config) override;

    PartPackPtr GetGameItemByID(std::string_view id) const { return ItemManager::GetGameItemByID<PartPackDataItem>(id); }
    // The text id without its "pp_"; DataError when no such pack exists.
    std::string PickupConfPartPackToPartPack(std::string_view configId) const;
    bool IsAlwaysAvailable(std::string_view id) const;
    bool IsAvailable(std::string_view id) const;
    std::vector<std::pair<std::string, int64_t>> GetAvailableOffers() const;
    std::vector<std::pair<std::string, int64_t>> GetAvailableIAPorNotOffers(bool isIap) const;
    bool IsIAPPack(std::string_view id) const;
    // DataError "PartPack: id <id>, not contains iAP" for a pack that is not sold for money.
    std::string GetIAPIdByPack(std::string_view id) const;
};

}  // namespace Zelv::Data
