// Golden images of the material effects, sprite masks, sliced and tiled sprites, lights and a
// particle burst; and the material library.
#include "RenderTestSupport.h"

#include "engine/base/Log.h"
#include "engine/render/Light2D.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/tween/Tweens.h"

namespace rt {
namespace {

// Builds small scenes, draws them into an image and checks it in two ways: against a stored golden
// picture, and by single pixels looked up by world position, which say what went wrong. Other
// tests feed the material library text, good and bad, and read back its errors. That library is
// static and outlives a test, so it is emptied in TearDown before the base fixture's own clean-up.
class Effects : public RenderTest {
protected:
    void TearDown() override {
        Materials::Clear();
        RenderTest::TearDown();
    }
};

TEST_F(Effects, EachMaterialEffectDrawsItsOwnLook) {
    // A camera of size 1 shows two units of height over 32 pixels, so a unit is 16 pixels and the
    // view runs from x = -3.5 to 3.5: room for seven quads one unit wide.
    Open(112, 32);
    MakeCamera(1, Color::Hex(0x202028));
    // One sprite per effect in a row, 1.2 units apart: default, tint, grey, flash, dissolve, alpha clip, scroll.
    struct Look {
        const char* sprite;
        MaterialEffect effect;
        // A plain function pointer is enough, as none of the lambdas captures anything.
        void (*set)(Material&);
    } looks[] = {
        {"T/quad", MaterialEffect::Default, [](Material&) {}},
        {"T/quad", MaterialEffect::Tint, [](Material& m) { m.SetColor("_Color", {0.4f, 1, 1, 1}); }},
        {"T/quad", MaterialEffect::Grey, [](Material&) {}},
        {"T/quad", MaterialEffect::Flash, [](Material& m) { m.SetFloat("_FlashAmount", 0.6f); }},
        {"T/quad", MaterialEffect::Dissolve, [](Material& m) { m.SetFloat("_Dissolve", 0.5f); }},
        {"T/fade", MaterialEffect::Dissolve, [](Material& m) { m.SetFloat("_AlphaClip", 0.5f); }},
        {"T/stripes", MaterialEffect::Scroll, [](Material& m) { m.SetTextureOffset("_MainTex", {0.25f, 0}); }},
    };
    int i = 0;
    std::vector<SpriteRenderer*> renderers;
    for (auto& l : looks) {
        // The centres land on x = -3, -2 and so on to 3, in the order of the table; the checks
        // below find a look by that index.
        auto* r = MakeSprite(l.sprite, {-3.0f + 1.0f * float(i++), 0});
        Material& m = r->GetMaterial();
        m.SetEffect(l.effect);
        l.set(m);
        renderers.push_back(r);
    }
    Image img = Frame();
    ExpectGolden(img, "materials");
    // The same picture in numbers: one pixel of the red quarter of each quad, and of the other looks.
    auto redQuarter = [&](int k) { return At(img, {-3.0f + float(k) - 0.25f, 0.25f}); };
    EXPECT_TRUE(Near(redQuarter(0), Color::Hex(0xe8412c), 4));
    // The red is (232, 65, 44); 232 times 0.4 is 92.8, while green and blue stay as they are.
    EXPECT_TRUE(Near(redQuarter(1), Color(93, 65, 44), 8)) << "red times (0.4, 1, 1)";
    Color grey = redQuarter(2);
    // Only equal channels are asked for, so the weights that turn colour into grey may change
    // without failing here; the golden image holds the actual level.
    EXPECT_TRUE(grey.r == grey.g && grey.g == grey.b) << "grey";
    // 0.6 of 255 is 153: 232 + 153 stops at 255, 65 + 153 gives 218 and 44 + 153 gives 197.
    EXPECT_TRUE(Near(redQuarter(3), Color(255, 218, 197), 10)) << "red plus 0.6 white";
    int gone = 0;  // the dissolved quad: about half its pixels show the background
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The dissolved quad has index 4 and so its centre at x = 1; (0.5, 0.5) is its upper
            // left corner. World y points up and pixel y down, so adding x and y walks over all 16
            // by 16 pixels.
            SDL_FPoint p = Camera::Main()->View().ToPixel({1.0f - 0.5f, 0.5f});
            if (Near(img.At(int(p.x) + x, int(p.y) + y), Color::Hex(0x202028), 2)) ++gone;
        }
    // Whole-number division makes the limits 76 and 179 of 256 pixels, wide enough that the exact
    // grain of the pattern does not matter.
    EXPECT_GT(gone, 256 * 3 / 10);
    EXPECT_LT(gone, 256 * 7 / 10);
    EXPECT_TRUE(Near(At(img, {2.0f, 0.25f}), Color::Hex(0x3d6bff), 4)) << "the opaque half stays";
    EXPECT_TRUE(Near(At(img, {2.0f, -0.25f}), Color::Hex(0x202028), 2)) << "the 30% half is clipped";
    // Offset by a quarter, the texture shows from u = 0.25: red, then white from a quarter in, red again at the end.
    EXPECT_TRUE(Near(At(img, {3.0f - 0.45f, 0}), Color::Hex(0xe8412c), 4));
    // The quad starts at x = 2.5, so x = 2.9 is 0.4 across; plus the offset that is u = 0.65, in
    // the white half. At x = 3.45 the sum is 1.2, which wraps to 0.2 and is red again.
    EXPECT_TRUE(Near(At(img, {3.0f - 0.1f, 0}), Color::White, 4));
    EXPECT_TRUE(Near(At(img, {3.0f + 0.45f, 0}), Color::Hex(0xe8412c), 4)) << "the left quarter wrapped round";

