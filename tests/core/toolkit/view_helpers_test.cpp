// Atlas rectangles, graphic alpha and canvas-group states over stand-in widgets.
#include "core/toolkit/GraphicsExt.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Carries just the colour getter and setter, so the alpha helpers run without a real widget; the
// distinct channel values would reveal a mix-up.
struct FakeGraphic {
    engine::Color color{10, 20, 30, 255};
    engine::Color GetColor() const { return color; }
    void SetColor(engine::Color c) { color = c; }
};
struct FakeCanvasGroup {
    // Both start values differ from the shown state, and 0.5 from the hidden one too, so SetState
    // has to write them.
    float alpha = 0.5f;
    bool blocks = false;
    void SetAlpha(float a) { alpha = a; }
    void SetBlocksRaycasts(bool b) { blocks = b; }
};
}  // namespace

TEST(GraphicsExt, AtlasRectangleCoversEveryUvPoint) {
    const std::vector<engine::Vector2> uv = {{0.25f, 0.5f}, {0.75f, 0.5f}, {0.25f, 0.125f}, {0.5f, 1.f}};
    const engine::Vector4 r = Zelv::Utils::GraphicsExt::GetAtlasedUV(uv);
    // The order is min x, max x, min y, max y, not two corner points.
    EXPECT_EQ(r, (engine::Vector4{0.25f, 0.75f, 0.125f, 1.f}));
    EXPECT_EQ(Zelv::Utils::GraphicsExt::GetAtlasedUV({}), engine::Vector4{});
}

TEST(GraphicsExt, AlphaKeepsTheColour) {
    FakeGraphic g;
    Zelv::Utils::GraphicsExt::SetAlpha(g, 0.5f);
    // 0.5 * 255 = 127.5 rounds up to 128, which reads back as about 0.502; hence the tolerance
    // below.
    EXPECT_EQ(g.color, (engine::Color{10, 20, 30, 128}));
    EXPECT_NEAR(Zelv::Utils::GraphicsExt::GetAlpha(g), 0.5f, 0.01f);
    // Values above 1 are clamped, so the 8-bit channel ends at 255 instead of wrapping.
    Zelv::Utils::GraphicsExt::SetAlpha(g, 2.f);
    EXPECT_EQ(g.color.a, 255);
}

TEST(CanvasGroupExtension, ShowAndHide) {
    FakeCanvasGroup cg;
    Zelv::Utils::CanvasGroupExtension::SetState(cg, true);
    EXPECT_EQ(cg.alpha, 1.f);
    EXPECT_TRUE(cg.blocks);
    Zelv::Utils::CanvasGroupExtension::SetState(cg, false);
    EXPECT_EQ(cg.alpha, 0.f);
    EXPECT_FALSE(cg.blocks);
}
