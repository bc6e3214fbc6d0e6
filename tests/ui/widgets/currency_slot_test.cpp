// The currency slot counting to new balances of the wallet's displayed balance.
#include "WidgetFixture.h"

#include "core/toolkit/TextPresets.h"

#include <fstream>
#include <sstream>

namespace widgettest {
namespace {

using Zelv::GameCurrency::Currency;
using Zelv::GameCurrency::CurrencyManager;

// Drives currency slots frame by frame and checks the number, the label, the icon and the star bar
// at chosen moments. A write to an animated slot starts a sequence that moves only when Frames
// advances time, so the tests write, step a counted number of frames (60 to the second) and read
// the slot back. Where the animation component is used directly, Setup hands it the number's
// receiver, GetSequence builds the count and Play starts it, in that order. Currencies and the
// stage hook are reached through static members, so a test sets the balances and stage it relies
// on.
class CurrencySlotTest : public WidgetTest {};

// The rows fit a hundredth of a second per coin, cut off at one second: 0 to 50 takes 0.5 s, while
// 100 to 250 would come to 1.5 s and is held to 1.0. A fall or an unchanged number takes no time.
TEST_F(CurrencySlotTest, CountDurationTable) {
    struct Case {
        int from, to;
        double seconds;
    };
    const Case cases[] = {{0, 50, 0.5}, {100, 250, 1.0}, {0, 100000, 1.0}, {250, 100, 0.0}, {7, 7, 0.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CurrencySlotCoinsAnimationUI::CountDuration(c.from, c.to), c.seconds) << c.from << "->" << c.to;
}

TEST_F(CurrencySlotTest, WritesOfTheShownNumber) {
    struct Case {
        const char* what;
        bool animated;
        int first, framesBetween, second;
        // The first is read before a single frame has run after the second write, the other once
        // the count has had two seconds to end.
        int shownRightAfterSecond, shownAtEnd;
    };
    const Case cases[] = {
        {"the same number again does nothing", true, 100, 120, 100, 100, 100},
        {"a second write completes the running count first, then counts on from it", true, 100, 2, 250, 100, 250},
        {"a decrease ends on the lower number", true, 100, 120, 20, 100, 20},
        {"without an animation each number shows at once", false, 100, 0, 250, 250, 250},
    };
    for (const Case& c : cases) {
        CurrencySlot* slot = Slot(canvas, c.what, c.animated);
        slot->SetFormattedCount(c.first);
        // After 120 frames the first count is over; after 2 it is still running, and the second
        // write has to finish it, so the slot reads 100 and not a number from partway.
        Frames(c.framesBetween);
        slot->SetFormattedCount(c.second);
        EXPECT_EQ(slot->FormattedCount(), c.shownRightAfterSecond) << c.what;
        Frames(2);
        // Using min and max gives bounds for either direction: 100 to 250 when rising, 20 to 100
        // when falling. For the repeated 100 both bounds are 100, so a restart from a lower number
        // would show here.
        EXPECT_GE(slot->FormattedCount(), std::min(c.shownRightAfterSecond, c.shownAtEnd)) << c.what;
        EXPECT_LE(slot->FormattedCount(), std::max(c.shownRightAfterSecond, c.shownAtEnd)) << c.what;
        Frames(120);
        EXPECT_EQ(slot->FormattedCount(), c.shownAtEnd) << c.what;
        // The label is compared as well, because the number held by the slot could be right while
        // its text is stale.
        EXPECT_EQ(slot->_currencyLabel.Get()->text, std::to_string(c.shownAtEnd)) << c.what;
    }
}

TEST_F(CurrencySlotTest, NeverShowsMoreThanTheTargetWhileCounting) {
    CurrencySlot* slot = Slot(canvas, "Coins");
    slot->SetFormattedCount(50);
    Frames(60);
    slot->SetFormattedCount(250);
    // The peak is sampled on every frame, since an overshoot that is corrected by the end would
    // slip past a check of the last number. Equality also requires that the target is reached.
    int highest = 0;
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        highest = std::max(highest, slot->FormattedCount());
    }
    EXPECT_EQ(highest, 250);
    EXPECT_EQ(slot->FormattedCount(), 250);
}

TEST_F(CurrencySlotTest, FollowsTheDisplayedBalanceThatLagsTheSavedOne) {
    Currency& coins = CurrencyManager::GetCurrency(CurrencyTypes::COINS);
    // With true the displayed balance moves along with the saved one. With false, as in the reward
    // further down, the saved balance becomes 400 while the displayed one stays at 100.
    coins.SetBalance(100, true);
    CurrencySlot* slot = Slot(canvas, "Coins");
    auto binding = CurrencyTopPanel::BindCurrencyView(slot, coins);
    // No frame has run since the binding was made, so the slot must take over the current balance
    // at once and not count up to it.
    EXPECT_EQ(slot->FormattedCount(), 100);
    EXPECT_EQ(slot->_currencyIcon.Get()->sprite, "Currencies/coins");

    // A reward is saved at once; the counter reaches it step by step as the reward flies in.
    coins.SetBalance(400, false);
    struct Step {
        std::function<void()> change;
        int displayed;
    };
    // The steps build on each other and their order matters: the displayed balance goes 100, 200,
    // 300, then 400 where the request for 900 is cut to the saved balance, and last 350, where
    // both balances drop together.
    const Step steps[] = {
        {[] {}, 100},
        {[&] { coins.IncrementVisualBalance(100); }, 200},
        {[&] { coins.IncrementVisualBalance(100); }, 300},
        // Asking for more than the wallet holds is refused; the counter ends on the real balance.
        {[&] { coins.SetVisualBalance(900); }, 400},
        {[&] { coins.SetBalance(350, true); }, 350},
    };
    for (const Step& s : steps) {
        s.change();
        Frames(2);
        // Checked early in the count as well as at its end. In the last step the limit is already
        // 350, so the fall from 400 must have landed within two frames, in keeping with the zero
        // duration of a decrease.
        EXPECT_LE(slot->FormattedCount(), coins.RealBalance());
        Frames(90);
        // The wallet's displayed balance is checked next to the slot's number, which tells a wrong
        // balance from a slot that failed to follow a right one.
        EXPECT_EQ(coins.BarBalance(), s.displayed);
        EXPECT_EQ(slot->FormattedCount(), s.displayed);
        EXPECT_LE(slot->FormattedCount(), coins.RealBalance());
    }
    binding.Dispose();
}

// Flying rewards aim at the slot's icon: its screen point and size, nothing without an icon. Each
// currency the top bar shows has its tip text among the game's texts.
TEST_F(CurrencySlotTest, IconTargetsAndTipTexts) {
    auto* o = Node(canvas, "Slot", {100, 50}, {200, 60});
    auto* slot = o->AddComponent<CurrencySlot>();
    EXPECT_EQ(slot->CurrencyIconPosition(), (engine::Vector3{0, 0, 0}));
    EXPECT_EQ(slot->CurrencyIconSize(), (engine::Vector3{0, 0, 0}));
    slot->_currencyIcon = Node(o, "Icon", {-70, 0}, {48, 40})->AddComponent<eui::Image>();
    // The canvas centre is at 640, 360. The slot is 100 right and 50 up from it and the icon 70
    // left of the slot, which gives 640 + 100 - 70 = 670 and 360 + 50 = 410.
    EXPECT_EQ(slot->CurrencyIconPosition(), (engine::Vector3{640 + 30, 360 + 50, 0}));
    EXPECT_EQ(slot->CurrencyIconSize(), (engine::Vector3{48, 40, 0}));

    std::ifstream file(std::string(ROVER_CONTENT_DIR) + "/Config/ChineseSimplified.json");
    std::stringstream texts;
    texts << file.rdbuf();
    // A file that cannot be opened leaves the stream empty. Stopping here reports that cause
    // before any texts are applied, so there is nothing to clear on this way out.
    ASSERT_FALSE(texts.str().empty());
    Zelv::Presets::TextPresets::ApplyLocalization(texts.str(), texts.str());
    for (CurrencyTypes type : {CurrencyTypes::KEYCARDS, CurrencyTypes::COINS, CurrencyTypes::CRYSTALS, CurrencyTypes::STARS}) {
        // One slot serves all four currencies, so the type has to be set before its tip text is
        // asked for.
        slot->CurrencyType = type;
        const std::string tip = slot->TipText();
        EXPECT_FALSE(tip.empty()) << engine::EnumName(type);
        EXPECT_EQ(tip.find("-#"), std::string::npos) << engine::EnumName(type) << ": " << tip;
    }
    // The texts are held statically, so they are cleared for the tests that follow.
    Zelv::Presets::TextPresets::Clear();
}

}  // namespace
}  // namespace widgettest