    // Instances are the renderer's own: the shared material is untouched, and property tweens drive them.
    EXPECT_EQ(renderers[3]->SharedMaterial()->Effect(), MaterialEffect::Default);
    EXPECT_TRUE(renderers[3]->GetMaterial().IsInstance());
    // Asking twice must give the same instance; a fresh copy each time would lose the values set
    // through the first one.
    EXPECT_EQ(&renderers[3]->GetMaterial(), &renderers[3]->GetMaterial());
    renderers[3]->GetMaterial().TweenFloat("_FlashAmount", 0, 0.5);
    // Half of the tween's 0.5 seconds. The value need only lie between the ends, so the test does
    // not depend on the easing curve.
    tween::Tweens::UpdateAll(0.25, 0.25);
    float half = renderers[3]->GetMaterial().GetFloat("_FlashAmount");
    EXPECT_GT(half, 0.f);
    EXPECT_LT(half, 0.6f);
    // Brings the total to 0.75 seconds, past the end: the tween must stop exactly on its target
    // and not run beyond it.
    tween::Tweens::UpdateAll(0.5, 0.5);
    EXPECT_FLOAT_EQ(renderers[3]->GetMaterial().GetFloat("_FlashAmount"), 0);
}

TEST_F(Effects, MaterialsALookCannotDrawAreLoadErrorsNamingThem) {
    // One good entry among eight bad ones: a bad entry must neither stop the others from loading
    // nor go unreported. The last two are well-formed JSON numbers that do not fit: 1e300 is
    // beyond a float, and 4294967296 is 2 to the 32nd, one more than 32 bits hold.
    auto errors = Materials::LoadFromText(R"({"materials": {
        "ok": {"effect": "Grey", "floats": {"_GreyAmount": 0.5}},
        "rays": {"effect": "Rays"},
        "badColour": {"effect": "Tint", "colors": {"_Color": "red"}},
        "badTexture": {"effect": "Default", "textures": {"_DirtTex": "T/none"}},
        "badBlend": {"blend": "Screen"},
        "effectNumber": {"effect": 3},
        "floatsList": {"floats": [1, 2]},
        "floatTooBig": {"floats": {"_A": 1e300}},
        "intTooBig": {"ints": {"_N": 4294967296}}
    }})", "test");
    ASSERT_EQ(errors.size(), 8u);
    // The names are searched with their quotes, so a word that merely occurs in a message does not
    // count as naming the material.
    for (const char* name : {"\"rays\"", "\"badColour\"", "\"badTexture\"", "\"badBlend\"", "\"effectNumber\"", "\"floatsList\"",
                             "\"floatTooBig\"", "\"intTooBig\""})
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](auto& e) { return e.find(name) != std::string::npos; })) << name;
    // The search is case-sensitive: "rays" finds the entry by its material name, and "Rays" then
    // shows that the message also gives the effect that was refused.
    EXPECT_NE(errors[std::distance(errors.begin(), std::find_if(errors.begin(), errors.end(), [](auto& e) { return e.find("rays") != std::string::npos; }))].find("Rays"),
              std::string::npos);
    ASSERT_NE(Materials::Get("ok"), nullptr);
    EXPECT_FLOAT_EQ(Materials::Get("ok")->GetFloat("_GreyAmount"), 0.5f);
    // Started only after loading, so the text found below comes from the lookup itself and not
    // from the load.
    LogCapture capture;
    EXPECT_EQ(Materials::Get("rays"), nullptr) << "never drawn as something else";
    EXPECT_TRUE(capture.ContainsSubstring("rays"));
}

