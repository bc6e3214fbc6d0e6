/*
 * Builds a small set of catalogue data as JSON and puts it through the same text-based loading
 * steps that GameDataLoader offers, so tests can edit plain JSON and see the effect in the
 * managers. World fills its item lists and config on construction, a test changes them, and Load
 * then writes them out as text and applies them. Edits made after Load have no effect until it is
 * called again. The catalogues, hooks and player pointer are shared between tests, so
 * CatalogueTest sets them up before each test and clears them afterwards.
 */
#pragma once
// A small world of parts, locations, missions, skins, hints and a game config, built in code so each
// test can change one thing and show its effect.
#include "data/catalogue/CoreData.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/catalogue/PlayerState.h"
#include "engine/base/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace fixture {

using ojson = nlohmann::ordered_json;

// A part item holds only its id. Category, rarity and numbers come from the row of the same id in
// the config's PartsConfig.
inline ojson Part(const std::string& id) { return ojson{{"_id", id}}; }

// The members are public JSON, so a test can change any entry before Load. An id often appears in
// several places, such as an item list, PartsConfig and a pack, and nothing here keeps them in
// step.
struct World {
    ojson parts = ojson::array();
    ojson locations = ojson::array();
    ojson missions = ojson::array();
    ojson skins = ojson::array();
    ojson hints = ojson::array();
    ojson config = ojson::object();

