/*
 * Turns UTF-8 strings with inline tags into positioned glyph and icon quads for a MeshSink.
 * LayoutText decodes and parses the string into atoms, measures them through the shared
 * GlyphAtlas, breaks lines and places items; Text caches that result and Populate turns it into
 * halo, outline and letter quads. Glyphs are rasterised at screen resolution (canvas size times
 * canvas scale) and divided back, so layouts are in canvas units with y growing down from the top
 * of the text. Atlas pages collect pixels on the CPU and reach the renderer when a quad first asks
 * for the page's texture.
 */
#include "engine/ui/Text.h"

#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/window/Display.h"
#include "engine/window/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>

namespace engine::ui {

// ---- UTF-8

std::u32string DecodeUtf8(std::string_view s) {
    // The byte count is an upper limit for the number of code points, so one reservation is
    // enough.
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        auto c = uint8_t(s[i]);
        // The lead byte's top bits give the sequence length; a stray continuation byte (10xxxxxx)
        // matches none of them and yields 0.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A bad lead byte or a sequence cut off by the end of the string becomes one U+FFFD. The
        // length test must come before the loop below, which reads s[i + k] unchecked.
        if (n == 0 || i + n > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k < n; ++k) {
            auto cc = uint8_t(s[i + k]);
            if ((cc >> 6) != 2) { ok = false; break; }
            // Each continuation byte adds six bits: E2 82 AC starts at 2, becomes 0x82, then
            // 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Only the lead byte is consumed, so a valid character after it survives: C3 41
            // decodes to U+FFFD and then 'A'.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += n;
    }
    return out;
}

// ---- icons

namespace {
std::map<int, std::string>& IconTable() {
    static std::map<int, std::string> t;
    return t;
}
}  // namespace

// Replaces the whole table, so names given earlier through SetSpriteName are dropped. Number 6 has
// no entry.
void RichTextIcons::ResetDefaults() {
    auto& t = IconTable();
    t = {{0, "RichIcons/coins"},   {1, "RichIcons/crystals"}, {2, "RichIcons/part"},     {3, "RichIcons/candy"},
         {4, "RichIcons/bell"},    {5, "RichIcons/keycards"}, {7, "RichIcons/card_epic"}, {8, "RichIcons/card_rare"}};
}
// An unknown number gives an empty string; LayoutText then draws nothing for the icon but still
// leaves room for it.
std::string RichTextIcons::SpriteName(int n) {
    if (IconTable().empty()) ResetDefaults();
    auto it = IconTable().find(n);
    return it == IconTable().end() ? std::string() : it->second;
}
void RichTextIcons::SetSpriteName(int n, std::string sprite) {
    // The defaults go in before the override. Otherwise the table would no longer be empty and the
    // other default icons would never be filled in.
    if (IconTable().empty()) ResetDefaults();
    IconTable()[n] = std::move(sprite);
}

// ---- glyph atlas

GlyphAtlas& GlyphAtlas::Instance() {
    static GlyphAtlas a;
    return a;
}

// Glyphs hold indices into _pages, so the two must be emptied together. References returned by Get
// end here too.
void GlyphAtlas::Clear() {
    _glyphs.clear();
    _metrics.clear();
    _pages.clear();
}

// Results are cached per pixel size, including the default Metrics stored when no font is
// available; those stay until Clear.
GlyphAtlas::Metrics GlyphAtlas::LineMetrics(int px) {
    if (auto it = _metrics.find(px); it != _metrics.end()) return it->second;
    Metrics m;
    if (TTF_Font* f = text::Font(px)) m = {TTF_FontAscent(f), TTF_FontDescent(f), TTF_FontLineSkip(f)};
    _metrics[px] = m;
    return m;
}

// Packs glyphs in rows, left to right and top to bottom, one pixel apart so that neighbours do not
// bleed into each other. Only the last page is tried, then a fresh one. It fails up front for a
// glyph that cannot fit a page with its margins.
bool GlyphAtlas::Place(int w, int h, int& page, SDL_Rect& at) {
    if (w + 2 > kPage || h + 2 > kPage) return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (_pages.empty() || attempt == 1) {
            Page p;
            p.pixels = ::engine::Image(kPage, kPage);
            _pages.push_back(std::move(p));
        }
        Page& p = _pages.back();
        // The row is full: the next one starts one pixel below the tallest glyph of this row.
        if (p.x + w + 1 > kPage) p.x = 1, p.y += p.rowHeight + 1, p.rowHeight = 0;
        // The page is full, so the second attempt appends a new one. Whatever room is left here is
        // not used again.
        if (p.y + h + 1 > kPage) continue;
        at = {p.x, p.y, w, h};
        p.x += w + 1;
        p.rowHeight = std::max(p.rowHeight, h);
        page = int(_pages.size()) - 1;
        return true;
    }
    return false;
}

