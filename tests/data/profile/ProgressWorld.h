/*
 * Builds a small game for each test from JSON text and starts the profile service and player
 * progress on it. SetUp opens an emptied preferences file in its own folder, loads item lists,
 * config and tables, sets the hooks and then calls Start; TearDown removes progress, service,
 * hooks and preferences in turn. The builder functions refer to each other's ids, so a renamed
 * part, mission or pack must be renamed in all of them. Catalogues, tables and hooks are static,
 * which is why SetUp resets them before filling them.
 */
#pragma once
// A small loaded game (catalogues, game config, config tables) with the profile service over the
// real catalogue data and the process preferences on a temporary file, for the player progress tests.
#include "data/catalogue/ConfigTables.h"
#include "data/catalogue/CoreData.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/profile/LocalService.h"
#include "data/profile/ServiceDataCatalogue.h"
#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "engine/services/Preferences.h"
#include "tests/data/profile/ServiceStart.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace progress_test {

using ojson = nlohmann::ordered_json;

// Parts: wheel (Common, amount 2, one more copy at level 2), frame (Common), cockpit (Rare),
// turbo (Epic, Sand) and the package pp_box. Levels 0..3 cost cards 1 / 100 coins + 5 cards /
// 200 coins + 10 cards / 300 coins + 5 cards (Common); Common cap 21, Rare cap 8, Epic cap 6.
// Missions l1_m1..l1_m3 (Terra), l2_m1 (Sand); first win 100 coins, three stars 50 coins + 5 crystals.
inline ojson GameConfig() {
    ojson c;
    auto part = [](const char* cat, const char* biome, const char* rarity, int amount) {
        return ojson{{"Category", cat}, {"Biome", biome}, {"Rarity", rarity}, {"GameVer", 1}, {"FirstLevel", 0},
                     {"Mass", 10}, {"Visibility", "Visible"}, {"Amount", amount}};
    };
    c["PartsConfig"] = {{"part_wheel", part("Wheel", "Terra", "Common", 2)},
                        {"part_frame", part("Frame", "Terra", "Common", 4)},
                        {"part_cockpit", part("Cockpit", "Terra", "Rare", 1)},
                        {"part_turbo", part("Turbine", "Sand", "Epic", 1)},
                        {"pp_box", part("Package", "Terra", "Common", 1)}};
    // The card costs add up to the caps: Common 1 + 5 + 10 + 5 = 21, Rare 1 + 2 + 3 + 2 = 8, Epic
    // 1 + 1 + 2 + 2 = 6. Changing a level here moves the cap with it.
    c["PartsProgressionPrice"] = {
        {"lvl_0", {{"CostCommon", "cards 1"}, {"CostRare", "cards 1"}, {"CostEpic", "cards 1"}}},
        {"lvl_1", {{"CostCommon", "r_coins 100;cards 5"}, {"CostRare", "r_coins 200;cards 2"}, {"CostEpic", "r_coins 400;cards 1"}}},
        {"lvl_2", {{"CostCommon", "r_coins 200;cards 10"}, {"CostRare", "r_coins 400;cards 3"}, {"CostEpic", "r_coins 800;cards 2"}}},
        {"lvl_3", {{"CostCommon", "r_coins 300;cards 5"}, {"CostRare", "r_coins 600;cards 2"}, {"CostEpic", "r_coins 900;cards 2"}}}};
    c["ExtraPartsConfig"] = {{"part_cockpit", {{"Cost", "r_crystals 15"}, {"Health", 10}}}};
    c["PartsModifiersConfig"] = ojson::object();
    c["PartsProperties"] = {{"part_wheel", {{"Health", 1}, {"Amount", 1}}}, {"part_cockpit", {{"Health", 1}, {"Mass", 1}}}};
    c["PartsProgressionHealth"] = {{"part_wheel", {{"lvl_0", 10}, {"lvl_1", 12}, {"lvl_2", 14}, {"lvl_3", 16}}}};
    c["PartsProgressionAmount"] = {{"part_wheel", {{"lvl_0", 0}, {"lvl_1", 0}, {"lvl_2", 1}, {"lvl_3", 0}}}};
    c["PartsProgressionMaxSpeed"] = ojson::object();
    c["PartsProgressionPower"] = ojson::object();
    c["PartsProgressionCapacity"] = ojson::object();
    // StartProfile has 2 stars in total, one below the first key, so a single further star reaches
    // 3.
    c["RewardsRoad"] = {{"3", "r_coins 300"}, {"6", "m_l1_m3"}, {"9", "c_turbo 4"}};
    c["RewardsRoadPrem"] = {{"3", "r_crystals 10"}};
    // MissionsCount must agree with the _companyMissions lists in ItemLists: three for l1, one for
    // l2.
    c["Locations"] = {{"l1", {{"Biome", "Terra"}, {"GameVer", 1}, {"StarsForOpen", 0}, {"Gravity", -9.8}, {"MissionsCount", 3}}},
                      {"l2", {{"Biome", "Sand"}, {"GameVer", 1}, {"StarsForOpen", 6}, {"Gravity", -8}, {"MissionsCount", 1}}}};
    for (auto id : {"l1_m1", "l1_m2", "l1_m3", "l2_m1"})
        c["Missions"][id] = {{"GameVer", 1}, {"MaxStars", 3}, {"Partpackages", "pp_box"}, {"FirstWinReward", "r_coins 100"},
                             {"ThreeStarsReward", "r_coins 50;r_crystals 5"}, {"Difficulty", "Easy"}};
    // The starting 4 keycards cover FirstPrice 3 and leave 1, less than the OtherPrice of 4.
    c["PartPacks"] = {{"part_pack_a", {{"FirstPrice", "r_keycards 3"}, {"OtherPrice", "r_keycards 4"}, {"AvaliableTime", 0},
                                       {"IAPBundle", ""}, {"ContainsParts", "part_turbo"}}}};
    c["SpecialPartPacks"] = ojson::object();
    c["PartRarities"] = {{"Common", {{"CoinsCompensation", 10}}}, {"Rare", {{"CoinsCompensation", 25}}}, {"Epic", {{"CoinsCompensation", 60}}}};
    return c;
}

