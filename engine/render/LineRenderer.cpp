/*
 * Turns lines and run-time meshes into vertices and indices for a DrawList. For a line,
 * WorldPoints brings the positions into world space, and both GetBounds and Emit start from its
 * result, so the box and the drawn shape follow the same path. Emit then measures the path, lays
 * quads over its segments and adds fans for joins and caps, all under one command. A mesh is
 * checked, transformed, tinted and mapped into its sprite's part of the texture.
 */
#include "engine/render/LineRenderer.h"

#include "engine/base/Log.h"
#include "engine/kernel/Transform.h"

#include <algorithm>
#include <cmath>

namespace engine::render {
namespace {

Color ToColor(tween::ColorF c) { return Color::Float(c.r, c.g, c.b, c.a); }
// Multiplies channels in 0..255 with rounding: 255 * 128 gives (32640 + 127) / 255 = 128, so white
// leaves the other colour unchanged.
Color Mul(Color a, Color b) {
    return {uint8_t((a.r * b.r + 127) / 255), uint8_t((a.g * b.g + 127) / 255), uint8_t((a.b * b.b + 127) / 255),
            uint8_t((a.a * b.a + 127) / 255)};
}

Vector2 Perp(Vector2 d) { return {-d.y, d.x}; }
Vector2 Normalised(Vector2 v) {
    float m = v.Magnitude();
    // A vector too short to have a direction gives zero, which avoids dividing by almost nothing.
    return m > 1e-6f ? v * (1 / m) : Vector2{0, 0};
}

}  // namespace

void LineRenderer::SetPosition(int index, Vector3 p) {
    if (index >= 0 && index < int(positions.size())) positions[size_t(index)] = p;
    else log::Errorf("LineRenderer.SetPosition: index {} out of range 0..{}", index, int(positions.size()) - 1);
}

Vector3 LineRenderer::GetPosition(int index) const {
    return index >= 0 && index < int(positions.size()) ? positions[size_t(index)] : Vector3{};
}

void LineRenderer::SetWidth(float start, float end) {
    // The multiplier goes back to 1 so that start and end are the actual widths in units, whatever
    // was set before.
    widthMultiplier = 1;
    widthCurve = tween::AnimationCurve({{0, start, 0, 0}, {1, end, 0, 0}});
}

void LineRenderer::SetColors(tween::ColorF start, tween::ColorF end) {
    // Alpha has its own list of keys in the gradient, so each colour's alpha is passed a second
    // time there.
    colorGradient = tween::Gradient({{start, 0}, {end, 1}}, {{start.a, 0}, {end.a, 1}});
}

std::vector<Vector2> LineRenderer::WorldPoints() const {
    std::vector<Vector2> pts;
    pts.reserve(positions.size() + 1);
    for (const Vector3& p : positions) {
        Vector3 w = useWorldSpace ? p : GetTransform()->TransformPoint(p);
        if (!pts.empty() && (Vector2{w.x, w.y} - pts.back()).Magnitude() < 1e-6f) continue;  // repeated points make no segment
        pts.push_back({w.x, w.y});
    }
    // Repeating the first point makes the closing segment an ordinary one: a triangle gives 4
    // entries and 3 segments. Two points are not closed, as the way back would cover the same
    // segment.
    if (loop && pts.size() > 2) pts.push_back(pts.front());
    return pts;
}

Bounds2D LineRenderer::GetBounds() const {
    auto pts = WorldPoints();
    // Without points there is nothing to enclose, so the box shrinks to the object's own position.
    if (pts.empty()) {
        Vector3 p = GetTransform()->Position();
        return {{p.x, p.y}, {p.x, p.y}};
    }
    Bounds2D b = Bounds2D::FromPoints(pts.data(), int(pts.size()));
    float w = 0;
    for (auto& k : widthCurve.Keys()) w = std::max(w, std::abs(k.value));
    // Half the widest key is added on each side, with the key value taken as at least 1: keys 0.5
    // and 3 with a multiplier of 0.1 give a margin of 0.15.
    w = std::max(w, 1.f) * std::abs(widthMultiplier) * 0.5f;
    b.min = b.min - Vector2{w, w}, b.max = b.max + Vector2{w, w};
    return b;
}

void LineRenderer::Emit(const CameraView& view, const SortKey& key, DrawList& out) {
    auto pts = WorldPoints();
    if (pts.size() < 2) return;
    std::vector<float> along(pts.size(), 0);
    // along[i] is the path length up to point i: points at x = 0, 3 and 7 give 0, 3 and 7. Divided
    // by total it becomes the t at which width and colour are read.
    for (size_t i = 1; i < pts.size(); ++i) along[i] = along[i - 1] + (pts[i] - pts[i - 1]).Magnitude();
    const float total = std::max(along.back(), 1e-6f);
    const Sprite* tex = texture.Get();
    const Material& mat = DrawMaterial();
    const Color tint = mat.TintColor();
    DrawCommand cmd = MakeCommand(key, tex && tex->GetTexture() ? tex->GetTexture()->Sdl() : nullptr);
    // The sprite's rectangle within its texture; a line without a sprite keeps the full 0..1
    // range.
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (tex) {
        Vector4 uv = tex->UV();
        u0 = uv.x, v0 = uv.y, u1 = uv.z, v1 = uv.w;
    }
    // Widths below zero become zero, since a negative one would swap the two sides of the quad.
    auto widthAt = [&](float t) { return std::max(0.f, widthCurve.Evaluate(t) * widthMultiplier); };
    auto colourAt = [&](float t) { return Mul(Mul(ToColor(colorGradient.Evaluate(t)), color), tint); };
    auto px = [&](Vector2 w) { return view.ToPixel(w); };
    auto vert = [&](Vector2 w, Color c, float u, float v) { return SDL_Vertex{px(w), c.Sdl(), {u, v}}; };
    // Texture u along the line: 0..1 over the whole length (Stretch), or one repeat per tile length (Tile).
    const float tileLength = tex && textureMode == LineTextureMode::Tile
                                 ? std::max(1e-3f, widthAt(0) * (tex->Size().y > 0 ? tex->Size().x / tex->Size().y : 1))
                                 : total;
    // In Tile mode the material's "_MainTex" offset shifts the repeats along the line (u + offset.x).
    const float shift = textureMode == LineTextureMode::Tile && tex ? mat.GetTextureOffset("_MainTex").x : 0.f;
    auto uAt = [&](float l) { return l / tileLength + shift; };

    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    auto quad = [&](Vector2 a, Vector2 b, float ta, float tb, float la, float lb) {
        // One piece of a segment from a (at length la) to b; in Tile mode pieces never cross a tile edge.
        Vector2 n = Normalised(Perp(b - a));
        float wa = widthAt(ta) * 0.5f, wb = widthAt(tb) * 0.5f;
        float ua = uAt(la), ub = uAt(lb);
        if (textureMode == LineTextureMode::Tile) {
            // Brings u back to 0..1, because repeats must stay within the sprite's rectangle: a
            // piece from 2 to 3 becomes 0 to 1. The small addition lets a start of 2.999995, just
            // short of an edge through rounding, count as the start of tile 3 and not the end of
            // tile 2.
            float base = std::floor(ua + 1e-5f);
            ua -= base, ub -= base;
        }
        // The end is capped at 1 so that rounding cannot reach past the sprite's edge in the
        // texture.
        float su = u0 + (u1 - u0) * ua, eu = u0 + (u1 - u0) * std::min(ub, 1.f);
        int base = int(v.size());
        Color ca = colourAt(ta), cb = colourAt(tb);
        // Corners go round from the left of a to the left of b, then back along the right side;
        // the two triangles share the diagonal between the first and third.
        v.push_back(vert(a + n * wa, ca, su, v0));
        v.push_back(vert(b + n * wb, cb, eu, v0));
        v.push_back(vert(b - n * wb, cb, eu, v1));
        v.push_back(vert(a - n * wa, ca, su, v1));
        idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    };
    auto fan = [&](Vector2 centre, float t, Vector2 from, float degrees, int steps) {
        // A round piece around centre, starting at direction from, turning by degrees.
        if (steps <= 0) return;
        float r = widthAt(t) * 0.5f;
        Color c = colourAt(t);
        int base = int(v.size());
        // A fan takes its colours from the middle column of the sprite instead of continuing the
        // pattern along the line.
        float uc = u0 + (u1 - u0) * std::clamp(along.back() > 0 ? 0.5f : 0.f, 0.f, 1.f);
        v.push_back(vert(centre, c, uc, (v0 + v1) * 0.5f));
        float a0 = std::atan2(from.y, from.x);
        // One more rim point than steps is needed: a 180 degree cap with numCapVertices 2 has 3
        // steps of 60 degrees and 4 rim points.
        for (int i = 0; i <= steps; ++i) {
            float a = a0 + degrees * math::Deg2Rad * float(i) / float(steps);
            v.push_back(vert(centre + Vector2{std::cos(a), std::sin(a)} * r, c, uc, v0));
        }
        for (int i = 0; i < steps; ++i) idx.insert(idx.end(), {base, base + 1 + i, base + 2 + i});
    };

    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        Vector2 a = pts[i], b = pts[i + 1];
        float la = along[i], lb = along[i + 1];
        if (textureMode == LineTextureMode::Tile && tex) {
            // Split at every tile edge.
            float l = la;
            while (l < lb - 1e-5f) {
                // The next edge is where u reaches a whole number, with the shift taken out again
                // to get a length. For tileLength 2 and shift 0.25, the first piece ends at (0 + 1
                // - 0.25) * 2 = 1.5 and the next at 3.5.
                float next = std::min(lb, (std::floor(uAt(l) + 1e-5f) + 1 - shift) * tileLength);
                Vector2 pa = a + (b - a) * ((l - la) / (lb - la)), pb = a + (b - a) * ((next - la) / (lb - la));
                quad(pa, pb, l / total, next / total, l, next);
                l = next;
            }
        } else {
            quad(a, b, la / total, lb / total, la, lb);
        }
        // Join with the next segment: the gap on the outer side filled (rounded with corner vertices).
        if (i + 2 < pts.size() || (loop && i + 2 == pts.size())) {
            // At the closing point of a loop the next segment is the first one, which ends at
            // pts[1], as pts[0] is b itself. With 4 entries this happens at i = 2, where (2 + 2) %
            // 4 is 0.
            Vector2 c = pts[(i + 2) % pts.size() == 0 && loop ? 1 : i + 2];
            Vector2 d0 = Normalised(b - a), d1 = Normalised(c - b);
            float turn = Vector2::SignedAngle(d0, d1);
            if (std::abs(turn) > 0.5f) {
                float t = lb / total;
                // A left turn (positive angle) opens the gap on the right, a right turn on the
                // left. The fan starts at that side's normal of this segment and turns with the
                // line to the normal of the next.
                Vector2 from = turn > 0 ? Perp(d0) * -1.f : Perp(d0);
                // Without corner vertices a single step still fills the gap with one flat
                // triangle.
                fan(b, t, from, turn, std::max(1, numCornerVertices + 1));
            }
        }
    }
    if (numCapVertices > 0 && !loop) {
        Vector2 d0 = Normalised(pts[1] - pts[0]), dn = Normalised(pts.back() - pts[pts.size() - 2]);
        // Both caps turn counter-clockwise, so they start on opposite sides: for a line along +x
        // the first runs from 90 to 270 degrees, bulging backwards, and the last from -90 to 90,
        // bulging forwards.
        fan(pts.front(), 0, Perp(d0), 180, numCapVertices + 1);
        fan(pts.back(), 1, Perp(dn) * -1.f, 180, numCapVertices + 1);
    }
    out.Add(cmd, v, idx);
}