const GlyphAtlas::Glyph& GlyphAtlas::Get(uint32_t cp, int px) {
    // Pixel size in the upper half, code point in the lower: 'A' at 32 pixels is 0x2000000041. The
    // key is taken before cp may be swapped for a fallback, so a character the font lacks is
    // cached under its own code and looked up only once.
    uint64_t key = (uint64_t(px) << 32) | cp;
    if (auto it = _glyphs.find(key); it != _glyphs.end()) return it->second;
    Glyph g;
    TTF_Font* f = text::Font(px);
    if (f) {
        // Missing characters show as U+FFFD, or as '?' if the font lacks that too. A space is left
        // alone because only its advance matters.
        if (!TTF_GlyphIsProvided32(f, cp) && cp != ' ') cp = TTF_GlyphIsProvided32(f, 0xFFFD) ? 0xFFFD : '?';
        int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
        if (TTF_GlyphMetrics32(f, cp, &minx, &maxx, &miny, &maxy, &adv) == 0) g.advance = adv;
        if (cp != ' ' && cp != '\t') {
            SDL_Surface* s = TTF_RenderGlyph32_Blended(f, cp, SDL_Color{255, 255, 255, 255});
            // RGBA32 means bytes in the order R, G, B, A on either endianness, which is why alpha
            // is read at offset 3 below.
            SDL_Surface* c = s ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
            if (s) SDL_FreeSurface(s);
            if (c) {
                // The box starts inside out, so a surface without a single covered pixel fails the
                // x1 >= x0 test and takes no atlas room.
                int x0 = c->w, y0 = c->h, x1 = -1, y1 = -1;
                SDL_LockSurface(c);
                for (int y = 0; y < c->h; ++y) {
                    auto* row = static_cast<uint8_t*>(c->pixels) + y * c->pitch;
                    for (int x = 0; x < c->w; ++x)
                        if (row[x * 4 + 3]) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
                if (x1 >= x0) {
                    int w = x1 - x0 + 1, h = y1 - y0 + 1;
                    SDL_Rect at;
                    int page;
                    if (Place(w, h, page, at)) {
                        Page& p = _pages[size_t(page)];
                        for (int y = 0; y < h; ++y) {
                            auto* row = static_cast<uint8_t*>(c->pixels) + (y0 + y) * c->pitch;
                            for (int x = 0; x < w; ++x) {
                                uint8_t a = row[(x0 + x) * 4 + 3];
                                // White pixels with the coverage in alpha let one stored glyph be
                                // tinted to whatever colour a quad carries.
                                p.pixels.Set(at.x + x, at.y + y, {255, 255, 255, a});
                            }
                        }
                        // The upload waits until PageTexture is asked for this page, so many new
                        // glyphs can share one update.
                        p.dirty = true;
                        g.page = page;
                        g.rect = at;
                        // The rendered surface begins at the pen, or left of it when the glyph has
                        // a negative bearing. With minx -2 and x0 0 the offset is -2; with minx 3
                        // and x0 3 it is 3.
                        g.offX = std::min(0, minx) + x0;
                        // Measured from the top of the surface, which LayoutText places one ascent
                        // above the baseline.
                        g.offTop = y0;
                    }
                }
                SDL_UnlockSurface(c);
                SDL_FreeSurface(c);
            }
        }
    }
    return _glyphs.emplace(key, g).first->second;
}

const ::engine::Image* GlyphAtlas::PagePixels(int page) const {
    return page >= 0 && page < int(_pages.size()) ? &_pages[size_t(page)].pixels : nullptr;
}

// Returns nullptr for an unknown page, without a renderer and under the null renderer. Otherwise
// it brings the page's texture up to date first, so callers should fetch it when drawing rather
// than keep it.
SDL_Texture* GlyphAtlas::PageTexture(int page) {
    if (page < 0 || page >= int(_pages.size())) return nullptr;
    Renderer* current = render::RenderSystem::CurrentRenderer();
    if (!current)
        if (auto* d = Display::Current()) current = &d->GetRenderer();
    if (!current || current->IsNull()) return nullptr;
    Renderer& r = *current;
    Page& p = _pages[size_t(page)];
    if (!p.texture || !p.texture->Sdl()) {  // first use, or its renderer has ended: upload again
        p.texture = r.CreateTexture(p.pixels, "glyphs");
        if (p.texture) r.KeepPixels(*p.texture, p.pixels);
        // The new texture was made from the current pixels, so nothing is pending. If creation
        // failed, the missing texture itself makes the next call try again.
        p.dirty = false;
    } else if (p.dirty && p.texture->Sdl()) {
        r.UpdateTexture(*p.texture, p.pixels);
        p.dirty = false;
    }
    return p.texture ? p.texture->Sdl() : nullptr;
}

// ---- rich text

namespace {

// One unit of layout: an icon when sprite is 0 or more, otherwise the character cp. The colour
// counts only when hasColor is set; without it the component's own colour applies.
struct Atom {
    char32_t cp = 0;
    float size = 0;  // font size in canvas units
    int sprite = -1;
    ColorF color;
    bool hasColor = false;
};

// Accepts the lower-case names below, #RRGGBB and #RRGGBBAA, optionally in quotes. Anything else
// gives nullopt, which makes Parse keep the tag as visible text.
std::optional<ColorF> ParseColor(std::string_view v) {
    if (!v.empty() && (v.front() == '"' || v.front() == '\'') && v.size() >= 2) v = v.substr(1, v.size() - 2);
    static const std::pair<std::string_view, uint32_t> names[] = {
        {"white", 0xFFFFFF}, {"black", 0x000000}, {"red", 0xFF0000}, {"green", 0x00FF00},
        {"blue", 0x0000FF},  {"yellow", 0xFFFF00}, {"orange", 0xFFA500}, {"grey", 0x808080}};
    for (auto& [n, rgb] : names)
        if (v == n) return ColorF::Hex(rgb);
    if (v.size() != 7 && v.size() != 9) return std::nullopt;
    if (v[0] != '#') return std::nullopt;
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(v.data() + 1, v.data() + v.size(), value, 16);
    // The parse must reach the end of the string: "#12G456" stops at the G and is refused.
    if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
    if (v.size() == 7) return ColorF::Hex(value);
    // With eight digits the last two are alpha: #FF800080 gives colour 0xFF8000 and alpha 128/255,
    // about 0.5.
    ColorF c = ColorF::Hex(value >> 8);
    c.a = float(value & 0xFF) / 255.f;
    return c;
}

std::optional<float> ParseNumber(std::string_view v) {
    float f = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), f);
    if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
    return f;
}

