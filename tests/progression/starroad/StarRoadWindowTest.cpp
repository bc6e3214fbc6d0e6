// The star road in the interface over a small loaded game: claims credit once and show the reward
// window, short stars and locks refuse, a failed claim leaves nothing blocked, the star pass unlocks
// the premium column once; the star-pass offer shows its row, pays once and answers the paid pass.
#include "core/toolkit/EventCenter.h"
#include "core/toolkit/TextPresets.h"
#include "engine/content/TextResources.h"
#include "engine/kernel/Loop.h"
#include "progression/consent/ConsentWindows.h"
#include "progression/starroad/PopUpApplyBuyStarPass.h"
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

// Passed for both arguments of ApplyLocalization. {0} is filled with the stars a stage needs,
// which gives the "Need 9 stars" checked below.
constexpr const char* kTexts = R"({"not_enough_stars":"Need {0} stars","activate":"Activate","activated":"Activated",
    "star_pass":"Star pass","free":"Free","window_progress_header_new":"Star road"})";

// Builds the whole interface over a small game for each test and replaces the payment and its
// reward with local functions. Tests set the stars first, then open the road and press its cells.
class StarRoadTest : public progress_test::ProgressTest {
protected:
    void SetUp() override {
        uitest::StartWidgets();
        ProgressTest::SetUp();
        // The small game's tables with the shipped star-pass product, at a price of 30.
        auto tables = nlohmann::json::parse(progress_test::Tables());
        // Two shipped tables replace the small game's own, and the price is then overwritten, so
        // the amounts checked in the offer test do not follow the shipped price.
        auto shipped = nlohmann::json::parse(*engine::content::LoadTextResource("TableTool/allInOne"));
        for (const char* t : {"iapProduct", "iapType"}) tables[t] = shipped[t];
        for (auto& row : tables["iapProduct"]["Data"])
            if (row["ProductId"] == "star_pass") row["Price"] = 30;
        // The tables are cleared before they are created again, so that the changed rows are the
        // ones in use.
        Brantle::Excel2Json::Export::TableHelper::Reset();
        Brantle::Excel2Json::Export::TableHelper::CreateAllTable(tables.dump(), false);
        // A part pack's stage at 4 stars besides the small game's road.
        auto config = progress_test::GameConfig();
        config["RewardsRoad"]["4"] = "pp_part_pack_a";
        config["RewardsRoadPrem"]["4"] = "r_coins 50";
        Zelv::Data::GameDataLoader::ApplyGameConfig(
            std::make_shared<const Zelv::Backend::SubGameConfig>(Zelv::Backend::SubGameConfig::Parse(config.dump())));
        Zelv::Presets::TextPresets::ApplyLocalization(kTexts, kTexts);
        RegisterConsentWindows();
        // Tables, game config and texts are in place before the windows are installed: the road's
        // cells already exist at the end of SetUp, without the road having been opened.
        root = InstallInterface();
        ASSERT_NE(root, nullptr);
        manager = root->GetComponentInChildren<UIManager>(true);
        ASSERT_TRUE(InstallStarRoadWindows(manager));
        // The reward window is built by hand under the road's own parent and given to the manager,
        // which the claims need in order to show what was won.
        manager->_rewardWindowNew = Windows::UIRewardWindow::Build(manager->_starRoadWindow->GetGameObject()->Parent());
        road = dynamic_cast<StarRoadWindow*>(manager->_starRoadWindow.Get());
        ASSERT_NE(road, nullptr);
        popUp = dynamic_cast<PopUpApplyBuyStarPass*>(manager->_popUpStarPass.Get());
        ASSERT_NE(popUp, nullptr);
        // Takes no money: it writes down price, id, name and description as one line, so a test
        // can count the payments and compare their contents.
        StarPassHooks::pay = [this](int price, const std::string& id, const std::string& name, const std::string& desc) {
            payments.push_back(std::to_string(price) + " " + id + " " + name + " " + desc);
        };
        // Ignores the answer's data and returns a fixed bonus, so the event can be sent with an
        // empty value.
        StarPassHooks::rewardConfigOf = [](const std::any&) -> std::shared_ptr<BaseWindowConfig> {
            auto config = std::make_shared<ChestsRewardWindowConfig>();
            config->SetChestsData({CompositeResource::Parse("r_crystals 300;r_coins 5000")}, ChestType::AsIs, false);
            return config;
        };
    }
    // The hooks are static and pay captures this fixture, so they are cleared before it goes away;
    // otherwise a later test could call into a destroyed object.
    void TearDown() override {
        StarPassHooks::pay = nullptr;
        StarPassHooks::rewardConfigOf = nullptr;
        UninstallInterface();
        uitest::StopWidgets();
        Zelv::Presets::TextPresets::Clear();
        ProgressTest::TearDown();
    }
    // Steps of a sixtieth of a second, so 30 frames are half a second and 120 are two.
    static void Frames(int n) { engine::Loop::RunFrames(n, 1.0 / 60); }
    void OpenRoad() {
        manager->OpenWindow(UiWindows::StarRoad);
        Frames(2);
    }
    // Cells are looked up by the stars their stage needs, not by position: Free(9) is the stage at
    // 9 stars. A threshold without a stage throws.
    BaseStarRoadRewardUI* Free(int t) { return road->_starRoadDefaultRewardsList.at(t).Get(); }
    BaseStarRoadRewardUI* Premium(int t) { return road->_starRoadPremiumRewardsList.at(t).Get(); }
    bool RewardWindowShown() const {
        auto* w = manager->GetWindowByType(UiWindows::RewardWindow);
        return w && w->GetGameObject()->ActiveSelf();
    }
    // Gives an empty string when no tooltip is shown, so a test can compare the text without
    // checking first whether there is one.
    std::string Tooltip() const {
        auto* t = road->_tooltipView.Get();
        return t && t->GetGameObject()->ActiveSelf() ? t->_uiTextTooltip->text : std::string();
    }