void LineRenderer::DeclareFields(Fields<LineRenderer>& f) {
    f.Include<Drawable>()
        .Add("positions", &LineRenderer::positions)
        .Add("useWorldSpace", &LineRenderer::useWorldSpace)
        .Add("loop", &LineRenderer::loop)
        .Add("widthMultiplier", &LineRenderer::widthMultiplier)
        .Add("color", &LineRenderer::color)
        .Add("textureMode", &LineRenderer::textureMode)
        .Add("texture", &LineRenderer::texture)
        .Add("numCornerVertices", &LineRenderer::numCornerVertices)
        .Add("numCapVertices", &LineRenderer::numCapVertices);
}

Bounds2D Mesh::LocalBounds() const {
    std::vector<Vector2> pts;
    for (auto& p : vertices) pts.push_back({p.x, p.y});
    return Bounds2D::FromPoints(pts.data(), int(pts.size()));
}

// Emit relies on this before it hands the indices on. An empty index list passes, so Emit tests
// for that separately.
bool Mesh::Valid() const {
    if (indices.size() % 3) return false;
    for (int i : indices)
        if (i < 0 || size_t(i) >= vertices.size()) return false;
    return true;
}

Bounds2D MeshRenderer::GetBounds() const {
    if (!mesh || mesh->vertices.empty()) {
        Vector3 p = GetTransform()->Position();
        return {{p.x, p.y}, {p.x, p.y}};
    }
    const Matrix4x4& m = GetTransform()->LocalToWorldMatrix();
    std::vector<Vector2> pts;
    pts.reserve(mesh->vertices.size());
    for (auto& p : mesh->vertices) {
        // Each vertex is transformed, not just the corners of the local box, so the result stays
        // tight when the object is rotated.
        Vector3 w = m.MultiplyPoint(p);
        pts.push_back({w.x, w.y});
    }
    return Bounds2D::FromPoints(pts.data(), int(pts.size()));
}

