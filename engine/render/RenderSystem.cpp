#include "engine/render/RenderSystem.h"

#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light2D.h"
#include "engine/render/SoftBlit.h"
#include "engine/render/SpriteEffects.h"
#include "engine/render/SpriteRenderer.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace engine::render {
namespace {

struct SourceEntry {
    int id;
    IDrawSource* source;
};

struct State {
    Display* display = nullptr;
    int callback = -1;
    Renderer* renderer = nullptr;
    LifeWatch rendererLife;  // a renderer that ended is dropped, never used
    std::vector<Drawable*> drawables;
    std::vector<Camera*> cameras;
    std::vector<SourceEntry> sources;
    int nextSource = 1;
    FrameStats stats;
    // The frame's pixels are dropped (a headless frame that keeps no screenshot): the cameras of the
    // frame loop collect what they would draw but put no pixels into their targets.
    bool framePixelsDropped = false;
    DrawList list;
    std::vector<SDL_Vertex> batchVertices;
    std::vector<int> batchIndices;
    soft::Compositor compositor;
    // The camera whose clear of the whole frame surface is the last thing drawn (nullptr: none).
    const void* clearedBy = nullptr;
    uint32_t clearedTo = 0;
    // Scratch targets by size: light, lit layers, mask shape and its inverse, the two mask passes.
    std::map<std::pair<int, int>, std::unique_ptr<RenderTarget>> targets[6];
};

State& S() {
    static State s;
    return s;
}

enum TargetSlot { kLight, kLit, kMask, kMaskInverse, kMaskDarken, kMaskColor };

RenderTarget* Scratch(TargetSlot slot, SDL_Point size) {
    auto& map = S().targets[slot];
    auto& t = map[{size.x, size.y}];
    if (!t) t = S().renderer->CreateTarget(size.x, size.y);
    return t.get();
}

bool SameBatch(const DrawCommand& a, const DrawCommand& b) {
    return a.texture == b.texture && a.blend == b.blend && a.clip.has_value() == b.clip.has_value() &&
           (!a.clip || (a.clip->x == b.clip->x && a.clip->y == b.clip->y && a.clip->w == b.clip->w && a.clip->h == b.clip->h));
}

// Draws commands [begin, end) of the list in batches. colourOverride: every vertex takes this colour's
// rgb (alpha multiplied), and blends with it.
void DrawCommands(const DrawList& list, const DrawCommand* begin, const DrawCommand* end, const Color* colourOverride = nullptr,
                  std::optional<BlendMode> blendOverride = std::nullopt) {
    State& s = S();
    Renderer& r = *s.renderer;
    const auto& verts = list.Vertices();
    const auto& idx = list.Indices();
    // Straight into the frame surface where the software renderer draws into one (SDL's queue drawn first).
    SDL_Surface* direct = colourOverride || blendOverride ? nullptr : r.DirectSurface();
    soft::Compositor& comp = s.compositor;
    if (direct && !comp.Begin(direct)) direct = nullptr;
    SDL_Rect directClip{};
    if (direct) {
        if (SDL_RenderIsClipEnabled(r.Sdl())) SDL_RenderGetClipRect(r.Sdl(), &directClip);
        else directClip = {0, 0, direct->w, direct->h};
    }
    auto addDirect = [&](const DrawCommand& c) {
        SDL_Rect clip = directClip;
        if (c.clip && !SDL_IntersectRect(&directClip, &*c.clip, &clip)) clip = {0, 0, 0, 0};
        return comp.Add(list, c, clip);
    };
    bool taken = false;  // *c is already with the compositor
    for (const DrawCommand* c = begin; c != end;) {
        if (direct && (taken || addDirect(*c))) {
            taken = false;
            ++s.stats.drawCalls;  // counted as batches, as SDL would be given them
            for (const DrawCommand* prev = c++; c != end && addDirect(*c); prev = c++)
                if (!SameBatch(*prev, *c)) ++s.stats.drawCalls;
            r.Flush();
            if (s.clearedBy) comp.Finish(s.clearedBy, s.clearedTo);
            else comp.Finish();
            s.clearedBy = nullptr;
            continue;
        }
        const DrawCommand* run = c;
        s.batchVertices.clear();
        s.batchIndices.clear();
        for (; c != end && SameBatch(*run, *c); ++c) {
            if (direct && c != run && addDirect(*c)) {
                taken = true;
                break;
            }
            int base = int(s.batchVertices.size());
            for (uint32_t i = 0; i < c->vertexCount; ++i) {
                SDL_Vertex v = verts[c->firstVertex + i];
                if (colourOverride) v.color = {colourOverride->r, colourOverride->g, colourOverride->b, uint8_t(v.color.a * colourOverride->a / 255)};
                s.batchVertices.push_back(v);
            }
            for (uint32_t i = 0; i < c->indexCount; ++i) s.batchIndices.push_back(base + idx[c->firstIndex + i]);
        }
        if (run->clip) r.SetClip(*run->clip);
        s.clearedBy = nullptr;
        r.DrawGeometry(run->texture, s.batchVertices, s.batchIndices, blendOverride.value_or(run->blend));
        if (run->clip) r.SetClip(std::nullopt);
        ++s.stats.drawCalls;
    }
}

// The part rect of a target drawn over the same pixels of the current one.
void DrawTargetRect(RenderTarget& t, const SDL_Rect& rect, BlendMode blend) {
    TextureQuad q;
    q.source = rect;
    q.dest = {float(rect.x), float(rect.y), float(rect.w), float(rect.h)};
    q.blend = blend;
    S().clearedBy = nullptr;
    S().renderer->DrawTexture(t.Sdl(), q);
    ++S().stats.drawCalls;
}

// The pixels commands [begin, end) can touch: their vertices' bounds in whole pixels, inside the
// target (nothing when they lie outside it).
std::optional<SDL_Rect> PixelBounds(const DrawList& list, const DrawCommand* begin, const DrawCommand* end, SDL_Point size) {
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    const auto& verts = list.Vertices();
    for (const DrawCommand* c = begin; c != end; ++c)
        for (uint32_t i = 0; i < c->vertexCount; ++i) {
            const SDL_FPoint p = verts[c->firstVertex + i].position;
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
    if (!(x0 <= x1) || !(y0 <= y1)) return std::nullopt;
    const int l = int(std::clamp(std::floor(x0) - 1, 0.f, float(size.x))), t = int(std::clamp(std::floor(y0) - 1, 0.f, float(size.y)));
    const int r = int(std::clamp(std::ceil(x1) + 1, 0.f, float(size.x))), b = int(std::clamp(std::ceil(y1) + 1, 0.f, float(size.y)));
    if (l >= r || t >= b) return std::nullopt;
    return SDL_Rect{l, t, r - l, b - t};
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u;
    SDL_UnionRect(&a, &b, &u);
    return u;
}

// A scratch target (made at the target's size) over the whole target.
void DrawFullTarget(RenderTarget& t, SDL_Point size, BlendMode blend) { DrawTargetRect(t, {0, 0, size.x, size.y}, blend); }

// The ambient colour of the global lights.
Color Ambient() {
    float ar = 0, ag = 0, ab = 0;
    for (Light2D* l : Light2D::All())
        if (l->type == LightType::Global) {
            ar += float(l->color.r) * l->intensity, ag += float(l->color.g) * l->intensity, ab += float(l->color.b) * l->intensity;
        }
    auto clampByte = [](float v) { return uint8_t(std::clamp(v, 0.f, 255.f)); };
    return Color(clampByte(ar), clampByte(ag), clampByte(ab), 255);
}

// Each point and spot light in view as triangles in target pixels, added over the ambient colour.
template <class F>
void ForEachLightShape(const CameraView& view, F&& shape) {
    const Bounds2D viewBounds = view.WorldBounds();
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    for (Light2D* l : Light2D::All()) {
        if (l->type == LightType::Global || l->intensity <= 0 || !l->GetBounds().Intersects(viewBounds)) continue;
        const GameObject* go = l->GetGameObject();
        if (!(view.cullingMask & (1u << (go->Layer() & 31)))) continue;
        Transform* tr = l->GetTransform();
        Vector3 p = tr->Position();
        float scale = std::max(std::abs(tr->LossyScale().x), std::abs(tr->LossyScale().y));
        float inner = std::max(0.f, l->innerRadius) * scale, outer = std::max(l->outerRadius * scale, inner + 1e-3f);
        float i = std::min(l->intensity, 1.f);
        Color full = Color(l->color.r, l->color.g, l->color.b, uint8_t(255 * i));
        Color none = full.WithAlpha(0);
        const bool spot = l->type == LightType::Spot;
        float half = spot ? std::clamp(l->outerAngle, 1.f, 360.f) * 0.5f : 180.f;
        float innerHalf = spot ? std::clamp(l->innerAngle, 0.f, l->outerAngle) * 0.5f : 180.f;
        float facing = tr->EulerAngles().z + 90;  // the up axis
        const int segments = spot ? 24 : 40;
        v.clear(), idx.clear();
        v.push_back({view.ToPixel({p.x, p.y}), full.Sdl(), {0, 0}});
        for (int k = 0; k <= segments; ++k) {
            float a = -half + 2 * half * float(k) / float(segments);
            float fade = std::abs(a) <= innerHalf ? 1.f : std::max(0.f, 1 - (std::abs(a) - innerHalf) / std::max(1e-3f, half - innerHalf));
            float rad = (facing + a) * math::Deg2Rad;
            Vector2 dir{std::cos(rad), std::sin(rad)};
            Color mid = full.WithAlpha(uint8_t(float(full.a) * fade));
            v.push_back({view.ToPixel({p.x + dir.x * inner, p.y + dir.y * inner}), mid.Sdl(), {0, 0}});
            v.push_back({view.ToPixel({p.x + dir.x * outer, p.y + dir.y * outer}), none.Sdl(), {0, 0}});
        }
        for (int k = 0; k < segments; ++k) {
            int m0 = 1 + 2 * k, o0 = m0 + 1, m1 = m0 + 2, o1 = m0 + 3;
            idx.insert(idx.end(), {0, m0, m1, m0, o0, o1, m0, o1, m1});
        }
        shape(v, idx);
        ++S().stats.drawCalls;
    }
}

// The light target for a view: ambient from the global lights plus every point and spot light added
// in, made only inside bounds (where lit commands are).
RenderTarget* BuildLights(const CameraView& view, SDL_Point size, const SDL_Rect& bounds) {
    Renderer& r = *S().renderer;
    RenderTarget* t = Scratch(kLight, size);
    if (!t) return nullptr;
    r.PushTarget(*t);
    r.FillRect({float(bounds.x), float(bounds.y), float(bounds.w), float(bounds.h)}, Ambient(), BlendMode::None);
    r.SetClip(bounds);
    ForEachLightShape(view, [&](const std::vector<SDL_Vertex>& v, const std::vector<int>& idx) { r.DrawGeometry(nullptr, v, idx, BlendMode::Additive); });
    r.SetClip(std::nullopt);
    r.PopTarget();
    return t;
}

// Lighting drawn in memory where the frame itself is drawn into directly: the light map and the
// lit layer are plain surfaces the compositor fills, nothing goes through SDL's targets.
struct SoftLighting {
    SDL_Surface* light = nullptr;
    SDL_Surface* layer = nullptr;
    bool lightReady = false;
    ~SoftLighting() { Release(); }
    void Release() {
        if (light) SDL_FreeSurface(light);
        if (layer) SDL_FreeSurface(layer);
        light = layer = nullptr;
    }
    bool Ensure(SDL_Point size) {
        if (light && (light->w != size.x || light->h != size.y)) Release();
        if (!light) {
            light = SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 32, SDL_PIXELFORMAT_ARGB8888);
            layer = SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 32, SDL_PIXELFORMAT_ARGB8888);
        }
        if (!light || !layer) Release();
        return light != nullptr;
    }
};