TEST_F(Effects, ShippedMaterialsAllLoad) {
    // Starts from an empty library, so materials an earlier test loaded from text cannot stand in
    // for the shipped ones.
    Materials::Clear();
    EXPECT_TRUE(Materials::Errors().empty());
    for (const char* name : {"ui_grey", "part_flash", "dissolve", "fluid_surface", "additive"}) EXPECT_NE(Materials::Get(name), nullptr) << name;
}

TEST_F(Effects, SpriteMasksShowRenderersInsideOrOutside) {
    Open(64, 32);
    MakeCamera(1);
    auto* maskObject = GameObject::Create("Mask");
    maskObject->GetTransform()->SetPosition({-1, 0, 0});
    maskObject->AddComponent<SpriteMask>()->sprite = SpriteRef("T/disc");
    auto* inside = MakeSprite("T/quad", {-1, 0});
    inside->maskInteraction = MaskInteraction::VisibleInsideMask;
    // The second mask lies two units from the first, too far for either disc to reach the other's
    // quad, so each quad answers to one mask alone.
    auto* mask2 = GameObject::Create("Mask2");
    mask2->GetTransform()->SetPosition({1, 0, 0});
    mask2->AddComponent<SpriteMask>()->sprite = SpriteRef("T/disc");
    auto* outside = MakeSprite("T/quad", {1, 0});
    outside->maskInteraction = MaskInteraction::VisibleOutsideMask;
    MakeSprite("T/white", {0, 0}, "Back");  // behind both, not masked
    Image img = Frame();
    ExpectGolden(img, "mask");
    // This point is about 0.28 units from the mask's centre, well within the disc, and the corner
    // checked next about 0.64, outside it. The same two distances are used around the second mask
    // with the results swapped.
    EXPECT_TRUE(Near(At(img, {-1.2f, 0.2f}), Color::Hex(0xe8412c), 8)) << "inside the disc";
    EXPECT_TRUE(Near(At(img, {-1.45f, 0.45f}), Color::Hex(0x202028), 8)) << "the quad's corner, outside the disc";
    EXPECT_TRUE(Near(At(img, {0.55f, 0.45f}), Color::Hex(0xe8412c), 8)) << "outside the other disc";
    EXPECT_TRUE(Near(At(img, {0.8f, 0.2f}), Color::Hex(0x202028), 8)) << "inside it: nothing but what lies behind";
    EXPECT_TRUE(Near(At(img, {-0.4f, 0.0f}), Color::White, 8)) << "unmasked renderers are untouched";
}

TEST_F(Effects, SlicedAndTiledSpritesKeepTheirBorders) {
    Open(96, 48);
    MakeCamera(1.5f);
    auto* sliced = MakeSprite("T/panel", {-1.5f, 0});
    sliced->drawMode = SpriteDrawMode::Sliced;
    // In this mode the size is in world units and replaces the sprite's own: at 16 pixels a unit
    // the panel covers 40 by 24 pixels, from x = -2.75 to -0.25.
    sliced->size = {2.5f, 1.5f};
    auto* tiled = MakeSprite("T/quad", {1.5f, 0});
    tiled->drawMode = SpriteDrawMode::Tiled;
    tiled->size = {2.5f, 1.5f};
    Image img = Frame();
    ExpectGolden(img, "sliced");
    // Corners keep their 4 px frame with the dot at (1..3, 1..3); the middle stretches (sliced) or repeats (tiled).
    SDL_FPoint tl = Camera::Main()->View().ToPixel({-1.5f - 1.25f, 0.75f});
    EXPECT_TRUE(Near(img.At(int(tl.x) + 2, int(tl.y) + 2), Color::Hex(0xf2c14e), 8)) << "corner dot";
    // Ten pixels down is below the 4 pixel corner but two pixels in is still within the left
    // border, which may stretch along its length and not in width.
    EXPECT_TRUE(Near(img.At(int(tl.x) + 2, int(tl.y) + 10), Color::Hex(0x263238), 8)) << "left edge is frame";
    EXPECT_TRUE(Near(At(img, {-1.5f, 0}), Color::Hex(0xcfd8dc), 8)) << "stretched middle";
    EXPECT_EQ(sliced->GetBounds().Size().x, 2.5f);
    // Tiled without borders: whole quads from the bottom left, the top row cut to its lower half.
    EXPECT_TRUE(Near(At(img, {0.35f, 0.7f}), Color::Hex(0x3d6bff), 8));
    // Tiles start at (0.25, -0.75), so y = 0.2 is 0.95 up the first tile, in its red upper half.
    // The point at y = 0.7 is 0.45 up the second row, in the blue lower half.
    EXPECT_TRUE(Near(At(img, {0.35f, 0.2f}), Color::Hex(0xe8412c), 8));
    EXPECT_TRUE(Near(At(img, {1.35f, 0.2f}), Color::Hex(0xe8412c), 8)) << "the next tile to the right";
}

