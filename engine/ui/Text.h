#pragma once
// Interface text: glyphs from the one font (Chinese and Latin) packed into a glyph atlas, word wrap
// (between words, and between any two CJK characters), nine alignments, auto-size, preferred sizes
// for layout, an optional outline, an optional soft glow, tabular digits, and rich-text tags:
//   <sprite=N>  <sprite=N color=#RRGGBBAA>   an inline icon of the rich-text icon sheet, one line
//                                           high (N: the icon number, see RichTextIcons)
//   <size=N%>...</size>  <size=N>...</size> a relative or absolute size
//   <color=#RRGGBB[AA]>...</color>          <color=white|black|red|green|blue|yellow> too
//   <b>, <i> are accepted and ignored.
// An unknown or malformed tag is shown as written.
#include "engine/ui/Graphic.h"

#include <SDL2/SDL_ttf.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine::render {
class Material;
}

namespace engine::ui {

#define ROVER_UI_TEXT_ANCHOR(X)                                                                            \
    X(UpperLeft, 0) X(UpperCenter, 1) X(UpperRight, 2) X(MiddleLeft, 3) X(MiddleCenter, 4) X(MiddleRight, 5) \
    X(LowerLeft, 6) X(LowerCenter, 7) X(LowerRight, 8)
ROVER_NAMED_ENUM(TextAnchor, int, ROVER_UI_TEXT_ANCHOR)

// The material of rich-text icons, shared by name among every text that names it: its float
// "_IsGrayscale" (0 or 1) draws their icons grey. In content a text names it ("spriteMaterial").
struct IconMaterial {
    float _IsGrayscale = 0;
    bool Grey() const { return _IsGrayscale >= 0.5f; }
    // The one material of that name (made on first use; lives as long as the program).
    static IconMaterial* Shared(std::string_view name);
};

// The icon numbers of the rich-text icon sheet and their sprites.
struct RichTextIcons {
    // "<Sheet>/<name>" of icon n; empty when there is none.
    static std::string SpriteName(int n);
    static void SetSpriteName(int n, std::string sprite);
    static void ResetDefaults();
};

// One glyph page set per pixel size.
class GlyphAtlas {
public:
    struct Glyph {
        int page = -1;          // -1: nothing to draw (space, missing)
        SDL_Rect rect{};        // in the page
        int offX = 0, offTop = 0;  // bitmap offset from the pen and from the line top (ascent above the baseline)
        int advance = 0;
    };
    static GlyphAtlas& Instance();
    // The glyph at that pixel size (rasterised into a page on first use).
    const Glyph& Get(uint32_t codepoint, int pixelSize);
    // Line metrics at that pixel size: ascent, descent (negative), line skip.
    struct Metrics { int ascent = 0, descent = 0, lineSkip = 0; };
    Metrics LineMetrics(int pixelSize);
    // The page's texture, uploaded when new glyphs were added; nullptr under the null renderer.
    SDL_Texture* PageTexture(int page);
    // The page's pixels (white, coverage in alpha); null for no such page.
    const ::engine::Image* PagePixels(int page) const;
    int PageSize() const { return kPage; }
    size_t GlyphCount() const { return _glyphs.size(); }
    // Drops every page (the renderer changed, tests).
    void Clear();

private:
    static constexpr int kPage = 1024;
    struct Page {
        ::engine::Image pixels;
        std::shared_ptr<Texture> texture;
        bool dirty = false;
        int x = 1, y = 1, rowHeight = 0;
    };
    bool Place(int w, int h, int& page, SDL_Rect& at);
    std::unordered_map<uint64_t, Glyph> _glyphs;
    std::unordered_map<int, Metrics> _metrics;
    std::vector<Page> _pages;
};

// The laid-out form of a text: glyph quads relative to the top-left of the layout box (y down),
// in canvas units.
struct TextLayout {
    struct Item {
        float x = 0, y = 0, w = 0, h = 0;  // box, y down from the top
        SDL_Rect uv{};                     // glyph rect in its page
        int page = -1;                     // glyph page; -1 with a sprite
        const Sprite* sprite = nullptr;
        ColorF color{1, 1, 1, 1};
        bool hasColor = false;  // a <color> or sprite colour overrides the text colour
        int line = 0;
    };
    std::vector<Item> items;
    std::vector<float> lineWidths;
    float width = 0, height = 0;  // of all lines
    float fontSize = 0;           // the size used (auto-size picks one)
    bool overflowed = false;      // the text did not fit the height given
};

struct TextSettings {
    float fontSize = 24;
    float scale = 1;  // screen pixels per canvas unit: glyphs are rasterised at fontSize × scale
    float wrapWidth = -1;  // < 0: no wrapping
    float lineSpacing = 1;
    bool richText = true;
    bool monospaceDigits = false;
};

// Lays text out (parses tags when rich text is on).
TextLayout LayoutText(std::string_view utf8, const TextSettings& settings);

class Text : public Graphic, public ILayoutElement {
public:
    std::string text;
    float fontSize = 28;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wordWrap = true;
    bool richText = true;
    float lineSpacing = 1;
    bool autoSize = false;  // shrink from fontSize down to minSize until it fits the rect
    float minSize = 10;
    bool monospaceDigits = false;
    ColorF outlineColor{0, 0, 0, 0};
    float outlineWidth = 0;
    // A soft halo under the letters: their shapes blurred over glowSize canvas units (0: none),
    // in glowColor (alpha 0: the outline colour), its coverage multiplied by glowStrength. The
    // blurred picture is made once per laid-out text and size; colour changes cost nothing.
    ColorF glowColor{0, 0, 0, 0};
    float glowSize = 0;
    float glowStrength = 2;
    // The font's material (nullptr: none): its colour "_GlowColor", once set, colours the glow in
    // place of glowColor, so every text sharing the material glows alike.
    std::shared_ptr<render::Material> fontMaterial;
    static constexpr const char* GLOW_COLOR = "_GlowColor";
    // The glow's colour before the text's alpha: the material's, else glowColor, else the outline's.
    ColorF GlowColor() const;
    // The material of its inline icons (nullptr: none; content: "spriteMaterial" by name).
    IconMaterial* spriteMaterial = nullptr;

