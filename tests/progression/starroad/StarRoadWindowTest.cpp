// The star road in the interface over a small loaded game: claims credit once and show the reward
// window, short stars and locks refuse, a failed claim leaves nothing blocked, the star pass unlocks
// the premium column once.
#include "core/toolkit/TextPresets.h"
#include "engine/kernel/Loop.h"
#include "progression/consent/ConsentWindows.h"
#include "progression/starroad/StarRoadInstall.h"
#include "progression/starroad/StarRoadWindow.h"
#include "rewards/RewardWindow.h"
#include "tests/data/profile/ProgressWorld.h"
#include "tests/ui/WidgetTestSupport.h"
#include "ui/FlowBridge.h"
#include "ui/UIManager.h"

#include <gtest/gtest.h>

namespace {

using namespace Zelv::UI;
using Zelv::Flow::UiWindows;
using Zelv::GameCurrency::CurrencyTypes;

constexpr const char* kTexts = R"({"not_enough_stars":"Need {0} stars","activate":"Activate","activated":"Activated",
    "star_pass":"Star pass","free":"Free","window_progress_header_new":"Star road"})";

class StarRoadTest : public progress_test::ProgressTest {
protected:
    void SetUp() override {
        uitest::StartWidgets();
        ProgressTest::SetUp();
        Zelv::Presets::TextPresets::ApplyLocalization(kTexts, kTexts);
        RegisterConsentWindows();
        root = InstallInterface();
        ASSERT_NE(root, nullptr);
        manager = root->GetComponentInChildren<UIManager>(true);
        ASSERT_TRUE(InstallStarRoadWindows(manager));
        manager->_rewardWindowNew = Windows::UIRewardWindow::Build(manager->_starRoadWindow->GetGameObject()->Parent());
        road = dynamic_cast<StarRoadWindow*>(manager->_starRoadWindow.Get());
        ASSERT_NE(road, nullptr);
    }
    void TearDown() override {
        UninstallInterface();
        uitest::StopWidgets();
        Zelv::Presets::TextPresets::Clear();
        ProgressTest::TearDown();
    }
    static void Frames(int n) { engine::Loop::RunFrames(n, 1.0 / 60); }
    void OpenRoad() {
        manager->OpenWindow(UiWindows::StarRoad);
        Frames(2);
    }
    BaseStarRoadRewardUI* Free(int t) { return road->_starRoadDefaultRewardsList.at(t).Get(); }
    BaseStarRoadRewardUI* Premium(int t) { return road->_starRoadPremiumRewardsList.at(t).Get(); }
    bool RewardWindowShown() const {
        auto* w = manager->GetWindowByType(UiWindows::RewardWindow);
        return w && w->GetGameObject()->ActiveSelf();
    }
    std::string Tooltip() const {
        auto* t = road->_tooltipView.Get();
        return t && t->GetGameObject()->ActiveSelf() ? t->_text->text : std::string();
    }

    engine::GameObject* root = nullptr;
    UIManager* manager = nullptr;
    StarRoadWindow* road = nullptr;
};

TEST_F(StarRoadTest, TheRoadHasACellOfTheRightKindForEveryStage) {
    EXPECT_EQ(road->_starRoadDefaultRewardsList.size(), 3u);
    EXPECT_NE(dynamic_cast<StarRoadCurrencyUI*>(Free(3)), nullptr);
    EXPECT_NE(dynamic_cast<StarRoadPlanetRewardUI*>(Free(6)), nullptr);
    EXPECT_NE(dynamic_cast<StarRoadPartRewardUI*>(Free(9)), nullptr);
    EXPECT_NE(dynamic_cast<StarRoadCurrencyUI*>(Premium(3)), nullptr);
}

