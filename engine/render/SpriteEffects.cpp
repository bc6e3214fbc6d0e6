/*
 * Builds textures for page regions with alpha clipping, a noise dissolve or a white fill applied
 * on the CPU, and caches them. DerivedRegion rounds its parameters to coarse levels first, so an
 * animated effect reuses a limited set of textures.
 */
#include "engine/render/SpriteEffects.h"

#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace engine::render {
namespace {

using Key = std::tuple<const AtlasPage*, int, int, int, int, int, int, bool>;
std::map<Key, std::shared_ptr<Texture>>& Cache() {
    static std::map<Key, std::shared_ptr<Texture>> cache;
    return cache;
}

// Unsigned arithmetic wraps by definition, so a grid point always gives the same value in 0..1,
// negative coordinates included.
float Hash(int x, int y) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xffffu) / 65535.f;
}

// Steps of 1/64: 0.5 and 0.503 both give 32 and share a texture.
int Level(float v) { return std::clamp(int(std::lround(v * 64)), 0, 64); }

}  // namespace

float DissolveNoise(int x, int y) {
    // Two octaves of value noise, cells of 8 and 3 pixels.
    auto octave = [](float fx, float fy) {
        int ix = int(std::floor(fx)), iy = int(std::floor(fy));
        float tx = fx - float(ix), ty = fy - float(iy);
        // Smooths the blend so that cell borders do not show as creases.
        tx = tx * tx * (3 - 2 * tx), ty = ty * ty * (3 - 2 * ty);
        float a = Hash(ix, iy), b = Hash(ix + 1, iy), c = Hash(ix, iy + 1), d = Hash(ix + 1, iy + 1);
        return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
    };
    float n = 0.7f * octave(float(x) / 8.f, float(y) / 8.f) + 0.3f * octave(float(x) / 3.f + 17.f, float(y) / 3.f + 5.f);
    return std::clamp(n, 0.f, 1.f);
}

std::shared_ptr<Texture> DerivedRegion(AtlasPage& page, SDL_Rect rect, const DissolveParams& p) {
    Renderer* renderer = RenderSystem::CurrentRenderer();
    if (!renderer || renderer->IsNull()) return nullptr;
    const int clip = Level(p.clip), dissolve = Level(p.dissolve), edge = Level(p.edgeWidth);
    // Edge is at most 64, so dissolve * 100 + edge is unique for each pair: 32 and 5 give 3205.
    Key key{&page, rect.x, rect.y, rect.w, rect.h, clip, dissolve * 100 + edge, p.white};
    auto& cache = Cache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    const auto pixels = page.Pixels();
    if (!pixels) return nullptr;
    if (cache.size() > 512) cache.clear();

    Image out(rect.w, rect.h);
    // Uses the rounded levels, so the pixels match the key.
    const float clipV = float(clip) / 64.f, dissolveV = float(dissolve) / 64.f, edgeV = float(edge) / 64.f;
    const Color edgeColor = Color::Float(p.edge.r, p.edge.g, p.edge.b, p.edge.a);
    for (int y = 0; y < rect.h; ++y)
        for (int x = 0; x < rect.w; ++x) {
            Color c = pixels->At(rect.x + x, rect.y + y);
            if (float(c.a) / 255.f < clipV || (clipV > 0 && c.a == 0)) c.a = 0;
            if (dissolveV > 0 && c.a > 0) {
                // Coordinates are relative to the region, so its place on the page does not alter
                // the pattern.
                float n = DissolveNoise(x, y);
                if (n < dissolveV) c.a = 0;
                else if (n < dissolveV + edgeV) c = Color(edgeColor.r, edgeColor.g, edgeColor.b, c.a);
            }
            // Comes last, so white also covers the edge colour.
            if (p.white) c = Color(255, 255, 255, c.a);
            out.Set(x, y, c);
        }
    auto texture = MakeTexture(*renderer, out, "derived");
    cache[key] = texture;
    return texture;
}

void ClearDerivedRegions() { Cache().clear(); }

}  // namespace engine::render
