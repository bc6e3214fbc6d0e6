/*
 * Turns packed sheet indexes and their page images into shared sprites looked up by address. A
 * lookup in Sprites::Get goes through FindSheet, which runs LoadSheet on the first request for a
 * sheet and keeps the outcome in one library, even a failed one. LoadSheet makes the pages before
 * the sprites, since ReadSprite needs their sizes and textures, and one divisor scales both.
 * Afterwards the pages serve the effects, decoding their file again on demand for region alpha and
 * recoloured textures. Loaded sheets hold on to their textures, so Sprites::Clear has to follow a
 * change of renderer.
 */
#include "engine/render/Sprite.h"

#include "engine/base/JsonDocument.h"
#include "engine/base/Log.h"
#include "engine/base/Numbers.h"
#include "engine/base/Paths.h"
#include "engine/content/Catalogue.h"
#include "engine/render/RenderSystem.h"
#include "engine/window/Display.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace engine::render {
namespace {

// While ok is false, FindSheet answers null for the sheet. A null element in pages stands for an
// index entry that did not fit.
struct Sheet {
    bool ok = false;
    std::vector<std::shared_ptr<AtlasPage>> pages;
    std::map<std::string, std::shared_ptr<const Sprite>, std::less<>> sprites;
};

struct Library {
    std::filesystem::path dir = ROVER_ATLAS_DIR;
    std::map<std::string, Sheet, std::less<>> sheets;
    // Addresses already logged as malformed or missing, so a lookup repeated every frame gives one
    // error line until Clear empties the set.
    std::set<std::string, std::less<>> reported;
};

Library& Lib() {
    static Library lib;
    return lib;
}

// A half-size copy (2x2 box filter on premultiplied colours).
Image Half(const Image& src) {
    // Odd sides round up, so a width of 5 gives 3. LoadSheet rounds its page sizes the same way.
    Image out((src.Width() + 1) / 2, (src.Height() + 1) / 2);
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) {
            int r = 0, g = 0, b = 0, a = 0;
            for (int k = 0; k < 4; ++k) {
                // On an odd side the last column or row has no neighbour, so the clamp samples it
                // twice instead of reading outside the image.
                Color c = src.At(std::min(2 * x + (k & 1), src.Width() - 1), std::min(2 * y + (k >> 1), src.Height() - 1));
                r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
            }
            // Dividing by the summed alpha keeps transparent pixels from darkening edges: one
            // opaque red pixel among three clear ones gives r = 65025 / 255 = 255 with alpha (255
            // + 2) / 4 = 64. The test for a zero sum also prevents a division by zero.
            out.Set(x, y, a ? Color(uint8_t(r / a), uint8_t(g / a), uint8_t(b / a), uint8_t((a + 2) / 4)) : Color::Transparent);
        }
    return out;
}

// Sheets rasterised at 2x are drawn from half-size pages when the screen is no taller than the
// design size: each texture pixel is then one screen pixel (sharper and much faster than
// shrinking every sprite as it is drawn). Chosen when the sheet is first read.
bool UseHalfSize(double rasterScale) {
    if (rasterScale < 2) return false;
    int height = Display::DesignSize().y;
    // The window's real pixel height decides first, then the renderer's output, and with neither
    // the design height stands.
    if (Display* d = Display::Current()) height = d->DrawableSize().y;
    else if (Renderer* r = RenderSystem::CurrentRenderer()) height = r->OutputSize().y;
    return height <= Display::kDesignHeight;
}

}  // namespace

// Converts the image to ARGB8888 through temporary SDL surfaces and hands its pixels to
// KeepPixels, which the software compositor needs to draw the texture itself. When a surface
// cannot be made, the texture comes straight from the image, without that step.
std::shared_ptr<Texture> MakeTexture(Renderer& renderer, const Image& image, const std::string& name) {
    // Textures in the renderer's own pixel order: the software renderer then blends them with its fast blitter.
    if (image.Empty() || renderer.IsNull()) return renderer.CreateTexture(image, name);
    // This surface borrows the image's memory, so the image must outlive it. The conversion below
    // makes its own copy, after which the wrapper can be freed.
    SDL_Surface* rgba = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.Data()), image.Width(), image.Height(), 32,
                                                           image.Width() * 4, SDL_PIXELFORMAT_RGBA32);
    SDL_Surface* argb = rgba ? SDL_ConvertSurfaceFormat(rgba, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (rgba) SDL_FreeSurface(rgba);
    if (!argb) return renderer.CreateTexture(image, name);
    auto texture = renderer.CreateTextureFromSurface(argb, name);
    SDL_FreeSurface(argb);
    if (texture) renderer.KeepPixels(*texture, image);
    return texture;
}