    engine::GameObject* root = nullptr;
    UIManager* manager = nullptr;
    StarRoadWindow* road = nullptr;
    PopUpApplyBuyStarPass* popUp = nullptr;
    std::vector<std::string> payments;
};

// The stages are at 3, 4, 6 and 9 stars, the one at 4 being added in SetUp. The casts check the
// actual class of each cell behind the common base pointer.
TEST_F(StarRoadTest, TheRoadHasACellOfTheRightKindForEveryStage) {
    EXPECT_EQ(road->_starRoadDefaultRewardsList.size(), 4u);
    EXPECT_NE(dynamic_cast<StarRoadCurrencyUI*>(Free(3)), nullptr);
    EXPECT_NE(dynamic_cast<PartPackUI*>(Free(4)), nullptr);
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
    // The direct call goes past the button, so the handler itself has to refuse a stage that is
    // already claimed or being claimed, not just the button.
    cell->HandleButtonClick();
    Frames(2);
    EXPECT_EQ(Real(CurrencyTypes::COINS), coins + 300);
    EXPECT_EQ(UP().OpenedStarsRewards.Value(), (std::vector<int32_t>{3}));
    EXPECT_TRUE(RewardWindowShown());
    // The count is back at zero, so every block on input taken during the claim was released in
    // spite of the extra taps.
    EXPECT_EQ(UIManager::BlockCount(), 0);
    ExpectWalletsAgree();
    // Closing the reward window brings the road back with the stage claimed.
    manager->GetWindowByType(UiWindows::RewardWindow)->Close();
    // Half a second for the reward window to close and for the displayed coins to catch up with
    // the real balance.
    Frames(30);
    road->UpdateStarRoad();
    EXPECT_TRUE(Free(3)->CurrentLook().checkmark);
    EXPECT_EQ(Bar(CurrencyTypes::COINS), Real(CurrencyTypes::COINS));
}

