// The small components: countdown text, image sized by its sprite, mask child, localised text,
// resize by another rect and the click and drag forwarder.
#include "WidgetFixture.h"

#include "core/flow/TimeManager.h"
#include "core/toolkit/TextPresets.h"
#include "engine/ui/Sprites.h"
#include "engine/window/Texture.h"
#include "ui/widgets/SmallWidgets.h"
#include "ui/widgets/ConnectionIndicator.h"

namespace widgettest {
namespace {

using Zelv::TimeManager;
using Zelv::Presets::InGameText;
using Zelv::Presets::TextPresets;

// Checks a set of small components one by one: countdown text, native image size, mask stencil,
// localised text, size copying, pointer forwarding and the connection mark. The fixture loads the
// localised formats they need and clears them afterwards, as those are shared static state. Time
// is fed in by hand where it can be, through the clock's event for the countdown and through
// Advance for the connection mark; the size copying needs real frames to pass. Several components
// act on activation, so their objects are built inactive and wired first.
class SmallWidgetsTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        const std::string texts = R"({"format_days":"{0}d {1}h","format_hours":"{0}h {1}m","format_minutes":"{0}m {1}s",)"
                                  R"("format_seconds":"{0}s","on":"ON","off":"OFF"})";
        TextPresets::ApplyLocalization(texts, texts);
    }
    void TearDown() override {
        TextPresets::Clear();
        WidgetTest::TearDown();
    }
};

TEST_F(SmallWidgetsTest, TimerFormats) {
    struct Case {
        int64_t left;
        const char* text;
    };
    // The two largest units are shown and the rest is cut off, not rounded: 2 h 5 min 9 s gives
    // "2h 5m". A unit starts exactly at its size, so 60 is "1m 0s" and 59 is "59s". A negative
    // time falls through to the seconds.
    const Case cases[] = {
        {86400, "1d 0h"},       {86400 * 3 + 3600 * 5 + 59, "3d 5h"}, {3600 * 2 + 60 * 5 + 9, "2h 5m"},
        {3600, "1h 0m"},        {60, "1m 0s"},                        {61, "1m 1s"},
        {59, "59s"},            {0, "0s"},                            {-5, "-5s"},
    };
    for (const Case& c : cases) EXPECT_EQ(UITimer::Format(c.left), c.text) << c.left;
}

TEST_F(SmallWidgetsTest, TimerTicksUntilItExpires) {
    auto* o = Node(canvas, "Timer");
    auto* timer = o->AddComponent<UITimer>();
    timer->_timer = Label(o, "Text");
    timer->_label = Label(o, "Caption");
    int expired = 0;
    timer->TimerExpired.Add([&] { ++expired; });
    auto* clock = TimeManager::Instance();
    ASSERT_TRUE(clock);
    // Read once, so that the end time and the clock values sent below are all counted from the
    // same moment.
    const int64_t now = TimeManager::RealUtcTime();
    timer->SetTime(now + 90, "Ends in");
    EXPECT_EQ(timer->_label.Get()->text, "Ends in");
    EXPECT_EQ(timer->_timer.Get()->text, "1m 30s");

    // The clock's event is raised directly instead of waiting: 90 - 31 leaves 59 s, which also
    // crosses from the minutes format to the seconds format.
    clock->RealUtcTimeChanged.Invoke(now + 31);
    EXPECT_EQ(timer->_timer.Get()->text, "59s");
    clock->RealUtcTimeChanged.Invoke(UITimer::MaxTime);  // an unset clock says nothing
    EXPECT_EQ(timer->_timer.Get()->text, "59s");
    // Nothing is left at exactly the end time, and that already counts as expired.
    clock->RealUtcTimeChanged.Invoke(now + 90);
    EXPECT_EQ(expired, 1);
    EXPECT_FALSE(timer->Watching());
    clock->RealUtcTimeChanged.Invoke(now + 91);
    EXPECT_EQ(expired, 1) << "the watch ended with the expiry";
    EXPECT_EQ(timer->_timer.Get()->text, "0s");

    // Deactivated, it stops watching and does not start again by itself.
    timer->SetTime(now + 500, "");
    o->SetActive(false);
    o->SetActive(true);
    EXPECT_FALSE(timer->Watching());
    // This is 100 s past the new end, so a timer still watching would raise a second expiry.
    clock->RealUtcTimeChanged.Invoke(now + 600);
    EXPECT_EQ(expired, 1);
    // The text still comes from the 500 s set above, so the "0s" can only come from this call.
    timer->ZeroTime();
    EXPECT_EQ(timer->_timer.Get()->text, "0s");
}

