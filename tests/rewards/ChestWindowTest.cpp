// The chest window: chests opened one after another with a summary after each (the reward
// window's own summary rule), none from the race results, a window without chests closing instead
// of failing, and the summary's sound variants.
#include "RewardWindowFixture.h"
#include "rewards/ChestWindow.h"
#include "engine/ui/Screen.h"
#include "ui/InterfaceSounds.h"

namespace {

using namespace rewardwindow_test;
using Zelv::UI::UIChestAllRewardController;
using Zelv::UI::UIChestWindow;

// The table fits i * 3 / (n - 1) rounded down for card i of n: with five cards that is 0, 0.75,
// 1.5, 2.25 and 3, hence 0, 0, 1, 2, 3. A single card would divide by zero there, so it stands
// apart and gets 3, and no cards give an empty list.
TEST(ChestSummarySounds, VariantsRiseInThirdsAndTheLastIsThree) {
    const std::vector<std::pair<int, std::vector<int>>> cases = {
        {0, {}}, {1, {3}}, {2, {0, 3}}, {4, {0, 1, 2, 3}}, {5, {0, 0, 1, 2, 3}}, {6, {0, 0, 1, 1, 2, 3}}, {7, {0, 0, 1, 1, 2, 2, 3}}};
    for (const auto& [n, want] : cases) EXPECT_EQ(UIChestAllRewardController::SoundVariants(n), want) << n;
}

// Builds the window anew on the fixture's canvas for each test. The helpers make chests and
// configurations by hand, so no wallet or catalogue price decides what a chest holds.
class ChestWindowTest : public RewardWindowTest {
protected:
    UIChestWindow* chestWindow = nullptr;
    void SetUp() override {
        RewardWindowTest::SetUp();
        chestWindow = UIChestWindow::Build(canvas);
    }
    static ChestRewardUIAdapter Chest(std::vector<int> coins, std::vector<std::string> parts) {
        ChestRewardUIAdapter c(ChestType::Small);
        // Each number becomes an entry of its own, even for the same currency, which leaves the
        // merging to the code under test.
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
        // The limit keeps a window that never closes from hanging the test; the caller then finds
        // it still active and fails.
        for (int i = 0; i < most && chestWindow->IsActive(); ++i) {
            chestWindow->OnContinueClick();
            // The state is read only after the tap has had 90 frames to take effect. Each tap adds
            // one letter, and any state other than AllRewards is written as 'c'.
            Frames(90);
            seen += chestWindow->State() == UIChestWindow::ChestWindowState::AllRewards ? 'S' : 'c';
        }
        return seen;
    }
};

TEST_F(ChestWindowTest, TheSummaryMergesAsTheRewardWindowDoes) {
    // Two coins entries and a part: merged, the coins must come to at least 50 + 30 = 80 on one
    // card.
    auto chest = Chest({50, 30}, {"terra_wheel_basic"});
    chestWindow->_uiChestAllRewardController->SetRewardItems({chest});
    EXPECT_EQ(chestWindow->_uiChestAllRewardController->Models().size(), chest.GetAllRewards(true).size());
    // std::get throws if the first model is not a currency, so this line also checks that the
    // coins come first.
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
    // Both cases open the same two chests; only the window they were opened from differs, so that
    // alone decides whether an 'S' turns up.
    for (const Case& c : {Case{"shop", Zelv::Flow::UiWindows::Shop, true}, Case{"race results", Zelv::Flow::UiWindows::RaceStats, false}}) {
        chestWindow->SetWindowConfig(Config({Chest({40}, {}), Chest({20}, {"battery"})}, c.from));
        chestWindow->Open(true);
        Frames(120);
        const std::string seen = TapThrough();
        EXPECT_FALSE(chestWindow->IsActive()) << c.name << ": closed after the last chest (" << seen << ")";
        EXPECT_EQ(seen.find('S') != std::string::npos, c.summary) << c.name << ": " << seen;
        // The same window is configured again for the next case, so its closing gets time to
        // finish first.
        Frames(60);
    }
}

TEST_F(ChestWindowTest, WithoutChestsTheWindowClosesInsteadOfFailing) {
    // Two ways of having no chests: no configuration at all, and one whose chest list is empty.
    for (auto config : {std::shared_ptr<ChestsRewardWindowConfig>{}, Config({})}) {
        chestWindow->SetWindowConfig(config);
        chestWindow->Open(true);
        Frames(30);
        EXPECT_FALSE(chestWindow->GetGameObject()->ActiveSelf());
    }
}

// The summary's entrance: the header first, then every card filled with its merged reward, each
// with its sound alternative; one card plays alternative 3 only.
TEST_F(ChestWindowTest, TheSummaryEntranceFillsEachCardAndPlaysItsSoundAlternative) {
    auto* summary = chestWindow->_uiChestAllRewardController.Get();
    ASSERT_NE(summary->_rewardHeaderAnimation.Get(), nullptr);
    // The second chest has four entries but three cards, since 50 and 30 coins merge into one.
    // Three cards give the sounds 0, 1 and 3: the middle one is 1 * 3 / 2 rounded down.
    struct Case {
        ChestRewardUIAdapter chest;
        std::vector<int> variants;
    } cases[] = {
        {Chest({40}, {}), {3}},
        {Chest({50, 30}, {"terra_wheel_basic", "battery"}), {0, 1, 3}},
    };
    for (auto& c : cases) {
        // Each pass ends by switching the summary off, so it has to be switched on again before it
        // is filled.
        summary->GetGameObject()->SetActive(true);
        summary->SetRewardItems({c.chest});
        const auto& models = summary->Models();
        // The loops below index the cards and models by the same i, so a wrong count has to stop
        // the test here.
        ASSERT_EQ(models.size(), c.variants.size());
        for (size_t i = 0; i < models.size(); ++i) {
            auto* card = summary->_rewardViews.at(i).Get();
            ASSERT_TRUE(card->GetGameObject()->ActiveSelf());
            ASSERT_TRUE(card->Model().has_value());
            // The variant's index tells only the kind of reward, currency or part, not its amount.
            EXPECT_EQ(card->Model()->index(), models[i].index()) << "card " << i << " shows its own reward";
        }
        // The record of played sounds is shared and keeps growing; without clearing it the second
        // case would also see the first one's 3.
        Zelv::UI::InterfaceSounds::PlayedVariants().clear();
        ASSERT_TRUE(summary->TryPlayRewards());
        Frames(120);
        EXPECT_EQ(Zelv::UI::InterfaceSounds::PlayedVariants(), c.variants);
        for (size_t i = 0; i < models.size(); ++i)
            EXPECT_FLOAT_EQ(summary->_rewardViews[i]->Animator->_containerCanvas->alpha, 1.f) << "card " << i << " came in";
        EXPECT_FALSE(summary->TryPlayRewards()) << "the summary is over";
        summary->GetGameObject()->SetActive(false);
    }
}

TEST_F(ChestWindowTest, CanvasUpIsTheMiddleOfTheTopEdge) {
    // A root overlay canvas covers the screen: its top edge's middle is where later boxes drop from.
    auto* o = engine::GameObject::Create("Overlay");
    o->AddComponent<engine::ui::RectTransform>();
    auto* c = o->AddComponent<engine::ui::Canvas>();
    // On a screen of 1920 by 1080 this would be (960, 1080): y grows upwards, so the top edge lies
    // at the full height.
    const auto up = UIChestWindow::GetCanvasUp(c);
    const auto size = engine::ui::Screen::Size();
    EXPECT_FLOAT_EQ(up.x, size.x / 2);
    EXPECT_FLOAT_EQ(up.y, size.y);
    EXPECT_EQ(UIChestWindow::GetCanvasUp(nullptr).y, 0) << "no canvas: the origin";
    engine::DestroyImmediate(o);
}

}  // namespace
