#include "ui/widgets/Tooltip.h"

#include "engine/kernel/GameObject.h"
#include "engine/tween/Tweens.h"
#include "ui/ViewUI.h"

#include <algorithm>
#include <vector>

namespace Zelv::UI {

using engine::tween::EaseType;
using engine::tween::Tweens;
namespace eui = engine::ui;

namespace {
// Every live tooltip (the garage's, a window's own): closing the tooltip closes each of them.
std::vector<TooltipUI*> g_tooltips;
}

void TooltipUI::DeclareFields(engine::Fields<TooltipUI>& f) {
    f.Add("_text", &TooltipUI::_text)
        .Add("_shadow", &TooltipUI::_shadow)
        .Add("_scaleDuration", &TooltipUI::_scaleDuration)
        .Add("_moveDuration", &TooltipUI::_moveDuration)
        .Add("_colorFadeDuration", &TooltipUI::_colorFadeDuration);
}

void TooltipUI::Awake() {
    if (std::find(g_tooltips.begin(), g_tooltips.end(), this) == g_tooltips.end()) g_tooltips.push_back(this);
    ViewHooks::closeTooltip = [] {
        for (auto* t : std::vector<TooltipUI*>(g_tooltips)) t->Close();
    };
}

void TooltipUI::OnDestroy() {
    if (_has) _sequence.Kill();
    g_tooltips.erase(std::remove(g_tooltips.begin(), g_tooltips.end(), this), g_tooltips.end());
    if (g_tooltips.empty()) ViewHooks::closeTooltip = nullptr;
}

void TooltipUI::Capture() {
    if (_captured) return;
    _captured = true;
    if (auto* r = eui::RectOf(GetGameObject())) _home = r->Position();
    if (auto* t = _text.Get()) _textFrom = t->color;
    if (auto* s = _shadow.Get()) _shadowFrom = s->color;
}

void TooltipUI::Show(const std::string& text, std::optional<engine::Vector2> position) {
    Capture();
    GetGameObject()->SetActive(true);
    auto* t = _text.Get();
    auto* shadow = _shadow.Get();
    if (t) t->SetText(text), t->color = _textFrom;
    if (_has) _sequence.Kill();
    if (shadow) shadow->color = _shadowFrom;
    auto* tr = GetTransform();
    tr->SetLocalScale({0, 0, 0});
    auto* r = eui::RectOf(GetGameObject());
    const engine::Vector2 at = position.value_or(_home);
    if (r) {
        if (auto* parent = r->Parent()) {
            auto a = parent->ScreenToLocal(at), b = parent->ScreenToLocal(r->Position());
            if (a && b) r->SetAnchoredPosition(r->anchoredPosition + (*a - *b));
        } else {
            r->SetAnchoredPosition(r->anchoredPosition + (at - r->Position()));
        }
    }
    auto seq = Tweens::NewSequence();
    if (r) {
        const float y0 = r->anchoredPosition.y;
        seq.Insert(0, Tweens::To<float>([r] { return r->anchoredPosition.y; },
                                        [r](const float& y) { r->SetAnchoredPosition({r->anchoredPosition.x, y}); },
                                        y0 + _moveY, _moveDuration).SetEase(EaseType::Linear));
    }
    seq.Insert(0, Tweens::To<float>([tr] { return tr->LocalScale().x; }, [tr](const float& s) { tr->SetLocalScale({s, s, 0}); },
                                    1.f, _scaleDuration).SetEase(EaseType::Linear));
    // With a shadow the fade waits for the rise; without one it starts at once.
    const double fadeAt = shadow ? _moveDuration : 0.0;
    if (t)
        seq.Insert(fadeAt, Tweens::To<float>([t] { return t->color.a; }, [t](const float& a) { t->color.a = a; }, 0.f,
                                             _colorFadeDuration).SetEase(EaseType::Linear));
    if (shadow)
        seq.Insert(fadeAt, Tweens::To<float>([shadow] { return shadow->color.a; },
                                             [shadow](const float& a) { shadow->color.a = a; }, 0.f, _colorFadeDuration)
                                             .SetEase(EaseType::Linear));
    seq.SetEase(EaseType::Linear).SetLink(*this).Play();
    _sequence = seq;
    _has = true;
}

void TooltipUI::Close() {
    if (_has) _sequence.Kill();
    _has = false;
    GetGameObject()->SetActive(false);
}

}  // namespace Zelv::UI
