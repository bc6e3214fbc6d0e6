// The render pass: sorting across layers and groups, batching, culling, cameras and the null backend.
#include "RenderTestSupport.h"

#include "engine/render/Drawable.h"

namespace rt {
namespace {

class Pass : public RenderTest {};

TEST_F(Pass, SortingLayersThenOrdersThenGroupsDecideWhatIsOnTop) {
    Open(64, 48);
    MakeCamera(1.5f);
    // Made front to back so that creation order alone would give the opposite picture.
    MakeSprite("T/red", {-1.2f, 0.4f}, "Front", -5);
    MakeSprite("T/white", {-0.8f, 0.0f}, "Default", 3);
    MakeSprite("T/blue", {-0.5f, -0.4f}, "Default", 2);
    MakeSprite("T/quad", {-1.3f, -0.6f}, "Back", 100);
    // A sorting group at Default 1: its members (a white on Front 50 inside) stay below a Default 2 blue.
    auto* group = GameObject::Create("Group");
    group->AddComponent<SortingGroup>()->sortingOrder = 1;
    MakeSprite("T/quad", {0.9f, 0.3f}, "Default", 0, group);
    MakeSprite("T/white", {1.2f, 0.0f}, "Front", 50, group);
    MakeSprite("T/blue", {1.3f, -0.9f}, "Default", 2);  // pivot at its bottom left
    Image img = Frame();
    ExpectGolden(img, "sorting");
    // Spot checks of the same picture: what is on top where they overlap.
    auto at = [&](Vector2 w) {
        SDL_FPoint p = Camera::Main()->View().ToPixel(w);
        return img.At(int(p.x), int(p.y));
    };
    EXPECT_TRUE(Near(at({-1.0f, 0.3f}), Color::Hex(0xe8412c))) << "Front above everything";
    EXPECT_TRUE(Near(at({-0.4f, 0.0f}), Color::White)) << "order 3 above order 2 on the same layer";
    EXPECT_TRUE(Near(at({-1.0f, -0.3f}), Color::White)) << "Default above Back, whatever the order";
    EXPECT_TRUE(Near(at({1.5f, -0.3f}), Color::Hex(0x3d6bff))) << "Default 2 above a group at Default 1, whatever its members say";
    EXPECT_TRUE(Near(at({1.0f, 0.3f}), Color::White)) << "inside the group, its own layers sort";
}

TEST_F(Pass, NeighboursOfOneTextureAreOneDrawCallAndInterleavingSplitsThem) {
    Open(64, 64);
    MakeCamera(2);
    for (int i = 0; i < 50; ++i) MakeSprite(i % 2 ? "T/red" : "T/blue", {float(i % 7) * 0.2f - 0.6f, float(i / 7) * 0.2f - 0.6f});
    Frame();
    EXPECT_EQ(RenderSystem::LastFrame().commands, 50);
    EXPECT_EQ(RenderSystem::LastFrame().drawCalls, 1) << "one page, one material";

    // A sprite of another page, sorted between the others, splits the batch in three.
    MakeSprite("Pages/p0", {0, 0}, "Default", 1);
    MakeSprite("T/red", {0, 0}, "Default", 2);
    Frame();
    EXPECT_EQ(RenderSystem::LastFrame().drawCalls, 3);
}

TEST_F(Pass, CullingByBoundsAndByObjectLayer) {
    Open(64, 64);
    auto* cam = MakeCamera(2);
    MakeSprite("T/red", {0, 0});
    MakeSprite("T/red", {10, 0});  // far outside the view
    auto* hidden = MakeSprite("T/blue", {0.5f, 0});
    hidden->GetGameObject()->SetLayer(5);
    cam->cullingMask = ~(1u << 5);
    Image img = Frame();
    EXPECT_EQ(RenderSystem::LastFrame().commands, 1);
    EXPECT_EQ(RenderSystem::LastFrame().culled, 2);
    EXPECT_TRUE(Near(img.At(35, 32), Color::Hex(0xe8412c))) << "the blue one on layer 5 is not drawn";
    hidden->SetEnabled(false);
    Frame();
    EXPECT_EQ(RenderSystem::LastFrame().culled, 1) << "disabled renderers are not even considered";
}

TEST_F(Pass, TheNullBackendCollectsAndSortsButDrawsNothing) {
    Open(1280, 720, DisplayBackend::Null);
    MakeCamera(5);
    auto* r = MakeSprite("T/green", {1, 2});
    r->GetGameObject()->GetTransform()->SetLocalScale({2, 1, 1});
    RenderSystem::RenderFrame();
    EXPECT_EQ(RenderSystem::LastFrame().cameras, 1);
    EXPECT_EQ(RenderSystem::LastFrame().commands, 1);
    EXPECT_EQ(RenderSystem::LastFrame().drawCalls, 0);
    Bounds2D b = r->GetBounds();
    EXPECT_FLOAT_EQ(b.min.x, -1);  // 2 units wide (8 ppu) times 2, centred on x = 1
    EXPECT_FLOAT_EQ(b.max.x, 3);
    EXPECT_FLOAT_EQ(b.Size().y, 2);
}

TEST_F(Pass, WorldAndScreenPointsConvertBothWays) {
    Open(200, 100, DisplayBackend::Null);
    auto* cam = MakeCamera(5, Color::Black, {3, 1});
    struct Case {
        Vector4 viewport;
        float roll;
        Vector3 world;
        SDL_FPoint screen;
    } cases[] = {
        {{0, 0, 1, 1}, 0, {3, 1, 0}, {100, 50}},           // the camera's position is the centre
        {{0, 0, 1, 1}, 0, {8, 6, 0}, {150, 0}},            // 10 px a unit: +5 up is the top edge
        {{0.5f, 0, 0.5f, 1}, 0, {3, 1, 0}, {150, 50}},     // right half viewport
        {{0, 0, 1, 1}, 90, {3, 6, 0}, {150, 50}},          // rolled 90 degrees: its right axis is world up
    };
    for (auto& c : cases) {
        cam->viewport = c.viewport;
        cam->GetTransform()->SetEulerAngles({0, 0, c.roll});
        Vector3 s = cam->WorldToScreenPoint(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 1e-3f);
        EXPECT_NEAR(s.y, c.screen.y, 1e-3f);
        Vector3 back = cam->ScreenToWorldPoint({s.x, s.y, 0});
        EXPECT_NEAR(back.x, c.world.x, 1e-4f);
        EXPECT_NEAR(back.y, c.world.y, 1e-4f);
    }
    cam->viewport = {0, 0, 1, 1};
    cam->GetTransform()->SetEulerAngles({0, 0, 0});
    Vector3 vp = cam->WorldToViewportPoint({3, 6, 0});
    EXPECT_NEAR(vp.x, 0.5f, 1e-5f);
    EXPECT_NEAR(vp.y, 1.0f, 1e-5f) << "viewport y grows upwards";
    Vector3 w = cam->ViewportToWorldPoint({0, 0, 0});
    EXPECT_NEAR(w.x, -7, 1e-4f);
    EXPECT_NEAR(w.y, -4, 1e-4f);
}

TEST_F(Pass, AnExtraCameraDrawsIntoARenderTextureShownAsASprite) {
    Open(64, 64);
    auto* main = MakeCamera(2);
    main->depth = 1;
    main->cullingMask = 1u << 0;
    // The extra camera looks at layer 3 far away and draws into a texture first (lower depth).
    auto* extra = MakeCamera(1, Color::Hex(0x3cc45a), {50, 0});
    extra->depth = 0;
    extra->cullingMask = 1u << 3;
    extra->targetTexture = RenderTexture::Create(16, 16);
    auto* seen = MakeSprite("T/red", {50.5f, 0.5f});
    seen->GetGameObject()->SetLayer(3);
    auto* shown = MakeSprite("T/red", {0, 0});
    shown->SetSprite(extra->targetTexture->AsSprite(16));
    int postRenders = 0;
    extra->onPostRender = [&](Camera&) { ++postRenders; };
    Image img = Frame();
    EXPECT_EQ(postRenders, 1);
    // The shown texture: green background, the red sprite's corner in its upper right quarter.
    EXPECT_TRUE(Near(img.At(27, 36), Color::Hex(0x3cc45a)));
    EXPECT_TRUE(Near(img.At(37, 27), Color::Hex(0xe8412c)));
    EXPECT_TRUE(Near(img.At(5, 5), Color::Hex(0x202028))) << "outside it, the main camera's background";
}

}  // namespace
}  // namespace rt

