/*
 * Draws shapes, textures and text through an SDL_Renderer, and also works without one: drawing
 * calls then return early, while output sizes, text areas and textures with no SDL handle are
 * still provided. Gradients, circles and thick lines become triangles for DrawGeometry, and text
 * becomes cached line textures for DrawTexture. Render targets form a stack that mirrors SDL's
 * current target, so pushes and pops must pair up within a frame. Textures created here watch
 * _life, which tells them when the SDL renderer is gone.
 */
#include "engine/window/Renderer.h"

#include "engine/base/Log.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
SDL_Vertex Vertex(float x, float y, Color c) { return SDL_Vertex{{x, y}, c.Sdl(), {0, 0}}; }
}  // namespace

// Takes ownership of sdl, which the destructor destroys. The null size is what OutputSize reports
// when there is no SDL renderer and no target is pushed.
Renderer::Renderer(SDL_Renderer* sdl, int nullWidth, int nullHeight)
    : _sdl(sdl), _nullWidth(nullWidth), _nullHeight(nullHeight), _textureCache(*this), _textCache(*this) {
    if (!_sdl) {
        _name = "null";
        return;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(_sdl, &info) == 0) {
        _name = info.name ? info.name : "unknown";
        _hardware = (info.flags & SDL_RENDERER_ACCELERATED) != 0;
    } else {
        _name = "unknown";
    }
}

Renderer::~Renderer() {
    // Cached textures go while the SDL renderer lives; textures still held elsewhere only forget it.
    _textCache.Clear();
    _textureCache.Clear();
    _targets.clear();
    // Has to precede SDL_DestroyRenderer, which frees the renderer's remaining textures itself; a
    // holder that destroyed its texture afterwards would use a dead handle.
    _life.Kill();
    if (_sdl) SDL_DestroyRenderer(_sdl);
}

// Answers for whatever is being drawn into: the current render target if there is one, otherwise
// the frame.
SDL_Point Renderer::OutputSize() const {
    if (!_sdl) {
        if (!_targets.empty()) return {_targets.back()->Width(), _targets.back()->Height()};
        return {_nullWidth, _nullHeight};
    }
    if (SDL_Texture* t = SDL_GetRenderTarget(_sdl)) {
        SDL_Point p{};
        SDL_QueryTexture(t, nullptr, nullptr, &p.x, &p.y);
        return p;
    }
    SDL_Point p{};
    SDL_GetRendererOutputSize(_sdl, &p.x, &p.y);
    return p;
}

SDL_BlendMode Renderer::ToSdl(BlendMode blend) const {
    switch (blend) {
        case BlendMode::None: return SDL_BLENDMODE_NONE;
        case BlendMode::Alpha: return SDL_BLENDMODE_BLEND;
        case BlendMode::Additive: return SDL_BLENDMODE_ADD;
        case BlendMode::Multiply: return SDL_BLENDMODE_MUL;
        case BlendMode::Modulate: return SDL_BLENDMODE_MOD;
        case BlendMode::Premultiplied:
            // The colour already contains its alpha, so the source counts in full: result = source
            // + destination * (1 - source alpha). White at half alpha is stored as 0.5 and gives
            // 0.5 over black.
            return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                              SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    }
    return SDL_BLENDMODE_BLEND;
}

void Renderer::ApplyDrawColor(Color color, BlendMode blend) {
    SDL_SetRenderDrawColor(_sdl, color.r, color.g, color.b, color.a);
    // Some SDL renderers reject composed blend modes; plain alpha blending then takes their place.
    if (SDL_SetRenderDrawBlendMode(_sdl, ToSdl(blend)) != 0) SDL_SetRenderDrawBlendMode(_sdl, SDL_BLENDMODE_BLEND);
}

void Renderer::Clear(Color color) {
    if (!_sdl || Discarding()) return;
    SDL_SetRenderDrawColor(_sdl, color.r, color.g, color.b, color.a);
    SDL_RenderClear(_sdl);
}

