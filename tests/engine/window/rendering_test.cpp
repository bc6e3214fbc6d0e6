// Drawing into render targets and the window, read back pixel by pixel, on every backend that draws.
#include "engine/base/Log.h"
#include "engine/window/Display.h"
#include "engine/window/Renderer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

using namespace engine;

namespace {
// Draws through the renderer, reads the pixels back and compares them with colours worked out by
// hand. DrawingTest repeats its tests for three backends, drawing into a small render target that
// its fixture has already pushed and cleared. The stand-alone tests after it cover the null
// renderer, the order and removal of draw callbacks, surfaces that draw only for screenshots, the
// texture cache, textures that outlive their renderer and the game window itself. Screenshots take
// the longer path: a request, then RenderFrame, then a PNG loaded from disk.
const Color kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0};

// The label becomes part of the test name and of a file name, so each backend needs its own, made
// of letters alone as googletest allows no punctuation there.
std::string BackendLabel(DisplayBackend b) {
    switch (b) {
        case DisplayBackend::Auto: return "Window";
        case DisplayBackend::Software: return "SoftwareWindow";
        case DisplayBackend::Surface: return "Surface";
        case DisplayBackend::Null: return "Null";
    }
    return "?";
}

std::filesystem::path TempFile(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("rover_window_" + std::to_string(::getpid()) + "_" + name);
}

// Alpha is compared as well, so a transparent pixel does not match an opaque one of the same
// colour. The tolerance leaves room for backends that round differently.
bool Near(Color a, Color b, int tol = 8) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol && std::abs(a.a - b.a) <= tol;
}

// Each test starts with an empty black 64x64 target already pushed, so drawing goes there and not
// to the 320x200 frame. A test that wants the frame itself has to pop the target first.
class DrawingTest : public ::testing::TestWithParam<DisplayBackend> {
protected:
    void SetUp() override {
        DisplayOptions o;
        o.backend = GetParam();
        o.width = 320;
        o.height = 200;
        std::string error;
        display = Display::Open(o, &error);
        ASSERT_NE(display, nullptr) << error;
        // Borrowed from the display, so it is valid only as long as the display is.
        r = &display->GetRenderer();
        target = r->CreateTarget(64, 64);
        ASSERT_NE(target, nullptr);
        r->PushTarget(*target);
        // SDL does not define what a new target texture contains, so it has to be cleared before
        // its pixels can be checked.
        r->Clear(Color::Black);
    }
    void TearDown() override {
        // The target goes first, while its renderer still exists. The opposite order has a test of
        // its own, TextureLifetime.
        target.reset();
        display.reset();
    }
    // Reads whatever target is pushed at the moment. A failed read is reported and gives an empty
    // image, so the caller never opens an empty optional.
    Image Read() {
        auto img = r->ReadPixels();
        EXPECT_TRUE(img.has_value());
        return img ? *img : Image();
    }
    std::unique_ptr<Display> display;
    Renderer* r = nullptr;
    std::unique_ptr<RenderTarget> target;
};

TEST_P(DrawingTest, RectanglesLinesAndTrianglesLandWhereAsked) {
    // Covers pixels 8 to 23 in both directions, so 23 is still red and 25 is black.
    r->FillRect({8, 8, 16, 16}, kRed);
    r->DrawRect({30, 30, 20, 20}, kGreen, 2);
    r->DrawLine({0, 60}, {63, 60}, kBlue);
    // The long side runs from 40,2 to 62,24, along y = x - 38. At x 58 it is at y 20, so 58,6 lies
    // inside; at x 44 it is at y 6, so 44,20 lies outside.
    SDL_Vertex tri[3] = {{{40, 2}, kYellow.Sdl(), {0, 0}}, {{62, 2}, kYellow.Sdl(), {0, 0}}, {{62, 24}, kYellow.Sdl(), {0, 0}}};
    r->DrawGeometry(nullptr, tri);
    Image img = Read();
    ASSERT_EQ(img.Width(), 64);
    ASSERT_EQ(img.Height(), 64);
    // Rows are top to bottom on every backend (render targets are not upside down).
    EXPECT_TRUE(Near(img.At(10, 10), kRed)) << "fill";
    EXPECT_TRUE(Near(img.At(23, 23), kRed));
    EXPECT_TRUE(Near(img.At(25, 25), Color::Black)) << "fill stops at its edge";
    EXPECT_TRUE(Near(img.At(30, 30), kGreen)) << "outline corner";
    EXPECT_TRUE(Near(img.At(31, 40), kGreen)) << "outline is 2 wide";
    EXPECT_TRUE(Near(img.At(40, 40), Color::Black)) << "outline leaves the inside";
    EXPECT_TRUE(Near(img.At(32, 60), kBlue)) << "line";
    EXPECT_TRUE(Near(img.At(58, 6), kYellow)) << "triangle";
    EXPECT_TRUE(Near(img.At(44, 20), Color::Black)) << "outside the triangle";
}

