/*
 * Supplies canned inputs for the profile service: game data, a key-value store with pending and
 * committed maps, an event recorder and a scriptable random source. ServiceWorld owns one of each
 * and hands their addresses to LocalService, which is static, so Setup resets the service before
 * configuring it and Load follows. Writes go to the store's pending map, Save copies that to the
 * committed one, and Restart rebuilds the store from the committed copy. The functions at the end
 * search a Profile by ID to check the outcome.
 */
#include "ProfileTestSupport.h"

namespace Zelv::Backend {
// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads must stay in the
// namespace of the types they print.
void PrintTo(const SubclassCardInfo& c, std::ostream* os) { *os << "{" << c.ID.value_or("<null>") << ", " << c.count << "}"; }
void PrintTo(const SubclassCurrency& c, std::ostream* os) { *os << "{" << c.ID.value_or("<null>") << ", " << c.count << "}"; }
void PrintTo(const SubclassPosition& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
}  // namespace Zelv::Backend

namespace profile_test {

FakeData::FakeData() {
    AddPart("part_terra_wheel", RarityType::Common, BiomeType::Terra, 0, 2);
    AddPart("part_terra_frame", RarityType::Common, BiomeType::Terra, 0, 4);
    AddPart("part_terra_cockpit", RarityType::Rare, BiomeType::Terra, 0, 1);
    AddPart("part_terra_turbo", RarityType::Epic, BiomeType::Terra, 1, 1);
    AddPart("part_terra_spring", RarityType::Common, BiomeType::Terra, 0, 1);
    AddPart("part_sand_engine", RarityType::Epic, BiomeType::Sand, 0, 1);
    AddPart("part_ice_relic", RarityType::Legendary, BiomeType::Ice, 0, 1);
    AddPart("pp_crate", RarityType::Common, BiomeType::Terra, 0, 1);

    missions["l1_m1"] = {{CurrencyItem(100, CurrencyTypes::COINS)},
                         {CurrencyItem(50, CurrencyTypes::COINS), CurrencyItem(5, CurrencyTypes::CRYSTALS)}};
    // An empty list means a known mission without that reward; an unknown id is different, as
    // Mission then returns nullopt.
    missions["l1_m2"] = {{CurrencyItem(120, CurrencyTypes::COINS)}, {}};
    missions["l1_m3"] = {{}, {}};
    missions["l2_m1"] = {{}, {}};
    // The chain ends at l1_m3: neither it nor l2_m1 has an entry, so NextMission returns nullopt
    // for both.
    next["l1_m1"] = "l1_m2";
    next["l1_m2"] = "l1_m3";
    missionBiome = {{"l1_m1", BiomeType::Terra}, {"l1_m2", BiomeType::Terra}, {"l1_m3", BiomeType::Terra}, {"l2_m1", BiomeType::Sand}};

    // Four entries joined by hyphens under one star count. The premium road has no key 10, so
    // StarRoadText(10, true) is nullopt.
    road[5] = "r_coins 300-c_terra_wheel 5-m_l1_m3-cards 4";
    road[10] = "r_crystals 10";
    roadPrem[5] = "r_keycards 7";

    packs["pack_terra"] = {"pack_terra", 10, 1, 1, 1, 1, {"part_terra_turbo", "part_terra_cockpit", "part_sand_engine"}};
    packs["pack_plain"] = {"pack_plain", 25, 1, 1, 0, 1, {}};

    exchanges["ex_coins"] = {1, 50, 1000};
    exchanges["ex_keys"] = {2, 50, 30};
    exchanges["ex_odd"] = {3, 50, 30};
    starPass = StarPassRow{"100", "2000"};

    dailyItems[1] = {1, "250", std::nullopt};
    dailyItems[4] = {4, "Epic", RarityType::Epic};
    DailyCostRow cost;
    cost.ResCostType = CurrencyTypes::CRYSTALS;
    cost.ResCostCount = 20;
    cost.CommonCostType = cost.RareCostType = cost.EpicCostType = CurrencyTypes::COINS;
    cost.CommonPrice = 5;
    cost.RarePrice = 15;
    cost.EpicPrice = 40;
    dailyCosts[7] = cost;
    ads[3] = {"ad_keys", 0, 0, 4};
    ads[9] = {"ad_empty", 0, 0, 0};
    agendas[11] = {30, 2, 0};
    gifts[21] = {0, 0, 15, {"suit_gold_helm"}};
    extraCost["part_terra_frame"] = "r_coins 400";
    sportParts = {"part_terra_wheel", "part_terra_cockpit"};
}

void FakeData::AddPart(const std::string& id, RarityType r, BiomeType b, int firstLevel, int amount) {
    parts[id] = PartRules{r, firstLevel, amount, b};
    // The map sorts by id, so this vector keeps the order of the AddPart calls for PartIds. Adding
    // an id twice would replace its rules but list it twice.
    partOrder.push_back(id);
}

std::optional<PartRules> FakeData::Part(std::string_view id) const {
    auto it = parts.find(id);
    if (it == parts.end()) return std::nullopt;
    return it->second;
}

std::vector<IServiceData::LevelCards> FakeData::LevelCardPrices() const {
    // The columns add up to the card caps: Common 5 + 10 + 5 = 20, Rare 2 + 4 + 4 = 10, Epic 1 + 2
    // + 2 = 5. Legendary stays unset unless a test turns on legendaryPrices.
    std::vector<LevelCards> levels{{5, 2, 1, std::nullopt}, {10, 4, 2, std::nullopt}, {5, 4, 2, std::nullopt}};
    if (legendaryPrices)
        for (auto& l : levels) l.Legendary = 1;
    return levels;
}

CurrencyItem FakeData::CoinsCompensation(RarityType r) const {
    switch (r) {
        case RarityType::Common: return CurrencyItem(10, CurrencyTypes::COINS);
        case RarityType::Rare: return CurrencyItem(30, CurrencyTypes::COINS);
        case RarityType::Epic: return CurrencyItem(100, CurrencyTypes::COINS);
        default: return CurrencyItem(0, CurrencyTypes::COINS);
    }
}

std::optional<std::vector<CurrencyItem>> FakeData::LevelPrice(std::string_view id, int32_t level) const {
    // Level 0 has no price. Within 1 to 3 the rarity plays no part: level 2 is 200 coins for any
    // known id, level 3 is 300 coins and 5 crystals.
    if (!parts.count(id) || level < 1 || level > 3) return std::nullopt;
    std::vector<CurrencyItem> price{CurrencyItem(level * 100, CurrencyTypes::COINS)};
    if (level == 3) price.emplace_back(5, CurrencyTypes::CRYSTALS);
    return price;
}

std::optional<int32_t> FakeData::PartAmountAtLevel(std::string_view id, int32_t level) const {
    auto it = parts.find(id);
    if (it == parts.end()) return std::nullopt;
    // Integer division: the wheel with Amount 2 gives 2 copies at levels 0 and 1, and 3 at levels
    // 2 and 3. Unlike in LevelPrice, the level is not checked.
    return it->second.Amount + level / 2;
}

std::optional<std::string> FakeData::ExtraCostText(std::string_view id) const {
    auto it = extraCost.find(id);
    if (it == extraCost.end()) return std::nullopt;
    return it->second;
}

std::optional<std::pair<int32_t, int32_t>> FakeData::CardRange(RarityType r) const {
    switch (r) {
        case RarityType::Common: return std::make_pair(15, 20);
        case RarityType::Rare: return std::make_pair(10, 15);
        case RarityType::Epic: return std::make_pair(1, 5);
        default: return std::nullopt;
    }
}

// Returns a copy of the row, or nullopt for an absent key. K is separate from the map's key type
// so that string maps can be searched with a string_view.
template <class M, class K>
static auto Lookup(const M& m, const K& k) -> std::optional<typename M::mapped_type> {
    auto it = m.find(k);
    if (it == m.end()) return std::nullopt;
    return it->second;
}

std::optional<IServiceData::MissionRewards> FakeData::Mission(std::string_view id) const { return Lookup(missions, id); }
std::optional<std::string> FakeData::NextMission(std::string_view id) const { return Lookup(next, id); }
std::optional<BiomeType> FakeData::MissionBiome(std::string_view id) const { return Lookup(missionBiome, id); }
std::optional<std::string> FakeData::StarRoadText(int32_t stars, bool premium) const {
    // The star count must match a key exactly: 5 finds a text, 7 finds none.
    return Lookup(premium ? roadPrem : road, stars);
}
std::optional<PartPackRow> FakeData::PartPack(std::string_view name) const { return Lookup(packs, name); }
std::optional<ExchangeRow> FakeData::Exchange(std::string_view name) const { return Lookup(exchanges, name); }
std::optional<DailySaleItemRow> FakeData::DailySaleItem(int32_t id) const { return Lookup(dailyItems, id); }
std::optional<DailyCostRow> FakeData::DailyCost(int32_t id) const { return Lookup(dailyCosts, id); }
std::optional<AdConfigRow> FakeData::AdConfig(int32_t id) const { return Lookup(ads, id); }
std::optional<AgendaRow> FakeData::Agenda(int32_t id) const { return Lookup(agendas, id); }
std::optional<AgendaGiftRow> FakeData::AgendaGift(int32_t id) const { return Lookup(gifts, id); }

int32_t FakeData::SportPackCardsAfterUnlock(RarityType r) const {
    switch (r) {
        case RarityType::Common: return 45;
        case RarityType::Rare: return 20;
        case RarityType::Epic: return 8;
        default: return 5;
    }
}

// ---- store -----------------------------------------------------------------------------------

std::optional<std::string> FakeStore::GetText(std::string_view key) const {
    auto it = memory.find(key);
    // A key that holds an int counts as missing text, though HasKey still reports it; GetInt
    // treats a string the same way and returns def.
    if (it == memory.end() || !std::holds_alternative<std::string>(it->second)) return std::nullopt;
    return std::get<std::string>(it->second);
}

int FakeStore::GetInt(std::string_view key, int def) const {
    auto it = memory.find(key);
    if (it == memory.end() || !std::holds_alternative<int>(it->second)) return def;
    return std::get<int>(it->second);
}

void FakeStore::DeleteKey(std::string_view key) {
    auto it = memory.find(key);
    // Touches the pending map alone, so a reopened store still has the key until Save succeeds.
    if (it != memory.end()) memory.erase(it);
}

std::vector<std::string> FakeStore::KeysWithPrefix(std::string_view prefix) const {
    std::vector<std::string> out;
    // Runs over the pending map, so unsaved keys are included and the result is in key order.
    // substr stops at the key's end, so a key shorter than the prefix just fails to match.
    for (auto& [key, value] : memory)
        if (std::string_view(key).substr(0, prefix.size()) == prefix) out.push_back(key);
    return out;
}

bool FakeStore::Save() {
    // Counts attempts, failed ones too. On failure memory keeps its changes, so a later Save can
    // still commit them.
    ++saves;
    if (failSaves) return false;
    committed = memory;
    return true;
}

std::unique_ptr<FakeStore> FakeStore::Reopened() const {
    auto s = std::make_unique<FakeStore>();
    s->committed = committed;
    s->memory = committed;
    return s;
}

std::vector<std::string> RecordingAnalytics::EventNames() const {
    std::vector<std::string> out;
    for (auto& e : events) out.push_back(e.name);
    return out;
}

double ScriptedRandom::Value01() {
    if (values01.empty()) return fallback.Value01();
    double v = values01.front();
    values01.pop_front();
    return v;
}

int64_t ScriptedRandom::Range(int64_t lo, int64_t hi) {
    if (ranges.empty()) return fallback.Range(lo, hi);
    int64_t v = ranges.front();
    ranges.pop_front();
    // Queued numbers are offsets: with 2 queued, Range(15, 20) returns 17. hi is not consulted, so
    // the test must queue offsets that fit the range.
    return lo + v;
}

// ---- world -----------------------------------------------------------------------------------

const char* kDefaultProfile = R"({
  "ID": "player-1", "session_index": 1, "int_app_version": 124, "timestamp": 1700000000,
  "prev_timestamp": 0, "installtime": 0, "company_mission_selected": "l1_m1", "ad_counter": 0,
  "funny_game": 0, "ttl_stars": 0, "can_linking": 0, "user": null, "daily_deals_config": null,
  "weekly_offer_config": null, "agendas_config": null,
  "active_pilot_skin": ["basic_helm"], "available_pilot_skins": ["basic_helm"], "tutorial_steps": [],
  "inapps": [], "opened_stars_rewards": [], "opened_stars_prem_rewards": [], "active_events": [],
  "opened_pack_history": [], "seemed_parts": [], "opened_update_rewards": [], "opened_hints": [],
  "viewed_hints": [], "update_time": [], "watched_time": [],
  "wallet": [{"ID": "coins", "count": 500}, {"ID": "crystals", "count": 50}, {"ID": "keycards", "count": 20}],
  "garage_1": [
    {"ID": "part_terra_cockpit", "name": "part_terra_cockpit_0", "position": {"x": 0, "y": 0}, "rotation": 0},
    {"ID": "part_terra_wheel", "name": "part_terra_wheel_0", "position": {"x": -150, "y": -100}, "rotation": 0},
    {"ID": "pp_crate", "name": "pp_crate_0", "position": {"x": 100, "y": 50}, "rotation": 90}
  ],
  "company_missions": [{"ID": "l1_m1", "completed": false, "stars": 0, "total_time": 0, "total_mileage": 0,
    "total_coins": 0, "last_positions": [], "record_position": {"x": 0, "y": 0}, "best_times": [], "seed": 42}],
  "rover_parts": [{"ID": "part_terra_wheel", "level": 0, "count": 2, "extra": false},
                  {"ID": "part_terra_frame", "level": 1, "count": 4, "extra": false},
                  {"ID": "part_terra_cockpit", "level": 0, "count": 1, "extra": false}],
  "part_cards": [{"ID": "part_terra_wheel", "count": 3}, {"ID": "part_terra_frame", "count": 8},
                 {"ID": "part_terra_cockpit", "count": 1}],
  "ad_block_shop": [], "shop_config": [], "available_part_packs": []
})";