namespace {

// The largest page side an index may give (the packer makes pages of at most 2048).
constexpr int kMaxPageSide = 16384;

// A whole number in [lo, hi] (a number or a list element of an index), or nullopt.
std::optional<int> IntIn(const nlohmann::json& j, int lo, int hi) {
    auto v = numbers::IntegerOfJson<int>(j);
    if (!v || *v < lo || *v > hi) return std::nullopt;
    return v;
}

// A finite number in [lo, hi], or nullopt.
std::optional<float> FloatIn(const nlohmann::json& j, float lo, float hi) {
    const auto v = numbers::FloatOfJson(j);
    if (!v || *v < lo || *v > hi) return std::nullopt;
    return v;
}

// `n` numbers of a list member of an index, each read by `read`; false when any does not fit.
template <class T, class Read>
bool ListOf(const nlohmann::json& entry, const char* key, size_t n, T* out, Read read) {
    auto it = entry.find(key);
    if (it == entry.end() || !it->is_array() || it->size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        auto v = read((*it)[i]);
        // Elements before the bad one are already written to out, so callers must not use it after
        // false.
        if (!v) return false;
        out[i] = *v;
    }
    return true;
}

// A page's size as the index gives it, before any halving, because the sprite rectangles checked
// against it are in the same pixels.
struct PageSize {
    int w = 0, h = 0;
};

// One sprite of an index; an error text when the entry does not fit its sheet's pages.
std::optional<std::string> ReadSprite(Sheet& sheet, const std::vector<PageSize>& sizes, const std::string& name,
                                      const std::string& spriteName, const nlohmann::json& s, int k) {
    if (!s.is_object()) return std::string("not an object");
    const auto pageIt = s.find("page");
    // With no pages the upper bound is -1, so every page number is refused.
    const auto page = pageIt == s.end() ? std::nullopt : IntIn(*pageIt, 0, int(sheet.pages.size()) - 1);
    if (!page) return std::string("\"page\" is not the number of a page of the sheet");
    if (!sheet.pages[size_t(*page)]) return std::string("its page is not read");
    const PageSize size = sizes[size_t(*page)];
    int r[4];
    if (!ListOf(s, "rect", 4, r, [](const nlohmann::json& v) { return IntIn(v, 0, kMaxPageSide); }) || r[0] + r[2] > size.w ||
        r[1] + r[3] > size.h)
        return std::string("\"rect\" is not four whole numbers inside its page");
    float b[4];
    if (!ListOf(s, "border", 4, b, [](const nlohmann::json& v) { return FloatIn(v, 0, float(kMaxPageSide)); }))
        return std::string("\"border\" is not four numbers of 0 or more");
    float pivot[2];
    if (!ListOf(s, "pivot", 2, pivot, [](const nlohmann::json& v) { return FloatIn(v, -100, 100); }))
        return std::string("\"pivot\" is not two numbers");
    const auto ppuIt = s.find("pixelsPerUnit");
    const auto ppu = ppuIt == s.end() ? std::nullopt : FloatIn(*ppuIt, 1e-3f, 1e6f);
    if (!ppu) return std::string("\"pixelsPerUnit\" is not a number above 0");
    // The origin rounds down and the size up, so a sprite one pixel wide does not vanish: with k =
    // 2, x 5 and width 9 become 2 and 5.
    const SDL_Rect rect{r[0] / k, r[1] / k, (r[2] + k - 1) / k, (r[3] + k - 1) / k};
    const SpriteBorder border{b[0] / float(k), b[1] / float(k), b[2] / float(k), b[3] / float(k)};
    auto& atlasPage = sheet.pages[size_t(*page)];
    // Pixels per unit shrink with the page, which keeps the world size: 200 pixels at 100 per unit
    // and 100 pixels at 50 are both 2 units.
    sheet.sprites[spriteName] = std::make_shared<Sprite>(
        atlasPage->GetTexture(), rect, Vector2{pivot[0], pivot[1]}, *ppu / float(k), border, name + "/" + spriteName, atlasPage, *page);
    return std::nullopt;
}

// A sheet index: {"rasterScale": 2, "pages": [{"file": "X_0.png", "size": [w, h]}, ...],
// "sprites": {"<name>": {"page": 0, "rect": [x, y, w, h], "border": [l, b, r, t], "pivot": [x, y],
// "pixelsPerUnit": 100}, ...}}. A page or sprite entry that does not fit is an error naming the index
// file, and the sheet goes on without it (the sprites of a page that is not read go too).
Sheet LoadSheet(const std::string& name) {
    Sheet sheet;
    auto& lib = Lib();
    const auto indexFile = lib.dir / (name + ".json");
    const auto text = paths::ReadFile(indexFile);
    if (!text) return sheet;
    std::string why;
    auto doc = json::ParseDocument(*text, &why);
    if (doc.is_discarded()) {
        log::Errorf("Sprites.Get: {} is not a sheet index (not valid JSON: {})", indexFile.string(), why);
        return sheet;
    }
    // The object test must come first, as looking up a key in an array or a number throws. On an
    // object a missing key reads as null and fails the type test.
    if (!doc.is_object() || !doc["pages"].is_array() || !doc["sprites"].is_object()) {
        log::Errorf("Sprites.Get: {} is not a sheet index", indexFile.string());
        return sheet;
    }
    double rasterScale = 1;
    if (doc.contains("rasterScale")) {
        const auto scale = FloatIn(doc["rasterScale"], 1e-3f, 64);
        if (!scale) {
            log::Errorf("Sprites.Get: {}: \"rasterScale\" is not a number above 0", indexFile.string());
            return sheet;
        }
        rasterScale = *scale;
    }
    Renderer* renderer = RenderSystem::CurrentRenderer();
    const bool drawing = renderer && !renderer->IsNull();
    const bool half = UseHalfSize(rasterScale);
    const int k = half ? 2 : 1;
    std::vector<PageSize> sizes;
    for (auto& p : doc["pages"]) {
        const size_t index = sizes.size();
        // Both lists grow before the entry is checked, so a skipped page still takes its number:
        // if pages[0] is bad, sprites with page 1 still find the second page.
        sizes.emplace_back();
        sheet.pages.emplace_back();
        int size[2];
        const auto fileIt = p.is_object() ? p.find("file") : p.end();
        if (!p.is_object() || fileIt == p.end() || !fileIt->is_string() || !content::IsSafeRelativePath(fileIt->get_ref<const std::string&>())) {
            log::Errorf("Sprites.Get: {}: pages[{}]: \"file\" is not a file name beside the index", indexFile.string(), index);
            continue;
        }
        if (!ListOf(p, "size", 2, size, [](const nlohmann::json& v) { return IntIn(v, 1, kMaxPageSide); })) {
            log::Errorf("Sprites.Get: {}: pages[{}]: \"size\" is not two whole numbers from 1 to {}", indexFile.string(), index, kMaxPageSide);
            continue;
        }
        sizes.back() = {size[0], size[1]};
        std::shared_ptr<Texture> texture;
        const int w = (size[0] + k - 1) / k, h = (size[1] + k - 1) / k;
        const auto file = lib.dir / fileIt->get<std::string>();
        bool read = false;
        if (drawing) {
            if (auto img = Image::LoadPng(file)) {
                const Image page = half ? Half(*img) : std::move(*img);
                texture = MakeTexture(*renderer, page, file.string());
                read = true;
            } else {
                log::Errorf("Sprites.Get: cannot read the page {}", file.string());
            }
        }
        // With no renderer, an unreadable file or a failed upload, a texture without a handle
        // still carries the size, so UV() and the sprite bounds work.
        if (!texture) texture = std::make_shared<Texture>(nullptr, w, h, LifeWatch{}, file.string());
        // The decoded pixels go once uploaded; effects read them again from the file.
        sheet.pages.back() = read ? std::make_shared<AtlasPage>(texture, file, half) : std::make_shared<AtlasPage>(texture, nullptr);
    }
    for (auto& [spriteName, s] : doc["sprites"].items())
        if (auto error = ReadSprite(sheet, sizes, name, spriteName, s, k))
            log::Errorf("Sprites.Get: {}: sprite \"{}\": {}", indexFile.string(), spriteName, *error);
    // Set even when single pages or sprites were skipped; only an unusable index leaves the sheet
    // failed.
    sheet.ok = true;
    return sheet;
}

// The pointer stays valid while other sheets load, as map nodes do not move, but not past
// Sprites::Clear.
Sheet* FindSheet(std::string_view name) {
    auto& lib = Lib();
    auto it = lib.sheets.find(name);
    // A failed sheet is stored too, so its index is not read and logged again on each lookup.
    if (it == lib.sheets.end()) it = lib.sheets.emplace(std::string(name), LoadSheet(std::string(name))).first;
    return it->second.ok ? &it->second : nullptr;
}

}  // namespace

