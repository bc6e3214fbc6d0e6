#pragma once
// Own compositing into the frame surface of the software renderer. SDL's software path sets up
// every copy on its own (clipping, blitter choice, colour-key and modulation state), which costs
// more than the pixels of a small sprite; quads that are axis-aligned rectangles of a texture whose
// pixels are kept (Renderer::KeepPixels) are drawn here straight into the surface instead, with
// the same sampling (nearest texel, SDL's rectangle rounding) and blending. Other triangles are
// filled here too: untextured ones (terrain, backgrounds, flat shapes) with their colours
// interpolated, textured ones (rotated sprites, meshes) with the nearest texel as SDL's software
// geometry samples. Other blend modes and textures without a CPU copy stay on SDL.
#include "engine/render/Drawable.h"

#include <SDL2/SDL_surface.h>

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace engine::render::soft {

// One quad as an axis-aligned rectangle: target pixels, the texel rectangle (a negative width or
// height mirrors it) and the colour every vertex shares.
struct Quad {
    float x0, y0, x1, y1;
    int sx, sy, sw, sh;
    SDL_Color color;
    bool linear;  // filtered when scaled (the texture's scale mode)
};

// One triangle: target pixels, the colour and texture coordinates at each corner.
struct Triangle {
    SDL_FPoint p[3];
    SDL_Color c[3];
    SDL_FPoint uv[3];
};

// Gathers the quads of consecutive commands, then draws them into the surface in their order.
class Compositor {
public:
    // False when the surface cannot be drawn into (neither ARGB8888 nor XRGB8888).
    bool Begin(SDL_Surface* dst);
    // Takes the command unless its blend mode or texture is one it cannot draw (or a textured
    // command's corners differ in colour); false leaves it to the SDL renderer (nothing of it taken).
    bool Add(const DrawList& list, const DrawCommand& command, const SDL_Rect& clip);
    bool Empty() const { return _quads.empty(); }
    // Draws what was added (the caller flushed SDL's queue before) and forgets it. clearedTo: the
    // colour (ARGB) the whole surface was cleared to just before, with nothing drawn since; the
    // quads at the start of such a run that are the same as in owner's run of the last frame are
    // then restored from a copy of the pixels they gave instead of being drawn again.
    void Finish(const void* owner = nullptr, std::optional<uint32_t> clearedTo = std::nullopt);
    // Drops the copies kept for an owner (or all).
    void Forget(const void* owner);
    void ForgetAll();

private:
    static constexpr int kTileW = 512, kTileH = 64;
    static constexpr size_t kMinCachedQuads = 64;
    struct Entry {
        Quad quad;  // a triangle's: its pixel bounds
        std::optional<Triangle> triangle;
        const SoftPixels* tex;
        uint64_t texId;
        BlendMode blend;
        SDL_Rect clip;
        bool operator==(const Entry& o) const;
    };
    struct Snapshot {
        std::vector<Entry> last;  // last frame's run
        size_t lastCommon = 0;    // how many of its quads were the same as the frame before
        size_t prefix = 0;        // the quads pixels holds (0: none)
        std::vector<uint32_t> pixels;
        SDL_Surface* surface = nullptr;
        int w = 0, h = 0;
        uint32_t clear = 0;
    };
    // A filtered stretch of a texture's rectangle to a size: the same pixels wherever it is drawn.
    struct StretchKey {
        uint64_t texId;
        int sx, sy, sw, sh, dw, dh;
        bool operator==(const StretchKey& o) const = default;
    };
    struct StretchKeyHash {
        size_t operator()(const StretchKey& k) const;
    };
    struct Stretched {
        std::vector<uint32_t> pixels;  // empty until the stretch is drawn a second time
        uint64_t lastUse = 0;
    };
    static constexpr size_t kStretchBudget = size_t(4) << 20;  // pixels kept for all stretches
    static constexpr uint64_t kStretchKeep = 240;              // runs a stretch not drawn is kept for

    bool AddTriangles(const DrawList& list, const DrawCommand& command, const SDL_Rect& clip, const SoftPixels* tex);
    // The kept filtered pixels of an entry's stretch, made on its second use; null when it is no
    // filtered stretch, is drawn for the first time or does not fit the budget.
    const uint32_t* StretchedPixels(const Entry& e);
    // Draws quads [begin, end) tile by tile; restore: a whole-surface copy each tile starts from.
    void DrawRange(size_t begin, size_t end, const uint32_t* restore = nullptr);

    SDL_Surface* _dst = nullptr;
    std::vector<Entry> _quads;
    std::vector<std::vector<uint32_t>> _bins;
    std::map<const void*, Snapshot> _snapshots;
    std::unordered_map<StretchKey, Stretched, StretchKeyHash> _stretched;
    std::vector<const uint32_t*> _stretchOf;  // per entry of the range drawn
    size_t _stretchedPixels = 0;
    uint64_t _runs = 0;
};

// dst's colours inside rect multiplied by light's (alpha kept), as SDL's modulate blend.
void ModulateRect(SDL_Surface* dst, const SDL_Surface* light, const SDL_Rect& rect);
// src inside rect blended over the same pixels of dst (source over, src not premultiplied).
void BlendOverRect(SDL_Surface* dst, const SDL_Surface* src, const SDL_Rect& rect);

}  // namespace engine::render::soft