void ServiceWorld::Setup() {
    // Clears the previous setup before new pointers go in. They point at members of this object,
    // which must therefore stay in place while the service is in use.
    LocalService::Reset();
    LocalServiceSetup setup;
    setup.data = &data;
    setup.store = store.get();
    setup.analytics = &analytics;
    setup.random = &random;
    setup.defaultProfileText = [this]() -> std::optional<std::string> { return defaultText; };
    LocalService::Setup(setup);
}

LoadResult ServiceWorld::Start() {
    Setup();
    return LocalService::Load();
}

LoadResult ServiceWorld::Fresh() {
    // Just the store is replaced: recorded events, queued random values and edits to data carry
    // over, here and in Restart.
    store = std::make_unique<FakeStore>();
    return Start();
}

LoadResult ServiceWorld::Restart() {
    // Reopened copies the committed map before the assignment destroys the old store. Changes not
    // saved, or whose Save failed, are gone afterwards.
    store = store->Reopened();
    return Start();
}

int32_t CountOf(const Profile& p, std::string_view id) {
    // A missing wallet, a missing entry and a real zero all give 0; look at the wallet itself to
    // tell them apart.
    if (!p.wallet) return 0;
    for (auto& c : *p.wallet)
        if (c.ID && *c.ID == id) return c.count;
    return 0;
}

// The pointer leads into the profile's own vector, so it is valid until that vector changes or is
// destroyed. The first match wins; Part and Mission work alike.
const SubclassCardInfo* Cards(const Profile& p, std::string_view id) {
    if (p.part_cards)
        for (auto& c : *p.part_cards)
            if (c.ID && *c.ID == id) return &c;
    return nullptr;
}

const SubclassPartInfo* Part(const Profile& p, std::string_view id) {
    if (p.rover_parts)
        for (auto& c : *p.rover_parts)
            if (c.ID && *c.ID == id) return &c;
    return nullptr;
}

const SubclassMissionProgress* Mission(const Profile& p, std::string_view id) {
    if (p.company_missions)
        for (auto& c : *p.company_missions)
            if (c.ID && *c.ID == id) return &c;
    return nullptr;
}

}  // namespace profile_test
