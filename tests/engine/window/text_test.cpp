// Text: measuring, drawing into a render target (read back), the bounded run cache, a missing font.
#include "engine/base/Log.h"
#include "engine/window/Display.h"
#include "engine/window/Renderer.h"
#include "engine/window/Text.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Columns and rows holding pixels brighter than the background.
struct LitBox {
    // The minima start at 2^30 and the maxima at -1, so the first lit pixel replaces all four. If
    // nothing is lit, count stays 0 and the box is inside out: maxY - minY is then -1 - 2^30, a
    // large negative number, so an "extent is greater than" check fails on an empty picture.
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1, count = 0;
};
// The threshold is an average per channel, compared as a sum to avoid a division. With the default
// 60 the sum must exceed 180: grey (60, 60, 60) is dark, (61, 60, 60) is lit, and a pure green of
// 255 counts although two of its channels are 0.
LitBox FindLit(const Image& img, int threshold = 60) {
    LitBox b;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) {
            Color c = img.At(x, y);
            if (c.r + c.g + c.b > threshold * 3) {
                b.minX = std::min(b.minX, x), b.maxX = std::max(b.maxX, x);
                b.minY = std::min(b.minY, y), b.maxY = std::max(b.maxY, y);
                ++b.count;
            }
        }
    return b;
}

// Each TEST_P of this fixture runs once per backend listed in INSTANTIATE_TEST_SUITE_P, with a new
// display and target each time, so no test depends on what another one drew.
class TextDrawing : public ::testing::TestWithParam<DisplayBackend> {
protected:
    void SetUp() override {
        // A failed ASSERT here leaves SetUp and skips the test body, but TearDown still runs. That
        // works because both unique_ptr members start empty and resetting an empty one does
        // nothing.
        ASSERT_TRUE(text::FontAvailable()) << "font missing: " << text::FontPath();
        DisplayOptions o;
        o.backend = GetParam();
        // The display can be smaller than the text, since the pixels that are checked come from
        // the 320 by 80 target.
        o.width = 64, o.height = 64;
        display = Display::Open(o);
        ASSERT_NE(display, nullptr);
        // A plain pointer that owns nothing; use it only while display is alive.
        r = &display->GetRenderer();
        target = r->CreateTarget(320, 80);
        ASSERT_NE(target, nullptr);
    }
    void TearDown() override {
        // The target goes before the display whose renderer created it. The members are declared
        // display first, target last, so automatic destruction would follow the same order.
        target.reset();
        display.reset();
    }
    // Draws into the target over black and reads it back.
    Image DrawAndRead(std::string_view s, float x, float y, const TextStyle& style, SDL_FRect* area = nullptr) {
        // The order matters: clearing removes what an earlier call in the same test drew, and the
        // pixels are read while the target is still pushed, because after PopTarget a read would
        // no longer refer to it.
        r->PushTarget(*target);
        r->Clear(Color::Black);
        SDL_FRect a = r->DrawText(s, x, y, style);
        if (area) *area = a;
        auto img = r->ReadPixels();
        r->PopTarget();
        // ASSERT_TRUE needs a function returning void, so a failed read is recorded with EXPECT
        // and a default Image is returned instead of dereferencing an empty optional.
        EXPECT_TRUE(img.has_value());
        return img ? *img : Image();
    }
    std::unique_ptr<Display> display;
    Renderer* r = nullptr;
    std::unique_ptr<RenderTarget> target;
};

TEST_P(TextDrawing, ChineseAndLatinTextLightsPixelsInsideItsArea) {
    TextStyle style{32, Color::White};
    SDL_FRect area{};
    Image img = DrawAndRead("车库 Garage", 10, 10, style, &area);
    LitBox lit = FindLit(img);
    // Fatal on purpose: the edges of an empty LitBox are only its start values, so the comparisons
    // below would report nonsense.
    ASSERT_GT(lit.count, 200) << "text drawn";
    // The area is in floats and the lit box in whole pixels, hence one pixel of slack on each
    // side. A right edge at 150.7 is cut to 150, and a lit column 151 still passes.
    EXPECT_GE(lit.minX, static_cast<int>(area.x) - 1);
    EXPECT_LE(lit.maxX, static_cast<int>(area.x + area.w) + 1);
    EXPECT_GE(lit.minY, static_cast<int>(area.y) - 1);
    EXPECT_LE(lit.maxY, static_cast<int>(area.y + area.h) + 1);
    // Glyphs may leave a small gap before their first ink, so the first lit column may lie up to 5
    // pixels right of the anchor at 10.
    EXPECT_LT(lit.minX, 16) << "starts at the anchor";
    EXPECT_GT(lit.maxX - lit.minX, 100) << "both scripts drawn";

    // Only the Chinese part: narrower, but present (the font covers it).
    Image cjk = DrawAndRead("车库", 10, 10, style);
    // Same anchor and size as the mixed text, so the two right edges can be compared directly; the
    // shorter run must end further left.
    LitBox litCjk = FindLit(cjk);
    EXPECT_GT(litCjk.count, 100);
    EXPECT_LT(litCjk.maxX, lit.maxX);
}