SoftLighting& Soft() {
    static SoftLighting l;
    return l;
}

void FillSurface(SDL_Surface* surface, const SDL_Rect& rect, Color c) {
    SDL_FillRect(surface, &rect, SDL_MapRGBA(surface->format, c.r, c.g, c.b, c.a));
}

// The light map in memory, inside bounds.
bool BuildSoftLights(const CameraView& view, SDL_Point size, const SDL_Rect& bounds) {
    SoftLighting& soft = Soft();
    soft.lightReady = false;
    if (!soft.Ensure(size)) return false;
    FillSurface(soft.light, bounds, Ambient());
    soft::Compositor& comp = S().compositor;
    if (!comp.Begin(soft.light)) return false;
    DrawList shapes;
    DrawCommand cmd;
    cmd.blend = BlendMode::Additive;
    bool ok = true;
    ForEachLightShape(view, [&](const std::vector<SDL_Vertex>& v, const std::vector<int>& idx) {
        ok = ok && comp.Add(shapes, shapes.Add(cmd, v, idx), bounds);
    });
    comp.Finish();
    soft.lightReady = ok;
    return ok;
}

// A lit run drawn in memory: into the layer, lit by the light map, laid over the frame surface.
// False (nothing drawn) when a command of it is one the compositor cannot take.
bool DrawLitSoft(const DrawList& list, const DrawCommand* begin, const DrawCommand* end, const SDL_Rect& rect, SDL_Surface* frame) {
    SoftLighting& soft = Soft();
    if (!soft.lightReady) return false;
    soft::Compositor& comp = S().compositor;
    if (!comp.Begin(soft.layer)) return false;
    for (const DrawCommand* c = begin; c != end; ++c) {
        SDL_Rect clip = rect;
        if (c->clip && !SDL_IntersectRect(&rect, &*c->clip, &clip)) continue;
        if (!comp.Add(list, *c, clip)) {
            comp.Begin(soft.layer);  // drop what was taken
            return false;
        }
    }
    FillSurface(soft.layer, rect, Color::Transparent);
    comp.Finish();
    S().renderer->Flush();  // what SDL still holds goes onto the frame first
    soft::ModulateRect(soft.layer, soft.light, rect);
    soft::BlendOverRect(frame, soft.layer, rect);
    S().clearedBy = nullptr;
    S().stats.drawCalls += 2;
    return true;
}

