/*
 * Moves a content rect inside a view by writing its anchoredPosition. Drags, wheel steps and the
 * per-frame update work out a wanted position and pass it to SetContentPosition, which holds back
 * locked axes. Offset supplies the correction that returns the content to its bounds, and
 * movementType decides whether it is applied, softened or dropped. OnDrag acts only after
 * OnBeginDrag has stored the starting points. LateUpdate measures velocity during a drag and
 * spends it after release.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

void ScrollRect::DeclareFields(Fields<ScrollRect>& f) {
    f.Add("content", &ScrollRect::content)
        .Add("viewport", &ScrollRect::viewport)
        .Add("horizontal", &ScrollRect::horizontal)
        .Add("vertical", &ScrollRect::vertical)
        .Add("movementType", &ScrollRect::movementType)
        .Add("elasticity", &ScrollRect::elasticity)
        .Add("inertia", &ScrollRect::inertia)
        .Add("decelerationRate", &ScrollRect::decelerationRate)
        .Add("scrollSensitivity", &ScrollRect::scrollSensitivity);
}

RectTransform* ScrollRect::View() const {
    if (RectTransform* v = viewport.Get()) return v;
    return RectOf(GetGameObject());
}

// Content bounds and view bounds, both in the content's parent space (the viewport's space when the
// content sits directly under it, the usual case).
Vector2 ScrollRect::Offset(Vector2 delta) const {
    // The result is the correction to add: with a view from 0 to 100 and content from 0 to 300, a
    // delta of 20 opens a gap on the left and gives off.x = -20. A locked axis yields 0.
    RectTransform* c = content.Get();
    RectTransform* v = View();
    if (!c || !v) return {0, 0};
    Rect view = v->GetRect();
    Rect cr = c->GetRect();
    Affine local = c->LocalMatrix();
    if (c->Parent() != v) {  // bring both into screen space
        Vector2 a = c->TransformPoint(cr.Min()), b = c->TransformPoint(cr.Max());
        Vector2 va = v->TransformPoint(view.Min()), vb = v->TransformPoint(view.Max());
        cr = Rect::MinMax(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
        view = Rect::MinMax(std::min(va.x, vb.x), std::min(va.y, vb.y), std::max(va.x, vb.x), std::max(va.y, vb.y));
    } else {
        Vector2 a = local.Apply(cr.Min()), b = local.Apply(cr.Max());
        cr = Rect::MinMax(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    }
    Vector2 off{0, 0};
    float minX = cr.xMin() + delta.x, maxX = cr.xMax() + delta.x;
    float minY = cr.yMin() + delta.y, maxY = cr.yMax() + delta.y;
    if (horizontal) {
        if (cr.width <= view.width) {
            // a content narrower than the view stays aligned at its pivot's side
            float want = view.xMin() + (view.width - cr.width) * c->pivot.x;
            off.x = want - minX;
        } else if (minX > view.xMin()) off.x = view.xMin() - minX;
        else if (maxX < view.xMax()) off.x = view.xMax() - maxX;
    }
    if (vertical) {
        if (cr.height <= view.height) {
            // Pivot 1 keeps short content at the top: 60 units in a view of 100 start 40 above
            // yMin, so the top edges meet.
            float want = view.yMin() + (view.height - cr.height) * c->pivot.y;
            off.y = want - minY;
        } else if (maxY < view.yMax()) off.y = view.yMax() - maxY;
        else if (minY > view.yMin()) off.y = view.yMin() - minY;
    }
    return off;
}

// Turns an overshoot into a smaller distance of the same sign that levels off towards viewSize:
// 100 in a view of 100 gives (1 - 1 / 1.55) * 100, about 35.5.
float ScrollRect::RubberDelta(float over, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1 - 1 / (std::fabs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.f : 1.f);
}

void ScrollRect::SetContentPosition(Vector2 p) {
    RectTransform* c = content.Get();
    if (!c) return;
    if (!horizontal) p.x = c->anchoredPosition.x;
    if (!vertical) p.y = c->anchoredPosition.y;
    c->anchoredPosition = p;
}

// A press stops coasting content at once, before it is known whether a drag follows.
void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { _velocity = {0, 0}; }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    RectTransform* v = View();
    RectTransform* c = content.Get();
    if (!IsActiveAndEnabled() || !v || !c) return;
    // from where the pointer went down: the content follows the finger from the first pixel
    auto local = v->ScreenToLocal(e.pressPosition);
    if (!local) return;
    // The pointer is kept in the view's space, which does not move with the content. OnDrag adds
    // the whole travel since the press, so rounding does not build up between events.
    _pointerStartLocal = *local;
    _contentStart = c->anchoredPosition;
    _dragging = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    RectTransform* v = View();
    RectTransform* c = content.Get();
    if (!_dragging || !IsActiveAndEnabled() || !v || !c) return;
    auto local = v->ScreenToLocal(e.position);
    if (!local) return;
    Vector2 pos = _contentStart + (*local - _pointerStartLocal);
    Vector2 off = Offset(pos - c->anchoredPosition);
    pos += off;
    // pos now sits on the bound. Elastic moves it back out by the softened overshoot: off.x = -100
    // in a view of 100 puts it about 35.5 past the edge. Clamped leaves it there.
    if (movementType == MovementType::Elastic) {
        Rect view = v->GetRect();
        if (off.x != 0) pos.x -= RubberDelta(off.x, view.width);
        if (off.y != 0) pos.y -= RubberDelta(off.y, view.height);
    } else if (movementType == MovementType::Unrestricted) {
        pos -= off;
    }
    SetContentPosition(pos);
}

void ScrollRect::OnEndDrag(PointerEventData&) { _dragging = false; }

void ScrollRect::OnScroll(PointerEventData&, Vector2 wheel) {
    RectTransform* c = content.Get();
    if (!c || !IsActiveAndEnabled()) return;
    Vector2 d{-wheel.x * scrollSensitivity, -wheel.y * scrollSensitivity};
    // Without vertical scrolling both wheel axes drive x: wheel.y = 1 at sensitivity 30 moves x by
    // -30.
    if (!vertical) d = {-(wheel.y + wheel.x) * scrollSensitivity, 0};
    Vector2 pos = c->anchoredPosition + d;
    // Elastic content may leave its bounds here; LateUpdate springs it back when no drag is on.
    if (movementType == MovementType::Clamped) pos += Offset(pos - c->anchoredPosition);
    SetContentPosition(pos);
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.Get();
    RectTransform* v = View();
    if (!c || !v) return;
    float dt = float(Time::unscaledDeltaTime);
    Vector2 off = Offset({0, 0});
    if (!_dragging && dt > 0 && (off.x != 0 || off.y != 0 || _velocity.x != 0 || _velocity.y != 0)) {
        Vector2 pos = c->anchoredPosition;
        for (int axis = 0; axis < 2; ++axis) {
            float& p = axis == 0 ? pos.x : pos.y;
            float& vel = axis == 0 ? _velocity.x : _velocity.y;
            float o = axis == 0 ? off.x : off.y;
            if (movementType == MovementType::Elastic && o != 0) {
                // critically damped spring towards the bounds, over `elasticity` seconds
                float target = p + o;
                // The floor on elasticity avoids a division by zero. With 0.1, omega is 20; at dt
                // = 0.016, x is 0.32 and e, which approximates exp(-x), about 0.726. Content
                // resting 50 past its bound ends this frame about 47.9 past it.
                float omega = 2.f / std::max(elasticity, 1e-3f);
                float x = omega * dt;
                float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
                float change = p - target;
                float temp = (vel + omega * change) * dt;
                vel = (vel - omega * temp) * e;
                p = target + (change + temp) * e;
                if (std::fabs(p - target) < 0.01f) p = target, vel = 0;
            } else if (inertia) {
                // Raising to dt makes the decay independent of frame rate: 0.135 leaves about 37%
                // of the speed after half a second. Speeds under 1 drop to 0 so that coasting
                // ends.
                vel *= std::pow(decelerationRate, dt);
                if (std::fabs(vel) < 1) vel = 0;
                p += vel * dt;
            } else {
                vel = 0;
            }
        }
        if (movementType == MovementType::Clamped) pos += Offset(pos - c->anchoredPosition);
        SetContentPosition(pos);
    }
    if (_dragging && inertia && dt > 0) {
        // Smooths the measured speed: at dt = 0.016 the velocity moves 16% of the way to this
        // frame's value, and from 0.1 s on it takes it over whole.
        Vector2 now = c->anchoredPosition;
        Vector2 frameVelocity = (now - _prevPosition) / dt;
        _velocity = _velocity + (frameVelocity - _velocity) * std::min(1.f, dt * 10);
    }
    _prevPosition = c->anchoredPosition;
}

void ScrollRect::OnDisable() {
    _dragging = false;
    _velocity = {0, 0};
}

// anchoredPosition 0 counts as the left edge on x and the top on y. With 200 units hidden, x = -50
// gives 0.25 and y = 50 gives 0.75. An axis with nothing hidden reports 0.
Vector2 ScrollRect::NormalizedPosition() {
    RectTransform* c = content.Get();
    RectTransform* v = View();
    if (!c || !v) return {0, 0};
    Rect view = v->GetRect();
    Vector2 size = c->GetRect().Size();
    Vector2 out;
    for (int i = 0; i < 2; ++i) {
        float hidden = (i == 0 ? size.x - view.width : size.y - view.height);
        if (hidden <= 0) {
            (i == 0 ? out.x : out.y) = 0;
            continue;
        }
        float at = (i == 0 ? -c->anchoredPosition.x : -c->anchoredPosition.y);
        (i == 0 ? out.x : out.y) = math::Clamp01(i == 0 ? at / hidden : 1 - (-at) / hidden);
    }
    return out;
}

// The inverse of NormalizedPosition; locked axes and those with nothing hidden keep their place.
// Velocity is untouched, so coasting goes on from the new position unless StopMovement is called.
void ScrollRect::SetNormalizedPosition(Vector2 p) {
    RectTransform* c = content.Get();
    RectTransform* v = View();
    if (!c || !v) return;
    Rect view = v->GetRect();
    Vector2 size = c->GetRect().Size();
    Vector2 pos = c->anchoredPosition;
    if (horizontal && size.x > view.width) pos.x = -(size.x - view.width) * math::Clamp01(p.x);
    if (vertical && size.y > view.height) pos.y = (size.y - view.height) * (1 - math::Clamp01(p.y));
    c->anchoredPosition = pos;
}

}  // namespace engine::ui
