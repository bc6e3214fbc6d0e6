// Tips: where the bubble lands for each arrow position, the entity's states, and the tap anywhere
// that closes full-screen tips and still reaches what lies under it.
#include "WidgetFixture.h"

#include "ui/UIManager.h"
#include "ui/widgets/Layouts.h"
#include "ui/widgets/Tooltip.h"

#include "engine/kernel/Template.h"
#include "engine/ui/Selectable.h"

namespace widgettest {
namespace {

// Counts the drag events it gets (a list under the tips).
class DragCounter : public engine::Component,
                    public eui::IBeginDragHandler,
                    public eui::IDragHandler,
                    public eui::IEndDragHandler {
public:
    // The three counts are kept apart so that a test can tell a drag that began but was not
    // continued or ended from a complete one.
    int begins = 0, drags = 0, ends = 0;
    void OnBeginDrag(eui::PointerEventData&) override { ++begins; }
    void OnDrag(eui::PointerEventData&) override { ++drags; }
    void OnEndDrag(eui::PointerEventData&) override { ++ends; }
};

// The scene is built bottom up: the Play button, then a full-screen button over it, then the
// manager with its bubble prefab. Tests tap Play's place to see whether a press passes through the
// upper layers, and playClicks records what arrived.
class TipsTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // The offset is from the middle of the 1280 by 720 screen: 640 - 400 = 240 and 360 - 250 =
        // 110. That is why the tests tap {240, 110} to hit Play; the button spans 140 to 340
        // across and 60 to 160 up.
        auto* under = Node(canvas, "Play", {-400, -250}, {200, 100});
        under->AddComponent<eui::Image>();
        play = under->AddComponent<eui::Button>();
        play->onClick.Add([this] { ++playClicks; });

        auto* full = Node(canvas, "FullscreenButton");
        // Stretched over the whole canvas, so a tap at any point of the screen meets this button
        // while it is active.
        eui::RectOf(full)->Stretch();
        full->AddComponent<eui::EmptyGraphic>();
        fullscreen = full->AddComponent<UITransparentButton>();

        auto* mo = GameObject::Create("Tips", canvas);
        // The manager's object is off while its prefab and full-screen button are assigned and
        // goes on last, so the manager becomes active with both fields already filled.
        mo->SetActive(false);
        mo->AddComponent<eui::RectTransform>()->Stretch();
        manager = mo->AddComponent<TipManager>();
        manager->_prefab = BuildTipBubble(mo);
        manager->_fullscreenButton = fullscreen;
        mo->SetActive(true);
    }
    // Press and release fall on the same point with no move between them, so the event system sees
    // a click and not a drag. No frame runs either, so state checked right after a Tap is what the
    // events themselves caused.
    void Tap(Vector2 p) {
        eui::EventSystem::Instance().PointerDown(0, p);
        eui::EventSystem::Instance().PointerUp(0, p);
    }
    eui::Button* play = nullptr;
    // Counts over the whole test, so later expectations include earlier taps.
    int playClicks = 0;
    UITransparentButton* fullscreen = nullptr;
    TipManager* manager = nullptr;
};

