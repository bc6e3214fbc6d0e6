#pragma once
// Small tweens of interface elements the part windows animate: scale, alpha and colour of a
// graphic or a canvas group, and a move of the anchored height.
#include "engine/kernel/Transform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace Zelv::Upgrade::Tweening {

using engine::tween::TweenOf;
using engine::tween::Tweens;

inline TweenOf<engine::Vector2> ScaleTo(engine::Transform* t, engine::Vector2 to, double d) {
    return Tweens::To<engine::Vector2>([t] { return engine::Vector2{t->LocalScale().x, t->LocalScale().y}; },
                                       [t](const engine::Vector2& v) { t->SetLocalScale({v.x, v.y, 1}); }, to, d);
}
inline TweenOf<float> AlphaTo(engine::ui::Graphic* g, float to, double d) {
    return Tweens::To<float>([g] { return g->color.a; }, [g](const float& a) { g->color.a = a; }, to, d);
}
inline TweenOf<engine::ui::ColorF> ColorTo(engine::ui::Graphic* g, engine::ui::ColorF to, double d) {
    return Tweens::To<engine::ui::ColorF>([g] { return g->color; }, [g](const engine::ui::ColorF& c) { g->color = c; }, to, d);
}
inline TweenOf<float> GroupAlphaTo(engine::ui::CanvasGroup* g, float to, double d) {
    return Tweens::To<float>([g] { return g->alpha; }, [g](const float& a) { g->alpha = a; }, to, d);
}
// The anchored height moved by `by` (relative to where the move starts).
inline TweenOf<float> MoveYBy(engine::ui::RectTransform* r, float by, double d) {
    auto t = Tweens::To<float>([r] { return r->anchoredPosition.y; },
                               [r](const float& y) { r->SetAnchoredPosition({r->anchoredPosition.x, y}); }, by, d);
    t.SetRelative(true);
    return t;
}
inline TweenOf<float> MoveYTo(engine::ui::RectTransform* r, float to, double d) {
    return Tweens::To<float>([r] { return r->anchoredPosition.y; },
                             [r](const float& y) { r->SetAnchoredPosition({r->anchoredPosition.x, y}); }, to, d);
}

}  // namespace Zelv::Upgrade::Tweening