// Flattens text and tags into atoms, keeping open sizes and colours on two stacks. The size stack
// always holds baseSize at the bottom, so sizes.back() is valid; an empty colour stack means no
// colour tag is open. Tags that are not understood stay in the output as ordinary characters.
std::vector<Atom> Parse(const std::u32string& s, float baseSize, bool rich) {
    std::vector<Atom> out;
    out.reserve(s.size());
    std::vector<float> sizes{baseSize};
    std::vector<ColorF> colors;
    for (size_t i = 0; i < s.size(); ++i) {
        if (rich && s[i] == '<') {
            size_t close = s.find('>', i);
            // A '<' whose '>' is missing or 64 or more characters away is plain text, which also
            // limits the work spent per '<'.
            if (close != std::u32string::npos && close - i < 64) {
                std::string tag;
                bool ascii = true;
                for (size_t k = i + 1; k < close; ++k) {
                    if (s[k] > 127) { ascii = false; break; }
                    tag.push_back(char(s[k]));
                }
                bool handled = false;
                if (ascii) {
                    std::string_view t = tag;
                    // Bold and italic tags are swallowed without changing the style, so they do
                    // not show up as text.
                    if (t == "b" || t == "/b" || t == "i" || t == "/i") {
                        handled = true;
                    } else if (t == "/size") {
                        if (sizes.size() > 1) sizes.pop_back();
                        handled = true;
                    } else if (t == "/color") {
                        if (!colors.empty()) colors.pop_back();
                        handled = true;
                    } else if (t.starts_with("size=")) {
                        auto v = t.substr(5);
                        bool percent = v.ends_with('%');
                        if (percent) v.remove_suffix(1);
                        if (auto n = ParseNumber(v); n && *n > 0) {
                            // Percentages refer to the base size, not the enclosing tag: with base
                            // 40, <size=50%> inside <size=80> gives 20.
                            sizes.push_back(percent ? baseSize * *n / 100.f : *n);
                            handled = true;
                        }
                    } else if (t.starts_with("color=")) {
                        if (auto c = ParseColor(t.substr(6))) {
                            colors.push_back(*c);
                            handled = true;
                        }
                    } else if (t.starts_with("sprite=")) {
                        auto rest = t.substr(7);
                        auto space = rest.find(' ');
                        // Without a space, substr takes the whole rest. "3 color=#FF0000" splits
                        // into the number "3" and the attribute behind it.
                        auto number = rest.substr(0, space);
                        int n = -1;
                        auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
                        if (ec == std::errc() && end == number.data() + number.size()) {
                            Atom a;
                            a.sprite = n;
                            a.size = sizes.back();
                            bool ok = true;
                            // An icon takes only the colour written in its own tag, not that of an
                            // enclosing colour tag. An attribute that cannot be read turns the
                            // whole tag back into text.
                            if (space != std::string_view::npos) {
                                auto attr = rest.substr(space + 1);
                                if (attr.starts_with("color=")) {
                                    if (auto c = ParseColor(attr.substr(6))) a.color = *c, a.hasColor = true;
                                    else ok = false;
                                } else {
                                    ok = false;
                                }
                            }
                            if (ok) {
                                out.push_back(a);
                                handled = true;
                            }
                        }
                    }
                }
                if (handled) {
                    // Moves to the '>', and the loop's ++i steps past it.
                    i = close;
                    continue;
                }
            }
        }
        // A '<' that opened no known tag also lands here; the rest of that tag follows character
        // by character.
        Atom a;
        a.cp = s[i];
        a.size = sizes.back();
        if (!colors.empty()) a.color = colors.back(), a.hasColor = true;
        out.push_back(a);
    }
    return out;
}

// Characters around which a line may break without a space. Hangul syllables (U+AC00 onwards) lie
// outside these ranges, so they break at spaces.
bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x3000 && c <= 0x303F);
}
// Closing punctuation that must not start a line.
bool NoLineStart(char32_t c) {
    return c == 0x3002 || c == 0xFF0C || c == 0x3001 || c == 0xFF01 || c == 0xFF1F || c == 0xFF1A || c == 0xFF1B ||
           c == ',' || c == '.' || c == '!' || c == '?' || c == ':' || c == ';' || c == ')' || c == 0xFF09;
}

}  // namespace