TEST_P(TextDrawing, AlignmentPlacesTheRunAroundTheAnchor) {
    struct Case {
        TextAlign align;
        TextVAlign valign;
        float x, y;
    };
    // Horizontal and vertical alignment are paired, so three draws cover three values of each, not
    // every combination. The first anchor is the exact centre of the 320 by 80 target; the others
    // lie near its edges with the text growing inwards.
    for (Case c : {Case{TextAlign::Center, TextVAlign::Middle, 160, 40}, Case{TextAlign::Right, TextVAlign::Bottom, 300, 70},
                   Case{TextAlign::Left, TextVAlign::Top, 5, 5}}) {
        SCOPED_TRACE(static_cast<int>(c.align));
        TextStyle style{28, Color(255, 200, 0), c.align, c.valign};
        SDL_FRect area{};
        LitBox lit = FindLit(DrawAndRead("Align me", c.x, c.y, style, &area));
        // Checked before the switch, since the edges mean nothing when no pixel is lit.
        ASSERT_GT(lit.count, 50);
        switch (c.align) {
            // Dividing by 2.0 keeps the half pixel: columns 100 and 221 give 160.5. The tolerance
            // of 4 allows for different blank margins at the two ends of the run.
            case TextAlign::Center: EXPECT_NEAR((lit.minX + lit.maxX) / 2.0, c.x, 4); break;
            case TextAlign::Right:
                // For the anchor at 300 the last lit column must be 295 to 301: not past the
                // anchor by more than a pixel, yet close enough to show that the run really ends
                // there.
                EXPECT_LE(lit.maxX, c.x + 1);
                EXPECT_GT(lit.maxX, c.x - 6);
                break;
            case TextAlign::Left:
                EXPECT_GE(lit.minX, c.x - 1);
                EXPECT_LT(lit.minX, c.x + 6);
                break;
        }
        switch (c.valign) {
            // The returned area is measured here, not the ink: a descender as in "g" makes the lit
            // rows uneven around the middle of the line.
            case TextVAlign::Middle: EXPECT_NEAR(area.y + area.h / 2, c.y, 1); break;
            case TextVAlign::Bottom: EXPECT_LE(lit.maxY, c.y + 1); break;
            default: EXPECT_GE(lit.minY, c.y - 1); break;
        }
    }
}

TEST_P(TextDrawing, ColourAndAlphaOfTheStyleReachThePixels) {
    Image img = DrawAndRead("IIIIII", 10, 10, TextStyle{40, Color(0, 255, 0)});
    int green = 0, other = 0;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) {
            Color c = img.At(x, y);
            // Only strongly green pixels are judged, so the darker blended glyph edges are left
            // out. The conditional picks which counter to increment; any noticeable red or blue
            // lands in other, which must stay 0.
            if (c.g > 200) (c.r < 40 && c.b < 40 ? green : other)++;
        }
    EXPECT_GT(green, 50);
    EXPECT_EQ(other, 0);

    // White at alpha 100 over black should give about 255 * 100 / 255 = 100. Ignoring alpha would
    // give 255 and applying it twice about 39, so the bounds 60 and 130 catch both. Red alone is
    // enough because the text is white.
    Image faint = DrawAndRead("IIIIII", 10, 10, TextStyle{40, Color(255, 255, 255, 100)});
    int maxLevel = 0;
    for (int y = 0; y < faint.Height(); ++y)
        for (int x = 0; x < faint.Width(); ++x) maxLevel = std::max<int>(maxLevel, faint.At(x, y).r);
    EXPECT_GT(maxLevel, 60);
    EXPECT_LT(maxLevel, 130) << "alpha 100 over black";
}

TEST_P(TextDrawing, MultipleLinesStackByLineHeight) {
    SDL_FRect area{};
    LitBox two = FindLit(DrawAndRead("one\ntwo", 10, 2, TextStyle{24, Color::White}, &area));
    TextMetrics m = text::Measure("one\ntwo", 24);
    EXPECT_EQ(m.lines, 2);
    // Drawing and Measure have to agree on the height, so a caller can lay out text before drawing
    // it.
    EXPECT_NEAR(area.h, m.height, 0.01);
    EXPECT_GT(two.maxY - two.minY, static_cast<int>(m.lineHeight)) << "second line below the first";
}

// The lambda gives each run a readable suffix, "Window" for Auto and "Surface" otherwise. The
// suffixes must be unique and made of characters that gtest accepts in test names.
INSTANTIATE_TEST_SUITE_P(Backends, TextDrawing, ::testing::Values(DisplayBackend::Auto, DisplayBackend::Surface),
                         [](const auto& info) { return info.param == DisplayBackend::Auto ? "Window" : "Surface"; });

