#pragma once
// The behaviour of every wheel part: each physics step the pedal axis becomes a target wheel speed
// and a motor torque (through the motor curve scaled by the modifiers), the rover's energy is
// spent for it, the suspension spring follows its curves, and the part is damaged while the spring
// bottoms out with the wheel spinning faster than it rolls. After the finish it brakes the wheel
// to a stop over a given distance.
#include "engine/tween/AnimationCurve.h"
#include "rover/race/PartPhysics.h"
#include "rover/race/RoverPartBaseSpecialPhysics.h"
#include "rover/race/RoverPartWheelComponentPhysics.h"

#include <limits>
#include <memory>
#include <vector>

namespace Zelv::Physics {

class RoverPhysicsElement;

class RoverPartWheelSpecialPhysics : public RoverPartBaseSpecialPhysics {
public:
    using Curve = engine::tween::AnimationCurve;

    // The motor of one wheel body.
    class Wheel {
    public:
        engine::Ref<RoverPartWheelComponentPhysics> WheelComponent;
        float MaxWheelMotorTorque = 1000;
        float BreakingMotorTorque = 400;
        float _maxWheelMotorSpeed = 0;
        float _maxWheelMotorBackSpeed = 0;
        std::shared_ptr<Curve> _motorForceCurve;

        void GenerateDefaultMotorCurveIfEmpty();
        // A second modifier of the same owner replaces the first (with a warning).
        void AddModificator(const void* owner, float xModifier, float yModifier);
        void RemoveModificator(const void* owner);
        void Recalculate();
        const Curve& motorForceCurve() const { return _parametrizedCurve; }
        float MaxWheelRPM() const { return _maxRPM.x; }
        float MaxWheelBackRPM() const { return _maxRPM.y; }
        size_t ModificatorCount() const { return _modificators.size(); }

        // The prototype scaled by x on the RPM axis and y on the torque axis, with the backward half
        // mirrored onto half the range.
        static Curve ModifyCurve(const Curve& prototype, float x, float y);
        // (time of the last key, time of the first key).
        static engine::Vector2 MaxRPM(const Curve& curve);

    private:
        std::vector<std::pair<const void*, engine::Vector2>> _modificators;  // in the order added
        Curve _parametrizedCurve;
        engine::Vector2 _maxRPM{0, 0};
    };

    // The suspension: its joint (spring and travel), the curves over the compression 0..100 and
    // the travel limits; the compression is read from the joint's translation between them.
    class Spring {
    public:
        struct Suspension {
            float dampingRatio = 0;
            float frequency = 0;
            float angle = 90;
        };
        SuspensionPtr WheelJoint;
        std::shared_ptr<Curve> SpringForceCurve;
        std::shared_ptr<Curve> SpringDampingCurve;
        Suspension JointSuspension;  // the settings last written to the joint
        float LowerTranslation = -0.15f;
        float UpperTranslation = 0.15f;
    };

    class Hub {
    public:
        HubHingePtr HubJoint;
        std::shared_ptr<Curve> DistanseOfHubDamageCurve;
    };

    engine::Ref<RoverPhysicsElement> _roverPhysicsElement;
    // The template's values of the main wheel's motor, taken when the record is made.
    engine::Ref<RoverPartWheelComponentPhysics> mainWheel;
    float maxWheelMotorTorque = 1000, breakingMotorTorque = 400;
    float maxWheelMotorSpeed = 0, maxWheelMotorBackSpeed = 0;
    std::vector<std::vector<float>> motorForceCurve;  // [time, value, in, out] keys; empty: the default
    std::vector<std::vector<float>> springForceCurve, springDampingCurve, autoBrakingCurve;

    std::shared_ptr<Wheel> _wheel;
    bool _UseSpring = true;
    std::shared_ptr<Spring> _spring;
    Hub _hub;
    float _angle = 90;
    Curve _autoBrakingCurve = Curve::Linear(0, 1, 1, 0);
    bool DisableExternalPropertes = false;

    float RealtimeSpringRatio = 0;
    float RealtimeRPM = 0;
    float TargetRPM = 0;
    float RealtimeTorque = 0;

    RoverPhysicsElement* RPE() const;
    float CurrentAcceleration() const { return _currentAcceleration; }
    float Friction() const { return _friction; }
    void SetFriction(float f) { _friction = f; }
    float LinearDragSand() const { return _linearDragSand; }
    void SetLinearDragSand(float d) { _linearDragSand = d; }
    float Consumption() const { return _consumption; }
    void SetConsumption(float c) { _consumption = c; }

    // ---- virtual operations of a wheel
    static Curve CurveFromKeys(const std::vector<std::vector<float>>& keys);
    // The defaults of a spring curve (both) and of the hub damage curve.
    static Curve GenerateDefaultSpringCurve() { return Curve::Linear(0, 0, 100, 20); }
    static Curve GenerateDefaultDistanseOfHubDamageCurve() { return Curve::Linear(0, 0, 1, 3); }

    void OnCreated() override;
    void Initialize() override;
    void SetupProperties() override;
    void DisablePartPhysicsUntilInput() override;
    void EnablePartPhysicsOnInput() override;
    // The main wheel's RPM as a fraction of MaxWheelRPM (1 when that is 0 or exceeded).
    virtual float CurrentRPM() const;
    virtual Wheel* MainWheel() const { return _wheel.get(); }
    virtual const std::vector<RoverPartWheelComponentPhysics*>& AdditionalWheel() const { return childWheels; }
    virtual float BreakingMotorTorque() const { return _wheel ? _wheel->BreakingMotorTorque : 0.f; }
    virtual float Power() const { return _power; }
    virtual void SetPower(float p) { _power = p; }
    virtual void PhysicsStep();
    virtual void StartAutoBraking(float brakingDistance);
    virtual void AutoBraking();
    virtual void InitIfNull();
    virtual void SetupSpring();
    virtual void Accelerate(float h_force);
    virtual void AccelerateWheels(float h_force, float newTargetRPM);
    virtual void AccelerateWheel(RoverPartWheelComponentPhysics* wheel, float h_force, float newTargetRPM);
    virtual void SpringUpdate();
    // The compression, 100 with the wheel at the lower limit (bottomed out), 0 at the upper one.
    virtual float GetSpringRatio();
    virtual void MakeWheelDamage();

protected:
    void FixedUpdate() override { PhysicsStep(); }
    void OnDestroy() override;
    void OnMainWheelContactStart(const WheelContact& contact);

    // Every active wheel body under the part's object, collected when the object is created.
    std::vector<RoverPartWheelComponentPhysics*> childWheels;
    float _currentAcceleration = 0;
    float _friction = std::numeric_limits<float>::quiet_NaN();
    float _consumption = std::numeric_limits<float>::quiet_NaN();
    float _linearDragSand = std::numeric_limits<float>::quiet_NaN();
    float _power = 0;
    float _autoBrakingStartPos = 0;
    float _autoBrakingDistance = 0;
    float _startAutoBrakingWheelAngularVelocity = 0;
    std::vector<std::function<void()>> _unsubscribe;
};

}  // namespace Zelv::Physics