TEST_F(TipsTest, ArrowLandsOnTheTargetAtEachScreenEdge) {
    // Each arrow position with a target by the edge it suits: arrows on top for targets along the
    // top edge (the bubble hangs below), and so on round the screen.
    struct Case {
        // The enum's number is also the index of its image in the bubble's _arrowImages, which the
        // loop below relies on.
        TipAnchor anchor;
        Vector2 target;
        // Signs only, with y pointing up. For UpLeft the target is {65, 690} in the top left
        // corner, so the centre must lie to the right and below: {1, -1}. A 0 means that the
        // centre is level with the target on that axis.
        Vector2 side;  // where the bubble's centre lies from the target
    };
    const Case cases[] = {
        {TipAnchor::UpLeft, {65, 690}, {1, -1}},       {TipAnchor::Up, {640, 690}, {0, -1}},
        {TipAnchor::UpRight, {1215, 690}, {-1, -1}},   {TipAnchor::RightUpper, {1260, 600}, {-1, -1}},
        {TipAnchor::Right, {1260, 360}, {-1, 0}},      {TipAnchor::RightLower, {1260, 120}, {-1, 1}},
        {TipAnchor::DownRight, {1215, 30}, {-1, 1}},   {TipAnchor::Down, {640, 30}, {0, 1}},
        {TipAnchor::DownLeft, {65, 30}, {1, 1}},       {TipAnchor::LeftLower, {20, 120}, {1, 1}},
        {TipAnchor::Left, {20, 360}, {1, 0}},          {TipAnchor::LeftUpper, {20, 600}, {1, -1}},
    };
    // All the cases share one manager, so each ends by closing its tip before the next one opens.
    for (const Case& c : cases) {
        TipOptions o;
        o.Anchor = c.anchor;
        o.Position = c.target;
        o.BodyText = "Coins buy parts.";
        auto tip = manager->OpenTip(o);
        // Position and size are measured once the opening is over, since the bubble's geometry is
        // compared with the target to within half a unit.
        Frames(40);
        ASSERT_EQ(tip->State(), UITipEntityState::Opened);
        UITip* bubble = tip->Tip();
        const int idx = static_cast<int>(c.anchor);
        // Checks all the arrows and not just the wanted one, so an arrow left on beside the right
        // one fails too.
        for (int i = 0; i < kTipAnchorCount; ++i)
            EXPECT_EQ(bubble->_arrowImages[size_t(i)].Get()->GetGameObject()->ActiveSelf(), i == idx) << idx;
        const Vector2 tipAt = bubble->ArrowTipPosition();
        EXPECT_NEAR(tipAt.x, c.target.x, 0.5) << idx;
        EXPECT_NEAR(tipAt.y, c.target.y, 0.5) << idx;
        // The arrow may touch its target near an edge, but the bubble's box has to stay inside the
        // 1280 by 720 screen on all four sides.
        const eui::Rect box = eui::RectOf(bubble->GetGameObject())->WorldBounds();
        EXPECT_GE(box.x, 0) << idx;
        EXPECT_GE(box.y, 0) << idx;
        EXPECT_LE(box.x + box.width, 1280) << idx;
        EXPECT_LE(box.y + box.height, 720) << idx;
        const Vector2 centre = eui::RectOf(bubble->GetGameObject())->Position();
        // Offsets of up to one unit count as 0, so rounding in the layout does not turn a centred
        // bubble into a shifted one. For Up at x = 640, a centre at 640.4 still gives 0, while one
        // at 642 gives 1.
        auto sign = [](float v) { return v > 1 ? 1.f : v < -1 ? -1.f : 0.f; };
        EXPECT_EQ(sign(centre.x - c.target.x), c.side.x) << idx;
        EXPECT_EQ(sign(centre.y - c.target.y), c.side.y) << idx;
        // Closes without the animation, so this bubble is not still on screen when the next case
        // measures its own.
        tip->Close(true);
    }
}

TEST_F(TipsTest, StatesAndTheOutsideTap) {
    // Filled by the callback on state changes, so it also catches a state that came twice or was
    // passed too quickly for the step table to see. It is declared before the tip because the
    // callback holds a reference to it.
    std::vector<UITipEntityState> seen;
    TipOptions o;
    o.Anchor = TipAnchor::Up;
    o.Position = {640, 500};
    // Asks for the tap-anywhere close; the table below shows that the button is not active until
    // the tip has finished opening.
    o.IsFullscreenTransparentButton = true;
    o.TipStateChanged = [&](UITipEntity& e) { seen.push_back(e.State()); };
    auto tip = manager->OpenTip(o);

    // Each step acts first and is then compared in three ways: the tip's state, whether the
    // full-screen button is active, and the total of clicks that reached Play.
    struct Step {
        const char* what;
        std::function<void()> act;
        UITipEntityState state;
        bool fullscreenActive;
        int playClicks;
    };
    // The steps continue one another, so their order matters. Play's total goes 0, 0, 0, 1, 1, 2:
    // the first tap passes through the full-screen button, which goes off at once while the tip is
    // still closing, and the second meets Play with nothing in between.
    const Step steps[] = {
        {"opening: the full-screen button waits", [] {}, UITipEntityState::Opening, false, 0},
        {"a close while opening is refused", [&] { tip->Close(false); }, UITipEntityState::Opening, false, 0},
        {"opened", [&] { Frames(40); }, UITipEntityState::Opened, true, 0},
        {"a tap elsewhere closes it and reaches the button below", [&] { Tap({240, 110}); }, UITipEntityState::Closing,
         false, 1},
        {"closed after its animation", [&] { Frames(40); }, UITipEntityState::Closed, false, 1},
        {"taps then reach the button directly", [&] { Tap({240, 110}); }, UITipEntityState::Closed, false, 2},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(tip->State(), s.state) << s.what;
        EXPECT_EQ(fullscreen->GetGameObject()->ActiveSelf(), s.fullscreenActive) << s.what;
        EXPECT_EQ(playClicks, s.playClicks) << s.what;
    }
    // Four entries and no more: the refused close must not report a change, and the second tap on
    // a closed tip must not report another Closed.
    const std::vector<UITipEntityState> expected{UITipEntityState::Opening, UITipEntityState::Opened,
                                                 UITipEntityState::Closing, UITipEntityState::Closed};
    EXPECT_EQ(seen, expected);
    // Both counts are unsigned, so a sum of 0 means that neither the waiting nor the opened list
    // still holds the tip.
    EXPECT_EQ(manager->PendingCount() + manager->OpenedCount(), 0u);
}

