/*
 * Lends render textures and takes them back by moving shared pointers between two lists in one
 * static pool. A request reuses the first waiting texture of equal size and format, or creates
 * one. The pool keeps its own pointer to a lent texture, so it stays alive and counted until
 * released.
 */
#include "engine/render/RenderTexturePool.h"

#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <vector>

namespace engine::render {
namespace {

struct Pool {
    std::vector<std::shared_ptr<RenderTexture>> inUse;
    std::vector<std::shared_ptr<RenderTexture>> free;  // oldest first
    Renderer* madeOn = nullptr;
};

Pool& P() {
    static Pool p;
    return p;
}

}  // namespace

bool RenderTexturePool::SupportsFormat(RenderTextureFormat format) {
    return format == RenderTextureFormat::R8 || format == RenderTextureFormat::RGBA32;
}

std::shared_ptr<RenderTexture> RenderTexturePool::GetTemporary(int width, int height, RenderTextureFormat format) {
    Pool& p = P();
    if (!SupportsFormat(format)) format = RenderTextureFormat::RGBA32;
    // Textures on the renderer are only good for the renderer they were made on.
    if (Renderer* now = RenderSystem::CurrentRenderer(); now != p.madeOn) {
        std::erase_if(p.free, [](const auto& t) { return !t->InMemory(); });
        p.madeOn = now;
    }
    // Raised before the search, so a 0 x 5 request matches a waiting 1 x 5 texture.
    width = std::max(1, width), height = std::max(1, height);
    auto it = std::find_if(p.free.begin(), p.free.end(), [&](const auto& t) {
        return t->Width() == width && t->Height() == height && t->Format() == format;
    });
    std::shared_ptr<RenderTexture> texture;
    if (it != p.free.end()) {
        texture = *it;
        p.free.erase(it);
    } else {
        texture = RenderTexture::Create(width, height, format);
    }
    p.inUse.push_back(texture);
    return texture;
}

void RenderTexturePool::ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture) {
    if (!texture) return;
    Pool& p = P();
    auto it = std::find(p.inUse.begin(), p.inUse.end(), texture);
    // A second release of the same texture stops here; otherwise it would wait twice and could be
    // lent to two borrowers at once.
    if (it == p.inUse.end()) return;
    p.inUse.erase(it);
    p.free.push_back(texture);
    // Each release adds one texture, so dropping one is enough: the 33rd pushes out the oldest.
    if (int(p.free.size()) > kMaxPooled) p.free.erase(p.free.begin());
}

int RenderTexturePool::InUse() { return int(P().inUse.size()); }
int RenderTexturePool::Pooled() { return int(P().free.size()); }

// Lent textures stay listed and can still be released afterwards.
void RenderTexturePool::Clear() { P().free.clear(); }

}  // namespace engine::render
