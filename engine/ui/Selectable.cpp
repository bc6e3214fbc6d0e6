/*
 * Turns pointer events into control states, tints and values. Selectable derives its state from a
 * few flags, and Refresh starts a colour fade when that state differs from the one last shown.
 * Button, Toggle and Slider build on this and check IsInteractable before acting on input. Toggles
 * and their group point at each other with raw pointers, which enabling, disabling, regrouping and
 * destroying keep in step. A slider's pointer position becomes a fraction, then a clamped value,
 * then anchors.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>

#include "engine/base/Numbers.h"
#include "engine/kernel/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

#include <cmath>

namespace engine::ui {

// Missing keys leave b's values as they are. A malformed colour throws with its key in the
// message, after earlier colours have already been written.
void from_json(const nlohmann::json& j, ColorBlock& b) {
    auto color = [&](const char* key, ColorF& out) {
        if (!j.contains(key)) return;
        FieldReader r;
        if (!FieldCodec<ColorF>::Read(out, j.at(key), r)) throw std::runtime_error(std::string(key) + ": " + r.error);
    };
    color("normalColor", b.normalColor);
    color("highlightedColor", b.highlightedColor);
    color("pressedColor", b.pressedColor);
    color("selectedColor", b.selectedColor);
    color("disabledColor", b.disabledColor);
    if (j.contains("colorMultiplier")) b.colorMultiplier = numbers::FloatOrThrow(j.at("colorMultiplier"));
    if (j.contains("fadeDuration")) b.fadeDuration = numbers::FloatOrThrow(j.at("fadeDuration"));
}

void Selectable::DeclareFields(Fields<Selectable>& f) {
    f.Add("interactable", &Selectable::interactable)
        .Add("transition", &Selectable::transition)
        .Add("colors", &Selectable::colors)
        .Add("targetGraphic", &Selectable::targetGraphic);
}

bool Selectable::IsInteractable() const { return interactable && _groupsAllow; }

void Selectable::SetInteractable(bool v) {
    if (interactable == v) return;
    interactable = v;
    Refresh(false);
}

// The order sets the priority: disabled hides everything else, and a press dragged off the control
// falls back to Highlighted until the pointer is released.
SelectionState Selectable::CurrentState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (_pointerDown && _pointerInside) return SelectionState::Pressed;
    if (_pointerDown) return SelectionState::Highlighted;
    if (_selected) return SelectionState::Selected;
    if (_pointerInside) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

// _shown is updated even while the component is inactive; only the fade is held back, and OnEnable
// later shows the state at once. instant repeats the transition even for an unchanged state.
void Selectable::Refresh(bool instant) {
    SelectionState s = CurrentState();
    if (s == _shown && !instant) return;
    _shown = s;
    if (IsActiveAndEnabled()) DoStateTransition(s, instant);
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
    if (transition != Transition::ColorTint) return;
    Graphic* g = targetGraphic.Get();
    if (!g) return;
    ColorF c = state == SelectionState::Highlighted ? colors.highlightedColor
               : state == SelectionState::Pressed   ? colors.pressedColor
               : state == SelectionState::Selected  ? colors.selectedColor
               : state == SelectionState::Disabled  ? colors.disabledColor
                                                    : colors.normalColor;
    g->CrossFadeColor(c * colors.colorMultiplier, instant ? 0 : colors.fadeDuration, true, true);
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    _pointerDown = true;
    // A press counts as inside even when no enter event came first; otherwise it would show
    // Highlighted.
    _pointerInside = true;
    Refresh(false);
}
void Selectable::OnPointerUp(PointerEventData&) {
    // Not tied to IsInteractable, so a control disabled during a press does not stay pressed.
    _pointerDown = false;
    Refresh(false);
}
void Selectable::OnPointerEnter(PointerEventData&) {
    _pointerInside = true;
    Refresh(false);
}
void Selectable::OnPointerExit(PointerEventData&) {
    _pointerInside = false;
    Refresh(false);
}

void Selectable::OnEnable() {
    // CurrentState reads _groupsAllow, so the groups have to be asked first.
    _groupsAllow = GroupStateOf(GetGameObject()).interactable;
    _shown = CurrentState();
    DoStateTransition(_shown, true);
}

void Selectable::OnDisable() {
    // A disabled control may miss its release and exit events, so the flags are dropped here.
    // White then removes the tint, whatever the transition setting.
    _pointerDown = _pointerInside = false;
    if (Graphic* g = targetGraphic.Get()) g->CrossFadeColor({1, 1, 1, 1}, 0, true, true);
}

void Selectable::Update() {
    // Polled, as nothing here is told when a group above changes.
    bool allow = GroupStateOf(GetGameObject()).interactable;
    if (allow != _groupsAllow) {
        _groupsAllow = allow;
        Refresh(false);
    }
}

void Button::OnPointerClick(PointerEventData&) { Press(); }
void Button::Press() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Toggle::DeclareFields(Fields<Toggle>& f) {
    f.Include<Selectable>().Add("isOn", &Toggle::isOn).Add("graphic", &Toggle::graphic).Add("group", &Toggle::group);
}

// isOn changes before the signal, so handlers read the new value. The graphic is set even without
// a change.
void Toggle::Apply(bool on, bool notify) {
    bool changed = on != isOn;
    isOn = on;
    if (Graphic* g = graphic.Get()) g->CrossFadeAlpha(isOn ? 1.f : 0.f, 0, true);
    if (changed && notify) onValueChanged.Invoke(isOn);
}

void Toggle::SetIsOn(bool on, bool notify) {
    ToggleGroup* g = _registered;
    if (g && g->IsActiveAndEnabled()) {
        if (!on && isOn && !g->allowSwitchOff && g->ActiveToggles().size() == 1) on = true;  // the last one on stays on
        // The others go off first, so their handlers run before this toggle's own. When the last
        // one is refused its switch-off, Apply sees no change and sends nothing.
        if (on) g->NotifyToggleOn(*this, notify);
    }
    Apply(on, notify);
}

// While the toggle is inactive only group is stored, and OnEnable registers it later. On joining,
// a toggle that is on turns the others off; one that is off is turned on if the group needs one
// and has none.
void Toggle::SetGroup(ToggleGroup* g) {
    if (_registered) {
        auto& v = _registered->_toggles;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        _registered = nullptr;
    }
    group = g;
    if (g && IsActiveAndEnabled()) {
        g->_toggles.push_back(this);
        _registered = g;
        if (isOn) g->NotifyToggleOn(*this);
        else if (!g->allowSwitchOff && !g->AnyTogglesOn() && g->IsActiveAndEnabled()) Apply(true, true);
    }
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (IsActiveAndEnabled() && IsInteractable()) SetIsOn(!isOn);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    // The comparison keeps a toggle from being listed twice. Several may be on at this point; the
    // group's Start settles that.
    if (ToggleGroup* g = group.Get(); g && g != _registered) {
        g->_toggles.push_back(this);
        _registered = g;
    }
    if (Graphic* g = graphic.Get()) g->CrossFadeAlpha(isOn ? 1.f : 0.f, 0, true);
}

void Toggle::OnDisable() {
    // A disabled toggle leaves the list and no longer counts for the group's rule, though isOn is
    // kept.
    if (_registered) {
        auto& v = _registered->_toggles;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        _registered = nullptr;
    }
    Selectable::OnDisable();
}

void ToggleGroup::DeclareFields(Fields<ToggleGroup>& f) { f.Add("allowSwitchOff", &ToggleGroup::allowSwitchOff); }

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(_toggles.begin(), _toggles.end(), [](Toggle* t) { return t->isOn; });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> on;
    for (Toggle* t : _toggles)
        if (t->isOn) on.push_back(t);
    return on;
}

Toggle* ToggleGroup::FirstActiveToggle() const {
    for (Toggle* t : _toggles)
        if (t->isOn) return t;
    return nullptr;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    // Loops over a copy because handlers run by Apply may add or remove toggles.
    for (Toggle* t : std::vector<Toggle*>(_toggles)) t->Apply(false, notify);
}

void ToggleGroup::NotifyToggleOn(Toggle& on, bool notify) {
    for (Toggle* t : std::vector<Toggle*>(_toggles))
        if (t != &on) t->Apply(false, notify);
}

void ToggleGroup::EnsureValidState() {
    // The first in registration order wins: with A off, B on and C on, B stays on and C goes off.
    if (Toggle* first = FirstActiveToggle()) NotifyToggleOn(*first);
    else if (!allowSwitchOff && !_toggles.empty()) _toggles.front()->Apply(true, true);
}

void ToggleGroup::OnDestroy() {
    // Clearing the back pointers stops a later OnDisable or SetGroup from reaching into a
    // destroyed group.
    for (Toggle* t : _toggles) t->_registered = nullptr;
    _toggles.clear();
}

// The value field is bound straight to _value and bypasses SetValue; OnEnable brings it into range
// without notifying.
void Slider::DeclareFields(Fields<Slider>& f) {
    f.Include<Selectable>()
        .Add("fillRect", &Slider::fillRect)
        .Add("handleRect", &Slider::handleRect)
        .Add("direction", &Slider::direction)
        .Add("minValue", &Slider::minValue)
        .Add("maxValue", &Slider::maxValue)
        .Add("wholeNumbers", &Slider::wholeNumbers)
        .Add("value", &Slider::_value);
}

void Slider::SetValue(float v, bool notify) {
    // The limits may come in either order. NaN becomes the lower one; it differs even from itself,
    // so it would count as a change every time.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::isnan(v) ? lo : math::Clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    bool changed = v != _value;
    _value = v;
    // Runs even without a change, because the limits or direction may be new.
    UpdateVisuals();
    if (changed && notify) onValueChanged.Invoke(_value);
}

float Slider::NormalizedValue() const {
    // Avoids 0 / 0. A reversed range works too: min 10, max 0 and value 7 give -3 / -10 = 0.3.
    if (maxValue == minValue) return 0;
    return math::Clamp01((_value - minValue) / (maxValue - minValue));
}

void Slider::SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * math::Clamp01(t)); }

tween::Tween Slider::DoValue(float target, float duration, bool ignoreTimeScale) {
    return tween::Tweens::To<float>([this] { return _value; }, [this](const float& v) { SetValue(v); }, target, duration)
        .SetUpdate(ignoreTimeScale ? tween::UpdateKind::Unscaled : tween::UpdateKind::Scaled)
        .SetLink(Life());
}

void Slider::UpdateVisuals() {
    float t = NormalizedValue();
    bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    int axis = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom ? 1 : 0;
    // Only anchors on the slider's axis are written. At t = 0.25, left to right fills 0 to 0.25;
    // right to left fills 0.75 to 1 with the handle at 0.75.
    if (RectTransform* fill = fillRect.Get()) {
        Vector2 mn = fill->anchorMin, mx = fill->anchorMax;
        if (axis == 0) {
            if (reverse) mn.x = 1 - t, mx.x = 1;
            else mn.x = 0, mx.x = t;
        } else {
            if (reverse) mn.y = 1 - t, mx.y = 1;
            else mn.y = 0, mx.y = t;
        }
        fill->anchorMin = mn, fill->anchorMax = mx;
    }
    if (RectTransform* handle = handleRect.Get()) {
        float at = reverse ? 1 - t : t;
        Vector2 mn = handle->anchorMin, mx = handle->anchorMax;
        (axis == 0 ? mn.x : mn.y) = at;
        (axis == 0 ? mx.x : mx.y) = at;
        handle->anchorMin = mn, handle->anchorMax = mx;
    }
}

void Slider::SetFromPointer(Vector2 screen) {
    // The fill's anchors are fractions of its parent, so the pointer is measured in that same
    // rect.
    RectTransform* area = fillRect.Get() ? fillRect->Parent() : RectOf(GetGameObject());
    if (!area) return;
    auto local = area->ScreenToLocal(screen);
    if (!local) return;
    Rect r = area->GetRect();
    bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
    // With r.x = -100 and width 200, local x = -50 gives 0.25, or 0.75 right to left. Positions
    // outside the rect are clamped by SetNormalizedValue.
    float t = vertical ? (r.height > 0 ? (local->y - r.y) / r.height : 0) : (r.width > 0 ? (local->x - r.x) / r.width : 0);
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1 - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::OnDrag(PointerEventData& e) {
    if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    SetValue(_value, false);
}

}  // namespace engine::ui