// Draws a run of masked commands through the mask shapes (inside or outside).
void DrawMasked(const DrawList& list, const DrawCommand* begin, const DrawCommand* end, const std::vector<const DrawCommand*>& allShapes,
                SDL_Point size) {
    Renderer& r = *S().renderer;
    // The masks whose layer range holds the run's layer.
    std::vector<const DrawCommand*> shapes;
    for (auto* c : allShapes)
        if (c->maskGroup == begin->maskGroup && begin->key.layer >= c->maskFront && begin->key.layer <= c->maskBack) shapes.push_back(c);
    if (shapes.empty()) {
        if (begin->mask == MaskInteraction::VisibleOutsideMask) DrawCommands(list, begin, end);
        return;
    }
    RenderTarget *mask = Scratch(kMask, size), *inverse = Scratch(kMaskInverse, size), *darken = Scratch(kMaskDarken, size),
                 *colour = Scratch(kMaskColor, size);
    if (!mask || !inverse || !darken || !colour) return;
    const bool inside = begin->mask == MaskInteraction::VisibleInsideMask;
    // mask = m (white where the shapes are), inverse = 1 - m.
    r.PushTarget(*mask);
    r.Clear(Color::Black);
    for (auto* c : shapes) DrawCommands(list, c, c + 1, nullptr, BlendMode::Alpha);
    r.PopTarget();
    r.PushTarget(*inverse);
    r.Clear(Color::White);
    static const Color black = Color::Black;
    for (auto* c : shapes) DrawCommands(list, c, c + 1, &black, BlendMode::Alpha);
    r.PopTarget();
    // darken = 1 - a * m: the run's coverage taken out where it may show.
    r.PushTarget(*darken);
    r.Clear(Color::White);
    DrawCommands(list, begin, end, &black);
    DrawFullTarget(inside ? *inverse : *mask, size, BlendMode::Additive);
    r.PopTarget();
    // colour = c * a * m.
    r.PushTarget(*colour);
    r.Clear(Color::Black);
    DrawCommands(list, begin, end);
    DrawFullTarget(inside ? *mask : *inverse, size, BlendMode::Modulate);
    r.PopTarget();
    DrawFullTarget(*darken, size, BlendMode::Modulate);
    DrawFullTarget(*colour, size, BlendMode::Additive);
}

