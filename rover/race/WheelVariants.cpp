/*
 * Gives the special wheel parts their own drive, suspension and effects on top of the common wheel
 * physics. A track couples a main roller with others: it drives them from one motor curve, can
 * force one common speed on them, and redraws its chain line from a cached list of points. The big
 * wheel and the damper turn a joint's position into a ratio and feed it through force and damping
 * curves back into the joint. The chain saw deals damage from contact events. OnCreated prepares
 * the rollers, curves and subscriptions that the later calls rely on.
 */
#include "rover/race/WheelVariants.h"

#include "engine/base/Time.h"
#include "engine/kernel/Transform.h"
#include "rover/race/PartEvents.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverPhysicsElement.h"

#include <algorithm>
#include <cmath>

namespace Zelv::Physics {

using ElementStates = RoverPhysicsElement::ElementStates;

namespace {
constexpr float RPMToAngVel = RoverPartWheelComponentPhysics::RPMToAngVel;
// Has to be checked before WheelRigidbody is touched, since the component can outlast its body.
bool Usable(RoverPartWheelComponentPhysics* w) { return w && w->WheelRigidbody && w->WheelRigidbody->Alive(); }
float AngularVelocityOf(RoverPartWheelComponentPhysics* w) { return Usable(w) ? w->WheelRigidbody->AngularVelocity() : 0.f; }
}  // namespace

// ---- track wheel ---------------------------------------------------------------------------------

void RoverPartTrackWheelSpecialPhysics::RollerComponent::Refresh() {
    RoverPartWheelComponentPhysics* w = Body();
    // Without a body the last readings stay as they were.
    if (!w) return;
    RadianAngularVelocity = w->RadianAngularVelocity();
    // This field holds RPM, unlike RadianAngularVelocity beside it.
    RealAngularVelocity = w->RealRPM();
    CenterVelocity = w->CenterVelocity();
}

void RoverPartTrackWheelSpecialPhysics::OnCreated() {
    RoverPartWheelSpecialPhysics::OnCreated();
    // The main roller shares the wheel object with the base class, so a change made through either
    // is seen by both.
    _mainRollerComponent.Roller = _wheel;
    // Cleared first so that a repeated call does not enter the rollers twice.
    _otherRollerComponents.clear();
    _otherBodies.clear();
    for (auto& ref : otherRollers) {
        RoverPartWheelComponentPhysics* body = ref.Get();
        if (!body) continue;
        RollerComponent roller;
        // Each extra roller gets a wheel object that carries only its body; the motor curve and
        // speed range used to drive it are the main wheel's.
        roller.Roller = std::make_shared<Wheel>();
        roller.Roller->WheelComponent = body;
        _otherRollerComponents.push_back(std::move(roller));
        _otherBodies.push_back(body);
    }
    _trackPoints.clear();
    for (engine::Transform* t : CollectTrackPoints()) _trackPoints.emplace_back(t);
    WriteLine();
}

// Flattens the visual objects into one list of points whose order becomes the order of the line's
// vertices. A group comes before a single point on the same object, and an object with neither
// adds nothing: a group of three followed by a single point gives four.
std::vector<engine::Transform*> RoverPartTrackWheelSpecialPhysics::CollectTrackPoints() const {
    std::vector<engine::Transform*> out;
    for (const auto& ref : _visualPoints) {
        engine::GameObject* o = ref.Get();
        if (!o) continue;
        ITrackPointWithChildren* group = nullptr;
        ITrackPoint* single = nullptr;
        // The point types are interfaces, so each component is tested by cast and the first match
        // of each kind is kept.
        for (engine::Component* c : o->Components()) {
            if (!group) group = dynamic_cast<ITrackPointWithChildren*>(c);
            if (!single) single = dynamic_cast<ITrackPoint*>(c);
        }
        if (group) {
            for (engine::Transform* t : group->ChildPoints())
                if (t) out.push_back(t);
        } else if (single) {
            if (engine::Transform* t = single->TargetPoint()) out.push_back(t);
        }
    }
    return out;
}

void RoverPartTrackWheelSpecialPhysics::WriteLine() {
    ChainLine* line = _trackLineRenderer.Get();
    if (!line) return;
    // Sized by the points, not by the live ones. A point that is gone keeps its slot and last
    // position, so the vertices after it don't shift.
    line->Positions.resize(_trackPoints.size());
    for (size_t i = 0; i < _trackPoints.size(); ++i)
        if (engine::Transform* t = _trackPoints[i].Get()) line->Positions[i] = t->Position();
}

// Collects the points anew, which the per-frame update does not do; call it after the track's
// visual objects change. With no line or no visual objects the cached list stays.
void RoverPartTrackWheelSpecialPhysics::UpdateTrack() {
    if (!_trackLineRenderer || _visualPoints.empty()) return;
    _trackPoints.clear();
    for (engine::Transform* t : CollectTrackPoints()) _trackPoints.emplace_back(t);
    WriteLine();
}

void RoverPartTrackWheelSpecialPhysics::InitIfNull() {
    // An existing roller wins, then the base's wheel, then a new one. Afterwards both members name
    // the same object, and the code below can use it without a null test.
    if (!_mainRollerComponent.Roller) _mainRollerComponent.Roller = _wheel ? _wheel : std::make_shared<Wheel>();
    _wheel = _mainRollerComponent.Roller;
    _wheel->GenerateDefaultMotorCurveIfEmpty();
    _wheel->Recalculate();
}

void RoverPartTrackWheelSpecialPhysics::DisablePartPhysicsUntilInput() {
    // Freezes the main roller's rotation only; the other rollers are left to the base class.
    // EnablePartPhysicsOnInput releases the same body.
    if (auto* main = _mainRollerComponent.Body(); Usable(main)) main->WheelRigidbody->SetFreezeRotation(true);
    RoverPartWheelSpecialPhysics::DisablePartPhysicsUntilInput();
}

void RoverPartTrackWheelSpecialPhysics::EnablePartPhysicsOnInput() {
    if (auto* main = _mainRollerComponent.Body(); Usable(main)) main->WheelRigidbody->SetFreezeRotation(false);
    RoverPartWheelSpecialPhysics::EnablePartPhysicsOnInput();
}

void RoverPartTrackWheelSpecialPhysics::PhysicsStep() {
    // The readings are taken before the base step, so they show the speeds the step starts with.
    _mainRollerComponent.Refresh();
    for (auto& r : _otherRollerComponents) r.Refresh();
    RoverPartWheelSpecialPhysics::PhysicsStep();
}

// Returns RPM despite its name: the slowest of the other rollers that touch something, each first
// limited to the motor's range. With a range of -200 to 500, a main roller at 100 and touching
// rollers at 300 and 700, the 700 counts as 500 and the result is 300.
float RoverPartTrackWheelSpecialPhysics::GetWeakestRollerAngularVelocity() const {
    const Wheel* main = MainWheel();
    if (!main) return 0;
    const float max = main->MaxWheelRPM(), back = main->MaxWheelBackRPM();
    RoverPartWheelComponentPhysics* mainBody = _mainRollerComponent.Body();
    const float m = mainBody ? mainBody->RealRPM() : 0.f;
    // Starts at the end of the range so that a slower touching roller replaces it.
    float weakest = m > back ? max : back;
    bool touched = false;
    for (RoverPartWheelComponentPhysics* w : _otherBodies) {
        if (!w || !w->HasCollision) continue;
        touched = true;
        float c = w->RealRPM();
        if (c > 0 && c > max) c = max;
        if (c < 0 && c < back) c = back;
        if (std::fabs(c) < weakest) weakest = c;
    }
    // With no roller touching, the start value means nothing, so 0 is returned; the speed sync
    // then follows the main roller alone.
    return touched ? weakest : 0.f;
}

// Drives the track towards a target RPM with the pedal h. The main roller is handled first, then
// each other roller by its own RPM, and last the speeds may be made equal.
void RoverPartTrackWheelSpecialPhysics::AccelerateWheels(float h, float target) {
    Wheel* wheel = MainWheel();
    RoverPartWheelComponentPhysics* main = _mainRollerComponent.Body();
    if (!wheel || !Usable(main)) return;
    const auto& curve = wheel->motorForceCurve();
    // Zero counts as positive, so a roller at rest opposes a negative target but not a positive
    // one.
    auto sign = [](float v) { return v >= 0 ? 1 : -1; };
    const float rpm = main->RealRPM();
    // A motor without torque never takes the instant reversal; it falls through to the torque
    // branch.
    const bool opposes = target != 0 && sign(target) != sign(rpm) && wheel->MaxWheelMotorTorque > 0;
    IPartBody* body = main->WheelRigidbody.get();
    if (h > 0) {
        // Already at or past the target: no torque is added, and RealtimeTorque keeps its last
        // value.
        if (rpm >= target) {
        } else if (opposes) {
            // The pedal against the turn: the roller turns at once at the pedal's end of the range (in RPM).
            main->SetRealRPM(wheel->MaxWheelRPM());
        } else {
            RealtimeTorque = curve.Evaluate(rpm);
            // A forward RPM is a negative rotation of the body, hence the minus here and the plus
            // for reverse. The main roller gets the full curve value whatever the size of h.
            body->AddTorque(-RealtimeTorque);
        }
    } else if (h < 0) {
        if (rpm <= target) {
        } else if (opposes) {
            main->SetRealRPM(wheel->MaxWheelBackRPM());
        } else {
            RealtimeTorque = curve.Evaluate(rpm);
            body->AddTorque(RealtimeTorque);
        }
    } else {
        // Coasting beyond the motor's range holds the roller at the range's end (in RPM).
        if (rpm > 0 && rpm > wheel->MaxWheelRPM()) main->SetRealRPM(wheel->MaxWheelRPM());
        else if (rpm < 0 && rpm < wheel->MaxWheelBackRPM()) main->SetRealRPM(wheel->MaxWheelBackRPM());
    }
    // The other rollers are never turned round at once, and their torque scales with the pedal:
    // where the curve gives 40, h = 0.5 applies 20.
    for (RoverPartWheelComponentPhysics* w : _otherBodies) {
        if (!Usable(w)) continue;
        const float r = w->RealRPM();
        if (h > 0 && r < target) w->WheelRigidbody->AddTorque(-std::fabs(h) * curve.Evaluate(r));
        else if (h < 0 && r > target) w->WheelRigidbody->AddTorque(std::fabs(h) * curve.Evaluate(r));
    }
    H_Force = h;
    if (_syncWheelsRotationSpeed) {
        // The weakest roller's RPM as an angular velocity, so that both sides compare in one unit.
        const float w = -GetWeakestRollerAngularVelocity() * RPMToAngVel;
        const float a = AngularVelocityOf(main);
        // The direction comes from the main roller and the size from the faster of the two: -10
        // against -15 gives -15. With nothing touching, the second value is 0 and the main
        // roller's speed is spread to all.
        const float v = (a >= 0 ? 1.f : -1.f) * std::max(std::fabs(a), std::fabs(w));
        body->SetAngularVelocity(v);
        for (RoverPartWheelComponentPhysics* o : _otherBodies)
            if (Usable(o)) o->WheelRigidbody->SetAngularVelocity(v);
    }
    // Taken after the torques and the sync. The two values differ in unit: this one is in RPM, the
    // next an angular velocity, negated so that forward reads positive.
    WeakestVelocity = GetWeakestRollerAngularVelocity();
    MainRollerVelocity = -AngularVelocityOf(main);
}

void RoverPartTrackWheelSpecialPhysics::UpdateVisuals(float dt) {
    const float w = AngularVelocityOf(_mainRollerComponent.Body());
    // Only the fraction is kept, with its sign, so the offset can't grow without limit: 0.9 plus
    // 0.25 gives 0.15.
    TextureOffsetX = std::fmod(TextureOffsetX + dt * _trackMaterialSpeedMultiply * w, 1.f);
    if (ChainLine* line = _trackLineRenderer.Get()) line->MaterialFloats["_MainTexOffsetX"] = TextureOffsetX;
    // The points move with the rollers, so their positions are written on each update from the
    // cached list.
    WriteLine();
}

void RoverPartTrackWheelSpecialPhysics::Update() { UpdateVisuals(float(engine::Time::deltaTime)); }

void RoverPartTrackWheelSpecialPhysics::OnDisable() {
    // Clears both the running sum and the line's copy, so a track enabled again starts at 0.
    TextureOffsetX = 0;
    if (ChainLine* line = _trackLineRenderer.Get()) line->MaterialFloats["_MainTexOffsetX"] = 0;
}

// ---- big wheel -----------------------------------------------------------------------------------

void RoverPartBigWheelSpecialPhysics::OnCreated() {
    RoverPartWheelSpecialPhysics::OnCreated();
    // Without keys the spring keeps the curve it already has.
    if (armForceCurve.size() >= 1) _hingeSpring.SpringForceCurve = CurveFromKeys(armForceCurve);
    if (armDampingCurve.size() >= 1) _hingeSpring.SpringDampingCurve = CurveFromKeys(armDampingCurve);
}

void RoverPartBigWheelSpecialPhysics::SetupSpring() {
    auto& s = _hingeSpring;
    // Both joints are needed: the hinge gives the angle and limits, the other carries the spring.
    if (!s.HingeJoint || !s.HingeJoint->Alive() || !s.SpringJoint || !s.SpringJoint->Alive()) return;
    s.HingeJoint->SetLimits(s.LowerAngle, s.UpperAngle);
    // Starts from the curves' value at ratio 0, which is the lower angle; SpringUpdate later
    // replaces it with the value for the real angle.
    s.SpringJoint->SetSpring(s.SpringForceCurve.Evaluate(0), s.SpringDampingCurve.Evaluate(0));
}

float RoverPartBigWheelSpecialPhysics::GetSpringRatio() {
    const auto& s = _hingeSpring;
    // Equal limits would divide by zero below.
    if (s.UpperAngle == s.LowerAngle || !s.HingeJoint || !s.HingeJoint->Alive()) return 0;
    // With limits of -30 and 30, an angle of 0 gives 0.5; an angle beyond a limit is held at 0 or
    // 1. The curves are therefore read over 0 to 1, unlike the damper's.
    return std::clamp((s.HingeJoint->Angle() - s.LowerAngle) / (s.UpperAngle - s.LowerAngle), 0.f, 1.f);
}

void RoverPartBigWheelSpecialPhysics::SpringUpdate() {
    auto& s = _hingeSpring;
    if (!s.HingeJoint || !s.HingeJoint->Alive() || !s.SpringJoint || !s.SpringJoint->Alive()) return;
    const float ratio = GetSpringRatio();
    // Force and damping are set together from one ratio, so they stay matched as the arm swings.
    s.SpringJoint->SetSpring(s.SpringForceCurve.Evaluate(ratio), s.SpringDampingCurve.Evaluate(ratio));
}

// ---- sticky wheel --------------------------------------------------------------------------------

float RoverPartStickyWheelSpecialPhysics::BreakingMotorTorque() const {
    // The motor's torque at standstill, since the curve is read at 0 RPM.
    return MainWheel() ? MainWheel()->motorForceCurve().Evaluate(0) : 0.f;
}

void RoverPartStickyWheelSpecialPhysics::AccelerateWheels(float h, float target) {
    // Each wheel is driven on its own towards the same target; no common speed is forced on them
    // as on a track.
    for (RoverPartWheelComponentPhysics* w : AdditionalWheel()) AccelerateWheel(w, h, target);
}

// ---- multi wheel ---------------------------------------------------------------------------------

void RoverPartAcidWheelMultiSpecialPhysics::Start() {
    // Hides the rollers once the part is lost, and keeps the function that ends the subscription.
    _unsubscribe.push_back(SubscribePartLoss(RPE(), this, &RoverPartAcidWheelMultiSpecialPhysics::HideRollers));
}

void RoverPartAcidWheelMultiSpecialPhysics::OnDestroy() { RoverPartWheelSpecialPhysics::OnDestroy(); }

void RoverPartAcidWheelMultiSpecialPhysics::HideRollers() {
    if (engine::GameObject* rollers = RollersObject.Get()) rollers->SetActive(false);
}

// ---- chain saw -----------------------------------------------------------------------------------

void RoverPartChainSawSpecialPhysics::OnCreated() {
    RoverPartWheelSpecialPhysics::OnCreated();
    if (!_wheel || !_wheel->WheelComponent) return;
    // The callbacks hold a reference they can test instead of this, so a contact reported after
    // the saw is gone does nothing.
    engine::Ref<RoverPartChainSawSpecialPhysics> self(this);
    auto* blade = _wheel->WheelComponent.Get();
    // The blade's contacts: the first step of a contact and every step it stays.
    auto start = blade->ContactStarted.Add([self](const WheelContact& c) {
        if (self) self->CutObstacle(c.other);
    });
    auto stay = blade->ContactStayed.Add([self](const WheelContact& c) {
        if (self) self->CutObstacle(c.other);
    });
    // Holds its own reference to the blade, so the callbacks are removed from the body they were
    // added to even if the wheel object changes later.
    _unsubscribe.push_back([ref = _wheel->WheelComponent, start, stay] {
        if (auto* w = ref.Get()) {
            w->ContactStarted.Remove(start);
            w->ContactStayed.Remove(stay);
        }
    });
}

void RoverPartChainSawSpecialPhysics::CutObstacle(engine::GameObject* other) {
    if (!other) return;
    // Cutting does not depend on the element's state.
    if (auto* obstacle = other->GetComponent<IRoverTrackObstacle>()) {
        // Runs once per contact and physics step, so _damagePower is an amount per step: thirty
        // steps against one obstacle call Damage thirty times. A change of the physics rate
        // changes how fast the saw cuts.
        obstacle->Damage(_damagePower);
        ++_cutSteps;
    }
}

void RoverPartChainSawSpecialPhysics::Update() {
    RoverPhysicsElement* e = RPE();
    if (!e || !RoverBlackBox::Instance()) return;
    ChainRenderer* chain = _chainRenderer.Get();
    if (e->ElementState != ElementStates::Enabled) {
        // A part that is not enabled stops and hides its chain, though contacts still cut.
        chainRunning = false;
        if (chain) chain->SetEnabled(false);
        return;
    }
    chainRunning = true;
    if (chain) {
        chain->SetEnabled(true);
        auto* main = MainWheel() ? MainWheel()->WheelComponent.Get() : nullptr;
        // The factor is pi / 180. Without a usable body the angular velocity is 0 and the chain
        // stands still.
        chain->Speed = AngularVelocityOf(main) * 0.017453292f;
    }
}

// ---- damper --------------------------------------------------------------------------------------

void RoverPartDamperSpecialPhysics::OnCreated() {
    // Builds the spring in order: the object, then curves from keys, then defaults for those still
    // missing. Afterwards neither curve is null, which SetupProperties and UpdateDamperSpring rely
    // on when they read them unchecked.
    if (!spring) spring = std::make_shared<RoverPartWheelSpecialPhysics::Spring>();
    if (!springForceCurve.empty())
        spring->SpringForceCurve = std::make_shared<Curve>(RoverPartWheelSpecialPhysics::CurveFromKeys(springForceCurve));
    if (!springDampingCurve.empty())
        spring->SpringDampingCurve = std::make_shared<Curve>(RoverPartWheelSpecialPhysics::CurveFromKeys(springDampingCurve));
    // The default curves span 0 to 100 because the damper's ratio is a percentage.
    if (!spring->SpringForceCurve) spring->SpringForceCurve = std::make_shared<Curve>(Curve::Linear(0, 1, 100, 4));
    if (!spring->SpringDampingCurve) spring->SpringDampingCurve = std::make_shared<Curve>(Curve::Linear(0, 0.5f, 100, 0.9f));
}

void RoverPartDamperSpecialPhysics::SetupProperties() {
    if (!spring || !spring->WheelJoint || !spring->WheelJoint->Alive()) return;
    spring->WheelJoint->SetLimits(spring->LowerTranslation, spring->UpperTranslation);
    // Sets the starting spring from ratio 0, the upper end of travel, without
    // springForceMultiplier; the multiplier first acts in UpdateDamperSpring.
    spring->WheelJoint->SetSpring(spring->SpringForceCurve->Evaluate(0), spring->SpringDampingCurve->Evaluate(0), 90);
}

float RoverPartDamperSpecialPhysics::GetSpringRatio() const {
    if (!spring || !spring->WheelJoint || !spring->WheelJoint->Alive()) return 0;
    // Treats the limits as distances on either side of 0, so the lower one should be at or below 0
    // and the upper at or above it.
    const float lower = std::fabs(spring->LowerTranslation), upper = std::fabs(spring->UpperTranslation);
    const float range = lower + upper;
    if (range <= 0) return 0;
    // Runs from 100 at the lower limit to 0 at the upper. With limits of -0.2 and 0.3, a
    // translation of 0 gives 100 - 40 = 60. Travel below the lower limit is held at 100.
    return 100.f - std::max(lower + spring->WheelJoint->Translation(), 0.f) * 100.f / range;
}

void RoverPartDamperSpecialPhysics::UpdateDamperSpring() {
    if (!spring || !spring->WheelJoint || !spring->WheelJoint->Alive()) return;
    const float ratio = GetSpringRatio();
    // The multiplier stiffens the force only; damping stays as its curve gives it.
    spring->WheelJoint->SetSpring(spring->SpringForceCurve->Evaluate(ratio) * springForceMultiplier,
                                  spring->SpringDampingCurve->Evaluate(ratio), 90);
}

}  // namespace Zelv::Physics
