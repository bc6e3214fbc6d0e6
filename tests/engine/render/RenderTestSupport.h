/*
 * Gives render tests a fixture that resets the engine's shared state around each test and offers
 * short calls to build a scene, draw it and read it back. Control runs from Open, which creates
 * the display and hands its renderer to RenderSystem, through MakeCamera and MakeSprite to Frame,
 * which returns the pixels. Frame needs an opened display, and At needs a main camera. The image
 * then goes to ExpectGolden for a whole-picture check, or single colours go to Near.
 */
#pragma once
// Fixture of the render tests: a small software-rendered display, the test sheets, a fixed list of
// sorting layers, and golden-image comparison.
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/window/Display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace rt {

using namespace engine;
using namespace engine::render;

// Compares with tests/engine/render/golden/<name>.png: at most maxShare of the pixels may differ by
// more than tolerance on a channel. ROVER_UPDATE_GOLDEN=1 writes the image instead. The image drawn is
// always kept as <build>/render_golden/<name>.png for a look.
inline void ExpectGolden(const Image& image, const std::string& name, int tolerance = 24, double maxShare = 0.01) {
    namespace fs = std::filesystem;
    fs::path actualDir = fs::path(ROVER_BINARY_DIR) / "render_golden";
    fs::create_directories(actualDir);
    // Saved before any check, so the picture is there to look at when a check below fails.
    image.SavePng(actualDir / (name + ".png"));
    {  // and enlarged, for reviewers
        const int k = 6;
        Image big(image.Width() * k, image.Height() * k);
        // Integer division repeats each source pixel k times each way: columns 0 to 5 read source
        // column 0, 6 to 11 read column 1.
        for (int y = 0; y < big.Height(); ++y)
            for (int x = 0; x < big.Width(); ++x) big.Set(x, y, image.At(x / k, y / k));
        big.SavePng(actualDir / (name + "_x6.png"));
    }
    fs::path golden = fs::path(ROVER_TEST_DIR) / "golden" / (name + ".png");
    // Only the first character counts. Update mode returns before any comparison.
    if (const char* u = std::getenv("ROVER_UPDATE_GOLDEN"); u && *u == '1') {
        image.SavePng(golden);
        return;
    }
    auto expected = Image::LoadPng(golden);
    ASSERT_TRUE(expected) << "no golden image " << golden << " (run with ROVER_UPDATE_GOLDEN=1 to make it)";
    // The sizes must agree first, because the loop reads both images at the same coordinates.
    ASSERT_EQ(expected->Width(), image.Width());
    ASSERT_EQ(expected->Height(), image.Height());
    int differing = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            Color a = image.At(x, y), b = expected->At(x, y);
            // A pixel counts once however many channels are off; a difference equal to the
            // tolerance passes, and alpha is not compared.
            if (std::abs(a.r - b.r) > tolerance || std::abs(a.g - b.g) > tolerance || std::abs(a.b - b.b) > tolerance) ++differing;
        }
    // The limit is rounded down: a 64 by 64 image at 0.01 allows 40 pixels, not 40.96.
    EXPECT_LE(differing, int(maxShare * image.Width() * image.Height()))
        << name << ": " << differing << " pixels differ; drawn image in " << (actualDir / (name + ".png"));
}

inline bool Near(Color a, Color b, int tolerance = 24) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Loop::Reset();
        Time::Reset();
        Sprites::SetAtlasDir(ROVER_TEST_ATLAS_DIR);
        SortingLayers::Set({{"Back"}, {"Default"}, {"Lit", true}, {"Front"}});
        RegisterRenderComponents();
    }
    void TearDown() override {
        Loop::Reset();
        // RenderSystem was given a pointer to the display's renderer, so it is detached before the
        // display that owns it is destroyed.
        RenderSystem::SetRenderer(nullptr);
        display.reset();
        SortingLayers::Set({});
        Sprites::SetAtlasDir(ROVER_ATLAS_DIR);
    }
    void Open(int w, int h, DisplayBackend backend = DisplayBackend::Surface) {
        DisplayOptions o;
        o.backend = backend;
        o.width = w, o.height = h;
        display = Display::Open(o);
        // A failed assertion leaves Open only; the calling test carries on with a null display.
        ASSERT_NE(display, nullptr);
        RenderSystem::SetRenderer(&display->GetRenderer());
    }
    Camera* MakeCamera(float size, Color background = Color::Hex(0x202028), Vector2 at = {0, 0}) {
        auto* go = GameObject::Create("Camera");
        go->GetTransform()->SetPosition({at.x, at.y, -10});
        auto* c = go->AddComponent<Camera>();
        c->orthographicSize = size;
        c->background = background;
        return c;
    }
    SpriteRenderer* MakeSprite(const std::string& sprite, Vector2 at, const std::string& layer = "Default", int order = 0,
                               GameObject* parent = nullptr) {
        auto* go = GameObject::Create(sprite, parent);
        go->GetTransform()->SetPosition({at.x, at.y, 0});
        auto* r = go->AddComponent<SpriteRenderer>();
        r->sprite = SpriteRef(sprite);
        r->SetSortingLayer(layer);
        r->sortingOrder = order;
        return r;
    }
    // The pixel of a frame at a world point (through the main camera).
    Color At(const Image& img, Vector2 world) {
        // int() drops the fraction, so 12.7 reads pixel 12. The point has to lie inside the frame.
        SDL_FPoint p = Camera::Main()->View().ToPixel(world);
        return img.At(int(p.x), int(p.y));
    }
    // Draws one pass and reads the frame back.
    Image Frame() {
        Renderer& r = display->GetRenderer();
        r.Clear(Color::Black);
        RenderSystem::RenderFrame();
        auto img = r.ReadPixels();
        EXPECT_TRUE(img.has_value());
        // A failed read has already marked the test as failed; the empty image just lets the
        // caller continue.
        return img ? *img : Image();
    }
    std::unique_ptr<Display> display;
};

}  // namespace rt
