// The shop item's styles and highlight, the label's light sweep, the new flag and the button shine.
#include "WidgetFixture.h"

#include "core/toolkit/TextPresets.h"
#include "engine/kernel/Transform.h"
#include "ui/widgets/ShopLook.h"

namespace widgettest {
namespace {

// Checks the shop item's styling and its animation, the light sweeping over its label, the flag
// that pops in after a wait, and the shine that keeps crossing a button. Item() builds a wired
// item, whose background style and label are set before its sequence is played; playing it bursts
// the particles and runs the label's sweep. The flag and the shine start on activation instead, so
// they are built on inactive objects and then switched on. Positions and scales are read after
// stepping a chosen number of frames.
class ShopLookTest : public WidgetTest {
protected:
    // Each call builds a new item and points label and particles at its parts, so they refer to
    // the latest item only. Both images start at 10 by 10, the size that remains when a style
    // index lies outside the table.
    ShopItemUIAnimation* Item() {
        auto* o = Node(canvas, "Item", {0, 0}, {300, 300});
        auto* item = o->AddComponent<ShopItemUIAnimation>();
        item->_imageBackground = Node(o, "Main", {0, 0}, {10, 10})->AddComponent<eui::Image>();
        item->_imageShineBackground = Node(o, "Shine", {0, 0}, {10, 10})->AddComponent<eui::Image>();
        // Two styles, each with a size and colour for the main image, the same for the shine, and
        // the number of particles to burst: 0 for the first, 6 for the second.
        item->_imageColorArray = {{{200, 100}, {1, 0, 0, 1}, {220, 120}, {1, 1, 0, 0.5f}, 0},
                                  {{240, 140}, {0, 0, 1, 1}, {260, 160}, {0, 1, 1, 0.5f}, 6}};
        auto* lo = Node(o, "Label", {0, 0}, {160, 40});
        label = lo->AddComponent<UIShopItemLabel>();
        label->_labelBackground = Node(lo, "Back", {0, 0}, {160, 40})->AddComponent<eui::Image>();
        label->_labelLight = Node(lo, "Light", {0, 0}, {30, 40})->AddComponent<eui::Image>();
        label->_labelText = Label(lo, "Text");
        item->_label = label;
        particles = Node(o, "Particles", {0, 0}, {10, 10})->AddComponent<UIParticleSystem>();
        particles->startLifetime = 5;
        item->_itemParticleSystem = particles;
        return item;
    }
    UIShopItemLabel* label = nullptr;
    UIParticleSystem* particles = nullptr;
};

TEST_F(ShopLookTest, StylesAndHighlight) {
    const std::string texts = R"({"best_value":"BEST VALUE"})";
    // The texts are shared static state, so they are cleared at the end of the test to keep them
    // from reaching other tests.
    Zelv::Presets::TextPresets::ApplyLocalization(texts, texts);
    struct Case {
        const char* what;
        int index;
        std::string label;
        Vector2 mainSize;
        int particles;
        bool sweep;
    };
    const Case cases[] = {
        {"first style, no particles", 0, "best_value", {200, 100}, 0, true},
        {"second style bursts six", 1, "best_value", {240, 140}, 6, true},
        {"outside the table: no image changes, no burst", 5, "best_value", {10, 10}, 0, true},
        {"an empty label is hidden and has no sweep", 1, "", {240, 140}, 6, false},
    };
    for (const Case& c : cases) {
        ShopItemUIAnimation* item = Item();
        item->SetBackground(c.index);
        item->SetLabel(c.label);
        // The index is kept even when it is outside the table, as with 5 here; only the images and
        // the burst are left alone.
        EXPECT_EQ(item->_index, c.index) << c.what;
        EXPECT_EQ(item->_imageBackground.Get()->GetRectTransform()->sizeDelta.x, c.mainSize.x) << c.what;
        EXPECT_EQ(label->GetGameObject()->ActiveSelf(), !c.label.empty()) << c.what;
        if (!c.label.empty()) {
            EXPECT_EQ(label->_labelText.Get()->text, "BEST VALUE") << c.what;
        }
        auto* light = label->_labelLight.Get()->GetRectTransform();
        // Parked at a place the sweep neither starts nor ends at: a sweep leaves the light at 160
        // + 30 = 190, no sweep leaves it at 55.
        light->SetAnchoredPosition({55, 7});
        item->GetSequence().Play();
        Frames(1);
        EXPECT_EQ(particles->ParticleCount(), c.particles) << c.what;
        Frames(60);
        // The light ends past the label: its background's width plus its own.
        EXPECT_FLOAT_EQ(light->anchoredPosition.x, c.sweep ? 190.f : 55.f) << c.what;
        // Switched off so that this item is out of the way when the next case builds its own.
        item->GetGameObject()->SetActive(false);
    }
    Zelv::Presets::TextPresets::Clear();
}

TEST_F(ShopLookTest, LabelSweepStartsJustLeftOfTheLabel) {
    Item();
    auto* light = label->_labelLight.Get()->GetRectTransform();
    label->GetSequence(0.3f).Play();
    // A frame of only 1 ms, so the light has hardly left its start, which is its own width of 30
    // to the left of the label.
    Frames(1, 0.001);
    EXPECT_NEAR(light->anchoredPosition.x, -30, 2);
    EXPECT_FLOAT_EQ(light->anchoredPosition.y, 0);
}

TEST_F(ShopLookTest, NewFlagPopsInAndStartsOverWhenShownAgain) {
    auto* o = Node(canvas, "Flag");
    o->SetActive(false);
    o->AddComponent<FlagNewAnimation>();
    o->SetActive(true);
    auto scale = [&] { return o->GetTransform()->LocalScale(); };
    // The starting scale is set on activation itself, before a frame has run: no width, and 1.3
    // times the height.
    EXPECT_FLOAT_EQ(scale().x, 0);
    EXPECT_FLOAT_EQ(scale().y, 1.3f);
    Frames(60);  // 1 s of the 1.5 s wait
    EXPECT_FLOAT_EQ(scale().x, 0);
    o->SetActive(false);
    o->SetActive(true);
    // Had the wait carried on from the first showing, 1 + 1.25 s would be past 1.5 s and the flag
    // would already be visible.
    Frames(75);  // 1.25 s: still waiting, since the wait started over
    EXPECT_FLOAT_EQ(scale().x, 0);
    EXPECT_FLOAT_EQ(scale().y, 1.3f);
    // 1.75 s since the second showing: the wait of 1.5 s is over and the pop has settled at full
    // scale.
    Frames(30);
    EXPECT_NEAR(scale().x, 1, 1e-4);
    EXPECT_NEAR(scale().y, 1, 1e-4);
}

TEST_F(ShopLookTest, ButtonShineSweepsAgainAndAgain) {
    auto* button = Node(canvas, "Button", {0, 0}, {200, 80});
    auto* shine = Node(button, "Shine", {-500, 30}, {40, 80});
    button->SetActive(false);
    auto* fx = button->AddComponent<ButtonHorizontalShineFXUI>();
    // Both rects are set while the button is inactive, so they are in place when activation starts
    // the effect.
    fx->_buttonRect = eui::RectOf(button);
    fx->_shineRect = eui::RectOf(shine);
    button->SetActive(true);
    EXPECT_FLOAT_EQ(eui::RectOf(shine)->anchoredPosition.x, -500) << "waits for the end of the frame";
    Frames(1);
    EXPECT_FLOAT_EQ(eui::RectOf(shine)->anchoredPosition.y, 0);
    Frames(60);  // the crossing
    // The crossing ends at the button's width plus the shine's, 200 + 40 = 240, where the shine is
    // fully past the right edge.
    EXPECT_NEAR(eui::RectOf(shine)->anchoredPosition.x, 240, 1);
    Frames(62);  // the rest, then it starts over
    EXPECT_LT(eui::RectOf(shine)->anchoredPosition.x, 20);
    EXPECT_TRUE(fx->Playing());
    // Deactivation alone must end the loop, which otherwise goes on repeating.
    button->SetActive(false);
    EXPECT_FALSE(fx->Playing());
}

}  // namespace
}  // namespace widgettest
