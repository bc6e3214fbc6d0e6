// Drawing straight into the frame surface: the same picture as the SDL renderer for every kind of
// quad it takes, and the copy of a frame's unchanged start never showing something stale.
#include "RenderTestSupport.h"

#include "engine/render/Light2D.h"
#include "engine/render/Material.h"
#include "engine/render/SoftBlit.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace rt {
namespace {

class Compositor : public RenderTest {
protected:
    // Pixels further apart than tolerance on a channel.
    static int Differing(const Image& a, const Image& b, int tolerance) {
        int n = 0;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                if (!Near(a.At(x, y), b.At(x, y), tolerance)) ++n;
        return n;
    }
    // Pixels further apart than 24 (counted in apart) that lie nowhere near an edge: where neither
    // picture changes within two pixels.
    static int ApartOffEdges(const Image& a, const Image& b, int& apart) {
        int offEdge = 0;
        apart = 0;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x) {
                if (Near(a.At(x, y), b.At(x, y), 24)) continue;
                ++apart;
                bool edge = false;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const int nx = std::clamp(x + dx, 0, a.Width() - 1), ny = std::clamp(y + dy, 0, a.Height() - 1);
                        edge = edge || !Near(a.At(nx, ny), a.At(x, y), 24) || !Near(b.At(nx, ny), b.At(x, y), 24);
                    }
                if (!edge) ++offEdge;
            }
        return offEdge;
    }
    Image FrameThroughSdl() {
        Renderer& r = display->GetRenderer();
        SDL_Surface* direct = r.DirectSurface();
        r.SetDirectSurface(nullptr);
        Image img = Frame();
        r.SetDirectSurface(direct);
        return img;
    }
};

