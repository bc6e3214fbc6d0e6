// The counting text with its ticks, and the card progress bar's states.
#include "WidgetFixture.h"

#include <algorithm>
#include <cmath>

#include "core/toolkit/TextPresets.h"
#include "ui/widgets/CountingText.h"
#include "ui/widgets/Layouts.h"

namespace widgettest {
namespace {

class CountingTextTest : public WidgetTest {
protected:
    void TearDown() override {
        // The hook is static and holds a lambda that refers to a local counter of the test, so it
        // is cleared before anything else can call it.
        TextFieldAnimationUI::PlayScoreTick = nullptr;
        WidgetTest::TearDown();
    }
};

TEST_F(CountingTextTest, CountsAndTicks) {
    struct Case {
        long long start;
        float adding;
        std::vector<std::string> shownInOrder;  // distinct texts, in the order they appear
        int ticks;
    };
    // Adding 100 gives 4 ticks, not 100, so large counts do not tick once per unit. That row
    // leaves its texts empty because the numbers jump between frames; its last text is still
    // checked.
    const Case cases[] = {
        {10, 0, {"x10"}, 0},
        {10, -2.5f, {"x10", "x9", "x8"}, 2},  // a fractional count ticks as its whole part
        {5, 3, {"x5", "x6", "x7", "x8"}, 3},
        {0, 100, {}, 4},
    };
    for (const Case& c : cases) {
        auto* o = Node(canvas, "Count");
        auto* counter = o->AddComponent<TextFieldAnimationUI>();
        counter->_uiTargetText = Label(o, "Text");
        int ticks = 0;
        TextFieldAnimationUI::PlayScoreTick = [&] { ++ticks; };
        auto params = std::make_shared<std::vector<CoreToolkit::FormatArg>>(std::vector<CoreToolkit::FormatArg>{c.start});
        auto count = counter->AnimateText("x{0}", c.adding, params);
        // The cast drops the fraction towards zero, so -2.5 asks for the sound of -2, in step with
        // the two changes of text.
        auto audio = counter->PlayAnimateTextAudio(int(c.adding));
        count.Play();
        audio.Play();
        // Taken before any frame has run: the starting number must already be on show once Play
        // returns.
        std::vector<std::string> seen{counter->_uiTargetText.Get()->text};
        // 40 frames are about 0.67 s, by which time the count must be over. Looking after each
        // frame keeps a short-lived number such as x9 from being missed.
        for (int i = 0; i < 40; ++i) {
            Frames(1);
            if (seen.back() != counter->_uiTargetText.Get()->text) seen.push_back(counter->_uiTargetText.Get()->text);
        }
        if (!c.shownInOrder.empty()) { EXPECT_EQ(seen, c.shownInOrder) << c.start << " by " << c.adding; }
        // trunc and not floor: 10 with -2.5 ends at 10 - 2 = 8, where floor would give 7.
        EXPECT_EQ(seen.back(), "x" + std::to_string(c.start + (long long)std::trunc(c.adding)));
        EXPECT_EQ(ticks, c.ticks) << c.start << " by " << c.adding;
    }
}

class CardSliderTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // The expected texts come from these patterns: 3 of 12 through "{0}/{1}" reads "3/12", and
        // "Your {0}" filled with "parts" makes the header "Your parts".
        const std::string texts =
            R"({"progress_format":"{0}/{1}","max":"MAX","reward_upgrade_available":"UPGRADE!","reward_your_currency":"Your {0}","parts":"parts"})";
        Zelv::Presets::TextPresets::ApplyLocalization(texts, texts);
    }
    void TearDown() override {
        // The texts are shared by the whole process, so they are cleared for the tests that
        // follow.
        Zelv::Presets::TextPresets::Clear();
        WidgetTest::TearDown();
    }
};