TEST_F(TipsTest, ADragClosesAtOnceAndStillReachesTheListBelow) {
    // Centred at {940, 160} and 300 by 200 in size, so it covers 790 to 1090 across and 60 to 260
    // up. The press and both moves below stay inside it.
    auto* list = Node(canvas, "List", {300, -200}, {300, 200});
    list->AddComponent<eui::Image>();
    // Created last, the list would be drawn over the full-screen button and get the drag directly.
    // Index 0 puts it at the bottom, so the events have to come through that button.
    list->GetTransform()->SetSiblingIndex(0);
    auto* counter = list->AddComponent<DragCounter>();
    TipOptions o;
    o.Anchor = TipAnchor::Up;
    o.Position = {640, 600};
    o.IsFullscreenTransparentButton = true;
    auto tip = manager->OpenTip(o);
    Frames(40);
    ASSERT_TRUE(fullscreen->GetGameObject()->ActiveSelf());
    auto& es = eui::EventSystem::Instance();
    es.PointerDown(0, {940, 160});
    // This one 40-unit move has to start the drag and also count as its first step, which is how
    // two moves give one begin and two drags.
    es.PointerMove(0, {940, 200});
    // Closed and not Closing, with no frame run since the move: a drag skips the closing animation
    // that a tap plays.
    EXPECT_EQ(tip->State(), UITipEntityState::Closed);
    EXPECT_TRUE(fullscreen->GetGameObject()->ActiveSelf()) << "stays until the drag ends";
    // The tip is already closed here, yet the full-screen button still has to pass on the rest of
    // the gesture. Were it to go off with the tip, this step and the end would not reach the list
    // through it.
    es.PointerMove(0, {940, 240});
    es.PointerUp(0, {940, 240});
    EXPECT_EQ(counter->begins, 1);
    EXPECT_EQ(counter->drags, 2);
    EXPECT_EQ(counter->ends, 1);
    // Released along with the drag, so it does not stay over the screen with no tip to close.
    EXPECT_FALSE(fullscreen->GetGameObject()->ActiveSelf());
    EXPECT_EQ(playClicks, 0);
}

// Differs from Close(false), which is refused while a tip is opening: a tap on the bubble itself
// is accepted in that state.
TEST_F(TipsTest, TapOnTheBubbleClosesItEvenWhileOpening) {
    TipOptions o;
    o.Anchor = TipAnchor::Down;
    o.Position = {640, 200};
    o.IsBlockingRaycast = true;  // the bubble takes taps itself
    auto tip = manager->OpenTip(o);
    // One frame lets the bubble be placed but leaves it opening. With the 40 frames used elsewhere
    // the tip would be opened and the case under test would be missed.
    Frames(1);
    // Taken from the bubble and not from the target, because the arrow shifts the body away from
    // {640, 200}.
    const Vector2 centre = eui::RectOf(tip->Tip()->GetGameObject())->Position();
    Tap(centre);
    EXPECT_EQ(tip->State(), UITipEntityState::Closing);
    Frames(40);
    EXPECT_EQ(tip->State(), UITipEntityState::Closed);
    EXPECT_EQ(playClicks, 0);
}

