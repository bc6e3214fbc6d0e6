// The shipped content as a whole: it loads, it is consistent, and what it still lacks is listed.
#include "Fixture.h"

#include "data/catalogue/ConfigTables.h"
#include "data/catalogue/ConstructorHintsManager.h"
#include "data/catalogue/ContentValidator.h"
#include "data/catalogue/GameLocations.h"
#include "data/catalogue/PartPacksManager.h"
#include "data/catalogue/RewardRoadManager.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/catalogue/SkinsManager.h"
#include "engine/content/TextResources.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <iostream>
#include <map>
#include <set>

using namespace Zelv::Data;

namespace {

// These tests read the shipped content, not the inherited `world`, which is never loaded here.
// TearDown empties the catalogues after each test, so a test that looks into a manager has to fill
// it itself and cannot lean on what an earlier test loaded.
class ShippedContent : public fixture::CatalogueTest {};

TEST_F(ShippedContent, LoadsAndIsConsistent) {
    auto report = ContentValidator::ValidateContent();
    // Each error becomes its own non-fatal failure, so one run shows the whole list instead of
    // stopping at the first.
    for (auto& e : report.Errors) ADD_FAILURE() << e;

    // Content that later work adds (templates, tracks, sprites): listed, never a failure.
    std::map<std::string, int> byKind;
    // The kind is the text before the first colon, so a line starting "track template: " counts
    // under "track template". A line with no colon counts under its whole text, since substr takes
    // npos as "to the end". A key exists here only once something was counted, which is why the
    // check at the end can ask for a count of 0.
    for (auto& m : report.MissingReferences) byKind[m.substr(0, m.find(':'))]++;
    std::cout << "[ content ] " << report.MissingReferences.size() << " referenced assets are not in the content yet:\n";
    for (auto& [kind, n] : byKind) std::cout << "[ content ]   " << kind << ": " << n << "\n";
    for (auto& m : report.MissingReferences) std::cout << "[ missing ] " << m << "\n";
    // Every mission's track is in the content, so the track rules above were checked on all of them.
    EXPECT_EQ(byKind.count("track template"), 0u);
}

TEST_F(ShippedContent, CoversEveryPartKindAndRarity) {
    // SetUp leaves the catalogues unfilled, so this has to come before the first question to a
    // manager.
    GameDataLoader::LoadAll();
    auto& parts = RoverPartsManager::Instance();
    std::set<RoverPartCategories> categories;
    std::set<RarityType> rarities;
    for (auto& p : parts.GetAllParts(false)) {
        categories.insert(p->PartCategory);
        rarities.insert(p->Rarity);
    }
    // The loop runs over the enum and not over the parts, so a category added to the enum fails
    // here until some part carries it. None is left out because no part is required to have it.
    for (auto& [c, name] : engine::EnumValues<RoverPartCategories>()) {
        if (c != RoverPartCategories::None) {
            EXPECT_TRUE(categories.count(c)) << "no part of category " << name;
        }
    }
    // No member is excepted here, unlike the categories: every rarity in the enum needs at least
    // one part.
    for (auto& [r, name] : engine::EnumValues<RarityType>()) EXPECT_TRUE(rarities.count(r)) << "no part of rarity " << name;

    // One part of every behaviour the rover gives parts, with the category it needs.
    const std::pair<const char*, RoverPartCategories> kinds[] = {
        {"part_terra_cockpit_starter", RoverPartCategories::Cockpit}, {"part_ice_cockpit", RoverPartCategories::Cockpit},
        {"part_acid_cockpit", RoverPartCategories::Cockpit},          {"part_terra_wheel_basic", RoverPartCategories::Wheel},
        {"part_terra_wheel_big", RoverPartCategories::Wheel},         {"part_sand_wheel_track", RoverPartCategories::Wheel},
        {"part_ice_wheel_sticky", RoverPartCategories::Wheel},        {"part_acid_wheel_multi", RoverPartCategories::Wheel},
        {"part_cave_chain_saw", RoverPartCategories::Wheel},          {"part_terra_damper", RoverPartCategories::Frame},
        {"part_terra_frame_wood", RoverPartCategories::Frame},        {"part_terra_battery_small", RoverPartCategories::Battery},
        {"part_speedpack_battery", RoverPartCategories::Battery},     {"part_terra_repair_kit", RoverPartCategories::Frame},
        {"pp_sand_bomb", RoverPartCategories::Package},               {"part_cave_lamp", RoverPartCategories::Frame},
        {"part_terra_turbo", RoverPartCategories::Turbine},           {"part_sand_auto_turbo", RoverPartCategories::Turbine},
        {"part_sand_broom", RoverPartCategories::Turbine},            {"part_sand_nitro", RoverPartCategories::Exhaust},
        {"part_terra_exhaust", RoverPartCategories::Exhaust},         {"part_terra_gyroscope", RoverPartCategories::Gyroscope},
        {"part_ice_gyro_platform", RoverPartCategories::Gyroscope},   {"part_acid_gravity", RoverPartCategories::Gyroscope},
        {"part_terra_propeller", RoverPartCategories::Engine},        {"part_cave_muscle_arm", RoverPartCategories::Frame},
        {"part_terra_cargo_box", RoverPartCategories::CargoBox},      {"pp_terra_crate", RoverPartCategories::Package},
        {"part_speedpack_wheel", RoverPartCategories::Wheel},
    };
    // The ids are fixed in the table above, so renaming or removing one of these parts in the
    // content means changing the table as well.
    for (auto& [id, category] : kinds) {
        auto p = parts.GetPartByID(id);
        // This has to be an ASSERT, because the next line reads through `p`. It leaves the whole
        // test, so after an unknown id the later rows and the level checks below do not run.
        ASSERT_TRUE(p) << id;
        EXPECT_EQ(p->PartCategory, category) << id;
    }
    // An exact value, so retuning this part's Timer in the content means changing the 45 here too.
    EXPECT_EQ(parts.GetCurrentPropertyValue("pp_sand_bomb", RoverPartProperties::Timer), 45);
    // Every part that can be upgraded has a value at every level it can reach.
    // Copies added at a level may be 0; every other stat is positive.
    for (auto& p : parts.GetAllParts(true)) {
        for (auto prop : parts.GetProperties(p->BaseID(), false)) {
            // The top level is included because levels count from 0: a part whose highest level is
            // 9 is read ten times, from 0 to 9. A progression table that stops one level short
            // would show at the last read.
            for (int level = 0; level <= parts.PartMaxLevel(p->BaseID()); ++level) {
                float v = parts.GetPropertyValue(p->BaseID(), prop, level);
                if (prop == RoverPartProperties::Amount)
                    EXPECT_GE(v, 0) << p->BaseID();
                else
                    EXPECT_GT(v, 0) << p->BaseID() << " " << engine::EnumName(prop) << " level " << level;
            }
        }
    }
}

// Campaign sizes are lower bounds, so adding planets, missions or road stages keeps this test
// passing. The table count, the star maximum and the named ids are exact and have to follow the
// content.
TEST_F(ShippedContent, CampaignAndMetaGameShape) {
    GameDataLoader::LoadAll();
    auto sorted = GameLocationsManager::Instance().GetAllSortedLocations();
    // The fatal form guards the front() calls further down, which need at least one location.
    ASSERT_GE(sorted.size(), 3u);
    std::set<BiomeType> biomes;
    for (auto& loc : sorted) {
        biomes.insert(loc->Biome);
        EXPECT_GE(loc->CompanyMissions.size(), 5u) << loc->ID();
        for (auto& m : loc->CompanyMissions) {
            EXPECT_FALSE(m->PartPackagesIDs.empty()) << m->ID();
            EXPECT_FALSE(m->FirstWinReward.IsEmpty()) << m->ID();
            // EveryLaterPlanetOpensFromItsStarRoadStage counts three stars for each mission
            // without reading MaxStars, so its sums hold only while this does.
            EXPECT_EQ(m->MaxStars, 3) << m->ID();
        }
    }
    // The set drops repeats, so equal sizes mean that no two locations share a biome. Four
    // locations of which two were Terra would give 3 against 4.
    EXPECT_EQ(biomes.size(), sorted.size());
    EXPECT_EQ(sorted.front()->CompanyMissions.front()->ID(), "l1_m1");

    auto& road = RewardRoadManager::Instance();
    EXPECT_GE(road.StarRoadResources.size(), 5u);
    // Both roads need the same number of stages. Only the counts are compared here, not the star
    // values the stages stand at.
    EXPECT_EQ(road.StarRoadResources.size(), road.StarRoadResourcesPrem.size());
    EXPECT_TRUE(PartPacksManager::Instance().Contains("part_pack_speed"));
    EXPECT_TRUE(ConstructorHintsManager::Instance().Contains("hint_box"));
    EXPECT_TRUE(ConstructorHintsManager::Instance().Contains("hint_energy_control"));
    EXPECT_GE(SkinsManager::Instance().Count(), 3u);

    // The tables are read and built directly from their text here, so the checks below look at the
    // rows themselves and not at what a manager made of them.
    auto text = engine::content::LoadTextResource("TableTool/allInOne");
    ASSERT_TRUE(text);
    auto tables = Brantle::Excel2Json::Export::AllTables::Build(*text);
    // Adding or removing a table in the document means changing this number. The loop below then
    // names each table that has no rows.
    EXPECT_EQ(tables->Database.size(), 16u);
    for (auto& [name, table] : tables->Database) EXPECT_GT(table->RowCount(), 0u) << name;
    EXPECT_EQ(Brantle::Excel2Json::Export::AllTableExtension::GetStartPassProduct(*tables).ProductId, "star_pass");
    // Only what a purchase can deliver is sold for money.
    for (auto& row : tables->iapProduct.Data) {
        // The row's type is resolved through its link to another table, and the enum of the linked
        // row is what gets compared.
        auto type = row.LinkIapType()->Enum();
        // A new purchase type fails here until it is added to this condition.
        // OffersThatTakeMoneyForNothing shows the validator's side of the same rule: a product of
        // type Pack is reported as never delivered.
        EXPECT_TRUE(type == Brantle::Excel2Json::Export::EnumIapType::Crystals ||
                    type == Brantle::Excel2Json::Export::EnumIapType::StarPass)
            << row.ProductId;
    }
    // The same rule seen from the packs: none of the loaded ones may be sold for money.
    for (auto& [id, pack] : PartPacksManager::Instance().AllPartPacks()) EXPECT_FALSE(PartPacksManager::Instance().IsIAPPack(id)) << id;
    EXPECT_EQ(tables->FindTablePartPackByName("part_pack_speed").Location, "l2");
    EXPECT_EQ(tables->FindTableRarityTypeByName("Epic").Id, 2);
}

// The campaign goes on past each planet: the free star road opens every later planet at its own
// star count, and the three-star finishes of the planets before it reach that count.
TEST_F(ShippedContent, EveryLaterPlanetOpensFromItsStarRoadStage) {
    GameDataLoader::LoadAll();
    auto sorted = GameLocationsManager::Instance().GetAllSortedLocations();
    // A reference into the manager and not a copy. The loop below keeps the address of one of its
    // stages, so the road must not be reloaded while the loop runs.
    auto& road = RewardRoadManager::Instance().StarRoadResources;
    // The most stars a player can hold on reaching planet `i`, at three for each mission of the
    // planets before it. If the first planet had 5 missions and the second 6, the second would be
    // checked against 15 and the third against 33.
    int32_t starsBefore = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        auto& loc = sorted[i];
        // The first planet has nothing before it to earn stars on, so no stage is asked of it.
        if (i > 0) {
            const std::string first = loc->CompanyMissions.front()->ID();
            // Points at the star count of the stage that hands out the planet's first mission and
            // stays null when there is none. The search does not stop at a hit, so if two stages
            // named the mission the later one would be used.
            const int32_t* stage = nullptr;
            for (auto& [at, bundle] : road)
                if (bundle.Missions.Contains(first)) stage = &at;
            // Fatal because the next two checks read through `stage`.
            ASSERT_TRUE(stage) << loc->ID() << ": no free stage opens " << first;
            // The opening count is stored twice, as the stage's key on the road and as
            // StarsForOpen on the location. Changing one without the other fails here.
            EXPECT_EQ(*stage, loc->StarsForOpen) << loc->ID();
            EXPECT_LE(*stage, starsBefore) << loc->ID() << " asks more stars than the planets before it give";
        }
        // Added after the checks, so a planet's own missions never count towards opening that
        // planet.
        starsBefore += 3 * int32_t(loc->CompanyMissions.size());
    }
}

