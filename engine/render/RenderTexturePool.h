#pragma once
// Temporary render textures: taken for a while (an effect's off-screen passes) and given back, so
// that textures of the same size and format are made once and reused.
//
// A one-channel request (R8) is served in memory (see RenderTexture): the renderer has no
// one-channel targets, and the in-memory form draws the same headless. A request for a format the
// pool cannot serve falls back to four channels.
#include "engine/render/Camera.h"

#include <memory>

namespace engine::render {

class RenderTexturePool {
public:
    // A texture of at least 1 x 1 texels (smaller sizes are raised to 1), its content undefined.
    static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, RenderTextureFormat format);
    // Gives a texture back (nothing for nullptr or one the pool did not hand out).
    static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture);
    // Whether a format can be drawn into (one-channel textures always can, in memory).
    static bool SupportsFormat(RenderTextureFormat format);

    // Handed out and not given back; waiting in the pool.
    static int InUse();
    static int Pooled();
    // Textures waiting longer than this many releases are dropped (bounds the pool's memory).
    static constexpr int kMaxPooled = 32;
    // Drops every waiting texture (after the renderer changed; tests).
    static void Clear();
};

}  // namespace engine::render