// Works in passes over the same atom indices: measure, break into lines, then place. Items get
// their offset from the left edge of their own line; horizontal alignment is added later from
// lineWidths.
TextLayout LayoutText(std::string_view utf8, const TextSettings& st) {
    TextLayout out;
    out.fontSize = st.fontSize;
    // Everything measured in pixels is divided by the scale, so zero or nearly zero falls back to
    // 1.
    const float scale = st.scale > 1e-4f ? st.scale : 1.f;
    auto atoms = Parse(DecodeUtf8(utf8), st.fontSize, st.richText);
    auto& atlas = GlyphAtlas::Instance();

    // Measurements for the atom at the same index. An icon has no glyph, and a newline has neither
    // glyph nor advance.
    struct Placed {
        float advance = 0;
        int px = 0;
        const GlyphAtlas::Glyph* glyph = nullptr;
        const Sprite* sprite = nullptr;
        float spriteW = 0, spriteH = 0;
    };
    std::vector<Placed> placed(atoms.size());
    // Keyed by pixel size, because size tags can put digits of several sizes into one text.
    std::map<int, float> digitAdvance;
    for (size_t i = 0; i < atoms.size(); ++i) {
        const Atom& a = atoms[i];
        Placed& p = placed[i];
        p.px = text::PixelSize(a.size * scale);
        if (a.sprite >= 0) {
            std::string name = RichTextIcons::SpriteName(a.sprite);
            // An unknown icon keeps a null sprite and is measured as a square, so the text around
            // it still leaves a gap.
            p.sprite = name.empty() ? nullptr : Sprites::Find(name);
            auto m = atlas.LineMetrics(p.px);
            p.spriteH = float(m.ascent) / scale;
            if (p.spriteH <= 0) p.spriteH = a.size * 0.8f;
            float aspect = p.sprite && p.sprite->region.h > 0 ? float(p.sprite->region.w) / float(p.sprite->region.h) : 1.f;
            p.spriteW = p.spriteH * aspect;
            // A small gap follows the icon: 4 units at font size 50.
            p.advance = p.spriteW + a.size * 0.08f;
            continue;
        }
        if (a.cp == '\n') continue;
        // This pointer is kept while later Get calls add more glyphs, so the atlas must store them
        // where inserting does not move existing ones.
        p.glyph = &atlas.Get(a.cp == '\t' ? U' ' : a.cp, p.px);
        p.advance = float(p.glyph->advance) / scale;
        if (a.cp == '\t') p.advance *= 4;
        if (st.monospaceDigits && a.cp >= '0' && a.cp <= '9') {
            auto it = digitAdvance.find(p.px);
            if (it == digitAdvance.end()) {
                int widest = 0;
                // Every digit gets the advance of the widest one, so a changing number does not
                // make the text around it jump.
                for (char32_t d = '0'; d <= '9'; ++d) widest = std::max(widest, atlas.Get(d, p.px).advance);
                it = digitAdvance.emplace(p.px, float(widest) / scale).first;
            }
            p.advance = it->second;
        }
    }

    // line breaking: [begin, end) ranges
    std::vector<std::pair<size_t, size_t>> lines;
    // A negative width means no wrapping; zero still wraps, with at least one atom per line.
    const bool wrap = st.wrapWidth >= 0;
    size_t lineStart = 0;
    float x = 0;
    size_t lastBreak = SIZE_MAX;  // index where the next line would start
    for (size_t i = 0; i < atoms.size(); ++i) {
        const Atom& a = atoms[i];
        if (a.cp == '\n' && a.sprite < 0) {
            // The newline itself belongs to no line. Text ending in one therefore gets a last,
            // empty line.
            lines.emplace_back(lineStart, i);
            lineStart = i + 1, x = 0, lastBreak = SIZE_MAX;
            continue;
        }
        bool isSpace = a.sprite < 0 && (a.cp == ' ' || a.cp == '\t');
        // A break is allowed before or after a CJK character, but not in front of closing
        // punctuation, which stays with the character before it.
        if (i > lineStart && a.sprite < 0 && !isSpace && !NoLineStart(a.cp) &&
            (IsCjk(a.cp) || (atoms[i - 1].sprite < 0 && IsCjk(atoms[i - 1].cp))))
            lastBreak = i;
        // Spaces never cause a wrap; they may hang past the edge. The small tolerance absorbs
        // rounding when a text gets exactly its measured width. Requiring i > lineStart leaves at
        // least one atom on each line, even if the width is smaller than a glyph.
        if (wrap && !isSpace && x + placed[i].advance > st.wrapWidth + 0.01f && i > lineStart) {
            // Without a break spot the word is split right here. Example with width 50 and 10 per
            // character: in "abc defg" the 'e' would reach 60, the last break is index 4, so "abc
            // " ends the line and 'd' moves down with 'e'.
            size_t at = lastBreak != SIZE_MAX && lastBreak > lineStart ? lastBreak : i;
            lines.emplace_back(lineStart, at);
            lineStart = at;
            while (lineStart < atoms.size() && atoms[lineStart].sprite < 0 && atoms[lineStart].cp == ' ') ++lineStart;
            x = 0;
            // Atoms between the break and i have moved to the new line, so their advances are
            // counted again; in the example x becomes 10 for the 'd'.
            for (size_t k = lineStart; k < i; ++k) x += placed[k].advance;
            lastBreak = SIZE_MAX;
            if (lineStart > i) {  // the spaces ran up to here
                i = lineStart - 1;
                continue;
            }
        }
        x += placed[i].advance;
        if (isSpace) lastBreak = i + 1;
    }
    // The last line is added even when empty, so an empty text still has the height of one line.
    lines.emplace_back(lineStart, atoms.size());

    auto baseMetrics = atlas.LineMetrics(text::PixelSize(st.fontSize * scale));
    float y = 0;
    for (size_t li = 0; li < lines.size(); ++li) {
        auto [b, e] = lines[li];
        // The base font sets the least line height, so empty lines and lines of smaller text do
        // not collapse. Larger atoms can only raise it.
        float ascent = float(baseMetrics.ascent) / scale, skip = float(baseMetrics.lineSkip) / scale;
        for (size_t i = b; i < e; ++i) {
            auto m = atlas.LineMetrics(placed[i].px);
            ascent = std::max(ascent, float(m.ascent) / scale);
            skip = std::max(skip, float(m.lineSkip) / scale);
        }
        // Without usable font metrics the line is 1.2 times the font size, with the baseline one
        // font size down.
        if (skip <= 0) skip = st.fontSize * 1.2f, ascent = st.fontSize;
        float baseline = y + ascent;
        float pen = 0, width = 0;
        for (size_t i = b; i < e; ++i) {
            const Atom& a = atoms[i];
            const Placed& p = placed[i];
            if (p.sprite || a.sprite >= 0) {
                TextLayout::Item it;
                it.sprite = p.sprite;
                it.x = pen, it.w = p.spriteW, it.h = p.spriteH;
                // Icons dip 12% of their height below the baseline: one 20 units high starts 17.6
                // above it and ends 2.4 below.
                it.y = baseline - p.spriteH * 0.88f;
                it.color = a.hasColor ? a.color : ColorF{1, 1, 1, 1};
                it.hasColor = true;  // icons keep their own colours unless a colour is given
                it.line = int(li);
                // A missing icon yields no item, but the pen still moves on below.
                if (p.sprite) out.items.push_back(it);
            } else if (p.glyph && p.glyph->page >= 0) {
                auto m = atlas.LineMetrics(p.px);
                TextLayout::Item it;
                float gx = pen + float(p.glyph->offX) / scale;
                if (st.monospaceDigits && a.cp >= '0' && a.cp <= '9')
                    gx += (p.advance - float(p.glyph->advance) / scale) * 0.5f;
                it.x = gx;
                // Uses the ascent of the glyph's own size, so mixed sizes share one baseline. At
                // scale 1, baseline 30, ascent 24 and offTop 6 put the top at 12.
                it.y = baseline - float(m.ascent) / scale + float(p.glyph->offTop) / scale;
                it.w = float(p.glyph->rect.w) / scale, it.h = float(p.glyph->rect.h) / scale;
                it.uv = p.glyph->rect;
                it.page = p.glyph->page;
                it.color = a.color;
                it.hasColor = a.hasColor;
                it.line = int(li);
                out.items.push_back(it);
            }
            pen += p.advance;
            bool space = a.sprite < 0 && (a.cp == ' ' || a.cp == '\t');
            // Trailing spaces are left out of the width, so they do not push centred or
            // right-aligned lines aside.
            if (!space) width = pen;
        }
        out.lineWidths.push_back(width);
        out.width = std::max(out.width, width);
        // Line spacing applies between lines, not after the last: two lines of 30 with spacing 1.5
        // are 45 + 30 = 75 high.
        y += li + 1 < lines.size() ? skip * st.lineSpacing : skip;
    }
    out.height = y;
    return out;
}