// The validator finds the faults it exists for.
class ValidatorFaults : public fixture::CatalogueTest {
protected:
    // The fixture world with the shipped tables; `rows` may change row fields (not ids or names).
    ContentReport Validate(const std::function<void(nlohmann::json&)>& rows = {}) {
        // The world is loaded inside the call, so a test has to edit `world` before calling
        // Validate. Load empties the catalogues first, which lets one test validate several times.
        world.Load();
        auto text = engine::content::LoadTextResource("TableTool/allInOne");
        auto doc = nlohmann::json::parse(*text);
        // The document carries stored key indexes next to its rows, and an edit does not rebuild
        // them. A changed id or name would leave the index pointing by the old key, hence the
        // limit to other fields.
        if (rows) rows(doc);
        // The edited document goes back to text and through the same Build as the shipped one. It
        // is parsed anew on each call, so no edit reaches the next call.
        auto tables = Brantle::Excel2Json::Export::AllTables::Build(doc.dump());
        ContentReport report;
        ContentValidator::Check(*tables, report);
        return report;
    }
    // Matches a piece of an error, so a test names only the words it cares about. In an
    // EXPECT_FALSE a shorter piece is the stricter check, as it rules out every error containing
    // it.
    static bool Has(const ContentReport& r, const std::string& part) {
        for (auto& e : r.Errors)
            if (e.find(part) != std::string::npos) return true;
        return false;
    }
};