void DrawSorted(const DrawList& list, const CameraView& view, SDL_Point targetSize) {
    State& s = S();
    const auto& cmds = list.Commands();
    if (cmds.empty()) return;
    std::vector<const DrawCommand*> shapes;
    for (auto& c : cmds)
        if (c.maskSource) shapes.push_back(&c);
    const bool lighting = !Light2D::All().empty() && !view.screenSpace;
    // Lit runs are drawn into a layer, lit and laid over the target only inside their bounds; in
    // memory where the frame is drawn into directly, else through SDL's targets (the light target
    // made when a run first needs it).
    RenderTarget* lights = nullptr;
    std::optional<SDL_Rect> litBounds;
    SDL_Surface* direct = s.renderer->DirectSurface();
    bool softLights = false;
    if (lighting) {
        for (auto& c : cmds)
            if (c.lit && !c.maskSource)
                if (auto b = PixelBounds(list, &c, &c + 1, targetSize)) litBounds = litBounds ? Union(*litBounds, *b) : *b;
        if (litBounds && direct) softLights = BuildSoftLights(view, targetSize, *litBounds);
    }
    auto sdlLights = [&]() -> RenderTarget* {
        if (!lights && litBounds) lights = BuildLights(view, targetSize, *litBounds);
        return lights;
    };
    // Runs of commands drawn the same way: plain, masked (inside / outside), lit.
    std::vector<DrawCommand> kept;
    kept.reserve(cmds.size());
    for (auto& c : cmds)
        if (!c.maskSource) kept.push_back(c);
    const DrawCommand* p = kept.data();
    const DrawCommand* end = p + kept.size();
    while (p != end) {
        const DrawCommand* q = p;
        const bool lit = litBounds && p->lit;
        const MaskInteraction mask = p->mask;
        while (q != end && (litBounds && q->lit) == lit && q->mask == mask &&
               (mask == MaskInteraction::None || (q->key.layer == p->key.layer && q->maskGroup == p->maskGroup)))
            ++q;
        if (lit) {
            const std::optional<SDL_Rect> rect = PixelBounds(list, p, q, targetSize);
            if (!rect || (softLights && mask == MaskInteraction::None && DrawLitSoft(list, p, q, *rect, direct))) {
                p = q;
                continue;
            }
            RenderTarget* layer = sdlLights() ? Scratch(kLit, targetSize) : nullptr;
            if (layer) {
                s.renderer->PushTarget(*layer);
                s.renderer->FillRect({float(rect->x), float(rect->y), float(rect->w), float(rect->h)}, Color::Transparent, BlendMode::None);
            }
            if (mask != MaskInteraction::None && !shapes.empty()) {
                DrawMasked(list, p, q, shapes, targetSize);
            } else if (mask == MaskInteraction::None || mask == MaskInteraction::VisibleOutsideMask) {
                DrawCommands(list, p, q);
            }
            if (layer) {
                DrawTargetRect(*sdlLights(), *rect, BlendMode::Modulate);
                s.renderer->PopTarget();
                DrawTargetRect(*layer, *rect, BlendMode::Alpha);
            }
        } else if (mask != MaskInteraction::None) {
            if (!shapes.empty()) DrawMasked(list, p, q, shapes, targetSize);
            else if (mask == MaskInteraction::VisibleOutsideMask) DrawCommands(list, p, q);  // no mask: nothing is inside
        } else {
            DrawCommands(list, p, q);
        }
        p = q;
    }
}