// ---- Text

IconMaterial* IconMaterial::Shared(std::string_view name) {
    // One instance per name, kept until the program ends. The map owns them through unique_ptr, so
    // returned pointers stay valid as more names are added; std::less<> allows the search without
    // building a string.
    static std::map<std::string, std::unique_ptr<IconMaterial>, std::less<>> all;
    auto it = all.find(name);
    if (it == all.end()) it = all.emplace(std::string(name), std::make_unique<IconMaterial>()).first;
    return it->second.get();
}

void Text::DeclareFields(Fields<Text>& f) {
    f.Include<Graphic>()
        .Add("text", &Text::text)
        .Add("fontSize", &Text::fontSize)
        .Add("alignment", &Text::alignment)
        .Add("wordWrap", &Text::wordWrap)
        .Add("richText", &Text::richText)
        .Add("lineSpacing", &Text::lineSpacing)
        .Add("autoSize", &Text::autoSize)
        .Add("minSize", &Text::minSize)
        .Add("monospaceDigits", &Text::monospaceDigits)
        .Add("outlineColor", &Text::outlineColor)
        .Add("outlineWidth", &Text::outlineWidth)
        .Add("glowColor", &Text::glowColor)
        .Add("glowSize", &Text::glowSize)
        .Add("glowStrength", &Text::glowStrength)
        .Add("spriteMaterial", &Text::spriteMaterial);
}

// An unchanged value returns early and so triggers no layout rebuild. Assigning `text` directly
// would still be noticed by LayoutFor, but would not mark the surrounding layout.
void Text::SetText(std::string value) {
    if (value == text) return;
    text = std::move(value);
    if (auto* r = GetRectTransform()) LayoutRebuilder::MarkLayoutForRebuild(r);
}