namespace widgettest {
namespace {

TEST_F(CurrencySlotTest, IconFlashesWhileItSwellsAndEndsDark) {
    // (frames played at 60 a second, or a kill; the flash wanted; swell 0.2 s)
    struct Step {
        int frames;
        bool kill;
        float lo, hi;
    };
    // Frames add up over the steps: the checks fall at frames 1, 7 and 15, while the swell of 0.2
    // s lasts 12. The kill is checked with no further frame, so the flash must be dark at once.
    const Step steps[] = {
        {1, false, 0.5f, 0.99f},  // just started: bright, fading
        {6, false, 0.05f, 0.5f},  // most of the swell gone
        {8, false, 0, 0},         // the swell is over while the number counts on
        {0, true, 0, 0},          // killed: dark
    };
    auto* o = Node(canvas, "Slot");
    auto* iconObject = Node(o, "Icon");
    iconObject->AddComponent<eui::Image>();
    iconObject->AddComponent<UIGraphicMaterial>();
    iconObject->AddComponent<UIMaterialCloner>();
    auto* handler = iconObject->AddComponent<UIMaterialPropertyHandler>();
    handler->_materialProperty = "_FlashAmount";
    auto* anim = o->AddComponent<CurrencySlotCoinsAnimationUI>();
    anim->_icon = engine::ui::RectOf(iconObject);
    anim->_materialPropertyHandler = handler;
    int shown = 0;
    anim->Setup([&](int v) { shown = v; });
    // A count of 80 lasts 0.8 s, or 48 frames, so at frame 15 the number is still moving although
    // the flash has ended.
    auto seq = anim->GetSequence(0, 80);
    seq.Play();
    for (const Step& s : steps) {
        if (s.kill) seq.Kill();
        Frames(s.frames);
        EXPECT_GE(handler->GetFloat(), s.lo - 1e-4f) << s.frames;
        EXPECT_LE(handler->GetFloat(), s.hi + 1e-4f) << s.frames;
    }
    EXPECT_FLOAT_EQ(iconObject->GetTransform()->LocalScale().x, 1);
}

// The icon swells for 0.2 s, punches back, and Completed comes once, when the whole sequence ends.
TEST_F(CurrencySlotTest, IconSwellsForItsDurationAndCompletedEndsTheSequence) {
    auto* o = Node(canvas, "Slot");
    auto* iconObject = Node(o, "Icon");
    auto* anim = o->AddComponent<CurrencySlotCoinsAnimationUI>();
    anim->_icon = engine::ui::RectOf(iconObject);
    int completed = 0;
    anim->Completed.Add([&] { ++completed; });
    anim->Setup([](int) {});
    float top = 0;
    int topFrame = 0;
    auto seq = anim->GetSequence(0, 50);
    seq.Play();
    // A count of 50 ends after about 30 frames. The other half of the loop leaves room for a
    // second Completed to show up in the counter.
    for (int i = 1; i <= 60; ++i) {
        Frames(1);
        // The strict comparison keeps the first frame that reached the peak, so a scale that holds
        // its height does not push topFrame later.
        if (iconObject->GetTransform()->LocalScale().x > top) top = iconObject->GetTransform()->LocalScale().x, topFrame = i;
        // At frame 20 the 12-frame swell is over but the count is not, which shows that Completed
        // does not fire with the icon's part alone.
        if (i == 20) {
            EXPECT_EQ(completed, 0) << "still counting";
        }
    }
    EXPECT_NEAR(top, 1.2f, 0.02f);
    EXPECT_NEAR(topFrame, 12, 1) << "the swell takes 0.2 s";
    EXPECT_EQ(completed, 1);
    EXPECT_FLOAT_EQ(iconObject->GetTransform()->LocalScale().x, 1);
}

}  // namespace
}  // namespace widgettest

