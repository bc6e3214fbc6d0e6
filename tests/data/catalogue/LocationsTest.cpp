// Locations and missions: play order, unlocking and the next mission.
#include "Fixture.h"

#include "data/catalogue/GameLocations.h"
#include "data/catalogue/RoverPartsManager.h"

using namespace Zelv::Data;
using fixture::ojson;

namespace {

class Campaign : public fixture::CatalogueTest {
protected:
    GameLocationsManager& locations = GameLocationsManager::Instance();
    GameMissionsManager& missions = GameMissionsManager::Instance();

    std::vector<std::string> SortedIds() {
        std::vector<std::string> out;
        for (auto& l : locations.GetAllSortedLocations()) out.push_back(l->ID());
        return out;
    }
};

TEST_F(Campaign, ConfigOrderIsPlayOrder) {
    // Listed in the config as l3, l1; l2 is not named and keeps sort position 0.
    auto l2 = world.config["Locations"]["l2"];
    world.config["Locations"] = {{"l3", world.config["Locations"]["l3"]}, {"l1", world.config["Locations"]["l1"]}};
    world.Load();
    EXPECT_EQ(SortedIds(), (std::vector<std::string>{"l2", "l3", "l1"}));
    EXPECT_EQ(locations.GetGameItemByID("l1")->SortPosition(), 1);
    EXPECT_EQ(locations.GetGameItemByID("l2")->Gravity, 0);  // authored value kept
    EXPECT_EQ(locations.GetGameItemByID("l3")->GetPrevLocation()->ID(), "l2");
    EXPECT_EQ(locations.GetGameItemByID("l2")->GetPrevLocation(), nullptr);
}

TEST_F(Campaign, ConfigValuesReachTheItems) {
    world.config["Missions"]["l1_m2"]["Partpackages"] = "pp_box;;pp_box;";
    world.config["Missions"]["l1_m3"].erase("Partpackages");
    world.config["Missions"]["l1_m1"]["Difficulty"] = 2;
    world.Load();
    auto l2 = locations.GetGameItemByID("l2");
    EXPECT_EQ(l2->Biome, BiomeType::Sand);
    EXPECT_FLOAT_EQ(l2->Gravity, -8.5f);
    EXPECT_EQ(l2->StarsForOpen, 6);
    auto m = missions.GetGameItemByID("l1_m1");
    EXPECT_EQ(m->MaxStars, 3);
    EXPECT_EQ(m->Difficulty, Difficulty::Hard);
    EXPECT_EQ(m->FirstWinReward.ToString(), "COINS 100;CRYSTALS 2");
    EXPECT_EQ(m->PartPackagesIDs, (std::vector<std::string>{"pp_box"}));
    // Empty pieces are no package ids; a mission without the field has no packages.
    EXPECT_EQ(missions.GetGameItemByID("l1_m2")->PartPackagesIDs, (std::vector<std::string>{"pp_box", "pp_box"}));
    EXPECT_TRUE(missions.GetGameItemByID("l1_m3")->PartPackagesIDs.empty());
    EXPECT_EQ(m->GetMissionPackagesTotalHP(), 30);
    EXPECT_EQ(missions.GetGameItemByID("l1_m2")->GetMissionPackagesTotalHP(), 60);
}

TEST_F(Campaign, UnknownConfigIdsStopTheApplication) {
    const struct {
        const char* section;
        const char* id;
        const char* message;
    } cases[] = {
        {"Locations", "l9", "GameLocationsManager.ApplyGameConfig: not found key l9"},
        {"Missions", "l9_m1", "GameMissionsManager.ApplyGameConfig: not found key l9_m1"},
    };
    for (auto& c : cases) {
        fixture::World w;
        w.config[c.section][c.id] = w.config[c.section].begin().value();
        try {
            w.Load();
            ADD_FAILURE() << c.id;
        } catch (const KeyNotFoundError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(Campaign, NextMission) {
    world.Load();
    const struct {
        std::vector<std::string> unlocked;
        const char* from;
        const char* next;
    } cases[] = {
        {{"l1_m1", "l1_m2"}, "l1_m1", "l1_m2"},
        {{"l1_m1"}, "l1_m1", "l1_m1"},                             // the next one is still locked
        {{"l1_m1", "l1_m2", "l1_m3", "l2_m1"}, "l1_m3", "l2_m1"},  // on to the next location
        {{"l1_m1", "l1_m2", "l1_m3"}, "l1_m3", "l1_m3"},           // next location not unlocked
        {{"l1_m1", "l1_m3", "l2_m2"}, "l1_m3", "l1_m3"},           // next location open, its first mission not
        {{"l1_m1", "l3_m1"}, "l3_m1", "l3_m1"},                    // last mission of the last location
        {{"l1_m1", "l1_m3"}, "l1_m2", "l1_m3"},
    };
    for (auto& c : cases) {
        player.Missions = c.unlocked;
        auto next = locations.GetNextMission(c.from);
        ASSERT_TRUE(next) << c.from;
        EXPECT_EQ(next->ID(), c.next) << c.from;
    }
}

TEST_F(Campaign, MissionLookupsAndPositions) {
    // l1's missions by sort position: l1_m3 first (the config names it first).
    auto m3 = world.config["Missions"]["l1_m3"];
    world.config["Missions"].erase("l1_m3");
    ojson reordered = {{"l1_m3", m3}};
    for (auto& [k, v] : world.config["Missions"].items()) reordered[k] = v;
    world.config["Missions"] = reordered;
    // A mission listed as delivery in l1 and as campaign in l2 belongs to l1 (first in order).
    world.locations[0]["_deliveryMissions"] = ojson::array({"l2_m2"});
    world.Load();
    EXPECT_EQ(locations.GetPositionInLocation("l1_m3"), 1);
    EXPECT_EQ(locations.GetPositionInLocation("l1_m1"), 2);
    EXPECT_EQ(locations.GetPositionInLocation("l9_m9"), 0);
    EXPECT_EQ(locations.GetLocationByMissionID("l2_m2")->ID(), "l1");
    EXPECT_EQ(locations.GetLocationByMissionID("l9_m9"), nullptr);
    // A mission its location lists as no campaign mission leads nowhere: it is its own next mission.
    player.Missions = {"l1_m1", "l1_m2", "l1_m3", "l2_m2"};
    EXPECT_EQ(locations.GetNextMission("l2_m2")->ID(), "l2_m2");

    auto m = missions.GetGameItemByID("l2_m1");
    EXPECT_TRUE(m->IsCampaignMission());
    EXPECT_FALSE(m->IsDeliveryMission());
    EXPECT_EQ(m->GetLocationConfig()->ID(), "l2");
    std::string next;
    EXPECT_TRUE(m->TryGetHasNextMission(next));
    EXPECT_EQ(next, "l2_m2");
    EXPECT_FALSE(missions.GetGameItemByID("l3_m1")->TryGetHasNextMission(next));
    EXPECT_EQ(next, "");
    EXPECT_TRUE(missions.GetGameItemByID("l2_m2")->IsDeliveryMission());

    EXPECT_EQ(missions.PickupConfMissionToMission("m_l2_m1"), "l2_m1");
    try {
        missions.PickupConfMissionToMission("m_l9");
        FAIL();
    } catch (const DataError& e) {
        EXPECT_STREQ(e.what(), "Failed to convert configId id to Mission id: configId m_l9, id l9");
    }
}

}  // namespace
