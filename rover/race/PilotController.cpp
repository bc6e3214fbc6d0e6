/*
 * Ends the run when a guarded part of the pilot is hit, and turns pedal and boost input into head
 * torque and rudder motion. EnableHeadCollisions subscribes to the helpers below the pilot, and
 * their handlers call MakeHit, which requests the fail and sets _pilotDown. That flag is a latch
 * shared by the methods: once set, further hits are dropped and FixedUpdate keeps the rudder motor
 * off. CatapultPilot sets it too, so a thrown pilot's own contacts request no fail. OnEnable
 * clears it.
 */
#include "rover/race/PilotController.h"
#include "rover/race/PilotSkinner.h"

#include "core/toolkit/Presets.h"
#include "rover/race/InputController.h"
#include "rover/race/RaceServices.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverPhysicsElement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace Zelv::Physics {

using Presets::LayerHelper;

// The dot product gives the size of the angle and the cross product its sign, counter-clockwise
// positive. From (0, 1) to (1, 0) the dot is 0, so 90 degrees, and the cross is 0*0 - 1*1 = -1, so
// the result is -90. Opposite vectors give +180.
float PilotController::SignedAngle(engine::Vector2 u, engine::Vector2 v) {
    const float mags = u.Magnitude() * v.Magnitude();
    if (mags < 1e-15f) return 0;
    // Rounding can push the quotient slightly past 1 or -1, where acos would return NaN.
    const float cosine = std::clamp((u.x * v.x + u.y * v.y) / mags, -1.f, 1.f);
    const float deg = std::acos(cosine) * 57.29578f;
    return (u.x * v.y - u.y * v.x) >= 0 ? deg : -deg;
}

void PilotController::OnEnable() {
    _pilotDown = false;
    for (const auto& j : _skeletalMotorJoints)
        if (j && j->Alive()) j->SetMotorOn(false);
    // Starting k at i + 1 visits each pair once and never pairs a collider with itself: 4
    // colliders give 6 pairs.
    for (size_t i = 0; i < _colliders.size(); ++i)
        for (size_t k = i + 1; k < _colliders.size(); ++k)
            if (_colliders[i] && _colliders[k] && _colliders[i]->Alive() && _colliders[k]->Alive())
                _colliders[i]->IgnoreCollision(*_colliders[k], true);
    if (auto* hero = _heroBody.Get()) RaceServices().effects->FollowWithPilotCamera(hero->GetTransform());
}

void PilotController::Start() { EnableHeadCollisions(); }

void PilotController::EnableHeadCollisions() {
    // Start calls this, and it is public, so the flag keeps a second call from adding every
    // handler again.
    if (_wired) return;
    _wired = true;
    engine::Ref<PilotController> self(this);
    for (auto* helper : GetGameObject()->GetComponentsInChildren<PilotCollisionHelper>(true)) {
        engine::Ref<PilotCollisionHelper> h(helper);
        // The stay action shares this handler, so a contact that began while collisions were
        // ignored can still end the run once they count again.
        auto hit = [self](int) {
            if (self && !self->pilotIgnoreCollisions) self->MakeHit(RaceEndReason::PilotDown);
        };
        auto a = helper->CollisionAction.Add(hit);
        auto b = helper->CollisionStayAction.Add(hit);
        uint64_t c = 0;
        if (helper->CompareTag("PilotHead")) {
            // pilotIgnoreCollisions is not consulted here: a fluid or death trigger ends the run
            // even while collisions are ignored.
            c = helper->TriggerAction.Add([self](engine::GameObject* other) {
                if (!self || !other) return;
                if (!LayerHelper::IsFluid(other) && !LayerHelper::IsDeathTrigger(other)) return;
                // The heights compared are those of the pilot's own object, not the head, and of
                // the zone's object. A pilot at 5 under a zone at 20 gives CriticalAltitudeUp;
                // equal heights give CriticalAltitudeDown.
                const float pilotY = self->GetTransform()->Position().y;
                self->MakeHit(pilotY < other->GetTransform()->Position().y ? RaceEndReason::CriticalAltitudeUp
                                                                          : RaceEndReason::CriticalAltitudeDown);
            });
        }
        // The helper is held as a Ref and looked up again, as it may be destroyed before the
        // pilot. c stays 0 for parts that got no trigger handler.
        _unsubscribe.push_back([h, a, b, c] {
            if (auto* x = h.Get()) {
                x->CollisionAction.Remove(a);
                x->CollisionStayAction.Remove(b);
                if (c) x->TriggerAction.Remove(c);
            }
        });
    }
}

void PilotController::OnDestroy() {
    for (auto& f : _unsubscribe) f();
    _unsubscribe.clear();
}

void PilotController::ReleaseRudder() {
    if (rudderJoint && rudderJoint->Alive() && rudderJoint->MotorOn()) rudderJoint->SetMotorOn(false);
}

void PilotController::RunRudder(float speed) {
    if (!rudderJoint || !rudderJoint->Alive()) return;
    rudderJoint->SetMotorOn(true);
    rudderJoint->SetMotorSpeed(speed);
}

