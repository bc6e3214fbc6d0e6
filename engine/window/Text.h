#pragma once
// Text through SDL2_ttf with one font file (Chinese and Latin). Sizes are in pixels.
// Fonts are shared by the whole program; rendered runs are cached per renderer (TextCache).
#include "engine/window/Color.h"
#include "engine/window/Texture.h"

#include <SDL2/SDL_ttf.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Baseline, Bottom };

struct TextStyle {
    float size = 24;  // pixels
    Color color = Color::White;
    TextAlign align = TextAlign::Left;
    TextVAlign valign = TextVAlign::Top;
};

struct TextMetrics {
    float width = 0;       // widest line
    float height = 0;      // all lines, first top to last bottom
    float ascent = 0;      // top of a line to its baseline
    float lineHeight = 0;  // distance between baselines
    int lines = 0;
};

namespace text {
inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// The font file used for all text. Changing it closes the fonts opened so far.
void SetFontPath(std::string path);
std::string FontPath();
// True when the font file opens. When it does not, an error naming the file is logged once.
bool FontAvailable();
// The font at a pixel size (opened once a size); nullptr when the font file cannot be opened.
TTF_Font* Font(int pixelSize);
int PixelSize(float size);
// Size of UTF-8 text at a size; lines are separated by '\n'. Zero when the font is missing.
TextMetrics Measure(std::string_view utf8, float size);
// Closes every font (and SDL_ttf). Fonts reopen on next use.
void Shutdown();
}  // namespace text

// Rendered runs of one line of text as textures, keyed by text, size and colour, least recently used
// dropped first once more than Capacity() are held.
class TextCache {
public:
    explicit TextCache(Renderer& renderer, size_t capacity = 256) : _renderer(renderer), _capacity(capacity) {}

    // The texture of one line (no '\n'), rendering it on a miss; nullptr for empty text, a missing
    // font or the null renderer.
    std::shared_ptr<Texture> Get(std::string_view line, int pixelSize, Color color);

    size_t Size() const { return _entries.size(); }
    size_t Capacity() const { return _capacity; }
    void SetCapacity(size_t capacity);
    uint64_t Hits() const { return _hits; }
    uint64_t Misses() const { return _misses; }
    void Clear();

private:
    struct Entry {
        std::string key;
        std::shared_ptr<Texture> texture;
    };
    void Trim();

    Renderer& _renderer;
    size_t _capacity;
    std::list<Entry> _entries;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> _index;
    uint64_t _hits = 0, _misses = 0;
};

}  // namespace engine