TEST_P(DrawingTest, TexturedQuadsHonourFlipTintAlphaAndRotation) {
    // 2x2: red green / blue yellow.
    Image pattern(2, 2);
    pattern.Set(0, 0, kRed), pattern.Set(1, 0, kGreen), pattern.Set(0, 1, kBlue), pattern.Set(1, 1, kYellow);
    auto tex = r->CreateTexture(pattern, "pattern");
    ASSERT_NE(tex, nullptr);
    // With nearest sampling each texel becomes a flat block. Linear filtering would mix the four
    // colours across the enlarged quad and the samples below would not match.
    SDL_SetTextureScaleMode(tex->Sdl(), SDL_ScaleModeNearest);

    TextureQuad plain;
    // Two texels over 20 pixels give 10 pixels each, so samples at 4 and 15 fall well inside
    // different texels.
    plain.dest = {0, 0, 20, 20};
    r->DrawTexture(*tex, plain);

    TextureQuad flipped = plain;
    flipped.dest = {32, 0, 20, 20};
    flipped.flip = Flip::Horizontal;
    r->DrawTexture(*tex, flipped);

    TextureQuad rotated = plain;
    rotated.dest = {0, 32, 20, 20};
    rotated.angle = 90;  // clockwise: the left column (red, blue) becomes the top row (blue, red)
    r->DrawTexture(*tex, rotated);

    TextureQuad tinted = plain;
    tinted.source = SDL_Rect{1, 1, 1, 1};  // the yellow pixel
    tinted.dest = {32, 32, 20, 20};
    tinted.tint = Color(255, 0, 255, 128);  // keeps red only, half transparent over black
    r->DrawTexture(*tex, tinted);

    Image img = Read();
    EXPECT_TRUE(Near(img.At(4, 4), kRed));
    EXPECT_TRUE(Near(img.At(15, 4), kGreen));
    EXPECT_TRUE(Near(img.At(4, 15), kBlue));
    EXPECT_TRUE(Near(img.At(36, 4), kGreen)) << "flipped: green on the left";
    EXPECT_TRUE(Near(img.At(47, 4), kRed));
    EXPECT_TRUE(Near(img.At(4, 36), kBlue)) << "rotated 90 degrees clockwise";
    EXPECT_TRUE(Near(img.At(15, 36), kRed));
    // Yellow times the tint leaves 255,0,0. At alpha 128 over black the red becomes 255 * 128 /
    // 255 = 128.
    EXPECT_TRUE(Near(img.At(40, 40), Color(128, 0, 0), 10)) << "tint and alpha";
}

TEST_P(DrawingTest, BlendModesMixWithWhatIsBelow) {
    // A mid grey base lets each mode show its own result, since over black or white several of
    // them would look alike.
    r->FillRect({0, 0, 64, 64}, Color(100, 100, 100));
    r->FillRect({0, 0, 16, 16}, Color(100, 0, 0), BlendMode::Additive);
    r->FillRect({16, 0, 16, 16}, Color(255, 0, 0, 128), BlendMode::Alpha);
    r->FillRect({32, 0, 16, 16}, Color(255, 0, 0, 0), BlendMode::None);
    r->FillRect({48, 0, 16, 16}, Color(128, 255, 0), BlendMode::Modulate);
    Image img = Read();
    // Additive: red is 100 + 100 = 200, while green and blue gain nothing.
    EXPECT_TRUE(Near(img.At(8, 8), Color(200, 100, 100), 4));
    // Alpha: red is 128 + 100 * 127 / 255, about 178, and the other channels keep 100 * 127 / 255,
    // about 50.
    EXPECT_TRUE(Near(img.At(24, 8), Color(178, 50, 50), 4));
    // The source alpha is 0, so blending would have left the grey. Alpha is set to 255 before
    // comparing, which limits the check to the colour.
    EXPECT_TRUE(Near(img.At(40, 8).WithAlpha(255), Color(255, 0, 0), 4)) << "copied, not blended";
    // Modulate: 100 * 128 / 255 is about 50, 100 * 255 / 255 is 100, and a factor of 0 gives 0.
    EXPECT_TRUE(Near(img.At(56, 8), Color(50, 100, 0), 4));
}

