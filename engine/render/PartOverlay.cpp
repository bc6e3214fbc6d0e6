/*
 * Copies one render texture into another through a material, and paints the weathering picture
 * that the Overlay effect lays over a sprite. PartOverlayTexture boils the sprite region and the
 * material's properties down to a key, answers the texture in the material's draw cache while the
 * key matches, and otherwise has ComposePartOverlay paint a new picture on the CPU. A Blit with
 * MaskRim writes 255, 128 or 0, which the thresholds 192 and 64 in the painting tell apart as
 * stain, rim and nothing.
 */
#include "engine/render/PartOverlay.h"

#include "engine/base/Log.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteEffects.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine::render {
namespace {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

// Straight-alpha "over".
void Over(Rgba& dst, float r, float g, float b, float a) {
    if (a <= 0) return;
    // Half cover over half cover gives 0.5 + 0.5 * 0.5 = 0.75. Colours are weighted by their alpha
    // and divided by this sum, because dst is not premultiplied.
    const float out = a + dst.a * (1 - a);
    if (out <= 0) return;
    dst.r = (r * a + dst.r * dst.a * (1 - a)) / out;
    dst.g = (g * a + dst.g * dst.a * (1 - a)) / out;
    dst.b = (b * a + dst.b * dst.a * (1 - a)) / out;
    dst.a = out;
}

// Rounds a 0..1 strength to one of 65 steps, so a slow fade repaints at most once a step: 0.5 is
// level 32, and 0.005 is level 0, which draws nothing.
int OverlayLevel(float v) { return std::clamp(int(std::lround(v * 64)), 0, 64); }

// What the picture depends on; the picture is made again when any of it changes.
struct OverlayKey {
    // Page and stain pointers are compared by address and not followed, so the key keeps neither
    // alive.
    const AtlasPage* page = nullptr;
    int x = 0, y = 0, w = 0, h = 0;
    const RenderTexture* stain = nullptr;
    uint64_t stainVersion = 0;
    std::array<int, 8> colors{};
    int frost = 0, acid = 0, hitX = 0, hitY = 0;
    std::array<int, 3> rotations{};
    bool mirrored = false;
    // The defaulted comparison covers every member, so a new field joins the cache check by being
    // declared.
    bool operator==(const OverlayKey&) const = default;
};

struct OverlayCache {
    OverlayKey key;
    std::shared_ptr<Texture> texture;
};

int Byte(float v) { return std::clamp(int(std::lround(v * 255)), 0, 255); }

}  // namespace

void Blit(const RenderTexture& src, RenderTexture& dst, const Material* material) {
    if (src.InMemory() != dst.InMemory()) {
        log::Error("Graphics.Blit: a texture in memory and one on the renderer cannot be blitted into each other");
        return;
    }
    if (src.InMemory()) {
        const int w = dst.Width(), h = dst.Height();
        // The result is built apart from dst, so it can be compared with the old content before
        // replacing it.
        std::vector<uint8_t> out(size_t(w) * size_t(h), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out[size_t(y) * size_t(w) + size_t(x)] = src.At(x * src.Width() / w, y * src.Height() / h);
        if (material && material->Effect() == MaterialEffect::MaskRim) {
            // A width of 0 leaves no rim: the searches below then look at the texel itself alone.
            const int r = std::clamp(int(std::lround(material->GetFloat("_RimWidth", 2))), 0, 64);
            // Covered texels full, the band within r texels of them the rim, the rest empty.
            std::vector<uint8_t> covered(out.size());
            // Coverage is set aside first, since out is overwritten while the columns are
            // searched.
            for (size_t i = 0; i < out.size(); ++i) covered[i] = out[i] >= 128;
            // Distance to the nearest covered texel within r, by rows then columns (a square reach).
            std::vector<uint8_t> rows(out.size(), 0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    bool near = false;
                    // Two passes of up to 2r + 1 texels replace a search of the whole square. With
                    // r = 2, a covered texel at (5, 5) puts (7, 7) in the rim: the row pass marks
                    // (7, 5), the column pass finds it.
                    for (int k = std::max(0, x - r); k <= std::min(w - 1, x + r) && !near; ++k) near = covered[size_t(y) * size_t(w) + size_t(k)];
                    rows[size_t(y) * size_t(w) + size_t(x)] = near;
                }
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const size_t i = size_t(y) * size_t(w) + size_t(x);
                    if (covered[i]) {
                        out[i] = 255;
                        continue;
                    }
                    bool near = false;
                    for (int k = std::max(0, y - r); k <= std::min(h - 1, y + r) && !near; ++k) near = rows[size_t(k) * size_t(w) + size_t(x)];
                    out[i] = near ? 128 : 0;
                }
        }
        if (dst.Channel() == out) return;  // unchanged: readers keep what they made of it
        dst.Channel() = std::move(out);
        dst.MarkChanged();
        return;
    }
    Renderer* r = RenderSystem::CurrentRenderer();
    if (!r || r->IsNull() || !dst.Target()) return;
    auto texture = src.GetTexture();
    if (!texture || !texture->Sdl()) return;
    TextureQuad q;
    q.dest = {0, 0, float(dst.Width()), float(dst.Height())};
    // Without a material the old content of dst is overwritten; with one, src is blended onto what
    // dst already holds.
    q.blend = material ? material->Blend() : BlendMode::None;
    if (material) q.tint = material->TintColor();
    r->PushTarget(*dst.Target());
    r->DrawTexture(texture->Sdl(), q);
    r->PopTarget();
    dst.MarkChanged();
}

