#include "race/replay/ShadowItems.h"

#include "core/toolkit/FloatRounding.h"
#include "core/toolkit/Presets.h"
#include "engine/kernel/ComponentType.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Transform.h"
#include "rover/race/InputController.h"

#include <cmath>
#include <stdexcept>

namespace Zelv::ReplaySystem {

using Utils::FloatRounding;

namespace {

std::string Hundredths(float v) { return std::to_string(FloatRounding::ToIntFromFloat(v)); }

// The 0..360 z angle, truncated toward zero.
int WholeDegrees(float angle) { return static_cast<int>(engine::math::Repeat360(angle)); }

float ZAngle(const engine::GameObject* o) { return o->GetTransform()->LocalEulerAngles().z; }

void SetZAngle(engine::GameObject* o, float z) {
    auto* t = o->GetTransform();
    auto e = t->LocalEulerAngles();
    t->SetLocalEulerAngles({e.x, e.y, z});
}

int64_t IntOf(std::string_view entry) {
    int64_t v = 0;
    if (!ParseInt(entry, v)) throw std::runtime_error("unreadable sample entry " + std::string(entry));
    return v;
}

}  // namespace

float CurrentBoostForce() {
    auto inputs = engine::FindObjectsOfType<Physics::InputController>();
    return inputs.empty() ? 0.f : inputs.front()->BoostForce.Value();
}

float LerpAngle(float from, float to, float t) { return from + engine::math::DeltaAngle(from, to) * t; }

// ---- base -------------------------------------------------------------------------------------

std::string RoverShadowBaseItem::ItemName() const {
    if (auto* p = _parent.Get()) return p->Name() + "+" + Name();
    return Name();
}

std::string RoverShadowBaseItem::ParamsToString(const Params& params) {
    std::string out;
    for (const auto& [k, v] : params) out.append(k).append(v).push_back(';');
    return out;
}

Params RoverShadowBaseItem::TakeParams() const {
    const auto* t = GetTransform();
    const auto p = t->LocalPosition();
    const bool broken = GetGameObject()->Layer() == Presets::LayerPresets::BrokenRoverPhysicParts && !IsCockpit;
    return {{PREF_X_COORD, Hundredths(p.x)},
            {PREF_Y_COORD, Hundredths(p.y)},
            {PREF_ROTATION, std::to_string(WholeDegrees(t->LocalEulerAngles().z))},
            {PREF_STATE, broken ? "1" : "0"}};
}

ShadowStep RoverShadowBaseItem::CurrentStep() const {
    ShadowStep s;
    s.position = GetTransform()->LocalPosition();
    s.angles = GetTransform()->LocalEulerAngles();
    return s;
}

ShadowStep RoverShadowBaseItem::MakeStep(const Sample& sample, const ShadowStep& current) const {
    ShadowStep s = current;
    s.hide = false;
    for (const auto& e : sample) {
        if (e.empty()) continue;
        const std::string_view rest = std::string_view(e).substr(1);
        switch (e[0]) {
            case 'x': s.position.x = FloatRounding::ToFloatFromIntStr(rest); break;
            case 'y': s.position.y = FloatRounding::ToFloatFromIntStr(rest); break;
            case 'r': s.angles.z = static_cast<float>(IntOf(rest)); break;
            case 's': s.hide = IntOf(rest) == 1; break;
            default: break;
        }
    }
    return s;
}

void RoverShadowBaseItem::ApplyStep(const ShadowStep& from, const ShadowStep& to, float t) {
    auto* tr = GetTransform();
    tr->SetLocalPosition(engine::Vector3::Lerp(from.position, to.position, t));
    tr->SetLocalEulerAngles({LerpAngle(from.angles.x, to.angles.x, t), LerpAngle(from.angles.y, to.angles.y, t),
                             LerpAngle(from.angles.z, to.angles.z, t)});
}

void RoverShadowBaseItem::OnStepComplete(const ShadowStep& step) {
    if (step.hide) GetGameObject()->SetActive(false);
}

// ---- wheels -----------------------------------------------------------------------------------

Params RoverShadowSimpleWheelItem::TakeParams() const {
    Params p = RoverShadowBaseItem::TakeParams();
    for (size_t i = 0; i < _wheels.size(); ++i) {
        const auto* w = _wheels[i].Get();
        const float angle = w ? engine::math::Repeat360(ZAngle(w)) : 0.f;
        p.emplace_back(std::to_string(i) + PREF_WHEEL_ROTATION, Hundredths(angle));
    }
    return p;
}

ShadowStep RoverShadowSimpleWheelItem::CurrentStep() const {
    ShadowStep s = RoverShadowBaseItem::CurrentStep();
    for (const auto& w : _wheels) s.wheels.push_back(w ? std::optional<float>(ZAngle(w.Get())) : std::nullopt);
    return s;
}

ShadowStep RoverShadowSimpleWheelItem::MakeStep(const Sample& sample, const ShadowStep& current) const {
    ShadowStep s = RoverShadowBaseItem::MakeStep(sample, current);
    s.wheels.assign(_wheels.size(), std::nullopt);
    for (const auto& e : sample) {
        const size_t w = e.find('w');
        if (w == std::string::npos || w == 0 || w + 1 >= e.size() || e.find('w', w + 1) != std::string::npos) continue;
        int64_t index = 0;
        if (!ParseInt(std::string_view(e).substr(0, w), index) || index < 0 || size_t(index) >= _wheels.size()) continue;
        s.wheels[size_t(index)] = FloatRounding::ToFloatFromIntStr(std::string_view(e).substr(w + 1));
    }
    return s;
}

void RoverShadowSimpleWheelItem::ApplyStep(const ShadowStep& from, const ShadowStep& to, float t) {
    RoverShadowBaseItem::ApplyStep(from, to, t);
    for (size_t i = 0; i < _wheels.size() && i < to.wheels.size(); ++i) {
        auto* w = _wheels[i].Get();
        if (!w || !to.wheels[i]) continue;
        const float a = i < from.wheels.size() && from.wheels[i] ? *from.wheels[i] : ZAngle(w);
        SetZAngle(w, LerpAngle(a, *to.wheels[i], t));
    }
}

Params RoverShadowWheelWithHubItem::TakeParams() const {
    Params p = RoverShadowSimpleWheelItem::TakeParams();
    if (auto* h = _hub.Get()) p.emplace_back(PREF_HUB_ROTATION, Hundredths(engine::math::Repeat360(ZAngle(h))));
    return p;
}

ShadowStep RoverShadowWheelWithHubItem::CurrentStep() const {
    ShadowStep s = RoverShadowSimpleWheelItem::CurrentStep();
    if (auto* h = _hub.Get()) s.hub = ZAngle(h);
    return s;
}

ShadowStep RoverShadowWheelWithHubItem::MakeStep(const Sample& sample, const ShadowStep& current) const {
    ShadowStep s = RoverShadowSimpleWheelItem::MakeStep(sample, current);
    s.hub = 0.f;
    for (const auto& e : sample)
        if (!e.empty() && e[0] == 'h') {
            s.hub = FloatRounding::ToFloatFromIntStr(std::string_view(e).substr(1));
            break;
        }
    return s;
}

void RoverShadowWheelWithHubItem::ApplyStep(const ShadowStep& from, const ShadowStep& to, float t) {
    RoverShadowSimpleWheelItem::ApplyStep(from, to, t);
    if (auto* h = _hub.Get(); h && to.hub) SetZAngle(h, LerpAngle(from.hub.value_or(ZAngle(h)), *to.hub, t));
}

// ---- propeller ----------------------------------------------------------------------------------

Params RoverShadowPropellerItem::TakeParams() const {
    Params p = RoverShadowBaseItem::TakeParams();
    if (auto* pr = _propeller.Get())
        p.emplace_back(PREF_PROPELLER_ROTATION, Hundredths(engine::math::Repeat360(pr->GetTransform()->LocalEulerAngles().x)));
    return p;
}

ShadowStep RoverShadowPropellerItem::CurrentStep() const {
    ShadowStep s = RoverShadowBaseItem::CurrentStep();
    if (auto* pr = _propeller.Get()) s.propeller = pr->GetTransform()->LocalEulerAngles().x;
    return s;
}

ShadowStep RoverShadowPropellerItem::MakeStep(const Sample& sample, const ShadowStep& current) const {
    ShadowStep s = RoverShadowBaseItem::MakeStep(sample, current);
    for (const auto& e : sample)
        if (!e.empty() && e[0] == 'p') {
            s.propeller = FloatRounding::ToFloatFromIntStr(std::string_view(e).substr(1));
            break;
        }
    return s;
}

void RoverShadowPropellerItem::ApplyStep(const ShadowStep& from, const ShadowStep& to, float t) {
    RoverShadowBaseItem::ApplyStep(from, to, t);
    auto* pr = _propeller.Get();
    if (!pr || !to.propeller) return;
    auto* tr = pr->GetTransform();
    const auto e = tr->LocalEulerAngles();
    tr->SetLocalEulerAngles({LerpAngle(from.propeller.value_or(e.x), *to.propeller, t), e.y, e.z});
}

// ---- toggle ---------------------------------------------------------------------------------------

Params RoverShadowToggleItem::TakeParams() const {
    Params p = RoverShadowBaseItem::TakeParams();
    const bool on = GetGameObject()->Layer() != Presets::LayerPresets::BrokenRoverPhysicParts && CurrentBoostForce() > 0;
    p.emplace_back(PREF_TOGGLE_ON, on ? "1" : "0");
    return p;
}

ShadowStep RoverShadowToggleItem::MakeStep(const Sample& sample, const ShadowStep& current) const {
    ShadowStep s = RoverShadowBaseItem::MakeStep(sample, current);
    s.toggleOn = false;
    for (const auto& e : sample)
        if (!e.empty() && e[0] == 't') {
            s.toggleOn = e == "t1";
            break;
        }
    return s;
}

void RoverShadowToggleItem::Show(bool on) {
    if (auto* o = _stateOn.Get(); o && o->ActiveSelf() != on) o->SetActive(on);
    if (auto* o = _stateOff.Get(); o && o->ActiveSelf() == on) o->SetActive(!on);
}

void RoverShadowToggleItem::OnStepComplete(const ShadowStep& step) {
    Show(step.toggleOn);
    RoverShadowBaseItem::OnStepComplete(step);
}

void RoverShadowToggleItem::OnSequenceComplete() { Show(false); }

// ---- registration ---------------------------------------------------------------------------------

void RegisterShadowComponents() {
    engine::RegisterComponent<RoverShadowBaseItem>("RoverShadowBaseItem", [](engine::Fields<RoverShadowBaseItem>& f) {
        f.Add("_parent", &RoverShadowBaseItem::_parent);
    });
    engine::RegisterComponent<RoverShadowSimpleWheelItem>("RoverShadowSimpleWheelItem", [](engine::Fields<RoverShadowSimpleWheelItem>& f) {
        f.Add("_parent", &RoverShadowBaseItem::_parent).Add("_wheels", &RoverShadowSimpleWheelItem::_wheels);
    });
    engine::RegisterComponent<RoverShadowWheelWithHubItem>("RoverShadowWheelWithHubItem", [](engine::Fields<RoverShadowWheelWithHubItem>& f) {
        f.Add("_parent", &RoverShadowBaseItem::_parent)
            .Add("_wheels", &RoverShadowSimpleWheelItem::_wheels)
            .Add("_hub", &RoverShadowWheelWithHubItem::_hub);
    });
    engine::RegisterComponent<RoverShadowPropellerItem>("RoverShadowPropellerItem", [](engine::Fields<RoverShadowPropellerItem>& f) {
        f.Add("_parent", &RoverShadowBaseItem::_parent).Add("_propeller", &RoverShadowPropellerItem::_propeller);
    });
    engine::RegisterComponent<RoverShadowToggleItem>("RoverShadowToggleItem", [](engine::Fields<RoverShadowToggleItem>& f) {
        f.Add("_parent", &RoverShadowBaseItem::_parent)
            .Add("_stateOn", &RoverShadowToggleItem::_stateOn)
            .Add("_stateOff", &RoverShadowToggleItem::_stateOff);
    });
}

}  // namespace Zelv::ReplaySystem
