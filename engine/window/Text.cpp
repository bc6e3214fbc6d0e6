/*
 * Opens one font file at the pixel sizes asked for, measures text with it and turns single lines
 * into textures. The functions in the text namespace share one FontState under its mutex, and a
 * size is opened on first use. TextCache::Get asks text::Font for a font, renders the line to a
 * CPU surface and has the renderer make a texture of it. The result goes into a list ordered by
 * last use, with a map from key to list position. The cache itself takes no lock.
 */
#include "engine/window/Text.h"

#include "engine/base/Log.h"
#include "engine/base/MappedFile.h"
#include "engine/window/Renderer.h"

#include <climits>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>

namespace engine {
namespace text {
namespace {
struct FontState {
    std::mutex mutex;
    std::string path = kDefaultFontPath;
    std::map<int, TTF_Font*> fonts;
    // The font file mapped once for every size (the font reader then reads memory instead of seeking
    // and reading the file for each table and glyph); while fonts are open, and outliving them.
    std::shared_ptr<const MappedFile> file;
    bool ttfStarted = false;
    // Compared with path, so one failure also stops tries at other sizes until the path changes or
    // Shutdown clears it.
    std::string failedPath;  // the path whose failure was already reported
};

FontState& State() {
    static FontState* s = new FontState();  // lives to the end: fonts may be used from static destructors
    return *s;
}

// The caller holds the mutex. Fonts close before the mapping is dropped, because they may still
// read from its memory.
void CloseAll(FontState& s) {
    for (auto& [size, font] : s.fonts) TTF_CloseFont(font);
    s.fonts.clear();
    s.file.reset();
}

// The caller must hold s.mutex. A size already open is returned even after another size has
// failed, since the map is searched before failedPath is checked.
TTF_Font* OpenLocked(FontState& s, int px) {
    if (auto it = s.fonts.find(px); it != s.fonts.end()) return it->second;
    if (s.failedPath == s.path) return nullptr;
    if (!s.ttfStarted) {
        if (TTF_Init() != 0) {
            log::Errorf("Text: cannot start SDL_ttf: {}", TTF_GetError());
            s.failedPath = s.path;
            return nullptr;
        }
        s.ttfStarted = true;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(s.path, ec)) {
        log::Errorf("Text: font file not found: {} (install fonts-wqy-microhei or set the font path)", s.path);
        s.failedPath = s.path;
        return nullptr;
    }
    if (!s.file) s.file = MappedFile::Open(s.path);
    // SDL takes the length as an int, so a larger file, or one that could not be mapped, is opened
    // by path instead. The 1 passed to TTF_OpenFontRW lets the font close the reader; the mapped
    // bytes stay owned by s.file.
    SDL_RWops* reader = s.file && s.file->Size() <= INT_MAX ? SDL_RWFromConstMem(s.file->Data(), static_cast<int>(s.file->Size())) : nullptr;
    TTF_Font* f = reader ? TTF_OpenFontRW(reader, 1, px) : TTF_OpenFont(s.path.c_str(), px);
    if (!f) {
        log::Errorf("Text: cannot open font {}: {}", s.path, TTF_GetError());
        s.failedPath = s.path;
        return nullptr;
    }
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    s.fonts.emplace(px, f);
    return f;
}
}  // namespace

void SetFontPath(std::string path) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Setting the same path again keeps the open fonts, and also a recorded failure.
    if (path == s.path) return;
    CloseAll(s);
    s.path = std::move(path);
    s.failedPath.clear();
}

std::string FontPath() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.path;
}

bool FontAvailable() { return Font(24) != nullptr; }

int PixelSize(float size) {
    // The negated test catches NaN, for which every comparison is false. Results stay within 1 to
    // 1000: 0.4 gives 1, 23.5 gives 24.
    if (!(size >= 1)) return 1;  // also NaN
    if (size > 1000) return 1000;
    return static_cast<int>(std::lround(size));
}

// The lock ends with this call, so the pointer is good only until SetFontPath changes the path or
// Shutdown runs.
TTF_Font* Font(int pixelSize) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return OpenLocked(s, PixelSize(static_cast<float>(pixelSize)));
}

TextMetrics Measure(std::string_view utf8, float size) {
    TextMetrics m;
    if (utf8.empty()) return m;
    auto& s = State();
    std::lock_guard lock(s.mutex);
    TTF_Font* f = OpenLocked(s, PixelSize(size));
    if (!f) return m;
    m.ascent = static_cast<float>(TTF_FontAscent(f));
    m.lineHeight = static_cast<float>(TTF_FontLineSkip(f));
    float fontHeight = static_cast<float>(TTF_FontHeight(f));
    size_t start = 0;
    std::string line;
    // With <= the text after a final newline counts as a line too: "a\n" gives two lines, the
    // second empty and adding height but no width.
    while (start <= utf8.size()) {
        size_t end = utf8.find('\n', start);
        if (end == std::string_view::npos) end = utf8.size();
        line.assign(utf8.substr(start, end - start));
        int w = 0, h = 0;
        if (!line.empty() && TTF_SizeUTF8(f, line.c_str(), &w, &h) == 0) m.width = std::max(m.width, static_cast<float>(w));
        ++m.lines;
        start = end + 1;
    }
    // The last line adds its font height, not a full line skip: 3 lines with a skip of 30 and a
    // font height of 28 give 2 * 30 + 28 = 88.
    m.height = static_cast<float>(m.lines - 1) * m.lineHeight + fontHeight;
    return m;
}

void Shutdown() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    CloseAll(s);
    if (s.ttfStarted) {
        TTF_Quit();
        s.ttfStarted = false;
    }
    s.failedPath.clear();
}
}  // namespace text

std::shared_ptr<Texture> TextCache::Get(std::string_view line, int pixelSize, Color color) {
    if (line.empty() || _renderer.IsNull()) return nullptr;
    std::string key;
    key.reserve(line.size() + 16);
    key.append(line);
    // The zero byte and '#' keep the parts apart, so text ending in digits cannot run into the
    // size.
    key.push_back('\0');
    key.append(std::to_string(pixelSize));
    key.push_back('#');
    key.append(std::to_string(color.Packed()));
    if (auto it = _index.find(key); it != _index.end()) {
        ++_hits;
        // splice moves the node without copying it, so the iterator held in _index stays valid.
        _entries.splice(_entries.begin(), _entries, it->second);
        return it->second->texture;
    }
    ++_misses;
    TTF_Font* font = text::Font(pixelSize);
    // Failures are not stored, so the next call for the same line tries again and counts another
    // miss.
    if (!font) return nullptr;
    std::string owned(line);
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, owned.c_str(), color.Sdl());
    if (!s) {
        log::Errorf("TextCache.Get: cannot render text: {}", TTF_GetError());
        return nullptr;
    }
    auto texture = _renderer.CreateTextureFromSurface(s);
    SDL_FreeSurface(s);
    if (!texture) return nullptr;
    // The entry copies key before the next line moves it into the index; Trim needs that copy to
    // find the index entry. At capacity 0 the entry is dropped at once, and the caller's
    // shared_ptr still holds the texture.
    _entries.push_front(Entry{key, texture});
    _index.emplace(std::move(key), _entries.begin());
    Trim();
    return texture;
}

void TextCache::SetCapacity(size_t capacity) {
    _capacity = capacity;
    Trim();
}

void TextCache::Trim() {
    while (_entries.size() > _capacity) {
        // The index entry goes first, while the key in the last list node still exists.
        _index.erase(_entries.back().key);
        _entries.pop_back();
    }
}

void TextCache::Clear() {
    _index.clear();
    _entries.clear();
}

}  // namespace engine
