// Part packs, the star road, pilot skins and constructor hints.
#include "Fixture.h"

#include "data/catalogue/ConstructorHintsManager.h"
#include "data/catalogue/PartPacksManager.h"
#include "data/catalogue/RewardRoadManager.h"
#include "data/catalogue/SkinsManager.h"

using namespace Zelv::Data;
using fixture::ojson;

namespace {

// Checks what the pack, star-road, skin and hint catalogues answer once a game config is loaded. A
// test edits world.config first where it needs other data, loads it, and then asks the catalogue
// singletons. Answers that depend on progress follow the shared player object at the time of the
// call, so the tests change player between questions without loading again. A second load or
// application matters too: packs are rebuilt from the new config, while star-road entries already
// present stay.
class Meta : public fixture::CatalogueTest {
protected:
    // Dumps the edited JSON to text and parses it into a new config object, so changes made to
    // world.config after Load() are taken in. Only the config step is repeated here, over
    // catalogues that are already filled.
    void ApplyConfigAgain() {
        GameDataLoader::ApplyGameConfig(
            std::make_shared<const Zelv::Backend::SubGameConfig>(Zelv::Backend::SubGameConfig::Parse(world.config.dump())));
    }
};

TEST_F(Meta, PartPacksFromTheConfig) {
    world.Load();
    auto& packs = PartPacksManager::Instance();
    EXPECT_EQ(packs.GetAllItemsID(), (std::vector<std::string>{"part_pack_basic", "part_pack_speed", "part_pack_unique"}));
    auto speed = packs.GetGameItemByID("part_pack_speed");
    EXPECT_EQ(speed->ContainsParts, (std::vector<std::string>{"part_turbo"}));  // trailing ";" adds no empty id
    EXPECT_EQ(speed->FirstPrice.ToString(), "KEYCARDS 10");
    auto unique = packs.GetGameItemByID("part_pack_unique");
    EXPECT_TRUE(unique->UniqueOnly);
    EXPECT_EQ(unique->FirstPrice, unique->OtherPrice);
    EXPECT_TRUE(packs.IsAlwaysAvailable("part_pack_basic"));
    EXPECT_FALSE(packs.IsAlwaysAvailable("part_pack_speed"));
    EXPECT_FALSE(packs.IsAlwaysAvailable("part_pack_none"));
    EXPECT_TRUE(packs.IsIAPPack("part_pack_speed"));
    EXPECT_EQ(packs.GetIAPIdByPack("part_pack_speed"), "pack_speed");
    // Asking for the IAP id of a pack without one raises instead of giving an empty id. FAIL()
    // returns from the test rather than throwing, so the catch below cannot swallow it.
    try {
        packs.GetIAPIdByPack("part_pack_basic");
        FAIL();
    } catch (const DataError& e) {
        EXPECT_STREQ(e.what(), "PartPack: id part_pack_basic, not contains iAP");
    }
    EXPECT_EQ(packs.PickupConfPartPackToPartPack("pp_part_pack_basic"), "part_pack_basic");

    // Rebuilt wholly on each application.
    world.config["PartPacks"].erase("part_pack_basic");
    // The packs reference taken before this second load stays in use: the singleton keeps its
    // address and only its contents change.
    world.Load();
    EXPECT_FALSE(packs.Contains("part_pack_basic"));
    // One id in both sections is a duplicate.
    world.config["SpecialPartPacks"]["part_pack_speed"] = world.config["SpecialPartPacks"]["part_pack_unique"];
    try {
        world.Load();
        FAIL();
    } catch (const DataError& e) {
        EXPECT_STREQ(e.what(), "ItemManager.AddGameItem: duplicate items (part_pack_speed)");
    }
}

TEST_F(Meta, PackAvailability) {
    world.Load();
    auto& packs = PartPacksManager::Instance();
    const struct {
        std::vector<std::string> missions;
        std::vector<std::string> owned;
        bool speed, unique;
    } cases[] = {
        {{"l1_m1"}, {}, false, true},                                   // speed pack waits for the second location
        {{"l1_m1", "l2_m1"}, {"part_turbo"}, true, true},               // a unique pack with one part still missing
        {{"l1_m1", "l2_m1"}, {"part_turbo", "part_legend"}, true, false},  // everything owned
    };
    // The rows run against one loaded config. Parts are cleared for each row, so nothing owned in
    // an earlier row counts in a later one.
    for (auto& c : cases) {
        player.Missions = c.missions;
        player.Parts.clear();
        // An entry with default progress is enough to own a part; the key decides, not the level.
        for (auto& p : c.owned) player.Parts[p] = {};
        EXPECT_EQ(packs.IsAvailable("part_pack_speed"), c.speed);
        EXPECT_EQ(packs.IsAvailable("part_pack_unique"), c.unique);
        EXPECT_TRUE(packs.IsAvailable("part_pack_basic"));
    }
    EXPECT_FALSE(packs.IsAvailable("part_pack_none"));
    // This relies on the last row above, which leaves both parts owned. The unique pack is then
    // unavailable and part_pack_none is unknown, so of the three stored offers just
    // part_pack_basic with its 30 remains.
    player.PartPacks = {{"part_pack_unique", 10}, {"part_pack_none", 20}, {"part_pack_basic", 30}};
    auto offers = packs.GetAvailableOffers();
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0], (std::pair<std::string, int64_t>{"part_pack_basic", 30}));
    EXPECT_EQ(packs.GetAvailableIAPorNotOffers(true), offers);
}