    World() {
        for (auto id : {"part_terra_wheel_basic", "part_cockpit", "part_battery", "part_turbo", "pp_box", "part_cargo",
                        "part_xmas_wheel", "part_dev_frame", "part_legend"})
            parts.push_back(Part(id));
        // Index 0 is part_terra_wheel_basic, the first id in the list above, so that id has to
        // stay first.
        parts[0]["_neededMEToolbarComponent"] = ojson::array({"Delete"});

        // Does two things: it appends the missions to `missions` and returns their ids for the
        // location. A call with "l1" and 3 adds l1_m1 to l1_m3 and returns those three ids.
        auto missionList = [&](const std::string& loc, int n) {
            ojson ids = ojson::array();
            for (int i = 1; i <= n; ++i) {
                std::string id = loc + "_m" + std::to_string(i);
                missions.push_back({{"_id", id}, {"_length", 300}, {"_prefabName", "track_" + id}, {"_backgroundPrefabName", "bg"}});
                ids.push_back(id);
            }
            return ids;
        };
        locations.push_back({{"_id", "l1"}, {"_companyMissions", missionList("l1", 3)}});
        locations.push_back({{"_id", "l2"}, {"_companyMissions", missionList("l2", 2)}});
        locations.push_back({{"_id", "l3"}, {"_companyMissions", missionList("l3", 1)}});

        skins.push_back({{"_id", "pilot_a_helm"}, {"SkinClothes", "Helm"}, {"_parts", {{{"Model", "a/Head.png"}, {"SkinPart", "Head"}}}}});
        skins.push_back({{"_id", "pilot_a_chest"}, {"SkinClothes", "Chest"}, {"_parts", {{{"Model", "a/Torso.png"}, {"SkinPart", "Torso"}}}}});

        hints.push_back({{"_id", "hint_box"}});
        hints.push_back({{"_id", "hint_energy_control"}});
        // hint_a and hint_b share the mission l1_m1, with hint_c of l2_m1 between them, so the
        // list is sorted neither by id nor by mission.
        hints.push_back({{"_id", "hint_a"}, {"_missionApearing", "l1_m1"}});
        hints.push_back({{"_id", "hint_c"}, {"_missionApearing", "l2_m1"}});
        hints.push_back({{"_id", "hint_b"}, {"_missionApearing", "l1_m1"}});

        // Gives the fields every part row has in common. Rows that differ are adjusted afterwards,
        // as the wheel is just below.
        auto pc = [](const char* cat, const char* biome, const char* rarity) {
            return ojson{{"Category", cat}, {"Biome", biome}, {"Rarity", rarity}, {"GameVer", 1}, {"FirstLevel", 0},
                         {"Mass", 10}, {"Visibility", "Visible"}, {"Amount", 1}};
        };
        // An ordered_json object keeps its entries in a vector, so adding a section to `config`
        // can move the others and leave this reference dangling. Finish with `P` before the next
        // section is added; the same goes for `price` and `M`.
        auto& P = config["PartsConfig"];
        P["part_terra_wheel_basic"] = pc("Wheel", "Terra", "Common");
        P["part_terra_wheel_basic"]["Consumption"] = 0.5;
        P["part_terra_wheel_basic"]["Friction"] = 6;
        P["part_terra_wheel_basic"]["Amount"] = 2;
        P["part_cockpit"] = pc("Cockpit", "Terra", "Common");
        P["part_battery"] = pc("Battery", "Terra", "Rare");
        P["part_turbo"] = pc("Turbine", "Sand", "Epic");
        P["pp_box"] = pc("Package", "Terra", "Common");
        P["part_cargo"] = pc("CargoBox", "Terra", "Common");
        P["part_xmas_wheel"] = pc("Wheel", "Xmas", "Rare");
        P["part_dev_frame"] = pc("Frame", "InDevelop", "Common");
        P["part_legend"] = pc("Gyroscope", "Speed", "Legendary");

        auto& price = config["PartsProgressionPrice"];
        for (int i = 0; i < 10; ++i) {
            std::string key = "lvl_" + std::to_string(i);
            if (i == 0) {
                price[key] = {{"CostCommon", "cards 1"}, {"CostRare", "cards 1"}, {"CostEpic", "cards 1"}};
            } else {
                // For lvl_2 this gives "r_coins 200;cards 10" for Common, "r_coins 400;cards 6"
                // for Rare and "r_coins 800;cards 2" for Epic. No level has a price for Legendary,
                // and RaritiesAPackCannotHandOut depends on that.
                price[key] = {{"CostCommon", "r_coins " + std::to_string(100 * i) + ";cards " + std::to_string(5 * i)},
                              {"CostRare", "r_coins " + std::to_string(200 * i) + ";cards " + std::to_string(3 * i)},
                              {"CostEpic", "r_coins " + std::to_string(400 * i) + ";cards " + std::to_string(i)}};
            }
        }
        config["ExtraPartsConfig"] = {{"part_cockpit", {{"Cost", "r_crystals 40"}, {"Capacity", 25.9}}}};
        // Empty but present, because a section that is left out is reported in the log as missing.
        config["PartsModifiersConfig"] = ojson::object();
        config["PartsProperties"] = {
            {"part_terra_wheel_basic", {{"MaxSpeed", 1}, {"Power", 1}, {"Friction", 1}, {"Consumption", 1}, {"Health", 1}, {"Mass", 1}, {"Amount", 1}}},
            {"part_cockpit", {{"Health", 1}, {"Mass", 1}, {"Capacity", 2}}},
            {"part_battery", {{"Capacity", 1}, {"Health", 1}, {"Mass", 1}}},
            {"part_turbo", {{"Power", 1}, {"Health", 1}, {"Mass", 1}}},
            {"pp_box", {{"Health", 1}, {"Mass", 1}}},
        };
        // Ten levels in even steps: levels(20, 2) runs from 20 at lvl_0 to 38 at lvl_9.
        auto levels = [](int base, int step) {
            ojson t = ojson::object();
            for (int i = 0; i < 10; ++i) t["lvl_" + std::to_string(i)] = base + step * i;
            return t;
        };
        config["PartsProgressionHealth"] = {{"part_terra_wheel_basic", levels(20, 2)}, {"part_cockpit", levels(60, 5)},
                                            {"part_battery", levels(15, 1)}, {"part_turbo", levels(18, 2)},
                                            {"pp_box", {{"lvl_0", 30}}}};
        config["PartsProgressionAmount"] = {{"part_terra_wheel_basic", {{"lvl_3", 1}, {"lvl_6", 2}}}};
        config["PartsProgressionMaxSpeed"] = {{"part_terra_wheel_basic", levels(40, 4)}};
        config["PartsProgressionPower"] = {{"part_terra_wheel_basic", levels(30, 3)}, {"part_turbo", levels(22, 2)}};
        config["PartsProgressionCapacity"] = {{"part_battery", levels(60, 10)}};
        // The keys are star counts, and both roads have the same three stages: 5, 10 and 20.
        config["RewardsRoad"] = {{"5", "r_coins 300"}, {"10", "c_terra_wheel_basic 5"}, {"20", "r_keycards 5"}};
        config["RewardsRoadPrem"] = {{"5", "r_crystals 30"}, {"10", "ps_pilot_a_helm"}, {"20", "r_coins 1000"}};
        // MissionsCount repeats the numbers given to missionList above, so change both together.
        // The opening counts can be reached at three stars a mission: l1 gives 9 against the 6 for
        // l2, and l1 with l2 gives 15 against the 12 for l3.
        config["Locations"] = {{"l1", {{"Biome", "Terra"}, {"GameVer", 1}, {"StarsForOpen", 0}, {"Gravity", -9.81}, {"MissionsCount", 3}}},
                               {"l2", {{"Biome", "Sand"}, {"GameVer", 1}, {"StarsForOpen", 6}, {"Gravity", -8.5}, {"MissionsCount", 2}}},
                               {"l3", {{"Biome", "Ice"}, {"GameVer", 1}, {"StarsForOpen", 12}, {"Gravity", -7.5}, {"MissionsCount", 1}}}};
        auto& M = config["Missions"];
        // Runs over the missions made above, so each gets a config row without being listed again.
        // The item lists therefore have to be built before this point.
        for (auto& m : missions) {
            std::string id = m["_id"];
            M[id] = {{"GameVer", 1}, {"MaxStars", 3}, {"Partpackages", "pp_box"}, {"FirstWinReward", "r_coins 100;r_crystals 2"},
                     {"ThreeStarsReward", "r_coins 50"}, {"Difficulty", "Easy"}};
        }
        // part_pack_speed is the one pack here with an IAPBundle, which the validator reports as
        // an error. Its ContainsParts also ends in a separator with nothing after it.
        config["PartPacks"] = {
            {"part_pack_basic", {{"FirstPrice", "r_keycards 5"}, {"OtherPrice", "r_keycards 10"}, {"AvaliableTime", 0},
                                 {"IAPBundle", ""}, {"ContainsParts", "part_terra_wheel_basic;part_battery"}}},
            {"part_pack_speed", {{"FirstPrice", "r_keycards 10"}, {"OtherPrice", "r_keycards 15"}, {"AvaliableTime", 3600},
                                 {"IAPBundle", "pack_speed"}, {"ContainsParts", "part_turbo;"}}}};
        config["SpecialPartPacks"] = {
            {"part_pack_unique", {{"Price", "r_crystals 300"}, {"AvaliableTime", 0}, {"ContainsParts", "part_turbo;part_legend"}}}};
        // One name in lower case, one in its usual spelling and one that is no rarity: two of the
        // three are kept, as GameConfigApply checks.
        config["PartRarities"] = {{"common", {{"CoinsCompensation", 10}}}, {"Rare", {{"CoinsCompensation", 25}}},
                                  {"NotARarity", {{"CoinsCompensation", 99}}}};
    }

