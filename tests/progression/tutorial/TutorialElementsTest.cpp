// The element that lifts an object above the tutorial's shadow: what it adds and puts back, which
// input of the object it hears, and the bubbles' scale-in.
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "progression/tutorial/TutorialElements.h"
#include "progression/tutorial/TutorialManager.h"
#include "tests/ui/WidgetTestSupport.h"
#include "ui/widgets/ElementAnimations.h"

#include <gtest/gtest.h>

namespace tutorial_elements_test {

namespace eui = engine::ui;
using engine::GameObject;
using Zelv::Tutorial::TutorialClickableElement;
using Zelv::Tutorial::TutorialStepContext;

// Puts the part card's press and release events on a plain component, so a test can fire them by
// hand on an object that is also being lifted.
class Card : public engine::Component, public Zelv::Tutorial::TutorialPartMoverInput {};

class TutorialElements : public ::testing::Test {
protected:
    GameObject* canvas = nullptr;
    // Shared by each element a test lifts, so a flag set for one lift stays set for the next.
    // Gtest builds a new fixture for each test, which is what resets it.
    TutorialStepContext context{nullptr};
    int reports = 0;

    void SetUp() override {
        uitest::StartWidgets();
        canvas = uitest::MakeCanvas();
    }
    void TearDown() override { uitest::StopWidgets(); }
    // Steps of a sixtieth of a second: Frames(20) is a third of a second of animation.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Loop::Frame(1.0 / 60);
    }
    GameObject* Object(const char* name) {
        auto* o = GameObject::Create(name, canvas);
        o->AddComponent<eui::RectTransform>();
        return o;
    }
    // Every lift made here counts into the same total, so a test that lifts more than once sets
    // reports back to 0 first. The handler also checks that the element passes on the very context
    // it was given, not a copy.
    TutorialClickableElement* Lift(GameObject* o) {
        auto* e = o->AddComponent<TutorialClickableElement>();
        e->Init(&context);
        e->OnClick.Add([this](TutorialStepContext* c) {
            EXPECT_EQ(c, &context);
            ++reports;
        });
        return e;
    }
    // The frame after the destroy lets the removal go through, so that the caller's checks see the
    // object as it is left.
    static void Drop(TutorialClickableElement* e) {
        engine::Destroy(e);
        Frames(1);
    }
};