float Text::CanvasScale() const {
    if (auto* r = GetRectTransform())
        if (auto* c = r->GetCanvas()) return c->ScaleFactor();
    return 1;
}

// Negative width or height means unbounded. Preferred-size queries have their own cache, so they
// do not evict the layout used for drawing. The returned reference points into that cache and its
// content changes with the next call that has other inputs.
const TextLayout& Text::LayoutFor(float width, float height, bool forPreferred) {
    Cache& c = forPreferred ? _preferred : _cache;
    float scale = CanvasScale();
    bool wrapNow = wordWrap && width >= 0;
    // Every input that shapes the layout must be compared here and stored at the end of the
    // method; a setting left out would show stale text. The component's colours are absent because
    // Populate applies them.
    if (c.valid && c.text == text && c.width == width && c.height == height && c.size == fontSize && c.scale == scale &&
        c.wrap == wrapNow && c.rich == richText && c.autoSize == autoSize && c.mono == monospaceDigits &&
        c.spacing == lineSpacing && c.minSize == minSize)
        return c.layout;
    TextSettings s;
    s.fontSize = fontSize;
    s.scale = scale;
    s.wrapWidth = wrapNow ? width : -1;
    s.lineSpacing = lineSpacing;
    s.richText = richText;
    s.monospaceDigits = monospaceDigits;
    c.layout = LayoutText(text, s);
    // Shrinks only, and not for preferred sizes, which therefore report the room needed at full
    // fontSize.
    if (autoSize && !forPreferred && height >= 0) {
        float size = fontSize;
        // The width test is skipped when wrapping, as the lines were already broken to that width.
        auto fits = [&](const TextLayout& l) { return l.height <= height + 0.5f && (wrapNow || width < 0 || l.width <= width + 0.5f); };
        while (!fits(c.layout) && size > minSize) {
            // Steps are 6% but at least one unit: 40 goes to 37.6, 10 goes to 9. Clamping to
            // minSize ends the loop. Absolute size tags do not shrink along; percentages do.
            size = std::max(minSize, size - std::max(1.f, size * 0.06f));
            s.fontSize = size;
            c.layout = LayoutText(text, s);
        }
    }
    c.layout.overflowed = height >= 0 && c.layout.height > height + 0.5f;
    // Tells PopulateGlow that its picture no longer matches the drawn layout.
    if (!forPreferred) ++_layoutGeneration;
    c.text = text, c.width = width, c.height = height, c.size = fontSize, c.scale = scale, c.wrap = wrapNow;
    c.rich = richText, c.autoSize = autoSize, c.mono = monospaceDigits, c.spacing = lineSpacing, c.minSize = minSize;
    c.valid = true;
    return c.layout;
}

const TextLayout& Text::Layout() {
    auto* r = GetRectTransform();
    engine::ui::Rect rect = r ? r->GetRect() : engine::ui::Rect{};
    return LayoutFor(rect.width, rect.height, false);
}

// A width of -1 also turns wrapping off, so this is the widest line between explicit newlines.
float Text::PreferredWidth() { return LayoutFor(-1, -1, true).width; }

// With word wrap the height depends on the current rect width, so the width has to be settled
// before asking.
float Text::PreferredHeight() {
    auto* r = GetRectTransform();
    float w = r ? r->GetRect().width : -1;
    return LayoutFor(wordWrap ? w : -1, -1, true).height;
}

