#pragma once
// The 2D draw API over an SDL renderer. A renderer made without an SDL renderer is the null
// renderer: every draw call is accepted and ignored, sizes still answer, textures keep their sizes.
// Coordinates are pixels of the current target (the window's drawable, or a render target).
#include "engine/base/Lifetime.h"
#include "engine/window/Color.h"
#include "engine/window/Text.h"
#include "engine/window/Texture.h"

#include <SDL2/SDL_render.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class BlendMode {
    None,           // copy source
    Alpha,          // source over destination
    Additive,       // destination + source * alpha
    Multiply,       // destination * source (with alpha)
    Modulate,       // destination * source colour
    Premultiplied,  // source colour already multiplied by its alpha (falls back to Alpha where unsupported)
};

enum class Flip : uint8_t { None = 0, Horizontal = 1, Vertical = 2, Both = 3 };

// One textured quad: part of a texture into a destination rectangle.
struct TextureQuad {
    std::optional<SDL_Rect> source;  // whole texture when unset
    SDL_FRect dest{};
    Color tint = Color::White;  // colour and alpha multiplied into the texture
    double angle = 0;           // degrees, clockwise on screen
    std::optional<SDL_FPoint> pivot;  // rotation centre relative to dest's top-left; dest's centre when unset
    Flip flip = Flip::None;
    BlendMode blend = BlendMode::Alpha;
};

class Renderer {
public:
    // sdl may be null (the null renderer); nullWidth/nullHeight are then its output size.
    Renderer(SDL_Renderer* sdl, int nullWidth, int nullHeight);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool IsNull() const { return _sdl == nullptr; }
    SDL_Renderer* Sdl() const { return _sdl; }
    // "null", or the SDL driver name ("opengl", "software", ...).
    const std::string& Name() const { return _name; }
    bool IsHardware() const { return _hardware; }
    // Pixel size of the current target.
    SDL_Point OutputSize() const;
    void SetNullSize(int width, int height) { _nullWidth = width, _nullHeight = height; }

    // --- drawing
    void Clear(Color color);
    void FillRect(const SDL_FRect& rect, Color color, BlendMode blend = BlendMode::Alpha);
    // Outline inside rect, thickness pixels wide.
    void DrawRect(const SDL_FRect& rect, Color color, float thickness = 1, BlendMode blend = BlendMode::Alpha);
    // Top colour to bottom colour.
    void FillGradient(const SDL_FRect& rect, Color top, Color bottom, BlendMode blend = BlendMode::Alpha);
    // A filled circle (segments 0: chosen from the radius).
    void FillCircle(SDL_FPoint center, float radius, Color color, int segments = 0, BlendMode blend = BlendMode::Alpha);
    void DrawLine(SDL_FPoint from, SDL_FPoint to, Color color, float thickness = 1, BlendMode blend = BlendMode::Alpha);
    void DrawTexture(SDL_Texture* texture, const TextureQuad& quad);
    void DrawTexture(const Texture& texture, const TextureQuad& quad) { DrawTexture(texture.Sdl(), quad); }
    // Triangles (three vertices each, or three indices each when indices are given). Texture may be null.
    void DrawGeometry(SDL_Texture* texture, std::span<const SDL_Vertex> vertices, std::span<const int> indices = {},
                      BlendMode blend = BlendMode::Alpha);
    // Clip rectangle in target pixels; nullopt clears it.
    void SetClip(std::optional<SDL_Rect> clip);

    // --- text
    // Draws UTF-8 text with its anchor at (x, y) as the style's alignment says; returns the area it covers
    // (also under the null renderer, so layout works headless).
    SDL_FRect DrawText(std::string_view utf8, float x, float y, const TextStyle& style);
    TextMetrics MeasureText(std::string_view utf8, float size) const { return text::Measure(utf8, size); }
    TextCache& TextRuns() { return _textCache; }

    // --- textures and targets
    TextureCache& Textures() { return _textureCache; }
    std::shared_ptr<Texture> LoadTexture(const std::string& path) { return _textureCache.Load(path); }
    std::shared_ptr<Texture> CreateTexture(const Image& image, const std::string& name = {});
    std::shared_ptr<Texture> CreateTextureFromSurface(SDL_Surface* surface, const std::string& name = {});
    std::unique_ptr<RenderTarget> CreateTarget(int width, int height);
    // Draws into target until the matching PopTarget. Targets nest.
    void PushTarget(RenderTarget& target);
    void PopTarget();
    // Back to drawing into the window; targets still pushed are dropped with a warning.
    void ResetTargets();

    // --- reading back
    // Pixels of the current target (area in its pixels; all of it when unset). nullopt under the null renderer.
    std::optional<Image> ReadPixels(std::optional<SDL_Rect> area = std::nullopt);
    // Writes what has been drawn to the window this frame as PNG (call after drawing, before Present).
    bool SaveScreenshot(const std::string& path);

    void Present();
    // While on, what is drawn into the window is dropped (what is drawn into render targets is not):
    // a headless run that only keeps screenshots skips the pixels of the frames it does not keep.
    void SetDiscardFrame(bool on) { _discardFrame = on; }
    bool Discarding() const { return _discardFrame && _targets.empty(); }
    LifeWatch Life() const { return _life.Watch(); }

    // --- drawing straight into the frame surface (software renderer over a CPU surface)
    // The surface the window draws into when the renderer is the software one over it (set by the
    // display); nullptr when drawing goes into a render target or the renderer has no such surface.
    // Write into it only after Flush(), so what SDL still holds queued is drawn first.
    SDL_Surface* DirectSurface() const { return _targets.empty() && !_discardFrame ? _directSurface : nullptr; }
    void SetDirectSurface(SDL_Surface* surface) { _directSurface = _sdl ? surface : nullptr; }
    // Draws every queued SDL command now.
    void Flush();
    // Keeps a CPU copy of the texture's pixels (image: the pixels it was made from) when the renderer
    // has a direct surface, so own compositing can draw it. A texture updated later must be updated
    // with UpdateTexture, which refreshes the copy.
    void KeepPixels(Texture& texture, const Image& image);
    void UpdateTexture(Texture& texture, const Image& image);

private:
    void ApplyDrawColor(Color color, BlendMode blend);
    SDL_BlendMode ToSdl(BlendMode blend) const;

    SDL_Renderer* _sdl;
    std::string _name;
    bool _hardware = false;
    int _nullWidth, _nullHeight;
    SDL_Surface* _directSurface = nullptr;
    bool _discardFrame = false;
    std::vector<RenderTarget*> _targets;
    LifeToken _life;
    TextureCache _textureCache;
    TextCache _textCache;
};

}  // namespace engine