namespace widgettest {
namespace {

// The stars slot with its stage bar: a 104-wide fill (4 px in from the track), the shine on it.
class StarSlotTest : public CurrencySlotTest {
protected:
    static constexpr float kFillWidth = 104;
    void SetUp() override {
        CurrencySlotTest::SetUp();
        // The hook reads stage each time it is called, so a test can change the bounds after
        // SetUp. It captures this fixture and must not outlive it.
        CurrencySlot::StarBarStageHook = [this] { return stage; };
        // The slot is built without an animation because the star animation is attached by hand
        // below.
        slot = Slot(canvas, "Stars", false);
        auto* o = slot->GetGameObject();
        anim = o->AddComponent<CurrencySlotStarAnimationUI>();
        anim->_icon = eui::RectOf(slot->_currencyIcon.Get()->GetGameObject());
        anim->_customSliderShineDuration = 0.5f;
        auto* barObject = Node(o, "Bar", {0, -16}, {kFillWidth + 4, 12});
        bar = barObject->AddComponent<CustomSliderUI>();
        bar->m_WholeNumbers = true;
        auto* fill = Node(barObject, "Fill");
        auto* fr = eui::RectOf(fill);
        fr->Stretch();
        // On a stretched rect the size is relative to the parent: a bar of 108 by 12 less 4 each
        // way leaves a fill of 104 by 8, the same height as the shine.
        fr->sizeDelta = {-4, -4};
        auto* fillImage = fill->AddComponent<eui::Image>();
        fillImage->type = eui::ImageType::Filled;
        bar->_fillRect = fillImage;
        shine = eui::RectOf(Node(fill, "Shine", {0, 0}, {0, 8}));
        anim->_customSlider = bar;
        anim->_customSliderShine = shine;
        slot->_currencySlotAnimation = anim;
    }
    void TearDown() override {
        // The hook is static and holds a pointer to this fixture, so it is dropped before the
        // fixture goes away.
        CurrencySlot::StarBarStageHook = nullptr;
        CurrencySlotTest::TearDown();
    }
    std::pair<int, int> stage{10, 15};
    CurrencySlot* slot = nullptr;
    CurrencySlotStarAnimationUI* anim = nullptr;
    CustomSliderUI* bar = nullptr;
    eui::RectTransform* shine = nullptr;
};

// No frame runs in this test: Setup alone must place the number, the bounds and the bar value, and
// leave the shine at zero width.
TEST_F(StarSlotTest, SetupPutsTheBarOnTheStageAtTheDisplayedBalance) {
    CurrencyManager::GetCurrency(CurrencyTypes::STARS).SetBalance(12, true);
    slot->Setup(CurrencyManager::GetCurrency(CurrencyTypes::STARS));
    EXPECT_EQ(slot->CurrencyType, CurrencyTypes::STARS);
    EXPECT_EQ(slot->FormattedCount(), 12);
    EXPECT_FLOAT_EQ(bar->MinValue(), 10);
    EXPECT_FLOAT_EQ(bar->MaxValue(), 15);
    EXPECT_FLOAT_EQ(bar->Value(), 12);
    EXPECT_FLOAT_EQ(shine->sizeDelta.x, 0);
}

TEST_F(StarSlotTest, BarNumberAndShineOfAChange) {
    // (balance before and after, stage bounds; bar value and shine units at the snap back)
    struct Case {
        const char* what;
        int from, to, lo, hi;
        float barAtEnd;
        int units;
    };
    // Shine units are the bar's gain, not the balance's: 14 to 16 stops at the stage end of 15 and
    // lights one unit, while 13 to 11 gains nothing and lights none.
    const Case cases[] = {
        {"one star gained", 12, 13, 10, 15, 13, 1},
        {"three stars gained", 10, 13, 10, 15, 13, 3},
        {"past the end of the stage: one unit at the full bar", 14, 16, 10, 15, 15, 1},
        {"a loss lights nothing", 13, 11, 10, 15, 11, 0},
    };
    for (const Case& c : cases) {
        // The stage comes before Setup, which takes the bar's bounds from the hook.
        stage = {c.lo, c.hi};
        CurrencyManager::GetCurrency(CurrencyTypes::STARS).SetBalance(c.from, true);
        slot->Setup(CurrencyManager::GetCurrency(CurrencyTypes::STARS));
        // The number is written straight to the slot; the wallet stays at the old balance, so only
        // this call drives the change.
        slot->SetFormattedCount(c.to);
        Frames(2);  // swelling: the old balance still shows
        EXPECT_EQ(slot->FormattedCount(), c.from) << c.what;
        EXPECT_FLOAT_EQ(bar->Value(), float(c.from)) << c.what;

        float widest = 0, rightInset = 0;
        for (int i = 0; i < 60; ++i) {
            Frames(1);
            // The inset is taken in the same frame as the widest shine, so both describe one
            // state.
            if (shine->sizeDelta.x > widest) widest = shine->sizeDelta.x, rightInset = -shine->anchoredPosition.x;
        }
        // Five stars on 104 px make a unit of 20.8, so three stars light 62.4.
        const float unit = kFillWidth / float(c.hi - c.lo);
        EXPECT_NEAR(widest, unit * float(c.units), unit * float(c.units) * 0.1f + 0.01f) << c.what;  // one frame shrinks it
        if (c.units > 0) {
            // Right-aligned to the end of the fill.
            EXPECT_NEAR(rightInset, (1 - bar->NormalizedValue()) * kFillWidth, 0.01f) << c.what;
            EXPECT_FLOAT_EQ(shine->anchorMin.x, 1) << c.what;
            EXPECT_FLOAT_EQ(shine->pivot.x, 1) << c.what;
        }
        EXPECT_FLOAT_EQ(shine->sizeDelta.x, 0) << c.what << ": the shine shrank away";
        EXPECT_FLOAT_EQ(bar->Value(), c.barAtEnd) << c.what;
        EXPECT_EQ(slot->FormattedCount(), c.to) << c.what;
        EXPECT_EQ(slot->_currencyLabel.Get()->text, std::to_string(c.to)) << c.what;
    }
}

TEST_F(StarSlotTest, ANewChangeCompletesTheRunningOneAndAKillHidesTheShine) {
    CurrencyManager::GetCurrency(CurrencyTypes::STARS).SetBalance(11, true);
    slot->Setup(CurrencyManager::GetCurrency(CurrencyTypes::STARS));
    slot->SetFormattedCount(12);
    Frames(16);  // past the 0.2 s swell
    EXPECT_GT(shine->sizeDelta.x, 0);
    slot->SetFormattedCount(14);  // the first change ends at once, the second starts from 12
    EXPECT_EQ(slot->FormattedCount(), 12);
    EXPECT_FLOAT_EQ(bar->Value(), 12);
    EXPECT_FLOAT_EQ(shine->sizeDelta.x, 0);
    Frames(16);
    // Two of five units are 41.6 px wide at first; the allowance of one unit, 20.8, covers the
    // shrinking since the swell ended.
    EXPECT_NEAR(shine->sizeDelta.x, 2 * kFillWidth / 5, kFillWidth / 5);
    // The slot goes away in mid-sequence, and the two frames after it would let a sequence that
    // still ran touch destroyed objects. The fixture's slot, bar and shine pointers must not be
    // used from here on.
    engine::Destroy(slot->GetGameObject());  // the linked sequence dies with the slot
    Frames(2);
}

TEST(CurrencySlotAnimationConfigTest, Factories) {
    const auto simple = CurrencySlotAnimationConfig::GetSimpleConfig(7);
    const auto coins = CurrencySlotAnimationConfig::GetCoinsSlotConfig(3, 7);
    const auto star = CurrencySlotAnimationConfig::GetStarSlotConfig(3, 7, 0, 10);
    EXPECT_EQ(simple.ToValue, 7);
    EXPECT_FALSE(simple.FromValue || simple.MinValue || simple.MaxValue);
    EXPECT_EQ(coins.FromValue, 3);
    EXPECT_FALSE(coins.MinValue || coins.MaxValue);
    EXPECT_EQ(star.MinValue, 0);
    EXPECT_EQ(star.MaxValue, 10);
    // A simple config carries no starting number or bounds, so there is no gain to measure and no
    // unit to light.
    EXPECT_EQ(CurrencySlotStarAnimationUI::ShineUnits(CurrencySlotAnimationConfig::GetSimpleConfig(12)), 0);
}

}  // namespace
}  // namespace widgettest