TEST_P(DrawingTest, RenderTargetsNestAndDrawLikeTextures) {
    auto inner = r->CreateTarget(8, 8);
    ASSERT_NE(inner, nullptr);
    r->PushTarget(*inner);
    EXPECT_EQ(r->OutputSize().x, 8);
    r->Clear(kGreen);
    // The inner target has to be popped before its texture is drawn, as a texture cannot be read
    // while it is being drawn into.
    r->PopTarget();
    EXPECT_EQ(r->OutputSize().x, 64) << "back to the outer target";
    TextureQuad q;
    q.dest = {10, 10, 16, 16};
    // The 8x8 target is stretched over pixels 10 to 25, so 18,18 is inside it and 5,5 is not.
    r->DrawTexture(*inner->GetTexture(), q);
    Image img = Read();
    EXPECT_TRUE(Near(img.At(18, 18), kGreen));
    EXPECT_TRUE(Near(img.At(5, 5), Color::Black));
}

TEST_P(DrawingTest, WindowFrameScreenshotIsWrittenAsPng) {
    // Undoes the push made by SetUp, so this test starts from the window's own frame.
    r->PopTarget();
    auto file = TempFile("frame_" + BackendLabel(GetParam()) + ".png");
    std::filesystem::remove(file);
    display->SetClearColor(Color(10, 20, 30));
    // The first argument sets the order, and lower numbers draw earlier. This one is added first
    // but runs after the blue one, so red covers blue at 10,10.
    display->AddDrawCallback(5, [](Renderer& rr) { rr.FillRect({0, 0, 50, 40}, kRed); });
    display->AddDrawCallback(1, [](Renderer& rr) { rr.FillRect({0, 0, 100, 100}, kBlue); });  // earlier: below
    // A callback that leaves a target pushed does not change what is captured.
    display->AddDrawCallback(9, [this](Renderer& rr) { rr.PushTarget(*target); });
    display->RequestScreenshot(file.string());
    // Must exist before RenderFrame, because the message about the target left pushed is logged
    // during that call.
    LogCapture log;
    display->RenderFrame();
    EXPECT_TRUE(log.ContainsSubstring("still pushed"));
    // The result is an optional, so a screenshot that was written (true) differs both from one
    // that failed (false) and from no result at all.
    ASSERT_EQ(display->LastScreenshotResult(), std::optional<bool>(true));
    auto img = Image::LoadPng(file);
    ASSERT_TRUE(img.has_value());
    EXPECT_EQ(img->Width(), display->DrawableSize().x);
    EXPECT_EQ(img->Height(), display->DrawableSize().y);
    EXPECT_TRUE(Near(img->At(10, 10), kRed));
    // 70,70 is outside the 50x40 red area but inside the 100x100 blue one. The next sample, at
    // 200,150, is outside both and shows the clear colour.
    EXPECT_TRUE(Near(img->At(70, 70), kBlue));
    EXPECT_TRUE(Near(img->At(200, 150), Color(10, 20, 30)));
    std::filesystem::remove(file);
}

// The null backend is left out, since it has no pixels to read back. It has its own test below.
INSTANTIATE_TEST_SUITE_P(Backends, DrawingTest,
                         ::testing::Values(DisplayBackend::Auto, DisplayBackend::Software, DisplayBackend::Surface),
                         [](const auto& info) { return BackendLabel(info.param); });

TEST(NullRenderer, AcceptsEverythingAndStillAnswersSizes) {
    LogCapture log;
    DisplayOptions o;
    o.backend = DisplayBackend::Null;
    auto display = Display::Open(o);
    ASSERT_NE(display, nullptr);
    EXPECT_FALSE(display->HasWindow());
    EXPECT_EQ(display->WindowSize().x, 1280);
    EXPECT_EQ(display->DrawableSize().y, 720);
    EXPECT_FLOAT_EQ(display->DesignScale(), 1.0f);
    Renderer& r = display->GetRenderer();
    EXPECT_TRUE(r.IsNull());
    EXPECT_EQ(r.Name(), "null");

    auto png = TempFile("null.png");
    // A real file is needed even here, because the null renderer still reports the picture's size.
    // Unequal sides would show up a swap of width and height.
    Image(7, 5, kRed).SavePng(png);
    auto tex = r.LoadTexture(png.string());
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->Width(), 7) << "textures keep their size without pixels";
    EXPECT_EQ(tex->Sdl(), nullptr);

    auto target = r.CreateTarget(32, 16);
    ASSERT_NE(target, nullptr);
    r.PushTarget(*target);
    EXPECT_EQ(r.OutputSize().x, 32);
    r.Clear(kRed);
    r.FillRect({0, 0, 10, 10}, kRed);
    r.FillCircle({5, 5}, 3, kRed);
    r.DrawTexture(*tex, TextureQuad{});
    SDL_FRect area = r.DrawText("Rover", 0, 0, TextStyle{});
    EXPECT_GT(area.w, 0) << "text layout still answers";
    // Even with a target pushed there are no pixels, and the caller learns this from an empty
    // optional, not from a blank image.
    EXPECT_FALSE(r.ReadPixels().has_value());
    r.PopTarget();

    display->RequestScreenshot(TempFile("null_shot.png").string());
    display->RenderFrame();
    EXPECT_EQ(display->LastScreenshotResult(), std::optional<bool>(false)) << "no pixels: reported as a failure";
    EXPECT_TRUE(log.ContainsSubstring("null renderer"));
    EXPECT_FALSE(std::filesystem::exists(TempFile("null_shot.png")));
    std::filesystem::remove(png);
}

