#pragma once
// The placement of an interface object inside its parent's rectangle.
//
// Anchors are fractions of the parent rect; the anchored position is the offset of the pivot from
// the anchor reference point (the anchors' box at the pivot's fraction); the size is the anchors'
// box plus the size delta. Rotation (about z) and scale come from the object's Transform, so any
// transform tween turns or scales an interface object. A z scale of 0 does not matter: all maths is
// 2D, and a zero x or y scale makes the object cover nothing (no hits, nothing drawn).
//
// The root canvas drives its own rect: the screen size divided by the scale factor, centred on the
// screen, scaled by the scale factor. World space of every canvas is screen pixels, y-up.
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/GameObject.h"
#include "engine/ui/Geometry.h"

#include <optional>
#include <utility>
#include <vector>

namespace engine::ui {

class Canvas;
class CanvasGroup;
class Graphic;
class RectMask;
class Mask;
class IMaskShape;
class ILayoutElement;
class ILayoutController;

// The component of exactly type T on the object (no dynamic cast: for final interface types).
template <typename T>
T* ExactComponent(const GameObject* o);

// What the interface needs of an object's components, gathered once and gathered again when the
// object's component list changes (the walks that run each frame read this, not the components).
struct UiRoles {
    Canvas* canvas = nullptr;
    CanvasGroup* group = nullptr;
    RectMask* mask = nullptr;
    Mask* shapeMask = nullptr;
    IMaskShape* maskShape = nullptr;
    std::vector<Graphic*> graphics;
    std::vector<std::pair<Component*, ILayoutElement*>> elements;
    std::vector<std::pair<Component*, ILayoutController*>> controllers;  // self-controllers first, then groups
};

enum class Axis { Horizontal = 0, Vertical = 1 };

class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};

    static void DeclareFields(Fields<RectTransform>& f);

    // --- values
    // The rect in its own space: (-pivot * size, size).
    Rect GetRect() const;
    Vector2 Size() const { return GetRect().Size(); }
    // Parent's local rect (zero without a parent rect).
    Rect ParentRect() const;
    RectTransform* Parent() const;
    // Local placement in the parent's space, and the map to screen pixels.
    Affine LocalMatrix() const;
    Affine WorldMatrix() const;
    // Bottom-left, top-left, top-right, bottom-right, in screen pixels.
    void GetWorldCorners(Vector2 corners[4]) const;
    // Axis-aligned box around the world corners.
    Rect WorldBounds() const;
    Vector2 TransformPoint(Vector2 local) const { return WorldMatrix().Apply(local); }
    // Screen pixel to local point; none when the object is scaled to nothing.
    std::optional<Vector2> ScreenToLocal(Vector2 screen) const;
    bool ContainsScreenPoint(Vector2 screen) const;
    // The world position of the pivot.
    Vector2 Position() const { return WorldMatrix().Apply({0, 0}); }

    // --- editing (each marks the layout of the object dirty)
    void SetAnchors(Vector2 min, Vector2 max);
    void SetAnchoredPosition(Vector2 p);
    void SetSizeDelta(Vector2 s);
    void SetPivot(Vector2 p);
    // Changes the size delta so the rect has that size along the axis.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Stretches over the whole parent (anchors 0..1, no offsets).
    void Stretch();
    // Moves the pivot to the parent-space point given (its anchored position accordingly).
    void SetLocalPivotPosition(Vector2 p);

    // Computes this rect and world map from the parent's (for walks that already know them).
    void Compute(const Rect& parentRect, const Affine& parentWorld, Rect& rect, Affine& world) const;
    // The canvas this object draws on (the nearest one up the hierarchy, itself included).
    Canvas* GetCanvas() const;
    // The root canvas drives this rect.
    bool IsRootCanvasRect() const;

    void OnEnable() override;
    void OnDisable() override;

    // The roles of this object's components (see UiRoles).
    const UiRoles& Roles() const;

private:
    mutable UiRoles _roles;
    mutable std::vector<Component*> _rolesOf;
    Vector2 ReferencePoint(const Rect& parentRect) const;
};

// The rect transform of an object (nullptr when it has none).
RectTransform* RectOf(const GameObject* o);

template <typename T>
T* ExactComponent(const GameObject* o) {
    if (!o) return nullptr;
    const ComponentType* type = &TypeOf<T>();
    for (Component* c : o->Components())
        if (&c->Type() == type) return static_cast<T*>(c);
    return nullptr;
}

}  // namespace engine::ui
