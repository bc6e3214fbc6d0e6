// The results and reward windows installed into the interface open through the window manager
// with their records, and the reward window hands the top bar back when it closes.
#include "RaceStatsWindowFixture.h"

#include "rewards/RewardWindow.h"
#include "screens/ResultWindows.h"
#include "core/flow/FlowServices.h"
#include "engine/services/Preferences.h"
#include "progression/consent/ConsentWindows.h"
#include "ui/FlowBridge.h"
#include "ui/UIManager.h"

namespace {

using namespace racestats_test;

// Builds just enough of an interface by hand for a window manager to work: a root object, an
// overlay canvas holding a stretched "Windows" object, and a top panel, with the manager's fields
// wired directly.
class ResultWindowsTest : public RaceStatsWindowTest {
protected:
    void SetUp() override {
        RaceStatsWindowTest::SetUp();
        auto* root = engine::GameObject::Create("Interface");
        auto* overlay = uitest::MakeCanvas();
        overlay->SetParent(root, false);
        engine::GameObject::Create("Windows", overlay)->AddComponent<engine::ui::RectTransform>()->Stretch();
        manager = root->AddComponent<UIManager>();
        manager->_parentCanvas = overlay->GetComponent<engine::ui::Canvas>();
        manager->_rootRaycaster = overlay->GetComponent<engine::ui::GraphicRaycaster>();
        manager->_topPanel = engine::GameObject::Create("TopPanel", root)->AddComponent<TopPanel>();
    }
    UIManager* manager = nullptr;
};

TEST_F(ResultWindowsTest, TheRaceEndAndTheRewardFlowsOpenTheirWindowsThroughTheManager) {
    // A null manager is refused with false, and the real install that follows still succeeds.
    EXPECT_FALSE(InstallResultWindows(nullptr));
    ASSERT_TRUE(InstallResultWindows(manager));
    auto* results = dynamic_cast<RaceStatsWindow*>(manager->GetWindowByType(Zelv::Flow::UiWindows::RaceStats));
    auto* rewards = dynamic_cast<Windows::UIRewardWindow*>(manager->GetWindowByType(Zelv::Flow::UiWindows::RewardWindow));
    ASSERT_TRUE(results && rewards);
    EXPECT_EQ(manager->FinishWindowController(), results);

    Wallet(0, 0, 0);
    manager->OpenWindow(Zelv::Flow::UiWindows::RaceStats, Record(RaceEndReason::FuelEmpty, 0, 0, 0, false));
    Frames(2);
    EXPECT_EQ(manager->CurrentWindow(), results);
    EXPECT_TRUE(results->GetGameObject()->ActiveSelf());
    EXPECT_TRUE(manager->GetTopPanel()->CurrentState().ShowStarRoadProgressOnly);

    // The coins go from 100 to 140 before the reward window opens, the same pair the chest data
    // carries, so the last check can expect the bar to stand at 140.
    CurrencyManager::SetCurrency(CurrencyItem(100, CurrencyTypes::COINS), true);
    CurrencyManager::GetCurrency(CurrencyTypes::COINS).SetBalance(140, false);
    auto config = std::make_shared<RewardWindowConfig>();
    config->SetCurrencyChestData(CurrencyTypes::COINS, 100, 140);
    manager->OpenWindow(Zelv::Flow::UiWindows::RewardWindow, config);
    Frames(2);
    EXPECT_EQ(manager->CurrentWindow(), rewards);
    // The currency list is present but empty: the reward window asks the bar for no currencies,
    // which replaces the state the results window had set.
    EXPECT_TRUE(manager->GetTopPanel()->CurrentState().CurrenciesToShow->empty());
    // Closing takes some frames. After it the results window, opened first and never closed, is
    // current again.
    rewards->OnBackButton();
    Frames(30);
    EXPECT_EQ(manager->CurrentWindow(), results);
    EXPECT_EQ(CurrencyManager::GetCurrency(CurrencyTypes::COINS).BarBalance(), 140);
}

// The race mode asks the flow's window manager; the installed interface opens the results window
// with the record it was handed.
TEST_F(RaceStatsWindowTest, TheRaceEndOpensTheResultsWindowThroughTheFlow) {
    // The preferences are held in memory and opened before anything else; the end of the test
    // undoes the setup in reverse, closing them last.
    engine::Preferences::OpenInMemory();
    Zelv::Flow::ResetServices();
    RegisterConsentWindows();
    auto* root = InstallInterface();
    ASSERT_NE(root, nullptr);
    auto* ui = root->GetComponentInChildren<UIManager>(true);
    ASSERT_TRUE(InstallResultWindows(ui));
    Wallet(0, 0, 0);
    auto record = Record(RaceEndReason::PilotDown, 0, 0, 0, false);
    // The call goes through the flow's services and not through the manager found above, so it
    // passes only if the installed interface has connected the two.
    Zelv::Flow::Services().windows->OpenWindowWithConfig(Zelv::Flow::UiWindows::RaceStats, record);
    Frames(2);
    auto* results = dynamic_cast<RaceStatsWindow*>(ui->CurrentWindow());
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->Config(), record);
    UninstallInterface();
    Zelv::Flow::ResetServices();
    engine::Preferences::Close(false);
}

}  // namespace