// Three unrelated edits are validated in one go. This works because the report collects errors
// instead of ending at the first, so each edit can be looked up by its own message.
TEST_F(ValidatorFaults, RewardTextsThatGrammarsReadDifferently) {
    // A two-entry star-road text: the bundle reads both, the star-road format breaks it.
    world.config["RewardsRoad"]["5"] = "r_coins 300;r_keycards 5";
    // A mission reward the mission format does not read (a mis-cased currency).
    world.config["Missions"]["l1_m2"]["FirstWinReward"] = "R_COINS 100";
    // A price entry dropped for a range amount.
    world.config["PartsProgressionPrice"]["lvl_2"]["CostCommon"] = "r_coins 100-200;cards 5";
    auto report = Validate();
    EXPECT_TRUE(Has(report, "RewardsRoad.5: \"r_coins 300;r_keycards 5\""));
    // The message gives the whole reward text and then the piece that was not read. They are equal
    // here because the text has a single entry.
    EXPECT_TRUE(Has(report, "mission l1_m2 FirstWinReward: \"R_COINS 100\": piece \"R_COINS 100\" is not read"));
    EXPECT_TRUE(Has(report, "PartsProgressionPrice.lvl_2.CostCommon: \"r_coins 100-200;cards 5\": Invalid reward amount (100-200)"));
}

