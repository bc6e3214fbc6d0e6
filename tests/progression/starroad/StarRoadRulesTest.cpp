// The star road's rules: the cell of each kind of stage, the bar and the scroll for a number of stars,
// the look of a cell in each state, and what a claim that opened packs shows.
#include "progression/starroad/StarRoadRules.h"

#include <gtest/gtest.h>

using Zelv::UI::StarRoadCellKind;
using Zelv::UI::StarRoadCellLook;
using Zelv::UI::StarRoadRules;
using Kind = std::optional<StarRoadCellKind>;

namespace {

CompositeResource Bundle(std::initializer_list<const char*> what) {
    CompositeResource r;
    for (std::string_view w : what) {
        if (w == "coins") r.CurrencyItems.Insert(Zelv::GameCurrency::CurrencyTypes::COINS, 100);
        if (w == "mission") r.Missions.Add("l2_m1");
        if (w == "pack") r.PartPacks.Add("part_pack_sand");
        if (w == "cards") r.RoverPartCards.Insert("part_wheel", 3);
        if (w == "skin") r.PilotSkins.Add("pilot_a_helm");
    }
    return r;
}

TEST(StarRoadRules, EveryStageKindHasACellOnBothTracks) {
    const struct {
        std::initializer_list<const char*> bundle;
        Kind free, premium;
    } cases[] = {
        {{"coins", "mission", "pack", "cards", "skin"}, StarRoadCellKind::Currency, StarRoadCellKind::Currency},
        {{"mission", "pack", "cards"}, StarRoadCellKind::Location, StarRoadCellKind::PartCards},
        {{"pack", "cards"}, StarRoadCellKind::PartPack, StarRoadCellKind::PartCards},
        {{"cards", "skin"}, StarRoadCellKind::PartCards, StarRoadCellKind::PartCards},
        // skins and packs alone: shipped stages hold them on both tracks
        {{"skin"}, StarRoadCellKind::Skin, StarRoadCellKind::Skin},
        {{"pack"}, StarRoadCellKind::PartPack, StarRoadCellKind::PartPack},
        {{}, std::nullopt, std::nullopt},
    };
    for (auto& c : cases) {
        auto b = Bundle(c.bundle);
        EXPECT_EQ(StarRoadRules::FreeCellKind(b), c.free) << b.ToString();
        EXPECT_EQ(StarRoadRules::PremiumCellKind(b), c.premium) << b.ToString();
    }
}

TEST(StarRoadRules, BarAndScrollPositions) {
    const std::vector<int> road{3, 6, 10, 15};
    const struct {
        int stars;
        float value;
    } bar[] = {
        {0, 0},                          // nothing collected
        {3, 0.25f},                      // exactly at the first threshold
        {8, 0.25f * 2 + 0.25f * 0.5f},   // half way from 6 to 10
        {1, 0.25f / 3},                  // on the way to the first
        {15, 1},                         // every stage reached
        {40, 1},
    };
    for (auto& c : bar) EXPECT_NEAR(StarRoadRules::SliderValue(c.stars, road), c.value, 1e-5) << c.stars;
    EXPECT_EQ(StarRoadRules::SliderValue(5, {}), 0);

    EXPECT_FLOAT_EQ(StarRoadRules::ScrollPosition(0, 4), 0);
    EXPECT_FLOAT_EQ(StarRoadRules::ScrollPosition(2, 5), 0.5f);
    EXPECT_FLOAT_EQ(StarRoadRules::ScrollPosition(4, 4), 1);
    // a road of one stage has nowhere to scroll to
    EXPECT_FLOAT_EQ(StarRoadRules::ScrollPosition(1, 1), 0);
    EXPECT_FLOAT_EQ(StarRoadRules::ScrollPosition(0, 0), 0);

    // leading stages reached and claimed; with the pass the premium claim counts too
    EXPECT_EQ(StarRoadRules::LeadingClaimed(10, road, {3, 6, 10}, {}, false), 3);
    EXPECT_EQ(StarRoadRules::LeadingClaimed(10, road, {3, 6, 10}, {3}, true), 1);
    EXPECT_EQ(StarRoadRules::LeadingClaimed(10, road, {6, 10}, {}, false), 0);
    EXPECT_EQ(StarRoadRules::LeadingClaimed(5, road, {3, 6}, {}, false), 1);  // 6 claimed is not reached
}

TEST(StarRoadRules, CellLookByState) {
    const struct {
        bool given, enough, locked;
        StarRoadCellLook look;  // ready, shine, check, button, frame, live
    } cases[] = {
        {false, true, false, {true, true, false, true, true, true}},     // claimable
        {false, false, false, {false, false, false, true, true, false}}, // stars short: taps show the need
        {false, true, true, {false, false, false, true, true, false}},   // locked premium
        {true, true, false, {false, false, true, false, false, false}},  // claimed
        {true, true, true, {false, false, true, false, false, false}},
    };
    for (auto& c : cases) EXPECT_EQ(StarRoadRules::Look(c.given, c.enough, c.locked), c.look) << c.given << c.enough << c.locked;
}

TEST(StarRoadRules, APackClaimShowsThePacksAndEverythingElseOfTheStage) {
    auto stage = Bundle({"pack", "coins"});
    auto drawn = Bundle({"cards"});
    auto shown = StarRoadRules::ShownWithPacks({stage, Bundle({"pack"})}, {drawn});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], drawn);
    EXPECT_EQ(shown[1], Bundle({"coins"}));
    EXPECT_EQ(StarRoadRules::PackIds({stage, Bundle({"cards"}), Bundle({"pack"})}),
              (std::vector<std::string>{"part_pack_sand", "part_pack_sand"}));
}

}  // namespace
