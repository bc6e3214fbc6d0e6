// The value-only slider, the slider with its progress text, and the switch's knob.
#include "WidgetFixture.h"
#include "ui/widgets/CountingText.h"

#include "core/toolkit/TextPresets.h"
#include "engine/ui/Selectable.h"

namespace widgettest {
namespace {

// Checks two kinds of slider and a switch. The plain slider clamps and rounds its value and passes
// the share to a filled image; the sliders with text also write the progress through a localised
// format, and the animated one counts that text while its bar moves. The switch is driven through
// Initialize and button presses, which move its knob, swap its texts and images, raise its event
// and play its click. Mostly tables of cases run through one loop, where the slider cases build a
// new object each and the switch steps share one.
class SlidersTest : public WidgetTest {};

TEST_F(SlidersTest, CustomSliderValueAndFill) {
    struct Case {
        const char* what;
        float min, max;
        bool whole;
        float set;
        float value, normalized;
    };
    // The share is (value - min) / (max - min), taken after clamping and rounding: 2.5 in whole
    // numbers is 2, so 0.2. Equal bounds would divide by zero, so there the share is 0.
    const Case cases[] = {
        {"inside the bounds", 0, 10, false, 2.5f, 2.5f, 0.25f},
        {"clamped below", 0, 10, false, -3, 0, 0},
        {"clamped above", 0, 10, false, 30, 10, 1},
        {"whole numbers: a half goes to the even one", 0, 10, true, 2.5f, 2, 0.2f},
        {"whole numbers: 3.5 becomes 4", 0, 10, true, 3.5f, 4, 0.4f},
        {"equal bounds give an empty bar", 5, 5, false, 5, 5, 0},
    };
    for (const Case& c : cases) {
        auto* o = Node(canvas, "Bar");
        auto* s = o->AddComponent<CustomSliderUI>();
        auto* fill = Node(o, "Fill")->AddComponent<eui::Image>();
        fill->type = eui::ImageType::Filled;
        s->_fillRect = fill;
        // The maximum goes first, so it is already 5 when the minimum is set to 5. Bounds and
        // rounding are in place before the value, which is then held to them.
        s->SetMaxValue(c.max);
        s->SetMinValue(c.min);
        s->SetWholeNumbers(c.whole);
        s->SetValue(c.set);
        EXPECT_FLOAT_EQ(s->Value(), c.value) << c.what;
        EXPECT_FLOAT_EQ(s->NormalizedValue(), c.normalized) << c.what;
        EXPECT_FLOAT_EQ(fill->fillAmount, c.normalized) << c.what;
    }
    // Lowering the maximum below the value clamps it and refreshes the fill.
    auto* s = Node(canvas, "Bar")->AddComponent<CustomSliderUI>();
    auto* fill = Node(s->GetGameObject(), "Fill")->AddComponent<eui::Image>();
    fill->type = eui::ImageType::Filled;
    s->_fillRect = fill;
    s->SetMaxValue(10);
    s->SetValue(8);
    // No SetValue follows: the change of bounds alone must bring the value from 8 to 4 and the bar
    // to full.
    s->SetMaxValue(4);
    EXPECT_FLOAT_EQ(s->Value(), 4);
    EXPECT_FLOAT_EQ(fill->fillAmount, 1);
}

TEST_F(SlidersTest, ProgressText) {
    // The formats nest: progress_format makes "3/12" out of the two numbers, and cards_progress
    // puts that into "Cards: 3/12". Without a maximum the current number goes in alone, giving
    // "Cards: 5 MAX".
    const std::string texts = R"({"progress_format":"{0}/{1}","cards_progress":"Cards: {0}","cards_full":"Cards: {0} MAX"})";
    Zelv::Presets::TextPresets::ApplyLocalization(texts, texts);
    struct Case {
        std::string format;
        int current, max;
        std::string text;
        float slider;
    };
    // A maximum of 0 or below means there is none: the bar is full and nothing is divided by it.
    const Case cases[] = {
        {"CARDS_PROGRESS", 3, 12, "Cards: 3/12", 0.25f},
        {"CARDS_PROGRESS", 12, 12, "Cards: 12/12", 1},
        {"CARDS_FULL", 5, 0, "Cards: 5 MAX", 1},
        {"CARDS_FULL", 5, -1, "Cards: 5 MAX", 1},
    };
    for (const Case& c : cases) {
        auto* o = Node(canvas, "Progress");
        auto* s = o->AddComponent<BaseSliderWithText>();
        s->_uiTargetSlider = Node(o, "Slider")->AddComponent<eui::Slider>();
        s->_uiTextUserProgress = Label(o, "Text");
        s->_uiTextUserProgressFormat = c.format;
        s->SetValue(c.current, c.max);
        EXPECT_EQ(s->_uiTextUserProgress.Get()->text, c.text);
        EXPECT_FLOAT_EQ(s->_uiTargetSlider.Get()->NormalizedValue(), c.slider) << c.text;
    }
    Zelv::Presets::TextPresets::Clear();
}

// The animated slider counts its text with the counting text on it while the bar fills to the new
// share; it stops at a full bar, and without a maximum the bar is full at once.
TEST_F(SlidersTest, AnimatedSliderCountsItsTextWhileTheBarFills) {
    const std::string texts = R"({"progress_format":"{0}/{1}","cards_progress":"Cards: {0}","cards_full":"Cards: {0} MAX"})";
    Zelv::Presets::TextPresets::ApplyLocalization(texts, texts);
    struct Case {
        std::string format;
        int current, adding, max;
        std::string middle, end;
        float sliderEnd;
    };
    // The text counts from current to current plus adding, and may pass the maximum: 10 + 6 gives
    // "16/12" while the bar stops at 1.
    const Case cases[] = {
        {"CARDS_PROGRESS", 2, 4, 12, "Cards: 4/12", "Cards: 6/12", 0.5f},
        {"CARDS_PROGRESS", 10, 6, 12, "Cards: 13/12", "Cards: 16/12", 1},
        {"CARDS_FULL", 5, 4, 0, "Cards: 7 MAX", "Cards: 9 MAX", 1},
    };
    for (const Case& c : cases) {
        auto* o = Node(canvas, "Progress");
        auto* s = o->AddComponent<AnimatedSliderWithText>();
        s->_uiTargetSlider = Node(o, "Slider")->AddComponent<eui::Slider>();
        auto* label = Label(o, "Text");
        s->_uiTextUserProgress = label;
        // The counting component sits on the label's own object and writes to that same label.
        auto* counter = label->GetGameObject()->AddComponent<TextFieldAnimationUI>();
        counter->_uiTargetText = label;
        s->_uiTextUserProgressFormat = c.format;
        s->SetValue(c.current, c.max);
        // Set before the animation is made, because SetAnimatedValue hands this time on to the
        // counter, as checked below.
        s->AnimationTime = 0.5f;
        s->SetAnimatedValue(c.current, c.adding, c.max).Play();
        EXPECT_FLOAT_EQ(counter->TextAnimationTime, 0.5f) << c.middle;
        // 16 frames are about 0.27 of the 0.5 s. A steady count from 2 to 6 is then near 4.1 and
        // shows 4; from 10 to 16 it is near 13.2 and shows 13. The 20 frames after that go past
        // the end.
        Frames(16);
        EXPECT_EQ(label->text, c.middle);
        Frames(20);
        EXPECT_EQ(label->text, c.end);
        EXPECT_NEAR(s->_uiTargetSlider.Get()->NormalizedValue(), c.sliderEnd, 1e-4f) << c.end;
    }
    Zelv::Presets::TextPresets::Clear();
}

// Holds one wired switch and records its events and clicks, so that the steps of a test can follow
// on from each other.
class SwitcherTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        auto* o = Node(canvas, "Switch", {0, 0}, {120, 50});
        // Kept inactive until all the references are set, so that activation finds the switch
        // complete.
        o->SetActive(false);
        sw = o->AddComponent<SwitcherUI>();
        sw->_uiRect = eui::RectOf(o);
        auto* knob = Node(o, "Knob", {0, 0}, {50, 50});
        // Anchor and pivot are both at the left middle, so the knob's x is the gap to the switch's
        // left edge: 0 when off and 120 - 50 = 70 when on.
        eui::RectOf(knob)->anchorMin = eui::RectOf(knob)->anchorMax = {0, 0.5f};
        eui::RectOf(knob)->pivot = {0, 0.5f};
        sw->_uiContainerSwitcher = eui::RectOf(knob);
        sw->_uiImageSwitcherEnable = Node(o, "On")->AddComponent<eui::Image>();
        sw->_uiImageSwitcherDisable = Node(o, "Off")->AddComponent<eui::Image>();
        sw->_uiTextOn = Label(o, "OnText");
        sw->_uiTextOff = Label(o, "OffText");
        sw->_uiButtonChangeStatus = o->AddComponent<eui::Button>();
        sw->ChangeStatusEvent = [this](bool on) { events.push_back(on); };
        // The click hook is static and the lambda holds this fixture, so TearDown has to clear it;
        // otherwise a later switch could call into a destroyed object.
        SwitcherUI::PlaySwitchClick = [this] { ++clicks; };
        o->SetActive(true);
    }
    void TearDown() override {
        SwitcherUI::PlaySwitchClick = nullptr;
        WidgetTest::TearDown();
    }
    float KnobX() const { return sw->_uiContainerSwitcher.Get()->anchoredPosition.x; }
    SwitcherUI* sw = nullptr;
    std::vector<bool> events;
    int clicks = 0;
};

