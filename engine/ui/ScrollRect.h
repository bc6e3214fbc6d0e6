#pragma once
// Scrolling: a content rect moved inside a viewport by drags, with inertia after release and an
// elastic pull back when it is dragged past its bounds. Other components may forward their drags
// (OnBeginDrag, OnDrag, OnEndDrag are public), e.g. cards that take taps but let the list scroll.
// A rect mask clips the drawing and the hits of everything below it to its rect.
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

#define ROVER_UI_MOVEMENT_TYPE(X) X(Unrestricted, 0) X(Elastic, 1) X(Clamped, 2)
ROVER_NAMED_ENUM(MovementType, int, ROVER_UI_MOVEMENT_TYPE)

class ScrollRect : public Component, public IInitializePotentialDragHandler, public IBeginDragHandler,
                   public IDragHandler, public IEndDragHandler, public IScrollHandler {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // none: this object's rect
    bool horizontal = true, vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second
    float scrollSensitivity = 30;

    static void DeclareFields(Fields<ScrollRect>& f);

    Vector2 Velocity() const { return _velocity; }
    void SetVelocity(Vector2 v) { _velocity = v; }
    void StopMovement() { _velocity = {0, 0}; }
    bool Dragging() const { return _dragging; }
    // 0 at the start (left, bottom), 1 at the end.
    Vector2 NormalizedPosition();
    void SetNormalizedPosition(Vector2 p);

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e, Vector2 wheel) override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    RectTransform* View() const;
    // How far the content lies outside the viewport (in the content's parent space) if moved by delta.
    Vector2 Offset(Vector2 delta) const;
    void SetContentPosition(Vector2 p);
    static float RubberDelta(float overStretching, float viewSize);

    bool _dragging = false;
    Vector2 _pointerStartLocal, _contentStart, _velocity, _prevPosition;
};

// Clips drawing and hits below it to its rect (axis-aligned on the screen).
class RectMask : public Component {
public:
    static void DeclareFields(Fields<RectMask>& f) {}
};

}  // namespace engine::ui