// A ppu of zero or less becomes 100, because Size() divides by it.
Sprite::Sprite(std::shared_ptr<Texture> texture, SDL_Rect rect, Vector2 pivot, float ppu, SpriteBorder border, std::string name,
               std::shared_ptr<AtlasPage> page, int pageIndex)
    : _name(std::move(name)), _texture(std::move(texture)), _rect(rect), _pivot(pivot), _ppu(ppu > 0 ? ppu : 100),
      _border(border), _atlasPage(std::move(page)), _page(pageIndex) {}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, SDL_Rect rect, Vector2 pivot, float ppu,
                                       SpriteBorder border, std::string name) {
    return std::make_shared<Sprite>(std::move(texture), rect, pivot, ppu, border, std::move(name));
}

// Divides the rectangle's edges by the texture size: x 64 and width 32 on a texture 256 wide give
// 0.25 to 0.375. A texture with a zero side yields the full range instead of a division by zero.
Vector4 Sprite::UV() const {
    float w = _texture ? float(_texture->Width()) : 1, h = _texture ? float(_texture->Height()) : 1;
    if (w <= 0 || h <= 0) return {0, 0, 1, 1};
    return {float(_rect.x) / w, float(_rect.y) / h, float(_rect.x + _rect.w) / w, float(_rect.y + _rect.h) / h};
}