TEST_F(Meta, StarRoadStages) {
    world.Load();
    auto& road = RewardRoadManager::Instance();
    EXPECT_EQ(road.MaxStars(), 20);
    // The road has stages 5, 10 and 20. A stage counts as reached at its exact number, so 5 stars
    // give {5, 10}, while 3 give {0, 5} from the implied start at 0. Past the end both bounds are
    // the last stage, as 25 stars show.
    const struct {
        int stars;
        RoadStage stage;
    } stages[] = {{12, {10, 20}}, {25, {20, 20}}, {3, {0, 5}}, {5, {5, 10}}};
    for (auto& c : stages) {
        player.MissionStars = {{"l1_m1", c.stars}};
        EXPECT_EQ(road.CurrentRoadStage(), c.stage) << c.stars;
    }
    // Here the claims move the bar, not the stars alone: with 25 stars but only 5 and 10 claimed,
    // it stands between 10 and 20. The last two numbers are the index of the last claimed stage
    // and the count of claimed stages, so no claim gives -1 and 0.
    const struct {
        int stars;
        std::vector<int> free, prem;
        bool pass;
        BarStageInfo bar;
    } bars[] = {
        {25, {5, 10, 20}, {}, false, {20, 5, 2, 3}},
        {25, {5, 10}, {}, false, {10, 20, 1, 2}},
        {25, {5, 10, 20}, {5}, true, {5, 10, 0, 1}},  // with the pass, a premium reward not opened ends the count
        {0, {}, {}, false, {0, 5, -1, 0}},
    };
    // Stars, both claim lists and the pass are set anew for each row, so the rows do not depend on
    // their order.
    for (auto& c : bars) {
        player.MissionStars = {{"l1_m1", c.stars}};
        player.OpenedFree = c.free;
        player.OpenedPrem = c.prem;
        player.StarPass = c.pass;
        EXPECT_EQ(road.BarStage(), c.bar);
    }

    player.OpenedFree = {5};
    // Stage 5 pays coins, as the last check of this test shows, so claiming it alone is no part
    // claim. It is stage 10 that turns the answer to true below.
    EXPECT_FALSE(road.IsAnyRoverPartClaimed());
    player.OpenedFree = {5, 99, 10};  // a claim of a stage the road no longer has is skipped
    EXPECT_TRUE(road.IsAnyRoverPartClaimed());
    // With no progress installed the question is answered with false instead of reaching through a
    // null pointer.
    Zelv::Data::CoreData::SetBasicUserProgress(nullptr);
    EXPECT_FALSE(road.IsAnyRoverPartClaimed());

    // Entries already present are kept on a second application.
    world.config["RewardsRoad"]["5"] = "r_coins 1";
    // The edit to stage 5 must not show: the entry loaded first, 300 coins, wins over the new
    // text.
    ApplyConfigAgain();
    EXPECT_EQ(road.StarRoadResources.At(5).ToString(), "COINS 300");
}