    static void DeclareFields(Fields<Text>& f);

    void SetText(std::string value);
    // Unwrapped width and the height wrapped at the current width, in canvas units.
    float PreferredWidth();
    float PreferredHeight();
    float PreferredSize(Axis a) override { return a == Axis::Horizontal ? PreferredWidth() : PreferredHeight(); }
    float MinSize(Axis) override { return 0; }
    // The layout for the current rect (cached until text, size or width change).
    const TextLayout& Layout();

    void Populate(MeshSink& sink, const engine::ui::Rect& rect, const Affine& world, const ColorF& tint) override;

    // Pixels of the current glow picture (white, halo in alpha); null before the first draw with
    // a glow or without a renderer.
    const ::engine::Image* GlowPixels() const { return _glow.pixels.Empty() ? nullptr : &_glow.pixels; }
    // How many times the glow picture was made (for tests and benchmarks).
    int GlowBuilds() const { return _glow.builds; }

private:
    const TextLayout& LayoutFor(float width, float height, bool forPreferred);
    void PopulateGlow(MeshSink& sink, const TextLayout& l, const engine::ui::Rect& rect, const Affine& world, float top,
                      float hAlign, const ColorF& base);
    float CanvasScale() const;
    struct Cache {
        std::string text;
        float width = -2, height = -2, size = 0, scale = 0;
        bool wrap = false, rich = false, autoSize = false, mono = false;
        float spacing = 0, minSize = 0;
        TextLayout layout;
        bool valid = false;
    };
    Cache _cache, _preferred;
    uint64_t _layoutGeneration = 0;  // counts new layouts of _cache
    struct Glow {
        uint64_t generation = 0;
        int radius = -1;
        float strength = 0, hAlign = -1;
        int pad = 0;
        ::engine::Image pixels;
        std::shared_ptr<Texture> texture;
        int builds = 0;
    };
    Glow _glow;
};

// UTF-8 to code points (bad bytes become U+FFFD).
std::u32string DecodeUtf8(std::string_view s);

}  // namespace engine::ui

namespace engine {
// A shared icon material in content: its name ("" or null: none).
template <>
struct FieldCodec<ui::IconMaterial*> {
    static bool Read(ui::IconMaterial*& v, const nlohmann::json& j, FieldReader& r);
    static void Copy(ui::IconMaterial* const& src, ui::IconMaterial*& dst, const FieldRemap&) { dst = src; }
};
}  // namespace engine
