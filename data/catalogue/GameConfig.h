#pragma once
// The game config: one JSON document holding the balance of the game, read into SubGameConfig.
// Maps keep the document's order, which gives sort positions and the star-road order.
#include "data/catalogue/CatalogueEnums.h"
#include "data/catalogue/LevelTable.h"
#include "data/catalogue/OrderedMap.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zelv::Backend {

using Zelv::Data::LevelTable;
using Zelv::Data::OrderedMap;

struct SubPartsConfig {
    Data::RoverPartCategories Category = Data::RoverPartCategories::None;
    Data::BiomeType Biome = static_cast<Data::BiomeType>(0);
    Data::RarityType Rarity = Data::RarityType::Common;
    int32_t GameVer = 0;
    int32_t FirstLevel = 0;
    int32_t Mass = 0;
    std::optional<float> Consumption;
    std::optional<int32_t> Friction;
    Data::RoverPartVisibility Visibility = static_cast<Data::RoverPartVisibility>(0);
    std::optional<int32_t> Timer;
    std::optional<int32_t> Amount;
    std::optional<std::string> ToolbarComponent;  // member names separated by ";"
};

// The price bundles of reaching one level, per rarity (reward texts).
struct SubProgressionPriceConfig {
    std::string CostCommon;
    std::string CostRare;
    std::string CostEpic;
    // Legendary parts get a price table only when the document gives this column.
    std::optional<std::string> CostLegendary;
};

struct SubPartsExtraConfig {
    std::optional<std::string> Cost;
    std::optional<Data::RoverPartCategories> Category;
    std::optional<float> Mass, Health, Power, Consumption, MaxSpeed, Friction, Capacity, Amount;
    std::optional<float> Increment;

    // The properties whose field is present, in the order Mass, Health, Power, Consumption,
    // MaxSpeed, Friction, Capacity, Amount.
    std::vector<Data::RoverPartProperties> GetProperties() const;
};

struct SubLocationsConfig {
    Data::BiomeType Biome = static_cast<Data::BiomeType>(0);
    int32_t GameVer = 0;
    int32_t StarsForOpen = 0;
    float Gravity = 0;
    int32_t MissionsCount = 0;
};

struct SubMissionsConfig {
    int32_t GameVer = 0;
    int32_t MaxStars = 0;
    std::optional<std::string> Partpackages;  // package part ids separated by ";"
    std::optional<std::string> FirstWinReward;
    std::optional<std::string> ThreeStarsReward;
    Data::Difficulty Difficulty = Data::Difficulty::Easy;
    std::optional<std::string> VideoLink;
    std::optional<std::string> CommunityLink;
};

struct SubPartPacksConfig {
    std::optional<std::string> FirstPrice;
    std::optional<std::string> OtherPrice;
    int32_t AvaliableTime = 0;
    std::optional<std::string> IAPBundle;
    std::optional<std::string> ContainsParts;
};

struct SubPartSpecialPacksConfig {
    std::optional<std::string> Price;
    int32_t AvaliableTime = 0;
    std::optional<std::string> IAPBundle;
    std::optional<std::string> ContainsParts;
};

struct SubRaritiesConfig {
    int32_t CoinsCompensation = 0;
};

using PartLevelTables = OrderedMap<std::string, LevelTable>;  // part id -> level table

struct SubGameConfig {
    OrderedMap<std::string, SubPartsConfig> PartsConfig;
    OrderedMap<std::string, SubProgressionPriceConfig> PartsProgressionPrice;
    OrderedMap<std::string, SubPartsExtraConfig> ExtraPartsConfig;
    OrderedMap<std::string, SubPartsExtraConfig> PartsModifiersConfig;
    OrderedMap<std::string, OrderedMap<std::string, int32_t>> PartsProperties;
    PartLevelTables PartsProgressionHealth;
    PartLevelTables PartsProgressionAmount;
    PartLevelTables PartsProgressionMaxSpeed;
    PartLevelTables PartsProgressionPower;
    PartLevelTables PartsProgressionCapacity;
    OrderedMap<int32_t, std::string> RewardsRoad;
    OrderedMap<int32_t, std::string> RewardsRoadPrem;
    OrderedMap<std::string, SubLocationsConfig> Locations;
    OrderedMap<std::string, SubMissionsConfig> Missions;
    OrderedMap<std::string, SubPartPacksConfig> PartPacks;
    OrderedMap<std::string, SubPartSpecialPacksConfig> SpecialPartPacks;
    OrderedMap<std::string, SubRaritiesConfig> PartRarities;
    OrderedMap<int32_t, std::string> UpdateRewards;
    OrderedMap<std::string, OrderedMap<int32_t, std::string>> AgendasRewards;

    // Reads the document. Raises GameConfigError naming the member for a text that is not JSON or a
    // value that does not fit its field. A missing section reads as empty and is logged as a warning
    // (UpdateRewards and AgendasRewards may be left out without a word).
    static SubGameConfig Parse(std::string_view json);
};

}  // namespace Zelv::Backend
