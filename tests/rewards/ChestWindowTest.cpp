// The chest window: chests opened one after another with a summary after each (the reward
// window's own summary rule), none from the race results, a window without chests closing instead
// of failing, and the summary's sound variants.
#include "RewardWindowFixture.h"
#include "rewards/ChestWindow.h"

namespace {

using namespace rewardwindow_test;
using Zelv::UI::UIChestAllRewardController;
using Zelv::UI::UIChestWindow;

TEST(ChestSummarySounds, VariantsRiseInThirdsAndTheLastIsThree) {
    const std::vector<std::pair<int, std::vector<int>>> cases = {
        {0, {}}, {1, {3}}, {2, {0, 3}}, {4, {0, 1, 2, 3}}, {5, {0, 0, 1, 2, 3}}, {6, {0, 0, 1, 1, 2, 3}}, {7, {0, 0, 1, 1, 2, 2, 3}}};
    for (const auto& [n, want] : cases) EXPECT_EQ(UIChestAllRewardController::SoundVariants(n), want) << n;
}

class ChestWindowTest : public RewardWindowTest {
protected:
    UIChestWindow* chestWindow = nullptr;
    void SetUp() override {
        RewardWindowTest::SetUp();
        chestWindow = UIChestWindow::Build(canvas);
    }
    static ChestRewardUIAdapter Chest(std::vector<int> coins, std::vector<std::string> parts) {
        ChestRewardUIAdapter c(ChestType::Small);
        for (int n : coins) c.CurrencyRewards.push_back({CurrencyItem(n, CurrencyTypes::COINS), 100});
        for (auto& p : parts) c.PartRewards.emplace_back(p, 1, 0, 0, false);
        return c;
    }
    std::shared_ptr<ChestsRewardWindowConfig> Config(std::vector<ChestRewardUIAdapter> chests,
                                                     Zelv::Flow::UiWindows from = Zelv::Flow::UiWindows::Shop) {
        auto c = std::make_shared<ChestsRewardWindowConfig>();
        for (auto& x : chests) c->RewardedChests.push_back(x);
        c->OpenedFromUIWindow = from;
        return c;
    }
    // Taps until the window closes; the states seen after each tap.
    std::string TapThrough(int most = 40) {
        std::string seen;
        for (int i = 0; i < most && chestWindow->IsActive(); ++i) {
            chestWindow->OnContinueClick();
            Frames(90);
            seen += chestWindow->State() == UIChestWindow::ChestWindowState::AllRewards ? 'S' : 'c';
        }
        return seen;
    }
};

TEST_F(ChestWindowTest, TheSummaryMergesAsTheRewardWindowDoes) {
    auto chest = Chest({50, 30}, {"terra_wheel_basic"});
    chestWindow->_uiChestAllRewardController->SetRewardItems({chest});
    EXPECT_EQ(chestWindow->_uiChestAllRewardController->Models().size(), chest.GetAllRewards(true).size());
    const auto& first = std::get<Zelv::UI::CurrencyUIAdapter>(chestWindow->_uiChestAllRewardController->Models().front());
    EXPECT_EQ(first.CurrencyData.Price, std::get<Zelv::UI::CurrencyUIAdapter>(chest.GetAllRewards(true).front()).CurrencyData.Price);
    EXPECT_GE(first.CurrencyData.Price, 80) << "both coins entries in one";
}

TEST_F(ChestWindowTest, ChestsOneAfterAnotherWithASummaryUnlessFromTheRaceResults) {
    struct Case {
        const char* name;
        Zelv::Flow::UiWindows from;
        bool summary;
    };
    for (const Case& c : {Case{"shop", Zelv::Flow::UiWindows::Shop, true}, Case{"race results", Zelv::Flow::UiWindows::RaceStats, false}}) {
        chestWindow->SetWindowConfig(Config({Chest({40}, {}), Chest({20}, {"battery"})}, c.from));
        chestWindow->Open(true);
        Frames(120);
        const std::string seen = TapThrough();
        EXPECT_FALSE(chestWindow->IsActive()) << c.name << ": closed after the last chest (" << seen << ")";
        EXPECT_EQ(seen.find('S') != std::string::npos, c.summary) << c.name << ": " << seen;
        Frames(60);
    }
}

TEST_F(ChestWindowTest, WithoutChestsTheWindowClosesInsteadOfFailing) {
    for (auto config : {std::shared_ptr<ChestsRewardWindowConfig>{}, Config({})}) {
        chestWindow->SetWindowConfig(config);
        chestWindow->Open(true);
        Frames(30);
        EXPECT_FALSE(chestWindow->GetGameObject()->ActiveSelf());
    }
}

}  // namespace
