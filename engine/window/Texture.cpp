/*
 * Holds RGBA images on the CPU, ties SDL textures to the life of their renderer and caches
 * textures by path. Image loads through SDL_image and saves PNG through a temporary file. Texture
 * checks its LifeWatch before it touches the SDL handle, so it can outlive the renderer.
 * TextureCache::Load decodes a file to a surface, has the renderer make the texture and shares the
 * result with later callers.
 */
#include "engine/window/Texture.h"

#include "engine/base/Log.h"
#include "engine/base/Paths.h"
#include "engine/window/Renderer.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace engine {

// Negative sizes become 0. The product is taken in size_t so that large images do not overflow
// int, and _pixels relies on _width and _height being set before it.
Image::Image(int width, int height, Color fill)
    : _width(width > 0 ? width : 0), _height(height > 0 ? height : 0), _pixels(size_t(_width) * size_t(_height) * 4) {
    if (fill == Color::Transparent) return;  // the zeros the memory came with
    for (size_t i = 0; i < _pixels.size(); i += 4) {
        _pixels[i] = fill.r;
        _pixels[i + 1] = fill.g;
        _pixels[i + 2] = fill.b;
        _pixels[i + 3] = fill.a;
    }
}

Color Image::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return Color::Transparent;
    // Rows follow each other without padding: at width 10, pixel (3, 2) starts at byte (2 * 10 +
    // 3) * 4 = 92.
    const uint8_t* p = &_pixels[(size_t(y) * size_t(_width) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Image::Set(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    uint8_t* p = &_pixels[(size_t(y) * size_t(_width) + size_t(x)) * 4];
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
}

// The area is cut to the image first: x -5 with width 10 covers columns 0 to 4, and an area wholly
// outside gives 0. A difference equal to the tolerance still counts as the same colour.
int Image::CountDifferent(Color c, int tolerance, const SDL_Rect* area) const {
    int x0 = 0, y0 = 0, x1 = _width, y1 = _height;
    if (area) {
        x0 = std::max(0, area->x), y0 = std::max(0, area->y);
        x1 = std::min(_width, area->x + area->w), y1 = std::min(_height, area->y + area->h);
    }
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Color p = At(x, y);
            if (std::abs(p.r - c.r) > tolerance || std::abs(p.g - c.g) > tolerance || std::abs(p.b - c.b) > tolerance ||
                std::abs(p.a - c.a) > tolerance)
                ++n;
        }
    return n;
}

// The user data is a plain pointer into the Texture that owns the copy, so it must hold nothing
// but SoftPixels or null.
const SoftPixels* Texture::SoftOf(SDL_Texture* texture) {
    return texture ? static_cast<const SoftPixels*>(SDL_GetTextureUserData(texture)) : nullptr;
}

void Texture::SetSoft(std::unique_ptr<SoftPixels> soft) {
    _soft = std::move(soft);
    // The move has freed the previous copy, so the SDL texture must be given the new address. Once
    // the renderer has ended the handle may not be touched, and only the copy is kept.
    if (_texture && _rendererLife.Alive()) SDL_SetTextureUserData(_texture, _soft.get());
}

std::optional<Image> Image::LoadPng(const std::filesystem::path& file) {
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (!loaded) return std::nullopt;
    // RGBA32 means R, G, B, A in byte order on every platform, which is the layout Image uses.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return std::nullopt;
    Image img(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    // Copied row by row because the surface's pitch may be wider than w * 4 bytes, while Image
    // rows are packed.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(img.Data() + size_t(y) * size_t(rgba->w) * 4, static_cast<uint8_t*>(rgba->pixels) + size_t(y) * size_t(rgba->pitch),
                    size_t(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return img;
}

bool Image::SavePng(const std::filesystem::path& file) const {
    if (Empty()) {
        log::Errorf("Image.SavePng: empty image for {}", file.string());
        return false;
    }
    // The surface borrows _pixels, so freeing it leaves them alone; the const_cast is there
    // because SDL takes a non-const pointer.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(_pixels.data()), _width, _height, 32, _width * 4,
                                                        SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        log::Errorf("Image.SavePng: {}", SDL_GetError());
        return false;
    }
    // Written beside the target and renamed, so a reader never sees half a file.
    std::filesystem::path tmp = file;
    // Appended to the full name, so shot.png is written as shot.png.tmp in the same folder, where
    // the rename needs no copy across file systems.
    tmp += ".tmp";
    int rc = IMG_SavePNG(s, tmp.c_str());
    SDL_FreeSurface(s);
    std::error_code ec;
    if (rc != 0) {
        log::Errorf("Image.SavePng: cannot write {}: {}", file.string(), IMG_GetError());
        std::filesystem::remove(tmp, ec);
        return false;
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        log::Errorf("Image.SavePng: cannot write {}: {}", file.string(), ec.message());
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

Texture::Texture(SDL_Texture* texture, int width, int height, LifeWatch rendererLife, std::string path)
    : _texture(texture), _width(width), _height(height), _rendererLife(std::move(rendererLife)), _path(std::move(path)) {}

Texture::~Texture() {
    // SDL destroys a renderer's textures along with it, so destroying the handle after that would
    // free it twice.
    if (_texture && _rendererLife.Alive()) SDL_DestroyTexture(_texture);
}

std::filesystem::path TextureCache::Resolve(const std::string& path) {
    std::filesystem::path p(path);
    if (p.is_absolute()) return p;
    return paths::ContentDir() / p;
}

std::shared_ptr<Texture> TextureCache::Load(const std::string& path) {
    // The key is the path as given, not the resolved one: a relative and an absolute path to the
    // same file make two textures.
    if (auto it = _textures.find(path); it != _textures.end()) return it->second;
    auto file = Resolve(path);
    SDL_Surface* s = IMG_Load(file.c_str());
    if (!s) {
        log::Errorf("TextureCache.Load: cannot load {}: {}", file.string(), IMG_GetError());
        return nullptr;
    }
    auto t = _renderer.CreateTextureFromSurface(s, path);
    SDL_FreeSurface(s);
    // A failed load is not remembered, so the next call reads the file again.
    if (t) _textures.emplace(path, t);
    return t;
}

bool TextureCache::Contains(const std::string& path) const { return _textures.count(path) != 0; }

// Only the cache's reference goes; holders keep their texture, and a later Load makes a new one.
void TextureCache::Unload(const std::string& path) { _textures.erase(path); }

size_t TextureCache::UnloadUnused() {
    size_t n = 0;
    for (auto it = _textures.begin(); it != _textures.end();) {
        // A count of 1 is the cache's own reference. erase returns the next iterator, so the loop
        // advances only in the other branch.
        if (it->second.use_count() == 1) {
            it = _textures.erase(it);
            ++n;
        } else {
            ++it;
        }
    }
    return n;
}

}  // namespace engine