void Renderer::FillRect(const SDL_FRect& rect, Color color, BlendMode blend) {
    if (!_sdl || Discarding() || rect.w <= 0 || rect.h <= 0) return;
    ApplyDrawColor(color, blend);
    SDL_RenderFillRectF(_sdl, &rect);
}

void Renderer::DrawRect(const SDL_FRect& rect, Color color, float thickness, BlendMode blend) {
    if (!_sdl || Discarding() || rect.w <= 0 || rect.h <= 0 || thickness <= 0) return;
    // The limit keeps opposite bands from crossing. For a 10x4 rectangle and thickness 3, t
    // becomes 2, the side bands have no height left, and the top and bottom bands alone fill it.
    float t = std::min({thickness, rect.w / 2, rect.h / 2});
    // Four bands that do not overlap, so translucent outlines have even corners.
    SDL_FRect bands[4] = {
        {rect.x, rect.y, rect.w, t},
        {rect.x, rect.y + rect.h - t, rect.w, t},
        {rect.x, rect.y + t, t, rect.h - 2 * t},
        {rect.x + rect.w - t, rect.y + t, t, rect.h - 2 * t},
    };
    ApplyDrawColor(color, blend);
    SDL_RenderFillRectsF(_sdl, bands, (rect.h - 2 * t) > 0 ? 4 : 2);
}

void Renderer::FillGradient(const SDL_FRect& rect, Color top, Color bottom, BlendMode blend) {
    if (!_sdl || Discarding() || rect.w <= 0 || rect.h <= 0) return;
    // Both top corners share one colour and both bottom corners the other, so SDL's interpolation
    // between vertices makes the vertical gradient.
    SDL_Vertex v[4] = {Vertex(rect.x, rect.y, top), Vertex(rect.x + rect.w, rect.y, top),
                       Vertex(rect.x + rect.w, rect.y + rect.h, bottom), Vertex(rect.x, rect.y + rect.h, bottom)};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    DrawGeometry(nullptr, v, idx, blend);
}

void Renderer::FillCircle(SDL_FPoint center, float radius, Color color, int segments, BlendMode blend) {
    // Written as a negation so that a NaN radius is rejected as well.
    if (!_sdl || Discarding() || !(radius > 0)) return;
    // The segment count grows with the radius: 100 gives 75 segments, while 10 gives 7, which is
    // raised to 12.
    if (segments <= 0) segments = std::clamp(static_cast<int>(radius * 0.75f), 12, 128);
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    v.reserve(size_t(segments) + 1);
    idx.reserve(size_t(segments) * 3);
    v.push_back(Vertex(center.x, center.y, color));
    for (int i = 0; i < segments; ++i) {
        float a = 2.0f * 3.14159265f * static_cast<float>(i) / static_cast<float>(segments);
        v.push_back(Vertex(center.x + radius * std::cos(a), center.y + radius * std::sin(a), color));
        // Vertex 0 is the centre and the rim starts at 1. The modulo closes the fan: with 12
        // segments the last triangle is 0, 12, 1.
        idx.insert(idx.end(), {0, 1 + i, 1 + (i + 1) % segments});
    }
    DrawGeometry(nullptr, v, idx, blend);
}

void Renderer::DrawLine(SDL_FPoint from, SDL_FPoint to, Color color, float thickness, BlendMode blend) {
    if (!_sdl || Discarding() || thickness <= 0) return;
    if (thickness <= 1.0f) {
        ApplyDrawColor(color, blend);
        SDL_RenderDrawLineF(_sdl, from.x, from.y, to.x, to.y);
        return;
    }
    float dx = to.x - from.x, dy = to.y - from.y;
    float len = std::sqrt(dx * dx + dy * dy);
    // A line without length has no direction, and the division below would be by zero.
    if (len <= 0) return;
    // The line's normal, scaled to half the thickness. From (0,0) to (10,0) with thickness 4 it is
    // (0,2), so the quad spans y from -2 to 2.
    float nx = -dy / len * thickness / 2, ny = dx / len * thickness / 2;
    SDL_Vertex v[4] = {Vertex(from.x + nx, from.y + ny, color), Vertex(to.x + nx, to.y + ny, color),
                       Vertex(to.x - nx, to.y - ny, color), Vertex(from.x - nx, from.y - ny, color)};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    DrawGeometry(nullptr, v, idx, blend);
}