TEST_F(ValidatorFaults, IdsNamingNothing) {
    // part_turbo does exist in the world, with the category Turbine. It is refused for its
    // category, whereas part_nothing and l9_m9 below are refused because nothing has that id.
    world.config["Missions"]["l1_m1"]["Partpackages"] = "pp_box;part_turbo";
    world.config["PartPacks"]["part_pack_basic"]["ContainsParts"] = "part_terra_wheel_basic;part_nothing";
    world.hints.push_back({{"_id", "hint_lost"}, {"_missionApearing", "l9_m9"}});
    auto report = Validate();
    EXPECT_TRUE(Has(report, "mission l1_m1: package \"part_turbo\" is not a Package part"));
    EXPECT_TRUE(Has(report, "part pack part_pack_basic: unknown part part_nothing"));
    EXPECT_TRUE(Has(report, "hint hint_lost: unknown mission l9_m9"));
}

TEST_F(ValidatorFaults, RaritiesAPackCannotHandOut) {
    // A Legendary part of a campaign biome joins the other-parts pool, but no level price gives
    // Legendary parts cards, so a drawn one has no card cap.
    world.config["PartsConfig"]["part_legend"]["Biome"] = "Terra";
    // Only the biome was edited. The Legendary rarity comes from the world's own row for
    // part_legend, which otherwise has the biome Speed.
    auto report = Validate();
    EXPECT_TRUE(Has(report, "the other-parts pool: part_legend can be drawn, but its rarity Legendary has no card cap"));
    EXPECT_FALSE(Has(report, "its rarity Common")) << "Common parts have a card range and a cap";
}