// The coverage of a list's triangles in an in-memory one-channel target: a texel whose centre lies
// inside a triangle takes the larger of its value and the triangle's vertex alpha.
void RasterCoverage(const DrawList& list, RenderTexture& target) {
    const int w = target.Width(), h = target.Height();
    auto& channel = target.Channel();
    const auto& verts = list.Vertices();
    const auto& idx = list.Indices();
    bool changed = false;
    auto triangle = [&](const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c) {
        const uint8_t value = std::max({a.color.a, b.color.a, c.color.a});
        if (value == 0) return;
        const float x0 = std::min({a.position.x, b.position.x, c.position.x}), x1 = std::max({a.position.x, b.position.x, c.position.x});
        const float y0 = std::min({a.position.y, b.position.y, c.position.y}), y1 = std::max({a.position.y, b.position.y, c.position.y});
        const int ix0 = std::max(0, int(std::floor(x0))), ix1 = std::min(w - 1, int(std::ceil(x1)));
        const int iy0 = std::max(0, int(std::floor(y0))), iy1 = std::min(h - 1, int(std::ceil(y1)));
        if (ix0 > ix1 || iy0 > iy1) return;
        auto edge = [](SDL_FPoint p, SDL_FPoint q, float x, float y) { return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x); };
        const float area = edge(a.position, b.position, c.position.x, c.position.y);
        if (area == 0) return;
        for (int y = iy0; y <= iy1; ++y)
            for (int x = ix0; x <= ix1; ++x) {
                const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                const float e0 = edge(a.position, b.position, px, py), e1 = edge(b.position, c.position, px, py),
                            e2 = edge(c.position, a.position, px, py);
                const bool inside = area > 0 ? (e0 >= 0 && e1 >= 0 && e2 >= 0) : (e0 <= 0 && e1 <= 0 && e2 <= 0);
                if (!inside) continue;
                uint8_t& t = channel[size_t(y) * size_t(w) + size_t(x)];
                if (t < value) t = value, changed = true;
            }
    };
    for (const DrawCommand& c : list.Commands()) {
        if (c.maskSource) continue;
        if (c.indexCount > 0) {
            for (uint32_t i = 0; i + 2 < c.indexCount; i += 3)
                triangle(verts[c.firstVertex + idx[c.firstIndex + i]], verts[c.firstVertex + idx[c.firstIndex + i + 1]],
                         verts[c.firstVertex + idx[c.firstIndex + i + 2]]);
        } else {
            for (uint32_t i = 0; i + 2 < c.vertexCount; i += 3)
                triangle(verts[c.firstVertex + i], verts[c.firstVertex + i + 1], verts[c.firstVertex + i + 2]);
        }
    }
    // Effects that read the texture redo their work only when it changed.
    if (changed) target.MarkChanged();
}

