// Materials of interface graphics: the cloner's own copy, the property handler, the rays graphic.
#include "WidgetFixture.h"

#include "engine/base/Time.h"
#include "engine/kernel/Transform.h"
#include "ui/widgets/MaterialComponents.h"

namespace widgettest {
namespace {

// Checks how interface graphics get and change their materials: a cloner gives one graphic its own
// copy, a handler reads, writes and tweens a named property on it, and the rays graphic fills a
// material from its fields. In the first test the cloner comes before the first write, so that the
// write lands on the copy and not on the material both graphics share. The rays fields reach the
// material only after it is marked dirty.
class MaterialComponentsTest : public WidgetTest {};

TEST_F(MaterialComponentsTest, ClonerKeepsChangesToItsGraphic) {
    auto* a = Node(canvas, "A");
    auto* b = Node(canvas, "B");
    a->AddComponent<eui::Image>();
    b->AddComponent<eui::Image>();
    auto* ha = a->AddComponent<UIGraphicMaterial>();
    auto* hb = b->AddComponent<UIGraphicMaterial>();
    ASSERT_EQ(ha->Material(), hb->Material()) << "both share the default";
    auto* cloner = a->AddComponent<UIMaterialCloner>();
    auto* handler = a->AddComponent<UIMaterialPropertyHandler>();
    handler->_materialProperty = "_FlashAmount";
    handler->SetFloat(0.75f);
    EXPECT_FLOAT_EQ(ha->Material()->GetFloat("_FlashAmount"), 0.75f);
    // Asks whether the property exists, not for its value, so a write of any value to the shared
    // material would be caught.
    EXPECT_FALSE(hb->Material()->HasProperty("_FlashAmount")) << "the shared material is untouched";
    EXPECT_TRUE(ha->Material()->IsInstance());

    // The tween is not played until asked, then runs from the current value.
    auto tween = handler->DOValue(0.25f, 0.5f);
    // These frames pass before Play, so a tween that started by itself would already have moved
    // the value off 0.75.
    Frames(10);
    EXPECT_FLOAT_EQ(handler->GetFloat(), 0.75f);
    tween.Play();
    // 15 frames are 0.25 s, half of the tween. Only the bounds are checked, so the easing is left
    // open; 30 more frames go past its 0.5 s.
    Frames(15);
    EXPECT_GT(handler->GetFloat(), 0.25f);
    EXPECT_LT(handler->GetFloat(), 0.75f);
    Frames(30);
    EXPECT_FLOAT_EQ(handler->GetFloat(), 0.25f);

    // The cloner is destroyed, then one frame runs before the graphic is expected to be back on
    // the shared material.
    engine::Destroy(cloner);
    Frames(1);
    EXPECT_EQ(ha->Material(), hb->Material()) << "the copy went with the cloner";
}

TEST_F(MaterialComponentsTest, HandlerWithoutMaterialDoesNothing) {
    auto* o = Node(canvas, "Plain");
    auto* handler = o->AddComponent<UIMaterialPropertyHandler>();
    handler->_materialProperty = "_FlashAmount";
    handler->SetFloat(1);
    EXPECT_FLOAT_EQ(handler->GetFloat(), 0);
    // There is no check after the tween: the test is that making, playing and stepping it without
    // a material runs through.
    auto t = handler->DOValue(1, 0.1f);
    t.Play();
    Frames(10);
}

TEST_F(MaterialComponentsTest, RaysMaterialAndMotion) {
    auto* o = Node(canvas, "Rays", {0, 0}, {200, 200});
    auto* rays = o->AddComponent<UIRaysShaderComponent>();
    rays->_rays = 8;
    rays->_width = 0.4f;
    rays->SetMaterialDirty();
    auto m = rays->MaterialForRendering();
    EXPECT_FLOAT_EQ(m->GetFloat("_Rays"), 8);
    EXPECT_FLOAT_EQ(m->GetFloat("_Width"), 0.4f);
    EXPECT_FLOAT_EQ(m->GetColor("_MiddleColor").a, 0.5f);
    rays->_rays = 5;
    EXPECT_FLOAT_EQ(rays->MaterialForRendering()->GetFloat("_Rays"), 8) << "kept until marked dirty";
    rays->SetMaterialDirty();
    EXPECT_FLOAT_EQ(rays->MaterialForRendering()->GetFloat("_Rays"), 5);

    struct Case {
        float speed;
        double elapsed;
        float scale;
    };
    // The scale runs there and back over speed times elapsed: 0 to 1 goes from 1 to 2, 1 to 2
    // returns. Speed 0.5 after 1 s is at 0.5, so 1.5; at speed 0 it stays at 1 whatever the time.
    rays->_scaleFromTo = {1, 2};
    const Case cases[] = {{0, 3.7, 1}, {1, 0, 1}, {1, 0.5, 1.5f}, {1, 1, 2}, {1, 1.5, 1.5f}, {1, 2, 1}, {0.5f, 1, 1.5f}};
    for (const Case& c : cases) {
        rays->_scaleSpeed = c.speed;
        EXPECT_NEAR(rays->ScaleAt(c.elapsed), c.scale, 1e-4) << c.speed << " " << c.elapsed;
    }

    // It turns at its speed; reactivation starts it over from no turn and scale 1.
    rays->_rotationSpeed = 90;
    rays->_scaleSpeed = 0;
    Frames(30);
    // 90 degrees a second for 30 frames (0.5 s) is 45. One frame turns 1.5 degrees, so the
    // tolerance of 2 allows a start one frame off.
    EXPECT_NEAR(o->GetTransform()->LocalEulerAngles().z, 45, 2);
    EXPECT_FLOAT_EQ(o->GetTransform()->LocalScale().x, 1);
    o->SetActive(false);
    o->SetActive(true);
    EXPECT_NEAR(o->GetTransform()->LocalEulerAngles().z, 0, 1e-3);
}

}  // namespace
}  // namespace widgettest