TEST_F(Compositor, DrawsWhatTheSdlRendererDraws) {
    struct Case {
        const char* name;
        std::function<void(SpriteRenderer&)> setup;
    };
    const Case cases[] = {
        {"plain", [](SpriteRenderer&) {}},
        {"tinted and half clear", [](SpriteRenderer& r) { r.color = Color(255, 128, 64, 128); }},
        {"mirrored both ways", [](SpriteRenderer& r) { r.flipX = r.flipY = true; }},
        {"enlarged", [](SpriteRenderer& r) { r.GetTransform()->SetLocalScale({2.6f, 1.7f, 1}); }},
        {"enlarged, hard edges", [](SpriteRenderer& r) { r.sprite = SpriteRef("T/quad"), r.GetTransform()->SetLocalScale({2.6f, 1.7f, 1}); }},
        {"shrunk", [](SpriteRenderer& r) { r.GetTransform()->SetLocalScale({0.45f, 0.6f, 1}); }},
        {"at a fractional pixel", [](SpriteRenderer& r) { r.GetTransform()->SetPosition({0.137f, -0.291f, 0}); }},
        {"cut by the frame's edge", [](SpriteRenderer& r) { r.GetTransform()->SetPosition({1.1f, 0.8f, 0}); }},
        {"additive", [](SpriteRenderer& r) { r.GetMaterial().SetBlend(BlendMode::Additive); }},
        {"copied without blending", [](SpriteRenderer& r) { r.GetMaterial().SetBlend(BlendMode::None); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loop::Reset();
        Open(64, 48);
        MakeCamera(1.5f);
        MakeSprite("T/quad", {-0.6f, 0.2f});  // what the case is drawn over
        MakeSprite("T/fade", {0.5f, -0.3f});
        auto* s = MakeSprite("T/disc", {0.2f, 0.1f}, "Default", 1);
        c.setup(*s);
        const Image direct = Frame();
        const Image sdl = FrameThroughSdl();
        EXPECT_LE(Differing(direct, sdl, 2), 1) << "direct and SDL pictures differ";  // blend rounding apart
        EXPECT_GT(direct.CountDifferent(Color::Black, 8), 200) << "something was drawn";
    }
}

// Rotated sprites are drawn texel by texel at pixel centres; SDL rounds the corners to whole pixels
// first, so only pixels along the outline may come out apart.
TEST_F(Compositor, RotatedSpritesDifferFromSdlOnlyAlongTheirEdges) {
    for (float angle : {30.f, 90.f, 200.f}) {
        SCOPED_TRACE(angle);
        Loop::Reset();
        Open(64, 48);
        MakeCamera(1.5f);
        MakeSprite("T/quad", {-0.6f, 0.2f});
        auto* s = MakeSprite("T/disc", {0.2f, 0.1f}, "Default", 1);
        s->GetTransform()->SetEulerAngles({0, 0, angle});
        s->GetTransform()->SetLocalScale({1.6f, 1.2f, 1});
        const Image direct = Frame();
        const Image sdl = FrameThroughSdl();
        EXPECT_GT(direct.CountDifferent(Color::Black, 8), 300) << "something was drawn";
        int apart = 0;
        const int offEdge = ApartOffEdges(direct, sdl, apart);
        EXPECT_GT(apart, 0) << "drawn by SDL after all?";
        EXPECT_EQ(offEdge, 0) << apart << " pixels apart";
    }
}

TEST_F(Compositor, AFrameWhoseStartRepeatsIsTheSameAsOneDrawnAfresh) {
    Open(64, 48);
    auto* cam = MakeCamera(1.5f);
    std::vector<SpriteRenderer*> still;
    for (int i = 0; i < 80; ++i) still.push_back(MakeSprite(i % 2 ? "T/disc" : "T/quad", {float(i % 9) * 0.3f - 1.2f, float(i / 9) * 0.3f - 1.2f}));
    auto* moving = MakeSprite("T/red", {0, 0}, "Front");
    // What each change must show: the same as the SDL renderer draws it from nothing.
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"only the top sprite moves", [&] { moving->GetTransform()->SetPosition({0.4f, 0.1f, 0}); }},
        {"again", [&] { moving->GetTransform()->SetPosition({-0.4f, 0.3f, 0}); }},
        {"a sprite of the repeated start moves", [&] { still[3]->GetTransform()->SetPosition({0.9f, 0.9f, 0}); }},
        {"a sprite of it takes another colour", [&] { still[10]->color = Color(40, 200, 90, 255); }},
        {"the background changes", [&] { cam->background = Color::Hex(0x603020); }},
        {"a sprite of it is hidden", [&] { still[20]->SetEnabled(false); }},
        {"nothing changes", [] {}},
    };
    for (int k = 0; k < 3; ++k) Frame();  // the start has repeated: its pixels are copied from now on
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        for (int k = 0; k < 3; ++k) {
            const Image direct = Frame();
            const Image fresh = FrameThroughSdl();
            EXPECT_EQ(Differing(direct, fresh, 8), 0) << "frame " << k << " after the change";  // blend rounding apart
        }
    }
}

// A lit scene: upright and rotated sprites on the lit layer under a point light over an ambient one,
// an unlit sprite in front.
void MakeLitScene(std::function<SpriteRenderer*(const std::string&, Vector2, const std::string&)> sprite) {
    for (float x : {-1.2f, -0.4f, 0.4f, 1.2f}) sprite("T/white", {x, 0.3f}, "Lit");
    sprite("T/quad", {-0.5f, -0.6f}, "Lit")->GetTransform()->SetEulerAngles({0, 0, 25});
    sprite("T/red", {1.0f, -0.7f}, "Front");
    auto* ambient = GameObject::Create("Ambient")->AddComponent<Light2D>();
    ambient->type = LightType::Global, ambient->color = Color(50, 50, 70), ambient->intensity = 1;
    auto* lamp = GameObject::Create("Lamp")->AddComponent<Light2D>();
    lamp->type = LightType::Point, lamp->color = Color::Hex(0xffb347);
    lamp->GetTransform()->SetPosition({-0.3f, 0.1f, 0});
    lamp->innerRadius = 0.2f, lamp->outerRadius = 1.1f;
}