// Returns the tables as text: rows under Data, and for each key column a map from the key to the
// row's position in Data.
inline std::string Tables() {
    ojson t;
    // The extra braces around the row matter: nlohmann turns a list of string-first pairs into an
    // object, so without them Data would be the row itself and not an array of one row.
    t["partPack"] = {{"Data", {{{"Id", 1}, {"Name", "part_pack_a"}, {"Cost", 3}, {"Weightopenedparts", 1}, {"Weightclosedparts", 1},
                                {"Weightcontainsparts", 1}, {"Weightotherparts", 1}, {"Parts", {"part_turbo"}}}}},
                     {"IntKeys", {{"id", {{"1", 0}}}}},
                     {"StringKeys", {{"name", {{"part_pack_a", 0}}}}}};
    // The index holds positions, not ids: the row with Id 2 is the first one, so key 2 maps to 0.
    t["exchangeType"] = {{"Data", {{{"Id", 2}, {"Name", "Keycard"}, {"EnumName", "Keycard"}}}},
                         {"IntKeys", {{"id", {{"2", 0}}}}}, {"StringKeys", {{"name", {{"Keycard", 0}}}}}};
    t["exchangeProduct"] = {{"Data", {{{"Id", 1}, {"Name", "ex_keys"}, {"ExchangeType", "Keycard"}, {"Cost", 10}, {"Count", 8}}}},
                            {"IntKeys", {{"id", {{"1", 0}}}}}, {"StringKeys", {{"name", {{"ex_keys", 0}}}}}};
    return t.dump();
}

