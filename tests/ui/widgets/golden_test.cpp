// Golden images (software renderer): the top bar with its currency row, a tip bubble at each arrow
// position, and a card progress bar in its full state.
#include "WidgetFixture.h"

#include "core/toolkit/TextPresets.h"
#include "tests/ui/WidgetTestSupport.h"
#include "ui/widgets/Layouts.h"

#include <filesystem>

namespace widgettest {
namespace {

using Zelv::GameCurrency::Currency;
using Zelv::GameCurrency::CurrencyManager;

using uitest::ExpectGolden;

// Draws whole widgets with the software renderer and compares them with stored images. Each test
// fixes its balances or values, steps an exact number of frames and draws once, so changing a
// frame count can change the picture. The screen is opened before the base fixture and closed
// last, so that it is there for as long as the widgets and the UI system are. The texts are fixed
// here, which keeps the images independent of the game's own text file.
class WidgetGoldenTest : public WidgetTest {
protected:
    void SetUp() override {
        screen.Open();
        WidgetTest::SetUp();
        eui::UiSystem::Install();
        const std::string texts =
            R"({"reward_upgrade_available":"UPGRADE AVAILABLE","progress_format":"{0}/{1}","bubble_title":"Crystals"})";
        Zelv::Presets::TextPresets::ApplyLocalization(texts, texts);
    }
    void TearDown() override {
        WidgetTest::TearDown();
        eui::UiSystem::Uninstall();
        Zelv::Presets::TextPresets::Clear();
        screen.Close();
    }
    engine::Image Draw() { return screen.Draw(); }
    uitest::SoftwareScreen screen;
};

TEST_F(WidgetGoldenTest, TopBarWithItsCurrencyRow) {
    // The balances are in place before the bar is built, so the row has its final numbers from the
    // start and no count is caught in the picture.
    CurrencyManager::GetCurrency(CurrencyTypes::KEYCARDS).SetBalance(12, true);
    CurrencyManager::GetCurrency(CurrencyTypes::COINS).SetBalance(48250, true);
    CurrencyManager::GetCurrency(CurrencyTypes::CRYSTALS).SetBalance(375, true);
    CurrencyManager::GetCurrency(CurrencyTypes::STARS).SetBalance(64, true);
    CurrencyTopPanel* bar = BuildTopBar(canvas);
    TopPanel::State s;
    s.ShowBackButton = true;
    s.ShowStarRoadButton = true;
    s.ShowSettingsButton = true;
    bar->SetState(s);
    Frames(30);
    // A missing slot is reported as a wrong count here, which is easier to read than a differing
    // image.
    EXPECT_EQ(bar->CurrencySlots().size(), 4u);
    ExpectGolden(Draw(), "top_bar_currency_row");
}

TEST_F(WidgetGoldenTest, StarSlotMidAnimationWithItsShine) {
    // A stage of ten units makes the gain of three stars cover three tenths of the bar.
    CurrencySlot::StarBarStageHook = [] { return std::pair<int, int>{10, 20}; };
    Currency& stars = CurrencyManager::GetCurrency(CurrencyTypes::STARS);
    stars.SetBalance(13, true);
    CurrencyTopPanel* bar = BuildTopBar(canvas);
    TopPanel::State s;
    s.ShowStarRoadButton = true;
    bar->SetState(s);
    Frames(30);
    // Three stars fly in: the icon has swollen and snapped back, the gain is lit on the bar.
    stars.SetBalance(16, false);
    stars.IncrementVisualBalance(3);
    Frames(9);
    // The hook is static, so it is removed before the comparison and does not reach the tests that
    // follow.
    CurrencySlot::StarBarStageHook = nullptr;
    ExpectGolden(Draw(), "top_bar_star_slot_shine");
}

TEST_F(WidgetGoldenTest, TipBubbleAtEachAnchor) {
    auto* mo = GameObject::Create("Tips", canvas);
    // The manager stays inactive until its prefab is assigned, so it never becomes active without
    // one.
    mo->SetActive(false);
    mo->AddComponent<eui::RectTransform>()->Stretch();
    auto* manager = mo->AddComponent<TipManager>();
    manager->_prefab = BuildTipBubble(mo);
    mo->SetActive(true);
    // Four columns by three rows, each bubble centred in its cell; a dot marks each target.
    for (int i = 0; i < kTipAnchorCount; ++i) {
        // Cells are 320 by 240 and fill the 1280 by 720 canvas. Index 6 gives column 2 and row 1,
        // with its centre at 800, 360.
        const Vector2 cell{160.f + float(i % 4) * 320.f, 600.f - float(i / 4) * 240.f};
        const TipAnchor anchor = static_cast<TipAnchor>(i);
        TipOptions o;
        o.Anchor = anchor;
        o.BodyWidth = 200;
        // The names are indexed by the anchor's number, so they must keep the order of TipAnchor.
        static const char* const names[kTipAnchorCount] = {"Up left", "Up", "Up right", "Right upper", "Right", "Right lower",
                                                           "Down right", "Down", "Down left", "Left lower", "Left", "Left upper"};
        o.BodyText = names[i];
        o.Position = cell;
        // A tip is placed by its arrow, so where its centre falls depends on the anchor. This
        // first bubble is opened only to measure the way from centre to arrow tip, after 40 frames
        // to settle; the second is aimed that far off the cell centre, which puts the bubble
        // itself in the middle.
        auto probe = manager->OpenTip(o);
        Frames(40);
        const Vector2 arrowFromCentre = probe->Tip()->ArrowTipPosition() - eui::RectOf(probe->Tip()->GetGameObject())->Position();
        probe->Close(true);
        o.Position = cell + arrowFromCentre;
        manager->OpenTip(o);
        // Node positions count from the canvas centre while tip positions count from its corner,
        // hence the 640, 360 taken off.
        auto* dot = Node(canvas, "Target", o.Position - Vector2{640, 360}, {12, 12});
        dot->AddComponent<eui::Image>()->color = {0.91f, 0.33f, 0.31f, 1};
    }
    Frames(40);
    ExpectGolden(Draw(), "tip_bubble_anchors");
}

TEST_F(WidgetGoldenTest, CardProgressBarFull) {
    CardSliderAnimationUI* bar = BuildCardSlider(canvas);
    bar->SetValue(20, 20, Zelv::Data::RarityType::Epic);
    // Full is reported at once after SetValue; the frames after it are for the picture alone.
    EXPECT_TRUE(bar->IsFull());
    Frames(45);
    ExpectGolden(Draw(), "card_slider_full");
}

}  // namespace
}  // namespace widgettest