TEST_F(ValidatorFaults, DealsThatPayOutWhatTheyCharge) {
    // The return type is spelled out so that the caller gets the row inside `doc`. A plain lambda
    // would return a copy and the edits would be lost. An unknown name throws, so a renamed row
    // stops the test instead of leaving the table unedited.
    auto row = [](nlohmann::json& doc, const char* table, const char* name) -> nlohmann::json& {
        for (auto& r : doc[table]["Data"])
            if (r["Name"] == name) return r;
        throw std::runtime_error(name);
    };
    auto report = Validate([&](nlohmann::json& doc) {
        auto& cost = row(doc, "dailyCost", "cost_coins");  // the cost of the crystal deal
        cost["ResCostType"] = "Crystals";
        cost["ResCostCount"] = 10;
    });
    // The deal pays 20 crystals and now costs 10 of them, so buying it would be pure gain.
    EXPECT_TRUE(Has(report, "dailySales daily_crystals: pays 20 crystals for 10 of the same currency"));
    // Card deals priced in the same row pay no currency.
    EXPECT_FALSE(Has(report, "dailySales daily_common_cards"));

    // The limit case, 20 crystals for 20: equal amounts are accepted and only paying out more than
    // the price is an error. The edit starts from a newly parsed document, so the 10 set above is
    // gone.
    report = Validate([&](nlohmann::json& doc) {
        auto& cost = row(doc, "dailyCost", "cost_coins");
        cost["ResCostType"] = "Crystals";
        cost["ResCostCount"] = 20;  // even, not a profit
    });
    EXPECT_FALSE(Has(report, "dailySales daily_crystals"));
}

TEST_F(ValidatorFaults, PlanetsOutOfChapterOrder) {
    // With these two edits the chapters run Terra, then Ice (3), then Sand (2).
    world.config["Locations"]["l2"]["Biome"] = "Ice";
    world.config["Locations"]["l3"]["Biome"] = "Sand";
    auto report = Validate();
    EXPECT_TRUE(Has(report, "location l3: the planet Sand (chapter 2) comes after l2 (chapter 3)"));
    // Only the planet that steps back is named. Ice right after Terra is accepted although it
    // skips chapter 2, so chapters have to rise but may leave gaps.
    EXPECT_FALSE(Has(report, "location l2: the planet"));
}

TEST_F(ValidatorFaults, OffersThatTakeMoneyForNothing) {
    auto report = Validate([](nlohmann::json& doc) {
        for (auto& r : doc["iapProduct"]["Data"])
            if (r["Name"] == "crystals_60") {
                // The argument names a pack that exists in the world, so the error comes from the
                // purchase type and not from an unknown id.
                r["IapType"] = "Pack";
                r["Arg"] = "part_pack_basic";
            }
    });
    EXPECT_TRUE(Has(report, "iapProduct crystals_60: a purchase of type Pack is never delivered"));
    // This one does not come from the edit: the world's part_pack_speed has an IAPBundle from the
    // start. The unedited world is therefore not free of errors, and these tests look for single
    // messages instead of an empty report.
    EXPECT_TRUE(Has(report, "part pack part_pack_speed: IAPBundle \"pack_speed\" sells the pack for money"));
    // A neighbouring row that was not edited stays out of the report, so the error follows the row
    // and not the table.
    EXPECT_FALSE(Has(report, "iapProduct crystals_300"));
}

TEST(ContentMarkers, NamesCarryingAnotherMarker) {
    const struct {
        const char* name;
        bool sound;
    } cases[] = {
        {"c_terra_wheel_basic", true}, {"m_l1_m1", true},        {"ps_pilot_astro_helm", true},
        {"pp_part_pack_speed", true},  {"c_basic_wheel", false},  // "c_" inside the card makes a second card test
        {"c_drum_wheel", false},       // "m_" makes the card also a mission
        {"ps_cosmic_helm", false},     // "c_" turns a skin into a card
        {"c_lamps_set", false},        // "ps_"
        {"m_l1_mm_2", false},          // a mission id holding "m_" is cut by the star-road reader
        {"pp_part_pack-x", false},     // a separator
        {"coins", false},              // no marker at all
    };
    // Only whether there are faults is compared, not their wording or number. In "c_basic_wheel"
    // the marker "c_" stands at position 0 and again at 6, where "basic" meets the underscore.
    // "c_terra_wheel_basic" is sound because its "basic" ends the name.
    for (auto& c : cases)
        EXPECT_EQ(ContentValidator::MarkerFaults(c.name).empty(), c.sound) << c.name;
}

