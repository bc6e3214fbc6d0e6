// Golden images (software renderer) of the results window at the end of its presentation: a
// three-star first win with its rewards, and a loss for an empty battery with its tip.
#include "RaceStatsWindowFixture.h"

#include "engine/content/TextResources.h"
#include "tests/ui/WidgetTestSupport.h"
#include "ui/widgets/Layouts.h"

namespace {

using namespace racestats_test;
using uitest::ExpectGolden;

// The shipped language.
std::string Texts() {
    auto text = engine::content::LoadTextResource("Config/ChineseSimplified");
    EXPECT_TRUE(text);
    return text.value_or("{}");
}

class RaceStatsGoldenTest : public RaceStatsWindowTest {
protected:
    void SetUp() override {
        screen.Open();
        RaceStatsWindowTest::SetUp();
        engine::ui::UiSystem::Install();
        const std::string texts = Texts();
        TextPresets::ApplyLocalization(texts, texts);
        bar = BuildTopBar(canvas);
    }
    void TearDown() override {
        RaceStatsWindowTest::TearDown();
        engine::ui::UiSystem::Uninstall();
        TextPresets::Clear();
        screen.Close();
    }
    engine::Image Draw() { return screen.Draw(); }
    uitest::SoftwareScreen screen;
    CurrencyTopPanel* bar = nullptr;
};

TEST_F(RaceStatsGoldenTest, AfterAThreeStarFirstWin) {
    Wallet(41, 2350, 4);
    Credit(CurrencyTypes::COINS, 10);
    Credit(CurrencyTypes::KEYCARDS, 2);
    bar->SetState(window->TopPanelState());
    Open(Record(RaceEndReason::Finish, 0, 3, 10, false));
    RunUntilCompleted();
    ExpectGolden(Draw(), "results_win");
}

TEST_F(RaceStatsGoldenTest, AfterALossForAnEmptyBattery) {
    Wallet(41, 2350, 4);
    Credit(CurrencyTypes::COINS, 6);
    bar->SetState(window->TopPanelState());
    auto record = Record(RaceEndReason::FuelEmpty, 3, 0, 6, true);
    Open(record);
    RunUntilCompleted();
    ExpectGolden(Draw(), "results_loss");
}

}  // namespace
