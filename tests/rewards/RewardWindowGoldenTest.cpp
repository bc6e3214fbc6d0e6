// Golden images (software renderer) of the reward window in the shipped language: one part card
// on its own, and the summary of a bundle of coins, crystals, two part cards and a pilot skin.
#include "RewardWindowFixture.h"

#include "data/profile/Profile.h"
#include "data/profile/UserProgress.h"
#include "engine/content/TextResources.h"
#include "tests/ui/WidgetTestSupport.h"

#include <nlohmann/json.hpp>

namespace {

using namespace rewardwindow_test;
using uitest::ExpectGolden;

class RewardWindowGoldenTest : public RewardWindowTest {
protected:
    void SetUp() override {
        screen.Open();
        RewardWindowTest::SetUp();
        engine::ui::UiSystem::Install();
        auto texts = engine::content::LoadTextResource("Config/ChineseSimplified");
        ASSERT_TRUE(texts);
        auto dictionary = nlohmann::json::parse(*texts);
        dictionary["part_name_part_battery"] = dictionary["part_name_part_terra_battery_small"];
        Zelv::Presets::TextPresets::ApplyLocalization(dictionary.dump(), dictionary.dump());
        // Icons and rarities of the two parts the bundle brings.
        for (auto& p : world.parts) {
            if (p["_id"] == "part_battery") p["_iconModelElement"] = "Parts/part_terra_battery_small", p["_rarity"] = "Rare";
            if (p["_id"] == "part_terra_wheel_basic") p["_iconModelElement"] = "Parts/part_terra_wheel_basic";
        }
        world.Load();
        Anim()->_fullscreenText->text =
            Zelv::Presets::TextPresets::GetLocalization(Zelv::Presets::InGameText::TAP_TO_CONTINUE);
    }
    void TearDown() override {
        RewardWindowTest::TearDown();
        engine::ui::UiSystem::Uninstall();
        screen.Close();
    }
    engine::Image Draw() { return screen.Draw(); }
    uitest::SoftwareScreen screen;
};

TEST_F(RewardWindowGoldenTest, APartCardOnItsOwn) {
    Open(Grant());
    NextStep();
    NextStep();
    NextStep();  // past the battery, on the wheel
    Frames(180);
    ASSERT_EQ(Anim()->StepLog().back(), "part part_terra_wheel_basic");
    ExpectGolden(Draw(), "reward_part_card");
}

TEST_F(RewardWindowGoldenTest, SurplusCardsTurnedIntoCoins) {
    // The player owns the wheel; one card went to it and three were surplus, paid as 60 coins.
    nlohmann::json j = nlohmann::json::object();
    j["rover_parts"] = {{{"ID", "part_terra_wheel_basic"}, {"level", 1}, {"count", 1}}};
    Zelv::Data::UserProgress::Install(std::make_unique<Zelv::Data::UserProgress>(Zelv::Backend::ProfileFromJson(j.dump())));
    auto config = std::make_shared<RewardWindowConfig>();
    ChestRewardUIAdapter chest(ChestType::AsIs);
    PartCardUIAdapter wheel("part_terra_wheel_basic", 1, 3, 4, false);
    wheel.SetExtraCoins(1000, 1060);
    chest.PartRewards.push_back(wheel);
    config->RewardedChests.push_back(chest);
    Open(config);
    Frames(400);
    ASSERT_EQ(Anim()->StepLog().back(), "part part_terra_wheel_basic");
    ExpectGolden(Draw(), "reward_part_surplus");
    Zelv::Data::UserProgress::Install(nullptr);
}

TEST_F(RewardWindowGoldenTest, TheSummaryOfABundle) {
    Open(Grant());
    for (int i = 0; i < 5; ++i) NextStep();
    Frames(180);
    ASSERT_EQ(Anim()->StepLog().back(), "summary 5");
    ExpectGolden(Draw(), "reward_summary");
}

}  // namespace
