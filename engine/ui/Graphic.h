#pragma once
// Graphics: everything of the interface that draws or takes taps. A graphic fills its rect; its
// vertices are made each frame it is drawn, from its rect, colour and the alpha of the canvas
// groups above it.
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/tween/Tween.h"
#include "engine/tween/Types.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprites.h"
#include "engine/window/Color.h"

#include <SDL2/SDL_render.h>

#include <string>
#include <vector>

namespace engine::ui {

using ColorF = tween::ColorF;
class RectTransform;

// Closed set of looks a graphic can be drawn with.
#define ROVER_UI_MATERIAL(X) X(Default, 0) X(Grey, 1)
ROVER_NAMED_ENUM(UiMaterial, int, ROVER_UI_MATERIAL)

inline Color ToColor(const ColorF& c) { return Color::Float(c.r, c.g, c.b, c.a); }
inline ColorF ToColorF(const Color& c) { return {c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f}; }
inline ColorF operator*(const ColorF& a, const ColorF& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Vertices of one frame, in screen pixels (y-up), batched by texture and clip by the renderer.
class MeshSink {
public:
    virtual ~MeshSink() = default;
    // Two triangles p0 p1 p2, p0 p2 p3 (corners in order round the quad). Texture may be null.
    virtual void Quad(SDL_Texture* texture, const Vector2 p[4], const Vector2 uv[4], Color color) = 0;
};

class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    // Sizes along an axis; negative: this element says nothing about it.
    virtual float MinSize(Axis) { return -1; }
    virtual float PreferredSize(Axis) { return -1; }
    virtual float FlexibleSize(Axis) { return -1; }
    virtual int LayoutPriority() const { return 0; }
    // Called before the sizes are read on that axis (groups gather their children here).
    virtual void CalculateLayoutInput(Axis) {}
};

class Graphic : public Component {
public:
    ColorF color{1, 1, 1, 1};
    bool raycastTarget = true;
    UiMaterial material = UiMaterial::Default;

    static void DeclareFields(Fields<Graphic>& f);

    // Draws into the sink: rect is the object's local rect, world its map to screen pixels, tint the
    // colour to multiply in (canvas-group alpha and the cross-fade colour already applied).
    virtual void Populate(MeshSink& sink, const Rect& rect, const Affine& world, const ColorF& tint) = 0;
    // Whether a local point counts as a hit (inside the rect by default).
    virtual bool HitTest(const Rect& rect, Vector2 local) const { return rect.Contains(local); }
    // Whether it covers its whole rect with full coverage (a mask of it is then a plain rect).
    virtual bool FillsRect() const { return false; }

    // Tweens the cross-fade colour (multiplied over `color`) to target; useAlpha false keeps its alpha.
    void CrossFadeColor(const ColorF& target, float duration, bool ignoreTimeScale, bool useAlpha);
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
    const ColorF& CrossFadeTint() const { return _crossFade; }
    // Sets colour alpha (GraphicsExt.SetAlpha).
    void SetAlpha(float a) { color.a = a; }
    RectTransform* GetRectTransform() const;
    void OnDisable() override;

    // Every enabled graphic is drawn in its canvas while active; the renderer counts them.
    static int64_t DrawnCount();

private:
    ColorF _crossFade{1, 1, 1, 1};
    tween::Tween _fade;
};

#define ROVER_UI_IMAGE_TYPE(X) X(Simple, 0) X(Sliced, 1) X(Filled, 2)
ROVER_NAMED_ENUM(ImageType, int, ROVER_UI_IMAGE_TYPE)
#define ROVER_UI_FILL_METHOD(X) X(Horizontal, 0) X(Vertical, 1)
ROVER_NAMED_ENUM(FillMethod, int, ROVER_UI_FILL_METHOD)

// A sprite (or a plain colour without one): Simple stretches it over the rect, Sliced keeps its
// 9-slice borders at their size, Filled shows fillAmount of it from fillOrigin (0: left or bottom,
// 1: right or top).
class Image : public Graphic, public ILayoutElement {
public:
    std::string sprite;  // "<Sheet>/<name>"; empty: a plain colour
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    float fillAmount = 1;
    bool preserveAspect = false;
    bool fillCenter = true;
    float pixelsPerUnitMultiplier = 1;

    static void DeclareFields(Fields<Image>& f);

    void SetSprite(std::string name);
    const Sprite* GetSprite() const;
    // The sprite's size in canvas units (pixels × 100 / pixels per unit); zero without one.
    Vector2 NativeSize() const;
    void SetNativeSize();
    float PreferredSize(Axis a) override;
    float MinSize(Axis) override { return 0; }
    bool FillsRect() const override { return sprite.empty() && (type != ImageType::Filled || fillAmount >= 1); }

    void Populate(MeshSink& sink, const engine::ui::Rect& rect, const Affine& world, const ColorF& tint) override;

private:
    mutable const Sprite* _cached = nullptr;
    mutable std::string _cachedName;
};

// A whole texture (a render target, a loaded picture) drawn over the rect.
class RawImage : public Graphic {
public:
    std::shared_ptr<Texture> texture;
    Rect uvRect{0, 0, 1, 1};

    static void DeclareFields(Fields<RawImage>& f);
    void Populate(MeshSink& sink, const engine::ui::Rect& rect, const Affine& world, const ColorF& tint) override;
};

// Takes taps and draws nothing.
class EmptyGraphic : public Graphic {
public:
    static void DeclareFields(Fields<EmptyGraphic>& f);
    void Populate(MeshSink&, const engine::ui::Rect&, const Affine&, const ColorF&) override {}
    bool FillsRect() const override { return true; }
};

}  // namespace engine::ui