void Text::Populate(MeshSink& sink, const engine::ui::Rect& rect, const Affine& world, const ColorF& tint) {
    if (text.empty()) return;
    const TextLayout& l = LayoutFor(rect.width, rect.height, false);
    int a = int(alignment);
    // The alignment value counts through a 3 by 3 grid row by row: 5 gives column 2 (1.0, right)
    // and row 1 (0.5, middle).
    float hAlign = float(a % 3) * 0.5f, vAlign = float(a / 3) * 0.5f;
    // Here y grows upwards. A 60 high text in a 100 high rect, aligned to the middle, starts 20
    // below the upper edge.
    float top = rect.yMax() - (rect.height - l.height) * vAlign;
    ColorF base = color * tint;
    // Draws all items once, shifted by dx and dy. A forced colour replaces the items' own and is
    // used for the outline copies.
    auto emit = [&](float dx, float dy, const ColorF* force) {
        auto& atlas = GlyphAtlas::Instance();
        for (const auto& it : l.items) {
            float lineW = it.line < int(l.lineWidths.size()) ? l.lineWidths[size_t(it.line)] : l.width;
            float x0 = rect.xMin() + (rect.width - lineW) * hAlign + it.x + dx;
            float y1 = top - it.y + dy;
            float x1 = x0 + it.w, y0 = y1 - it.h;
            // A colour from a tag replaces the component's colour and tint, but still takes over
            // their alpha, so tagged parts fade with the rest.
            ColorF c = force ? *force : (it.hasColor ? it.color * ColorF{1, 1, 1, base.a} : base);
            if (force) c.a *= base.a;
            Color cc = ToColor(c);
            if (cc.a == 0) continue;
            // Corner order is bottom left, top left, top right, bottom right. The uv arrays follow
            // it, with the larger v at the bottom because page rows run downwards.
            Vector2 p[4] = {world.Apply({x0, y0}), world.Apply({x0, y1}), world.Apply({x1, y1}), world.Apply({x1, y0})};
            if (it.sprite) {
                if (force) continue;  // icons have no outline
                const Sprite& s = *it.sprite;
                float tw = s.texture ? float(s.texture->Width()) : float(s.region.w);
                float th = s.texture ? float(s.texture->Height()) : float(s.region.h);
                float u0 = s.region.x / tw, u1 = (s.region.x + s.region.w) / tw;
                float v0 = s.region.y / th, v1 = (s.region.y + s.region.h) / th;
                Vector2 uv[4] = {{u0, v1}, {u0, v0}, {u1, v0}, {u1, v1}};
                const bool grey = material == UiMaterial::Grey || (spriteMaterial && spriteMaterial->Grey());
                SDL_Texture* tex = grey ? Sprites::GreyTexture(s) : (s.texture ? s.texture->Sdl() : nullptr);
                sink.Quad(tex, p, uv, cc);
            } else {
                float ps = float(atlas.PageSize());
                float u0 = it.uv.x / ps, u1 = (it.uv.x + it.uv.w) / ps, v0 = it.uv.y / ps, v1 = (it.uv.y + it.uv.h) / ps;
                Vector2 uv[4] = {{u0, v1}, {u0, v0}, {u1, v0}, {u1, v1}};
                sink.Quad(atlas.PageTexture(it.page), p, uv, cc);
            }
        }
    };
    // Later quads cover earlier ones, so the halo goes first, then the outline, then the letters.
    if (glowSize > 0) PopulateGlow(sink, l, rect, world, top, hAlign, base);
    if (outlineWidth > 0 && outlineColor.a > 0) {
        float o = outlineWidth;
        // The outline is eight shifted copies of the letters, so each visible glyph costs up to
        // nine quads.
        const float offsets[8][2] = {{-o, 0}, {o, 0}, {0, -o}, {0, o}, {-o, -o}, {o, o}, {-o, o}, {o, -o}};
        for (auto& d : offsets) emit(d[0], d[1], &outlineColor);
    }
    emit(0, 0, nullptr);
}

namespace {

// One box-blur pass along rows (step 1) or columns (step = row length) of an alpha plane.
void BoxBlur(std::vector<uint16_t>& a, std::vector<uint16_t>& tmp, int w, int h, int r, bool rows) {
    // Keeps a running sum, so the cost does not grow with the radius. Values beyond the ends count
    // as zero while the divisor stays the full window, so edges fade out. With r = 1, the row 0 0
    // 90 0 0 becomes 0 30 30 30 0.
    const int n = rows ? w : h, lines = rows ? h : w;
    const size_t step = rows ? 1 : size_t(w);
    const int window = 2 * r + 1;
    for (int line = 0; line < lines; ++line) {
        const size_t base = rows ? size_t(line) * size_t(w) : size_t(line);
        uint32_t sum = 0;
        for (int i = 0; i <= r && i < n; ++i) sum += a[base + size_t(i) * step];
        for (int i = 0; i < n; ++i) {
            tmp[base + size_t(i) * step] = uint16_t(sum / uint32_t(window));
            if (i + r + 1 < n) sum += a[base + size_t(i + r + 1) * step];
            if (i - r >= 0) sum -= a[base + size_t(i - r) * step];
        }
    }
    // The result ends up in `a`; both buffers must have the same size for the next pass.
    a.swap(tmp);
}

constexpr int kMaxGlowSide = 2048;

}  // namespace

// A font material that has the property wins, then a visible glowColor, then the outline colour.
ColorF Text::GlowColor() const {
    if (fontMaterial && fontMaterial->HasProperty(GLOW_COLOR)) return fontMaterial->GetColor(GLOW_COLOR);
    return glowColor.a > 0 ? glowColor : outlineColor;
}