void Renderer::DrawTexture(SDL_Texture* texture, const TextureQuad& q) {
    if (!_sdl || Discarding() || !texture || q.dest.w == 0 || q.dest.h == 0) return;
    // Tint, alpha and blend mode are stored in the SDL texture, not passed with the draw, so they
    // are set each time or the previous user's values would show.
    SDL_SetTextureColorMod(texture, q.tint.r, q.tint.g, q.tint.b);
    SDL_SetTextureAlphaMod(texture, q.tint.a);
    if (SDL_SetTextureBlendMode(texture, ToSdl(q.blend)) != 0) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    const SDL_Rect* src = q.source ? &*q.source : nullptr;
    // The cast depends on Flip having the same numeric values as SDL_RendererFlip.
    auto flip = static_cast<SDL_RendererFlip>(static_cast<int>(q.flip));
    if (q.angle == 0 && q.flip == Flip::None) {
        SDL_RenderCopyF(_sdl, texture, src, &q.dest);
        return;
    }
    // Without a pivot SDL turns the quad around the centre of dest; the angle is in degrees,
    // clockwise.
    const SDL_FPoint* pivot = q.pivot ? &*q.pivot : nullptr;
    SDL_RenderCopyExF(_sdl, texture, src, &q.dest, q.angle, pivot, flip);
}

// Without indices the vertices are taken in order, three to a triangle. Colours come from the
// vertices alone, because SDL ignores a texture's colour and alpha modulation here.
void Renderer::DrawGeometry(SDL_Texture* texture, std::span<const SDL_Vertex> vertices, std::span<const int> indices,
                            BlendMode blend) {
    if (!_sdl || Discarding() || vertices.empty()) return;
    if (texture) {
        if (SDL_SetTextureBlendMode(texture, ToSdl(blend)) != 0) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    } else if (SDL_SetRenderDrawBlendMode(_sdl, ToSdl(blend)) != 0) {
        SDL_SetRenderDrawBlendMode(_sdl, SDL_BLENDMODE_BLEND);
    }
    if (SDL_RenderGeometry(_sdl, texture, vertices.data(), static_cast<int>(vertices.size()),
                           indices.empty() ? nullptr : indices.data(), static_cast<int>(indices.size())) != 0) {
        log::Warningf("Renderer.DrawGeometry: {}", SDL_GetError());
    }
}

// An empty clip turns clipping off.
void Renderer::SetClip(std::optional<SDL_Rect> clip) {
    if (!_sdl) return;
    SDL_RenderSetClipRect(_sdl, clip ? &*clip : nullptr);
}