TEST_F(Effects, PointAndSpotLightsLightTheLitLayersOnly) {
    Open(96, 48);
    MakeCamera(1.5f);
    for (float x : {-2.5f, -1.5f, -0.5f, 0.5f, 1.5f, 2.5f})
        for (float y : {-1.f, 0.f, 1.f}) {
            auto* r = MakeSprite("T/white", {x, y}, "Lit");
            // A slight overlap between neighbours, so that no unlit seam shows where two sprites
            // meet.
            r->GetGameObject()->GetTransform()->SetLocalScale({1.01f, 1.01f, 1});
        }
    MakeSprite("T/red", {2.5f, 1.0f}, "Front");  // unlit layer: full colour
    // Hands the light back so that each caller can set the radii and angles its type needs; z
    // turns the light about its own position.
    auto light = [](const char* name, LightType type, Vector2 at, Color c, float z = 0) {
        auto* go = GameObject::Create(name);
        go->GetTransform()->SetPosition({at.x, at.y, 0});
        go->GetTransform()->SetEulerAngles({0, 0, z});
        auto* l = go->AddComponent<Light2D>();
        l->type = type;
        l->color = c;
        return l;
    };
    // The sprites beneath are white, so where this is the only light a pixel shows the light's own
    // colour.
    light("Ambient", LightType::Global, {0, 0}, Color(40, 40, 60))->intensity = 1;
    auto* lamp = light("Lamp", LightType::Point, {-1.5f, 0}, Color::Hex(0xffb347));
    lamp->innerRadius = 0.3f, lamp->outerRadius = 1.2f;
    auto* spot = light("Spot", LightType::Spot, {1.5f, 1.4f}, Color::Hex(0x9cc9f5), 180);  // pointing down
    spot->outerRadius = 2.5f, spot->innerAngle = 20, spot->outerAngle = 50;
    Image img = Frame();
    ExpectGolden(img, "lights");
    Color lampLit = At(img, {-1.5f, 0});  // lamp plus ambient
    EXPECT_GT(lampLit.r, 240);
    // The lamp's green is 179 and the ambient light adds 40. The lamp alone would not pass 180, so
    // this also shows that lights add up.
    EXPECT_GT(lampLit.g, 180);
    EXPECT_TRUE(Near(At(img, {-2.7f, -1.2f}), Color(40, 40, 60), 8)) << "ambient only";
    EXPECT_GT(At(img, {1.5f, 0.2f}).b, 150) << "in the spot's cone";
    // About 1.3 units from the spot, within its radius of 2.5, but some 67 degrees off its axis:
    // only the cone's angle keeps the light away.
    EXPECT_LT(At(img, {0.3f, 0.9f}).b, 90) << "beside the cone";
    EXPECT_TRUE(Near(At(img, {2.5f, 1.0f}), Color::Hex(0xe8412c), 4)) << "the unlit layer keeps its colour";
}

TEST_F(Effects, AParticleBurstWithAFixedSeedLooksTheSameEveryRun) {
    Open(64, 64);
    MakeCamera(2);
    auto* go = GameObject::Create("Burst");
    auto* ps = go->AddComponent<ParticleSystem>();
    // Nothing may start by itself before the seed is set, or the first random values would differ
    // from run to run.
    ps->playOnAwake = false;
    ps->sprite = SpriteRef("T/disc");
    ps->rateOverTime = 0;
    // All 24 particles come at time 0 and the steady rate is zero, so the count below is exact.
    // Their lifetime of 2 outlasts the 0.42 seconds simulated, so none has gone by then.
    ps->bursts = {Burst{0, 24}};
    ps->shape.shape = ParticleShape::Circle;
    ps->shape.radius = 0.2f;
    ps->startSpeed = MinMaxCurve::Between(1, 3);
    ps->startSize = MinMaxCurve::Between(0.15f, 0.35f);
    ps->startColor = MinMaxGradient::Between({1, 0.7f, 0.28f, 1}, {0.91f, 0.25f, 0.17f, 1});
    ps->startLifetime = 2;
    ps->gravityModifier = 0.1f;
    ps->SetSeed(1234);
    ps->Play();
    ps->Simulate(0.02f);  // the burst
    ps->Simulate(0.4f);   // and how far it flew
    EXPECT_EQ(ps->ParticleCount(), 24);
    Image img = Frame();
    ExpectGolden(img, "particles");
    EXPECT_EQ(RenderSystem::LastFrame().drawCalls, 1) << "a system is one batch";
}