TEST_F(TipsTest, AnchorShowsOnceAndToggles) {
    auto* o = Node(canvas, "Slot", {300, 300});
    auto* anchor = o->AddComponent<UITipAnchorComponent>();
    anchor->Show(std::string("Crystals"), std::string());
    auto first = anchor->OpenedTip();
    // A second Show while the tip is up changes nothing: the same entity stays, and its text is
    // still the first one, as the check after the frames confirms.
    anchor->Show(std::string("Again"), std::string());
    EXPECT_EQ(anchor->OpenedTip(), first);
    Frames(40);
    EXPECT_EQ(first->Tip()->_bodyText.Get()->text, "Crystals");
    // The same call closes a tip that is showing and opens one when none is. The frames after it
    // let the close run to its end before IsShowing is read.
    anchor->RotateStates(std::string("Crystals"), std::string());
    Frames(40);
    EXPECT_FALSE(anchor->IsShowing());
    anchor->RotateStates(std::string("Crystals"), std::string());
    // Read with no frames in between, so a tip counts as showing from the moment it starts to
    // open.
    EXPECT_TRUE(anchor->IsShowing());
    // Switching the anchor's object off takes its tip away at once; no frame runs before the
    // check, so no closing animation is waited for.
    o->SetActive(false);
    EXPECT_FALSE(anchor->IsShowing());
}

// An anchor's options written in its layout: the arrow, the taps, the body's size and alignment
// reach the bubble it opens; a size flag without its number is size 0, a number without its flag
// is no size; an unknown option or a wrong type fails the load.
TEST_F(TipsTest, AnchorOptionsComeFromItsLayout) {
    // Rows that must fail to load give just the first two values. The rest are then
    // zero-initialised and are not read, since the loop goes on to the next case when there is no
    // object.
    struct Case {
        const char* options;
        bool loads;
        TipAnchor anchor;
        bool blocking;
        // Comes from two options together. With the flag and 260 it is 260, with the flag alone it
        // is 0, and with 260 but no flag it stays at the default width.
        float width;  // the body text's preferred width in the bubble
        eui::TextAnchor alignment;
    };
    const Case cases[] = {
        {R"({})", true, TipAnchor::Up, false, float(UITip::DEFAULT_WIDTH), eui::TextAnchor::MiddleCenter},
        {R"({"TipAnchor": "DownLeft", "IsBlockingRaycast": true, "_customBodyWidth": true, "_bodyWidth": 260,
             "TextAlignmentOptions": "MiddleLeft"})",
         true, TipAnchor::DownLeft, true, 260, eui::TextAnchor::MiddleLeft},
        {R"({"_bodyWidth": 260})", true, TipAnchor::Up, false, float(UITip::DEFAULT_WIDTH), eui::TextAnchor::MiddleCenter},
        {R"({"_customBodyWidth": true})", true, TipAnchor::Up, false, 0, eui::TextAnchor::MiddleCenter},
        {R"({"Width": 260})", false},
        {R"({"TipAnchor": 3.5})", false},
        {R"([1])", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives each case an address of its own, so a case cannot load the text stored
        // for an earlier one.
        const std::string address = "Tests/TipAnchor" + std::to_string(n++) + ".prefab";
        // The case's options are pasted in as the value of _tipOptions, so a row holds just the
        // part that varies. With [1], the anchor receives an array where its options object
        // belongs.
        engine::SetObjectText(address, std::string(R"({"name": "Slot", "components": [{"type": "RectTransform"},
            {"type": "UITipAnchorComponent", "fields": {"_tipOptions": )") + c.options + "}}]}");
        GameObject* o = engine::InstantiateTemplate(address, canvas);
        // A refused layout gives a null object and not a half-filled one, so null is the expected
        // result for the last three rows.
        ASSERT_EQ(o != nullptr, c.loads) << c.options;
        if (!o) continue;
        auto* anchor = o->GetComponent<UITipAnchorComponent>();
        anchor->Show(std::string("Crystals"), std::string());
        ASSERT_TRUE(anchor->OpenedTip()) << c.options;
        UITip* tip = anchor->OpenedTip()->Tip();
        // The bubble's parts are confirmed first because the checks below dereference them; a
        // missing part then ends the test instead of crashing it.
        ASSERT_TRUE(tip && tip->_canvasGroup.Get() && tip->_layoutElement.Get() && tip->_bodyText.Get());
        EXPECT_EQ(tip->Options().Anchor, c.anchor) << c.options;
        EXPECT_EQ(tip->_canvasGroup.Get()->blocksRaycasts, c.blocking) << c.options;
        EXPECT_FLOAT_EQ(tip->_layoutElement.Get()->PreferredSize(eui::Axis::Horizontal), c.width) << c.options;
        EXPECT_EQ(tip->_bodyText.Get()->alignment, c.alignment) << c.options;
        // The tip goes before its anchor is destroyed, and without animation, so the next case
        // starts with no bubble left from this one.
        anchor->Close(true);
        engine::Destroy(o);
    }
}