TEST_F(CardSliderTest, StatesTable) {
    using Zelv::Data::RarityType;
    struct Case {
        const char* what;
        bool shop, defaultHeader;
        int current, max;
        RarityType rarity;
        std::string text;
        float fill;
        bool full, shineOn, headerOn, cardShown, arrowShown;
        std::string header, card;
        float red;  // the fill colour's red, telling default, full and maximum apart
    };
    // The fill is current over max, held at 1: 3 of 12 gives 0.25, while 15 of 12 gives 1 although
    // the text still says "15/12". A max of -1 stands for the maximum level: the bar is filled and
    // reads MAX, but IsFull is false and the shine stays off, so a fill of 1 alone does not mean
    // full.
    const Case cases[] = {
        {"part way", false, false, 3, 12, RarityType::Rare, "3/12", 0.25f, false, false, false, true, true, "", "Cards/card_rare", 0.24f},
        {"full", false, false, 12, 12, RarityType::Epic, "12/12", 1, true, true, true, true, true, "UPGRADE!", "Cards/card_epic", 0.30f},
        {"over full", false, false, 15, 12, RarityType::Common, "15/12", 1, true, true, true, true, true, "UPGRADE!", "Cards/card_common", 0.30f},
        {"maximum level", false, true, 7, -1, RarityType::Common, "MAX", 1, false, false, true, true, true, "Your parts", "Cards/card_common", 0.97f},
        {"legendary uses the common card", false, false, 1, 4, RarityType::Legendary, "1/4", 0.25f, false, false, false, true, true, "", "Cards/card_common", 0.24f},
        {"shop look, full: no card, no arrow", true, false, 4, 4, RarityType::Rare, "4/4", 1, true, true, true, false, false, "UPGRADE!", "Cards/card_rare", 0.30f},
    };
    for (const Case& c : cases) {
        CardSliderAnimationUI* bar = BuildCardSlider(canvas, c.what);
        bar->_isShop = c.shop;
        bar->_showDefaultHeader = c.defaultHeader;
        bar->SetValue(c.current, c.max, c.rarity);
        Frames(2);
        EXPECT_EQ(bar->_uiTextUserProgress.Get()->text, c.text) << c.what;
        EXPECT_NEAR(bar->_uiTargetSlider.Get()->NormalizedValue(), c.fill, 1e-5) << c.what;
        EXPECT_EQ(bar->IsFull(), c.full) << c.what;
        EXPECT_EQ(bar->_runningShineAnimation.Get()->GetGameObject()->ActiveSelf(), c.shineOn) << c.what;
        EXPECT_EQ(bar->_uiTextUpgradeAvailable.Get()->GetGameObject()->ActiveSelf(), c.headerOn) << c.what;
        // A hidden header may hold any text, so it is compared only when it shows.
        if (c.headerOn) { EXPECT_EQ(bar->_uiTextUpgradeAvailable.Get()->text, c.header) << c.what; }
        EXPECT_EQ(bar->_uiImageCard.Get()->GetGameObject()->ActiveSelf(), c.cardShown) << c.what;
        EXPECT_EQ(bar->_upgradeArrowAnimation.Get()->GetGameObject()->ActiveSelf(), c.arrowShown) << c.what;
        // The sprite is compared even when the card is hidden: the shop look switches the object
        // off but still gives it the card of the rarity.
        EXPECT_EQ(bar->_uiImageCard.Get()->sprite, c.card) << c.what;
        EXPECT_NEAR(bar->_uiImageSliderFill.Get()->color.r, c.red, 1e-5) << c.what;
    }
}

TEST_F(CardSliderTest, AnimatedChanges) {
    struct Case {
        const char* what;
        int from, adding, max;
        // The probe catches the bar on its way or just settled, and the end values are read two
        // seconds later. Dropping 10 from 12 of 10 is probed twice: after 0.05 s the number is
        // still near 12, so the fill is 1, and after 2 s it is 2, so the fill is 0.2.
        double probeAt;       // seconds after the start
        float fillAtProbe;    // the bar's fill then
        bool fullAtProbe;
        std::string textAtEnd;
        bool fullAtEnd;
    };
    const Case cases[] = {
        // 8 + 7 of 10: the fill to 10 takes 2/7 of the time, then the bar bumps, turns full, counts on.
        {"crossing the maximum", 8, 7, 10, 0.25, 1, true, "15/10", true},
        {"below the maximum", 2, 3, 10, 0.6, 0.5f, false, "5/10", false},
        {"a decrease below the maximum", 8, -5, 10, 2, 0.3f, false, "3/10", false},
        // A decrease from above the maximum ends below it: the full look goes.
        {"a decrease from full", 12, -10, 10, 2, 0.2f, false, "2/10", false},
        // ...on the full road: the full look stays on while the bar counts down from its top.
        {"a decrease from full starts full", 12, -10, 10, 0.05, 1, true, "2/10", false},
        // A zero addition below the maximum only shows the value.
        {"nothing added", 4, 0, 10, 0.1, 0.4f, false, "4/10", false},
    };
    for (const Case& c : cases) {
        CardSliderAnimationUI* bar = BuildCardSlider(canvas, c.what);
        // Puts the bar in its starting state first, so that the rows starting at 12 of 10 really
        // begin with the full look on.
        bar->SetValue(c.from, c.max);
        bar->SetAnimatedValue(c.from, c.adding, c.max).Play();
        // Adding 0.5 before the cast rounds to the nearest frame: 0.05 s gives 3.5, cut to 3, and
        // a product that lands just under 3 still gives 3.
        Frames(int(c.probeAt * 60 + 0.5));
        EXPECT_NEAR(bar->_uiTargetSlider.Get()->NormalizedValue(), c.fillAtProbe, 0.02) << c.what;
        // While the bar moves, either IsFull or a running shine counts as the full look; a row
        // expecting false needs both to be off. At the end the two are checked separately and must
        // agree.
        EXPECT_EQ(bar->IsFull() || bar->_runningShineAnimation.Get()->GetGameObject()->ActiveSelf(), c.fullAtProbe) << c.what;
        Frames(120);
        EXPECT_EQ(bar->_uiTextUserProgress.Get()->text, c.textAtEnd) << c.what;
        EXPECT_EQ(bar->IsFull(), c.fullAtEnd) << c.what;
        EXPECT_EQ(bar->_runningShineAnimation.Get()->GetGameObject()->ActiveSelf(), c.fullAtEnd) << c.what;
    }
}

