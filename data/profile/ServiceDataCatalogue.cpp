/*
 * Answers game-data questions by reading the server game config, the config tables and the
 * game-rule singletons, and copying what it finds into plain values. Nothing is cached: each call
 * looks its row up again. Config lookups go through Config() and test pointers for null, while
 * lookups that may raise run inside Try, so both kinds of miss end as nullopt. A few methods have
 * no optional in their result and answer a missing entry with a zero amount or an empty list.
 */
#include "data/profile/ServiceDataCatalogue.h"

#include "data/catalogue/CompositeResource.h"
#include "data/catalogue/ConfigTables.h"
#include "data/catalogue/CoreData.h"
#include "data/catalogue/GameLocations.h"
#include "data/catalogue/GameSetting.h"
#include "data/catalogue/RoverPartsManager.h"
#include "engine/base/Log.h"

namespace Zelv::Backend {

using namespace Brantle::Excel2Json::Export;

namespace {

// Borrowed from the smart pointer that holds the config, so it can be null and callers test it
// first. Use it within the call and do not keep it: replacing the config would free the object
// behind it.
const SubGameConfig* Config() { return Data::CoreData::BasicServerConfig().ServerGameConfig.get(); }

// Runs a lookup that raises for a missing key; none instead.
template <class F>
auto Try(F&& f) -> std::optional<decltype(f())> {
    // Catches std::exception and its subclasses; another thrown type still reaches the caller. A
    // null dereference is no exception, so pointers used inside the lambda must be tested before
    // or within it.
    try {
        return f();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// An unreadable price counts as 0 cards and is logged, so one bad text does not cost the caller
// the rest of the price list.
int32_t CardsOf(const std::string& text) {
    try {
        return CompositeResource::Parse(text).Cards;
    } catch (const std::exception& e) {
        engine::log::Warningf("LocalService: a level price cannot be read ({}): {}", text, e.what());
        return 0;
    }
}

// Range-checks the id before the cast, from 0 up to the value of STARS. This relies on STARS being
// the highest value: a currency added after it would be refused here until the bound is moved.
std::optional<CurrencyTypes> CurrencyOfRow(const TableCurrencyType* row) {
    if (!row || row->Id < 0 || row->Id > static_cast<int32_t>(CurrencyTypes::STARS)) return std::nullopt;
    return static_cast<CurrencyTypes>(row->Id);
}

}  // namespace

// An absent Amount becomes 0, while an unknown part gives none, so the caller can tell the two
// apart.
std::optional<PartRules> CatalogueServiceData::Part(std::string_view partId) const {
    auto* cfg = Config();
    const SubPartsConfig* p = cfg ? cfg->PartsConfig.Find(partId) : nullptr;
    if (!p) return std::nullopt;
    return PartRules{p->Rarity, p->FirstLevel, p->Amount.value_or(0), p->Biome};
}

std::vector<std::string> CatalogueServiceData::PartIds() const {
    std::vector<std::string> out;
    if (auto* cfg = Config())
        for (auto& [id, p] : cfg->PartsConfig) out.push_back(id);
    return out;
}

// The level key is dropped, so an entry is tied to its level only by its position, which follows
// the iteration order of the config's map.
std::vector<IServiceData::LevelCards> CatalogueServiceData::LevelCardPrices() const {
    std::vector<LevelCards> out;
    if (auto* cfg = Config())
        for (auto& [level, price] : cfg->PartsProgressionPrice) {
            LevelCards c{CardsOf(price.CostCommon), CardsOf(price.CostRare), CardsOf(price.CostEpic), std::nullopt};
            // An absent legendary price stays none, which differs from 0: a legendary text that is
            // there but cannot be read gives 0 through CardsOf.
            if (price.CostLegendary) c.Legendary = CardsOf(*price.CostLegendary);
            out.push_back(c);
        }
    return out;
}

// A rarity without an entry gives 0 coins, so the result can be used without a test.
CurrencyItem CatalogueServiceData::CoinsCompensation(Data::RarityType rarity) const {
    auto* c = Data::RoverPartsManager::Instance().CoinsCompensation.Find(rarity);
    return c ? *c : CurrencyItem(0, CurrencyTypes::COINS);
}

std::optional<std::vector<CurrencyItem>> CatalogueServiceData::LevelPrice(std::string_view partId, int32_t level) const {
    return Try([&] {
        const CompositeResource& price = Data::RoverPartsManager::Instance().GetLevelPrice(partId, level);
        std::vector<CurrencyItem> out;
        // The price maps a currency type to an amount, while CurrencyItem takes the amount first,
        // hence the swapped order. The price's card count is not part of this answer.
        for (auto& [type, amount] : price.CurrencyItems) out.emplace_back(amount, type);
        return out;
    });
}

std::optional<int32_t> CatalogueServiceData::PartAmountAtLevel(std::string_view partId, int32_t level) const {
    auto* cfg = Config();
    // Tested outside Try because the lambda dereferences cfg, and Try could not turn a null
    // dereference into none.
    if (!cfg) return std::nullopt;
    return Try([&] { return Data::APIExtension::CalculatePartAmount(*cfg, partId, level); });
}

std::optional<std::string> CatalogueServiceData::ExtraCostText(std::string_view partId) const {
    auto* cfg = Config();
    const SubPartsExtraConfig* e = cfg ? cfg->ExtraPartsConfig.Find(partId) : nullptr;
    // No entry for the part and an entry without a cost both give none.
    if (!e || !e->Cost) return std::nullopt;
    return *e->Cost;
}

std::optional<std::pair<int32_t, int32_t>> CatalogueServiceData::CardRange(Data::RarityType rarity) const {
    return Try([&] {
        auto& p = Data::GameSetting::GetCardProb(rarity);
        return std::make_pair(p.MinCount, p.MaxCount);
    });
}

std::optional<IServiceData::MissionRewards> CatalogueServiceData::Mission(std::string_view missionId) const {
    auto* cfg = Config();
    const SubMissionsConfig* m = cfg ? cfg->Missions.Find(missionId) : nullptr;
    if (!m) return std::nullopt;
    MissionRewards r;
    // An empty text is treated like an absent one and is not parsed, so a mission without rewards
    // still gives a record with its reward fields left at their defaults. Only an unknown mission
    // gives none.
    if (m->FirstWinReward && !m->FirstWinReward->empty()) r.FirstWin = Data::APIExtension::StringToCurrencies(*m->FirstWinReward);
    if (m->ThreeStarsReward && !m->ThreeStarsReward->empty())
        r.ThreeStars = Data::APIExtension::StringToCurrencies(*m->ThreeStarsReward);
    return r;
}

std::optional<std::string> CatalogueServiceData::NextMission(std::string_view missionId) const {
    auto mission = Try([&] { return Data::GameMissionsManager::Instance().GetGameItemByID(missionId); });
    // Two misses are possible: the outer optional is empty when the lookup raised, and the pointer
    // inside may be null, so both are tested before the item is used.
    if (!mission || !*mission) return std::nullopt;
    std::string next;
    if (!(*mission)->TryGetHasNextMission(next)) return std::nullopt;
    return next;
}

std::optional<Data::BiomeType> CatalogueServiceData::MissionBiome(std::string_view missionId) const {
    auto location = Data::GameLocationsManager::Instance().GetLocationByMissionID(missionId);
    if (!location) return std::nullopt;
    return location->Biome;
}

std::optional<std::string> CatalogueServiceData::StarRoadText(int32_t stars, bool premium) const {
    auto* cfg = Config();
    if (!cfg) return std::nullopt;
    // The star count must match a stage's key exactly: with stages at 10 and 20, asking for 15
    // gives none, not the stage at 10.
    const std::string* t = premium ? cfg->RewardsRoadPrem.Find(stars) : cfg->RewardsRoad.Find(stars);
    if (!t) return std::nullopt;
    return *t;
}

std::optional<PartPackRow> CatalogueServiceData::PartPack(std::string_view name) const {
    return Try([&] {
        auto& row = TableHelper::AllTables().FindTablePartPackByName(name);
        // Filled by position, so these values must stay in the order in which PartPackRow declares
        // its fields.
        return PartPackRow{row.Name, row.Cost, row.Weightopenedparts, row.Weightclosedparts,
                           row.Weightcontainsparts, row.Weightotherparts, row.Parts};
    });
}

std::optional<ExchangeRow> CatalogueServiceData::Exchange(std::string_view name) const {
    return Try([&] {
        auto& row = TableHelper::AllTables().FindTableExchangeProductByName(name);
        auto* type = row.LinkExchangeType();
        // A row that links no exchange type is still returned, with type id 0.
        return ExchangeRow{type ? type->Id : 0, row.Cost, row.Count};
    });
}

std::optional<StarPassRow> CatalogueServiceData::StarPass() const {
    return Try([&] {
        auto& row = AllTableExtension::GetStartPassProduct(TableHelper::AllTables());
        return StarPassRow{row.Arg, row.Arg2};
    });
}

std::optional<DailySaleItemRow> CatalogueServiceData::DailySaleItem(int32_t id) const {
    return Try([&] {
        auto& row = TableHelper::AllTables().FindTableDailySaleItemById(id);
        DailySaleItemRow out;
        auto* type = row.LinkReawrdType();
        out.RewardType = type ? type->Id : 0;
        out.Arg1 = row.Arg1;
        // The rarity lookup has its own Try, so a row for which it raises still gives its reward
        // type and argument. Values outside 0 to 3 leave Arg1Rarity as it was, since the cast
        // would otherwise make an undefined rarity.
        if (auto r = Try([&] { return AllTableExtension::GetPartRarityType(row); }); r && *r >= 0 && *r <= 3)
            out.Arg1Rarity = static_cast<Data::RarityType>(*r);
        return out;
    });
}

std::optional<DailyCostRow> CatalogueServiceData::DailyCost(int32_t id) const {
    return Try([&] {
        auto& row = TableHelper::AllTables().FindTableDailyCostById(id);
        DailyCostRow out;
        // A link to no currency, or to one out of range, leaves that cost type none while the
        // counts and prices are still copied; callers must test the type before charging.
        out.ResCostType = CurrencyOfRow(row.LinkResCostType());
        out.ResCostCount = row.ResCostCount;
        out.CommonCostType = CurrencyOfRow(row.LinkCommonCostType());
        out.RareCostType = CurrencyOfRow(row.LinkRareCostType());
        out.EpicCostType = CurrencyOfRow(row.LinkEpicCostType());
        out.CommonPrice = row.CommonPrice;
        out.RarePrice = row.RarePrice;
        out.EpicPrice = row.EpicPrice;
        return out;
    });
}

std::optional<AdConfigRow> CatalogueServiceData::AdConfig(int32_t id) const {
    return Try([&] {
        auto& row = TableHelper::AllTables().FindTableAdConfigById(id);
        return AdConfigRow{row.Name, row.Coins, row.Crystals, row.Keycards};
    });
}

std::optional<AgendaRow> CatalogueServiceData::Agenda(int32_t id) const {
    return Try([&] {
        auto& row = TableHelper::AllTables().FindTableAgendaById(id);
        return AgendaRow{row.Coins, row.Keycard, row.Crystals};
    });
}

std::optional<AgendaGiftRow> CatalogueServiceData::AgendaGift(int32_t id) const {
    return Try([&] {
        auto& row = TableHelper::AllTables().FindTableAdgendaRewardItemById(id);
        AgendaGiftRow out{row.Coins, row.Keycards, row.Crystals, {}};
        // Without a linked skin set the list stays empty, so a gift of currencies alone is a
        // normal result.
        if (row.Skins) out.Skins = row.Skins->Names;
        return out;
    });
}

std::vector<std::string> CatalogueServiceData::SportPackParts() const { return Data::GameSetting::SportPackParts(); }

CurrencyItem CatalogueServiceData::SportPackCost() const { return Data::GameSetting::SportPackCost(); }

int32_t CatalogueServiceData::SportPackCardsAfterUnlock(Data::RarityType rarity) const {
    auto& m = Data::GameSetting::SportPackCardsAfterUnlocked();
    auto it = m.find(rarity);
    // A rarity missing from the rules gives 0 cards.
    return it == m.end() ? 0 : it->second;
}

}  // namespace Zelv::Backend
