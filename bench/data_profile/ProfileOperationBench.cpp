// One profile operation end to end: the service copies the live profile, applies the change,
// writes the whole record as JSON, commits it to the preference store and answers. Measured on a
// profile of a realistic size for a long-played game and on one ten times larger, with the real
// SQLite preference store (synced on every commit) and with an in-memory store (the CPU part alone).
#include "data/profile/LocalService.h"
#include "engine/base/Log.h"
#include "engine/services/Preferences.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <unistd.h>

using namespace Zelv::Backend;
using Zelv::Data::BiomeType;
using Zelv::Data::RarityType;
using Zelv::GameCurrency::CurrencyItem;
using Zelv::GameCurrency::CurrencyTypes;

namespace {

// Answers the service's table lookups with constants, so no content folder is read and table
// parsing stays out of the figure. Lookups that return an empty optional stand for a table without
// that row.
struct BenchData : IServiceData {
    int scale;
    explicit BenchData(int s) : scale(s) {}
    // Any id counts as a known Common part of the Terra biome, so the made-up "part_bench_N" ids
    // need no table entry, while the list of ids below stays empty.
    std::optional<PartRules> Part(std::string_view) const override { return PartRules{RarityType::Common, 0, 1, BiomeType::Terra}; }
    std::vector<std::string> PartIds() const override { return {}; }
    std::vector<LevelCards> LevelCardPrices() const override { return {{100, 50, 20, std::nullopt}}; }
    CurrencyItem CoinsCompensation(RarityType) const override { return CurrencyItem(10, CurrencyTypes::COINS); }
    std::optional<std::vector<CurrencyItem>> LevelPrice(std::string_view, int32_t) const override { return std::nullopt; }
    std::optional<int32_t> PartAmountAtLevel(std::string_view, int32_t) const override { return 1; }
    std::optional<std::string> ExtraCostText(std::string_view) const override { return std::nullopt; }
    std::optional<std::pair<int32_t, int32_t>> CardRange(RarityType) const override { return std::make_pair(1, 5); }
    // The rewards are the same whatever the id, 100 coins in one list and 5 crystals in the other,
    // so the choice of mission in Run does not change them.
    std::optional<MissionRewards> Mission(std::string_view) const override {
        return MissionRewards{{CurrencyItem(100, CurrencyTypes::COINS)}, {CurrencyItem(5, CurrencyTypes::CRYSTALS)}};
    }
    std::optional<std::string> NextMission(std::string_view) const override { return std::nullopt; }
    std::optional<BiomeType> MissionBiome(std::string_view) const override { return BiomeType::Terra; }
    std::optional<std::string> StarRoadText(int32_t, bool) const override { return std::nullopt; }
    std::optional<PartPackRow> PartPack(std::string_view) const override { return std::nullopt; }
    std::optional<ExchangeRow> Exchange(std::string_view) const override { return std::nullopt; }
    std::optional<StarPassRow> StarPass() const override { return std::nullopt; }
    std::optional<DailySaleItemRow> DailySaleItem(int32_t) const override { return std::nullopt; }
    std::optional<DailyCostRow> DailyCost(int32_t) const override { return std::nullopt; }
    std::optional<AdConfigRow> AdConfig(int32_t) const override { return std::nullopt; }
    std::optional<AgendaRow> Agenda(int32_t) const override { return std::nullopt; }
    std::optional<AgendaGiftRow> AgendaGift(int32_t) const override { return std::nullopt; }
    std::vector<std::string> SportPackParts() const override { return {}; }
    CurrencyItem SportPackCost() const override { return CurrencyItem(200, CurrencyTypes::CRYSTALS); }
    int32_t SportPackCardsAfterUnlock(RarityType) const override { return 1; }
};

// A long-played game: 25 missions with 40 recorded runs and 6 best times each, 45 parts with their
// cards, a 20-part construction, skins, hints, steps and claimed stages. `scale` multiplies every list.
std::string MakeProfile(int scale) {
    Profile p;
    p.ID = "bench-player";
    p.company_mission_selected = "m_0";
    p.active_pilot_skin = std::vector<std::string>{"pilot_rookie_helm", "pilot_rookie_chest", "pilot_rookie_pants"};
    // Each optional list has to be engaged before the loops below push through "->", since
    // dereferencing an empty std::optional is undefined behaviour. A list added to a loop needs
    // its emplace() here too.
    p.available_pilot_skins.emplace();
    p.tutorial_steps.emplace();
    p.opened_hints.emplace();
    p.viewed_hints.emplace();
    p.seemed_parts.emplace();
    p.opened_stars_rewards.emplace();
    p.opened_pack_history.emplace();
    // The wallet keeps these five entries at any scale, as do the three active skin pieces; only
    // the lists filled by the loops below grow.
    p.wallet = std::vector<SubclassCurrency>{{"coins", 123456}, {"crystals", 789}, {"keycards", 55}, {"stars", 0}, {"xmas_bell", 3}};
    p.garage_1.emplace();
    p.company_missions.emplace();
    p.rover_parts.emplace();
    p.part_cards.emplace();
    p.available_part_packs.emplace();
    for (int i = 0; i < 15 * scale; ++i) p.available_pilot_skins->push_back("pilot_skin_" + std::to_string(i) + "_helm");
    for (int i = 0; i < 12 * scale; ++i) p.tutorial_steps->push_back(i);
    for (int i = 0; i < 10 * scale; ++i) {
        p.opened_hints->push_back("hint_" + std::to_string(i));
        p.viewed_hints->push_back("hint_" + std::to_string(i));
        p.opened_stars_rewards->push_back(3 * i);
    }
    // All elements share one part ID and differ by name, place and rotation. For i = 5 the
    // position is (500, 100) and the rotation 90; y and rotation repeat every four elements.
    for (int i = 0; i < 20 * scale; ++i) {
        SubclassRoverModelElement e;
        e.ID = "part_terra_frame_wood";
        e.name = "part_terra_frame_wood_" + std::to_string(i);
        e.position = SubclassPosition{i * 100, (i % 4) * 100};
        e.rotation = (i % 4) * 90;
        p.garage_1->push_back(e);
    }
    // The ids run from m_0 to m_24 at scale 1 and to m_249 at scale 10. Run takes its mission ids
    // modulo the same 25 * scale, so the two numbers must change together if a finish is to hit an
    // existing entry.
    for (int i = 0; i < 25 * scale; ++i) {
        SubclassMissionProgress m;
        m.ID = "m_" + std::to_string(i);
        m.completed = true;
        m.stars = 3;
        m.total_time = 123456;
        m.total_mileage = 9876543;
        m.total_coins = 4321;
        m.last_positions.emplace();
        // The runs per mission do not scale, but the missions do: 1000 positions in the whole
        // profile at scale 1 and 10000 at scale 10. The last run, r = 39, ends at (21443, 189),
        // just short of the record position set below.
        for (int r = 0; r < 40; ++r) m.last_positions->push_back(SubclassPosition{20000 + r * 37, 150 + r});
        m.record_position = SubclassPosition{21480, 190};
        // All six times lie above the 7000 to 7049 that Run submits, so a finish there brings a
        // time lower than any of these.
        m.best_times = std::vector<int32_t>{9000, 8500, 8100, 7900, 7800, 7750};
        m.seed = 1234567 + i;
        p.company_missions->push_back(std::move(m));
    }
    // One id ties together the part, its cards and its entry in seemed_parts. Levels cycle through
    // 0 to 8 and counts through 1 to 6, while the cards rise with i: part_bench_44 has level 8,
    // count 3 and 54 cards.
    for (int i = 0; i < 45 * scale; ++i) {
        std::string id = "part_bench_" + std::to_string(i);
        SubclassPartInfo part;
        part.ID = id;
        part.level = i % 9;
        part.count = 1 + i % 6;
        p.rover_parts->push_back(part);
        p.part_cards->emplace_back(id, 10 + i);
        p.seemed_parts->push_back(id);
    }
    return ToJson(p);
}

// Keeps texts and numbers in two separate maps, so setting one kind under a key leaves the other
// kind untouched. The transparent std::less<> lets find and count take a string_view without
// building a std::string.
struct MemoryStore : IProfileStore {
    std::map<std::string, std::string, std::less<>> text;
    std::map<std::string, int, std::less<>> ints;
    bool HasKey(std::string_view k) const override { return text.count(k) || ints.count(k); }
    // A key that holds only a number gives an empty optional here, although HasKey reports it as
    // present.
    std::optional<std::string> GetText(std::string_view k) const override {
        auto it = text.find(k);
        if (it == text.end()) return std::nullopt;
        return it->second;
    }
    int GetInt(std::string_view k, int d) const override {
        auto it = ints.find(k);
        return it == ints.end() ? d : it->second;
    }
    // operator[] needs a real std::string key, unlike find. assign writes into the stored string
    // and can reuse its buffer when the profile is saved again under the same key.
    void SetString(std::string_view k, std::string_view v) override { text[std::string(k)].assign(v); }
    void SetInt(std::string_view k, int v) override { ints[std::string(k)] = v; }
    // Clears the key from both maps, whichever kind it was stored as; an unknown key is simply
    // ignored.
    void DeleteKey(std::string_view k) override {
        if (auto it = text.find(k); it != text.end()) text.erase(it);
        if (auto it = ints.find(k); it != ints.end()) ints.erase(it);
    }
    // Returns the number keys first, then the text keys, each group in key order; a key present in
    // both maps is listed twice. substr cuts at the end of a shorter key, which then just compares
    // unequal, and an empty prefix matches every key.
    std::vector<std::string> KeysWithPrefix(std::string_view p) const override {
        std::vector<std::string> out;
        for (auto& [k, v] : ints)
            if (std::string_view(k).substr(0, p.size()) == p) out.push_back(k);
        for (auto& [k, v] : text)
            if (std::string_view(k).substr(0, p.size()) == p) out.push_back(k);
        return out;
    }
    // Nothing is left to commit, so the in-memory variants carry no disk cost.
    bool Save() override { return true; }
    bool IsPersistent() const override { return true; }
};

enum class Op { Finish, Grant };

// Builds the profile, sets up the service around it, times one kind of operation and takes
// everything down again. Only the loop over state is timed. The service gets raw pointers to
// locals of this function, so they must outlive its use of them.
void Run(benchmark::State& state, bool sqlite, Op op) {
    engine::log::SetConsoleEnabled(false);
    const int scale = static_cast<int>(state.range(0));
    BenchData data(scale);
    // The fixed seed makes each run start from the same random state, which keeps repetitions
    // comparable.
    SeededRandom random(1);
    std::string profile = MakeProfile(scale);

    // The process id keeps two bench processes running at once out of each other's database. Runs
    // within one process share the folder, which is why it is removed at the end.
    auto dir = std::filesystem::temp_directory_path() / ("bench-profile-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Declared before the store because locals are destroyed in reverse order: the store built on
    // prefs goes first.
    engine::PreferenceStore prefs;
    std::unique_ptr<IProfileStore> store;
    if (sqlite) {
        prefs.Open(dir / "prefs.db");
        store = std::make_unique<PreferenceProfileStore>(prefs);
    } else {
        store = std::make_unique<MemoryStore>();
    }
    // LocalService is static and outlives a single run, so state from an earlier benchmark is
    // dropped before the new setup.
    LocalService::Reset();
    LocalServiceSetup setup;
    setup.data = &data;
    setup.store = store.get();
    setup.random = &random;
    // The generated profile reaches the service as its default text, since nothing has been
    // written to the store yet. The lambda captures by reference, so profile must stay alive as
    // long as the service may call it.
    setup.defaultProfileText = [&] { return std::optional<std::string>(profile); };
    LocalService::Setup(setup);
    LocalService::Load();

    // Taken before the loop, so the reported size is that of the starting profile, without the
    // runs added while measuring.
    const size_t bytes = LocalService::SavedText().size();
    int i = 0;
    for (auto _ : state) {
        // With i = 30 at scale 1 this finishes m_5 with a time of 7030. The 64 iterations pass
        // over the 25 missions two and a half times at scale 1, but touch 64 different ones once
        // each at scale 10.
        if (op == Op::Finish) {
            // A finished run: mission entry, best time, positions, totals, rewards, wallet, save, answer.
            auto answer = LocalService::ProfileFinishCompanyMission("m_" + std::to_string(i % (25 * scale)), {7000 + i % 50},
                                                                    {CurrencyItem(25, CurrencyTypes::COINS)}, {210.5f, 1.5f}, {220, 0});
            benchmark::DoNotOptimize(answer);
            ++i;
        } else {
            // A reward: coins and cards of one part (capped), wallet, save, answer.
            Reward r;
            r.currencies->emplace_back("coins", 10);
            // The modulus stays 45 at both scales, so the id is always one that MakeProfile
            // created; at scale 10 just the first 45 of the 450 parts receive cards.
            r.part_cards->emplace_back("part_bench_" + std::to_string(i++ % 45), 2);
            auto granted = LocalService::AddRewardToProfile(r, Reason::agenda_reward);
            benchmark::DoNotOptimize(granted);
        }
    }
    state.counters["profile_bytes"] = static_cast<double>(bytes);
    // The order matters: the service lets go of the local objects first, then the database is
    // closed, and only then is its folder deleted. The error_code overload keeps a failed delete
    // from throwing out of the benchmark.
    LocalService::Reset();
    prefs.Close(false);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// The library calls a function that takes nothing but the state, so these wrappers fix the store
// and the operation. Comparing a SQLite figure with its Memory twin shows what the store adds.
void BM_FinishMission_SQLite(benchmark::State& state) { Run(state, true, Op::Finish); }
void BM_FinishMission_Memory(benchmark::State& state) { Run(state, false, Op::Finish); }
void BM_GrantReward_SQLite(benchmark::State& state) { Run(state, true, Op::Grant); }
void BM_GrantReward_Memory(benchmark::State& state) { Run(state, false, Op::Grant); }

}  // namespace

// Every finish adds a recorded run (about 25 bytes): a fixed count of iterations per repetition
// keeps the profile within 5% of its starting size.
BENCHMARK(BM_FinishMission_SQLite)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond)->Iterations(64)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_FinishMission_Memory)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond)->Iterations(64)->Repetitions(9)->ReportAggregatesOnly(true);
// No iteration count is fixed for grants, so the library picks one itself. A grant names coins and
// parts that are already in the profile, whereas a finish records a further run.
BENCHMARK(BM_GrantReward_SQLite)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_GrantReward_Memory)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