// Gives one item list as JSON text. Any word other than parts, missions, locations or skins falls
// through to the last return and gets the hints.
inline std::string ItemLists(const char* what) {
    auto list = [](const ojson& items) { return ojson{{"Folder", ojson::array()}, {"Items", items}}.dump(); };
    // Copied into a string because == on two const char pointers would compare addresses.
    std::string w = what;
    if (w == "parts") {
        ojson items = ojson::array();
        for (auto id : {"part_wheel", "part_frame", "part_cockpit", "part_turbo", "pp_box"}) items.push_back({{"_id", id}});
        return list(items);
    }
    if (w == "missions") {
        ojson items = ojson::array();
        for (auto id : {"l1_m1", "l1_m2", "l1_m3", "l2_m1"}) items.push_back({{"_id", id}, {"_length", 200}});
        return list(items);
    }
    if (w == "locations")
        return list({{{"_id", "l1"}, {"_companyMissions", {"l1_m1", "l1_m2", "l1_m3"}}}, {{"_id", "l2"}, {"_companyMissions", {"l2_m1"}}}});
    // StartProfile owns the two rookie items, so gold_helm and gold_pants are the ones it lacks.
    if (w == "skins")
        return list({{{"_id", "rookie_helm"}, {"SkinClothes", "Helm"}},
                     {{"_id", "rookie_chest"}, {"SkinClothes", "Chest"}},
                     {{"_id", "gold_helm"}, {"SkinClothes", "Helm"}},
                     {{"_id", "gold_pants"}, {"SkinClothes", "Pants"}}});
    return list({{{"_id", "hint_box"}}, {{"_id", "hint_m2"}, {"_missionApearing", "l1_m2"}}});
}

// Wallet coins 1000, crystals 30, keycards 4; owned wheel (level 0, 2 copies, 1 card), frame
// (level 1, 4 copies, 6 cards) and cockpit; l1_m1 completed with 2 stars, l1_m2 open.
inline ojson StartProfile() {
    // The values agree with each other and must stay so: ttl_stars 2 is the sum of the mission
    // stars 2 + 0, and each garage part except the package is listed in rover_parts. part_turbo is
    // in neither part list, so it starts as not owned. The frame has 6 cards against the 10 that
    // lvl_2 asks for.
    return ojson::parse(R"({
  "ID": "p", "session_index": 3, "timestamp": 1700000000, "company_mission_selected": "l1_m1", "ttl_stars": 2,
  "active_pilot_skin": ["rookie_helm", "rookie_chest"], "available_pilot_skins": ["rookie_helm", "rookie_chest"],
  "tutorial_steps": [1], "inapps": [], "opened_stars_rewards": [], "opened_stars_prem_rewards": [], "active_events": [],
  "opened_pack_history": [], "seemed_parts": [], "opened_update_rewards": [], "opened_hints": [], "viewed_hints": [],
  "update_time": [], "watched_time": [{"name": "offer_a", "time": 1700000500}],
  "wallet": [{"ID": "coins", "count": 1000}, {"ID": "crystals", "count": 30}, {"ID": "keycards", "count": 4}],
  "garage_1": [{"ID": "part_cockpit", "name": "part_cockpit_0", "position": {"x": 0, "y": 100}, "rotation": 0},
               {"ID": "pp_box", "name": "pp_box_0", "position": {"x": 100, "y": 100}, "rotation": 0},
               {"ID": "part_wheel", "name": "part_wheel_0", "position": {"x": -100, "y": -50}, "rotation": 0}],
  "company_missions": [
    {"ID": "l1_m1", "completed": true, "stars": 2, "total_time": 7000, "total_mileage": 25050, "total_coins": 9,
     "last_positions": [{"x": 25050, "y": 120}], "record_position": {"x": 25050, "y": 120}, "best_times": [7000], "seed": 5},
    {"ID": "l1_m2", "completed": false, "stars": 0, "total_time": 0, "total_mileage": 2500, "total_coins": 0,
     "last_positions": [{"x": 2500, "y": 30}], "record_position": {"x": 0, "y": 0}, "best_times": [], "seed": 6}],
  "rover_parts": [{"ID": "part_wheel", "level": 0, "count": 2, "extra": false},
                  {"ID": "part_frame", "level": 1, "count": 4, "extra": false},
                  {"ID": "part_cockpit", "level": 0, "count": 1, "extra": false}],
  "part_cards": [{"ID": "part_wheel", "count": 1}, {"ID": "part_frame", "count": 6}, {"ID": "part_cockpit", "count": 1}],
  "ad_block_shop": [], "shop_config": [], "available_part_packs": [{"ID": "part_pack_a", "complete_time": 0}]
})");
}