TEST_F(TutorialElements, ALiftedObjectDrawsAndTakesTapsAboveTheShadowAndIsPutBackAfterwards) {
    struct Case {
        const char* what;
        bool ownCanvas;
    } cases[] = {{"a plain object", false}, {"an object with its own canvas", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* o = Object(c.what);
        eui::Canvas* own = nullptr;
        if (c.ownCanvas) {
            own = o->AddComponent<eui::Canvas>();
            // An order unlike the lifted 250, so the check for 7 after the drop can only pass if
            // the old value was put back.
            own->sortingOrder = 7;
        }
        auto* e = Lift(o);
        // Read with no frame in between: the canvas has to be there as soon as Init returns.
        auto* lift = o->GetComponent<eui::Canvas>();
        ASSERT_NE(lift, nullptr);
        EXPECT_EQ(e->LiftCanvas(), lift);
        EXPECT_TRUE(lift->overrideSorting);
        EXPECT_EQ(lift->sortingOrder, 250) << "above the shadow, whatever the object had";
        EXPECT_NE(o->GetComponent<eui::GraphicRaycaster>(), nullptr);
        Drop(e);
        if (c.ownCanvas) {
            EXPECT_EQ(o->GetComponent<eui::Canvas>(), own) << "its own canvas stays";
            EXPECT_FALSE(own->overrideSorting);
            EXPECT_EQ(own->sortingOrder, 7);
        } else {
            EXPECT_EQ(o->GetComponent<eui::Canvas>(), nullptr);
        }
        // Holds in both cases, since even the object with its own canvas had no raycaster before
        // the lift.
        EXPECT_EQ(o->GetComponent<eui::GraphicRaycaster>(), nullptr);
    }
    // one step's element on its way out as the next step lifts the same object: the lift stays
    auto* o = Object("Twice");
    auto* first = Lift(o);
    engine::Destroy(first);
    // No frame runs between the destroy and this lift, so the two elements overlap on one object.
    // The frame comes only afterwards, and the first one's clean-up must not take away what the
    // second relies on.
    auto* second = Lift(o);
    Frames(1);
    ASSERT_NE(second->LiftCanvas(), nullptr);
    EXPECT_EQ(o->GetComponent<eui::Canvas>(), second->LiftCanvas());
    EXPECT_EQ(second->LiftCanvas()->sortingOrder, 250);
    EXPECT_NE(o->GetComponent<eui::GraphicRaycaster>(), nullptr);
    Drop(second);
    EXPECT_EQ(o->GetComponent<eui::Canvas>(), nullptr);
}

TEST_F(TutorialElements, AnObjectIsHeardByItsFirstInputOnly) {
    int clicks = 0;
    auto* o = Object("CardAndButton");
    auto* card = o->AddComponent<Card>();
    auto* button = o->AddComponent<eui::Button>();
    button->onClick.Add([&] { ++clicks; });
    struct Case {
        const char* what;
        bool downEnds;
        // Running totals, not counts per event: with presses heard, the press makes 1 and the
        // release 2; otherwise 0, then 1.
        int afterDown, afterUp;
    } cases[] = {{"releases only", false, 0, 1}, {"presses too", true, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reports = 0;
        context.OnPointerDownEnd = c.downEnds;
        auto* e = Lift(o);
        button->onClick.Invoke();
        EXPECT_EQ(reports, 0) << "a part card that is also a button is heard as a card";
        card->OnPointerDownEVT.Invoke();
        EXPECT_EQ(reports, c.afterDown);
        card->OnPointerUpEVT.Invoke();
        EXPECT_EQ(reports, c.afterUp);
        Drop(e);
        card->OnPointerUpEVT.Invoke();
        EXPECT_EQ(reports, c.afterUp) << "nothing is heard once the element is gone";
    }
    // with no input of its own, nothing on it can report; with RemoveListenersOnClick, only the first use
    auto* plain = Object("Plain");
    EXPECT_FALSE(Lift(plain)->Listening());
    auto* b2 = Object("Button")->AddComponent<eui::Button>();
    // Set only after the loop, whose second case needs two reports from a single element.
    context.RemoveListenersOnClick = true;
    reports = 0;
    Lift(b2->GetGameObject());
    b2->onClick.Invoke();
    b2->onClick.Invoke();
    EXPECT_EQ(reports, 1);
    // an object only to be seen is lifted and heard by nobody
    auto* seen = Object("Seen")->AddComponent<eui::Button>();
    // Listed before the lift, because the checks follow it without a frame in between.
    context.HighlightOnly.emplace_back(seen->GetGameObject());
    auto* e = Lift(seen->GetGameObject());
    EXPECT_EQ(e->LiftCanvas()->sortingOrder, 250);
    EXPECT_FALSE(e->Listening());
}

TEST_F(TutorialElements, APulseIsStoppedAndTheObjectsOwnAnimationKept) {
    struct Case {
        const char* what;
        bool ownAnimation;
    } cases[] = {{"a pulse the element adds", false}, {"the object's own animation", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* o = Object(c.what);
        // Stays null when the element brings the animation, so one comparison at the end covers
        // both cases: the added one is gone, or the object's own is still the same component.
        Zelv::UI::ScaleAnimationUI* own = nullptr;
        if (c.ownAnimation) {
            own = o->AddComponent<Zelv::UI::ScaleAnimationUI>();
            own->Setup(o->GetComponent<eui::RectTransform>(), 0.35f, {1, 1}, {1.3f, 1.3f}, engine::tween::EaseType::OutSine);
        }
        context.EnableAnimationOnThisObjects.emplace_back(o);
        auto* e = Lift(o);
        Frames(20);
        EXPECT_GT(o->GetTransform()->LocalScale().x, 1.01f) << "it pulses";
        Drop(e);
        EXPECT_FLOAT_EQ(o->GetTransform()->LocalScale().x, 1);
        EXPECT_EQ(o->GetComponent<Zelv::UI::ScaleAnimationUI>(), own);
        // Run again after the reset, because a tween left alive would move the scale away from 1
        // only in later frames.
        Frames(20);
        EXPECT_FLOAT_EQ(o->GetTransform()->LocalScale().x, 1) << "and stays still";
    }
}

TEST_F(TutorialElements, ABubbleGrowsInWhenShownAndShrinksWhenHidden) {
    auto* o = Object("Bubble");
    // Hidden before the component is added, so that the next SetActive is its first showing. The
    // scale must be 0 at once, before a frame can draw the bubble at full size.
    o->SetActive(false);
    o->AddComponent<Zelv::Tutorial::TutorialPreviewObjectAnimation>();
    o->SetActive(true);
    EXPECT_FLOAT_EQ(o->GetTransform()->LocalScale().x, 0);
    // Eight frames, about 0.13 s, fall inside the growth; the twelve further on make a third of a
    // second, by which time it has ended.
    Frames(8);
    const float mid = o->GetTransform()->LocalScale().x;
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 1);
    Frames(12);
    EXPECT_FLOAT_EQ(o->GetTransform()->LocalScale().x, 1);
    o->SetActive(false);
    Frames(20);
    EXPECT_FLOAT_EQ(o->GetTransform()->LocalScale().x, 0);
}

}  // namespace tutorial_elements_test