TEST_F(StarRoadTest, APlanetStageOpensItsMission) {
    UP().SetMissionStar({{"l1_m2", 4}});
    OpenRoad();
    // Checked first, because the test would prove nothing if the mission were already open.
    ASSERT_FALSE(UP().IsMissionUnlocked("l1_m3"));
    Free(6)->_button->Press();
    Frames(2);
    EXPECT_TRUE(UP().IsMissionUnlocked("l1_m3"));
    EXPECT_TRUE(UP().IsStarResourceGiven(6, false));
    ExpectWalletsAgree();
}

TEST_F(StarRoadTest, APackStageOpensItsPacksFreeInTheirChest) {
    UP().SetMissionStar({{"l1_m2", 4}});
    OpenRoad();
    const int keycards = Real(CurrencyTypes::KEYCARDS);
    // A part without any cards yet may have no count at all, which is read as 0 so the two values
    // can be compared.
    const int turboCards = UP().PartCardCount("part_turbo").value_or(0);
    Free(4)->_button->Press();
    Frames(3);
    EXPECT_EQ(Real(CurrencyTypes::KEYCARDS), keycards);  // opened free of charge
    // Checks for more cards, not for an exact number, so the test does not depend on how many the
    // pack gives.
    EXPECT_GT(UP().PartCardCount("part_turbo").value_or(0), turboCards);
    EXPECT_TRUE(UP().IsStarResourceGiven(4, false));
    ASSERT_TRUE(RewardWindowShown());
    auto* window = dynamic_cast<Windows::UIRewardWindow*>(manager->GetWindowByType(UiWindows::RewardWindow));
    ASSERT_NE(window, nullptr);
    const auto& steps = window->Animation()->StepLog();
    ASSERT_FALSE(steps.empty());
    // The animation has to begin with the box that belongs to this pack; its type is worked out
    // from the pack id, as the log stores it as a number.
    EXPECT_EQ(steps.front(), "box " + std::to_string(int(ChestRewardUIAdapter::GetTypeFromID("part_pack_a"))));
    ExpectWalletsAgree();
}

TEST_F(StarRoadTest, ShortStarsAndLocksRefuse) {
    OpenRoad();  // 2 stars
    // Comparing the whole saved text catches any change to the profile, not just to the stars and
    // coins.
    const std::string saved = Zelv::Backend::LocalService::SavedText();
    Free(9)->_button->Press();
    EXPECT_EQ(Tooltip(), "Need 9 stars");
    Premium(3)->HandleButtonClick();  // locked: nothing at all
    EXPECT_TRUE(Premium(3)->IsLocked());
    Frames(2);
    EXPECT_FALSE(RewardWindowShown());
    EXPECT_EQ(Zelv::Backend::LocalService::SavedText(), saved);
    // Leaving the road asks for the interstitial.
    int interstitials = 0;
    // The hook refers to a local counter, so it is removed right after Close, before the counter
    // goes out of scope.
    StarRoadHooks::showInterstitial = [&] { ++interstitials; };
    road->Close();
    StarRoadHooks::showInterstitial = nullptr;
    EXPECT_EQ(interstitials, 1);
}

