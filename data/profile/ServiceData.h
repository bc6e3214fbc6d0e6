#pragma once
// What the profile service reads of the game's static data: the part, mission and star-road
// sections of the game config, the catalogues' prices, the config tables and the fixed game rules.
//
// The service reaches them only through IServiceData, so its rules can be tested against small
// tables of cases; CatalogueServiceData (ServiceDataCatalogue.cpp) answers from the loaded
// catalogues, game config and tables. Every lookup answers "none" for an id the data lacks; the
// service turns that into a refused operation that changes nothing.
#include "data/catalogue/CatalogueEnums.h"
#include "data/catalogue/Currency.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zelv::Backend {

using GameCurrency::CurrencyItem;
using GameCurrency::CurrencyTypes;

// The part-config entry of a part (game config `PartsConfig`).
struct PartRules {
    Data::RarityType Rarity = Data::RarityType::Common;
    int32_t FirstLevel = 0;
    int32_t Amount = 0;  // copies of a newly obtained part (0 when the config gives none)
    Data::BiomeType Biome = static_cast<Data::BiomeType>(0);
};

// A row of the `partPack` table.
struct PartPackRow {
    std::string Name;
    int32_t Cost = 0;  // keycards
    float Weightopenedparts = 0;
    float Weightclosedparts = 0;
    float Weightcontainsparts = 0;
    float Weightotherparts = 0;
    std::vector<std::string> Parts;
};

// A row of the `exchangeProduct` table with the id of its exchange type (1 coins, 2 keycards).
struct ExchangeRow {
    int32_t ExchangeTypeId = 0;
    int32_t Cost = 0;   // crystals paid
    int32_t Count = 0;  // coins or keycards received
};

// The star-pass row of `iapProduct`: Arg is crystals, Arg2 coins, both as texts.
struct StarPassRow {
    std::string Arg;
    std::string Arg2;
};

// A `dailySaleItem` row: its reward type id (1 coin, 2 keycard, 3 crystal, 4 card) and Arg1.
struct DailySaleItemRow {
    int32_t RewardType = 0;
    std::string Arg1;
    std::optional<Data::RarityType> Arg1Rarity;  // the rarityType row Arg1 names, for card deals
};

// A `dailyCost` row with its currency links resolved.
struct DailyCostRow {
    std::optional<CurrencyTypes> ResCostType;
    int32_t ResCostCount = 0;
    std::optional<CurrencyTypes> CommonCostType, RareCostType, EpicCostType;
    int32_t CommonPrice = 0, RarePrice = 0, EpicPrice = 0;
};

// An `adConfig` row.
struct AdConfigRow {
    std::string Name;
    int32_t Coins = 0, Crystals = 0, Keycards = 0;
};

struct AgendaRow {
    int32_t Coins = 0, Keycard = 0, Crystals = 0;
};

struct AgendaGiftRow {
    int32_t Coins = 0, Keycards = 0, Crystals = 0;
    std::vector<std::string> Skins;
};

class IServiceData {
public:
    virtual ~IServiceData() = default;

    // ---- parts
    virtual std::optional<PartRules> Part(std::string_view partId) const = 0;
    // Every part id of the part config, in its order.
    virtual std::vector<std::string> PartIds() const = 0;
    // Card counts of the level prices, one entry per level (Legendary only where the config gives it).
    struct LevelCards {
        int32_t Common = 0, Rare = 0, Epic = 0;
        std::optional<int32_t> Legendary;
    };
    virtual std::vector<LevelCards> LevelCardPrices() const = 0;
    // Coins for one card above the cap (0 coins for a rarity without compensation).
    virtual CurrencyItem CoinsCompensation(Data::RarityType rarity) const = 0;
    // The currency amounts of the price of reaching `level`, in order; none when the part or level is unknown.
    virtual std::optional<std::vector<CurrencyItem>> LevelPrice(std::string_view partId, int32_t level) const = 0;
    // Copies of the part at a level (config Amount plus the amount table up to the level).
    virtual std::optional<int32_t> PartAmountAtLevel(std::string_view partId, int32_t level) const = 0;
    // The extra-property cost text of a part (ExtraPartsConfig Cost).
    virtual std::optional<std::string> ExtraCostText(std::string_view partId) const = 0;
    // Card range of an owned part drawn from a pack, by rarity (MinCount, MaxCount).
    virtual std::optional<std::pair<int32_t, int32_t>> CardRange(Data::RarityType rarity) const = 0;

    // ---- missions and star road
    // The first-win and three-star currencies of a mission; none when the config lacks the mission.
    struct MissionRewards {
        std::vector<CurrencyItem> FirstWin;
        std::vector<CurrencyItem> ThreeStars;
    };
    virtual std::optional<MissionRewards> Mission(std::string_view missionId) const = 0;
    // The next campaign mission of the same location, when there is one.
    virtual std::optional<std::string> NextMission(std::string_view missionId) const = 0;
    // The biome of the location that holds the mission.
    virtual std::optional<Data::BiomeType> MissionBiome(std::string_view missionId) const = 0;
    // The reward text of a star threshold on the free or the premium road.
    virtual std::optional<std::string> StarRoadText(int32_t stars, bool premium) const = 0;

    // ---- tables
    virtual std::optional<PartPackRow> PartPack(std::string_view name) const = 0;
    virtual std::optional<ExchangeRow> Exchange(std::string_view name) const = 0;
    virtual std::optional<StarPassRow> StarPass() const = 0;
    virtual std::optional<DailySaleItemRow> DailySaleItem(int32_t id) const = 0;
    virtual std::optional<DailyCostRow> DailyCost(int32_t id) const = 0;
    virtual std::optional<AdConfigRow> AdConfig(int32_t id) const = 0;
    virtual std::optional<AgendaRow> Agenda(int32_t id) const = 0;
    virtual std::optional<AgendaGiftRow> AgendaGift(int32_t id) const = 0;

    // ---- fixed rules
    virtual std::vector<std::string> SportPackParts() const = 0;
    virtual CurrencyItem SportPackCost() const = 0;
    virtual int32_t SportPackCardsAfterUnlock(Data::RarityType rarity) const = 0;
};

}  // namespace Zelv::Backend