TEST_F(TipsTest, AContentSlotsTipTakesTapsOnItAndATapElsewhereClosesIt) {
    // the options come from the slot's layout
    CurrencySlot* slot = BuildCurrencySlot(canvas);
    ASSERT_NE(slot, nullptr);
    eui::RectOf(slot->GetGameObject())->SetAnchoredPosition({300, 250});
    // Goes through the slot and not its anchor, so it covers the slot's own way of opening a tip
    // with the options from its layout.
    ASSERT_TRUE(slot->TryShowTip());
    Frames(40);
    auto tip = slot->_tipAnchor->OpenedTip();
    ASSERT_TRUE(tip && tip->State() == UITipEntityState::Opened);
    // With blocksRaycasts on, the bubble is hit before the full-screen button beneath it, so a tap
    // on the bubble is handled by the bubble itself.
    EXPECT_TRUE(tip->Tip()->GetComponent<eui::CanvasGroup>()->blocksRaycasts) << "the bubble takes the taps on it";
    EXPECT_TRUE(fullscreen->GetGameObject()->ActiveSelf());
    // This point lies on Play and off the bubble, so the full-screen button gets the tap, starts
    // the close and passes the click down.
    Tap({240, 110});
    EXPECT_EQ(tip->State(), UITipEntityState::Closing);
    EXPECT_EQ(playClicks, 1) << "the tap goes on to what lies below";
}

TEST_F(TipsTest, TipsCloseWithTheirWindowAndWhenAWindowShows) {
    auto* w = Node(canvas, "Window", {0, 0}, {600, 400});
    auto* window = w->AddComponent<ViewUI>();
    // The slot is a child of the window, which is how its anchor comes to follow that window's
    // closing.
    auto* slot = Node(w, "Slot", {100, 0});
    auto* anchor = slot->AddComponent<UITipAnchorComponent>();
    anchor->Show(std::string("Keycards"), std::string());
    Frames(40);
    ASSERT_TRUE(anchor->IsShowing());
    // Raised by hand, so the window itself does not close. The slot is still active afterwards,
    // which shows that the tip reacted to this event and not to its anchor being switched off.
    window->OnCloseStarted.Invoke();  // the window starts closing: the tip goes at once
    EXPECT_FALSE(anchor->IsShowing());
    EXPECT_EQ(manager->OpenedCount() + manager->PendingCount(), 0u);

    // Showing a window closes the opened tips with their animation.
    anchor->Show(std::string("Keycards"), std::string());
    Frames(40);
    // The hook has to be filled before it can be called, so an unset one ends the test here.
    ASSERT_TRUE(ViewHooks::closeTips);
    // False asks for the animated close, so the tip is found in Closing and not yet Closed. The
    // window case above went straight to nothing showing.
    ViewHooks::closeTips(false);
    EXPECT_EQ(anchor->OpenedTip()->State(), UITipEntityState::Closing);
}