namespace rt {
namespace {

TEST_F(Pass, ADisplayThatEndsFirstLeavesNoDanglingRenderer) {
    Open(32, 32);
    RenderSystem::Install(*display);
    MakeCamera(1);
    MakeSprite("T/red", {0, 0});
    display.reset();  // without Uninstall
    EXPECT_EQ(RenderSystem::CurrentRenderer(), nullptr);
    RenderSystem::RenderFrame();  // nothing to draw into, and no crash
    RenderSystem::Uninstall();
    EXPECT_NE(Sprites::Get("T/red"), nullptr) << "sprites still answer their sizes";
}

}  // namespace
}  // namespace rt

namespace rt {
namespace {

// An interface overlay: a sliced panel in screen pixels over the world, from a screen-space source.
struct PanelOverlay : IDrawSource {
    bool ScreenSpace() const override { return true; }
    void Collect(const CameraView& view, DrawList& out) override {
        DrawCommand c;
        auto panel = Sprites::Get("T/panel");
        c.texture = panel->GetTexture()->Sdl();
        EmitSpriteRect(*panel, {8, 4, 40, 24}, 1, view, c, Color::White, SpriteDrawMode::Sliced, Material(), out);
    }
};

TEST_F(Pass, ScreenSpaceSourcesDrawPixelRectanglesOverTheWorld) {
    Open(64, 32);
    MakeCamera(1);
    MakeSprite("T/red", {0, 0});
    PanelOverlay overlay;
    int id = RenderSystem::AddSource(&overlay);
    Image img = Frame();
    RenderSystem::RemoveSource(id);
    EXPECT_TRUE(Near(img.At(10, 6), Color::Hex(0xf2c14e), 8)) << "the corner dot, 2 px in from the rectangle's top left";
    EXPECT_TRUE(Near(img.At(46, 26), Color::Hex(0xf2c14e), 8)) << "and at its bottom right";
    EXPECT_TRUE(Near(img.At(30, 16), Color::Hex(0xcfd8dc), 8)) << "the panel covers the world sprite";
    EXPECT_TRUE(Near(img.At(10, 16), Color::Hex(0x263238), 8)) << "the 4 px frame keeps its width";
    EXPECT_TRUE(Near(img.At(4, 16), Color::Hex(0x202028), 8)) << "outside the rectangle";
}

}  // namespace
}  // namespace rt
