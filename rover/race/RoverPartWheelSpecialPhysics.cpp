/*
 * Drives a wheel part: scales an authored motor curve by the part's properties, then turns pedal
 * input or automatic braking into torque and spin on the wheel bodies, while the spring is retuned
 * to its compression. Creation builds the wheel and spring data and listens to the main wheel's
 * contacts; Initialize must follow, since it fills in missing curves before the properties are
 * applied. After that PhysicsStep runs the drive and the spring, and contacts bring spring damage
 * and hit sounds. Forward motion is positive RPM but negative angular velocity and torque.
 */
#include "rover/race/RoverPartWheelSpecialPhysics.h"

#include "core/toolkit/Presets.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "rover/race/InputController.h"
#include "rover/race/RaceServices.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverPhysicsElement.h"

#include <algorithm>
#include <cmath>

namespace Zelv::Physics {

using Data::RoverPartProperties;
using ElementStates = RoverPhysicsElement::ElementStates;
using Keyframe = engine::tween::Keyframe;
using Presets::LayerHelper;
using Presets::PhysicPresets;

// ---- motor curve ---------------------------------------------------------------------------------

void RoverPartWheelSpecialPhysics::Wheel::GenerateDefaultMotorCurveIfEmpty() {
    // A curve needs two keys to count as authored. The default gives full torque at both speed
    // limits and a third at standstill: a torque of 300 yields 300, 100, 300.
    if (_motorForceCurve && _motorForceCurve->Length() >= 2) return;
    const float t = MaxWheelMotorTorque;
    _motorForceCurve = std::make_shared<Curve>(Curve{Keyframe{_maxWheelMotorBackSpeed, t, 0, 0}, Keyframe{0, t / 3, 0, 0},
                                                     Keyframe{_maxWheelMotorSpeed, t, 0, 0}});
}

// The owner is only an identity key, with one entry each. Applying again replaces the old scale
// instead of multiplying onto it, so properties can be set up repeatedly without the motor
// growing.
void RoverPartWheelSpecialPhysics::Wheel::AddModificator(const void* owner, float x, float y) {
    for (auto& [o, v] : _modificators)
        if (o == owner) {
            engine::log::Warning("Wheel.AddModificator: modificator already applied.");
            v = {x, y};
            Recalculate();
            return;
        }
    _modificators.emplace_back(owner, engine::Vector2{x, y});
    Recalculate();
}

void RoverPartWheelSpecialPhysics::Wheel::RemoveModificator(const void* owner) {
    std::erase_if(_modificators, [owner](const auto& m) { return m.first == owner; });
    Recalculate();
}

// Starts from the untouched prototype each time, so adding and removing modifiers leaves no
// residue. Scales of (2, 1) and (0.5, 3) combine to 1 for speed and 3 for torque.
void RoverPartWheelSpecialPhysics::Wheel::Recalculate() {
    // The product over no modifiers is 1: the prototype as authored.
    float x = 1, y = 1;
    for (const auto& [o, v] : _modificators) {
        x *= v.x;
        y *= v.y;
    }
    GenerateDefaultMotorCurveIfEmpty();
    _parametrizedCurve = ModifyCurve(*_motorForceCurve, x, y);
    _maxRPM = MaxRPM(_parametrizedCurve);
}

// Stretches the curve along RPM by x and along torque by y. The reverse half is derived from the
// forward half, using its own speed scale `a`. Stretching time divides slopes by the same factor,
// hence the tangent divisions.
RoverPartWheelSpecialPhysics::Curve RoverPartWheelSpecialPhysics::Wheel::ModifyCurve(const Curve& prototype, float x, float y) {
    // A zero scale would divide the tangents by zero; it stands for no motor: a flat curve at 0.
    if (x == 0) return Curve{Keyframe{0, 0, 0, 0}};
    const float a = PhysicPresets::MAX_SPEED_BACK_MODIFIER * x;
    std::vector<Keyframe> keys;
    for (const Keyframe& k : prototype.Keys()) {
        // Authored reverse keys are dropped, because each forward key produces its own reverse key
        // below.
        if (k.time < 0) continue;
        if (k.time > 0) {
            keys.push_back({k.time * x, k.value * y, k.inTangent / x, k.outTangent / x});
            // The tangents change places because mirroring turns the side that led into the key
            // into the side that leaves it.
            keys.push_back({k.time * a, k.value * y, k.outTangent / a, k.inTangent / a});
        } else {
            // At standstill both sides come from the forward half, so the outgoing tangent serves
            // for both, each divided by its side's scale.
            keys.push_back({0, k.value * y, k.outTangent / a, k.outTangent / x});
        }
    }
    Curve out;
    for (const Keyframe& k : keys) out.AddKey(k);
    return out;
}

// Returns the forward limit in x and the reverse limit in y. It relies on the keys being in time
// order: keys at -300, 0 and 1000 give {1000, -300}.
engine::Vector2 RoverPartWheelSpecialPhysics::Wheel::MaxRPM(const Curve& curve) {
    if (curve.Length() == 0) return {0, 0};
    return {curve.Keys().back().time, curve.Keys().front().time};
}

// ---- the behaviour -------------------------------------------------------------------------------

RoverPhysicsElement* RoverPartWheelSpecialPhysics::RPE() const { return _roverPhysicsElement.Get(); }

// Each row is time, value, incoming tangent, outgoing tangent; a short row leaves the rest at the
// Keyframe defaults.
RoverPartWheelSpecialPhysics::Curve RoverPartWheelSpecialPhysics::CurveFromKeys(const std::vector<std::vector<float>>& keys) {
    Curve c;
    for (const auto& k : keys) {
        Keyframe key;
        if (k.size() > 0) key.time = k[0];
        if (k.size() > 1) key.value = k[1];
        if (k.size() > 2) key.inTangent = k[2];
        if (k.size() > 3) key.outTangent = k[3];
        c.AddKey(key);
    }
    return c;
}

// Builds wheel and spring data only where none exists yet. A motor curve with fewer than two rows
// is left unset, and so is a missing spring curve, for InitIfNull to replace with defaults.
void RoverPartWheelSpecialPhysics::OnCreated() {
    if (!_wheel && mainWheel) {
        _wheel = std::make_shared<Wheel>();
        _wheel->WheelComponent = mainWheel;
        _wheel->MaxWheelMotorTorque = maxWheelMotorTorque;
        _wheel->BreakingMotorTorque = breakingMotorTorque;
        _wheel->_maxWheelMotorSpeed = maxWheelMotorSpeed;
        _wheel->_maxWheelMotorBackSpeed = maxWheelMotorBackSpeed;
        if (motorForceCurve.size() >= 2) _wheel->_motorForceCurve = std::make_shared<Curve>(CurveFromKeys(motorForceCurve));
    }
    if (_UseSpring && !_spring && (!springForceCurve.empty() || !springDampingCurve.empty())) {
        _spring = std::make_shared<Spring>();
        if (!springForceCurve.empty()) _spring->SpringForceCurve = std::make_shared<Curve>(CurveFromKeys(springForceCurve));
        if (!springDampingCurve.empty()) _spring->SpringDampingCurve = std::make_shared<Curve>(CurveFromKeys(springDampingCurve));
    }
    if (autoBrakingCurve.size() >= 2) _autoBrakingCurve = CurveFromKeys(autoBrakingCurve);
    childWheels = GetGameObject()->GetComponentsInChildren<RoverPartWheelComponentPhysics>(false);
    if (_wheel && _wheel->WheelComponent) {
        // The handlers live in the wheel component's lists, so they hold a checked reference and
        // do nothing once this behaviour is gone.
        engine::Ref<RoverPartWheelSpecialPhysics> self(this);
        auto* main = _wheel->WheelComponent.Get();
        auto start = main->ContactStarted.Add([self](const WheelContact& c) {
            if (self) self->OnMainWheelContactStart(c);
        });
        auto stay = main->ContactStayed.Add([self](const WheelContact&) {
            if (self) self->MakeWheelDamage();
        });
        // The wheel component may be destroyed first, so it is looked up again before the handlers
        // are removed.
        _unsubscribe.push_back([ref = _wheel->WheelComponent, start, stay] {
            if (auto* w = ref.Get()) {
                w->ContactStarted.Remove(start);
                w->ContactStayed.Remove(stay);
            }
        });
    }
}

void RoverPartWheelSpecialPhysics::OnDestroy() {
    for (auto& f : _unsubscribe) f();
    _unsubscribe.clear();
}

void RoverPartWheelSpecialPhysics::Initialize() {
    // Has to come first: the base call runs SetupProperties, which scales the motor curve and
    // evaluates both spring curves without checking that they exist.
    InitIfNull();
    RoverPartBaseSpecialPhysics::Initialize();
}

void RoverPartWheelSpecialPhysics::InitIfNull() {
    if (!_wheel) _wheel = std::make_shared<Wheel>();
    if (_UseSpring) {
        if (!_spring) _spring = std::make_shared<Spring>();
        if (!_spring->SpringForceCurve) _spring->SpringForceCurve = std::make_shared<Curve>(GenerateDefaultSpringCurve());
        if (!_spring->SpringDampingCurve) _spring->SpringDampingCurve = std::make_shared<Curve>(GenerateDefaultSpringCurve());
    }
    if (!_hub.DistanseOfHubDamageCurve) _hub.DistanseOfHubDamageCurve = std::make_shared<Curve>(GenerateDefaultDistanseOfHubDamageCurve());
    _wheel->GenerateDefaultMotorCurveIfEmpty();
    // Gives the wheel a usable curve and RPM limits even when SetupProperties adds no modifier.
    _wheel->Recalculate();
}

void RoverPartWheelSpecialPhysics::SetupProperties() {
    RoverPhysicsElement* e = RPE();
    if (!DisableExternalPropertes && e && _wheel) {
        const std::string id = e->GetElementID();
        const float m = GetPartProperty(id, RoverPartProperties::MaxSpeed);
        SetPower(GetPartProperty(id, RoverPartProperties::Power));
        RoverPartWheelComponentPhysics* main = _wheel->WheelComponent.Get();
        const float r = main ? main->Radius() : 0.f;
        if (r > 0) {
            const float twoPi = 6.2831855f;
            // Dividing by the circumference turns road speed into turns: for the same speed, a
            // radius of 0.5 needs twice the RPM of a radius of 1. Torque is scaled up by the
            // radius, so the push at the rim for a given power does not depend on wheel size.
            _wheel->AddModificator(this, m / float(PhysicPresets::WHEEL_MAX_SPEED_CONST_1) * float(PhysicPresets::WHEEL_MAX_SPEED_CONST_2) / (r * twoPi),
                                   Power() / float(PhysicPresets::WHEEL_POWER_CONST) * r);
        } else {
            // A wheel without a radius cannot turn speed into RPM; it keeps its prototype curve.
            engine::log::Error("RoverPartWheelSpecialPhysics.SetupProperties: wheel " + Name() + " has no collider radius");
        }
        const float friction = GetPartProperty(id, RoverPartProperties::Friction);
        if (main) main->SetFriction(friction);
        for (auto* w : AdditionalWheel()) w->SetFriction(friction);
        _consumption = GetPartProperty(id, RoverPartProperties::Consumption);
    }
    // Runs even when external properties are disabled, since the spring uses only this part's own
    // settings.
    SetupSpring();
}

// Locks rotation only, so the bodies can still move. EnablePartPhysicsOnInput must release the
// same wheels, or they would stay locked.
void RoverPartWheelSpecialPhysics::DisablePartPhysicsUntilInput() {
    for (auto* w : AdditionalWheel())
        if (w->WheelRigidbody && w->WheelRigidbody->Alive()) w->WheelRigidbody->SetFreezeRotation(true);
}

void RoverPartWheelSpecialPhysics::EnablePartPhysicsOnInput() {
    for (auto* w : AdditionalWheel())
        if (w->WheelRigidbody && w->WheelRigidbody->Alive()) w->WheelRigidbody->SetFreezeRotation(false);
}

// Speed as a share of the forward limit, capped at 1 and negative in reverse: 250 of 1000 RPM
// gives 0.25. A missing wheel or a zero limit also reads as 1.
float RoverPartWheelSpecialPhysics::CurrentRPM() const {
    if (!_wheel) return 1;
    const float max = _wheel->MaxWheelRPM();
    auto* main = _wheel->WheelComponent.Get();
    const float rpm = main ? main->RealRPM() : 0.f;
    if (max == 0 || rpm > max) return 1;
    return rpm / max;
}

void RoverPartWheelSpecialPhysics::PhysicsStep() {
    // Reset before the early return, so a part that is not enabled reports no speed or torque.
    RealtimeRPM = 0;
    RealtimeTorque = 0;
    RoverBlackBox* hub = RoverBlackBox::Instance();
    RoverPhysicsElement* e = RPE();
    if (!hub || !e || e->ElementState != ElementStates::Enabled) return;
    if (hub->CurrentAutopilotMode == RoverBlackBox::RoverAutopilotMode::None) {
        InputController* input = InputController::Instance();
        Accelerate(input ? input->HorizontalForce.Value() : 0.f);
    } else {
        AutoBraking();
    }
    SpringUpdate();
    // Read after the drive, so that a speed set directly during this step is included.
    if (_wheel && _wheel->WheelComponent) RealtimeRPM = _wheel->WheelComponent->RealRPM();
}

void RoverPartWheelSpecialPhysics::Accelerate(float h_force) {
    RoverBlackBox* hub = RoverBlackBox::Instance();
    // Without energy nothing is updated: the last acceleration and target RPM remain.
    if (!hub || hub->RealEnergy.Value() <= 0 || !_wheel) return;
    _currentAcceleration = h_force;
    // The reverse limit carries its own sign, so only the pedal's size is used: -0.5 with a limit
    // of -300 gives a target of -150.
    const float target = h_force >= 0 ? _wheel->MaxWheelRPM() * h_force : std::fabs(h_force) * _wheel->MaxWheelBackRPM();
    TargetRPM = target;
    RoverPhysicsElement* e = RPE();
    if (e && e->ElementState != ElementStates::Enabled) return;
    AccelerateWheels(h_force, target);
    // The cost follows pedal travel and step length: a consumption of 10 at half pedal over 0.02 s
    // spends 0.1.
    if (h_force != 0) hub->SpendEnergy(std::fabs(h_force) * _consumption * float(engine::Time::fixedDeltaTime));
}

void RoverPartWheelSpecialPhysics::AccelerateWheels(float h_force, float target) {
    RoverPartWheelComponentPhysics* main = _wheel ? _wheel->WheelComponent.Get() : nullptr;
    if (!main) return;
    AccelerateWheel(main, h_force, target);
    const float r = main->Radius();
    const float w = main->WheelRigidbody && main->WheelRigidbody->Alive() ? main->WheelRigidbody->AngularVelocity() : 0.f;
    for (auto* extra : AdditionalWheel()) {
        if (extra == main || !extra->Driven || !extra->WheelRigidbody || !extra->WheelRigidbody->Alive()) continue;
        const float own = extra->Radius();
        // Driven extra wheels copy the main wheel's rim speed: a main radius of 0.5 at -600
        // degrees per second turns a 0.25 wheel at -1200. Wheels that are not driven roll freely.
        if (own > 0) extra->WheelRigidbody->SetAngularVelocity(r / own * w);
    }
}

void RoverPartWheelSpecialPhysics::AccelerateWheel(RoverPartWheelComponentPhysics* wheel, float h_force, float target) {
    if (!wheel || !wheel->WheelRigidbody || !wheel->WheelRigidbody->Alive()) return;
    const float rpm = wheel->RealRPM();
    // Zero counts as positive, so a wheel at rest that is asked to reverse counts as opposing and
    // starts with the braking torque.
    auto sign = [](float v) { return v >= 0 ? 1 : -1; };
    const bool opposes = target != 0 && sign(target) != sign(rpm) && _wheel->MaxWheelMotorTorque > 0;
    const float curve = _wheel->motorForceCurve().Evaluate(rpm);
    const float braking = BreakingMotorTorque();
    auto* body = wheel->WheelRigidbody.get();
    if (h_force > 0) {
        if (opposes) {
            RealtimeTorque = braking;
            body->AddTorque(-braking);
        } else if (target > rpm) {
            RealtimeTorque = curve;
            body->AddTorque(-curve);
        } else {
            // At or above the target the speed is set outright instead of being braked: 400 RPM
            // with a target of 300 drops to 300 in this step.
            wheel->SetRealRPM(target);
        }
    } else if (h_force < 0) {
        if (opposes) {
            RealtimeTorque = braking;
            body->AddTorque(braking);
        } else if (target < rpm) {
            RealtimeTorque = curve;
            body->AddTorque(curve);
        } else {
            wheel->SetRealRPM(target);
        }
    } else {
        // With the pedal released the wheel keeps its speed within the limits. The min and max
        // order the bounds, which std::clamp requires.
        wheel->SetRealRPM(std::clamp(rpm, std::min(_wheel->MaxWheelBackRPM(), _wheel->MaxWheelRPM()),
                                     std::max(_wheel->MaxWheelBackRPM(), _wheel->MaxWheelRPM())));
    }
}

void RoverPartWheelSpecialPhysics::StartAutoBraking(float d) {
    RoverBlackBox* hub = RoverBlackBox::Instance();
    _autoBrakingStartPos = hub ? hub->HubX() : 0.f;
    _autoBrakingDistance = d;
    auto* main = _wheel ? _wheel->WheelComponent.Get() : nullptr;
    const float w = main && main->WheelRigidbody && main->WheelRigidbody->Alive() ? main->WheelRigidbody->AngularVelocity() : 0.f;
    // Guarantees a forward spin to brake from: -300 is raised to -900 (150 RPM), while a faster
    // -1500 is kept.
    _startAutoBrakingWheelAngularVelocity = std::min(w, -900.f);
}

// Braking follows distance, not time: the curve, read at the share of the distance covered, scales
// the starting spin. Starting at 10 with a distance of 20, the hub at 15 gives 0.25; a curve value
// of 0.8 there turns -900 into -720. A zero distance counts as fully covered. The spin is set
// directly, on extra wheels too, whether driven or not.
void RoverPartWheelSpecialPhysics::AutoBraking() {
    RoverBlackBox* hub = RoverBlackBox::Instance();
    if (!hub) return;
    const float x = hub->HubX();
    const float t = _autoBrakingDistance != 0 ? (x - _autoBrakingStartPos) / _autoBrakingDistance : 1.f;
    const float f = _autoBrakingCurve.Evaluate(t);
    _currentAcceleration = f;
    auto set = [&](RoverPartWheelComponentPhysics* w) {
        if (w && w->WheelRigidbody && w->WheelRigidbody->Alive())
            w->WheelRigidbody->SetAngularVelocity(_startAutoBrakingWheelAngularVelocity * f);
    };
    set(_wheel ? _wheel->WheelComponent.Get() : nullptr);
    for (auto* w : AdditionalWheel())
        if (!_wheel || w != _wheel->WheelComponent.Get()) set(w);
    // Ends within 0.1 of the stopping point, or once past it; with the mode at None, the next step
    // follows the pedals again.
    if (_autoBrakingDistance + _autoBrakingStartPos - x < 0.1f) hub->SetAutopilotMode(RoverBlackBox::RoverAutopilotMode::None);
}

void RoverPartWheelSpecialPhysics::SetupSpring() {
    if (!_UseSpring || !_spring || !_spring->WheelJoint || !_spring->WheelJoint->Alive()) return;
    _spring->WheelJoint->SetLimits(_spring->LowerTranslation, _spring->UpperTranslation);
    // Starts from the uncompressed end of both curves; SpringUpdate replaces these values as the
    // spring moves.
    _spring->JointSuspension = {_spring->SpringDampingCurve->Evaluate(0), _spring->SpringForceCurve->Evaluate(0), _angle};
    const Spring::Suspension& s = _spring->JointSuspension;
    _spring->WheelJoint->SetSpring(s.frequency, s.dampingRatio, s.angle);
}

// Compression in percent: 0 at the upper limit, 100 at the lower. With limits of -0.2 and 0.3, a
// translation of 0.05 gives 100 - 0.25 * 100 / 0.5 = 50. Travel below the lower limit is held at
// 100, but travel above the upper one gives a negative ratio. Without a live joint or any range,
// the last value is returned.
float RoverPartWheelSpecialPhysics::GetSpringRatio() {
    if (!_spring || !_spring->WheelJoint || !_spring->WheelJoint->Alive()) return RealtimeSpringRatio;
    const float lower = std::fabs(_spring->LowerTranslation), upper = std::fabs(_spring->UpperTranslation);
    const float range = lower + upper;
    if (range <= 0) return RealtimeSpringRatio;
    RealtimeSpringRatio = 100.f - std::max(lower + _spring->WheelJoint->Translation(), 0.f) * 100.f / range;
    return RealtimeSpringRatio;
}

void RoverPartWheelSpecialPhysics::SpringUpdate() {
    if (!_UseSpring || !_spring || !_spring->WheelJoint || !_spring->WheelJoint->Alive()) return;
    const float ratio = GetSpringRatio();
    _spring->JointSuspension = {_spring->SpringDampingCurve->Evaluate(ratio), _spring->SpringForceCurve->Evaluate(ratio), _angle};
    const Spring::Suspension& s = _spring->JointSuspension;
    _spring->WheelJoint->SetSpring(s.frequency, s.dampingRatio, s.angle);
}

// Runs for every step a contact stays, contacts with other wheels included, but only a spring
// pressed to at least 99 percent goes further.
void RoverPartWheelSpecialPhysics::MakeWheelDamage() {
    RoverPhysicsElement* e = RPE();
    if (RoverPhysicsElement::IsIndestructible || !_UseSpring || !e || e->ElementState == ElementStates::Broken) return;
    const float ratio = GetSpringRatio();
    if (ratio < 99) return;
    const float d = ratio / PhysicPresets::TOLV_WHEEL_DAMAGE_CONST;
    if (d > float(e->Health().Value())) {
        // Already at 0 health without having broken: break it now, through the one break path, so
        // that its layer, joints and table end as for any broken part.
        engine::log::Info("RoverPartWheelSpecialPhysics.MakeSpringDamage " + e->Name() + " Reason: Current Part was Broken!");
        e->BringDamageToPart(0);
        return;
    }
    auto* main = _wheel ? _wheel->WheelComponent.Get() : nullptr;
    // Damage also needs the wheel to spin clearly faster than it travels: a spin of 16 with a
    // speed of 8 counts, with a speed of 12 it does not.
    if (!main || std::fabs(main->RadianAngularVelocity()) - main->CenterVelocity() <= 5) return;
    const engine::Vector3 up = GetTransform()->Up();
    e->BringDamageToPart(d, engine::Vector2{up.x, up.y});
    if (!_hub.HubJoint || !_hub.HubJoint->Alive()) {
        engine::log::Error("RoverPartWheelSpecialPhysics.MakeWheelDamage: part " + e->Name() + " has no hub joint");
        return;
    }
    // Uses the health left after the hit to shift the hub joint sideways: 75 of 100 gives 0.25,
    // and a curve value of 40 there puts the anchor's x at 0.4. Its y is kept.
    const float lost = e->MaxHealth() > 0 ? 1.f - float(e->Health().Value()) / float(e->MaxHealth()) : 1.f;
    engine::Vector2 anchor = _hub.HubJoint->ConnectedAnchor();
    anchor.x = _hub.DistanseOfHubDamageCurve->Evaluate(lost) / 100.f;
    _hub.HubJoint->SetConnectedAnchor(anchor);
}

// Plays once per new contact, on terrain layers only, and stays silent while there is no rover
// hub.
void RoverPartWheelSpecialPhysics::OnMainWheelContactStart(const WheelContact& contact) {
    if (!LayerHelper::IsTerrainLayer(contact.otherLayer)) return;
    if (!RoverBlackBox::Instance()) return;
    RaceServices().sounds->PlayPartHitEffect(SpecialAudioFX::WheelGroundHit, contact.otherLayer, contact.relativeVelocity, contact.point);
}

}  // namespace Zelv::Physics