// The full-screen button hands the press, the release and the click to the tap target under it; a
// transparent button below it takes them only when it is drawn below; ignored objects still get the
// tap but close no tip.
TEST_F(TipsTest, ThePassThroughReachesWhatLiesBelowAndSkipsIgnoredObjects) {
    // Switched on by hand with no tip open, so what follows depends on the button's own passing-on
    // and not on a tip's state.
    fullscreen->GetGameObject()->SetActive(true);
    eui::EventSystem::Instance().PointerDown(0, {240, 110});
    // Checked between press and release: a button that passed on just the finished click would
    // still give playClicks = 1 but would leave Play looking unpressed here.
    EXPECT_EQ(play->CurrentState(), eui::SelectionState::Pressed) << "the press reaches the button below";
    eui::EventSystem::Instance().PointerUp(0, {240, 110});
    EXPECT_EQ(playClicks, 1);
    EXPECT_NE(play->CurrentState(), eui::SelectionState::Pressed) << "so does the release";

    // Another transparent button: taken when below the full-screen one, passed over when above it.
    auto* lower = Node(canvas, "Lower", {-400, -250}, {300, 200});
    lower->AddComponent<eui::EmptyGraphic>();
    auto* lowerButton = lower->AddComponent<UITransparentButton>();
    // Taking the full-screen button's own index moves that button one place up, so Lower ends up
    // directly beneath it and above Play. Lower shares Play's centre and is larger, so {240, 110}
    // lies on both and the order alone decides the target.
    lower->GetTransform()->SetSiblingIndex(fullscreen->GetGameObject()->SiblingIndex());  // drawn below it
    EXPECT_EQ(fullscreen->GetRaycastTarget({240, 110}).object, lower);
    lower->GetTransform()->SetAsLastSibling();  // drawn above it
    EXPECT_EQ(fullscreen->GetRaycastTarget({240, 110}).object, play->GetGameObject());
    // Removed at once and not at the end of the frame, because the taps below run without a frame
    // in between and must find Play.
    engine::DestroyImmediate(lower);
    (void)lowerButton;

    int closes = 0;
    fullscreen->Clicked = [&] { ++closes; };
    // An ignored object is still returned as the target, with a flag set on the result, which lets
    // the tap be delivered while Clicked is held back.
    fullscreen->IgnoreObjects.insert(play->GetGameObject());
    EXPECT_TRUE(fullscreen->GetRaycastTarget({240, 110}).ignored);
    // The first tap of the test already made playClicks 1, so this one brings it to 2.
    Tap({240, 110});
    EXPECT_EQ(closes, 0) << "a tap on an ignored object raises no Clicked";
    EXPECT_EQ(playClicks, 2) << "and still reaches it";
    // Far from Play, which ends at x = 340 and y = 160. Nothing there is ignored, so Clicked is
    // raised once, and it does not need a target of the Play kind below to do so.
    Tap({900, 600});
    EXPECT_EQ(closes, 1);
}

// The window manager's pass-throughs: a tip at the point given, closed with all the others, and
// the tooltip it holds.
TEST_F(TipsTest, TheWindowManagerShowsAndClosesTipsAndItsTooltip) {
    auto* mo = GameObject::Create("UIManager", canvas);
    auto* ui = mo->AddComponent<UIManager>();
    // The UI manager was given no tip manager, so it has to find the fixture's one by itself;
    // ShowTip and CloseTips below depend on that.
    EXPECT_EQ(ui->GetTipManager(), manager) << "unset, the manager made last";
    TipOptions o;
    o.Position = {1, 1};
    o.BodyText = "Crystals";
    auto tip = ui->ShowTip({640, 360}, o);
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->State(), UITipEntityState::Opening);
    // True closes even a tip that is still opening and takes it directly to Closed, whereas
    // Close(false) is refused in that state.
    ui->CloseTips(true);
    EXPECT_EQ(tip->State(), UITipEntityState::Closed);

    ui->ShowTooltip("no tooltip set: nothing happens");
    auto* to = Node(canvas, "Tooltip", {0, 0}, {300, 60});
    auto* text = Node(to, "Text");
    auto* tooltip = to->AddComponent<TooltipUI>();
    // The label is set on the tooltip before the tooltip is handed to the manager, since showing
    // it writes the text there.
    tooltip->_uiTextTooltip = text->AddComponent<eui::Text>();
    ui->_tooltipUI = tooltip;
    ui->ShowTooltip("Not enough coins", Vector2{640, 200});
    EXPECT_TRUE(to->ActiveSelf());
    EXPECT_EQ(tooltip->_uiTextTooltip->text, "Not enough coins");
    ui->CloseTooltip();
    // Closing the tooltip may take a few frames, so the object is checked after five and not right
    // after the call.
    Frames(5);
    EXPECT_FALSE(to->ActiveSelf());
}

}  // namespace
}  // namespace widgettest