// Draws the halo as one white picture whose alpha is the blurred lettering. Colour is applied to
// the quad, so changes of colour, fading or position reuse the picture.
void Text::PopulateGlow(MeshSink& sink, const TextLayout& l, const engine::ui::Rect& rect, const Affine& world, float top,
                        float hAlign, const ColorF& base) {
    ColorF c = GlowColor();
    c.a *= base.a;
    if (c.a <= 0 || l.items.empty()) return;
    Renderer* r = render::RenderSystem::CurrentRenderer();
    if (!r)
        if (auto* d = Display::Current()) r = &d->GetRenderer();
    if (!r || r->IsNull()) return;  // nothing is drawn: no picture to make
    const float scale = CanvasScale();
    // The radius is in screen pixels and at least 1: size 3 at scale 1.5 gives 4.5, rounded to 5.
    const int radius = std::max(1, int(std::lround(glowSize * scale)));
    // Horizontal alignment matters because it shifts lines against each other within the picture;
    // vertical alignment only moves the whole quad. A new canvas scale arrives here through a new
    // layout generation.
    if (_glow.generation != _layoutGeneration || _glow.radius != radius || _glow.strength != glowStrength ||
        _glow.hAlign != hAlign) {
        // The letters' coverage at screen resolution, with room for the halo around them.
        const int pad = radius + 1;
        const int w = int(std::ceil(l.width * scale)) + 2 * pad, h = int(std::ceil(l.height * scale)) + 2 * pad;
        // The new key is recorded before the size check, so oversized text is not tried again on
        // each draw. The old texture is carried over for reuse, and the build count continues.
        _glow = Glow{_layoutGeneration, radius, glowStrength, hAlign, pad, {}, std::move(_glow.texture), _glow.builds};
        if (w > kMaxGlowSide || h > kMaxGlowSide) {
            _glow.texture.reset();
            return;  // a wall of text gets no halo rather than a huge picture
        }
        std::vector<uint16_t> a(size_t(w) * size_t(h), 0), tmp(a.size());
        auto& atlas = GlyphAtlas::Instance();
        for (const auto& it : l.items) {
            if (it.sprite) continue;  // icons have no halo
            const ::engine::Image* page = atlas.PagePixels(it.page);
            if (!page || it.uv.w <= 0 || it.uv.h <= 0) continue;
            const float lineW = it.line < int(l.lineWidths.size()) ? l.lineWidths[size_t(it.line)] : l.width;
            // Same alignment as in Populate, but relative to the widest line: a line of 100 in a
            // layout of 200, centred, starts at 50.
            const int ox = int(std::lround(((l.width - lineW) * hAlign + it.x) * scale)) + pad;
            const int oy = int(std::lround(it.y * scale)) + pad;
            const int dw = std::max(1, int(std::lround(it.w * scale))), dh = std::max(1, int(std::lround(it.h * scale)));
            for (int y = 0; y < dh; ++y) {
                const int ty = oy + y;
                if (ty < 0 || ty >= h) continue;
                // Picks the nearest source row. As y stays below dh, the result stays inside the
                // glyph's own rectangle.
                const int sy = it.uv.y + y * it.uv.h / dh;
                for (int x = 0; x < dw; ++x) {
                    const int tx = ox + x;
                    if (tx < 0 || tx >= w) continue;
                    const uint16_t v = page->At(it.uv.x + x * it.uv.w / dw, sy).a;
                    uint16_t& d = a[size_t(ty) * size_t(w) + size_t(tx)];
                    // Keeps the stronger coverage where glyph boxes overlap, so an empty corner
                    // does not erase a neighbour.
                    d = std::max(d, v);
                }
            }
        }
        // Two box passes each way: a smooth, nearly round halo reaching about `radius` pixels.
        const int box = std::max(1, radius / 2);
        // Two passes spread twice the box radius: radius 8 uses box 4 and reaches 8 pixels. At
        // radius 1 the box is also 1 and the reach is 2, which is why the padding is radius + 1.
        for (int pass = 0; pass < 2; ++pass) {
            BoxBlur(a, tmp, w, h, box, true);
            BoxBlur(a, tmp, w, h, box, false);
        }
        _glow.pixels = ::engine::Image(w, h, Color{255, 255, 255, 0});
        uint8_t* px = _glow.pixels.Data();
        // A strength above 1 makes the halo denser; the clamp keeps it from wrapping round in
        // eight bits.
        for (size_t i = 0; i < a.size(); ++i) px[i * 4 + 3] = uint8_t(std::min(255.f, float(a[i]) * glowStrength));
        if (_glow.texture && _glow.texture->Sdl() && _glow.texture->Width() == w && _glow.texture->Height() == h) {
            r->UpdateTexture(*_glow.texture, _glow.pixels);
        } else {
            _glow.texture = r->CreateTexture(_glow.pixels, "text glow");
            if (_glow.texture) r->KeepPixels(*_glow.texture, _glow.pixels);
        }
        // Counts rebuilt pictures only; uploading kept pixels again below is not a build.
        ++_glow.builds;
    } else if (_glow.texture && !_glow.texture->Sdl() && !_glow.pixels.Empty()) {
        _glow.texture = r->CreateTexture(_glow.pixels, "text glow");  // its renderer ended: upload again
        if (_glow.texture) r->KeepPixels(*_glow.texture, _glow.pixels);
    }
    // Also ends the draw for oversized text, whose texture was dropped above.
    if (!_glow.texture || !_glow.texture->Sdl()) return;
    // Back to canvas units: the quad grows by the padding on the left and top, and its size comes
    // from the picture, which was rounded up to whole pixels.
    const float pad = float(_glow.pad) / scale;
    const float x0 = rect.xMin() + (rect.width - l.width) * hAlign - pad;
    const float x1 = x0 + float(_glow.pixels.Width()) / scale;
    const float y1 = top + pad, y0 = y1 - float(_glow.pixels.Height()) / scale;
    const Vector2 p[4] = {world.Apply({x0, y0}), world.Apply({x0, y1}), world.Apply({x1, y1}), world.Apply({x1, y0})};
    const Vector2 uv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    sink.Quad(_glow.texture->Sdl(), p, uv, ToColor(c));
}

}  // namespace engine::ui

namespace engine {
// Null and an empty string both mean no material. Another name always succeeds, since Shared
// creates the entry on first use; a value of another type reports an error and leaves v untouched.
bool FieldCodec<ui::IconMaterial*>::Read(ui::IconMaterial*& v, const nlohmann::json& j, FieldReader& r) {
    if (j.is_null() || (j.is_string() && j.get_ref<const std::string&>().empty())) {
        v = nullptr;
        return true;
    }
    if (!j.is_string()) return r.Fail("expected an icon material name, " + r.Got(j)), false;
    v = ui::IconMaterial::Shared(j.get<std::string>());
    return true;
}
}  // namespace engine
