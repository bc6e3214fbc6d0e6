// The offer decorations: the exchange item's variants and the border lines' cycle.
#include "rewards/shop/ShopDecorations.h"
#include "tests/ui/WidgetTestSupport.h"

#include "engine/ui/Graphic.h"
#include "ui/widgets/Layouts.h"

#include <gtest/gtest.h>

namespace {

using Zelv::UI::Animations::FourLineBorderAnimation;

TEST(ShopDecorations, AVariantIndexOutsideTheTableChangesNothingButIsRecorded) {
    uitest::StartWidgets();
    auto* o = Zelv::UI::LayoutKit::Node(uitest::MakeCanvas(), "Item", {0, 0}, {100, 100});
    auto* a = o->AddComponent<ApplyActionItemAnimation>();
    a->_imageBackground = Zelv::UI::LayoutKit::Img(Zelv::UI::LayoutKit::Node(o, "Bg", {0, 0}, {10, 10}), "");
    a->_imageShineBackground = Zelv::UI::LayoutKit::Img(Zelv::UI::LayoutKit::Node(o, "Shine", {0, 0}, {10, 10}), "");
    a->_imageColorArray = {{{}, {50, 60}, {1, 0, 0, 1}, {}, {70, 80}, {0, 1, 0, 1}, 0}, {{}, {90, 90}, {0, 0, 1, 1}, {}, {30, 30}, {1, 1, 0, 1}, 3}};
    auto size = [](const engine::Ref<engine::ui::Image>& i) { return engine::ui::RectOf(i->GetGameObject())->sizeDelta; };
    struct Case {
        int index;
        engine::Vector2 background, shine;
    } cases[] = {{1, {90, 90}, {30, 30}}, {2, {90, 90}, {30, 30}}, {-1, {90, 90}, {30, 30}}, {0, {50, 60}, {70, 80}}};
    for (auto& c : cases) {
        a->SetBackground(c.index);
        EXPECT_EQ(a->_index, c.index);
        EXPECT_EQ(size(a->_imageBackground), c.background) << c.index;
        EXPECT_EQ(size(a->_imageShineBackground), c.shine) << c.index;
    }
    uitest::StopWidgets();
}

TEST(ShopDecorations, BorderLinesSweepInAFourPointTwoSecondCycle) {
    // A bordered element of 300 x 100: the top line crosses 300 units in 1.5 s, the side lines
    // start 1.7 s into the cycle and cross 100 units in 2 s; at the end of a sweep a line is a point.
    struct Case {
        float t;
        int line;
        float position, scale;
    } cases[] = {{0.75f, 0, 0, 15 * (1 - 0.375f / 1.125f)}, {0.1875f, 0, -112.5f, 7.5f}, {0.75f, 2, 0, 15 * (1 - 0.375f / 1.125f)},
                 {1.0f, 1, 50, 0},  {2.7f, 1, 0, 10 * (1 - 0.5f / 1.5f)}, {2.7f, 3, 0, 10 * (1 - 0.5f / 1.5f)},
                 {1.6f, 0, 150, 0}, {4.0f, 3, 50, 0}};
    for (auto& c : cases) {
        auto poses = FourLineBorderAnimation::PosesAt(c.t, 300, 100);
        EXPECT_NEAR(poses[c.line].position, c.position, 1e-3) << c.t << " line " << c.line;
        EXPECT_NEAR(poses[c.line].scale, c.scale, 1e-3) << c.t << " line " << c.line;
    }
    EXPECT_FLOAT_EQ(FourLineBorderAnimation::Cycle, 4.2f);
}

}  // namespace
