/*
 * Pops up a short text with an optional shadow image and lets it grow, rise and fade in one tween
 * sequence. Show does the work: it captures the resting look once, activates the object, kills a
 * running sequence, places the rect and starts a new sequence, while _has tells whether there is a
 * sequence to kill. The object stays active after the fade until Close or its owner switches it
 * off. Awake and OnDestroy keep a shared list of live tooltips, and ViewHooks::closeTooltip closes
 * everything on that list.
 */
#include "ui/widgets/Tooltip.h"

#include "engine/kernel/GameObject.h"
#include "engine/kernel/Routine.h"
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
    f.Add("_uiTextTooltip", &TooltipUI::_uiTextTooltip)
        .Add("_uiImageShadow", &TooltipUI::_uiImageShadow)
        .Add("_mainCanvas", &TooltipUI::_mainCanvas)
        .Add("_shadowCanvas", &TooltipUI::_shadowCanvas)
        .Add("_anchoredPosYMovingDistance", &TooltipUI::_anchoredPosYMovingDistance)
        .Add("_scaleDuration", &TooltipUI::_scaleDuration)
        .Add("_moveDuration", &TooltipUI::_moveDuration)
        .Add("_colorFadeDuration", &TooltipUI::_colorFadeDuration)
        .Add("_defaultColor", &TooltipUI::_defaultColor);
}

void TooltipUI::Awake() {
    if (std::find(g_tooltips.begin(), g_tooltips.end(), this) == g_tooltips.end()) g_tooltips.push_back(this);
    // Loops over a copy of the list, because closing deactivates objects and a callback that
    // changed g_tooltips would break the iteration. The hook captures nothing, so it doesn't
    // matter which tooltip installed it last.
    ViewHooks::closeTooltip = [] {
        for (auto* t : std::vector<TooltipUI*>(g_tooltips)) t->Close();
    };
}

void TooltipUI::OnDestroy() {
    if (_has) _notEnoughCardSequence.Kill();
    g_tooltips.erase(std::remove(g_tooltips.begin(), g_tooltips.end(), this), g_tooltips.end());
    if (g_tooltips.empty()) ViewHooks::closeTooltip = nullptr;
}

void TooltipUI::OnDisable() {
    if (_has) _notEnoughCardSequence.Kill();
    _has = false;
}

// Must run before Show changes a colour: a capture taken after a fade would store alpha 0 as the
// starting look.
void TooltipUI::Capture() {
    if (_captured) return;
    _captured = true;
    _tooltipRect = eui::RectOf(GetGameObject());
    if (auto* r = _tooltipRect.Get()) _startNotEnoughContainerPosition = r->Position();
    _shadowColorFrom = _uiImageShadow.Get() ? _uiImageShadow.Get()->color : _defaultColor;
    _shadowColorTo = _shadowColorFrom;
    _shadowColorTo.a = 0;
    if (auto* t = _uiTextTooltip.Get()) _textColorFrom = t->color;
    _textColorTo = _textColorFrom;
    _textColorTo.a = 0;
}

void TooltipUI::Show(const std::string& text, std::optional<engine::Vector2> position) {
    Capture();
    GetGameObject()->SetActive(true);
    auto* t = _uiTextTooltip.Get();
    auto* shadow = _uiImageShadow.Get();
    if (t) t->SetText(text), t->color = _textColorFrom;
    if (_has) _notEnoughCardSequence.Kill();
    if (shadow) shadow->color = _shadowColorFrom;
    auto* tr = GetTransform();
    tr->SetLocalScale({0, 0, 0});
    auto* r = _tooltipRect.Get();
    const engine::Vector2 at = position.value_or(_startNotEnoughContainerPosition);
    if (r) {
        if (auto* parent = r->Parent()) {
            // Moves by the difference between both points in the parent's space, so anchors and
            // pivot need no handling. A target at (120, 40) and a rect at (100, 10) shift it by
            // (20, 30). If either conversion fails, the rect stays put.
            auto a = parent->ScreenToLocal(at), b = parent->ScreenToLocal(r->Position());
            if (a && b) r->SetAnchoredPosition(r->anchoredPosition + (*a - *b));
        } else {
            r->SetAnchoredPosition(r->anchoredPosition + (at - r->Position()));
        }
    }
    auto seq = Tweens::NewSequence();
    if (r) {
        // Read after the placement, so the rise starts from the new spot: y 40 with the default
        // distance ends at 58.
        const float y0 = r->anchoredPosition.y;
        seq.Insert(0, Tweens::To<float>([r] { return r->anchoredPosition.y; },
                                        [r](const float& y) { r->SetAnchoredPosition({r->anchoredPosition.x, y}); },
                                        y0 + _anchoredPosYMovingDistance, _moveDuration).SetEase(EaseType::Linear));
    }
    seq.Insert(0, Tweens::To<float>([tr] { return tr->LocalScale().x; }, [tr](const float& s) { tr->SetLocalScale({s, s, 0}); },
                                    1.f, _scaleDuration).SetEase(EaseType::Linear));
    // With a shadow the fade waits for the rise; without one it starts at once.
    const double fadeAt = shadow ? _moveDuration : 0.0;
    // With the default times a shadowed text fades from 1.5 s to 2.3 s, one without a shadow from
    // 0 s to 0.8 s.
    if (t)
        seq.Insert(fadeAt, Tweens::To<float>([t] { return t->color.a; }, [t](const float& a) { t->color.a = a; }, _textColorTo.a,
                                             _colorFadeDuration).SetEase(EaseType::Linear));
    if (shadow)
        seq.Insert(fadeAt, Tweens::To<float>([shadow] { return shadow->color.a; },
                                             [shadow](const float& a) { shadow->color.a = a; }, _shadowColorTo.a, _colorFadeDuration)
                                             .SetEase(EaseType::Linear));
    seq.SetEase(EaseType::Linear).SetLink(*this).Play();
    _notEnoughCardSequence = seq;
    _has = true;
    if (_shadowCanvas.Get() && _mainCanvas.Get())
        StartRoutine([](TooltipUI* self) -> engine::Routine {
            co_await engine::WaitForEndOfFrame{};
            self->SortShadowCanvas();
        }(this));
}

void TooltipUI::SortShadowCanvas() {
    auto* main = _mainCanvas.Get();
    auto* shadow = _shadowCanvas.Get();
    if (!main || !shadow) return;
    shadow->sortingLayerName = main->sortingLayerName;
    shadow->sortingOrder = main->sortingOrder - 1;
}

void TooltipUI::Close() {
    if (_has) _notEnoughCardSequence.Kill();
    _has = false;
    GetGameObject()->SetActive(false);
}

}  // namespace Zelv::UI