TEST(ContentTables, StoredIndexesMustMatchTheRows) {
    // A small table with one wrong index. Id 2 is in row 1 but IntKeys sends it to row 0, while
    // StringKeys sends "a" to 0 and "b" to 1, as the rows have them.
    ContentReport report;
    ContentValidator::CheckTableIndexes(
        R"({"agenda": {"Data": [{"Id": 1, "Name": "a"}, {"Id": 2, "Name": "b"}],
                       "IntKeys": {"id": {"1": 0, "2": 0}}, "StringKeys": {"name": {"a": 0, "b": 1}}}})",
        report);
    bool stale = false;
    // Compared as a whole string, so a change to the message, including the hint about the tool,
    // has to be made here as well.
    for (auto& e : report.Errors) stale |= e == "TableTool/allInOne: agenda.IntKeys.id does not match the rows (run tools/table_index.py)";
    EXPECT_TRUE(stale);

    auto text = engine::content::LoadTextResource("TableTool/allInOne");
    ASSERT_TRUE(text);
    // A separate report, because the first one already holds the error provoked above and Ok()
    // would be false whatever the shipped tables say.
    ContentReport shipped;
    ContentValidator::CheckTableIndexes(*text, shipped);
    EXPECT_TRUE(shipped.Ok()) << (shipped.Errors.empty() ? "" : shipped.Errors.front());
}

// A small well-formed track: start at 0, a checkpoint, two coins and a candy (one in a group), an
// energy cell, and the finish at x 320 under a parent at 300.
nlohmann::json GoodTrack() {
    // The cases below reach objects by position: children[6] is Rock and children[8] is End, so
    // new objects belong at the end of the list. Entries in the controller's lists are full paths
    // from the root's name. The finish stands at 300 + 20 = 320, its parent's x plus its own,
    // which is the length the test passes. Rock is in none of the lists and serves as the object
    // of the wrong type.
    return nlohmann::json::parse(R"({"name": "T",
        "components": [{"type": "TrackObjectsController", "fields": {
            "CheckpointsList": ["T/Check"], "LootEnergyList": ["T/Cell"],
            "CoinsList": ["T/Coin_0", "T/Group/Coin_1", "T/Candy"], "Finish": "T/End/Finish",
            "_foregroundObjects": ["T/Bush"], "_foregroundPositions": [[40, 0]], "ChunkLength": 330}}],
        "children": [
            {"name": "Start", "components": [{"type": "StartObstacle"}]},
            {"name": "Check", "transform": {"position": [150, 2, 0]}, "components": [{"type": "CheckpointObst"}]},
            {"name": "Cell", "components": [{"type": "EnergyLootObst"}]},
            {"name": "Coin_0", "components": [{"type": "CoinLootObst"}]},
            {"name": "Group", "components": [{"type": "LootObstGroup"}],
             "children": [{"name": "Coin_1", "components": [{"type": "CoinLootObst"}]}]},
            {"name": "Candy", "components": [{"type": "HalloweenCandyLootObst"}]},
            {"name": "Rock", "components": [{"type": "SpriteRenderer"}]},
            {"name": "Bush"},
            {"name": "End", "transform": {"position": [300, 0, 0]},
             "children": [{"name": "Finish", "transform": {"position": [20, 1, 0]}, "components": [{"type": "FinishObst"}]}]}]})");
}