TEST_F(Meta, EmptyStarRoadAnswersZeros) {
    // The section is emptied before the first load, because entries once present would survive a
    // later application.
    world.config["RewardsRoad"] = ojson::object();
    world.Load();
    auto& road = RewardRoadManager::Instance();
    // Nine stars are held, yet with no stages the bounds stay at 0 and the claimed index at -1.
    player.MissionStars = {{"l1_m1", 9}};
    EXPECT_EQ(road.MaxStars(), 0);
    EXPECT_EQ(road.CurrentRoadStage(), (RoadStage{0, 0}));
    EXPECT_EQ(road.BarStage(), (BarStageInfo{0, 0, -1, 0}));
}

TEST_F(Meta, StarPassOffer) {
    world.Load();
    auto& road = RewardRoadManager::Instance();
    int64_t now = 1'700'000'000;
    // The clock reads the local variable by reference, so assigning now moves the time for later
    // calls.
    DataHooks::SetClock([&] { return now; });
    std::vector<bool> seen;
    auto subscription = road.ExtraBonusStarPass.Subscribe([&](const bool& v) { seen.push_back(v); });

    // An offer not shown yet runs 48 hours, 172800 seconds, from the present.
    EXPECT_EQ(road.OfferInfo(), (StarPassOffer{"prem_starroad_2", now + 48 * 3600}));
    int64_t shown = now - 3600;
    player.ShownOffers["prem_starroad_2"] = shown;
    // Once a showing is stored, the end counts from it: shown an hour ago, the offer has 47 hours
    // left.
    EXPECT_EQ(road.OfferInfo(), (StarPassOffer{"prem_starroad_2", shown + 48 * 3600}));
    EXPECT_TRUE(road.ExtraBonusStarPass.Value());
    // The end itself is already outside the offer: at exactly shown + 48 hours the plain pass
    // comes back, with 0 as its end.
    now = shown + 48 * 3600;
    EXPECT_EQ(road.OfferInfo(), (StarPassOffer{"prem_starroad_1", 0}));
    EXPECT_FALSE(road.ExtraBonusStarPass.Value());
    // A new application resets the flag on the same observable.
    now = shown;
    // Called for its effect alone: with the clock back inside the window it raises the flag, so
    // that the application below has something to reset.
    road.OfferInfo();
    ApplyConfigAgain();
    EXPECT_FALSE(road.ExtraBonusStarPass.Value());
    // The final true and false come from that call and from the application. A replaced observable
    // would have left this subscriber without the last false.
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false, true, false}));
    // The road outlives the test, while the callback writes to a local vector, so the subscription
    // has to end here.
    subscription.Dispose();
}

TEST_F(Meta, SkinsAndHints) {
    world.Load();
    auto& skins = SkinsManager::Instance();
    EXPECT_EQ(skins.GetGameItemByID("pilot_a_helm")->SkinClothes, SkinPartClothes::Helm);
    EXPECT_EQ(skins.PickupConfSkinToSkin("ps_pilot_a_chest"), "pilot_a_chest");
    EXPECT_THROW(skins.PickupConfSkinToSkin("ps_pilot_b_chest"), DataError);

    auto& hints = ConstructorHintsManager::Instance();
    EXPECT_EQ(hints.AllHints().size(), 5u);
    auto& l1 = hints.MissionsHints().At("l1_m1");
    // The size is asserted because the next checks index both entries. They also pin the order of
    // the hints within a mission.
    ASSERT_EQ(l1.size(), 2u);
    EXPECT_EQ(l1[0]->ID(), "hint_a");
    EXPECT_EQ(l1[1]->ID(), "hint_b");
    EXPECT_FALSE(hints.MissionsHints().Contains(""));
    EXPECT_EQ(hints.GetGameItemByID("hint_box")->ID(), ConstructorHintsManager::HINT_BOX);
}

}  // namespace
