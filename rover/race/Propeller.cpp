/*
 * Drives the propeller from two callbacks: the fixed step spins the blade, pushes the body, spends
 * the hub's energy or brakes after the finish, and the frame update starts and stops the boost
 * sound. SetupProperties has to run before the first powered step, because power and consumption
 * are NaN until then. StartAutoBraking has to record its start before the hub's OnFinishBraking
 * mode makes the step call AutoBraking.
 */
#include "rover/race/Propeller.h"

#include "engine/base/Time.h"
#include "rover/race/InputController.h"
#include "rover/race/PartEvents.h"
#include "rover/race/RaceServices.h"
#include "rover/race/RoverPhysicsElement.h"

#include <algorithm>
#include <cmath>

namespace Zelv::Physics {

using Data::RoverPartProperties;
using ElementStates = RoverPhysicsElement::ElementStates;

namespace {
float SignOf(float v) { return v >= 0 ? 1.f : -1.f; }
constexpr float kPowerScale = 0.043f;
}  // namespace

void RoverPartPropellerSpecialPhysics::OnCreated() { RoverPartBaseSpecialPhysics::OnCreated(); }

void RoverPartPropellerSpecialPhysics::Start() {
    _unsubscribe.push_back(SubscribePartLoss(RPE(), this, &RoverPartPropellerSpecialPhysics::DisablePropeller));
}

void RoverPartPropellerSpecialPhysics::OnDestroy() {
    for (auto& f : _unsubscribe) f();
    _unsubscribe.clear();
}

void RoverPartPropellerSpecialPhysics::SetupProperties() {
    RoverPhysicsElement* e = RPE();
    if (!e) return;
    // The division scales the property up about 23 times: 0.43 becomes a _power of 10.
    _power = GetPartProperty(e->GetElementID(), RoverPartProperties::Power) / kPowerScale;
    _consumption = GetPartProperty(e->GetElementID(), RoverPartProperties::Consumption);
    if (!_rb) _rb = e->_partRigidbody2D;
}

float RoverPartPropellerSpecialPhysics::TurnSpeed() const {
    // The curve is read with the magnitude and the sign is put back, so it needs to cover only
    // 0..1: with the default linear curve a spin of -0.5 gives -0.5.
    return SignOf(propellerSpeed) * propellerAccelerationCurve.Evaluate(std::fabs(propellerSpeed));
}

void RoverPartPropellerSpecialPhysics::RunDown(float dt) {
    propellerSpeed = std::clamp(propellerSpeed - SignOf(propellerSpeed) * propellerDeceleration * dt, -1.f, 1.f);
}

void RoverPartPropellerSpecialPhysics::PhysicsStep() {
    const float dt = float(engine::Time::fixedDeltaTime);
    RoverPhysicsElement* e = RPE();
    RoverBlackBox* hub = RoverBlackBox::Instance();
    // Tested before the hub, so a part that is not enabled still runs down when no hub exists.
    if (!e || e->ElementState != ElementStates::Enabled) {
        RunDown(dt);
        TurnBlade(TurnSpeed());
        return;
    }
    if (!hub) return;
    if (hub->CurrentAutopilotMode == RoverBlackBox::RoverAutopilotMode::OnFinishBraking) {
        AutoBraking();
        return;
    }
    if (hub->CurrentAutopilotMode != RoverBlackBox::RoverAutopilotMode::None) return;
    InputController* input = InputController::Instance();
    const float h = input ? input->HorizontalForce.Value() : 0.f;
    const float r = TurnSpeed();
    windStartSpeed = r * -5;
    windInheritVelocity = r * -0.2f;
    if (_isBroken) {
        RunDown(dt);
        TurnBlade(TurnSpeed());
    } else {
        Accelerate(h);
    }
    if (std::fabs(h) < std::numeric_limits<float>::denorm_min()) {
        RunDown(dt);
        TurnBlade(TurnSpeed());
    }
}

void RoverPartPropellerSpecialPhysics::Accelerate(float h) {
    RoverBlackBox* hub = RoverBlackBox::Instance();
    if (!hub || hub->RealEnergy.Value() <= 0) {
        // _isActive pairs a start with one stop; Update cannot start the sound again until the
        // energy is above zero.
        if (_isActive) {
            _isActive = false;
            RaceServices().sounds->BoostStop();
        }
        return;
    }
    const float dt = float(engine::Time::fixedDeltaTime);
    propellerSpeed = std::clamp(propellerSpeed + propellerAcceleration * h * dt, -1.f, 1.f);
    TurnBlade(TurnSpeed());
    if (propellerSpeed != 0 && _rb && _rb->Alive()) {
        // Dividing by the speed makes the push fade, and the floor of MIN_FORCE_SPEED keeps the
        // divisor away from zero. With force 40, spin 1, power 1 and a 0.02 s step this gives 0.4
        // at a speed of 2 or less and 0.08 at 10.
        const float f = propellerForce * propellerSpeed * _power * dt / std::max(std::fabs(hub->RealSpeedGlobal.Value()), MIN_FORCE_SPEED);
        _rb->AddRelativeForce(engine::Vector2{f, 0});
    }
    if (h != 0) hub->SpendEnergy(std::fabs(h) * _consumption * dt);
}

void RoverPartPropellerSpecialPhysics::Update() {
    InputController* input = InputController::Instance();
    RoverBlackBox* hub = RoverBlackBox::Instance();
    const float boost = input ? input->BoostForce.Value() : 0.f;
    if (!_isBroken && !_isActive && boost > 0 && hub && hub->RealEnergy.Value() > 0) {
        _isActive = true;
        RaceServices().sounds->BoostStart();
    } else if (_isActive && (_isBroken || boost == 0)) {
        _isActive = false;
        RaceServices().sounds->BoostStop();
    }
}

void RoverPartPropellerSpecialPhysics::DisablePropeller() {
    propellerSpeed = 0;
    _isBroken = true;
    windStartSpeed = windInheritVelocity = 0;
}

void RoverPartPropellerSpecialPhysics::StartAutoBraking(float d) {
    RoverBlackBox* hub = RoverBlackBox::Instance();
    _autoBrakingStartPos = hub ? hub->HubX() : 0.f;
    _autoBrakingDistance = d;
    _startAutoBrakingWheelAngularVelocity = std::min(_rb && _rb->Alive() ? _rb->Velocity().x : 0.f, 0.f);
}

void RoverPartPropellerSpecialPhysics::AutoBraking() {
    RoverBlackBox* hub = RoverBlackBox::Instance();
    if (!hub) return;
    const float x = hub->HubX();
    // t runs from 0 to 1 over the braking distance: from a start at 100 with distance 20, x = 110
    // gives 0.5, and the default curve a factor of 0.5. A zero distance counts as the end, which
    // avoids the division.
    const float t = _autoBrakingDistance != 0 ? (x - _autoBrakingStartPos) / _autoBrakingDistance : 1.f;
    const float f = _autoBrakingCurve.Evaluate(t);
    _currentAcceleration = f;
    if (_rb && _rb->Alive()) _rb->SetVelocity(engine::Vector2{_startAutoBrakingWheelAngularVelocity * f, _rb->Velocity().y});
    // Setting the mode to None within 0.1 of the end lets the next step read the pedals again.
    if (_autoBrakingDistance + _autoBrakingStartPos - x < 0.1f) hub->SetAutopilotMode(RoverBlackBox::RoverAutopilotMode::None);
}

}  // namespace Zelv::Physics