TEST_F(StarRoadTest, AClaimThatFailsLeavesTheScreenUnblockedAndTheStageOpen) {
    UP().SetMissionStar({{"l1_m2", 4}});
    OpenRoad();
    auto* cell = Free(3);
    // The source is copied and one function replaced, so the cell keeps its other functions and
    // only the request itself fails.
    auto source = cell->Source;
    source.GetStarRoadReward = [](int32_t) -> Zelv::Backend::ProfileAndRewardResponse { throw std::runtime_error("offline"); };
    cell->Source = source;
    cell->HandleButtonClick();
    // The failure comes after the claim has begun, so the input block, the request flag and the
    // button all have to be put back for the stage to be tapped again.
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
    // Written before the event, which carries no data of its own: the road has to find the pass
    // already paid when it handles it.
    engine::Preferences::SetInt(Zelv::Backend::LocalService::KEY_PAY_STAR_PASS, 1);  // what a paid pass sets
    road->HandleEvent(Brantle::Event::EventID::ActiveStarPassSuccess, {});
    EXPECT_EQ(road->_starPassStateText->text, "Activated");
    EXPECT_FALSE(road->_activateStarPassButton->interactable);
    // The animation counts as played as soon as it starts, while the lock is still moving; the
    // cell is unlocked by the end of the two seconds below.
    EXPECT_TRUE(StarRoadWindow::HasAnimationIsPlayed());
    EXPECT_TRUE(Premium(3)->_animatedLock.IsActive());
    Frames(120);
    EXPECT_FALSE(Premium(3)->IsLocked());
    const int crystals = Real(CurrencyTypes::CRYSTALS);
    Premium(3)->_button->Press();
    // No frame is run between the press and this check, so the crystals have to be credited within
    // the press itself.
    EXPECT_EQ(Real(CurrencyTypes::CRYSTALS), crystals + 10);
    // Later openings unlock the column without the animation.
    manager->CloseAllWindows();
    Frames(30);
    OpenRoad();
    EXPECT_FALSE(Premium(3)->_animatedLock.IsActive());
    EXPECT_FALSE(Premium(3)->IsLocked());
}

TEST_F(StarRoadTest, TheOfferShowsItsRowAndPaysOnceAnOpening) {
    OpenRoad();
    road->_activateStarPassButton->Press();
    Frames(2);
    ASSERT_TRUE(popUp->IsActive());
    EXPECT_EQ(popUp->TxtPrice()->text, "￥30");
    // The crossed price is twice the real one: 2 * 30 = 60.
    EXPECT_EQ(popUp->TxtBeforePrice->text, "￥60");
    EXPECT_NE(popUp->TxtExtraCoin->text.find("5 000"), std::string::npos) << popUp->TxtExtraCoin->text;
    EXPECT_NE(popUp->TxtExtraCrystals->text.find("300"), std::string::npos) << popUp->TxtExtraCrystals->text;
    popUp->_uiButtonApply->Press();
    popUp->_uiButtonApply->Press();  // a second tap while the payment runs
    // A single entry for two presses: the second one must be ignored while the first payment has
    // not been answered.
    EXPECT_EQ(payments, (std::vector<std::string>{"30 star_pass 星级通行证 解锁星路高级奖励，并立即获得300水晶和5000金币"}));
    // The answer: the offer closes and the reward window shows the bonus; the road unlocks.
    engine::Preferences::SetInt(Zelv::Backend::LocalService::KEY_PAY_STAR_PASS, 1);
    // Sent through the event centre and not to one window, because the offer and the road both
    // have to react to the same answer.
    Brantle::Event::EventCenter::Instance().Notice(Brantle::Event::EventID::ActiveStarPassSuccess, std::any());
    Frames(2);
    EXPECT_FALSE(popUp->IsActive());
    EXPECT_TRUE(RewardWindowShown());
    EXPECT_FALSE(road->_activateStarPassButton->interactable);
    // Opened again once owned: nothing is paid.
    manager->OpenWindow(UiWindows::PopUpApplyBuyStarPass, std::make_shared<BaseWindowConfig>());
    Frames(2);
    // Called directly, so it is the handler that refuses to pay for an owned pass, whatever state
    // the button is in.
    popUp->OnApplyClick();
    EXPECT_EQ(payments.size(), 1u);
    EXPECT_TRUE(popUp->TxtOwned->GetGameObject()->ActiveSelf());
}

// The same event as a paid pass, but with the offer not opened in this test: it must neither show
// the bonus nor bring the offer up.
TEST_F(StarRoadTest, AnAnswerWhileTheOfferIsClosedOpensNothing) {
    Brantle::Event::EventCenter::Instance().Notice(Brantle::Event::EventID::ActiveStarPassSuccess, std::any());
    Frames(2);
    EXPECT_FALSE(RewardWindowShown());
    EXPECT_FALSE(popUp->GetGameObject()->ActiveSelf());
}

}  // namespace