TEST_F(SmallWidgetsTest, ImageNativeSize) {
    engine::Image pixels(80, 40);
    eui::Sprites::RegisterImage("Test/block", pixels);
    struct Case {
        const char* what;
        std::string sprite;
        float offset;
        Vector2 size;
    };
    // The offset is added to a scale of 1: 80 by 40 at 0.5 becomes 120 by 60. Without a sprite
    // there is no size to scale, so the offset has no effect either.
    const Case cases[] = {
        {"the sprite's size", "Test/block", 0, {80, 40}},
        {"grown by the offset", "Test/block", 0.5f, {120, 60}},
        {"without a sprite the size stays", "", 0.5f, {33, 44}},
    };
    for (const Case& c : cases) {
        auto* o = Node(canvas, "Image", {0, 0}, {33, 44});
        auto* image = o->AddComponent<eui::Image>();
        image->SetSprite(c.sprite);
        o->AddComponent<ImageNativeSize>()->_scaleOffset = c.offset;
        eui::LayoutRebuilder::ForceRebuildLayoutImmediate(eui::RectOf(o));
        EXPECT_FLOAT_EQ(eui::RectOf(o)->Size().x, c.size.x) << c.what;
        EXPECT_FLOAT_EQ(eui::RectOf(o)->Size().y, c.size.y) << c.what;
    }
    // A sprite change resizes once the image asks for its material.
    auto* o = Node(canvas, "Image", {0, 0}, {10, 10});
    auto* image = o->AddComponent<eui::Image>();
    auto* native = o->AddComponent<ImageNativeSize>();
    Frames(1);
    EXPECT_FLOAT_EQ(eui::RectOf(o)->Size().x, 10);
    image->SetSprite("Test/block");
    // The new size takes two steps: the request for the material notices the changed sprite, then
    // the layout rebuild applies the size.
    native->MaterialRequested();
    eui::LayoutRebuilder::RebuildDirty();
    EXPECT_FLOAT_EQ(eui::RectOf(o)->Size().x, 80);
    EXPECT_TRUE(native->Driven(eui::Axis::Vertical));
    // The sprite registry is shared, so the test image is taken out again for the tests that
    // follow.
    eui::Sprites::Clear();
}

TEST_F(SmallWidgetsTest, MaskChildStencil) {
    auto* mask = Node(canvas, "Child")->AddComponent<MaskChild>();
    struct Case {
        bool affecting;
        int stencil;
        StencilDraw draw;
    };
    const Case cases[] = {
        {true, 0, {0, false, false, true}},  // under no mask: unchanged
        {true, 3, {3, true, true, true}},    // adds its shape to the mask
        {false, 3, {3, false, false, true}},
    };
    // Taken after the component is added, so that rebuilds from its creation are not counted. Each
    // setter call must then add exactly one, even when the flag stays the same, as from the first
    // case to the second.
    int rebuilds = mask->MaterialRebuilds();
    for (const Case& c : cases) {
        mask->SetIsAffectingParentMask(c.affecting);
        EXPECT_EQ(mask->MaterialRebuilds(), ++rebuilds);
        EXPECT_EQ(mask->GetModifiedMaterial(c.stencil), c.draw) << c.stencil << " " << c.affecting;
    }
}

TEST_F(SmallWidgetsTest, LocalisedTextOnSetAndOnActivation) {
    auto* o = Node(canvas, "Localised");
    o->SetActive(false);
    auto* loc = o->AddComponent<UITextLocalization>();
    loc->_text = Label(o, "Text");
    // Setting the key through the method writes the text at once, even on an inactive object.
    loc->SetTextEnum(InGameText::ON);
    EXPECT_EQ(loc->_text.Get()->text, "ON");
    // Writing the field directly leaves the text alone; activation then reads the field and shows
    // "OFF".
    loc->_textEnum = InGameText::OFF;
    o->SetActive(true);
    EXPECT_EQ(loc->_text.Get()->text, "OFF");
}