// Returns the held pixels themselves when there are any, so callers must copy before changing
// them. Otherwise each call reads the file anew and keeps nothing.
std::shared_ptr<Image> AtlasPage::Decode() const {
    if (_pixels || _file.empty()) return _pixels;
    auto img = Image::LoadPng(_file);
    if (!img) {
        log::Errorf("Sprites.Get: cannot read the page {}", _file.string());
        return nullptr;
    }
    return std::make_shared<Image>(_half ? Half(*img) : std::move(*img));
}

std::shared_ptr<Image> AtlasPage::Pixels() {
    if (!_pixels && !_file.empty()) {
        _pixels = Decode();
        _file.clear();  // read once, good or not
    }
    return _pixels;
}

namespace {
// Pages decoded for RegionAlpha, keyed by address. The page's destructor has to remove its entry,
// or a later page at the same address would be given the wrong pixels.
std::map<const AtlasPage*, std::shared_ptr<Image>>& TransientPages() {
    static std::map<const AtlasPage*, std::shared_ptr<Image>> pages;
    return pages;
}
}  // namespace

AtlasPage::~AtlasPage() { TransientPages().erase(this); }

// Frees only the decoded pages; alpha regions already cut from them stay with their page.
void ReleaseTransientPages() { TransientPages().clear(); }

std::shared_ptr<const std::vector<uint8_t>> AtlasPage::RegionAlpha(SDL_Rect rect) {
    const auto key = std::make_tuple(rect.x, rect.y, rect.w, rect.h);
    if (auto it = _regionAlpha.find(key); it != _regionAlpha.end()) return it->second;
    std::shared_ptr<Image> pixels = _pixels;
    if (!pixels) {
        auto& transient = TransientPages()[this];
        if (!transient) transient = Decode();
        // Sharing ownership keeps the image alive here independently of the transient map.
        pixels = transient;
    }
    if (!pixels || rect.w <= 0 || rect.h <= 0) return nullptr;
    auto alpha = std::make_shared<std::vector<uint8_t>>(size_t(rect.w) * size_t(rect.h), 0);
    for (int y = 0; y < rect.h; ++y)
        for (int x = 0; x < rect.w; ++x) {
            const int px = rect.x + x, py = rect.y + y;
            // Parts of the region outside the page keep the alpha of 0 they were filled with.
            if (px < 0 || py < 0 || px >= pixels->Width() || py >= pixels->Height()) continue;
            (*alpha)[size_t(y) * size_t(rect.w) + size_t(x)] = pixels->At(px, py).a;
        }
    _regionAlpha[key] = alpha;
    return alpha;
}

