#pragma once
// Sprites: regions of atlas pages with a pivot, pixels per unit and 9-slice borders.
//
// Sheets are packed at build time (tools/atlas) from content/Art/<Sheet>/ into <atlas dir>/<Sheet>.json
// and its pages. Sprites are addressed "<Sheet>/<name>":
//   auto wheel = engine::render::Sprites::Get("Parts/wheel_basic");   // nullptr (logged) when missing
// A sheet is read on first use. With a drawing renderer installed (RenderSystem) its pages become
// textures and their pixels are kept for the material effects; without one (headless, null renderer)
// only the sizes are read and every size and bound still answers.
// Sheets rasterised at 2x are read at half size when the screen is at most the design height
// (1280x720): Rect(), Border() and PixelsPerUnit() are then in the half-size page's pixels, and the
// world size of every sprite is the same either way.
#include "engine/kernel/Math.h"
#include "engine/window/Texture.h"

#include <filesystem>
#include <map>
#include <memory>
#include <tuple>
#include <vector>
#include <mutex>
#include <string>
#include <string_view>

namespace engine::render {

// Borders in texture pixels from each edge (9-slice).
struct SpriteBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool Empty() const { return left <= 0 && bottom <= 0 && right <= 0 && top <= 0; }
};

class AtlasPage;

class Sprite {
public:
    // A sprite over a whole texture or part of it; pivot normalised, (0, 0) the bottom left.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, SDL_Rect rect, Vector2 pivot = {0.5f, 0.5f},
                                          float pixelsPerUnit = 100, SpriteBorder border = {}, std::string name = {});

    const std::string& Name() const { return _name; }  // "<Sheet>/<name>" for atlas sprites
    const std::shared_ptr<Texture>& GetTexture() const { return _texture; }
    SDL_Rect Rect() const { return _rect; }  // in texture pixels, top-left origin
    Vector2 Pivot() const { return _pivot; }
    // The pivot in texture pixels from the sprite's bottom left.
    Vector2 PivotPixels() const { return {_pivot.x * float(_rect.w), _pivot.y * float(_rect.h)}; }
    float PixelsPerUnit() const { return _ppu; }
    SpriteBorder Border() const { return _border; }
    // Size in world units (rect / pixels per unit).
    Vector2 Size() const { return {float(_rect.w) / _ppu, float(_rect.h) / _ppu}; }
    // The region on its texture as (xMin, yMin, xMax, yMax) in 0..1, top-left origin.
    Vector4 UV() const;
    int Page() const { return _page; }
    // The page this sprite lives on, for effects that need its pixels (nullptr for plain textures).
    const std::shared_ptr<AtlasPage>& GetPage() const { return _atlasPage; }

    Sprite(std::shared_ptr<Texture> texture, SDL_Rect rect, Vector2 pivot, float ppu, SpriteBorder border, std::string name,
           std::shared_ptr<AtlasPage> page = nullptr, int pageIndex = 0);

private:
    std::string _name;
    std::shared_ptr<Texture> _texture;
    SDL_Rect _rect;
    Vector2 _pivot;
    float _ppu;
    SpriteBorder _border;
    std::shared_ptr<AtlasPage> _atlasPage;
    int _page;
};

// One page of a packed sheet: its texture, and (with a drawing renderer) its pixels and derived
// textures the material effects use.
class AtlasPage {
public:
    enum class Variant { Grey, White };  // luminance; white with the page's alpha
    // A page over pixels held from the start.
    AtlasPage(std::shared_ptr<Texture> texture, std::shared_ptr<Image> pixels) : _texture(std::move(texture)), _pixels(std::move(pixels)) {}
    // A page whose pixels stay in its file (halved when `half`) until an effect needs them: once
    // uploaded, most pages are only ever drawn from their texture.
    AtlasPage(std::shared_ptr<Texture> texture, std::filesystem::path file, bool half)
        : _texture(std::move(texture)), _file(std::move(file)), _half(half) {}
    const std::shared_ptr<Texture>& GetTexture() const { return _texture; }
    // The page's pixels, read from its file on the first call and kept from then on (effects that
    // redraw regions of the page keep asking); nullptr when there are none.
    std::shared_ptr<Image> Pixels();
    // The page with every pixel transformed (made on first use); the plain texture when there are no pixels.
    std::shared_ptr<Texture> VariantTexture(Variant v);
    // The alpha of a region of the page, a byte a pixel, rows top to bottom, kept per region; nullptr
    // without pixels. A page that does not hold its pixels reads its file at most once a frame for
    // this (ReleaseTransientPages lets the read go).
    std::shared_ptr<const std::vector<uint8_t>> RegionAlpha(SDL_Rect rect);
    ~AtlasPage();

private:
    // The held pixels, or the file's read for this call only.
    std::shared_ptr<Image> Decode() const;

    std::shared_ptr<Texture> _texture;
    std::shared_ptr<Image> _pixels;
    std::filesystem::path _file;
    bool _half = false;
    std::shared_ptr<Texture> _variants[2];
    std::map<std::tuple<int, int, int, int>, std::shared_ptr<const std::vector<uint8_t>>> _regionAlpha;
};

// Drops the pages' pixels read for this frame's region requests (the render pass calls it at its end).
void ReleaseTransientPages();

class Sprites {
public:
    // The sprite at "<Sheet>/<name>", loading its sheet on first use; nullptr with an error line
    // ("Sprites.Get: ...") for an unknown sheet or name. Each missing address is logged once.
    static std::shared_ptr<const Sprite> Get(std::string_view address);
    // True when the sheet's index exists and reads.
    static bool HasSheet(std::string_view sheet);
    // Every sprite name of a sheet ("<Sheet>/<name>"), sorted.
    static std::vector<std::string> Names(std::string_view sheet);
    // Where packed sheets are read from (default: the build's atlas folder).
    static void SetAtlasDir(std::filesystem::path dir);
    static std::filesystem::path AtlasDir();
    // Forgets every loaded sheet (after the renderer changed; tests).
    static void Clear();
};

// A sprite field in content: the sprite's address; resolved on first use.
class SpriteRef {
public:
    SpriteRef() = default;
    SpriteRef(std::string address) : _address(std::move(address)) {}
    SpriteRef(std::shared_ptr<const Sprite> sprite) : _sprite(std::move(sprite)) {
        if (_sprite) _address = _sprite->Name();
    }
    const std::string& Address() const { return _address; }
    const Sprite* Get() const;
    std::shared_ptr<const Sprite> Shared() const {
        Get();
        return _sprite;
    }
    explicit operator bool() const { return Get() != nullptr; }
    bool Empty() const { return _address.empty() && !_sprite; }

private:
    std::string _address;
    mutable std::shared_ptr<const Sprite> _sprite;
    mutable bool _resolved = false;
};

}  // namespace engine::render

#include <nlohmann/json_fwd.hpp>
namespace engine {
class Renderer;
}
namespace engine::render {
// A texture of the image in the pixel order renderers draw fastest (every texture the layer makes).
std::shared_ptr<Texture> MakeTexture(Renderer& renderer, const Image& image, const std::string& name = {});
// Content reads a sprite field as its address; an address that names no sprite is a load error.
void from_json(const nlohmann::json& j, SpriteRef& ref);
}  // namespace engine::render
