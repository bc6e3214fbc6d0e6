/*
 * Turns sprites into textured quads in a draw list. Layout cuts a sprite into patches in its own
 * space; EmitSprite takes those through the world matrix and the camera to pixel corners, then
 * draws the same patches in one or more passes chosen by the material's effect. SpriteRenderer,
 * SpriteMask and EmitSpriteRect differ in the matrix, size and material they hand to EmitSprite.
 * Local y points up while texture rows run down, so several steps turn y over. The bounds methods
 * repeat the pivot and flip arithmetic of the drawing and have to stay in step with it.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"
#include "engine/render/PartOverlay.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteEffects.h"

#include <algorithm>
#include <cmath>

namespace engine::render {
namespace {

// A piece of a sprite: a local rectangle (y up) and its texture region (pixels, top-left origin).
struct Patch {
    // Local y grows upwards and source y downwards, so y1 (top) pairs with sy0 and y0 (bottom)
    // with sy1.
    float x0, y0, x1, y1;
    float sx0, sy0, sx1, sy1;  // source pixels: sx0,sy0 top-left of the region, sx1,sy1 bottom-right
};

// Fills [x0, x1] x [y0, y1] with tiles of tw x th showing the source region, shifted by offset (in tiles).
void TileFill(std::vector<Patch>& out, float x0, float y0, float x1, float y1, float tw, float th, float sx0, float sy0, float sx1,
              float sy1, Vector2 offset) {
    // Besides skipping empty areas, this keeps the loops finite and the divisions by tw and th
    // valid.
    if (tw <= 1e-6f || th <= 1e-6f || x1 <= x0 || y1 <= y0) return;
    // Subtracting the floor wraps negative offsets into 0..1 as well: -0.25 becomes 0.75.
    float fx = offset.x - std::floor(offset.x), fy = offset.y - std::floor(offset.y);
    // Bounds the quads one call can add when tiles are tiny against the area; tiles clipped away
    // count too.
    const int maxTiles = 4096;
    int n = 0;
    // Starts up to one tile before the edge and clips. With x0 = 0, x1 = 2, tw = 1 and an offset
    // of 0.25, tiles begin at -0.25, 0.75 and 1.75 and fill 0..0.75, 0.75..1.75 and 1.75..2; the
    // first takes its source from ua = 0.25 onwards.
    for (float ty = y0 - fy * th; ty < y1 && n < maxTiles; ty += th) {
        for (float tx = x0 - fx * tw; tx < x1 && n < maxTiles; tx += tw, ++n) {
            float a0 = std::max(tx, x0), a1 = std::min(tx + tw, x1);
            float b0 = std::max(ty, y0), b1 = std::min(ty + th, y1);
            if (a1 <= a0 || b1 <= b0) continue;
            float ua = (a0 - tx) / tw, ub = (a1 - tx) / tw;  // 0..1 across the tile, left to right
            float va = (b0 - ty) / th, vb = (b1 - ty) / th;  // 0..1 up the tile, bottom to top
            // Source rows run down, so the upper fraction vb gives the top row and va the bottom
            // one.
            out.push_back({a0, b0, a1, b1, sx0 + (sx1 - sx0) * ua, sy1 - (sy1 - sy0) * vb, sx0 + (sx1 - sx0) * ub, sy1 - (sy1 - sy0) * va});
        }
    }
}

// Appends the patches for one sprite, placed so that the pivot lies at the local origin. Simple,
// and Sliced without borders, give one stretched quad (or its scrolled pieces); the rest goes
// through the 3 x 3 grid. A borderless Tiled sprite also uses the grid, where its outer rows and
// columns have no extent and drop out.
void Layout(const Sprite& s, SpriteDrawMode mode, Vector2 size, bool scroll, Vector2 offset, std::vector<Patch>& out) {
    const SDL_Rect r = s.Rect();
    const float ppu = s.PixelsPerUnit();
    const Vector2 pivot = s.Pivot();
    const float rx0 = float(r.x), ry0 = float(r.y), rx1 = float(r.x + r.w), ry1 = float(r.y + r.h);
    if (mode == SpriteDrawMode::Simple || (s.Border().Empty() && mode == SpriteDrawMode::Sliced)) {
        Vector2 sz = mode == SpriteDrawMode::Simple ? s.Size() : size;
        float x0 = -pivot.x * sz.x, y0 = -pivot.y * sz.y;
        // The tile is as large as the sprite itself, so scrolling wraps the picture within its own
        // outline and splits it into at most four pieces.
        if (scroll) TileFill(out, x0, y0, x0 + sz.x, y0 + sz.y, sz.x, sz.y, rx0, ry0, rx1, ry1, offset);
        else out.push_back({x0, y0, x0 + sz.x, y0 + sz.y, rx0, ry0, rx1, ry1});
        return;
    }
    SpriteBorder b = s.Border();
    float x0 = -pivot.x * size.x, y0 = -pivot.y * size.y, x1 = x0 + size.x, y1 = y0 + size.y;
    float bl = b.left / ppu, br = b.right / ppu, bb = b.bottom / ppu, bt = b.top / ppu;
    // Borders wider than the sprite shrink in proportion: left 3 and right 1 in a width of 2
    // become 1.5 and 0.5, and the middle column vanishes. The source cuts below stay whole, so the
    // border picture is squeezed, not cropped.
    if (bl + br > size.x && bl + br > 0) { float k = size.x / (bl + br); bl *= k, br *= k; }
    if (bb + bt > size.y && bb + bt > 0) { float k = size.y / (bb + bt); bb *= k, bt *= k; }
    // Cut lines in local units, matched index by index with the source cuts. A region 30 pixels
    // wide with borders of 10, at 10 pixels per unit and size 5 with pivot 0, gives xs 0, 1, 4, 5
    // against us 0, 10, 20, 30.
    const float xs[4] = {x0, x0 + bl, x1 - br, x1};
    const float ys[4] = {y0, y0 + bb, y1 - bt, y1};
    const float us[4] = {rx0, rx0 + b.left, rx1 - b.right, rx1};
    const float vs[4] = {ry1, ry1 - b.bottom, ry0 + b.top, ry0};  // bottom to top
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
            if (i == 1 && j == 1 && (mode == SpriteDrawMode::Tiled || scroll)) {
                // One tile is the centre region at its natural size. vs falls from bottom to top,
                // hence vs[1] - vs[2]. A centre without pixels gives a zero tile, for which
                // TileFill adds nothing.
                float tw = (us[2] - us[1]) / ppu, th = (vs[1] - vs[2]) / ppu;
                TileFill(out, xs[1], ys[1], xs[2], ys[2], tw, th, us[1], vs[2], us[2], vs[1], offset);
                continue;
            }
            out.push_back({xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j + 1], us[i + 1], vs[j]});
        }
}

// Multiplies channels as fractions of 255; adding 127 rounds to nearest, so 255 leaves the other
// colour unchanged.
Color Mul(Color a, Color b) {
    return {uint8_t((a.r * b.r + 127) / 255), uint8_t((a.g * b.g + 127) / 255), uint8_t((a.b * b.b + 127) / 255),
            uint8_t((a.a * b.a + 127) / 255)};
}

}  // namespace

void EmitSprite(const Sprite& sprite, const Matrix4x4& world, const CameraView& view, DrawCommand command, Color color,
                bool flipX, bool flipY, SpriteDrawMode mode, Vector2 size, const Material& material, DrawList& out) {
    const MaterialEffect effect = material.Effect();
    color = Mul(color, material.TintColor());
    bool scroll = effect == MaterialEffect::Scroll;
    Vector2 offset{0, 0};
    // The offset counts in tiles: the material's own texture offset plus speed times the running
    // time. Layout builds it into the patches, so Scroll needs no case of its own in the switch.
    if (scroll) {
        Vector4 speed = material.GetVector("_ScrollSpeed");
        offset = material.GetTextureOffset("_MainTex") + Vector2{speed.x, speed.y} * float(Time::time);
    }
    // Reused between calls to save allocations. The passes below read it, so a nested EmitSprite
    // on the same thread before the last pass would replace these patches.
    static thread_local std::vector<Patch> patches;
    patches.clear();
    Layout(sprite, mode, size, scroll, offset, patches);
    if (patches.empty()) return;

    const auto& texture = sprite.GetTexture();
    SDL_Texture* base = texture ? texture->Sdl() : nullptr;
    const float tw = texture ? float(std::max(1, texture->Width())) : 1, th = texture ? float(std::max(1, texture->Height())) : 1;

    const bool snapPatches = patches.size() > 1 && mode == SpriteDrawMode::Sliced;
    // One pass: patches drawn with a texture whose pixels map from the sprite's page by (originX, originY).
    auto pass = [&](SDL_Texture* tex, float texW, float texH, float originX, float originY, BlendMode blend, Color c) {
        // Each pass works on its own copy, so one pass's texture and blend mode do not leak into
        // the next.
        DrawCommand cmd = command;
        cmd.texture = tex;
        cmd.blend = blend;
        for (const Patch& p : patches) {
            // A flip negates the positions about the pivot but leaves the source coordinates with
            // their corners, which mirrors the picture.
            float lx0 = p.x0, lx1 = p.x1, ly0 = p.y0, ly1 = p.y1;
            if (flipX) lx0 = -lx0, lx1 = -lx1;
            if (flipY) ly0 = -ly0, ly1 = -ly1;
            // Corner order is top-left, top-right, bottom-right, bottom-left, as seen before any
            // flip, matching the source rectangle given to AddQuad.
            const Vector3 local[4] = {{lx0, ly1, 0}, {lx1, ly1, 0}, {lx1, ly0, 0}, {lx0, ly0, 0}};
            SDL_FPoint corners[4];
            for (int i = 0; i < 4; ++i) {
                Vector3 w = world.MultiplyPoint(local[i]);
                corners[i] = view.ToPixel({w.x, w.y});
            }
            // The patches of a sliced sprite meet on whole pixels when they stand upright: a
            // renderer that draws an upright quad as a rectangle of whole pixels would otherwise
            // round each patch on its own and leave a column or row of pixels between two of them.
            if (snapPatches && std::abs(corners[0].y - corners[1].y) < 1e-3f && std::abs(corners[1].x - corners[2].x) < 1e-3f)
                for (SDL_FPoint& c : corners) c = {std::round(c.x), std::round(c.y)};
            // Moves page pixels into the pass's texture before scaling to 0..1. For a derived
            // texture of a region at x = 32 and 8 wide, source 32..40 becomes 0..1; page textures
            // pass an origin of 0.
            out.AddQuad(cmd, corners, (p.sx0 - originX) / texW, (p.sy0 - originY) / texH, (p.sx1 - originX) / texW,
                        (p.sy1 - originY) / texH, c);
        }
    };

    const auto& page = sprite.GetPage();
    switch (effect) {
        // Cross-fades by drawing the grey variant over the coloured sprite with its alpha scaled
        // by the amount. At 1 the coloured pass is left out, at 0 the grey one.
        case MaterialEffect::Grey: {
            float amount = std::clamp(material.GetFloat("_GreyAmount", 1), 0.f, 1.f);
            auto grey = page ? page->VariantTexture(AtlasPage::Variant::Grey) : texture;
            if (amount < 1) pass(base, tw, th, 0, 0, command.blend, color);
            if (amount > 0) pass(grey ? grey->Sdl() : base, tw, th, 0, 0, command.blend, color.WithAlpha(uint8_t(float(color.a) * amount + 0.5f)));
            break;
        }
        case MaterialEffect::Flash: {
            pass(base, tw, th, 0, 0, command.blend, color);
            float amount = std::clamp(material.GetFloat("_FlashAmount", 0), 0.f, 1.f);
            if (amount > 0) {
                auto white = page ? page->VariantTexture(AtlasPage::Variant::White) : texture;
                auto fc = material.GetColor("_FlashColor", {1, 1, 1, 1});
                // The flash also scales with the sprite's alpha, so a half-faded sprite flashes at
                // half strength.
                Color flash = Color::Float(fc.r, fc.g, fc.b, fc.a * amount * float(color.a) / 255.f);
                pass(white ? white->Sdl() : base, tw, th, 0, 0, BlendMode::Additive, flash);
            }
            break;
        }
        case MaterialEffect::Dissolve: {
            DissolveParams d;
            d.clip = material.GetFloat("_AlphaClip", 0);
            d.dissolve = material.GetFloat("_Dissolve", 0);
            d.edgeWidth = material.GetFloat("_EdgeWidth", 0.06f);
            d.edge = material.GetColor("_EdgeColor", {1.f, 0.62f, 0.25f, 1.f});
            d.white = material.GetInt("_ShapeOnly") != 0;
            // Fully dissolved: nothing is drawn and no texture is derived.
            if (d.dissolve >= 1) break;
            SDL_Rect r = sprite.Rect();
            auto derived = page ? DerivedRegion(*page, r, d) : nullptr;
            // The derived texture holds just the sprite's region, so its size and origin replace
            // those of the page. Without one the sprite is drawn plain.
            if (derived) pass(derived->Sdl(), float(r.w), float(r.h), float(r.x), float(r.y), command.blend, color);
            else pass(base, tw, th, 0, 0, command.blend, color);
            break;
        }
        case MaterialEffect::Overlay: {
            pass(base, tw, th, 0, 0, command.blend, color);
            // A mirrored drawing (by its transform or flip) runs against the overlay's render texture.
            const Vector3 o = world.MultiplyPoint({0, 0, 0}), ex = world.MultiplyPoint({1, 0, 0}), ey = world.MultiplyPoint({0, 1, 0});
            // The sign of the determinant of the transformed x and y axes tells whether the matrix
            // mirrors. One flip reverses that and two cancel, so a scale of -1 in x together with
            // flipX counts as not mirrored.
            const bool mirrored = (((ex.x - o.x) * (ey.y - o.y) - (ex.y - o.y) * (ey.x - o.x)) < 0) != (flipX != flipY);
            if (auto overlay = PartOverlayTexture(sprite, material, mirrored)) {
                const SDL_Rect r = sprite.Rect();
                // Uses region coordinates like the dissolve texture, and Alpha blending whatever
                // blend mode the command carries.
                pass(overlay->Sdl(), float(r.w), float(r.h), float(r.x), float(r.y), BlendMode::Alpha, color);
            }
            const float shine = std::clamp(material.GetFloat("_DamageShine", 0), 0.f, 1.f);
            if (shine > 0) {
                auto white = page ? page->VariantTexture(AtlasPage::Variant::White) : texture;
                pass(white ? white->Sdl() : base, tw, th, 0, 0, BlendMode::Additive, color.WithAlpha(uint8_t(float(color.a) * shine + 0.5f)));
            }
            break;
        }
        default: pass(base, tw, th, 0, 0, command.blend, color); break;
    }
}

// Builds a matrix that carries the sprite's local space onto the target rectangle and leaves the
// rest to EmitSprite.
void EmitSpriteRect(const Sprite& sprite, SDL_FRect rect, float pixelsPerTexel, const CameraView& view, DrawCommand command,
                    Color color, SpriteDrawMode mode, const Material& material, DrawList& out) {
    if (rect.w <= 0 || rect.h <= 0) return;
    const Vector2 pivot = sprite.Pivot();
    // The pivot is measured from the bottom and the rectangle from the top. With y = 100, h = 50
    // and pivot.y = 0.2 the origin lands at 140, so the sprite spans 100 to 150.
    const Vector3 at{rect.x + pivot.x * rect.w, rect.y + (1 - pivot.y) * rect.h, 0};
    // Pixels grow downwards: the sprite's local y (up) is turned over.
    Vector3 scale;
    Vector2 size{0, 0};
    if (mode == SpriteDrawMode::Simple) {
        Vector2 s = sprite.Size();
        scale = {rect.w / std::max(s.x, 1e-6f), -rect.h / std::max(s.y, 1e-6f), 1};
    } else {
        // Screen pixels per local unit. At 100 pixels per unit and pixelsPerTexel 2 this is 200: a
        // rectangle 400 wide becomes size 2, and a 10-pixel border covers 20 screen pixels. Values
        // of zero or less count as 1.
        float unit = sprite.PixelsPerUnit() * (pixelsPerTexel > 0 ? pixelsPerTexel : 1);
        scale = {unit, -unit, 1};
        size = {rect.w / unit, rect.h / unit};
    }
    CameraView screen = view;
    screen.screenSpace = true;
    EmitSprite(sprite, Matrix4x4::TRS(at, Quaternion::Identity(), scale), screen, command, color, false, false, mode, size, material,
               out);
}

Vector2 SpriteRenderer::LocalSize() const {
    const Sprite* s = sprite.Get();
    if (drawMode == SpriteDrawMode::Simple) return s ? s->Size() : Vector2{0, 0};
    return size;
}

namespace {
// Transforms all four corners, because under rotation two opposite ones would not enclose the
// rectangle.
Bounds2D WorldBoundsOf(const Transform* t, Vector2 localMin, Vector2 localMax) {
    const Matrix4x4& m = t->LocalToWorldMatrix();
    Vector2 pts[4];
    const Vector3 local[4] = {{localMin.x, localMin.y, 0}, {localMax.x, localMin.y, 0}, {localMax.x, localMax.y, 0}, {localMin.x, localMax.y, 0}};
    for (int i = 0; i < 4; ++i) {
        Vector3 w = m.MultiplyPoint(local[i]);
        pts[i] = {w.x, w.y};
    }
    return Bounds2D::FromPoints(pts, 4);
}

Bounds2D SpriteBounds(const Transform* t, const Sprite* s, Vector2 sz, bool flipX, bool flipY) {
    Vector3 p = t->Position();
    // Without a sprite the bounds shrink to a point at the object's position.
    if (!s) return {{p.x, p.y}, {p.x, p.y}};
    Vector2 pivot = s->Pivot();
    Vector2 mn{-pivot.x * sz.x, -pivot.y * sz.y}, mx{mn.x + sz.x, mn.y + sz.y};
    // Swapping before negating keeps the minimum below the maximum: -1..3 becomes -3..1.
    if (flipX) std::swap(mn.x, mx.x), mn.x = -mn.x, mx.x = -mx.x;
    if (flipY) std::swap(mn.y, mx.y), mn.y = -mn.y, mx.y = -mx.y;
    return WorldBoundsOf(t, mn, mx);
}
}  // namespace

Bounds2D SpriteRenderer::GetBounds() const { return SpriteBounds(GetTransform(), sprite.Get(), LocalSize(), flipX, flipY); }

void SpriteRenderer::Emit(const CameraView& view, const SortKey& key, DrawList& out) {
    const Sprite* s = sprite.Get();
    // Skips sprites that could not be seen. The command starts with a null texture because
    // EmitSprite sets one for each pass.
    if (!s || color.a == 0) return;
    EmitSprite(*s, GetTransform()->LocalToWorldMatrix(), view, MakeCommand(key, nullptr), color, flipX, flipY, drawMode, size,
               DrawMaterial(), out);
}

void SpriteRenderer::DeclareFields(Fields<SpriteRenderer>& f) {
    f.Include<Drawable>()
        .Add("sprite", &SpriteRenderer::sprite)
        .Add("color", &SpriteRenderer::color)
        .Add("flipX", &SpriteRenderer::flipX)
        .Add("flipY", &SpriteRenderer::flipY)
        .Add("drawMode", &SpriteRenderer::drawMode)
        .Add("size", &SpriteRenderer::size);
}

Bounds2D SpriteMask::GetBounds() const {
    const Sprite* s = sprite.Get();
    return SpriteBounds(GetTransform(), s, s ? s->Size() : Vector2{0, 0}, false, false);
}

// Draws the mask's shape through the dissolve effect, marked as a mask source with the range of
// layer indices it applies to. An empty name leaves that end of the range open.
void SpriteMask::Emit(const CameraView& view, const SortKey& key, DrawList& out) {
    const Sprite* s = sprite.Get();
    if (!s) return;
    DrawCommand c = MakeCommand(key, nullptr);
    c.maskSource = true;
    c.maskFront = frontLayer.empty() ? 0 : SortingLayers::IndexOf(frontLayer);
    c.maskBack = backLayer.empty() ? 1 << 30 : SortingLayers::IndexOf(backLayer);
    // The shape itself must be neither cut by masks nor lit.
    c.mask = MaskInteraction::None;
    c.lit = false;
    // With no dissolve level set, the alpha clip alone decides which pixels stay, and they come
    // out white.
    Material shape("SpriteMask", MaterialEffect::Dissolve);
    shape.SetFloat("_AlphaClip", alphaCutoff);
    shape.SetInt("_ShapeOnly", 1);
    EmitSprite(*s, GetTransform()->LocalToWorldMatrix(), view, c, Color::White, false, false, SpriteDrawMode::Simple, {}, shape, out);
}

// Both ends are inclusive. The range is worked out as in Emit, so a change to one belongs in the
// other.
bool SpriteMask::Covers(int index) const {
    int front = frontLayer.empty() ? 0 : SortingLayers::IndexOf(frontLayer);
    int back = backLayer.empty() ? 1 << 30 : SortingLayers::IndexOf(backLayer);
    return index >= front && index <= back;
}

void SpriteMask::DeclareFields(Fields<SpriteMask>& f) {
    f.Add("sprite", &SpriteMask::sprite)
        .Add("frontLayer", &SpriteMask::frontLayer)
        .Add("backLayer", &SpriteMask::backLayer)
        .Add("alphaCutoff", &SpriteMask::alphaCutoff)
        .Add("sortingLayer", &SpriteMask::sortingLayer);
}

}  // namespace engine::render