void MeshRenderer::Emit(const CameraView& view, const SortKey& key, DrawList& out) {
    // The hook comes before the checks because it may be what fills or changes the mesh.
    if (beforeDraw.fn) beforeDraw.fn();
    if (!mesh || mesh->vertices.empty() || mesh->indices.empty()) return;
    if (!mesh->Valid()) {
        log::Errorf("MeshRenderer.Emit: {}: indices out of range or not whole triangles; not drawn", Name());
        return;
    }
    const Sprite* tex = texture.Get();
    const Material& mat = DrawMaterial();
    if (mat.Effect() == MaterialEffect::Scroll && !_scrollReported) {
        _scrollReported = true;
        log::Errorf("MeshRenderer.Emit: {}: material \"{}\" scrolls its texture, which meshes cannot draw; drawn without the scroll",
                    Name(), mat.Name());
    }
    DrawCommand cmd = MakeCommand(key, tex && tex->GetTexture() ? tex->GetTexture()->Sdl() : nullptr);
    Vector4 uv = tex ? tex->UV() : Vector4{0, 0, 1, 1};
    Color tint = mat.TintColor();
    tint = {uint8_t((tint.r * color.r + 127) / 255), uint8_t((tint.g * color.g + 127) / 255), uint8_t((tint.b * color.b + 127) / 255),
            uint8_t((tint.a * color.a + 127) / 255)};
    const Matrix4x4& m = GetTransform()->LocalToWorldMatrix();
    std::vector<SDL_Vertex> v(mesh->vertices.size());
    for (size_t i = 0; i < v.size(); ++i) {
        Vector3 w = m.MultiplyPoint(mesh->vertices[i]);
        // uv and colors may be shorter than vertices; the rest get (0, 0) and white.
        Vector2 t = i < mesh->uv.size() ? mesh->uv[i] : Vector2{0, 0};
        t.x = std::clamp(t.x, 0.f, 1.f), t.y = std::clamp(t.y, 0.f, 1.f);
        Color c = i < mesh->colors.size() ? mesh->colors[i] : Color::White;
        c = {uint8_t((c.r * tint.r + 127) / 255), uint8_t((c.g * tint.g + 127) / 255), uint8_t((c.b * tint.b + 127) / 255),
             uint8_t((c.a * tint.a + 127) / 255)};
        // Mesh v grows upwards while uv.w is the bottom edge of the sprite, so v is flipped: with
        // uv.y 0.5 and uv.w 0.75, t.y = 0.2 gives 0.75 - 0.25 * 0.2 = 0.7.
        v[i] = {view.ToPixel({w.x, w.y}), c.Sdl(), {uv.x + (uv.z - uv.x) * t.x, uv.w - (uv.w - uv.y) * t.y}};
    }
    out.Add(cmd, v, mesh->indices);
}

void MeshRenderer::DeclareFields(Fields<MeshRenderer>& f) {
    f.Include<Drawable>().Add("texture", &MeshRenderer::texture).Add("color", &MeshRenderer::color);
}

}  // namespace engine::render