TEST_F(CardSliderTest, LeavingTheFullStateStopsItsLoops) {
    CardSliderAnimationUI* bar = BuildCardSlider(canvas);
    bar->SetValue(5, 5);
    // Lets the full look's loops get going, so that there is movement to stop.
    Frames(10);
    auto* arrow = eui::RectOf(bar->_upgradeArrowAnimation.Get()->GetGameObject());
    bar->SetValue(1, 5);
    // The height is read after SetValue, so the arrow may be put back to its resting place by that
    // call; what must not happen is any movement in the 20 frames after it.
    const float y = arrow->anchoredPosition.y;
    Frames(20);
    EXPECT_FLOAT_EQ(arrow->anchoredPosition.y, y);
    EXPECT_FALSE(bar->_runningShineAnimation.Get()->GetGameObject()->ActiveSelf());
}

}  // namespace
}  // namespace widgettest

#include "ui/ViewUI.h"
#include "ui/widgets/Tooltip.h"

namespace widgettest {
namespace {

TEST_F(WidgetTest, TooltipRisesFadesAndRestarts) {
    struct Case {
        bool shadow;
        double at;
        // The rise is even, 18 units in 1.5 s: 6 after 0.5 s, 12 after 1 s, and still 18 at 1.9 s.
        // The text fades evenly over 0.8 s: without a shadow 1 - 0.5/0.8 = 0.375 at 0.5 s; with
        // one the fade begins at 1.5 s, so at 1.9 s it is 1 - 0.4/0.8 = 0.5.
        float rise, scale, textAlpha;
    };
    // Without a shadow the fade starts at once; with one it waits for the 1.5 s rise.
    const Case cases[] = {
        {false, 0.5, 6, 1, 0.375f}, {false, 1.0, 12, 1, 0}, {true, 1.0, 12, 1, 1}, {true, 1.9, 18, 1, 0.5f},
    };
    for (const Case& c : cases) {
        auto* o = Node(canvas, "Tooltip", {0, 100}, {300, 40});
        auto* tip = o->AddComponent<TooltipUI>();
        tip->_uiTextTooltip = Label(o, "Text");
        // Having a shadow image is what selects the later fade, so it is attached before Show.
        if (c.shadow) tip->_uiImageShadow = Node(o, "Shadow")->AddComponent<eui::Image>();
        tip->Show("Not enough cards", Vector2{400, 300});
        // The place passed to Show replaces the one the node was made with, and the rise is
        // measured from there.
        const float y0 = eui::RectOf(o)->Position().y;
        EXPECT_FLOAT_EQ(y0, 300);
        Frames(int(c.at * 60 + 0.5));
        EXPECT_NEAR(eui::RectOf(o)->Position().y - y0, c.rise, 0.3) << c.at;
        EXPECT_FLOAT_EQ(o->GetTransform()->LocalScale().x, c.scale) << c.at;
        EXPECT_NEAR(tip->_uiTextTooltip.Get()->color.a, c.textAlpha, 0.03) << c.at;
        // A second show starts over from its colours and the given place.
        tip->Show("Again");
        EXPECT_FLOAT_EQ(tip->_uiTextTooltip.Get()->color.a, 1);
        // Show begins at scale 0 and the tooltip then grows to 1, so right after the call it is
        // active but has no size yet.
        EXPECT_FLOAT_EQ(o->GetTransform()->LocalScale().x, 0);
        // Showing a tooltip must leave this hook set; the ASSERT stops the test before an empty
        // hook could be called.
        ASSERT_TRUE(ViewHooks::closeTooltip);
        ViewHooks::closeTooltip();
        EXPECT_FALSE(o->ActiveSelf());
        // Removed at once, so that the next row begins without this tooltip on the canvas.
        engine::DestroyImmediate(o);
    }
}

// Once shown, the tooltip's shadow canvas sorts on the text canvas's layer, just below it, and the
// tooltip rises by its own distance.
TEST_F(WidgetTest, TooltipShadowSortsJustBelowItsTextAndRisesItsDistance) {
    auto* o = Node(canvas, "Tooltip", {0, 100}, {300, 40});
    auto* main = o->AddComponent<eui::Canvas>();
    main->overrideSorting = true, main->sortingLayerName = "UI", main->sortingOrder = 12;
    auto* shadowObject = Node(o, "Shadow");
    auto* shadowCanvas = shadowObject->AddComponent<eui::Canvas>();
    // The shadow's layer and order are left at their defaults, so the values found later can only
    // have come from the tooltip.
    shadowCanvas->overrideSorting = true;
    auto* tip = o->AddComponent<TooltipUI>();
    tip->_uiTextTooltip = Label(o, "Text");
    tip->_uiImageShadow = shadowObject->AddComponent<eui::Image>();
    tip->_mainCanvas = main, tip->_shadowCanvas = shadowCanvas;
    tip->_anchoredPosYMovingDistance = 40;
    tip->Show("Not enough cards", Vector2{400, 300});
    // Code that reads the order straight after Show still gets the old value; one frame has to
    // pass before it becomes 12 - 1 = 11.
    EXPECT_EQ(shadowCanvas->sortingOrder, 0) << "sorted at the end of the frame";
    Frames(1);
    EXPECT_EQ(shadowCanvas->sortingLayerName, "UI");
    EXPECT_EQ(shadowCanvas->sortingOrder, 11);
    // With the frame before, this is about 1.68 s, past the 1.5 s rise, so the tooltip stands at
    // its full distance: 300 + 40 = 340.
    Frames(100);
    EXPECT_NEAR(eui::RectOf(o)->Position().y, 340, 0.3);
}

// The scale-and-rotate bump: swell, tilt the short way, turn back, settle; each step 0.15 s.
TEST_F(WidgetTest, ScaleAndRotateBumpSwellsTiltsAndSettles) {
    auto* o = Node(canvas, "Glow", {0, 0}, {100, 100});
    auto* bump = o->AddComponent<ScaleAndRotateBumpAnimationUI>();
    bump->_uiContainerToScale = eui::RectOf(o);
    engine::Transform* t = o->GetTransform();
    // A start away from zero makes the direction matter: from 30 to -45 is 75 degrees through 0,
    // but 285 the other way round.
    t->SetLocalEulerAngles({0, 0, 30});
    // Brings the angle into -180..180, since the same tilt may be reported as 315 or -45. Without
    // this the lowest and highest angles would mean nothing.
    auto angle = [t] {
        float z = std::fmod(t->LocalEulerAngles().z, 360.f);
        return z > 180 ? z - 360 : z < -180 ? z + 360 : z;
    };
    bump->Play();
    // The starting values lie outside what angle() can return, so the first frame replaces both.
    float low = 360, high = -360, top = 0;
    // Four steps of 0.15 s take 0.6 s; 50 frames are about 0.83 s, enough to see the bump settle.
    for (int i = 0; i < 50; ++i) {
        Frames(1);
        low = std::min(low, angle()), high = std::max(high, angle()), top = std::max(top, t->LocalScale().x);
    }
    EXPECT_NEAR(top, 1.2f, 0.01f);
    EXPECT_NEAR(low, -45, 2) << "tilted to -45";
    EXPECT_LE(high, 30.5f) << "from 30 the short way, through 0";
    // It settles upright at 0, not at the 30 degrees it started from, so a tilt set beforehand is
    // lost after a bump.
    EXPECT_NEAR(angle(), 0, 0.5f);
    EXPECT_NEAR(t->LocalScale().x, 1.f, 0.01f);
}

}  // namespace
}  // namespace widgettest