// Lighting in memory against SDL's light and layer targets, and a window drawn by the software
// renderer against the offscreen surface: the same picture, edges of the rotated sprite aside.
TEST_F(Compositor, LitLayersAndSoftwareWindowsDrawWhatTheSurfaceAndSdlDraw) {
    auto sprite = [this](const std::string& name, Vector2 at, const std::string& layer) { return MakeSprite(name, at, layer); };
    Open(96, 64);
    MakeCamera(1.5f);
    MakeLitScene(sprite);
    const Image direct = Frame();
    const Image sdl = FrameThroughSdl();
    int apart = 0;
    EXPECT_EQ(ApartOffEdges(direct, sdl, apart), 0) << "lit in memory and through SDL's targets differ (" << apart << " pixels apart)";
    EXPECT_GT(direct.CountDifferent(Color::Black, 8), 2000);
    EXPECT_GT(At(direct, {-0.4f, 0.3f}).r, 200) << "under the lamp";
    EXPECT_LT(At(direct, {1.2f, 0.3f}).r, 120) << "ambient only";

    Loop::Reset();
    Open(96, 64, DisplayBackend::Software);
    ASSERT_NE(display->GetRenderer().DirectSurface(), nullptr) << "the window's own surface is drawn into";
    MakeCamera(1.5f);
    MakeLitScene(sprite);
    const Image window = Frame();
    EXPECT_EQ(Differing(window, direct, 2), 0) << "the window and the offscreen surface differ";
}

// A filtered stretch is kept once a sprite is drawn at the same size a second time: the kept
// pixels give what drawing it afresh gives, where it first was and wherever it moves to.
TEST_F(Compositor, AStretchDrawnAgainIsTheSameAsOneDrawnAfresh) {
    struct Case {
        const char* name;
        std::function<void(SpriteRenderer&)> setup;
    };
    const Case cases[] = {
        {"enlarged", [](SpriteRenderer&) {}},
        {"enlarged, tinted and half clear", [](SpriteRenderer& r) { r.color = Color(255, 128, 64, 128); }},
        {"enlarged and mirrored both ways", [](SpriteRenderer& r) { r.flipX = r.flipY = true; }},
        {"shrunk", [](SpriteRenderer& r) { r.GetTransform()->SetLocalScale({0.45f, 0.6f, 1}); }},
        {"additive", [](SpriteRenderer& r) { r.GetMaterial().SetBlend(BlendMode::Additive); }},
    };
    const Vector2 first{0.2f, 0.1f}, moved{1.05f, -0.75f};  // moved: cut by the frame's edge
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = [&](Vector2 at) {
            Loop::Reset();
            Open(64, 48);
            MakeCamera(1.5f);
            MakeSprite("T/quad", {-0.6f, 0.2f});
            auto* s = MakeSprite("T/disc", at, "Default", 1);
            s->GetTransform()->SetLocalScale({2.6f, 1.7f, 1});
            c.setup(*s);
            return s;
        };
        scene(moved);
        const Image freshMoved = Frame();
        auto* s = scene(first);
        const Image fresh = Frame();
        EXPECT_GT(fresh.CountDifferent(Color::Black, 8), 200) << "something was drawn";
        for (int k = 0; k < 2; ++k) EXPECT_EQ(Differing(Frame(), fresh, 0), 0) << "frame " << k << " drawn again";
        s->GetTransform()->SetPosition({moved.x, moved.y, 0});
        EXPECT_EQ(Differing(Frame(), freshMoved, 0), 0) << "moved";
    }
}

