/*
 * Runs a two-flag state machine on one clock, _t, which counts the cooldown while waiting and the
 * beep time while showing; Advance makes the switch, and SetIcon alone touches the icon.
 */
#include "ui/widgets/ConnectionIndicator.h"

#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"

#include <algorithm>
#include <cmath>

namespace Zelv::UI {

void UIConnectionProblemController::DeclareFields(engine::Fields<UIConnectionProblemController>& f) {
    f.Add("_icon", &UIConnectionProblemController::_icon)
        .Add("_cooldown", &UIConnectionProblemController::_cooldown)
        .Add("_beepDuration", &UIConnectionProblemController::_beepDuration);
}

void UIConnectionProblemController::Awake() { SetIcon(false, 1); }

void UIConnectionProblemController::Show() {
    if (_waiting || _showing) return;
    _waiting = true;
    _t = 0;
}

void UIConnectionProblemController::StopTimer() {
    _waiting = _showing = false;
    _t = 0;
    SetIcon(false, 1);
}

void UIConnectionProblemController::Update() { Advance(float(engine::Time::unscaledDeltaTime)); }

void UIConnectionProblemController::Advance(float dt) {
    if (!_waiting && !_showing) return;
    _t += std::max(0.f, dt);
    if (_waiting) {
        if (_t < _cooldown) return;
        _waiting = false, _showing = true;
        // The overshoot carries into the first beep: with a cooldown of 1.5 and _t at 1.6, 0.1
        // remains, phase 0.125 of a 0.8 beep.
        _t -= _cooldown;
    }
    // The floor keeps a zero duration from making the phase NaN.
    const float beep = std::max(1e-3f, _beepDuration);
    float phase = std::fmod(_t, beep) / beep;
    SetIcon(true, std::clamp(_beepAlphaCurve.Evaluate(phase), 0.f, 1.f));
}

void UIConnectionProblemController::SetIcon(bool visible, float alpha) {
    engine::ui::Graphic* icon = _icon.Get();
    if (!icon) return;
    // Alpha is set before activation, so the icon never appears with a stale one.
    icon->SetAlpha(alpha);
    if (icon->GetGameObject()->ActiveSelf() != visible) icon->GetGameObject()->SetActive(visible);
}

}  // namespace Zelv::UI
