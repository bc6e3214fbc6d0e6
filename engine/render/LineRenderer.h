#pragma once
// Line renderers and run-time meshes.
//
// A line runs through `positions` (world space, or the object's space without useWorldSpace), as
// wide as widthCurve(t) * widthMultiplier and coloured colorGradient(t) times color, t the share of the length
// up to that point. numCornerVertices > 0 rounds the joins, numCapVertices > 0 rounds the ends.
// texture (optional) is laid along the line: Stretch once over the whole length, Tile repeated
// every (width * texture aspect) units; in Tile mode the material's "_MainTex" texture offset x shifts
// the repeats along the line (u + offset.x), which scrolls a chain or a belt.
#include "engine/base/EnumNames.h"
#include "engine/render/Drawable.h"
#include "engine/render/Sprite.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/tween/Gradient.h"

#include <functional>
#include <memory>
#include <vector>

namespace engine::render {

#define ROVER_RENDER_LINE_TEXTURE_MODE(X) X(Stretch, 0) X(Tile, 1)
ROVER_NAMED_ENUM(LineTextureMode, int, ROVER_RENDER_LINE_TEXTURE_MODE)

class LineRenderer : public Drawable {
public:
    std::vector<Vector3> positions;
    bool useWorldSpace = true;
    bool loop = false;
    tween::AnimationCurve widthCurve{{0, 1, 0, 0}};
    float widthMultiplier = 0.1f;
    tween::Gradient colorGradient;
    Color color = Color::White;  // over the whole line, times the gradient
    LineTextureMode textureMode = LineTextureMode::Stretch;
    SpriteRef texture;
    int numCornerVertices = 0;
    int numCapVertices = 0;

    int PositionCount() const { return int(positions.size()); }
    void SetPositionCount(int n) { positions.resize(size_t(std::max(0, n))); }
    void SetPosition(int index, Vector3 p);
    Vector3 GetPosition(int index) const;
    void SetPositions(std::vector<Vector3> p) { positions = std::move(p); }
    // Same width at both ends.
    void SetWidth(float start, float end);
    void SetColors(tween::ColorF start, tween::ColorF end);

    Bounds2D GetBounds() const override;
    void Emit(const CameraView& view, const SortKey& key, DrawList& out) override;
    static void DeclareFields(Fields<LineRenderer>& f);

private:
    std::vector<Vector2> WorldPoints() const;
};

// Triangles with per-vertex uvs (0..1 over the texture sprite) and colours, built at run time.
class Mesh {
public:
    std::vector<Vector3> vertices;
    std::vector<Vector2> uv;  // 0..1 across the sprite, (0, 0) at its bottom left; clamped to it
    std::vector<Color> colors;  // white where missing
    std::vector<int> indices;   // three a triangle

    void Clear() { vertices.clear(), uv.clear(), colors.clear(), indices.clear(); }
    Bounds2D LocalBounds() const;
    // False when an index is out of range or the count is not a multiple of three.
    bool Valid() const;
};

class MeshRenderer : public Drawable {
public:
    std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>();
    SpriteRef texture;  // untextured when empty
    Color color = Color::White;

    // Called before the mesh is drawn for a view (after culling), so that an owner can bring a mesh
    // it animates up to date only when it is seen. A copy of the renderer starts without one.
    struct DrawHook {
        std::function<void()> fn;
        DrawHook() = default;
        DrawHook(const DrawHook&) {}
        DrawHook& operator=(const DrawHook&) { return *this; }
    } beforeDraw;

    Bounds2D GetBounds() const override;
    // The Scroll effect is not drawn on meshes (reported once).
    void Emit(const CameraView& view, const SortKey& key, DrawList& out) override;
    static void DeclareFields(Fields<MeshRenderer>& f);

private:
    bool _scrollReported = false;
};

}  // namespace engine::render