// Untextured triangles straight into a surface: corners far outside it, slivers with no area, and
// colours blended across.
TEST(CompositorTriangles, FarCornersSliversAndCornerColours) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 32, 16, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    SDL_FillRect(surface, nullptr, 0xff000000u);
    auto px = [&](int x, int y) { return static_cast<const uint32_t*>(surface->pixels)[y * (surface->pitch / 4) + x]; };
    DrawList list;
    DrawCommand cmd;
    cmd.blend = BlendMode::None;
    const SDL_Color white{255, 255, 255, 255}, red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    const SDL_Vertex far[3] = {{{-1e12f, -1e12f}, white, {}}, {{16, -1e12f}, white, {}}, {{16, 1e12f}, white, {}}};
    const SDL_Vertex sliver[3] = {{{20, 12}, white, {}}, {{20 + 1e-30f, 12}, white, {}}, {{20, 12 + 1e-30f}, white, {}}};
    const SDL_Vertex shaded[3] = {{{16, 0}, red, {}}, {{32, 0}, red, {}}, {{32, 16}, blue, {}}};
    soft::Compositor comp;
    ASSERT_TRUE(comp.Begin(surface));
    const SDL_Rect all{0, 0, 32, 16};
    for (const auto* v : {far, sliver, shaded}) ASSERT_TRUE(comp.Add(list, list.Add(cmd, {v, 3}), all));
    comp.Finish();
    EXPECT_EQ(px(0, 0), 0xffffffffu);
    EXPECT_EQ(px(15, 15), 0xffffffffu) << "the far triangle fills everything left of x = 16";
    EXPECT_EQ(px(16, 15), 0xff000000u);
    EXPECT_EQ(px(20, 12), 0xff000000u) << "a sliver covers no pixel centre";
    const uint32_t top = px(31, 0), mid = px(31, 8);
    EXPECT_GT((top >> 16) & 0xff, 240u) << "red at the top corners";
    EXPECT_NEAR(double((mid >> 16) & 0xff), 128, 12) << "half way down: half red";
    EXPECT_NEAR(double(mid & 0xff), 128, 12) << "and half blue";
    SDL_FreeSurface(surface);
}

// A see-through flat colour over every kind of pixel beneath it: each lane is the colour's share
// plus what is left of the pixel, both truncated, exactly; rows of any length (the last pixels of
// a row that fill no whole group of eight or four included), and the dim of a whole screen.
TEST(CompositorTriangles, SeeThroughColoursBlendExactlyOverWhatIsBeneath) {
    const struct {
        int w, h;
        SDL_Color color;
    } cases[] = {
        {13, 7, {10, 20, 30, 1}}, {13, 7, {255, 128, 0, 128}}, {13, 7, {0, 255, 77, 254}}, {1280, 720, {10, 26, 41, 204}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.color.a));
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, c.w, c.h, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr);
        auto* px = static_cast<uint32_t*>(surface->pixels);
        const int stride = surface->pitch / 4;
        uint32_t seed = 12345;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) px[y * stride + x] = seed = seed * 1664525u + 1013904223u;
        std::vector<uint32_t> before(px, px + size_t(stride) * size_t(c.h));
        DrawList list;
        DrawCommand cmd;
        cmd.blend = BlendMode::Alpha;
        const float w = float(c.w), h = float(c.h);
        // the whole surface but its first column, as two triangles
        const SDL_Vertex quad[6] = {{{1, 0}, c.color, {}}, {{w, 0}, c.color, {}}, {{w, h}, c.color, {}},
                                    {{1, 0}, c.color, {}}, {{w, h}, c.color, {}}, {{1, h}, c.color, {}}};
        soft::Compositor comp;
        ASSERT_TRUE(comp.Begin(surface));
        const SDL_Rect all{0, 0, c.w, c.h};
        ASSERT_TRUE(comp.Add(list, list.Add(cmd, {quad, 6}), all));
        comp.Finish();
        const uint32_t a = c.color.a;
        const uint32_t src[4] = {c.color.b, c.color.g, c.color.r, 255};
        int wrong = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const uint32_t d = before[size_t(y * stride + x)];
                uint32_t want = d;
                if (x > 0) {
                    want = 0;
                    for (int k = 0; k < 4; ++k) want |= (src[k] * a / 255 + ((d >> (8 * k)) & 0xff) * (255 - a) / 255) << (8 * k);
                }
                if (px[y * stride + x] != want) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
        SDL_FreeSurface(surface);
    }
}

}  // namespace
}  // namespace rt