TEST_F(StarRoadTest, AReachedStageIsCreditedOnceHoweverOftenItIsTapped) {
    UP().SetMissionStar({{"l1_m2", 4}});  // 6 stars
    OpenRoad();
    const int coins = Real(CurrencyTypes::COINS);
    auto* cell = Free(3);
    ASSERT_TRUE(cell->CurrentLook().live);
    cell->_button->Press();
    cell->_button->Press();  // the second tap of a double tap
    cell->HandleButtonClick();
    Frames(2);
    EXPECT_EQ(Real(CurrencyTypes::COINS), coins + 300);
    EXPECT_EQ(UP().OpenedStarsRewards.Value(), (std::vector<int32_t>{3}));
    EXPECT_TRUE(RewardWindowShown());
    EXPECT_EQ(UIManager::BlockCount(), 0);
    ExpectWalletsAgree();
    // Closing the reward window brings the road back with the stage claimed.
    manager->GetWindowByType(UiWindows::RewardWindow)->Close();
    Frames(30);
    road->UpdateStarRoad();
    EXPECT_TRUE(Free(3)->CurrentLook().checkmark);
    EXPECT_EQ(Bar(CurrencyTypes::COINS), Real(CurrencyTypes::COINS));
}

TEST_F(StarRoadTest, APlanetStageOpensItsMission) {
    UP().SetMissionStar({{"l1_m2", 4}});
    OpenRoad();
    ASSERT_FALSE(UP().IsMissionUnlocked("l1_m3"));
    Free(6)->_button->Press();
    Frames(2);
    EXPECT_TRUE(UP().IsMissionUnlocked("l1_m3"));
    EXPECT_TRUE(UP().IsStarResourceGiven(6, false));
    ExpectWalletsAgree();
}

TEST_F(StarRoadTest, ShortStarsAndLocksRefuse) {
    OpenRoad();  // 2 stars
    const std::string saved = Zelv::Backend::LocalService::SavedText();
    Free(9)->_button->Press();
    EXPECT_EQ(Tooltip(), "Need 9 stars");
    Premium(3)->HandleButtonClick();  // locked: nothing at all
    EXPECT_TRUE(Premium(3)->IsLocked());
    Frames(2);
    EXPECT_FALSE(RewardWindowShown());
    EXPECT_EQ(Zelv::Backend::LocalService::SavedText(), saved);
}

TEST_F(StarRoadTest, AClaimThatFailsLeavesTheScreenUnblockedAndTheStageOpen) {
    UP().SetMissionStar({{"l1_m2", 4}});
    OpenRoad();
    auto* cell = Free(3);
    auto source = cell->Source;
    source.GetStarRoadReward = [](int32_t) -> Zelv::Backend::ProfileAndRewardResponse { throw std::runtime_error("offline"); };
    cell->Source = source;
    cell->HandleButtonClick();
    EXPECT_EQ(UIManager::BlockCount(), 0);
    EXPECT_FALSE(cell->_isRequestingReward);
    EXPECT_TRUE(cell->CurrentLook().live);
    EXPECT_TRUE(cell->_button->interactable);
}

TEST_F(StarRoadTest, TheStarPassUnlocksThePremiumColumnOnce) {
    UP().SetMissionStar({{"l1_m2", 4}});
    OpenRoad();
    EXPECT_EQ(road->_starPassStateText->text, "Activate");
    EXPECT_TRUE(road->_activateStarPassButton->interactable);
    engine::Preferences::SetInt(Zelv::Backend::LocalService::KEY_PAY_STAR_PASS, 1);  // what a paid pass sets
    road->HandleEvent(Brantle::Event::EventID::ActiveStarPassSuccess, {});
    EXPECT_EQ(road->_starPassStateText->text, "Activated");
    EXPECT_FALSE(road->_activateStarPassButton->interactable);
    EXPECT_TRUE(StarRoadWindow::HasAnimationIsPlayed());
    EXPECT_TRUE(Premium(3)->_animatedLock.IsActive());
    Frames(120);
    EXPECT_FALSE(Premium(3)->IsLocked());
    const int crystals = Real(CurrencyTypes::CRYSTALS);
    Premium(3)->_button->Press();
    EXPECT_EQ(Real(CurrencyTypes::CRYSTALS), crystals + 10);
    // Later openings unlock the column without the animation.
    manager->CloseAllWindows();
    Frames(30);
    OpenRoad();
    EXPECT_FALSE(Premium(3)->_animatedLock.IsActive());
    EXPECT_FALSE(Premium(3)->IsLocked());
}

}  // namespace
