/*
 * Applies torques, rotations and forces to rover bodies at each physics step, with strengths taken
 * from the part's Power property. SetupProperties has to run before the steps have an effect: it
 * turns Power into the working values, which are NaN or zero until then. The gyroscope and the
 * gravity part act on a body directly. The platform has no step of its own; it sets the strength
 * of two muscles, which do the turning, and sets it again when a joint breaks. Subscriptions made
 * at creation are undone at destruction.
 */
#include "rover/race/GyroParts.h"

#include "core/toolkit/Presets.h"
#include "engine/base/Time.h"
#include "engine/physics/Physics2D.h"
#include "rover/race/InputController.h"
#include "rover/race/PartEvents.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverPhysicsElement.h"

#include <algorithm>
#include <cmath>

namespace Zelv::Physics {

using Data::RoverPartProperties;
using ElementStates = RoverPhysicsElement::ElementStates;
using engine::Vector2;

namespace {
// fmod keeps the sign of its first argument, hence the correction: -30 stays -30 and becomes 330.
float Wrap360(float a) {
    float r = std::fmod(a, 360.f);
    if (r < 0) r += 360;
    return r;
}
float ZOf(engine::GameObject* go) { return go ? Wrap360(go->GetTransform()->EulerAngles().z) : 0.f; }
}  // namespace

// ---- muscle --------------------------------------------------------------------------------------

float HingeJointMuscle::ShortestDifference(float to, float from) {
    // From 350 to 10 the raw difference is -340, which wraps to 20; from 10 to 350 it is 340,
    // which becomes -20. Exactly 180 stays positive.
    const float d = Wrap360(to - from);
    return d > 180 ? d - 360 : d;
}

float HingeJointMuscle::BodyRotation() const {
    return cachedRigidbody2d && cachedRigidbody2d->Alive() ? Wrap360(cachedRigidbody2d->Rotation()) : ZOf(GetGameObject());
}

float HingeJointMuscle::ParentRotation() const { return ZOf(connectedParentTransform.Get()); }

// With a parent the target is stored relative to it, otherwise as a world angle: body 10 and
// parent 350 give 20. PhysicsStep adds the parent's angle back, so the target must be taken again
// if the parent is set or cleared.
void HingeJointMuscle::CalcucateAngle() {
    if (!connectedParentTransform) {
        _targetAngle = BodyRotation();
        return;
    }
    const float d = Wrap360(BodyRotation() - ParentRotation());
    _targetAngle = d > 180 ? d - 360 : d;
}

void HingeJointMuscle::Update() { CurrentRotation = BodyRotation(); }

void HingeJointMuscle::PhysicsStep() {
    if (!_muscleEnabled || !cachedRigidbody2d || !cachedRigidbody2d->Alive()) return;
    // May lie outside [0, 360), as in 350 + 20 = 370; ShortestDifference wraps it, but the
    // TargetRotation readout shows it as it is.
    const float t = connectedParentTransform ? ParentRotation() + _targetAngle : _targetAngle;
    TargetRotation = t;
    const float rotation = BodyRotation();
    const float e = ShortestDifference(t, rotation);
    if (useForceChange) {
        // With _force 5 and a step of 0.02 s the share is 0.1, so an error of 20 degrees closes by
        // 2. The clamp keeps a large force from overshooting the target.
        const float share = std::clamp(_force * float(engine::Time::fixedDeltaTime), 0.f, 1.f);
        ForceFactor = rotation + share * e;
        cachedRigidbody2d->MoveRotation(ForceFactor);
    }
    if (useAdditionalVelocityChange) {
        // The curve is read at the size of the error, so the direction has to be put back by the
        // sign. The default curve gives 40 degrees per second for an error of 20, before the
        // multiplier. The result replaces the body's spin instead of adding to it.
        const float sign = e >= 0 ? 1.f : -1.f;
        cachedRigidbody2d->SetAngularVelocity(sign * additionalTorqueCurve.Evaluate(std::fabs(e)) * additionalTorqueMultiplier);
    }
}

// ---- gyroscope -----------------------------------------------------------------------------------

void RoverPartGyroSpecialPhysics::SetupProperties() {
    // Power grows slightly faster than the property: 1 gives a _power of 25, a forward limit of
    // 500 and a backward limit of -935. A body already assigned to _rb is kept.
    RoverPhysicsElement* e = RPE();
    const float p = e ? GetPartProperty(e->GetElementID(), RoverPartProperties::Power) : 0.f;
    _power = float(std::pow(double(p), 1.1) * 25.0);
    _forwardSpeed = _power / 0.05f;
    _backwardSpeed = _forwardSpeed * -1.87f;
    if (!_rb && e) _rb = e->_partRigidbody2D;
}

void RoverPartGyroSpecialPhysics::PhysicsStep() {
    InputController* input = InputController::Instance();
    const float h = input ? input->HorizontalForce.Value() : 0.f;
    // Counted before the checks below, so the hold time runs on even while the part is not
    // enabled. Swinging from one direction to the other without a step at zero does not restart
    // it.
    _tapTime = h != 0 ? _tapTime + float(engine::Time::fixedDeltaTime) : 0.f;
    RoverPhysicsElement* e = RPE();
    RoverBlackBox* hub = RoverBlackBox::Instance();
    // _power is NaN until SetupProperties has run, and a NaN torque must not reach the body.
    if (!e || e->ElementState != ElementStates::Enabled || !hub || std::isnan(_power)) return;
    // The default curve starts a press at half torque and reaches full torque after 0.5 s.
    const float torque = std::clamp(_power * h, _backwardSpeed, _forwardSpeed) * _forceModifier.Evaluate(_tapTime);
    const BodyPtr& body = RotateAroundGyro ? _rb : hub->BlackBoxRigidbody();
    if (body && body->Alive()) body->AddTorque(torque);
}

// The inverse cancels the element's rotation: at 30 degrees the indicator gets -30 locally. A
// mirrored element, with negative x scale, already reverses the sense of a local turn, so there
// the plain rotation does the cancelling.
void RoverPartGyroSpecialPhysics::AlignIndicator() {
    engine::Transform* indicator = _rotationIndicator.Get();
    RoverPhysicsElement* e = RPE();
    if (!indicator || !e) return;
    const engine::Transform* element = e->GetTransform();
    const engine::Quaternion world = element->Rotation();
    indicator->SetLocalRotation(element->LossyScale().x > 0 ? world.Inverse() : world);
}

// Waits for the end of the frame so that the indicator follows the pose the element has after that
// frame's updates. The loop has no exit; OnDisable stops it.
engine::Routine RoverPartGyroSpecialPhysics::IndicatorRoutine() {
    for (;;) {
        co_await engine::WaitForEndOfFrame{};  // the next frame's end once already there
        AlignIndicator();
    }
}

void RoverPartGyroSpecialPhysics::OnEnable() {
    // An indicator assigned later gets its routine at the next enabling.
    if (_rotationIndicator) _indicatorRoutine = StartRoutine(IndicatorRoutine());
}

void RoverPartGyroSpecialPhysics::OnDisable() {
    StopRoutine(_indicatorRoutine);
    _indicatorRoutine = {};
}

// ---- gyro platform -------------------------------------------------------------------------------

void RoverPartGyroplatformSpecialPhysics::OnCreated() {
    RoverPhysicsElement* e = RPE();
    if (!e) return;
    _unsubscribe.push_back(SubscribePartLoss(e, this, &RoverPartGyroplatformSpecialPhysics::DisableGyroPlatform));
    // The callback holds a Ref and tests it, because the event belongs to the element and may fire
    // after this component is gone.
    engine::Ref<RoverPartGyroplatformSpecialPhysics> self(this);
    auto token = e->OnJointBreak.Add([self](RoverPhysicsElement*) {
        if (self) self->RecalculateConnectedMass();
    });
    // The element may be destroyed first, so it is looked up again before the token is removed.
    _unsubscribe.push_back([el = engine::Ref<RoverPhysicsElement>(e), token] {
        if (auto* x = el.Get()) x->OnJointBreak.Remove(token);
    });
}

void RoverPartGyroplatformSpecialPhysics::OnDestroy() {
    for (auto& f : _unsubscribe) f();
    _unsubscribe.clear();
}

void RoverPartGyroplatformSpecialPhysics::SetupProperties() {
    RoverPhysicsElement* e = RPE();
    // Set before the mass is weighed, since RecalculateConnectedMass ends by passing _power on to
    // the muscles. The pose at this moment becomes the angle both muscles hold.
    _power = (e ? GetPartProperty(e->GetElementID(), RoverPartProperties::Power) : 0.f) * 8;
    RecalculateConnectedMass();
    if (auto* m = _platformMuscle.Get()) m->CalcucateAngle();
    if (auto* m = _stickMuscle.Get()) m->CalcucateAngle();
}

// Starts from zero each time, so a repeated call cannot add the load twice. Without an element or
// a platform body the load stays 0 and the muscles still get their base power.
void RoverPartGyroplatformSpecialPhysics::RecalculateConnectedMass() {
    totalConnectedMass = 0;
    RoverPhysicsElement* e = RPE();
    HingeJointMuscle* platform = _platformMuscle.Get();
    engine::GameObject* platformObject = platform && platform->MuscleRigidbody() ? platform->MuscleRigidbody()->Object() : nullptr;
    if (e && platformObject) {
        std::vector<const IPartJoint*> joints;
        std::vector<engine::GameObject*> bodies;
        for (const auto& ref : e->separateJoints) {
            RoverPhysicsElementAdditionalJoint* sj = ref.Get();
            // Joints no longer alive are passed over, so weighing again after a break drops what
            // they held.
            if (!sj || !sj->assignedJoint2D || !sj->assignedJoint2D->Alive()) continue;
            if (!sj->rb2d || sj->rb2d->Object() != platformObject) continue;
            const IPartJoint* j = sj->assignedJoint2D.get();
            if (std::find(joints.begin(), joints.end(), j) != joints.end()) continue;
            joints.push_back(j);
            engine::GameObject* other = j->ConnectedObject();
            // A neighbour held by several joints counts once: two joints to a body of mass 3 and
            // one to a body of mass 1 give 4, not 7.
            if (!other || std::find(bodies.begin(), bodies.end(), other) != bodies.end()) continue;
            bodies.push_back(other);
            totalConnectedMass += j->ConnectedMass();
        }
    }
    UpdatePlatformPower();
}

void RoverPartGyroplatformSpecialPhysics::UpdatePlatformPower() {
    // The load counts in full for both muscles, while the stick gets 60% of the base power. With
    // _power 16, mass 4 and multiplier 20 the stick gets 9.6 + 80 = 89.6 and the platform 96. A
    // muscle uses this value only while useAdditionalVelocityChange is on.
    const float a = massMultiplier * totalConnectedMass;
    if (auto* m = _stickMuscle.Get()) m->additionalTorqueMultiplier = _power * 0.6f + a;
    if (auto* m = _platformMuscle.Get()) m->additionalTorqueMultiplier = _power + a;
}

void RoverPartGyroplatformSpecialPhysics::DisableGyroPlatform() {
    _isBroken = true;
    if (auto* m = _platformMuscle.Get()) m->_muscleEnabled = false;
    if (auto* m = _stickMuscle.Get()) m->_muscleEnabled = false;
}

// ---- gravity part --------------------------------------------------------------------------------

void RoverPartGravitySpecialPhysics::OnCreated() {
    RoverPartBaseSpecialPhysics::OnCreated();
    particlesOn = true;
    // Breaking stops only the particles: the part hovers whatever its state.
    _unsubscribe.push_back(SubscribePartLoss(RPE(), this, &RoverPartGravitySpecialPhysics::OnBroken, &RoverPartGravitySpecialPhysics::Nothing));
}

void RoverPartGravitySpecialPhysics::OnDestroy() {
    for (auto& f : _unsubscribe) f();
    _unsubscribe.clear();
}

void RoverPartGravitySpecialPhysics::SetupProperties() {
    RoverPhysicsElement* e = RPE();
    const float p = e ? GetPartProperty(e->GetElementID(), RoverPartProperties::Power) : 0.f;
    // The lift is purely vertical in world space, however the part is tilted; the x component of
    // the force usage therefore has no effect.
    _maxForce = {0, 100 * p};
    if (!_rb && e) _rb = e->_partRigidbody2D;
}

Vector2 RoverPartGravitySpecialPhysics::PointPosition() const {
    if (auto* p = _point.Get()) {
        const engine::Vector3 w = p->GetTransform()->Position();
        return {w.x, w.y};
    }
    return _rb && _rb->Alive() ? _rb->Position() : Vector2{0, 0};
}

Vector2 RoverPartGravitySpecialPhysics::PointDown() const {
    const float a = (_point ? ZOf(_point.Get()) : (_rb && _rb->Alive() ? _rb->Rotation() : 0.f)) * 0.017453292f;
    // The down axis turned by the angle: 0 degrees gives (0, -1) and 90 degrees gives (1, 0). The
    // factor above converts degrees to radians.
    return {std::sin(a), -std::cos(a)};
}

void RoverPartGravitySpecialPhysics::CompensateGravitation(bool full) {
    if (!_rb || !_rb->Alive()) return;
    const Vector2 g = engine::Physics2D::Gravity();
    // Gravity times mass is the body's weight, so the opposite force cancels it. With the default
    // _gravityCompensationValue of 1, full and partial compensation are the same.
    const float k = _rb->Mass() * (full ? 1.f : _gravityCompensationValue);
    _rb->AddForce(Vector2{-g.x * k, -g.y * k});
}

// Moves the share of lift in use towards 1 or 0, according to whether the body is slower or faster
// upwards than the height error asks for. With the target 0.185 above a resting body, the default
// curve is read at 0.5 and asks for speed 1, so a usage of 0 goes to 0.3 and, if nothing changes,
// then to 0.51.
Vector2 RoverPartGravitySpecialPhysics::GetForceUsage(Vector2 target, Vector2 u) {
    const float y = PointPosition().y;
    const float v = _rb && _rb->Alive() ? _rb->Velocity().y : 0.f;
    const float dv = v - _lastUpdateVelocity.y;
    // Adding the last step's change to the speed looks one step ahead, which damps the bobbing.
    const float c = _targetSpeedCurve.Evaluate((target.y - y) / HoverHeight) - (v + dv);
    // Close to the wanted speed the usage is left as it is, so the lift does not flicker around
    // the target.
    if (std::fabs(c) <= 0.1f) return u;
    const bool up = c - dv > 0;
    const Vector2 to = up ? Vector2{1, 1} : Vector2{0, 0};
    const float share = std::clamp(up ? _lerpPositive : _lerpNegative, 0.f, 1.f);
    return {u.x + (to.x - u.x) * share, u.y + (to.y - u.y) * share};
}

void RoverPartGravitySpecialPhysics::PhysicsStep() {
    if (!_rb || !_rb->Alive()) return;
    const Vector2 origin = PointPosition();
    const Vector2 down = PointDown();
    std::optional<Vector2> hit;
    if (groundRay) {
        hit = groundRay(origin, down);
    } else {
        using L = Presets::LayerPresets;
        const uint32_t mask = (1u << L::TerrainDust) | (1u << L::TerrainDirt) | (1u << L::TerrainGrass) | (1u << L::Default);
        if (auto h = engine::Physics2D::Raycast(origin, down, engine::Physics2D::kUnlimitedDistance, {mask})) hit = h.point;
    }
    // Stays zero when there is no ground hit or the part is too high, so the lift builds up afresh
    // on coming back into range.
    Vector2 usage{0, 0};
    if (hit) {
        const Vector2 d = origin - *hit;
        const float distance = d.Magnitude();
        if (distance <= HoverHeight) {
            CompensateGravitation(true);
            // At distance 0 there is no direction to normalise, so the reverse of the ray stands
            // in and avoids a division by zero.
            const Vector2 unit = distance > 0 ? Vector2{d.x / distance, d.y / distance} : Vector2{-down.x, -down.y};
            const Vector2 target{hit->x + unit.x * HoverHeight, hit->y + unit.y * HoverHeight};
            usage = GetForceUsage(target, _maxForceUsage);
        } else {
            const Vector2 up = -down;
            const Vector2 vel = _rb->Velocity();
            // Above hover height full compensation applies while the body moves towards the
            // ground; when it rises or moves level, the configured share applies. Without a hit
            // neither is called and gravity acts unchanged.
            CompensateGravitation(vel.x * up.x + vel.y * up.y < 0);
        }
    }
    _maxForceUsage = usage;
    _rb->AddForce(Vector2{_maxForce.x * usage.x, _maxForce.y * usage.y});
    // Stored last, because GetForceUsage above needs the previous step's velocity to work out the
    // change.
    _lastUpdateVelocity = _rb->Velocity();
}

}  // namespace Zelv::Physics