TEST_F(SmallWidgetsTest, ResizeByAnotherRectOncePerActivation) {
    auto* source = eui::RectOf(Node(canvas, "Source", {0, 0}, {300, 120}));
    auto* o = Node(canvas, "Target", {0, 0}, {10, 10});
    o->SetActive(false);
    auto* resize = o->AddComponent<ResizeByAnotherRectUI>();
    resize->_sourceRect = source;
    resize->_targetRect = eui::RectOf(o);
    o->SetActive(true);
    EXPECT_FLOAT_EQ(eui::RectOf(o)->Size().x, 10) << "waits for the end of the frame";
    Frames(1);
    EXPECT_FLOAT_EQ(eui::RectOf(o)->Size().x, 300);
    EXPECT_FLOAT_EQ(eui::RectOf(o)->Size().y, 120);
    source->sizeDelta = {50, 50};
    Frames(2);
    EXPECT_FLOAT_EQ(eui::RectOf(o)->Size().x, 300) << "later changes are not followed";
    o->SetActive(false);
    o->SetActive(true);
    // Activating again makes a new copy at the end of the frame, and so picks up the source's
    // width of 50 that was ignored before.
    Frames(1);
    EXPECT_FLOAT_EQ(eui::RectOf(o)->Size().x, 50);
}

// Counts the pointer calls that reach it, one counter for each kind, so a test can see which were
// passed on.
struct Receiver : engine::Component, eui::IPointerClickHandler, eui::IBeginDragHandler, eui::IDragHandler,
                  eui::IEndDragHandler {
    int clicks = 0, begins = 0, drags = 0, ends = 0;
    void OnPointerClick(eui::PointerEventData&) override { ++clicks; }
    void OnBeginDrag(eui::PointerEventData&) override { ++begins; }
    void OnDrag(eui::PointerEventData&) override { ++drags; }
    void OnEndDrag(eui::PointerEventData&) override { ++ends; }
};

TEST_F(SmallWidgetsTest, ForwarderPassesClicksAndDrags) {
    // The test's own component type is registered with the engine before it is added to an object.
    engine::RegisterComponent<Receiver>("ForwarderTestReceiver");
    auto* target = Node(canvas, "Target", {-300, 0}, {200, 200});
    target->AddComponent<eui::Image>();
    auto* receiver = target->AddComponent<Receiver>();
    auto* layer = Node(canvas, "Layer");
    // The layer covers the whole canvas and is created after the target, so the pointer meets it
    // first and the forwarder has to look beneath it.
    eui::RectOf(layer)->Stretch();
    layer->AddComponent<eui::EmptyGraphic>();
    auto* fwd = layer->AddComponent<UIRaycastForwarder>();
    fwd->_ignoreObjects.push_back(engine::Ref<GameObject>(layer));
    // A frame for the layout to settle before positions are tested against it.
    Frames(1);

    auto at = [](Vector2 p) {
        eui::PointerEventData e;
        e.position = p;
        return e;
    };
    // In screen points on a canvas of 1280 by 720: the target's centre is at 640 - 300 = 340
    // across and 360 up, and it reaches 100 to each side. The second point is well outside it.
    const Vector2 onTarget{340, 360}, onNothing{1100, 600};
    struct Step {
        const char* what;
        int kind;  // 0 click, 1 begin drag, 2 drag, 3 end drag
        Vector2 p;
        int clicks, begins, drags, ends;
    };
    // The counts are totals over the steps. A drag's receiver is settled where the drag begins:
    // one begun on nothing is not passed on even over the target, and one begun on the target
    // keeps going there after the pointer has left.
    const Step steps[] = {
        {"click on the target", 0, onTarget, 1, 0, 0, 0},
        {"click on nothing", 0, onNothing, 1, 0, 0, 0},
        {"drag begun on nothing", 1, onNothing, 1, 0, 0, 0},
        {"passing over the target", 2, onTarget, 1, 0, 0, 0},
        {"ended over it", 3, onTarget, 1, 0, 0, 0},
        {"drag begun on the target", 1, onTarget, 1, 1, 0, 0},
        {"dragged away", 2, onNothing, 1, 1, 1, 0},
        {"ended away", 3, onNothing, 1, 1, 1, 1},
    };
    for (const Step& s : steps) {
        auto e = at(s.p);
        switch (s.kind) {
        case 0: fwd->OnPointerClick(e); break;
        case 1: fwd->OnBeginDrag(e); break;
        case 2: fwd->OnDrag(e); break;
        default: fwd->OnEndDrag(e); break;
        }
        EXPECT_EQ(receiver->clicks, s.clicks) << s.what;
        EXPECT_EQ(receiver->begins, s.begins) << s.what;
        EXPECT_EQ(receiver->drags, s.drags) << s.what;
        EXPECT_EQ(receiver->ends, s.ends) << s.what;
    }
    // Left off the ignore list, its own layer is still never a target (it would forward to itself).
    fwd->_ignoreObjects.clear();
    auto e = at(onNothing);
    fwd->OnPointerClick(e);
    // Only the layer itself lies under this point, so a null target shows that it was skipped
    // without the help of the list.
    EXPECT_EQ(fwd->Target(), nullptr);
    e = at(onTarget);
    fwd->OnPointerClick(e);
    // One click from the steps above and one from here; the click on nothing added none.
    EXPECT_EQ(receiver->clicks, 2);
}

}  // namespace
}  // namespace widgettest