struct ProgressTest : ::testing::Test {
    std::filesystem::path dir;
    std::unique_ptr<Zelv::Backend::PreferenceProfileStore> store;
    Zelv::Backend::CatalogueServiceData data;
    Zelv::Backend::SeededRandom random{99};
    // Start passes a function that reads this text when called, so a test can change it and call
    // Start again.
    std::string profileText = StartProfile().dump();
    std::vector<bool> replays;  // what each race asked of the replay recording

    void SetUp() override {
        engine::log::SetConsoleEnabled(false);
        // The process id and test name keep test processes that run side by side out of each
        // other's files; leftovers under a reused name are removed next.
        dir = std::filesystem::temp_directory_path() / ("progress-test-" + std::to_string(::getpid()) + "-" +
                                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::Preferences::Open(dir / "prefs.db");
        engine::Preferences::DeleteAll();
        engine::Preferences::Save();
        // Static state from the previous test is cleared before this test's lists and config are
        // loaded, so that neither depends on the order of the tests.
        Zelv::Data::DataHooks::Reset();
        Zelv::Data::GameDataLoader::ResetCatalogues();
        Zelv::Data::GameDataLoader::AddItemLists(
            {ItemLists("parts"), ItemLists("locations"), ItemLists("missions"), ItemLists("skins"), ItemLists("hints")});
        Zelv::Data::GameDataLoader::ApplyGameConfig(
            std::make_shared<const Zelv::Backend::SubGameConfig>(Zelv::Backend::SubGameConfig::Parse(GameConfig().dump())));
        Brantle::Excel2Json::Export::TableHelper::Reset();
        Brantle::Excel2Json::Export::TableHelper::CreateAllTable(Tables(), false);
        auto& hooks = Zelv::Data::UserProgress::Hooks();
        // Drops hooks left from before, so the one set below is the sole one active. It captures
        // this, so TearDown has to clear it before the fixture is destroyed.
        hooks = {};
        hooks.stopReplayRecording = [this](bool store) { replays.push_back(store); };
        Start();
    }

    // Sets the service up on the process preferences and builds the player progress.
    void Start() {
        // The old progress is removed before the service is reset, as in TearDown. Preferences are
        // left alone, so a second call within a test starts over the same stored data.
        Zelv::Data::UserProgress::Install(nullptr);
        Zelv::Backend::LocalService::Reset();
        service_test::StartService(store, data, random, [this] { return std::optional<std::string>(profileText); });
    }

    void TearDown() override {
        Zelv::Data::UserProgress::Install(nullptr);
        Zelv::Backend::LocalService::Reset();
        Zelv::Data::UserProgress::Hooks() = {};
        engine::Preferences::Close(false);
        std::error_code ec;
        // The error_code overload reports a failed delete without throwing, so leftovers don't
        // fail the test. Preferences are closed first, as their file lies in this folder.
        std::filesystem::remove_all(dir, ec);
    }

    // Dereferences the installed instance, so call it after Start and before TearDown.
    Zelv::Data::UserProgress& UP() { return *Zelv::Data::UserProgress::Instance(); }
    static int32_t Real(Zelv::GameCurrency::CurrencyTypes t) {
        return Zelv::GameCurrency::CurrencyManager::GetCurrency(t).RealBalance();
    }
    static int32_t Bar(Zelv::GameCurrency::CurrencyTypes t) {
        return Zelv::GameCurrency::CurrencyManager::GetCurrency(t).BarBalance();
    }
    // Every running balance equals the saved one.
    static void ExpectWalletsAgree() {
        for (auto& [type, name] : engine::EnumValues<Zelv::GameCurrency::CurrencyTypes>()) {
            // Stars have no wallet entry in StartProfile; their total is kept in ttl_stars.
            if (type == Zelv::GameCurrency::CurrencyTypes::STARS) continue;
            // EXPECT lets the loop go on after a mismatch, so one run names every currency that
            // differs.
            EXPECT_EQ(Real(type), Zelv::Backend::LocalService::Balance(type)) << name;
        }
    }
};

}  // namespace progress_test