TEST(DisplayFrame, DrawCallbacksRemovedDuringAFrameStopAtOnceAndAddedOnesWaitForTheNext) {
    DisplayOptions o;
    o.backend = DisplayBackend::Null;
    auto display = Display::Open(o);
    ASSERT_NE(display, nullptr);
    std::string trace;
    // 0 means no callback is registered, which works because the checks below treat any handle as
    // non-zero.
    int late = 0, added = 0;
    late = display->AddDrawCallback(10, [&](Renderer&) { trace += "late "; });
    display->AddDrawCallback(0, [&](Renderer&) {
        trace += "first ";
        // Runs during the first frame, before the order 10 callback has had its turn, so "late"
        // must never reach the trace. Setting late to 0 keeps the second frame from removing it
        // again.
        if (late) display->RemoveDrawCallback(late), late = 0;
        // Order 5 comes after this callback, so the new one would already run in this frame if
        // additions took effect at once.
        if (!added) added = display->AddDrawCallback(5, [&](Renderer&) { trace += "added "; });
    });
    display->RenderFrame();
    EXPECT_EQ(trace, "first ");
    display->RenderFrame();
    // The second frame adds "first added ", with the new callback in its place by order.
    EXPECT_EQ(trace, "first first added ");
    EXPECT_EQ(display->FramesRendered(), 2);
}

// A surface that only draws the frames it screenshots: the frames in between run their callbacks
// and fill render targets (which a later shot shows), but leave the frame's pixels alone.
TEST(DisplayFrame, ShotsOnlySurfaceDrawsTargetsEveryFrameAndTheFrameOnlyWhenShot) {
    DisplayOptions o;
    o.backend = DisplayBackend::Surface;
    o.width = 64, o.height = 32;
    o.drawOnlyScreenshots = true;
    auto display = Display::Open(o);
    ASSERT_NE(display, nullptr);
    Renderer& r = display->GetRenderer();
    auto cached = r.CreateTarget(16, 16);
    ASSERT_NE(cached, nullptr);
    // The callback holds both by reference, so changing frame between the two RenderFrame calls
    // changes what it draws.
    int frame = 0, calls = 0;
    display->SetClearColor(Color::Black);
    display->AddDrawCallback(0, [&](Renderer& rr) {
        ++calls;
        if (frame == 0) {  // drawn once, on a frame that keeps no shot
            rr.PushTarget(*cached);
            rr.Clear(kGreen);
            rr.PopTarget();
        }
        // Red belongs to the frame without a shot, so any red in the pixels would mean that frame
        // was drawn after all.
        rr.FillRect({0, 0, 64, 32}, frame == 0 ? kRed : kBlue);
        TextureQuad q;
        q.dest = {0, 0, 16, 16};
        rr.DrawTexture(cached->Sdl(), q);
    });
    display->RenderFrame();
    auto untouched = r.ReadPixels();
    ASSERT_TRUE(untouched.has_value());
    // The expected alpha is 0 too, so the frame was not even cleared to the clear colour.
    EXPECT_TRUE(Near(untouched->At(40, 20), Color(0, 0, 0, 0))) << "a frame without a shot puts no pixels into the frame";

    frame = 1;
    auto file = TempFile("shots_only.png");
    display->RequestScreenshot(file.string());
    display->RenderFrame();
    // The callback ran on both frames, so skipping the pixels does not skip the code that draws
    // them.
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(display->LastScreenshotResult(), std::optional<bool>(true));
    auto img = Image::LoadPng(file);
    ASSERT_TRUE(img.has_value());
    // 40,20 lies outside the 16x16 quad and shows this frame's fill, while 8,8 below lies inside
    // it and shows the cached target.
    EXPECT_TRUE(Near(img->At(40, 20), kBlue));
    EXPECT_TRUE(Near(img->At(8, 8), kGreen)) << "the target filled on the undrawn frame";
    std::filesystem::remove(file);
}