TEST(TextMeasure, SizesFollowTextAndFontSize) {
    ASSERT_TRUE(text::FontAvailable());
    TextMetrics empty = text::Measure("", 24);
    // The empty string has no lines at all, unlike a trailing newline, which adds an empty one.
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.lines, 0);
    TextMetrics small = text::Measure("Garage", 20), big = text::Measure("Garage", 40);
    EXPECT_GT(small.width, 0);
    // Doubling the font size need not double the width exactly, as glyphs are fitted to whole
    // pixels; 1.75 to 2.25 is accepted.
    EXPECT_NEAR(big.width / small.width, 2.0, 0.25);
    EXPECT_GT(big.height, small.height);
    EXPECT_GT(text::Measure("Garage 车库", 20).width, small.width);
    TextMetrics lines = text::Measure("a\nlonger line\n", 20);
    EXPECT_EQ(lines.lines, 3) << "a trailing newline is an empty last line";
    // The width of several lines is that of the widest one, not their sum.
    EXPECT_EQ(lines.width, text::Measure("longer line", 20).width);
    // A size that cannot be drawn becomes 1 pixel. NaN has its own check because every ordered
    // comparison with it is false, so it can slip through a simple clamp.
    EXPECT_EQ(text::PixelSize(-5), 1);
    EXPECT_EQ(text::PixelSize(std::numeric_limits<float>::quiet_NaN()), 1);
}

TEST(TextRunCache, KeepsAtMostItsCapacityDroppingTheLeastRecentlyUsed) {
    DisplayOptions o;
    o.backend = DisplayBackend::Surface;
    o.width = 64, o.height = 64;
    auto display = Display::Open(o);
    ASSERT_NE(display, nullptr);
    TextCache& cache = display->GetRenderer().TextRuns();
    cache.Clear();
    // Room for two runs, so that a third key forces an eviction.
    cache.SetCapacity(2);
    auto a = cache.Get("alpha", 20, Color::White);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(cache.Get("alpha", 20, Color::White), a) << "hit";
    EXPECT_NE(cache.Get("alpha", 21, Color::White), a) << "size is part of the key";
    EXPECT_EQ(cache.Size(), 2u);
    cache.Get("alpha", 20, Color::White);            // alpha/20 most recent, alpha/21 least
    cache.Get("alpha", 20, Color(255, 0, 0));        // colour is part of the key: evicts alpha/21
    EXPECT_EQ(cache.Size(), 2u);
    // Taken after the eviction; the checks below count from here, so the earlier misses don't
    // matter.
    uint64_t misses = cache.Misses();
    EXPECT_EQ(cache.Get("alpha", 20, Color::White), a) << "kept: recently used";
    EXPECT_EQ(cache.Misses(), misses);
    cache.Get("alpha", 21, Color::White);
    EXPECT_EQ(cache.Misses(), misses + 1) << "alpha/21 was dropped";
    EXPECT_EQ(cache.Get("", 20, Color::White), nullptr);

    // Drawing the same text each frame renders it once.
    cache.Clear();
    cache.SetCapacity(256);
    Renderer& r = display->GetRenderer();
    for (int i = 0; i < 5; ++i) r.DrawText("frame text\nsecond", 0, 0, TextStyle{});
    EXPECT_EQ(cache.Size(), 2u);
    // One miss for alpha/21 and two for the lines of the frame text. Five draws look up ten lines
    // and render only the first two. The sum also shows that Clear keeps the miss counter running
    // and that the empty string adds no miss.
    EXPECT_EQ(cache.Misses(), misses + 1 + 2);
}

TEST(TextFont, AMissingFontIsReportedOnceAndTextBecomesEmpty) {
    // The font path is shared by the whole process, so a copy is kept and put back at the end;
    // otherwise later tests would find no font.
    std::string original = text::FontPath();
    EXPECT_EQ(original, text::kDefaultFontPath);
    LogCapture log;
    text::SetFontPath("/no/such/font.ttc");
    EXPECT_FALSE(text::FontAvailable());
    EXPECT_EQ(text::Measure("Garage", 24).width, 0);
    DisplayOptions o;
    o.backend = DisplayBackend::Surface;
    o.width = 32, o.height = 32;
    auto display = Display::Open(o);
    ASSERT_NE(display, nullptr);
    display->GetRenderer().DrawText("Garage", 0, 0, TextStyle{});
    // Asking for availability, measuring and drawing all met the missing font, yet the message
    // appears once.
    EXPECT_EQ(log.Count("Text: font file not found: /no/such/font.ttc (install fonts-wqy-microhei or set the font path)"), 1u);
    text::SetFontPath(original);
    EXPECT_TRUE(text::FontAvailable()) << "a new path is tried again";
}

}  // namespace
