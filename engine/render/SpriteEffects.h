#pragma once
// Per-pixel effects that colour modulation and blend modes cannot draw (alpha clip, dissolve, mask
// shapes): small textures derived from a sprite's region of its page, cached by region and level.
#include "engine/render/Sprite.h"
#include "engine/tween/Types.h"

#include <memory>

namespace engine::render {

struct DissolveParams {
    float clip = 0;       // pixels with alpha under this vanish
    float dissolve = 0;   // pixels whose noise is under this vanish
    float edgeWidth = 0.06f;
    tween::ColorF edge{1, 0.62f, 0.25f, 1};  // colour of the band just above the dissolve level
    bool white = false;   // keep only the shape: white with the kept alpha
};

// The region of the page with the effect applied (levels in steps of 1/64), or nullptr without pixels.
std::shared_ptr<Texture> DerivedRegion(AtlasPage& page, SDL_Rect rect, const DissolveParams& params);
// Noise in 0..1 at a pixel of a region (smooth over a few pixels, the same every run).
float DissolveNoise(int x, int y);
// Drops every derived texture (after the renderer changed).
void ClearDerivedRegions();

}  // namespace engine::render
