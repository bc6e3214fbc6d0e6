// Element animation kinds, the list item appear and configured tween steps.
#include "WidgetFixture.h"

#include "engine/kernel/Transform.h"
#include "ui/widgets/ElementAnimations.h"

namespace widgettest {
namespace {

using engine::tween::TweenOf;
using engine::tween::Tweens;

// Checks that interface animations start from the right values, take the expected time and end
// exactly on their targets. Each test builds a node with an animation component, fills in its
// fields, asks for a sequence and plays it, then steps frames and reads the node's transform,
// anchors or alpha. The fields are set before the sequence is requested, as it is built from them.
// Several tests request a second sequence from the same component, to pin down what is carried
// over from the first.
class ElementAnimationsTest : public WidgetTest {};

TEST_F(ElementAnimationsTest, FadeScaleAppliesItsStartOnce) {
    auto* o = Node(canvas, "Panel");
    auto* a = o->AddComponent<FadeScaleAnimationUI>();
    a->_uiContainerMain = eui::RectOf(o);
    auto* group = o->AddComponent<eui::CanvasGroup>();
    a->_containerCanvas = group;
    a->GetAnimationSequence()->Play();
    // No frame has run yet, so the start values must be in place as soon as the sequence is
    // played; otherwise the finished panel could flash up first.
    EXPECT_FLOAT_EQ(o->GetTransform()->LocalScale().x, 0);
    EXPECT_FLOAT_EQ(group->alpha, 0);
    Frames(30);
    EXPECT_NEAR(o->GetTransform()->LocalScale().x, 1, 1e-4);
    EXPECT_FLOAT_EQ(o->GetTransform()->LocalScale().z, 0);
    EXPECT_FLOAT_EQ(group->alpha, 1);
    a->_finishFadeValue = 0.5f;
    a->GetAnimationSequence()->Play();
    Frames(1);
    // A return to the start would put the alpha near 0 after one frame. It stays above 0.9 because
    // this fade runs from 1 down to 0.5.
    EXPECT_GT(group->alpha, 0.9f) << "the second sequence starts where the first left the element";
    Frames(30);
    EXPECT_FLOAT_EQ(group->alpha, 0.5f);
}

TEST_F(ElementAnimationsTest, LetterboxAndAnchors) {
    auto* up = Node(canvas, "Up", {0, 0}, {1280, 40})->AddComponent<eui::Image>();
    auto* down = Node(canvas, "Down", {0, 0}, {1280, 60})->AddComponent<eui::Image>();
    auto* box = Node(canvas, "Box")->AddComponent<LetterboxingAnimationUI>();
    box->_uiImageUp = up, box->_uiImageDown = down;
    box->_animationTime = 0.2f;
    box->GetAnimationSequence()->Play();
    Frames(1);
    EXPECT_GT(up->GetRectTransform()->sizeDelta.y, 40) << "never reset: it grows from where it is";
    Frames(20);
    // Bars that began 40 and 60 high both end at 126, so the target is a height and not an amount
    // added; the width is left alone.
    EXPECT_FLOAT_EQ(up->GetRectTransform()->sizeDelta.y, 126);
    EXPECT_FLOAT_EQ(down->GetRectTransform()->sizeDelta.y, 126);
    EXPECT_FLOAT_EQ(up->GetRectTransform()->sizeDelta.x, 1280);
    // The reset is called by hand here, since playing the sequence did not apply it.
    box->SetInitialValues();
    EXPECT_FLOAT_EQ(down->GetRectTransform()->sizeDelta.y, 0);
    EXPECT_FALSE(box->_wasInit);

    auto* o = Node(canvas, "Header");
    auto* a = o->AddComponent<AnchorScaleAnimationUI>();
    a->_uiContainerMain = eui::RectOf(o);
    a->_startAnchorMin = {0.5f, 0.5f}, a->_startAnchorMax = {0.5f, 0.5f};
    a->_finalAnchorMin = {0, 0.2f}, a->_finalAnchorMax = {1, 0.8f};
    a->GetAnimationSequence()->Play();
    EXPECT_FLOAT_EQ(eui::RectOf(o)->anchorMin.x, 0.5f);
    Frames(9);
    // Halfway from 0.5 to 0 after 9 frames, or 0.15 s, means that the whole move takes 0.3 s. The
    // 12 frames that follow carry it past its end.
    EXPECT_NEAR(eui::RectOf(o)->anchorMin.x, 0.25f, 0.01f) << "linear by default";
    Frames(12);
    EXPECT_FLOAT_EQ(eui::RectOf(o)->anchorMax.y, 0.8f);
}

TEST_F(ElementAnimationsTest, ScaleLoops) {
    struct Case {
        const char* what;
        int loops;
        LoopType type;
        int frames;
        bool active;
        // A negative scale skips the check, for cases stopped in the middle of a loop where the
        // scale has no fixed value.
        float scale;
    };
    // One pass is 0.1 s of delay and 0.35 s of scaling, 27 frames together. So 40 frames lie
    // beyond one pass but short of two, and 70 lie beyond both.
    const Case cases[] = {
        {"0 plays once", 0, LoopType::Restart, 40, false, 1},
        {"2 restarts plays twice: still running after one", 2, LoopType::Restart, 40, true, -1},
        {"2 restarts ends after two", 2, LoopType::Restart, 70, false, 1},
        {"-1 yoyo pulses until killed", -1, LoopType::Yoyo, 600, true, -1},
    };
    for (const Case& c : cases) {
        auto* o = Node(canvas, "Hint");
        auto* a = o->AddComponent<ScaleAnimationUI>();
        a->Setup(eui::RectOf(o), 0.35f, {1, 1}, {1.3f, 1.3f}, EaseType::OutSine);
        a->_delayTime = 0.1f;
        a->_loops = c.loops, a->_loopType = c.type;
        auto seq = *a->GetAnimationSequence();
        seq.Play();
        EXPECT_FLOAT_EQ(o->GetTransform()->LocalScale().x, 1) << c.what;
        Frames(c.frames);
        EXPECT_EQ(seq.IsActive(), c.active) << c.what;
        if (c.scale > 0) {
            EXPECT_NEAR(o->GetTransform()->LocalScale().x, 1.3f, 1e-3) << c.what;
        }
        // The endless case is still running here and would go on into the next tests if it were
        // not killed.
        if (seq.IsActive()) seq.Kill();
    }
}

TEST_F(ElementAnimationsTest, FadeFromPositionNeverDrifts) {
    auto* o = Node(canvas, "Panel", {40, 100});
    auto* a = o->AddComponent<FadeFromPositionAnimationUI>();
    a->_animationContainer = eui::RectOf(o);
    auto* group = o->AddComponent<eui::CanvasGroup>();
    a->_containerCanvas = group;
    a->_relativeStartPosition = {10, 80};
    auto first = *a->GetAnimationSequence();
    // Read before Play: building the sequence already hides the panel.
    EXPECT_FLOAT_EQ(group->alpha, 0);
    first.Play();
    Frames(5);
    // The panel rests at 40, 100 and starts offset by 10, 80, so it is now somewhere below 180. A
    // second sequence that took this spot as its home would end too high.
    first.Kill();  // cut short while displaced
    a->GetAnimationSequence()->Play();
    Frames(1);
    EXPECT_GT(eui::RectOf(o)->anchoredPosition.y, 150);
    Frames(30);
    EXPECT_FLOAT_EQ(eui::RectOf(o)->anchoredPosition.y, 100) << "back to its own place";
    EXPECT_FLOAT_EQ(eui::RectOf(o)->anchoredPosition.x, 50) << "the horizontal offset stays";
    EXPECT_FLOAT_EQ(group->alpha, 1);
}

TEST_F(ElementAnimationsTest, ListItemAppearRestartsFromItsStart) {
    auto* o = Node(canvas, "Item", {0, 0});
    auto* item = o->AddComponent<AnimationItemListAppear>();
    auto* group = o->AddComponent<eui::CanvasGroup>();
    item->_canvasGroup = group;
    auto first = item->Appear();
    first.Play();
    Frames(6);
    EXPECT_GT(group->alpha, 0.3f);
    auto second = item->Appear();
    EXPECT_FALSE(first.IsActive()) << "the previous appear was killed";
    second.Play();
    // The tiny time step lets the sequence apply its start values while moving them hardly at all,
    // so they can be read almost unchanged.
    Frames(1, 0.0001);
    EXPECT_NEAR(group->alpha, 0, 0.01);
    EXPECT_NEAR(eui::RectOf(o)->anchoredPosition.y, 50, 0.5f);
    Frames(20);
    EXPECT_FLOAT_EQ(group->alpha, 1);
    EXPECT_NEAR(eui::RectOf(o)->anchoredPosition.y, 0, 1e-3);
}

TEST_F(ElementAnimationsTest, SequenceDataCapturesItsValues) {
    float value = -1;
    std::vector<float> starts;
    // The getter and setter work on the local value by reference, so value must outlive the
    // sequences built from this tweener.
    auto tweener = std::function<TweenOf<float>(float, float)>([&](float to, float d) {
        return Tweens::To<float>([&] { return value; }, [&](const float& v) { value = v; }, to, d);
    });
    SequenceData<float> step{0.2f, 1.f, 0.25f, EaseType::Linear};
    auto seq = step.GetSequence<TweenOf<float>>([&](float s) { starts.push_back(s), value = s; }, tweener);
    step.StartValue = 0.9f, step.EndValue = 5;  // later changes do not touch the built sequence
    seq.Play();
    Frames(1, 0.125);
    EXPECT_EQ(starts, std::vector<float>{0.2f});
    // Half of the 0.25 s has passed, so value is 0.2 + 0.8 / 2 = 0.6. It began at -1, so the tween
    // must read its starting point after the starter has run.
    EXPECT_NEAR(value, 0.6f, 1e-3);
    Frames(2, 0.125);
    EXPECT_FLOAT_EQ(value, 1);

    // No starter: a plain tween; duration 0 completes at once.
    value = 3;
    SequenceData<float> instant{0, 7, 0, EaseType::Unset};
    // Without a starter the start value of 0 is not applied, and the tween goes from the current 3
    // to 7.
    instant.GetSequence<TweenOf<float>>({}, tweener).Play();
    Frames(1);
    EXPECT_FLOAT_EQ(value, 7);
}

}  // namespace
}  // namespace widgettest
