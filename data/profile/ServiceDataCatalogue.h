/*
 * Declares the IServiceData implementation that reads live game data. It holds no state, so
 * instances are interchangeable and an answer reflects the data loaded at the time of the call.
 */
#pragma once
// The profile service's game data as the loaded catalogues, game config, config tables and game
// rules give it. Lookups that the data cannot answer give "none" (and the service refuses the
// operation) instead of raising.
#include "data/profile/ServiceData.h"

namespace Zelv::Backend {

// All overrides are const and return by value, so a caller may keep an answer after the game data
// has been replaced.
class CatalogueServiceData final : public IServiceData {
public:
    std::optional<PartRules> Part(std::string_view partId) const override;
    std::vector<std::string> PartIds() const override;
    // The entries carry no level number; their order is the one of the config's price map.
    std::vector<LevelCards> LevelCardPrices() const override;
    // Zero coins stand for a rarity without compensation, as the return type has no "none".
    CurrencyItem CoinsCompensation(Data::RarityType rarity) const override;
    std::optional<std::vector<CurrencyItem>> LevelPrice(std::string_view partId, int32_t level) const override;
    std::optional<int32_t> PartAmountAtLevel(std::string_view partId, int32_t level) const override;
    // The text as the config holds it, not parsed.
    std::optional<std::string> ExtraCostText(std::string_view partId) const override;
    std::optional<std::pair<int32_t, int32_t>> CardRange(Data::RarityType rarity) const override;
    std::optional<MissionRewards> Mission(std::string_view missionId) const override;
    std::optional<std::string> NextMission(std::string_view missionId) const override;
    std::optional<Data::BiomeType> MissionBiome(std::string_view missionId) const override;
    // The premium flag picks which of two separate tables is searched with the star count.
    std::optional<std::string> StarRoadText(int32_t stars, bool premium) const override;
    std::optional<PartPackRow> PartPack(std::string_view name) const override;
    std::optional<ExchangeRow> Exchange(std::string_view name) const override;
    std::optional<StarPassRow> StarPass() const override;
    std::optional<DailySaleItemRow> DailySaleItem(int32_t id) const override;
    std::optional<DailyCostRow> DailyCost(int32_t id) const override;
    std::optional<AdConfigRow> AdConfig(int32_t id) const override;
    std::optional<AgendaRow> Agenda(int32_t id) const override;
    std::optional<AgendaGiftRow> AgendaGift(int32_t id) const override;
    std::vector<std::string> SportPackParts() const override;
    CurrencyItem SportPackCost() const override;
    int32_t SportPackCardsAfterUnlock(Data::RarityType rarity) const override;
};

}  // namespace Zelv::Backend