namespace widgettest {
namespace {

// A window plays the slot's count inside a step of its own: the step ends when the count does,
// and a tap completing the step shows the new balance at once.
TEST_F(CurrencySlotTest, ACountNestedInAStepEndsWithIt) {
    for (bool completeEarly : {false, true}) {
        SCOPED_TRACE(completeEarly);
        auto* o = Node(canvas, "Slot");
        auto* anim = o->AddComponent<CurrencySlotCoinsAnimationUI>();
        anim->_icon = engine::ui::RectOf(Node(o, "Icon"));
        int shown = 0;
        anim->Setup([&](int v) { shown = v; });
        auto step = engine::tween::Tweens::NewSequence();
        step.AppendInterval(0.1);
        // The count's sequence is handed over unplayed; playing the outer step is what runs it,
        // after the 0.1 s interval.
        step.Append(anim->GetSequence(500, 620));
        step.Play();
        if (completeEarly) {
            // Frame 20 is 0.33 s in: past the interval but well inside the one-second count from
            // 500 to 620, so completing has to jump the number to its end.
            Frames(20);
            step.Complete(true);
        } else {
            Frames(150);
        }
        EXPECT_FALSE(step.IsPlaying());
        EXPECT_EQ(shown, 620);
    }
}

}  // namespace
}  // namespace widgettest