namespace widgettest {
namespace {

TEST_F(SmallWidgetsTest, ConnectionMarkWaitsOutTheCooldownThenBeeps) {
    // Steps of real time after Show (cooldown 1.5 s, beep 0.8 s: alpha 1 -> 0.25 at half -> 1).
    struct Step {
        const char* what;
        float dt;
        bool stop;
        bool shown;
        float alpha;  // checked while shown
    };
    // Time adds up over the steps: 1.0 + 0.5 reaches the cooldown of 1.5 s, 0.4 more is half a
    // beep and another 0.4 completes it, so the alpha is back at 1.
    const Step steps[] = {
        {"short drop: still waiting", 1.0f, false, false, 0},
        {"cooldown over: beep starts", 0.5f, false, true, 1},
        {"half a beep: faded", 0.4f, false, true, 0.25f},
        {"beep repeats", 0.4f, false, true, 1},
        {"connection back", 0.1f, true, false, 0},
        {"stays hidden", 5.0f, false, false, 0},
    };
    auto* o = engine::GameObject::Create("Connection");
    o->AddComponent<engine::ui::RectTransform>();
    auto* iconObject = engine::GameObject::Create("Icon", o);
    iconObject->AddComponent<engine::ui::RectTransform>();
    auto* icon = iconObject->AddComponent<engine::ui::Image>();
    auto* c = o->AddComponent<Zelv::UI::UIConnectionProblemController>();
    c->_icon = icon;
    // Awake is called by hand once the icon is set, and it hides the icon. From here on only
    // Advance moves the time, so the steps do not depend on frames.
    c->Awake();
    EXPECT_FALSE(iconObject->ActiveSelf());
    c->Show();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Stopped before the time moves on, so the mark must already be hidden after this step's
        // short advance.
        if (s.stop) c->StopTimer();
        c->Advance(s.dt);
        // A restarted wait would end at 2.5 s instead of 1.5 s, and the second step would find the
        // mark still hidden.
        if (&s == &steps[0]) c->Show();  // told again while waiting: the wait is not restarted
        EXPECT_EQ(iconObject->ActiveSelf(), s.shown);
        EXPECT_EQ(c->Showing(), s.shown);
        if (s.shown) { EXPECT_NEAR(icon->color.a, s.alpha, 0.02f); }
    }
    c->Show();  // a new drop waits the full cooldown again
    // 1.4 s falls just short of the cooldown and the next 0.1 s completes it, so no waiting time
    // is carried over from the earlier drop.
    c->Advance(1.4f);
    EXPECT_FALSE(c->Showing());
    c->Advance(0.1f);
    EXPECT_TRUE(c->Showing());
}

}  // namespace
}  // namespace widgettest
