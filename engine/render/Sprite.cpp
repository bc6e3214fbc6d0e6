#include "engine/render/Sprite.h"

#include "engine/base/Log.h"
#include "engine/render/RenderSystem.h"
#include "engine/window/Display.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

namespace engine::render {
namespace {

struct Sheet {
    bool ok = false;
    std::vector<std::shared_ptr<AtlasPage>> pages;
    std::map<std::string, std::shared_ptr<const Sprite>, std::less<>> sprites;
};

struct Library {
    std::filesystem::path dir = ROVER_ATLAS_DIR;
    std::map<std::string, Sheet, std::less<>> sheets;
    std::set<std::string, std::less<>> reported;
};

Library& Lib() {
    static Library lib;
    return lib;
}

// A half-size copy (2x2 box filter on premultiplied colours).
Image Half(const Image& src) {
    Image out((src.Width() + 1) / 2, (src.Height() + 1) / 2);
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) {
            int r = 0, g = 0, b = 0, a = 0;
            for (int k = 0; k < 4; ++k) {
                Color c = src.At(std::min(2 * x + (k & 1), src.Width() - 1), std::min(2 * y + (k >> 1), src.Height() - 1));
                r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
            }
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
    if (Display* d = Display::Current()) height = d->DrawableSize().y;
    else if (Renderer* r = RenderSystem::CurrentRenderer()) height = r->OutputSize().y;
    return height <= Display::kDesignHeight;
}

}  // namespace

std::shared_ptr<Texture> MakeTexture(Renderer& renderer, const Image& image, const std::string& name) {
    // Textures in the renderer's own pixel order: the software renderer then blends them with its fast blitter.
    if (image.Empty() || renderer.IsNull()) return renderer.CreateTexture(image, name);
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

Sheet LoadSheet(const std::string& name) {
    Sheet sheet;
    auto& lib = Lib();
    const auto indexFile = lib.dir / (name + ".json");
    std::ifstream in(indexFile);
    if (!in) return sheet;
    auto doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_object() || !doc["pages"].is_array() || !doc["sprites"].is_object()) {
        log::Errorf("Sprites.Get: {} is not a sheet index", indexFile.string());
        return sheet;
    }
    Renderer* renderer = RenderSystem::CurrentRenderer();
    const bool drawing = renderer && !renderer->IsNull();
    const bool half = UseHalfSize(doc.value("rasterScale", 1.0));
    const int k = half ? 2 : 1;
    for (auto& p : doc["pages"]) {
        std::shared_ptr<Texture> texture;
        std::shared_ptr<Image> pixels;
        int w = (p["size"][0].get<int>() + k - 1) / k, h = (p["size"][1].get<int>() + k - 1) / k;
        const auto file = lib.dir / p["file"].get<std::string>();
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
        if (!texture) texture = std::make_shared<Texture>(nullptr, w, h, LifeWatch{}, file.string());
        // The decoded pixels go once uploaded; effects read them again from the file.
        sheet.pages.push_back(read ? std::make_shared<AtlasPage>(texture, file, half) : std::make_shared<AtlasPage>(texture, nullptr));
    }
    for (auto& [spriteName, s] : doc["sprites"].items()) {
        int page = s["page"].get<int>();
        if (page < 0 || page >= int(sheet.pages.size())) continue;
        auto& r = s["rect"];
        SDL_Rect rect{r[0].get<int>() / k, r[1].get<int>() / k, (r[2].get<int>() + k - 1) / k, (r[3].get<int>() + k - 1) / k};
        auto& b = s["border"];
        SpriteBorder border{b[0].get<float>() / float(k), b[1].get<float>() / float(k), b[2].get<float>() / float(k),
                            b[3].get<float>() / float(k)};
        Vector2 pivot{s["pivot"][0].get<float>(), s["pivot"][1].get<float>()};
        sheet.sprites[spriteName] = std::make_shared<Sprite>(sheet.pages[size_t(page)]->GetTexture(), rect, pivot,
                                                             s["pixelsPerUnit"].get<float>() / float(k), border, name + "/" + spriteName,
                                                             sheet.pages[size_t(page)], page);
    }
    sheet.ok = true;
    return sheet;
}

Sheet* FindSheet(std::string_view name) {
    auto& lib = Lib();
    auto it = lib.sheets.find(name);
    if (it == lib.sheets.end()) it = lib.sheets.emplace(std::string(name), LoadSheet(std::string(name))).first;
    return it->second.ok ? &it->second : nullptr;
}

}  // namespace

Sprite::Sprite(std::shared_ptr<Texture> texture, SDL_Rect rect, Vector2 pivot, float ppu, SpriteBorder border, std::string name,
               std::shared_ptr<AtlasPage> page, int pageIndex)
    : _name(std::move(name)), _texture(std::move(texture)), _rect(rect), _pivot(pivot), _ppu(ppu > 0 ? ppu : 100),
      _border(border), _atlasPage(std::move(page)), _page(pageIndex) {}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, SDL_Rect rect, Vector2 pivot, float ppu,
                                       SpriteBorder border, std::string name) {
    return std::make_shared<Sprite>(std::move(texture), rect, pivot, ppu, border, std::move(name));
}

Vector4 Sprite::UV() const {
    float w = _texture ? float(_texture->Width()) : 1, h = _texture ? float(_texture->Height()) : 1;
    if (w <= 0 || h <= 0) return {0, 0, 1, 1};
    return {float(_rect.x) / w, float(_rect.y) / h, float(_rect.x + _rect.w) / w, float(_rect.y + _rect.h) / h};
}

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

std::shared_ptr<Texture> AtlasPage::VariantTexture(Variant v) {
    auto& slot = _variants[int(v)];
    if (slot) return slot;
    Renderer* renderer = RenderSystem::CurrentRenderer();
    if (!renderer || renderer->IsNull()) return _texture;
    const auto pixels = Decode();  // a variant is made once: its pixels need not stay
    if (!pixels) return _texture;
    Image img = *pixels;
    uint8_t* p = img.Data();
    const size_t n = size_t(img.Width()) * size_t(img.Height());
    for (size_t i = 0; i < n; ++i, p += 4) {
        if (v == Variant::Grey) {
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

void Sprites::Clear() {
    Lib().sheets.clear();
    Lib().reported.clear();
}

const Sprite* SpriteRef::Get() const {
    if (!_resolved) {
        _resolved = true;
        if (!_sprite && !_address.empty()) _sprite = Sprites::Get(_address);
    }
    return _sprite.get();
}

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
