#pragma once
// Sprite renderers and sprite masks.
//
// A sprite is drawn at its object's transform with its pivot on the object's position, sprite size
// in world units = pixels / pixels per unit, times the transform's scale. Draw modes:
//   Simple  the sprite as it is;
//   Sliced  9-slice: corners keep their size, edges and centre stretch to `size` (world units);
//   Tiled   corners and edges as Sliced, the centre (the whole sprite without borders) repeated to fill `size`.
#include "engine/render/Drawable.h"
#include "engine/render/Sprite.h"

namespace engine::render {

#define ROVER_RENDER_DRAW_MODE(X) X(Simple, 0) X(Sliced, 1) X(Tiled, 2)
ROVER_NAMED_ENUM(SpriteDrawMode, int, ROVER_RENDER_DRAW_MODE)

class SpriteRenderer : public Drawable {
public:
    SpriteRef sprite;
    Color color = Color::White;
    bool flipX = false, flipY = false;
    SpriteDrawMode drawMode = SpriteDrawMode::Simple;
    Vector2 size{1, 1};  // world units, for Sliced and Tiled

    void SetSprite(std::shared_ptr<const Sprite> s) { sprite = SpriteRef(std::move(s)); }
    const Sprite* GetSprite() const { return sprite.Get(); }
    // The drawn size in local units (sprite size for Simple, `size` otherwise).
    Vector2 LocalSize() const;

    Bounds2D GetBounds() const override;
    void Emit(const CameraView& view, const SortKey& key, DrawList& out) override;
    static void DeclareFields(Fields<SpriteRenderer>& f);
};

// A shape that renderers with maskInteraction VisibleInsideMask / VisibleOutsideMask are cut by.
// Every enabled mask a camera sees counts, for the renderers whose sorting layer lies within
// [frontLayer .. backLayer] (by index; empty names: every layer).
class SpriteMask : public Drawable {
public:
    SpriteRef sprite;
    std::string frontLayer, backLayer;
    // Pixels whose alpha is at most this do not count as inside.
    float alphaCutoff = 0.2f;

    Bounds2D GetBounds() const override;
    void Emit(const CameraView& view, const SortKey& key, DrawList& out) override;
    bool Covers(int sortingLayerIndex) const;
    static void DeclareFields(Fields<SpriteMask>& f);
};

// Emits the quad(s) of a sprite placed by a world matrix (shared by renderers that draw sprites).
void EmitSprite(const Sprite& sprite, const Matrix4x4& world, const CameraView& view, DrawCommand command, Color color,
                bool flipX, bool flipY, SpriteDrawMode mode, Vector2 size, const Material& material, DrawList& out);

// Emits a sprite filling a rectangle of target pixels (interface images): Simple stretches the
// sprite over it; Sliced and Tiled keep the borders at pixelsPerTexel screen pixels per texture pixel.
// view is the view being collected (a screen-space one draws the rectangle as given).
void EmitSpriteRect(const Sprite& sprite, SDL_FRect rect, float pixelsPerTexel, const CameraView& view, DrawCommand command,
                    Color color, SpriteDrawMode mode, const Material& material, DrawList& out);

}  // namespace engine::render