TEST(TextureCacheTest, LoadsOncePerPathAndReportsMissingFiles) {
    DisplayOptions o;
    o.backend = DisplayBackend::Surface;
    o.width = 64, o.height = 64;
    auto display = Display::Open(o);
    ASSERT_NE(display, nullptr);
    Renderer& r = display->GetRenderer();
    auto png = TempFile("cache.png");
    Image(3, 4, kGreen).SavePng(png);

    auto a = r.LoadTexture(png.string());
    auto b = r.LoadTexture(png.string());
    ASSERT_NE(a, nullptr);
    // The pointers themselves are compared, so a second texture with the same content would fail.
    EXPECT_EQ(a, b) << "one texture a path";
    EXPECT_EQ(a->Width(), 3);
    EXPECT_EQ(a->Height(), 4);
    EXPECT_EQ(r.Textures().Size(), 1u);

    LogCapture log;
    EXPECT_EQ(r.LoadTexture("no/such/picture.png"), nullptr);
    EXPECT_TRUE(log.ContainsSubstring("no/such/picture.png"));
    EXPECT_EQ(r.Textures().Size(), 1u) << "failures are not cached";

    // The cache may drop a texture only when nobody outside it holds one. Both a and b have to be
    // released before the count becomes 1.
    EXPECT_EQ(r.Textures().UnloadUnused(), 0u) << "still held";
    a.reset(), b.reset();
    EXPECT_EQ(r.Textures().UnloadUnused(), 1u);
    EXPECT_FALSE(r.Textures().Contains(png.string()));
    std::filesystem::remove(png);
}

TEST(TextureLifetime, TexturesHeldPastTheRendererAreSafeToDrop) {
    // Both are declared outside the block, so they outlive the display and the renderer that made
    // them.
    std::shared_ptr<Texture> kept;
    std::unique_ptr<RenderTarget> keptTarget;
    {
        DisplayOptions o;
        o.backend = DisplayBackend::Auto;
        o.width = 64, o.height = 64;
        auto display = Display::Open(o);
        ASSERT_NE(display, nullptr);
        kept = display->GetRenderer().CreateTexture(Image(4, 4, kRed));
        keptTarget = display->GetRenderer().CreateTarget(4, 4);
        ASSERT_NE(kept->Sdl(), nullptr);
    }
    // SDL frees a renderer's textures along with the renderer. The wrapper therefore has to lose
    // its handle at that point, or dropping it later would free the same texture twice.
    EXPECT_EQ(kept->Sdl(), nullptr) << "the handle is forgotten with its renderer";
    // The size is kept in the wrapper, so it can still be read after the handle is gone.
    EXPECT_EQ(kept->Width(), 4);
    kept.reset();
    keptTarget.reset();
    EXPECT_EQ(Display::Current(), nullptr);
}

TEST(DisplayTest, OpensTheLandscapeGameWindowAndScalesTheDesign) {
    auto display = Display::Open(DisplayOptions{});
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(Display::Current(), display.get());
    ASSERT_TRUE(display->HasWindow());
    EXPECT_STREQ(SDL_GetWindowTitle(display->Window()), "Rover Garage Racer");
    EXPECT_TRUE(SDL_GetWindowFlags(display->Window()) & SDL_WINDOW_RESIZABLE);
    SDL_Point ws = display->WindowSize();
    EXPECT_EQ(ws.x, 1280);
    EXPECT_EQ(ws.y, 720);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled()) << "the screen never sleeps while the game runs";
    EXPECT_FLOAT_EQ(display->DesignScale(), 1.0f);

    SDL_SetWindowSize(display->Window(), 640, 480);
    // Lets SDL handle the events that follow the resize before the new sizes are read.
    SDL_PumpEvents();
    EXPECT_EQ(display->WindowSize().x, 640);
    // Height-matched: 480/720; width-matched: 640/1280; no letterbox, the whole drawable is used.
    EXPECT_NEAR(display->DesignScale(1.0f), 480.f / 720.f, 1e-4);
    // The argument chooses the side to match: 1 takes the height ratio and 0 the width ratio, 640
    // / 1280 = 0.5.
    EXPECT_NEAR(display->DesignScale(0.0f), 0.5f, 1e-4);
    // The window size is in screen units and the drawable size in pixels. At a density of 2 the
    // 640 wide window would have 1280 pixels across.
    EXPECT_EQ(display->DrawableSize().x, 640 * display->PixelDensity());
}

}  // namespace
