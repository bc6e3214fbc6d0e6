#pragma once
// Wheel kinds that change one aspect of the wheel: the track wheel (a belt over several rollers),
// the big wheel (suspension on a swinging arm), the sticky wheel (every wheel body driven on its own,
// no spring damage), the multi wheel (hides its rollers when it is lost) and the chain saw (wheel
// power ten times its catalogue Power; wears down breakable obstacles it touches). The damper is a
// suspension spring without a wheel.
#include "engine/kernel/GameObject.h"
#include "rover/construction/TrackPoints.h"
#include "rover/race/RoverPartWheelSpecialPhysics.h"

#include <memory>
#include <vector>

namespace Zelv::Physics {

// A breakable obstacle of the track; the chain saw wears it down while it touches it.
class IRoverTrackObstacle {
public:
    virtual ~IRoverTrackObstacle() = default;
    virtual void Damage(float damage) = 0;
};

class RoverPartTrackWheelSpecialPhysics : public RoverPartWheelSpecialPhysics {
public:
    struct RollerComponent {
        std::shared_ptr<Wheel> Roller;
        Hub RollerHub;                    // not used by the behaviour
        std::shared_ptr<Spring> RollerSpring;  // not used by the behaviour
        float RadianAngularVelocity = 0, RealAngularVelocity = 0, CenterVelocity = 0;  // readouts
        RoverPartWheelComponentPhysics* Body() const { return Roller ? Roller->WheelComponent.Get() : nullptr; }
        void Refresh();
    };

    // Template: the other rollers' wheel bodies (the driven one is `mainWheel`).
    std::vector<engine::Ref<RoverPartWheelComponentPhysics>> otherRollers;
    std::vector<engine::Ref<engine::GameObject>> _visualPoints;
    std::vector<engine::Ref<engine::GameObject>> _visualSubPoints;  // template; kept for authoring, unused by the race
    engine::Ref<ChainLine> _trackLineRenderer;
    float _trackMaterialSpeedMultiply = 0.025f;
    bool _syncWheelsRotationSpeed = true;

    RollerComponent _mainRollerComponent;
    std::vector<RollerComponent> _otherRollerComponents;
    std::vector<engine::Ref<engine::Transform>> _trackPoints;
    float TextureOffsetX = 0;  // of the belt's texture, in [0, 1) or (-1, 0]

    float H_Force = 0, WeakestVelocity = 0, MainRollerVelocity = 0;  // readouts

    Wheel* MainWheel() const override { return _mainRollerComponent.Roller.get(); }
    Wheel* MainRoller() const { return MainWheel(); }
    const std::vector<RoverPartWheelComponentPhysics*>& AdditionalWheel() const override { return _otherBodies; }
    // In RPM: the slowest of the other rollers that touch something (each held within the motor's
    // range), 0 when none touches.
    float GetWeakestRollerAngularVelocity() const;
    void UpdateTrack();

    void OnCreated() override;
    void InitIfNull() override;
    void DisablePartPhysicsUntilInput() override;
    void EnablePartPhysicsOnInput() override;
    void PhysicsStep() override;
    void AccelerateWheels(float h, float newTargetRPM) override;
    void SpringUpdate() override {}
    void SetupSpring() override {}

    // The belt's texture scroll and line positions for one frame of dt seconds.
    void UpdateVisuals(float dt);

protected:
    void Update() override;
    void OnDisable() override;

private:
    std::vector<engine::Transform*> CollectTrackPoints() const;
    void WriteLine();
    std::vector<RoverPartWheelComponentPhysics*> _otherBodies;
};

class RoverPartBigWheelSpecialPhysics : public RoverPartWheelSpecialPhysics {
public:
    struct HingeSpring {
        SwingArmPtr HingeJoint;
        SpringPullPtr SpringJoint;
        Curve SpringForceCurve = Curve::Linear(0, 4, 1, 8);
        Curve SpringDampingCurve = Curve::Linear(0, 0.5f, 1, 0.8f);
        float LowerAngle = -30, UpperAngle = 30;
    };
    HingeSpring _hingeSpring;
    std::vector<std::vector<float>> armForceCurve, armDampingCurve;  // template keys

    void OnCreated() override;
    void SetupSpring() override;
    // The arm's position between its limits, 0..1 (0 when the limits are equal).
    float GetSpringRatio() override;
    void SpringUpdate() override;
};

class RoverPartStickyWheelSpecialPhysics : public RoverPartWheelSpecialPhysics {
public:
    // The scaled motor curve at rest.
    float BreakingMotorTorque() const override;
    void AccelerateWheels(float h, float newTargetRPM) override;
    void MakeWheelDamage() override {}
};

class RoverPartAcidWheelMultiSpecialPhysics : public RoverPartWheelSpecialPhysics {
public:
    engine::Ref<engine::GameObject> RollersObject;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void HideRollers();
};

class RoverPartChainSawSpecialPhysics : public RoverPartWheelSpecialPhysics {
public:
    engine::Ref<ChainRenderer> _chainRenderer;
    bool chainRunning = false;  // the chain's looping animation plays

    // Writing p: damage p × 15 / 1000 per physics step of contact with an obstacle, wheel power p × 10.
    float Power() const override { return _wheelPower; }
    void SetPower(float p) override {
        _damagePower = p * 15.f / 1000.f;
        _wheelPower = p * 10.f;
    }
    float DamagePower() const { return _damagePower; }
    // Physics steps in which it has worn down an obstacle so far.
    int CutSteps() const { return _cutSteps; }

    void OnCreated() override;
    // One physics step of contact with `other`: an obstacle on it is worn down.
    void CutObstacle(engine::GameObject* other);

protected:
    void Update() override;

private:
    float _damagePower = 0, _wheelPower = 0;
    int _cutSteps = 0;
};

class RoverPartDamperSpecialPhysics : public RoverPartBaseSpecialPhysics {
public:
    using Curve = engine::tween::AnimationCurve;
    engine::Ref<RoverPhysicsElement> _roverPhysicsElement;  // not used by the behaviour
    std::shared_ptr<RoverPartWheelSpecialPhysics::Spring> spring = std::make_shared<RoverPartWheelSpecialPhysics::Spring>();
    float springForceMultiplier = 10;
    std::vector<std::vector<float>> springForceCurve, springDampingCurve;  // template keys

    void OnCreated() override;
    void SetupProperties() override;
    void UpdateDamperSpring();
    // 100 fully compressed.
    float GetSpringRatio() const;

protected:
    void FixedUpdate() override { UpdateDamperSpring(); }
};

}  // namespace Zelv::Physics