// Measures first and returns the area even when nothing can be drawn, so layout code gets the same
// answer with the null renderer. With y 100 and a height of 40, Middle puts the top at 80.
SDL_FRect Renderer::DrawText(std::string_view utf8, float x, float y, const TextStyle& style) {
    TextMetrics m = text::Measure(utf8, style.size);
    float top = y;
    switch (style.valign) {
        case TextVAlign::Top: break;
        case TextVAlign::Middle: top = y - m.height / 2; break;
        case TextVAlign::Baseline: top = y - m.ascent; break;
        case TextVAlign::Bottom: top = y - m.height; break;
    }
    auto lineLeft = [&](float width) {
        switch (style.align) {
            case TextAlign::Left: return x;
            case TextAlign::Center: return x - width / 2;
            case TextAlign::Right: return x - width;
        }
        return x;
    };
    float left = lineLeft(m.width);
    SDL_FRect area{left, top, m.width, m.height};
    if (!_sdl || Discarding() || m.lines == 0) return area;

    int px = text::PixelSize(style.size);
    float lineTop = top;
    size_t start = 0;
    // The <= lets a trailing newline yield its empty last line: for "a\n" the second pass starts
    // at 2, the size, and the next start of 3 ends the loop.
    while (start <= utf8.size()) {
        size_t end = utf8.find('\n', start);
        if (end == std::string_view::npos) end = utf8.size();
        std::string_view line = utf8.substr(start, end - start);
        // The cache is asked for the opaque colour and the alpha is applied as tint, so text that
        // fades reuses one texture instead of needing one for each alpha value.
        if (auto run = _textCache.Get(line, px, style.color.WithAlpha(255))) {
            float w = static_cast<float>(run->Width()), h = static_cast<float>(run->Height());
            TextureQuad q;
            // Whole-pixel positions keep the glyphs from being resampled and blurred. Each line is
            // aligned by its own texture width, not by the block's.
            q.dest = {std::round(lineLeft(w)), std::round(lineTop), w, h};
            q.tint = Color(255, 255, 255, style.color.a);
            DrawTexture(*run, q);
        }
        lineTop += m.lineHeight;
        start = end + 1;
    }
    return area;
}

// The surface stays the caller's to free. With the null renderer the texture has no SDL handle but
// keeps the surface's size, so layout still works.
std::shared_ptr<Texture> Renderer::CreateTextureFromSurface(SDL_Surface* surface, const std::string& name) {
    if (!surface) return nullptr;
    SDL_Texture* t = nullptr;
    if (_sdl) {
        t = SDL_CreateTextureFromSurface(_sdl, surface);
        if (!t) {
            log::Errorf("Renderer.CreateTexture: {}", SDL_GetError());
            return nullptr;
        }
    }
    return std::make_shared<Texture>(t, surface->w, surface->h, _life.Watch(), name);
}

std::shared_ptr<Texture> Renderer::CreateTexture(const Image& image, const std::string& name) {
    if (image.Empty()) return nullptr;
    // The surface borrows the image's pixels without copying them, hence the const_cast. Creating
    // the texture copies them, so the surface can be freed right afterwards and the image still
    // owns its data.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.Data()), image.Width(), image.Height(), 32,
                                                        image.Width() * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        log::Errorf("Renderer.CreateTexture: {}", SDL_GetError());
        return nullptr;
    }
    auto t = CreateTextureFromSurface(s, name);
    SDL_FreeSurface(s);
    return t;
}

// SDL queues draw commands; this runs them now, which matters to code that touches the same pixels
// without going through SDL.
void Renderer::Flush() {
    if (_sdl) SDL_RenderFlush(_sdl);
}

// Stores a second copy of the pixels in main memory, and only when there is a direct surface and
// the sizes match.
void Renderer::KeepPixels(Texture& texture, const Image& image) {
    if (!_directSurface || !texture.Sdl() || image.Width() != texture.Width() || image.Height() != texture.Height()) return;
    auto soft = std::make_unique<SoftPixels>();
    static uint64_t nextId = 0;
    // Each copy gets a fresh id, so replaced contents can be told apart from the old ones.
    soft->w = image.Width(), soft->h = image.Height(), soft->id = ++nextId;
    soft->argb.resize(size_t(soft->w) * size_t(soft->h) + 1);  // room for a texel read past the end with weight 0
    const uint8_t* p = image.Data();
    // Stops before the extra element, which stays 0: a 2x2 image has 5 elements and fills 4.
    for (size_t i = 0; i + 1 < soft->argb.size(); ++i) {
        uint32_t& px = soft->argb[i];
        // Packs RGBA bytes into one ARGB number: 255, 128, 0, 255 becomes 0xFFFF8000.
        px = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]);
        p += 4;
    }
    texture.SetSoft(std::move(soft));
}

void Renderer::UpdateTexture(Texture& texture, const Image& image) {
    if (!texture.Sdl() || image.Width() != texture.Width() || image.Height() != texture.Height()) return;
    SDL_UpdateTexture(texture.Sdl(), nullptr, image.Data(), image.Width() * 4);
    // Refreshes the main-memory copy only where one was already kept; otherwise it would go on
    // showing the old image.
    if (texture.Soft()) KeepPixels(texture, image);
}

