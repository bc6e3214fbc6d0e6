// The pool of temporary render textures, one-channel targets drawn in memory, the rim blit and the
// part overlay's picture.
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Transform.h"
#include "engine/render/PartOverlay.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexturePool.h"
#include "engine/render/SpriteRenderer.h"

#include <gtest/gtest.h>

namespace {

using namespace engine::render;

// A 1 x 1 unit sprite over a texture of no pixels.
std::shared_ptr<Sprite> UnitSprite() {
    // 100 pixels at 100 to the unit make one unit, and the pivot at the middle centres the sprite
    // on its object's position.
    auto texture = std::make_shared<engine::Texture>(nullptr, 100, 100, engine::LifeWatch{});
    return Sprite::Create(texture, {0, 0, 100, 100}, {0.5f, 0.5f}, 100);
}

// The scene and the texture pool are static and shared between tests, so both are emptied after
// each one, the scene first.
class OverlayTest : public ::testing::Test {
protected:
    void TearDown() override {
        engine::Loop::Reset();
        RenderTexturePool::Clear();
    }
};

TEST_F(OverlayTest, ThePoolHandsBackWhatWasGivenBackAndNeverAnEmptyTexture) {
    // Counts are compared with this starting value, so textures already handed out do not matter.
    const int inUse = RenderTexturePool::InUse();
    // Sizes below one are raised to one texel on each side.
    auto a = RenderTexturePool::GetTemporary(0, -3, RenderTextureFormat::R8);
    EXPECT_EQ(a->Width(), 1);
    EXPECT_EQ(a->Height(), 1);
    EXPECT_TRUE(a->InMemory());
    auto b = RenderTexturePool::GetTemporary(40, 20, RenderTextureFormat::R8);
    EXPECT_EQ(RenderTexturePool::InUse(), inUse + 2);
    RenderTexturePool::ReleaseTemporary(b);
    // A second release must change nothing: were the texture listed as free twice, two later
    // callers could be given the same one.
    RenderTexturePool::ReleaseTemporary(b);  // twice: once counted
    EXPECT_EQ(RenderTexturePool::InUse(), inUse + 1);
    EXPECT_EQ(RenderTexturePool::GetTemporary(40, 20, RenderTextureFormat::R8), b);
    EXPECT_NE(RenderTexturePool::GetTemporary(40, 20, RenderTextureFormat::RGBA32), b);  // another format
    EXPECT_TRUE(RenderTexturePool::SupportsFormat(RenderTextureFormat::R8));
}

TEST_F(OverlayTest, ACameraDrawsTheCoverageOfWhatItSeesIntoAOneChannelTextureWithoutARenderer) {
    auto target = RenderTexture::Create(20, 10, RenderTextureFormat::R8);
    auto* cam = engine::GameObject::Create("Cam")->AddComponent<Camera>();
    // A disabled camera is left out of the normal frame but still draws when Render() is called by
    // hand.
    cam->SetEnabled(false);
    cam->orthographicSize = 0.5f;  // 2 x 1 units over 20 x 10 texels
    cam->targetTexture = target;
    // Bit 4 stands for layer 4, the one the first object is put on below.
    cam->cullingMask = 1u << 4;
    cam->clearFlags = CameraClear::DepthOnly;
    auto* seen = engine::GameObject::Create("Seen");
    seen->SetLayer(4);
    auto* r = seen->AddComponent<SpriteRenderer>();
    r->SetSprite(UnitSprite());  // 1 x 1 over the right half
    seen->GetTransform()->SetPosition({0.5f, 0, 0});
    auto* hidden = engine::GameObject::Create("Hidden");  // on a layer the camera does not see
    hidden->AddComponent<SpriteRenderer>()->SetSprite(UnitSprite());
    int posts = 0;
    cam->onPostRender = [&](Camera&) { ++posts; };
    cam->Render();
    EXPECT_EQ(posts, 1);
    // Ten texels to the unit: the sprite covers x from 0 to 1, which is columns 10 to 19 over all
    // ten rows, so 100 texels.
    EXPECT_EQ(target->CountAtLeast(255), 100);
    EXPECT_EQ(target->At(15, 5), 255);
    EXPECT_EQ(target->At(5, 5), 0);
    // Kept without a clear; a solid clear wipes it.
    seen->GetTransform()->SetPosition({-0.5f, 0, 0});
    cam->Render();
    // The first 100 texels remain and the move to the left half adds another 100.
    EXPECT_EQ(target->CountAtLeast(255), 200);
    cam->clearFlags = CameraClear::SolidColor;
    cam->background = engine::Color(0, 0, 0, 255);
    // With nothing left to draw, any texel still set would have to be left over from before the
    // clear.
    seen->SetActive(false);
    cam->Render();
    EXPECT_EQ(target->CountAtLeast(1), 0);
}

TEST_F(OverlayTest, TheRimBlitKeepsTheCoveredTexelsAndRingsThem) {
    auto src = RenderTexture::Create(9, 9, RenderTextureFormat::R8), dst = RenderTexture::Create(9, 9, RenderTextureFormat::R8);
    // Texels are stored row by row, so this is column 4 of row 4, the middle one.
    src->Channel()[4 * 9 + 4] = 255;
    Material rim("rim", MaterialEffect::MaskRim);
    rim.SetFloat("_RimWidth", 1);
    // The version has to grow with each change of content, so that users of the texture can tell
    // their copy is out of date.
    const auto before = dst->ContentVersion();
    Blit(*src, *dst, &rim);
    EXPECT_GT(dst->ContentVersion(), before);
    EXPECT_EQ(dst->At(4, 4), 255);
    EXPECT_EQ(dst->At(3, 5), 128);
    EXPECT_EQ(dst->At(2, 4), 0);
    // The middle texel at 255 and its eight neighbours at 128, diagonals included; two texels away
    // there is nothing.
    EXPECT_EQ(dst->CountAtLeast(128), 9);
    Blit(*src, *dst, nullptr);  // a plain copy
    // The copy replaces the whole target, so the ring from the blit before is gone.
    EXPECT_EQ(dst->CountAtLeast(1), 1);
}

TEST_F(OverlayTest, TheOverlayStainsFrostsAndCorrodesOnlyInsideThePartsShape) {
    const int w = 8, h = 8;
    std::vector<uint8_t> alpha(w * h, 255);
    for (int y = 0; y < h; ++y) alpha[y * w + 0] = 0;  // the left column is outside the shape
    Material m("overlay", MaterialEffect::Overlay);
    EXPECT_TRUE(ComposePartOverlay(alpha, w, h, m, false).Empty());  // clean: nothing to draw
    auto stain = RenderTexture::Create(w, h, RenderTextureFormat::R8);
    // The bottom row is full stain and the one above it carries 128, the value the rim blit gives
    // its ring, so the two rows take the two different colours set below.
    for (int x = 0; x < w; ++x) stain->Channel()[(h - 1) * w + x] = 255, stain->Channel()[(h - 2) * w + x] = 128;
    m.SetRenderTexture("_ComplexFluidTex", stain);
    EXPECT_TRUE(ComposePartOverlay(alpha, w, h, m, false).Empty());  // no stain colour (a cave): nothing
    m.SetColor("_FluidColor", {0.25f, 0.2f, 0.1f, 1});
    m.SetColor("_FluidColorOutline", {0.9f, 0.8f, 0.1f, 1});
    engine::Image img = ComposePartOverlay(alpha, w, h, m, false);
    ASSERT_FALSE(img.Empty());
    EXPECT_EQ(img.At(0, h - 1).a, 0);  // outside the shape
    EXPECT_GT(img.At(3, h - 1).a, 150);
    // 0.25 of 255 is about 64, the stain's own red; the row above must show the outline's red
    // instead, 0.9 of 255 or about 230.
    EXPECT_NEAR(img.At(3, h - 1).r, 64, 3);
    EXPECT_NEAR(img.At(3, h - 2).r, 230, 3);  // the rim
    EXPECT_EQ(img.At(3, 0).a, 0);  // above the waterline
    // Frost needs no stain: the top row, clear until now, turns bluish, while the column outside
    // the shape stays empty.
    m.SetFloat("_FrozenPower", 1);
    engine::Image frosted = ComposePartOverlay(alpha, w, h, m, false);
    EXPECT_GT(frosted.At(3, 0).a, 40);
    EXPECT_GT(frosted.At(3, 0).b, 200);
    EXPECT_EQ(frosted.At(0, 0).a, 0);
}

}  // namespace
