// Golden images (software renderer) of the results window at the end of its presentation: a
// three-star first win with its rewards, and a loss for an empty battery with its tip.
#include "RaceStatsWindowFixture.h"

#include "engine/content/TextResources.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"
#include "engine/window/Display.h"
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
        engine::DisplayOptions d;
        d.backend = engine::DisplayBackend::Surface;
        d.width = 1280, d.height = 720;
        std::string error;
        display = engine::Display::Open(d, &error);
        ASSERT_TRUE(display) << error;
        engine::render::RenderSystem::SetRenderer(&display->GetRenderer());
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
        engine::render::RenderSystem::SetRenderer(nullptr);
        display.reset();
    }
    engine::Image Draw() {
        auto& r = display->GetRenderer();
        r.Clear(engine::Color::Hex(0x5DA9E9));
        engine::ui::UiSystem::DrawAll(r);
        auto image = r.ReadPixels();
        EXPECT_TRUE(image);
        return image ? *image : engine::Image();
    }
    std::unique_ptr<engine::Display> display;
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
