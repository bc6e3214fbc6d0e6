/*
 * Turns pointer events on the race pedals into held states that the race input polls. A pedal
 * keeps a set of pointer ids and changes its look and IsPressed on the first press and last
 * release. TouchInput registers itself as the pedal source in RaceServices while it exists.
 */
#include "screens/RaceControls.h"

#include "engine/tween/Tweens.h"

namespace Zelv::UI {

namespace {
engine::Ref<TouchInput> g_touchInput;
}

// Starts from the current scale, so a release during the squash reverses smoothly.
void RoverControlButton::ScaleTo(engine::Vector3 target) {
    _tween.Kill();
    auto* g = _targetGraphic.Get();
    if (!g) return;
    auto* t = g->GetGameObject()->GetTransform();
    _tween = engine::tween::Tweens::To<engine::Vector3>(
                 [t] { return t->LocalScale(); }, [t](const engine::Vector3& v) { t->SetLocalScale(v); }, target, _onPressedTime)
                 .SetLink(*this);
}

void RoverControlButton::OnPointerDown(engine::ui::PointerEventData& e) {
    const bool first = _pointers.empty();
    _pointers.insert(e.pointerId);
    if (first) {
        ScaleTo({_onPressedScale.x, _onPressedScale.y, 0});
        IsPressed = true;
    }
    OnDownDelegate.Invoke(e);
}

// With pointers 1 and 2 down, lifting 1 leaves the pedal pressed; lifting 2 releases it.
void RoverControlButton::OnPointerUp(engine::ui::PointerEventData& e) {
    if (!_pointers.erase(e.pointerId)) return;  // a pointer this pedal never took
    if (_pointers.empty()) {
        ScaleTo({1, 1, 1});
        IsPressed = false;
    }
    OnUpDelegate.Invoke(e);
}

void RoverControlButton::SetColor(const engine::ui::ColorF& c) {
    if (auto* g = _targetGraphic.Get()) g->color = c;
}

// Forgetting the pointers makes a later up event a no-op, so OnUpDelegate isn't called for a press
// cut short here.
void RoverControlButton::OnDisable() {
    if (auto* g = _targetGraphic.Get()) g->GetGameObject()->GetTransform()->SetLocalScale({1, 1, 1});
    IsPressed = false;
    _pointers.clear();
    _tween.Kill();
}

void RoverControlBoostButton::SwitchButtonToMain(bool isActiveMain) {
    auto* shown = isActiveMain ? _otherGraphic.Get() : _mainGraphic.Get();
    auto* hidden = isActiveMain ? _mainGraphic.Get() : _otherGraphic.Get();
    targetGraphic = shown;
    if (shown) shown->GetGameObject()->SetActive(true);
    if (hidden) hidden->GetGameObject()->SetActive(false);
}

void RoverControlBoostButton::OnDisable() {
    for (auto* g : {_mainGraphic.Get(), _otherGraphic.Get()})
        if (g) g->GetGameObject()->GetTransform()->SetLocalScale({1, 1, 1});
    AnimatedButtonWithGrayscale::OnDisable();
}

TouchInput* TouchInput::Instance() { return g_touchInput.Get(); }

// Keeps the earlier pedal source so that OnDestroy can put it back, provided no other source has
// replaced this one since.
void TouchInput::Awake() {
    g_touchInput = this;
    _previous = Physics::RaceServices().pedals;
    Physics::RaceServices().pedals = this;
}

void TouchInput::OnDestroy() {
    if (Physics::RaceServices().pedals == this) Physics::RaceServices().pedals = _previous;
    if (g_touchInput.Get() == this) g_touchInput = nullptr;
}

}  // namespace Zelv::UI
