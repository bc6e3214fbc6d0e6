// The widget layouts of the content build with every reference in place, and the tooltip's one
// shows and fades as it should.
#include "WidgetFixture.h"

#include "engine/kernel/Template.h"
#include "ui/widgets/Layouts.h"
#include "ui/widgets/Tooltip.h"

namespace widgettest {
namespace {

// Builds the top bar, a currency slot, the tip bubble and the tooltip from their layouts, checks
// that their references are set, then drives the bar and the tooltip. Widgets go on the fixture's
// canvas, and a failed build ends the test at an ASSERT before anything is dereferenced. The bar
// gets a state before its currency slots are read, and a later state can change how many there
// are. Whatever moves or fades is read after stepping frames.
class LayoutsTest : public WidgetTest {};

TEST_F(LayoutsTest, ContentLayoutsAreWired) {
    CurrencyTopPanel* bar = BuildTopBar(canvas);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->_canvasGroup.Get() && bar->_background.Get() && bar->_uiCurrencyContainer.Get());
    EXPECT_TRUE(bar->_backButton.Get() && bar->_starRoadButton.Get() && bar->_uiCerrentSettingsImg.Get());
    EXPECT_TRUE(bar->_starsCurrencySlot.Get() && bar->starRoadMark.Get() && bar->_windowNameLabel.Get());
    bar->SetState({});
    ASSERT_EQ(bar->CurrencySlots().size(), 3u) << "keycards, coins and crystals from the one slot of the row";
    for (CurrencySlot* s : bar->CurrencySlots())
        EXPECT_TRUE(s->_currencyIcon.Get() && s->_currencyLabel.Get() && s->_currencySlotAnimation.Get() && s->_tipAnchor.Get());

    CurrencySlot* slot = BuildCurrencySlot(canvas, "Loose");
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->Name(), "Loose");
    EXPECT_TRUE(slot->_uiButtonAddCurrency.Get() && slot->_currencySlotAnimation.Get()->_icon.Get());

    UITip* tip = BuildTipBubble(canvas);
    ASSERT_NE(tip, nullptr);
    // An ASSERT, since with an empty list the loop below would pass without checking a single
    // arrow.
    ASSERT_EQ(tip->_arrowImages.size(), size_t(kTipAnchorCount));
    for (const auto& a : tip->_arrowImages) EXPECT_TRUE(a.Get());
    EXPECT_TRUE(tip->_bodyText.Get() && tip->_layoutElement.Get() && tip->_animation.Get());
}

TEST_F(LayoutsTest, TopBarTitleClearsTheCurrencyRowAndTheRaceKeepsTheAddButtonsOff) {
    CurrencyTopPanel* bar = BuildTopBar(canvas);
    ASSERT_NE(bar, nullptr);
    TopPanel::State titled;
    titled.ShowBackButton = true;
    titled.WindowTitle = "SETTINGS";
    bar->SetState(titled);
    Frames(20);  // the row's slide ends, the layout settles
    const auto title = bar->_windowNameLabel->GetComponent<eui::RectTransform>()->WorldBounds();
    ASSERT_EQ(bar->CurrencySlots().size(), 3u);
    for (CurrencySlot* s : bar->CurrencySlots())
        EXPECT_TRUE(eui::Rect::Intersect(title, s->ViewContainer()->WorldBounds()).Empty())
            << engine::EnumName(s->CurrencyType) << " lies under the title at 1280x720";

    // the flow's switch reaches the add buttons, and states shown meanwhile keep them off
    auto addable = [bar] {
        // The slot list is read anew on each call, so the count follows states that add or drop
        // slots. An interactable button adds 1.
        int n = 0;
        for (CurrencySlot* s : bar->CurrencySlots()) n += s->_uiButtonAddCurrency->IsInteractable();
        return n;
    };
    EXPECT_EQ(addable(), 3);
    // Calling through the base class checks that the switch made there reaches the currency bar's
    // own buttons.
    TopPanel* asFlowSeesIt = bar;
    asFlowSeesIt->SetButtonsActive(false);
    EXPECT_EQ(addable(), 0);
    TopPanel::State coins;
    coins.CurrenciesToShow = std::vector<std::string>{"COINS", "CRYSTALS"};
    bar->SetState(coins);
    EXPECT_EQ(addable(), 0);
    // The state set while the switch was off left two slots, so switching on gives 2 and not the
    // earlier 3.
    asFlowSeesIt->SetButtonsActive(true);
    EXPECT_EQ(addable(), 2);
}

TEST_F(LayoutsTest, ContentTooltipShowsAndFades) {
    GameObject* o = engine::InstantiateTemplate("Assets/UI/Tooltip.prefab", canvas);
    ASSERT_NE(o, nullptr);
    auto* tooltip = o->GetComponent<TooltipUI>();
    ASSERT_TRUE(tooltip && tooltip->_uiTextTooltip.Get() && tooltip->_uiImageShadow.Get());
    tooltip->Show("Not enough crystals");
    EXPECT_TRUE(o->ActiveSelf());
    EXPECT_EQ(tooltip->_uiTextTooltip.Get()->text, "Not enough crystals");
    // 60 frames are 1 s, well before the fade has taken hold; with the 90 below the total is 2.5
    // s.
    Frames(60);
    EXPECT_GT(tooltip->_uiTextTooltip.Get()->color.a, 0.9f) << "the text holds while it rises";
    Frames(90);  // past the rise and the fade (2.3 s)
    EXPECT_LT(tooltip->_uiTextTooltip.Get()->color.a, 0.05f);
}

}  // namespace
}  // namespace widgettest
