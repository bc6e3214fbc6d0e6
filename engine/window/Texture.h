#pragma once
// Images in memory, textures on the renderer, render targets and the path-keyed texture cache.
#include "engine/base/Lifetime.h"
#include "engine/window/Color.h"

#include <SDL2/SDL_render.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

class Renderer;

// A texture's pixels kept on the CPU side, for drawing straight into the frame surface of the
// software renderer: ARGB8888 (the frame surface's order), w values a row.
struct SoftPixels {
    int w = 0, h = 0;
    std::vector<uint32_t> argb;
    uint64_t id = 0;  // new for every copy made (pixels that may have changed)
};

// Memory that comes zeroed from the system (calloc): a large transparent image costs no writes
// until its pixels are drawn (the glyph atlas's pages, say, are mostly empty).
template <class T>
struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <class U>
    ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (void* p = std::calloc(n, sizeof(T))) return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }
    // Elements made without a value keep the zeros they came with.
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) { return true; }
};

// RGBA pixels, 8 bits a channel, rows top to bottom.
class Image {
public:
    Image() = default;
    Image(int width, int height, Color fill = Color::Transparent);

    int Width() const { return _width; }
    int Height() const { return _height; }
    bool Empty() const { return _width <= 0 || _height <= 0; }
    Color At(int x, int y) const;
    void Set(int x, int y, Color c);
    // 4 bytes a pixel in R, G, B, A order; Width()*4 bytes a row.
    uint8_t* Data() { return _pixels.data(); }
    const uint8_t* Data() const { return _pixels.data(); }

    // Number of pixels inside area (whole image when null) whose colour differs from c by more than
    // tolerance on some channel.
    int CountDifferent(Color c, int tolerance = 0, const SDL_Rect* area = nullptr) const;

    static std::optional<Image> LoadPng(const std::filesystem::path& file);
    bool SavePng(const std::filesystem::path& file) const;

private:
    int _width = 0, _height = 0;
    std::vector<uint8_t, ZeroedAllocator<uint8_t>> _pixels;
};

// A texture owned by one renderer. Under the null renderer it has a size but no SDL texture.
// Safe to keep past the renderer's end: it then only forgets its handle.
class Texture {
public:
    Texture(SDL_Texture* texture, int width, int height, LifeWatch rendererLife, std::string path = {});
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // nullptr under the null renderer or once the renderer has ended.
    SDL_Texture* Sdl() const { return _rendererLife.Alive() ? _texture : nullptr; }
    int Width() const { return _width; }
    int Height() const { return _height; }
    const std::string& Path() const { return _path; }

    // CPU copy of the pixels (nullptr unless kept: Renderer::KeepPixels).
    const SoftPixels* Soft() const { return _soft.get(); }
    // The CPU copy of a live SDL texture, or nullptr.
    static const SoftPixels* SoftOf(SDL_Texture* texture);

private:
    friend class Renderer;
    void SetSoft(std::unique_ptr<SoftPixels> soft);

    SDL_Texture* _texture;
    std::unique_ptr<SoftPixels> _soft;
    int _width, _height;
    LifeWatch _rendererLife;
    std::string _path;
};

// A texture that can be drawn into (Renderer::PushTarget) and then drawn like any other.
class RenderTarget {
public:
    RenderTarget(std::shared_ptr<Texture> texture) : _texture(std::move(texture)) {}
    const std::shared_ptr<Texture>& GetTexture() const { return _texture; }
    SDL_Texture* Sdl() const { return _texture ? _texture->Sdl() : nullptr; }
    int Width() const { return _texture ? _texture->Width() : 0; }
    int Height() const { return _texture ? _texture->Height() : 0; }

private:
    std::shared_ptr<Texture> _texture;
};

// Textures loaded from image files, one per path. Relative paths are found under the content folder.
class TextureCache {
public:
    explicit TextureCache(Renderer& renderer) : _renderer(renderer) {}

    // The cached texture, loading it on first use; nullptr (and an error line) when the file cannot be read.
    std::shared_ptr<Texture> Load(const std::string& path);
    bool Contains(const std::string& path) const;
    size_t Size() const { return _textures.size(); }
    void Unload(const std::string& path);
    // Drops every texture that nobody else holds.
    size_t UnloadUnused();
    void Clear() { _textures.clear(); }

    static std::filesystem::path Resolve(const std::string& path);

private:
    Renderer& _renderer;
    std::unordered_map<std::string, std::shared_ptr<Texture>> _textures;
};

}  // namespace engine