TEST_F(SwitcherTest, KnobTextsAndEvents) {
    struct Step {
        const char* what;
        std::function<void()> act;
        float knobX;
        bool onText;
        std::vector<bool> events;
        int clicks;
    };
    // The order matters: each step starts from the status the one before left, and the events and
    // clicks are totals since SetUp. In the last step the two presses add true and false to the
    // events and 2 to the clicks, though the knob ends where it began.
    const Step steps[] = {
        {"initialise to the same status: nothing raised", [&] { sw->Initialize(false); }, 0, false, {}, 0},
        {"initialise on: placed at once, no sound", [&] { sw->Initialize(true); }, 70, true, {true}, 0},
        {"a press animates off", [&] { sw->_uiButtonChangeStatus.Get()->Press(); Frames(20); }, 0, false, {true, false}, 1},
        {"a press mid-way turns back at once; its end sets the texts",
         [&] { sw->_uiButtonChangeStatus.Get()->Press(); Frames(3); sw->_uiButtonChangeStatus.Get()->Press(); Frames(20); },
         0, false, {true, false, true, false}, 3},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_FLOAT_EQ(KnobX(), s.knobX) << s.what;
        EXPECT_EQ(sw->_uiTextOn.Get()->GetGameObject()->ActiveSelf(), s.onText) << s.what;
        EXPECT_EQ(sw->_uiTextOff.Get()->GetGameObject()->ActiveSelf(), !s.onText) << s.what;
        // The first step changes no status, so the alphas of the two images are checked only once
        // an event has been raised.
        if (!s.events.empty()) {
            EXPECT_FLOAT_EQ(sw->_uiImageSwitcherEnable.Get()->color.a, s.onText ? 1.f : 0.f) << s.what;
            EXPECT_FLOAT_EQ(sw->_uiImageSwitcherDisable.Get()->color.a, s.onText ? 0.f : 1.f) << s.what;
        }
        EXPECT_EQ(events, s.events) << s.what;
        EXPECT_EQ(clicks, s.clicks) << s.what;
    }
}

}  // namespace
}  // namespace widgettest
