#include "engine/ui/Graphic.h"

#include "engine/kernel/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

void Graphic::DeclareFields(Fields<Graphic>& f) {
    f.Add("color", &Graphic::color).Add("raycastTarget", &Graphic::raycastTarget).Add("material", &Graphic::material);
}

RectTransform* Graphic::GetRectTransform() const { return RectOf(GetGameObject()); }

void Graphic::CrossFadeColor(const ColorF& target, float duration, bool ignoreTimeScale, bool useAlpha) {
    ColorF end = target;
    if (!useAlpha) end.a = _crossFade.a;
    _fade.Kill();
    if (duration <= 0 || !IsActiveAndEnabled()) {
        _crossFade = end;
        return;
    }
    _fade = tween::Tweens::To<ColorF>([this] { return _crossFade; }, [this](const ColorF& c) { _crossFade = c; }, end, duration)
                .SetUpdate(ignoreTimeScale ? tween::UpdateKind::Unscaled : tween::UpdateKind::Scaled)
                .SetEase(tween::EaseType::Linear)
                .SetLink(Life());
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    CrossFadeColor(_crossFade.WithAlpha(alpha), duration, ignoreTimeScale, true);
}

void Graphic::OnDisable() { _fade.Kill(); }

// ---- Image

void Image::DeclareFields(Fields<Image>& f) {
    f.Include<Graphic>()
        .Add("sprite", &Image::sprite)
        .Add("type", &Image::type)
        .Add("fillMethod", &Image::fillMethod)
        .Add("fillOrigin", &Image::fillOrigin)
        .Add("fillAmount", &Image::fillAmount)
        .Add("preserveAspect", &Image::preserveAspect)
        .Add("fillCenter", &Image::fillCenter)
        .Add("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier);
}

void Image::SetSprite(std::string name) {
    if (name == sprite) return;
    sprite = std::move(name);
    if (auto* r = GetRectTransform()) LayoutRebuilder::MarkLayoutForRebuild(r);
}

const Sprite* Image::GetSprite() const {
    if (sprite.empty()) return nullptr;
    return Sprites::Find(sprite);
}

Vector2 Image::NativeSize() const {
    const Sprite* s = GetSprite();
    if (!s || s->pixelsPerUnit <= 0) return {0, 0};
    return s->PixelSize() * (100.f / s->pixelsPerUnit);
}

void Image::SetNativeSize() {
    auto* r = GetRectTransform();
    Vector2 n = NativeSize();
    if (!r || (n.x == 0 && n.y == 0)) return;
    r->anchorMax = r->anchorMin;
    r->SetSizeDelta(n);
}

float Image::PreferredSize(Axis a) {
    Vector2 n = NativeSize();
    if (type == ImageType::Sliced) {
        const Sprite* s = GetSprite();
        if (!s) return 0;
        float k = 100.f / s->pixelsPerUnit / std::max(pixelsPerUnitMultiplier, 1e-3f);
        return a == Axis::Horizontal ? (s->border.x + s->border.z) * k : (s->border.y + s->border.w) * k;
    }
    return a == Axis::Horizontal ? n.x : n.y;
}

namespace {
void EmitQuad(MeshSink& sink, SDL_Texture* tex, const Affine& w, float x0, float y0, float x1, float y1, float u0, float v0,
              float u1, float v1, Color c) {
    if (x1 <= x0 || y1 <= y0) return;
    // uv rows run top to bottom: v0 is the top of the page region (y1), v1 its bottom (y0)
    Vector2 p[4] = {w.Apply({x0, y0}), w.Apply({x0, y1}), w.Apply({x1, y1}), w.Apply({x1, y0})};
    Vector2 uv[4] = {{u0, v1}, {u0, v0}, {u1, v0}, {u1, v1}};
    sink.Quad(tex, p, uv, c);
}

// A patch of a sliced image: upright, its corners go to whole pixels, so neighbouring patches meet
// exactly however the image is scaled (a renderer that draws an upright quad as a rectangle of whole
// pixels would otherwise round each patch on its own and leave a pixel column or row between them).
void EmitSlice(MeshSink& sink, SDL_Texture* tex, const Affine& w, float x0, float y0, float x1, float y1, float u0, float v0,
               float u1, float v1, Color c) {
    if (x1 <= x0 || y1 <= y0) return;
    Vector2 p[4] = {w.Apply({x0, y0}), w.Apply({x0, y1}), w.Apply({x1, y1}), w.Apply({x1, y0})};
    if (std::abs(p[0].x - p[1].x) < 1e-3f && std::abs(p[1].y - p[2].y) < 1e-3f)
        for (Vector2& q : p) q = {std::round(q.x), std::round(q.y)};
    if (p[2].x == p[0].x || p[2].y == p[0].y) return;
    Vector2 uv[4] = {{u0, v1}, {u0, v0}, {u1, v0}, {u1, v1}};
    sink.Quad(tex, p, uv, c);
}
}  // namespace

void Image::Populate(MeshSink& sink, const engine::ui::Rect& rect, const Affine& world, const ColorF& tint) {
    Color c = ToColor(color * tint);
    if (c.a == 0) return;
    const Sprite* s = GetSprite();
    SDL_Texture* tex = nullptr;
    float tw = 1, th = 1;
    SDL_Rect reg{0, 0, 1, 1};
    if (s) {
        tex = material == UiMaterial::Grey ? Sprites::GreyTexture(*s) : (s->texture ? s->texture->Sdl() : nullptr);
        if (s->texture) tw = float(s->texture->Width()), th = float(s->texture->Height());
        else if (s->pixels) tw = float(s->pixels->Width()), th = float(s->pixels->Height());
        reg = s->region;
    } else if (!sprite.empty()) {
        return;  // a sprite that cannot be found draws nothing (it was logged where it was set)
    }
    float u0 = reg.x / tw, u1 = (reg.x + reg.w) / tw, v0 = reg.y / th, v1 = (reg.y + reg.h) / th;
    if (!s) u0 = v0 = 0, u1 = v1 = 1;
    engine::ui::Rect r = rect;
    if (preserveAspect && s && reg.w > 0 && reg.h > 0 && type != ImageType::Sliced) {
        float aspect = float(reg.w) / float(reg.h);
        if (r.width / std::max(r.height, 1e-6f) > aspect) {
            float w = r.height * aspect;
            r.x += (r.width - w) * 0.5f, r.width = w;
        } else {
            float h = r.width / aspect;
            r.y += (r.height - h) * 0.5f, r.height = h;
        }
    }
    if (type == ImageType::Sliced && s && s->HasBorder()) {
        float k = 100.f / s->pixelsPerUnit / std::max(pixelsPerUnitMultiplier, 1e-3f);
        float bl = s->border.x * k, bb = s->border.y * k, br = s->border.z * k, bt = s->border.w * k;
        // shrink borders that do not fit, keeping their proportions
        if (bl + br > r.width && bl + br > 0) { float f = r.width / (bl + br); bl *= f, br *= f; }
        if (bb + bt > r.height && bb + bt > 0) { float f = r.height / (bb + bt); bb *= f, bt *= f; }
        float xs[4] = {r.xMin(), r.xMin() + bl, r.xMax() - br, r.xMax()};
        float ys[4] = {r.yMin(), r.yMin() + bb, r.yMax() - bt, r.yMax()};
        float us[4] = {u0, (reg.x + s->border.x) / tw, (reg.x + reg.w - s->border.z) / tw, u1};
        // v runs down the page: the top of the rect (ys[3]) is v0
        float vs[4] = {v1, (reg.y + reg.h - s->border.y) / th, (reg.y + s->border.w) / th, v0};
        // borders that meet leave a centre of no pixels: sample the one pixel row or column between them
        if (us[2] - us[1] < 1.f / tw) { float m = (us[1] + us[2]) * 0.5f; us[1] = m - 0.5f / tw, us[2] = m + 0.5f / tw; }
        if (vs[1] - vs[2] < 1.f / th) { float m = (vs[1] + vs[2]) * 0.5f; vs[1] = m + 0.5f / th, vs[2] = m - 0.5f / th; }
        // Pieces are drawn to whole pixels, each rounded on its own: at a fractional scale or
        // position (a panel popping in) two neighbours would round apart and leave a one-pixel
        // seam between them. On an unrotated panel the piece edges are therefore taken to the
        // screen and snapped there once, so neighbouring pieces share each edge.
        const Affine* map = &world;
        const Affine identity{};
        if (world.AxisAligned() && world.a > 0 && world.d > 0) {
            for (float& x : xs) x = std::round(world.a * x + world.tx);
            for (float& y : ys) y = std::round(world.d * y + world.ty);
            map = &identity;
        }
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                if (i == 1 && j == 1 && !fillCenter) continue;
                EmitSlice(sink, tex, *map, xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j + 1], us[i + 1], vs[j], c);
            }
        return;
    }
    if (type == ImageType::Filled) {
        float t = math::Clamp01(fillAmount);
        if (t <= 0) return;
        float x0 = r.xMin(), x1 = r.xMax(), y0 = r.yMin(), y1 = r.yMax();
        float qu0 = u0, qu1 = u1, qv0 = v0, qv1 = v1;  // qv0: top
        if (fillMethod == FillMethod::Horizontal) {
            if (fillOrigin == 0) x1 = x0 + r.width * t, qu1 = u0 + (u1 - u0) * t;
            else x0 = x1 - r.width * t, qu0 = u1 - (u1 - u0) * t;
        } else {
            if (fillOrigin == 0) y1 = y0 + r.height * t, qv0 = v1 - (v1 - v0) * t;
            else y0 = y1 - r.height * t, qv1 = v0 + (v1 - v0) * t;
        }
        EmitQuad(sink, tex, world, x0, y0, x1, y1, qu0, qv0, qu1, qv1, c);
        return;
    }
    EmitQuad(sink, tex, world, r.xMin(), r.yMin(), r.xMax(), r.yMax(), u0, v0, u1, v1, c);
}

// ---- RawImage, EmptyGraphic

void RawImage::DeclareFields(Fields<RawImage>& f) { f.Include<Graphic>(); }

void RawImage::Populate(MeshSink& sink, const engine::ui::Rect& r, const Affine& world, const ColorF& tint) {
    Color c = ToColor(color * tint);
    if (c.a == 0) return;
    SDL_Texture* tex = texture ? texture->Sdl() : nullptr;
    EmitQuad(sink, tex, world, r.xMin(), r.yMin(), r.xMax(), r.yMax(), uvRect.x, 1 - uvRect.yMax(), uvRect.xMax(),
             1 - uvRect.yMin(), c);
}

void EmptyGraphic::DeclareFields(Fields<EmptyGraphic>& f) { f.Include<Graphic>(); }

}  // namespace engine::ui
