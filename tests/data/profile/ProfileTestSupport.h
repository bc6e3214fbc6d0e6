#pragma once
// Small game data, an in-memory store with real commit semantics, a recording analytics sink and
// a scripted random source for the profile service tests.
#include "data/profile/LocalService.h"

#include <deque>
#include <ostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Zelv::Backend {
// Readable failure output.
void PrintTo(const SubclassCardInfo& c, std::ostream* os);
void PrintTo(const SubclassCurrency& c, std::ostream* os);
void PrintTo(const SubclassPosition& p, std::ostream* os);
}  // namespace Zelv::Backend

namespace profile_test {

using namespace Zelv::Backend;
using Zelv::Data::BiomeType;
using Zelv::Data::RarityType;
using Zelv::GameCurrency::CurrencyItem;
using Zelv::GameCurrency::CurrencyTypes;

// Parts: Common cap 20, Rare cap 10, Epic cap 5; compensation Common 10, Rare 30, Epic 100 coins.
// Level n (1..3) costs n*100 coins (level 3 also 5 crystals); copies at level n = Amount + n / 2.
struct FakeData : IServiceData {
    std::map<std::string, PartRules, std::less<>> parts;
    std::vector<std::string> partOrder;
    std::map<std::string, MissionRewards, std::less<>> missions;
    std::map<std::string, std::string, std::less<>> next;
    std::map<std::string, BiomeType, std::less<>> missionBiome;
    std::map<int, std::string> road, roadPrem;
    std::map<std::string, PartPackRow, std::less<>> packs;
    std::map<std::string, ExchangeRow, std::less<>> exchanges;
    std::optional<StarPassRow> starPass;
    std::map<int, DailySaleItemRow> dailyItems;
    std::map<int, DailyCostRow> dailyCosts;
    std::map<int, AdConfigRow> ads;
    std::map<int, AgendaRow> agendas;
    std::map<int, AgendaGiftRow> gifts;
    std::map<std::string, std::string, std::less<>> extraCost;
    std::vector<std::string> sportParts;

    FakeData();
    void AddPart(const std::string& id, RarityType r, BiomeType b, int firstLevel = 0, int amount = 1);

    std::optional<PartRules> Part(std::string_view id) const override;
    std::vector<std::string> PartIds() const override { return partOrder; }
    std::vector<LevelCards> LevelCardPrices() const override;
    bool legendaryPrices = false;
    CurrencyItem CoinsCompensation(RarityType rarity) const override;
    std::optional<std::vector<CurrencyItem>> LevelPrice(std::string_view id, int32_t level) const override;
    std::optional<int32_t> PartAmountAtLevel(std::string_view id, int32_t level) const override;
    std::optional<std::string> ExtraCostText(std::string_view id) const override;
    std::optional<std::pair<int32_t, int32_t>> CardRange(RarityType rarity) const override;
    std::optional<MissionRewards> Mission(std::string_view id) const override;
    std::optional<std::string> NextMission(std::string_view id) const override;
    std::optional<BiomeType> MissionBiome(std::string_view id) const override;
    std::optional<std::string> StarRoadText(int32_t stars, bool premium) const override;
    std::optional<PartPackRow> PartPack(std::string_view name) const override;
    std::optional<ExchangeRow> Exchange(std::string_view name) const override;
    std::optional<StarPassRow> StarPass() const override { return starPass; }
    std::optional<DailySaleItemRow> DailySaleItem(int32_t id) const override;
    std::optional<DailyCostRow> DailyCost(int32_t id) const override;
    std::optional<AdConfigRow> AdConfig(int32_t id) const override;
    std::optional<AgendaRow> Agenda(int32_t id) const override;
    std::optional<AgendaGiftRow> AgendaGift(int32_t id) const override;
    std::vector<std::string> SportPackParts() const override { return sportParts; }
    CurrencyItem SportPackCost() const override { return CurrencyItem(200, CurrencyTypes::CRYSTALS); }
    int32_t SportPackCardsAfterUnlock(RarityType r) const override;
};

// Pending changes become visible to a reopened store only through Save(), all at once.
struct FakeStore : IProfileStore {
    using Value = std::variant<int, std::string>;
    std::map<std::string, Value, std::less<>> committed;
    std::map<std::string, Value, std::less<>> memory;
    bool failSaves = false;
    int saves = 0;

    bool HasKey(std::string_view key) const override { return memory.count(key) != 0; }
    std::optional<std::string> GetText(std::string_view key) const override;
    int GetInt(std::string_view key, int def) const override;
    void SetString(std::string_view key, std::string_view value) override { memory[std::string(key)] = std::string(value); }
    void SetInt(std::string_view key, int value) override { memory[std::string(key)] = value; }
    void DeleteKey(std::string_view key) override;
    std::vector<std::string> KeysWithPrefix(std::string_view prefix) const override;
    bool Save() override;
    bool IsPersistent() const override { return true; }
    // A new store that holds only what was committed (what a restart would find).
    std::unique_ptr<FakeStore> Reopened() const;
};

struct RecordingAnalytics : IProfileAnalytics {
    struct Event {
        std::string name;
        std::vector<std::pair<std::string, AnalyticsValue>> fields;
    };
    std::vector<Event> events;
    std::vector<std::pair<std::string, AnalyticsValue>> properties;
    std::vector<std::string> maxLevel;
    void DoEventMultiple(std::string_view name, const std::vector<std::pair<std::string, AnalyticsValue>>& f) override {
        events.push_back({std::string(name), f});
    }
    void SetUserProperty(std::string_view p, const AnalyticsValue& v) override { properties.emplace_back(std::string(p), v); }
    void TrySetUserProperty_max_level_id(std::string_view id) override { maxLevel.emplace_back(id); }
    std::vector<std::string> EventNames() const;
};

// Answers queued values; falls back to a seeded generator when the queue is empty.
struct ScriptedRandom : IRandomSource {
    std::deque<double> values01;
    std::deque<int64_t> ranges;  // the offset from lo
    SeededRandom fallback{1234};
    double Value01() override;
    int64_t Range(int64_t lo, int64_t hi) override;
};

// The default profile used by the tests: wallet coins 500, crystals 50, keycards 20; owned
// part_terra_wheel (level 0, 2 copies, 3 cards) and part_terra_frame (level 1); mission l1_m1.
extern const char* kDefaultProfile;

// Sets the service up on the given objects and loads the default profile.
struct ServiceWorld {
    FakeData data;
    std::unique_ptr<FakeStore> store = std::make_unique<FakeStore>();
    RecordingAnalytics analytics;
    ScriptedRandom random;
    std::string defaultText = kDefaultProfile;

    void Setup();
    LoadResult Start();  // Setup + Load of what the store holds
    LoadResult Fresh();  // an empty store: a first start
    // Reopens the committed state as after a restart and loads it.
    LoadResult Restart();
};

int32_t CountOf(const Profile& p, std::string_view currencyId);
const SubclassCardInfo* Cards(const Profile& p, std::string_view partId);
const SubclassPartInfo* Part(const Profile& p, std::string_view partId);
const SubclassMissionProgress* Mission(const Profile& p, std::string_view id);

}  // namespace profile_test
