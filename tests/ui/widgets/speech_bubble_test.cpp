// The speech bubble's grow-in, shrink-away and the wobble of its button.
#include "WidgetFixture.h"

#include "engine/kernel/Transform.h"
#include "ui/widgets/SpeechBubble.h"

namespace widgettest {
namespace {

// Both kinds of bubble, with and without a description label, go through one full cycle here,
// because the builder leaves the description field unset on request.
class SpeechBubbleTest : public WidgetTest {
protected:
    // The object stays inactive until Open, so the labels, the button and the interval are all in
    // place before the bubble is first shown.
    BubbleSpeechViewUI* Bubble(bool withDescription) {
        auto* o = Node(canvas, "Bubble", {0, 0}, {300, 160});
        o->SetActive(false);
        auto* b = o->AddComponent<BubbleSpeechViewUI>();
        b->_uiTextHeader = Label(o, "Header");
        if (withDescription) b->_uiTextDescription = Label(o, "Description");
        auto* button = Node(o, "Button", {0, -60}, {120, 40});
        button->AddComponent<eui::Image>();
        b->_uiButtonClose = button->AddComponent<eui::Button>();
        b->_openPrependInterval = 0.2f;
        return b;
    }
    static float Scale(Zelv::UI::BubbleSpeechViewUI* b) { return b->GetTransform()->LocalScale().x; }
};

TEST_F(SpeechBubbleTest, InfoOpenWobbleClose) {
    // The second pass leaves the description unset, so SetInfo has to accept a description text
    // with no label to put it in.
    for (bool withDescription : {true, false}) {
        BubbleSpeechViewUI* b = Bubble(withDescription);
        b->SetInfo("Hello", "Build a rover");
        EXPECT_EQ(b->_uiTextHeader.Get()->text, "Hello");
        if (withDescription) {
            EXPECT_EQ(b->_uiTextDescription.Get()->text, "Build a rover");
        }

        b->Open(false);
        EXPECT_TRUE(b->GetGameObject()->ActiveSelf());
        EXPECT_FLOAT_EQ(Scale(b), 0);
        Frames(10);  // inside the prepend interval
        EXPECT_FLOAT_EQ(Scale(b), 0);
        // These bring the total to 40 frames since Open, by which time the 0.2 s wait and the
        // growth must both be over.
        Frames(30);
        EXPECT_NEAR(Scale(b), 1, 1e-4);

        // The button wobbles the bubble and leaves it open.
        b->_uiButtonClose.Get()->onClick.Invoke();
        // Samples the wobble part-way, where the scale is under one half; 30 frames later it must
        // be back at 1.
        Frames(18);
        EXPECT_LT(Scale(b), 0.5f);
        Frames(30);
        EXPECT_NEAR(Scale(b), 1, 1e-4);
        EXPECT_TRUE(b->GetGameObject()->ActiveSelf());

        b->Close();
        Frames(25);
        EXPECT_NEAR(Scale(b), 0, 1e-4);
        EXPECT_FALSE(b->GetGameObject()->ActiveSelf());
        // Inactive, its button has no listener left; shown again it has exactly one.
        EXPECT_EQ(b->_uiButtonClose.Get()->onClick.Count(), 0u);
        // No frame runs between this call and the count, so the listener has to be added during
        // Open itself. A count of 2 would mean that the listener from the first opening had
        // survived the close.
        b->Open(true);
        EXPECT_EQ(b->_uiButtonClose.Get()->onClick.Count(), 1u);
        // Both passes build on the same canvas, so the first bubble is switched off before the
        // second one is made.
        b->GetGameObject()->SetActive(false);
    }
}

}  // namespace
}  // namespace widgettest