TEST_F(Effects, LinesAndMeshes) {
    Open(64, 48);
    MakeCamera(1.5f);
    auto* go = GameObject::Create("Line");
    auto* line = go->AddComponent<LineRenderer>();
    line->positions = {{-1.6f, -1, 0}, {-0.6f, 0.8f, 0}, {0.4f, -0.6f, 0}};
    line->SetWidth(0.1f, 0.4f);
    line->SetColors({0.24f, 0.77f, 0.35f, 1}, {0.95f, 0.76f, 0.31f, 1});
    line->numCornerVertices = 4;
    line->numCapVertices = 4;
    auto* meshGo = GameObject::Create("Mesh");
    meshGo->GetTransform()->SetPosition({1.2f, -0.4f, 0});
    auto* mesh = meshGo->AddComponent<MeshRenderer>();
    mesh->mesh->vertices = {{-0.6f, -0.6f, 0}, {0.6f, -0.6f, 0}, {0.6f, 0.2f, 0}, {0, 0.9f, 0}, {-0.6f, 0.4f, 0}};
    mesh->mesh->uv = {{0, 0}, {1, 0}, {1, 0.6f}, {0.5f, 1}, {0, 0.8f}};
    // Three triangles fanned out from vertex 0 cover the five-cornered outline.
    mesh->mesh->indices = {0, 1, 2, 0, 2, 3, 0, 3, 4};
    mesh->texture = SpriteRef("T/quad");
    Image img = Frame();
    ExpectGolden(img, "geometry");
    Bounds2D b = line->GetBounds();
    // The line starts at x = -1.6, where it is only 0.1 wide, yet the bounds must grow by half the
    // greatest width, 0.4 / 2. The last term allows for float rounding.
    EXPECT_LE(b.min.x, -1.6f - 0.2f + 1e-4f) << "bounds include the half width";
    EXPECT_TRUE(Near(At(img, {1.2f - 0.3f, -0.4f - 0.3f}), Color::Hex(0x3d6bff), 8)) << "uv (0.25, 0.25) is the blue quarter";

    LogCapture capture;
    // The mesh has five vertices, so 4 is the highest valid index.
    mesh->mesh->indices.push_back(7);
    Frame();
    EXPECT_TRUE(capture.ContainsSubstring("indices out of range")) << "a broken mesh is reported, not read past its end";
}

// The material's texture offset scrolls a tiled line along its length, by whole repeats and parts of one.
TEST_F(Effects, ATiledLineScrollsByItsTextureOffset) {
    Open(256, 64);
    MakeCamera(1);
    auto* line = GameObject::Create("Chain")->AddComponent<LineRenderer>();
    line->positions = {{-2, 0, 0}, {2, 0, 0}};
    line->widthMultiplier = 0.5f;  // square stripes: one repeat every 0.5 units, red then white
    line->textureMode = LineTextureMode::Tile;
    line->texture = SpriteRef("T/stripes");
    const Color red = Color::Hex(0xe8412c), white = Color::White;
    struct Case {
        float offset;
        Color first, second;  // at 0.125 and 0.375 units along the line
    } cases[] = {{0, red, white}, {0.5f, white, red}, {-0.5f, white, red}, {1, red, white}, {0.3f, white, red}, {-2.7f, white, red}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // At 0.125 units the line is a quarter through a repeat. Offset 0.3 makes that 0.55, in
        // the white half; -2.7 makes it -2.45, which wraps to 0.55 as well. Negative offsets must
        // wrap upwards for this to hold.
        line->GetMaterial().SetTextureOffset("_MainTex", {c.offset, 0});
        Image img = Frame();
        EXPECT_TRUE(Near(At(img, {-2 + 0.125f, 0}), c.first, 8));
        EXPECT_TRUE(Near(At(img, {-2 + 0.375f, 0}), c.second, 8));
        // 3.875 units along is 7.75 repeats, the same 0.75 of a stripe as the second point.
        EXPECT_TRUE(Near(At(img, {2 - 0.125f, 0}), c.second, 8)) << "the far end, eight repeats on";
    }
}

}  // namespace
}  // namespace rt