// A camera drawing into an in-memory target: its view collected and written as coverage.
void RenderCameraInMemory(Camera& cam, RenderTexture& target) {
    State& s = S();
    if (cam.clearFlags == CameraClear::SolidColor) target.Fill(cam.background.r);
    CameraView view = cam.View();
    DrawList list;
    // A camera that sees no layer only clears.
    static const std::vector<Drawable*> none;
    const std::vector<Drawable*>* seen = view.cullingMask ? &s.drawables : &none;
    for (Drawable* d : *seen) {
        if (!d->IsVisibleTo(view)) {
            ++s.stats.culled;
            continue;
        }
        d->Emit(view, d->MakeKey(), list);
    }
    s.stats.commands += int(list.Size());
    RasterCoverage(list, target);
    if (cam.onPostRender) cam.onPostRender(cam);
    ++s.stats.cameras;
}

// Lists after mask shapes were sorted: keep only shapes covering the layers of the run (all shapes here).
void DrawCamera(Camera& cam) {
    State& s = S();
    if (cam.targetTexture && cam.targetTexture->InMemory()) {
        RenderCameraInMemory(cam, *cam.targetTexture);
        return;
    }
    Renderer& r = *s.renderer;
    const bool drawn = !r.IsNull() && !s.framePixelsDropped;
    const bool pushed = drawn && cam.targetTexture && cam.targetTexture->Target();
    if (pushed) r.PushTarget(*cam.targetTexture->Target());
    CameraView view = cam.View();
    SDL_Point size = r.OutputSize();
    const bool whole = view.viewport.x == 0 && view.viewport.y == 0 && view.viewport.w == size.x && view.viewport.h == size.y;
    if (cam.clearFlags == CameraClear::SolidColor && drawn) {
        if (whole) r.Clear(cam.background);
        else r.FillRect({float(view.viewport.x), float(view.viewport.y), float(view.viewport.w), float(view.viewport.h)}, cam.background, BlendMode::None);
    }
    s.clearedBy = nullptr;
    if (cam.clearFlags == CameraClear::SolidColor && whole && r.DirectSurface()) {
        const Color& bg = cam.background;
        s.clearedBy = &cam;
        s.clearedTo = uint32_t(bg.a) << 24 | uint32_t(bg.r) << 16 | uint32_t(bg.g) << 8 | uint32_t(bg.b);
    }
    s.list.Clear();
    for (Drawable* d : s.drawables) {
        if (!d->IsVisibleTo(view)) {
            ++s.stats.culled;
            continue;
        }
        d->Emit(view, d->MakeKey(), s.list);
    }
    for (auto& e : s.sources) {
        if (e.source->ScreenSpace()) continue;
        if (e.source->TargetCamera() && e.source->TargetCamera() != &cam) continue;
        if (!(view.cullingMask & (1u << (e.source->Layer() & 31)))) continue;
        e.source->Collect(view, s.list);
    }
    s.list.Sort();
    s.stats.commands += int(s.list.Size());
    if (drawn) {
        if (!whole) r.SetClip(view.viewport);
        DrawSorted(s.list, view, size);
        if (!whole) r.SetClip(std::nullopt);
    }
    s.clearedBy = nullptr;
    if (cam.onPostRender) cam.onPostRender(cam);
    if (pushed) r.PopTarget();
    ++s.stats.cameras;
}

}  // namespace