// Each broken track is refused with the track's name and the rule it breaks; the well-formed one
// passes.
TEST(ContentTracks, EachTrackRuleIsRefusedWithTheTrackAndTheRule) {
    using Edit = std::function<void(nlohmann::json&)>;
    // Returns a reference so that edits reach the track itself. It takes the first component of
    // the root, so the controller has to stay first in GoodTrack.
    auto fields = [](nlohmann::json& t) -> nlohmann::json& { return t["components"][0]["fields"]; };
    // Each case makes one edit and gives the fault without the "track track_t: " in front, which
    // the comparison adds. The repeated-name case gives Rock the name of a coin inside Group, so
    // names have to be unique in the whole track and not just among siblings.
    struct Case {
        const char* what;
        Edit edit;
        std::string fault;  // empty: no fault
    } cases[] = {
        {"well formed", [](nlohmann::json&) {}, ""},
        {"finish short of the length", [](nlohmann::json& t) { t["children"][8]["transform"]["position"][0] = 250; },
         "the finish stands at x 270.0, more than 5 from the mission's Length 320.0"},
        {"finish within the tolerance", [](nlohmann::json& t) { t["children"][8]["transform"]["position"][0] = 304; }, ""},
        {"no finish", [&](nlohmann::json& t) { fields(t).erase("Finish"); }, "Finish names no object"},
        {"finish without its component", [&](nlohmann::json& t) { fields(t)["Finish"] = "T/Rock"; }, "Finish entry T/Rock has no FinishObst"},
        {"a coin that is a rock", [&](nlohmann::json& t) { fields(t)["CoinsList"].push_back("T/Rock"); },
         "CoinsList entry T/Rock has no CoinLootObst"},
        {"an energy cell that is a coin", [&](nlohmann::json& t) { fields(t)["LootEnergyList"].push_back("T/Coin_0"); },
         "LootEnergyList entry T/Coin_0 has no EnergyLootObst"},
        {"a checkpoint not in the track", [&](nlohmann::json& t) { fields(t)["CheckpointsList"].push_back("T/Nowhere"); },
         "CheckpointsList entry T/Nowhere is not an object of the track"},
        {"a reference into another track", [&](nlohmann::json& t) { fields(t)["CoinsList"][0] = "U/Coin_0"; },
         "CoinsList entry U/Coin_0 is not an object of the track"},
        {"an empty entry", [&](nlohmann::json& t) { fields(t)["TooltipsList"] = {""}; }, "TooltipsList holds an empty entry"},
        {"an ice wall that is not one", [&](nlohmann::json& t) { fields(t)["ObstaclesList"] = {"T/Rock"}; },
         "ObstaclesList entry T/Rock has no RoverTrackObstacle"},
        {"foreground without its positions", [&](nlohmann::json& t) { fields(t)["_foregroundPositions"] = nlohmann::json::array(); },
         "_foregroundObjects has 1 entries but _foregroundPositions has 0"},
        {"a repeated name", [](nlohmann::json& t) { t["children"][6]["name"] = "Coin_1"; },
         "the object name \"Coin_1\" is used more than once"},
        {"no controller", [](nlohmann::json& t) { t["components"] = nlohmann::json::array(); }, "the root has no TrackObjectsController"},
    };
    for (const auto& c : cases) {
        // A new track for every case, so no edit carries over into the next one.
        auto track = GoodTrack();
        c.edit(track);
        // The length stays 320 and the finish moves instead. With End at 250 it stands at 270, 50
        // short and refused. With End at 304 it stands at 324, which is 4 off and within the
        // tolerance of 5.
        const auto faults = ContentValidator::TrackFaults("track_t", 320, track.dump());
        if (c.fault.empty()) {
            EXPECT_TRUE(faults.empty()) << c.what << ": " << (faults.empty() ? "" : faults.front());
            continue;
        }
        // One broken rule has to give exactly one fault, with no follow-on messages. The check is
        // fatal because front() needs an entry.
        ASSERT_EQ(faults.size(), 1u) << c.what << (faults.empty() ? "" : ": " + faults.front());
        EXPECT_EQ(faults.front(), "track track_t: " + c.fault) << c.what;
    }
    // Text cut off in the middle has to come back as a fault and not as an exception. Only the
    // start of the message is compared, so what follows it may vary.
    const auto notJson = ContentValidator::TrackFaults("track_t", 320, "{\"name\": ");
    ASSERT_EQ(notJson.size(), 1u);
    EXPECT_EQ(notJson.front().rfind("track track_t: the template is not JSON", 0), 0u) << notJson.front();
}

}  // namespace