    Zelv::Data::GameDataLoader::ItemListTexts Texts() const {
        // Each list is wrapped the way the loader's item files are laid out, with the entries
        // under Items. The result is filled by position, so the order has to match the fields of
        // ItemListTexts.
        auto list = [](const ojson& items) { return ojson{{"Folder", ojson::array()}, {"Items", items}}.dump(); };
        return {list(parts), list(locations), list(missions), list(skins), list(hints)};
    }

    // Empties the catalogues, adds the item lists and applies the config.
    void Load() const {
        // Emptying comes first so that a second Load in the same test starts from nothing. The
        // config goes through SubGameConfig::Parse like a real document, so an edit with a wrong
        // type throws GameConfigError from here.
        Zelv::Data::GameDataLoader::ResetCatalogues();
        Zelv::Data::GameDataLoader::AddItemLists(Texts());
        Zelv::Data::GameDataLoader::ApplyGameConfig(
            std::make_shared<const Zelv::Backend::SubGameConfig>(Zelv::Backend::SubGameConfig::Parse(config.dump())));
    }
};

// Resets the shared state around each test and gives it an empty player.
class CatalogueTest : public ::testing::Test {
protected:
    // Loads no content, so a test has to call world.Load() or a loader itself. CoreData is given
    // the address of the `player` member, which ties that pointer to the life of this fixture.
    void SetUp() override {
        engine::log::SetConsoleEnabled(false);
        Zelv::Data::DataHooks::Reset();
        Zelv::Data::CoreData::SetBasicUserProgress(&player);
    }
    void TearDown() override {
        // Has to be cleared here, since `player` is destroyed together with the fixture and
        // CoreData would keep a dangling pointer into the next test.
        Zelv::Data::CoreData::SetBasicUserProgress(nullptr);
        Zelv::Data::DataHooks::Reset();
        Zelv::Data::GameDataLoader::ResetCatalogues();
        engine::log::SetConsoleEnabled(true);
    }

    // GoogleTest builds a new fixture object for each test, so changes to the player or the world
    // never reach another test.
    Zelv::Data::MemoryPlayerState player;
    World world;
};

}  // namespace fixture