Image ComposePartOverlay(const std::vector<uint8_t>& alpha, int w, int h, const Material& m, bool mirrored) {
    if (w <= 0 || h <= 0 || alpha.size() < size_t(w) * size_t(h)) return {};
    const auto stain = m.GetRenderTexture("_ComplexFluidTex");
    // A mask with no texel of 64 or more would paint nothing, so it does not count as a stain and
    // cannot by itself cause a picture.
    const bool stained = stain && stain->InMemory() && m.HasProperty("_FluidColor") && stain->CountAtLeast(64) > 0;
    const tween::ColorF fill = m.GetColor("_FluidColor"), rim = m.GetColor("_FluidColorOutline", fill);
    const float frost = std::clamp(m.GetFloat("_FrozenPower", 0), 0.f, 1.f);
    const float acid = std::clamp(m.GetFloat("_AcidPower", 0), 0.f, 1.f);
    if (!stained && frost <= 0 && acid <= 0) return {};
    const Vector4 hit = m.GetVector("_HitUV", {0.5f, 0.5f, 0, 0});
    const Vector4 turns = m.GetVector("_AcidRotations");
    // The hit point counts y from the bottom and the rows run from the top, hence 1 - y: on a
    // sprite 20 high, y = 0.25 lands at row 15.
    const float hx = std::clamp(hit.x, 0.f, 1.f) * float(w), hy = (1 - std::clamp(hit.y, 0.f, 1.f)) * float(h);
    // The corroded area grows with the acid: at 0.5 on a 40 by 20 sprite it is 40 * 0.6 = 24
    // pixels.
    const float reach = float(std::max(w, h)) * (0.2f + 0.8f * acid);
    auto turned = [&](float degrees, int x, int y) {
        // Degrees to radians; the 4096 added below lifts rotated coordinates, which can be
        // negative, above zero for sprites of ordinary size.
        const float a = degrees * 0.01745329f, c = std::cos(a), s = std::sin(a);
        return DissolveNoise(int(std::lround(c * float(x) - s * float(y))) + 4096, int(std::lround(s * float(x) + c * float(y))) + 4096);
    };
    Image out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float a = float(alpha[size_t(y) * size_t(w) + size_t(x)]) / 255.f;
            if (a <= 0) continue;
            Rgba c;
            if (stained) {
                // Samples at the pixel's centre. On a stain 10 wide, column 2 becomes 7 when
                // mirrored, so the stain stays in place on the part while the sprite is flipped.
                int sx = int((float(x) + 0.5f) / float(w) * float(stain->Width()));
                sx = std::clamp(mirrored ? stain->Width() - 1 - sx : sx, 0, stain->Width() - 1);
                const int sy = std::clamp(int((float(y) + 0.5f) / float(h) * float(stain->Height())), 0, stain->Height() - 1);
                const uint8_t v = stain->At(sx, sy);
                // Mud is thicker in places: the part shows a little through.
                const float grain = 0.78f + 0.22f * DissolveNoise(x + 311, y + 97);
                if (v >= 192) Over(c, fill.r, fill.g, fill.b, fill.a * grain * 0.92f);
                else if (v >= 64) Over(c, rim.r, rim.g, rim.b, rim.a * 0.95f);
            }
            if (acid > 0) {
                const float d = std::hypot(float(x) - hx, float(y) - hy) / std::max(1.f, reach);
                // Full strength up to a fifth of the reach, fading to nothing at 1.2 times the
                // reach.
                const float strength = acid * std::clamp(1.2f - d, 0.f, 1.f);
                const float n = std::max({turned(turns.x, x, y), turned(turns.y, x * 2, y * 2), turned(turns.z, x, y * 2)});
                // At strength 0.5 the level is 0.625: noise above it up to 0.695 draws the bright
                // line, higher noise the pit.
                const float level = 1 - 0.75f * strength;
                if (strength > 0 && n > level) {
                    // Eaten pits, a bright acid line round each.
                    if (n > level + 0.07f) Over(c, 0.25f, 0.29f, 0.08f, 0.92f);
                    else Over(c, 0.72f, 0.95f, 0.22f, 0.85f);
                }
            }
            // Frost is painted last, so it covers both stain and acid.
            if (frost > 0) {
                const float n = DissolveNoise(x * 2 + 57, y * 2 + 13);
                Over(c, 0.84f, 0.93f, 1.f, frost * (0.2f + 0.45f * n));
                if (n > 1 - 0.45f * frost) Over(c, 1, 1, 1, 0.9f * frost);
            }
            // Clipping by the sprite's alpha comes after the layers are combined, so soft edges
            // fade the whole picture once.
            c.a *= a;
            out.Set(x, y, Color::Float(c.r, c.g, c.b, c.a));
        }
    return out;
}