void RenderSystem::Install(Display& display, int order) {
    Uninstall();
    State& s = S();
    s.display = &display;
    SetRenderer(&display.GetRenderer());
    s.callback = display.AddDrawCallback(order, [](Renderer&) { RenderFrame(); });
}

void RenderSystem::Uninstall() {
    State& s = S();
    if (s.display && s.callback >= 0 && s.rendererLife.Alive()) s.display->RemoveDrawCallback(s.callback);  // a display that ended took its callbacks along
    s.display = nullptr;
    s.callback = -1;
    SetRenderer(nullptr);
}

void RenderSystem::SetRenderer(Renderer* renderer) {
    State& s = S();
    if (s.renderer == renderer) return;
    for (auto& m : s.targets) m.clear();
    s.compositor.ForgetAll();
    s.clearedBy = nullptr;
    ClearDerivedRegions();
    Sprites::Clear();
    s.renderer = renderer;
    s.rendererLife = renderer ? renderer->Life() : LifeWatch{};
}

Renderer* RenderSystem::CurrentRenderer() {
    State& s = S();
    if (s.renderer && !s.rendererLife.Alive()) {
        if (s.display) s.display = nullptr, s.callback = -1;
        SetRenderer(nullptr);
    }
    return s.renderer;
}
bool RenderSystem::Drawing() { return CurrentRenderer() && !S().renderer->IsNull(); }

void RenderSystem::RenderCamera(Camera& camera) {
    if (camera.targetTexture && camera.targetTexture->InMemory()) {
        RenderCameraInMemory(camera, *camera.targetTexture);
        return;
    }
    if (!CurrentRenderer()) return;
    DrawCamera(camera);
}

void RenderSystem::RenderFrame() {
    State& s = S();
    s.stats = {};
    if (!CurrentRenderer()) return;
    s.framePixelsDropped = s.renderer->Discarding();
    for (Camera* cam : Camera::AllCameras()) DrawCamera(*cam);
    s.framePixelsDropped = false;
    ReleaseTransientPages();
    // Screen-space sources over everything.
    bool any = std::any_of(s.sources.begin(), s.sources.end(), [](auto& e) { return e.source->ScreenSpace(); });
    if (!any) return;
    s.renderer->ResetTargets();
    CameraView screen;
    SDL_Point size = s.renderer->OutputSize();
    screen.viewport = {0, 0, size.x, size.y};
    screen.halfHeight = float(size.y) / 2;
    screen.screenSpace = true;
    s.list.Clear();
    for (auto& e : s.sources)
        if (e.source->ScreenSpace()) e.source->Collect(screen, s.list);
    s.list.Sort();
    s.stats.commands += int(s.list.Size());
    if (!s.renderer->IsNull() && !s.renderer->Discarding()) DrawSorted(s.list, screen, size);
}

const FrameStats& RenderSystem::LastFrame() { return S().stats; }

int RenderSystem::AddSource(IDrawSource* source) {
    State& s = S();
    s.sources.push_back({s.nextSource, source});
    return s.nextSource++;
}

void RenderSystem::RemoveSource(int id) {
    auto& v = S().sources;
    v.erase(std::remove_if(v.begin(), v.end(), [id](auto& e) { return e.id == id; }), v.end());
}

void RenderSystem::AddDrawable(Drawable* d) { S().drawables.push_back(d); }
void RenderSystem::RemoveDrawable(Drawable* d) {
    auto& v = S().drawables;
    if (auto it = std::find(v.begin(), v.end(), d); it != v.end()) v.erase(it);
}
void RenderSystem::AddCamera(Camera* c) { S().cameras.push_back(c); }
void RenderSystem::RemoveCamera(Camera* c) {
    auto& v = S().cameras;
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
}
const std::vector<Drawable*>& RenderSystem::Drawables() { return S().drawables; }
const std::vector<Camera*>& RenderSystem::Cameras() { return S().cameras; }

}  // namespace engine::render
