// Golden images under the software renderer: a sliced button in each colour state, sliced panels
// at fractional places and scales without seams, and a text block in Chinese and Latin with an
// inline icon. A missing golden image is written and the test skipped;
// ROVER_UPDATE_GOLDEN=1 rewrites them. Pictures match when at most 0.5% of pixels differ by more
// than a small tolerance (font hinting and filtering differ a little between machines).
#include "UiFixture.h"

#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/window/Display.h"

#include <cstdlib>
#include <filesystem>

namespace uitest {
namespace {

std::filesystem::path GoldenDir() { return std::filesystem::path(ROVER_TEST_DIR) / "golden"; }

// Compares with the golden image of that name; writes the picture next to the build for review.
void ExpectGolden(const ::engine::Image& got, const std::string& name) {
    auto out = std::filesystem::path(ROVER_BINARY_DIR) / "golden_out";
    std::filesystem::create_directories(out);
    got.SavePng(out / (name + ".png"));
    auto file = GoldenDir() / (name + ".png");
    const char* update = std::getenv("ROVER_UPDATE_GOLDEN");
    if ((update && std::string(update) == "1") || !std::filesystem::exists(file)) {
        std::filesystem::create_directories(GoldenDir());
        ASSERT_TRUE(got.SavePng(file));
        GTEST_SKIP() << "golden image written: " << file;
    }
    auto want = ::engine::Image::LoadPng(file);
    ASSERT_TRUE(want.has_value()) << file;
    ASSERT_EQ(want->Width(), got.Width());
    ASSERT_EQ(want->Height(), got.Height());
    int different = 0;
    for (int y = 0; y < got.Height(); ++y)
        for (int x = 0; x < got.Width(); ++x) {
            Color a = got.At(x, y), b = want->At(x, y);
            if (std::abs(a.r - b.r) > 40 || std::abs(a.g - b.g) > 40 || std::abs(a.b - b.b) > 40) ++different;
        }
    EXPECT_LE(different, got.Width() * got.Height() / 200) << name << ": " << different << " pixels differ (see " << out << ")";
}

class GoldenTest : public UiTest {
protected:
    void Open(int w, int h) {
        DisplayOptions o;
        o.backend = DisplayBackend::Surface;
        o.width = w, o.height = h;
        display = Display::Open(o);
        ASSERT_TRUE(display);
        render::RenderSystem::SetRenderer(&display->GetRenderer());
        Screen::SetSizeOverride(Vector2{float(w), float(h)});
    }
    ::engine::Image Shot(Color background) {
        auto& r = display->GetRenderer();
        r.Clear(background);
        UiSystem::DrawAll(r);
        auto pixels = r.ReadPixels();
        EXPECT_TRUE(pixels.has_value());
        return pixels.value_or(::engine::Image());
    }
    void TearDown() override {
        Loop::Reset();
        render::RenderSystem::SetRenderer(nullptr);
        display.reset();
        UiTest::TearDown();
    }
    std::unique_ptr<Display> display;
};

TEST_F(GoldenTest, SlicedButtonInEachColourState) {
    Open(720, 160);
    auto* canvas = Canvas();
    const char* names[] = {"Normal", "Highlighted", "Pressed", "Disabled"};
    std::vector<Button*> buttons;
    for (int i = 0; i < 4; ++i) {
        auto* o = Node(canvas, names[i], {-270.f + 180.f * float(i), 0}, {160, 72 + 16.f * float(i % 2)});
        auto* img = Img(o);
        img->sprite = "UI/button_green", img->type = ImageType::Sliced;
        auto* b = o->AddComponent<Button>();
        b->targetGraphic = img;
        b->colors.highlightedColor = {0.85f, 0.95f, 1, 1};
        b->colors.pressedColor = {0.65f, 0.65f, 0.65f, 1};
        b->colors.disabledColor = {0.6f, 0.6f, 0.6f, 0.5f};
        b->colors.fadeDuration = 0;
        auto* label = Node(o, "Label");
        RectOf(label)->Stretch();
        auto* t = label->AddComponent<engine::ui::Text>();
        t->text = names[i], t->fontSize = 22, t->alignment = TextAnchor::MiddleCenter, t->raycastTarget = false;
        buttons.push_back(b);
    }
    auto& es = EventSystem::Instance();
    es.PointerMove(0, {360 - 90, 80});  // the mouse hovers the second
    es.PointerDown(1, {360 + 90, 80});  // a finger holds the third
    buttons[3]->SetInteractable(false);
    EXPECT_EQ(buttons[0]->CurrentState(), SelectionState::Normal);
    EXPECT_EQ(buttons[1]->CurrentState(), SelectionState::Highlighted);
    EXPECT_EQ(buttons[2]->CurrentState(), SelectionState::Pressed);
    EXPECT_EQ(buttons[3]->CurrentState(), SelectionState::Disabled);
    ExpectGolden(Shot(Color::Hex(0x23344A)), "button_states");
}

// A sliced panel at fractional places, sizes and scales (as mid-way through a pop-in): its slices
// meet, so nothing of the background shows inside it.
TEST_F(GoldenTest, ASlicedPanelShowsNoSeamAtFractionalPlacesAndScales) {
    Open(480, 240);
    auto* canvas = Canvas();
    const struct {
        Vector2 pos, size;
        float scale;
    } cases[] = {{{-120.3f, 40.6f}, {171.4f, 81.7f}, 1.f}, {{110.5f, 50.25f}, {160.f, 80.f}, 0.83f}, {{-100.7f, -62.2f}, {150.f, 90.f}, 1.137f},
                 {{115.45f, -60.55f}, {181.3f, 70.9f}, 0.6667f}};
    std::vector<RectTransform*> panels;
    for (const auto& c : cases) {
        auto* o = Node(canvas, "Panel", c.pos, c.size);
        o->GetTransform()->SetLocalScale({c.scale, c.scale, 1});
        auto* img = Img(o);
        img->sprite = "UI/panel", img->type = ImageType::Sliced;
        panels.push_back(RectOf(o));
    }
    const Color background = Color::Hex(0xFF00FF);
    auto shot = Shot(background);
    for (size_t i = 0; i < panels.size(); ++i) {
        // Inside the rounded corners: every pixel is the panel's.
        const auto b = panels[i]->WorldBounds();
        int seams = 0;
        for (int y = int(std::ceil(b.yMin())) + 14; y < int(b.yMax()) - 14; ++y)
            for (int x = int(std::ceil(b.xMin())) + 14; x < int(b.xMax()) - 14; ++x) {
                const Color c = shot.At(x, shot.Height() - 1 - y);
                seams += c.r > 200 && c.g < 60 && c.b > 200;
            }
        EXPECT_EQ(seams, 0) << "panel " << i;
    }
}

TEST_F(GoldenTest, ChineseAndLatinTextWithAnInlineIcon) {
    Open(640, 240);
    auto* canvas = Canvas();
    auto* panel = Node(canvas, "Panel", {0, 0}, {600, 200});
    auto* bg = Img(panel);
    bg->sprite = "UI/panel", bg->type = ImageType::Sliced;
    auto* text = Node(panel, "Text");
    RectOf(text)->Stretch();
    RectOf(text)->sizeDelta = {-48, -40};
    auto* t = text->AddComponent<engine::ui::Text>();
    t->fontSize = 26, t->color = ColorF::Hex(0x263238), t->alignment = TextAnchor::MiddleCenter;
    t->text = "奖励 Reward: 1200<sprite=0> 与 <color=#2E7BE8>35</color><sprite=1>\n"
              "<size=80%>完成任务即可领取 · Finish the mission to claim it</size>";
    ExpectGolden(Shot(Color::Hex(0x23344A)), "text_chinese_latin_icon");
}

// The icon material a text names draws its inline icons grey while its "_IsGrayscale" is on, for
// every text that names it, and leaves the letters alone.
TEST_F(GoldenTest, InlineIconsTurnGreyWithTheirSharedMaterial) {
    Open(320, 80);
    auto* canvas = Canvas();
    std::vector<engine::ui::Text*> texts;
    for (int i = 0; i < 2; ++i) {
        auto* node = Node(canvas, "Text", {float(i) * 160 - 80, 0}, {150, 70});
        auto* t = node->AddComponent<engine::ui::Text>();
        t->fontSize = 48, t->alignment = TextAnchor::MiddleCenter, t->color = ColorF::Hex(0xFFFFFF);
        t->text = "A<sprite=0><sprite=1>";
        t->spriteMaterial = IconMaterial::Shared("test icons");
        texts.push_back(t);
    }
    // Pixels of strong colour (the letters are white).
    auto colouredIcons = [&](const ::engine::Image& img) {
        int n = 0;
        for (int y = 0; y < img.Height(); ++y)
            for (int x = 0; x < img.Width(); ++x) {
                Color c = img.At(x, y);
                const int hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
                if (hi - lo > 40) ++n;
            }
        return n;
    };
    auto* shared = IconMaterial::Shared("test icons");
    ASSERT_EQ(shared, texts[1]->spriteMaterial) << "one material for the name";
    const int coloured = colouredIcons(Shot(Color::Black));
    EXPECT_GT(coloured, 200);
    shared->_IsGrayscale = 1;
    auto grey = Shot(Color::Black);
    EXPECT_EQ(colouredIcons(grey), 0) << "both texts' icons are grey";
    EXPECT_GT(grey.CountDifferent(Color::Black, 30), 400) << "and still drawn";
    shared->_IsGrayscale = 0;
    EXPECT_EQ(colouredIcons(Shot(Color::Black)), coloured);
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// Adds its object's shape to the mask it sits in.
class AddsShape : public Component, public IMaskShape {
public:
    using Component::Component;
    bool adds = true;
    bool AddsToMask() const override { return adds; }
};

// A hidden mask graphic at the screen's centre over one large red child; each case reads pixels
// (screen centre 320, 180) that must show the child (red) or the background.
struct MaskCase {
    const char* name;
    float turn;          // the mask's rotation (degrees): a turned rect needs the per-pixel path
    bool outside;        // children show outside the shape
    bool nestedOuter;    // an outer rect mask 80 wide clips the whole (x 280..360)
    std::vector<std::pair<SDL_Point, bool>> pixels;  // (pixel, shows red)
};

TEST_F(GoldenTest, MasksCutTheirChildrenInsideOrOutside) {
    const std::vector<MaskCase> cases = {
        {"rect inside", 0, false, false, {{{320, 180}, true}, {{355, 215}, true}, {{390, 180}, false}, {{320, 240}, false}}},
        {"rect outside", 0, true, false, {{{320, 180}, false}, {{355, 215}, false}, {{390, 180}, true}, {{320, 240}, true}}},
        // a diamond: the corners of its bounds lie outside it
        {"turned inside", 45, false, false, {{{320, 180}, true}, {{365, 180}, true}, {{364, 224}, false}, {{276, 136}, false}}},
        {"turned outside", 45, true, false, {{{320, 180}, false}, {{364, 224}, true}, {{420, 180}, true}}},
        {"nested in a rect", 45, false, true, {{{320, 180}, true}, {{350, 180}, true}, {{368, 180}, false}, {{320, 230}, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(640, 360);
        auto* canvas = Canvas();
        GameObject* parent = canvas;
        if (c.nestedOuter) {
            parent = Node(canvas, "Outer", {0, 0}, {80, 300});
            parent->AddComponent<RectMask>();
        }
        auto* m = Node(parent, "Mask", {0, 0}, {80, 80});
        if (c.turn != 0) m->GetTransform()->SetLocalEulerAngles({0, 0, c.turn});
        Img(m)->color = {0, 0, 1, 1};
        auto* mask = m->AddComponent<Mask>();
        mask->showMaskGraphic = false, mask->visibleOutside = c.outside;
        auto* child = Node(m, "Child", {0, 0}, {300, 300});
        if (c.turn != 0) child->GetTransform()->SetLocalEulerAngles({0, 0, -c.turn});
        Img(child)->color = {1, 0, 0, 1};
        auto shot = Shot(Color::Black);
        for (auto [p, red] : c.pixels) {
            Color px = shot.At(p.x, p.y);
            EXPECT_EQ(px.r > 200 && px.b < 50, red) << "pixel " << p.x << "," << p.y << " = " << int(px.r) << "," << int(px.g) << "," << int(px.b);
        }
        DestroyImmediate(canvas);
        render::RenderSystem::SetRenderer(nullptr);
        display.reset();
    }
}

TEST_F(GoldenTest, SiblingMasksAndAddedShapes) {
    // Two turned masks side by side: each child shows only in its own diamond. A small blue square
    // beside the right diamond adds its shape to that mask (or not) and so shows (or not).
    for (bool adds : {true, false}) {
        SCOPED_TRACE(adds ? "adds its shape" : "adds nothing");
        Open(640, 360);
        auto* canvas = Canvas();
        GameObject* masks[2];
        for (int i = 0; i < 2; ++i) {
            masks[i] = Node(canvas, "Mask", {-100.f + 200.f * float(i), 0}, {80, 80});
            masks[i]->GetTransform()->SetLocalEulerAngles({0, 0, 45});
            Img(masks[i]);
            masks[i]->AddComponent<Mask>()->showMaskGraphic = false;
            auto* child = Node(masks[i], "Child", {0, 0}, {400, 400});
            Img(child)->color = {1, 0, 0, 1};
        }
        auto* extra = GameObject::Create("Extra", masks[1]);
        auto* r = extra->AddComponent<RectTransform>();
        r->sizeDelta = {30, 30}, r->anchoredPosition = {60, -60};  // along the diamond's axis: 85 px right of its centre
        Img(extra)->color = {0, 0, 1, 1};
        extra->AddComponent<AddsShape>()->adds = adds;
        auto shot = Shot(Color::Black);
        auto red = [&](int x, int y) {
            Color px = shot.At(x, y);
            return px.r > 200 && px.b < 50;
        };
        EXPECT_TRUE(red(220, 180));
        EXPECT_TRUE(red(420, 180));
        EXPECT_FALSE(red(320, 180));  // between them: each child is cut by its own mask only
        EXPECT_FALSE(red(260, 140));  // inside the bounds, outside the diamond
        Color px = shot.At(420 + 85, 180);
        EXPECT_EQ(px.b > 200, adds) << int(px.r) << "," << int(px.g) << "," << int(px.b);
        // hits follow the inside of a mask: the child takes taps inside, not beyond its bounds
        auto hits = HitNames({220, 180});
        EXPECT_FALSE(hits.empty());
        EXPECT_TRUE(HitNames({320, 60}).empty());
        DestroyImmediate(canvas);
        render::RenderSystem::SetRenderer(nullptr);
        display.reset();
    }
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// A sliced panel at a fractional scale and position (as while it pops in): its nine pieces meet
// without a row or column of the background showing between them.
TEST_F(GoldenTest, ScaledSlicedPanelShowsNoSeamBetweenItsPieces) {
    const Color background = Color::Hex(0xFF00FF);
    struct Case { float scale; Vector2 pos; };
    for (const Case& k : {Case{0.737f, {0.37f, 0.61f}}, Case{0.5133f, {-3.3f, 2.45f}}, Case{1.2389f, {0.5f, -0.5f}},
                          Case{0.9071f, {7.81f, -4.19f}}}) {
        SCOPED_TRACE(k.scale);
        Open(480, 320);
        auto* canvas = Canvas();
        auto* panel = Node(canvas, "Panel", k.pos, {301, 203});
        panel->GetTransform()->SetLocalScale({k.scale, k.scale, 1});
        auto* bg = Img(panel);
        bg->sprite = "UI/panel", bg->type = ImageType::Sliced;
        const auto shot = Shot(background);
        const float halfW = 301 * k.scale / 2, halfH = 203 * k.scale / 2;
        const float cx = 240 + k.pos.x, cy = 160 - k.pos.y;
        // The middle row and column, a few pixels in from the panel's outline.
        auto Same = [](Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
        int seams = 0;
        for (int x = int(cx - halfW) + 6; x < int(cx + halfW) - 6; ++x) seams += Same(shot.At(x, int(cy)), background);
        for (int y = int(cy - halfH) + 6; y < int(cy + halfH) - 6; ++y) seams += Same(shot.At(int(cx), y), background);
        EXPECT_EQ(seams, 0);
        DestroyImmediate(canvas);
        render::RenderSystem::SetRenderer(nullptr);
        display.reset();
    }
}

// The soft glow of a text under the software renderer: a halo around the letters that fades with
// distance, in its own colour, none when off, and one blurred picture per laid-out text.
class TextGlowTest : public GoldenTest {
protected:
    engine::ui::Text* Label(float glowSize) {
        auto* canvas = Canvas();
        auto* node = Node(canvas, "Text", {0, 0}, {200, 100});
        auto* t = node->AddComponent<engine::ui::Text>();
        t->fontSize = 60, t->alignment = TextAnchor::MiddleCenter;
        t->text = "I";
        t->color = ColorF{1, 1, 1, 1};
        t->glowColor = ColorF{1, 0, 0, 1};
        t->glowSize = glowSize;
        return t;
    }
    // Red at a point this many pixels right of the glyph's right edge on the middle row.
    static int RedRightOfGlyph(const ::engine::Image& shot, int pixels) {
        const int y = shot.Height() / 2;
        int edge = -1;
        for (int x = shot.Width() - 1; x >= 0 && edge < 0; --x)
            if (shot.At(x, y).g > 200) edge = x;  // the white letter
        EXPECT_GE(edge, 0) << "no letter on the middle row";
        return edge < 0 ? 0 : shot.At(edge + pixels, y).r;
    }
};

TEST_F(TextGlowTest, HaloAroundTheLettersFadingWithDistance) {
    struct Case {
        const char* what;
        float glowSize;
        bool near, far;  // red 3 px and 30 px off the letter
    };
    const Case cases[] = {
        {"off", 0, false, false},
        {"a small glow stays close", 8, true, false},
        {"a large glow reaches further", 40, true, true},
    };
    Open(320, 160);
    for (const Case& c : cases) {
        auto* t = Label(c.glowSize);
        const auto shot = Shot(Color::Black);
        EXPECT_EQ(RedRightOfGlyph(shot, 3) > 20, c.near) << c.what;
        EXPECT_EQ(RedRightOfGlyph(shot, 30) > 4, c.far) << c.what;
        if (c.glowSize > 0) { EXPECT_GT(RedRightOfGlyph(shot, 3), RedRightOfGlyph(shot, 12)) << c.what << ": fades outwards"; }
        Destroy(t->GetGameObject()->GetTransform()->Parent()->GetGameObject());
        Loop::RunFrames(1, 0);
    }
}

TEST_F(TextGlowTest, BlursOncePerTextAndFollowsItsColour) {
    Open(320, 160);
    auto* t = Label(10);
    Shot(Color::Black);
    Shot(Color::Black);
    EXPECT_EQ(t->GlowBuilds(), 1) << "an unchanged text reuses its picture";

    t->glowColor = ColorF{0, 0, 1, 1};
    auto shot = Shot(Color::Black);
    EXPECT_EQ(t->GlowBuilds(), 1) << "a colour change needs no new picture";
    const int y = shot.Height() / 2;
    int blue = 0, red = 0;
    for (int x = 0; x < shot.Width(); ++x) blue = std::max(blue, int(shot.At(x, y).b) - int(shot.At(x, y).g)), red = std::max(red, int(shot.At(x, y).r) - int(shot.At(x, y).g));
    EXPECT_GT(blue, 20);
    EXPECT_LT(red, 5);

    const int width = t->GlowPixels()->Width();
    t->SetText("III");
    Shot(Color::Black);
    EXPECT_EQ(t->GlowBuilds(), 2);
    EXPECT_GT(t->GlowPixels()->Width(), width) << "the halo follows the new letters";

    // Without a colour of its own the glow takes the outline colour.
    t->glowColor = ColorF{0, 0, 0, 0};
    t->outlineColor = ColorF{0, 1, 0, 1};
    shot = Shot(Color::Black);
    int green = 0;
    for (int x = 0; x < shot.Width(); ++x) green = std::max(green, int(shot.At(x, y).g) - int(shot.At(x, y).r));
    EXPECT_GT(green, 20);
}

// A font material with a glow colour colours the halo over the text's own glow colour; one
// without it leaves the text's. Changing the material's colour needs no new picture.
TEST_F(TextGlowTest, TheFontMaterialsGlowColourWins) {
    Open(320, 160);
    auto* t = Label(10);  // red of its own
    const int y = 80;
    // The strongest excess of channel `c` over the other two along the middle row.
    auto excess = [y](const ::engine::Image& shot, int c) {
        int best = 0;
        for (int x = 0; x < shot.Width(); ++x) {
            const Color p = shot.At(x, y);
            const int ch[3] = {p.r, p.g, p.b};
            best = std::max(best, ch[c] - std::max(ch[(c + 1) % 3], ch[(c + 2) % 3]));
        }
        return best;
    };
    auto material = std::make_shared<render::Material>("HeaderText");
    t->fontMaterial = material;
    EXPECT_GT(excess(Shot(Color::Black), 0), 20) << "no glow colour on the material: the text's own";
    material->SetColor(engine::ui::Text::GLOW_COLOR, ColorF{0, 0, 1, 1});
    auto shot = Shot(Color::Black);
    EXPECT_GT(excess(shot, 2), 20);
    EXPECT_LT(excess(shot, 0), 5);
    material->SetColor(engine::ui::Text::GLOW_COLOR, ColorF{0, 1, 0, 1});
    shot = Shot(Color::Black);
    EXPECT_GT(excess(shot, 1), 20);
    EXPECT_LT(excess(shot, 2), 5);
    EXPECT_EQ(t->GlowBuilds(), 1);
}

}  // namespace
}  // namespace uitest