std::unique_ptr<RenderTarget> Renderer::CreateTarget(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    SDL_Texture* t = nullptr;
    if (_sdl) {
        t = SDL_CreateTexture(_sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
        if (!t) {
            log::Errorf("Renderer.CreateTarget: {}", SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    }
    return std::make_unique<RenderTarget>(std::make_shared<Texture>(t, width, height, _life.Watch()));
}

void Renderer::PushTarget(RenderTarget& target) {
    // Only the pointer is stored, so the target must live until it is popped. It is pushed even if
    // SDL refuses it, which keeps the caller's PopTarget matched.
    _targets.push_back(&target);
    if (_sdl && SDL_SetRenderTarget(_sdl, target.Sdl()) != 0) log::Errorf("Renderer.PushTarget: {}", SDL_GetError());
}

void Renderer::PopTarget() {
    if (_targets.empty()) {
        log::Error("Renderer.PopTarget: no target to pop");
        return;
    }
    _targets.pop_back();
    // Goes back to the target beneath, or to the frame itself once the stack is empty.
    if (_sdl) SDL_SetRenderTarget(_sdl, _targets.empty() ? nullptr : _targets.back()->Sdl());
}

// Recovers from a missing PopTarget; otherwise the next frame would be drawn into the forgotten
// target.
void Renderer::ResetTargets() {
    if (_targets.empty()) return;
    log::Warningf("Renderer: {} render target(s) still pushed at the end of the frame", _targets.size());
    _targets.clear();
    if (_sdl) SDL_SetRenderTarget(_sdl, nullptr);
}

std::optional<Image> Renderer::ReadPixels(std::optional<SDL_Rect> area) {
    if (!_sdl) return std::nullopt;
    SDL_Point size = OutputSize();
    SDL_Rect r = area.value_or(SDL_Rect{0, 0, size.x, size.y});
    SDL_Rect whole{0, 0, size.x, size.y};
    SDL_Rect clipped{};
    // The image can be smaller than requested: on a 1280x720 output, an area at x 1200 that is 200
    // wide gives 80 columns. An area wholly outside gives nullopt.
    if (!SDL_IntersectRect(&r, &whole, &clipped)) return std::nullopt;
    Image img(clipped.w, clipped.h);
    if (SDL_RenderReadPixels(_sdl, &clipped, SDL_PIXELFORMAT_RGBA32, img.Data(), clipped.w * 4) != 0) {
        log::Errorf("Renderer.ReadPixels: {}", SDL_GetError());
        return std::nullopt;
    }
    return img;
}

bool Renderer::SaveScreenshot(const std::string& path) {
    if (!_sdl) {
        log::Errorf("Renderer.SaveScreenshot: the null renderer has no pixels for {}", path);
        return false;
    }
    SDL_Texture* current = SDL_GetRenderTarget(_sdl);
    // The frame is wanted, not a pushed target. ReadPixels takes its size from the current target
    // too, so the switch has to come before it, and the target is restored before any failure
    // returns.
    if (current) SDL_SetRenderTarget(_sdl, nullptr);
    auto img = ReadPixels();
    if (current) SDL_SetRenderTarget(_sdl, current);
    if (!img) return false;
    // The window has no alpha of its own: save it opaque.
    for (int y = 0; y < img->Height(); ++y)
        for (int x = 0; x < img->Width(); ++x) img->Data()[(y * img->Width() + x) * 4 + 3] = 255;
    if (!img->SavePng(path)) return false;
    log::Infof("Screenshot saved: {} ({}x{})", path, img->Width(), img->Height());
    return true;
}

// Any screenshot must be taken before this, since SDL does not promise the frame's contents after
// presenting.
void Renderer::Present() {
    if (_sdl && !_discardFrame) SDL_RenderPresent(_sdl);
}

}  // namespace engine
