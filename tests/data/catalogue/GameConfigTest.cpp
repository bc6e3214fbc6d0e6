// Reading the game config document.
#include "Fixture.h"

#include "data/catalogue/GameConfig.h"
#include "data/catalogue/DataErrors.h"
#include "data/catalogue/RoverPartsManager.h"

using namespace Zelv::Data;
using Zelv::Backend::SubGameConfig;

namespace {

// Most messages give the path to the faulty value, as section, entry and field. A Mass of 2.5 is
// refused here and not rounded, unlike the numbers in ExtraPartsConfig, which may have a fraction.
TEST(GameConfig, MalformedDocumentsFailWithTheirReason) {
    const struct {
        const char* json;
        const char* message;  // start of the message
    } cases[] = {
        {"{\"PartsConfig\": {", "SubGameConfig: invalid JSON: "},
        {"[1, 2]", "SubGameConfig: the document is not a JSON object"},
        {R"({"PartsConfig": {"part_a": {"Mass": "heavy"}}})", "SubGameConfig: PartsConfig.part_a.Mass: expected an integer"},
        {R"({"PartsConfig": {"part_a": {"Mass": 2.5}}})", "SubGameConfig: PartsConfig.part_a.Mass: expected an integer"},
        {R"({"PartsConfig": {"part_a": {"Category": "Wings"}}})", "SubGameConfig: PartsConfig.part_a.Category: 'Wings' is not a member"},
        {R"({"PartsConfig": []})", "SubGameConfig: PartsConfig: expected an object"},
        {R"({"RewardsRoad": {"ten": "r_coins 1"}})", "SubGameConfig: RewardsRoad.ten: key 'ten' is not an integer"},
        {R"({"Locations": {"l1": {"Gravity": "down"}}})", "SubGameConfig: Locations.l1.Gravity: expected a number"},
        {R"({"PartsProgressionPower": {"part_a": {"lvl_0": 99999999999}}})",
         "SubGameConfig: PartsProgressionPower.part_a.lvl_0: integer out of range"},
    };
    for (auto& c : cases) {
        try {
            SubGameConfig::Parse(c.json);
            // Reached only when Parse did not throw. An exception of another type is not caught
            // below and fails the test as well.
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const GameConfigError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

TEST(GameConfig, FieldsEnumsAndOrder) {
    // Has to exist before Parse runs, because the missing sections are logged during parsing.
    engine::LogCapture log;
    auto c = SubGameConfig::Parse(R"({
        "PartsConfig": {"part_b": {"Category": 1000, "Biome": "sand", "Rarity": "Epic", "Mass": 12, "Timer": null},
                        "part_a": {"Category": "Wheel", "Consumption": 0.25, "ToolbarComponent": "Rotate"}},
        "Locations": {"l2": {"Biome": 2, "Gravity": -8}, "l1": {"Biome": "Terra"}},
        "RewardsRoad": {"10": "r_coins 1", "5": "r_coins 2"},
        "PartRarities": {"common": {"CoinsCompensation": 7}},
        "NotASection": {"x": 1}
    })");
    ASSERT_EQ(c.PartsConfig.size(), 2u);
    EXPECT_EQ(c.PartsConfig.front().first, "part_b");  // document order
    auto& b = c.PartsConfig.At("part_b");
    // An enum may be given as a number or as a name, and names ignore case: 1000 reads as Cockpit
    // and "sand" as Sand.
    EXPECT_EQ(b.Category, RoverPartCategories::Cockpit);
    EXPECT_EQ(b.Biome, BiomeType::Sand);
    EXPECT_EQ(b.Rarity, RarityType::Epic);
    // An explicit null, as for Timer, reads the same as a field that is not there, as for
    // Consumption.
    EXPECT_FALSE(b.Timer);
    EXPECT_FALSE(b.Consumption);
    EXPECT_FLOAT_EQ(*c.PartsConfig.At("part_a").Consumption, 0.25f);
    EXPECT_EQ(c.Locations.front().first, "l2");
    // Integer keys keep the document's order too: 10 stays ahead of 5, so nobody may take the road
    // to be sorted at this stage.
    EXPECT_EQ(c.RewardsRoad.front().first, 10);
    // Sections the document leaves out read as empty and are reported; the optional two are not.
    EXPECT_TRUE(c.Missions.empty());
    EXPECT_TRUE(log.Contains("SubGameConfig: missing section Missions"));
    // Searched as a substring, so any log line that mentions the section at all would fail.
    EXPECT_FALSE(log.ContainsSubstring("UpdateRewards"));
    EXPECT_FALSE(log.ContainsSubstring("AgendasRewards"));
}

TEST(GameConfig, ExtraEntriesListTheirProperties) {
    auto c = SubGameConfig::Parse(R"({"ExtraPartsConfig": {"p": {"Cost": "r_coins 5", "Capacity": 3, "Mass": 1, "Increment": 0.1}}})");
    // The result does not follow the document, which has Capacity before Mass. Cost and Increment
    // are not listed.
    EXPECT_EQ(c.ExtraPartsConfig.At("p").GetProperties(), (std::vector<RoverPartProperties>{RoverPartProperties::Mass, RoverPartProperties::Capacity}));
}

// Whole values of the extra part numbers: the fraction goes, a value past the integer range is an
// error naming the part and field.
TEST(GameConfig, ExtraPartNumbersOutOfTheIntegerRangeAreAnError) {
    // Parsing accepts all three numbers. The range is checked only in FromConfig, so the 3e9,
    // which is above 2147483647, fails there and with a DataError instead of a GameConfigError.
    auto c = SubGameConfig::Parse(R"({"ExtraPartsConfig": {"p": {"Mass": 3.9, "Power": -2.5}, "q": {"Health": 3e9}}})");
    auto p = RoverPartValues::FromConfig(c.ExtraPartsConfig.At("p"), "p");
    EXPECT_EQ(p.Mass, 3);
    // Cut towards zero: -2.5 gives -2, where rounding down would give -3.
    EXPECT_EQ(p.Power, -2);
    try {
        RoverPartValues::FromConfig(c.ExtraPartsConfig.At("q"), "q");
        ADD_FAILURE() << "no error";
    } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find("Health of q"), std::string::npos) << e.what();
    }
}

// Unlike the tests above, which only parse, applying a config changes the shared catalogues, so
// this needs the fixture's reset.
class GameConfigApply : public fixture::CatalogueTest {};

TEST_F(GameConfigApply, RarityNamesIgnoreCaseAndUnknownOnesAreSkipped) {
    world.Load();
    auto& parts = RoverPartsManager::Instance();
    EXPECT_EQ(parts.CoinsCompensation.size(), 2u);
    EXPECT_EQ(parts.CoinsCompensation.At(RarityType::Common).Price, 10);
    // The world has nine rows in PartsConfig, so adding a part row there means changing this
    // number.
    EXPECT_EQ(CoreData::BasicServerConfig().ServerGameConfig->PartsConfig.size(), 9u);
}

TEST_F(GameConfigApply, ShippedConfigParses) {
    // Reads and parses the shipped config on its own without filling the catalogues, so a failure
    // here points at the document itself.
    auto config = GameDataLoader::LoadGameConfig();
    EXPECT_GT(config->PartsConfig.size(), 30u);
    EXPECT_EQ(config->Missions.front().first, "l1_m1");
}

}  // namespace