std::shared_ptr<Texture> PartOverlayTexture(const Sprite& sprite, const Material& m, bool mirrored) {
    Renderer* renderer = RenderSystem::CurrentRenderer();
    if (!renderer || renderer->IsNull()) return nullptr;
    const auto& page = sprite.GetPage();
    if (!page) return nullptr;
    const SDL_Rect r = sprite.Rect();
    OverlayKey key;
    key.page = page.get();
    key.x = r.x, key.y = r.y, key.w = r.w, key.h = r.h;
    const auto stain = m.GetRenderTexture("_ComplexFluidTex");
    if (stain && m.HasProperty("_FluidColor")) key.stain = stain.get(), key.stainVersion = stain->ContentVersion();
    const tween::ColorF fill = m.GetColor("_FluidColor"), rim = m.GetColor("_FluidColorOutline", fill);
    key.colors = {Byte(fill.r), Byte(fill.g), Byte(fill.b), Byte(fill.a), Byte(rim.r), Byte(rim.g), Byte(rim.b), Byte(rim.a)};
    key.frost = OverlayLevel(m.GetFloat("_FrozenPower", 0));
    key.acid = OverlayLevel(m.GetFloat("_AcidPower", 0));
    // Hit point and rotations enter the key only while acid shows; otherwise changing them would
    // repaint the same picture.
    if (key.acid > 0) {
        const Vector4 hit = m.GetVector("_HitUV", {0.5f, 0.5f, 0, 0}), turns = m.GetVector("_AcidRotations");
        key.hitX = int(std::lround(hit.x * 64)), key.hitY = int(std::lround(hit.y * 64));
        key.rotations = {int(turns.x), int(turns.y), int(turns.z)};
    }
    key.mirrored = mirrored;
    if (!key.stain && key.frost == 0 && key.acid == 0) return nullptr;
    // The cast is unchecked: a material drawn through here must have nothing but an OverlayCache
    // in its draw cache.
    auto cache = std::static_pointer_cast<OverlayCache>(m.drawCache);
    if (cache && cache->key == key) return cache->texture;
    if (!cache) {
        cache = std::make_shared<OverlayCache>();
        m.drawCache = cache;
    }
    // The key is stored before painting, so an empty or failed result is remembered as nullptr and
    // not tried again until the key changes.
    cache->key = key;
    cache->texture.reset();
    // The levels the picture is drawn at (as the key keeps them), so a picture is made once a level.
    Material at = m;
    // Painted from the rounded level, not the raw value: 0.51 becomes level 33 and is drawn at 33
    // / 64, whichever value in that step came first.
    at.SetFloat("_FrozenPower", float(key.frost) / 64.f);
    at.SetFloat("_AcidPower", float(key.acid) / 64.f);
    const auto alpha = page->RegionAlpha(r);
    if (!alpha) return nullptr;
    Image picture = ComposePartOverlay(*alpha, r.w, r.h, at, mirrored);
    if (!picture.Empty()) cache->texture = MakeTexture(*renderer, picture, "part overlay");
    return cache->texture;
}

}  // namespace engine::render