// A variant is stored only once its texture exists; until then callers get the plain texture and
// the next call tries again.
std::shared_ptr<Texture> AtlasPage::VariantTexture(Variant v) {
    auto& slot = _variants[int(v)];
    if (slot) return slot;
    Renderer* renderer = RenderSystem::CurrentRenderer();
    if (!renderer || renderer->IsNull()) return _texture;
    const auto pixels = Decode();  // a variant is made once: its pixels need not stay
    if (!pixels) return _texture;
    // A copy, since Decode may have returned the page's own held pixels.
    Image img = *pixels;
    uint8_t* p = img.Data();
    const size_t n = size_t(img.Width()) * size_t(img.Height());
    for (size_t i = 0; i < n; ++i, p += 4) {
        if (v == Variant::Grey) {
            // The weights add up to 256, so the shift keeps white at 255, while pure red gives 255
            // * 77 >> 8 = 76. Alpha, the fourth byte, is left alone.
            auto l = uint8_t((p[0] * 77 + p[1] * 150 + p[2] * 29) >> 8);
            p[0] = p[1] = p[2] = l;
        } else {
            p[0] = p[1] = p[2] = 255;
        }
    }
    slot = MakeTexture(*renderer, img, _texture ? _texture->Path() + (v == Variant::Grey ? "#grey" : "#white") : "");
    return slot ? slot : _texture;
}

std::shared_ptr<const Sprite> Sprites::Get(std::string_view address) {
    // The last slash splits the address, so "A/B/c" is sprite "c" of sheet "A/B".
    auto slash = address.rfind('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == address.size()) {
        if (Lib().reported.insert(std::string(address)).second)
            log::Errorf("Sprites.Get: \"{}\" is not a \"<Sheet>/<name>\" address", address);
        return nullptr;
    }
    Sheet* sheet = FindSheet(address.substr(0, slash));
    if (sheet) {
        auto it = sheet->sprites.find(address.substr(slash + 1));
        if (it != sheet->sprites.end()) return it->second;
    }
    if (Lib().reported.insert(std::string(address)).second)
        log::Errorf("Sprites.Get: no sprite \"{}\"{}", address, sheet ? "" : " (no such sheet)");
    return nullptr;
}

bool Sprites::HasSheet(std::string_view sheet) { return FindSheet(sheet) != nullptr; }

// An unknown sheet gives an empty list. The order comes from the map's sorted keys.
std::vector<std::string> Sprites::Names(std::string_view sheetName) {
    std::vector<std::string> out;
    if (Sheet* sheet = FindSheet(sheetName))
        for (auto& [n, s] : sheet->sprites) out.push_back(s->Name());
    return out;
}

void Sprites::SetAtlasDir(std::filesystem::path dir) {
    Lib().dir = std::move(dir);
    Clear();
}

std::filesystem::path Sprites::AtlasDir() { return Lib().dir; }

// Sprites already handed out live on through their shared pointers, and a SpriteRef that has
// resolved keeps its old one.
void Sprites::Clear() {
    Lib().sheets.clear();
    Lib().reported.clear();
}

const Sprite* SpriteRef::Get() const {
    if (!_resolved) {
        // Marked before the lookup, so an address that is not found is not searched for again by
        // this ref.
        _resolved = true;
        if (!_sprite && !_address.empty()) _sprite = Sprites::Get(_address);
    }
    return _sprite.get();
}

// Null and "" both mean no sprite. Other values are checked before ref is assigned, so it is
// unchanged when this throws; the check loads the sheet if needed.
void from_json(const nlohmann::json& j, SpriteRef& ref) {
    if (j.is_null() || (j.is_string() && j.get_ref<const std::string&>().empty())) {
        ref = SpriteRef();
        return;
    }
    if (!j.is_string()) throw std::invalid_argument(std::string("expected a sprite address, got ") + j.type_name());
    auto address = j.get<std::string>();
    if (!Sprites::Get(address)) throw std::invalid_argument("unknown sprite \"" + address + "\"");
    ref = SpriteRef(address);
}

}  // namespace engine::render