void PilotController::FixedUpdate() {
    if (_pilotDown) {
        ReleaseRudder();
        return;
    }
    InputController* input = InputController::Instance();
    const float pedal = input ? input->HorizontalForce.Value() : 0.f;
    const float boost = input ? input->BoostForce.Value() : 0.f;
    // Applied before the cockpit and energy checks, so the head still answers the pedals when the
    // rudder is released.
    if (_headRB && _headRB->Alive()) _headRB->AddTorque(_headTorqueByHorizontalInput * pedal);
    RoverBlackBox* hub = RoverBlackBox::Instance();
    if (!hub) return;
    RoverPhysicsElement* cockpit = hub->RoverCockpitPE();
    if (!cockpit || cockpit->ElementState != RoverPhysicsElement::ElementStates::Enabled || hub->RealEnergy.Value() <= 0) {
        ReleaseRudder();
        return;
    }
    horizontalForce = pedal * rudderInputSpeed;
    boostForce = boost;
    constexpr float eps = std::numeric_limits<float>::denorm_min();
    // The threshold is the smallest positive float, so practically any nonzero input counts. Boost
    // takes precedence over the pedals. With the default speeds a full boost of 1 runs the motor
    // at -1000 degrees per second, and a full pedal at -(1 * 1.5 * 100) = -150.
    if (std::fabs(boostForce) > eps)
        RunRudder(-(boostForce * rudderTurboSpeed));
    else if (std::fabs(horizontalForce) > eps)
        RunRudder(-(horizontalForce * rudderGasSpeed));
    else
        ReleaseRudder();
}

void PilotController::Update() {
    if (!_head) return;
    const engine::Vector3 up = GetTransform()->Up();
    const engine::Vector3 p = GetTransform()->Position();
    const engine::Vector3 h = _head->GetTransform()->Position();
    _angle = SignedAngle({up.x, up.y}, {h.x - p.x, h.y - p.y});
}

void PilotController::MakeHit(RaceEndReason reason) {
    if (_pilotDown) return;
    auto& s = RaceServices();
    if (reason == RaceEndReason::PilotDown) {
        engine::render::ParticleSystem* stars = HeadbangStarsParticles.Get();
        // Read before the routine starts, so that HeadBang can work from the speed the stars had
        // at the hit.
        const float starsSpeed = stars ? stars->simulationSpeed : 1.f;
        if (auto* text = HeadbangHitTextParticles.Get()) text->SetActive(true);
        if (stars) stars->GetGameObject()->SetActive(true);
        // Out of energy the run ends in its own screen at once: the stars stay round the head.
        if (s.states->State() != GameModeState::FUEL_EMPTY && IsActiveAndEnabled()) StartRoutine(HeadBang(starsSpeed));
    }
    s.sounds->PlayAudioEffect(Sounds::TypeSfx, Sounds::PilotHit);
    s.effects->Vibrate(Vibration::VibrationTypes::LightImpact);
    s.states->RequestFail(reason);
    _pilotDown = true;
}

// With the defaults the stars get their speed back after 0.5 s; after another 0.5 s it becomes 1 /
// 0.3, about 3.3 times as high, and their object is switched off. The Ref is read again after each
// wait because the stars may be gone by then.
engine::Routine PilotController::HeadBang(float starsSpeed) {
    co_await engine::WaitForSeconds(catapultDelay);
    if (auto* stars = HeadbangStarsParticles.Get()) stars->simulationSpeed = starsSpeed;
    co_await engine::WaitForSeconds(headBangStarsDelay);
    if (auto* stars = HeadbangStarsParticles.Get()) {
        stars->simulationSpeed = starsSpeed / slowMoCoefficeint;
        stars->GetGameObject()->SetActive(false);
    }
}

void PilotController::CatapultPilot() {
    // These joints go before the impulses are added, so they no longer hold the bodies back.
    for (const auto& j : _jointForCatapult)
        if (j && j->Alive()) j->Destroy();
    if (!random) {
        // The fixed seed makes the spins repeat from one new pilot to the next. The generator is
        // shared because std::function may copy the lambda, and copies must continue one sequence.
        auto gen = std::make_shared<std::minstd_rand>(777u);
        random = [gen] { return std::uniform_real_distribution<float>(-1.f, 1.f)(*gen); };
    }
    const engine::Vector3 up3 = GetTransform()->Up();
    // The sum is not normalised, so catapultDirection changes the strength as well as the
    // direction: up (0, 1) plus (1, 0) gives (1, 1), which at force 1000 is an impulse of (1000,
    // 1000). Each body gets the same impulse whatever its mass, so light parts leave faster.
    const engine::Vector2 dir = engine::Vector2{up3.x, up3.y} + catapultDirection;
    for (const auto& b : rbList) {
        if (!b || !b->Alive()) continue;
        b->AddImpulse(dir * catapultForce);
        b->AddAngularImpulse(random() * catapultTorque);
    }
    // Out of the cockpit the figure is drawn over the rover's parts.
    PilotSkinner* skinner = pilotSkinner ? pilotSkinner.Get() : GetComponent<PilotSkinner>();
    if (skinner) skinner->IncreaseSortingOrder(1000);
    _pilotDown = true;
}

// Only cuts the joints: no impulse is given and _pilotDown stays as it was, so a later hit can
// still end the run.
void PilotController::BreakJoints() {
    for (const auto& j : _jointForBroken)
        if (j && j->Alive()) j->Destroy();
}

}  // namespace Zelv::Physics
