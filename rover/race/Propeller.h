#pragma once
// A pedal-driven propeller: its spin (-1..1) ramps up while a pedal is held and runs down when it is
// released or the part is lost; the spin turns the blade, blows wind and pushes the rover with a
// force that weakens as it gets faster. After the finish it brakes the rover like the wheels do.
#include "engine/tween/AnimationCurve.h"
#include "rover/race/PartPhysics.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverPartBaseSpecialPhysics.h"

#include <functional>
#include <limits>
#include <vector>

namespace Zelv::Physics {

class RoverPhysicsElement;

class RoverPartPropellerSpecialPhysics : public RoverPartBaseSpecialPhysics, public IFinishBrakingPart {
public:
    using Curve = engine::tween::AnimationCurve;
    static constexpr float MIN_FORCE_SPEED = 2;

    // ---- template
    engine::Ref<RoverPhysicsElement> _roverPhysicsElement;
    BodyPtr _rb;
    Curve propellerAccelerationCurve = Curve::Linear(0, 0, 1, 1);
    float propellerSpeed = 0;
    float propellerInputToSpeedMultipler = 100;
    float propellerAcceleration = 1;
    float propellerDeceleration = 0.5f;
    float propellerForce = 40;
    Curve _autoBrakingCurve = Curve::Linear(0, 1, 1, 0);

    // What the blade and the wind show: the blade's angle about its own x axis, the wind particles'
    // start speed and inherited-velocity multiplier.
    float bladeAngle = 0;
    float windStartSpeed = 0, windInheritVelocity = 0;

    RoverPhysicsElement* RPE() const { return _roverPhysicsElement.Get(); }
    float Power() const { return _power; }
    float Consumption() const { return _consumption; }
    float CurrentAcceleration() const { return _currentAcceleration; }
    bool IsBroken() const { return _isBroken; }
    bool IsActive() const { return _isActive; }

    void OnCreated() override;
    void SetupProperties() override;
    void StartAutoBraking(float brakingDistance) override;
    virtual void AutoBraking();
    void PhysicsStep();

protected:
    void Start() override;
    void Update() override;
    void FixedUpdate() override { PhysicsStep(); }
    void OnDestroy() override;

private:
    void Accelerate(float h);
    void RunDown(float dt);
    float TurnSpeed() const;
    void TurnBlade(float r) { bladeAngle += r * propellerInputToSpeedMultipler; }
    void DisablePropeller();

    float _currentAcceleration = 0;
    bool _isBroken = false;
    bool _isActive = false;
    float _power = std::numeric_limits<float>::quiet_NaN();
    float _consumption = std::numeric_limits<float>::quiet_NaN();
    float _autoBrakingStartPos = 0, _autoBrakingDistance = 0, _startAutoBrakingWheelAngularVelocity = 0;
    std::vector<std::function<void()>> _unsubscribe;
};

}  // namespace Zelv::Physics
