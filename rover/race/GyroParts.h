#pragma once
// Parts that turn or hold the rover instead of pushing it: the muscle (pulls a body towards a target
// angle), the gyroscope (a torque that follows the pedal, shaped by how long it is held) and the
// gravity part (hovers a little above the ground and cancels gravity for its body).
#include "engine/kernel/GameObject.h"
#include "engine/tween/AnimationCurve.h"
#include "rover/race/PartPhysics.h"
#include "rover/race/RoverPartBaseSpecialPhysics.h"

#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace Zelv::Physics {

class RoverPhysicsElement;

// Angles in degrees; a body's rotation is read in [0, 360).
class HingeJointMuscle : public engine::Component {
public:
    using Curve = engine::tween::AnimationCurve;

    engine::Ref<engine::GameObject> connectedParentTransform;  // optional: the target is relative to it
    float _targetAngle = 0;
    float _force = 5;  // share of the angle difference closed per second
    bool _muscleEnabled = true;
    bool useAdditionalVelocityChange = false;
    bool useForceChange = true;
    float additionalTorqueMultiplier = 1;
    Curve additionalTorqueCurve = Curve::Linear(0, 0, 180, 360);
    BodyPtr cachedRigidbody2d;

    float CurrentRotation = 0, TargetRotation = 0, ForceFactor = 0;  // readouts

    // The current pose becomes the target.
    void CalcucateAngle();
    void EnableMuscle(bool enabled) { _muscleEnabled = enabled; }
    void SetPower(float p) { additionalTorqueMultiplier = p; }
    const BodyPtr& MuscleRigidbody() const { return cachedRigidbody2d; }
    void PhysicsStep();

    // The shortest signed difference from `from` to `to`, in (-180, 180].
    static float ShortestDifference(float to, float from);

protected:
    void Update() override;
    void FixedUpdate() override { PhysicsStep(); }

private:
    float BodyRotation() const;
    float ParentRotation() const;
};

class RoverPartGyroSpecialPhysics : public RoverPartBaseSpecialPhysics {
public:
    using Curve = engine::tween::AnimationCurve;
    static inline bool RotateAroundGyro = true;

    engine::Ref<RoverPhysicsElement> _roverPhysicsElement;
    BodyPtr _rb;
    Curve _forceModifier = Curve::Linear(0, 0.5f, 0.5f, 1);  // torque factor over the hold time
    engine::Ref<engine::Transform> _rotationIndicator;         // optional: kept at its world angle

    RoverPhysicsElement* RPE() const { return _roverPhysicsElement.Get(); }
    float Power() const { return _power; }
    float ForwardSpeed() const { return _forwardSpeed; }
    float BackwardSpeed() const { return _backwardSpeed; }
    float TapTime() const { return _tapTime; }

    void SetupProperties() override;
    void PhysicsStep();
    // Turns the indicator against the element so that it keeps its world orientation.
    void AlignIndicator();

protected:
    void FixedUpdate() override { PhysicsStep(); }
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Routine IndicatorRoutine();
    engine::RoutineHandle _indicatorRoutine;
    float _tapTime = 0;
    float _power = std::numeric_limits<float>::quiet_NaN();
    float _forwardSpeed = std::numeric_limits<float>::quiet_NaN();
    float _backwardSpeed = std::numeric_limits<float>::quiet_NaN();
};

// Keeps a platform and its stick at their build angles with two muscles whose strength grows with
// the mass the platform carries; both let go for good when the part is lost.
class RoverPartGyroplatformSpecialPhysics : public RoverPartBaseSpecialPhysics {
public:
    engine::Ref<RoverPhysicsElement> _roverPhysicsElement;
    engine::Ref<HingeJointMuscle> _platformMuscle, _stickMuscle;
    float totalConnectedMass = 0;
    float massMultiplier = 20;

    RoverPhysicsElement* RPE() const { return _roverPhysicsElement.Get(); }
    float Power() const { return _power; }
    bool IsBroken() const { return _isBroken; }

    void OnCreated() override;
    void SetupProperties() override;
    // The builder joins the neighbours after set-up: the load is weighed again once they are.
    void DisablePartPhysicsUntilInput() override { RecalculateConnectedMass(); }
    // The masses of the distinct bodies held by the element's separate joints on the platform's body.
    void RecalculateConnectedMass();
    void UpdatePlatformPower();
    void DisableGyroPlatform();

protected:
    void OnDestroy() override;

private:
    float _power = std::numeric_limits<float>::quiet_NaN();
    bool _isBroken = false;
    std::vector<std::function<void()>> _unsubscribe;
};

class RoverPartGravitySpecialPhysics : public RoverPartBaseSpecialPhysics {
public:
    using Curve = engine::tween::AnimationCurve;
    static constexpr float HoverHeight = 0.37f;

    // The first hit of a ray (origin, unit direction) on the ground layers: its point, or none.
    using GroundRay = std::function<std::optional<engine::Vector2>(engine::Vector2 origin, engine::Vector2 direction)>;

    engine::Ref<RoverPhysicsElement> _rpe;
    BodyPtr _rb;
    engine::Ref<engine::GameObject> _point;  // the ray starts here and points along its down axis
    Curve _targetSpeedCurve = Curve::Linear(-1, -2, 1, 2);
    float _gravityCompensationValue = 1;
    float _lerpPositive = 0.3f;
    float _lerpNegative = 0.5f;
    GroundRay groundRay;  // empty: the physics world's ground layers
    bool particlesOn = true;

    RoverPhysicsElement* RPE() const { return _rpe.Get(); }
    engine::Vector2 MaxForce() const { return _maxForce; }
    engine::Vector2 MaxForceUsage() const { return _maxForceUsage; }

    void OnCreated() override;
    void SetupProperties() override;
    void PhysicsStep();
    void CompensateGravitation(bool isFullCompensation);
    engine::Vector2 GetForceUsage(engine::Vector2 target, engine::Vector2 current);

protected:
    void FixedUpdate() override { PhysicsStep(); }
    void OnDestroy() override;

private:
    engine::Vector2 PointPosition() const;
    engine::Vector2 PointDown() const;
    void OnBroken() { particlesOn = false; }
    void Nothing() {}

    engine::Vector2 _maxForce{0, 0};
    engine::Vector2 _maxForceUsage{0, 0};
    engine::Vector2 _lastUpdateVelocity{0, 0};
    std::vector<std::function<void()>> _unsubscribe;
};

}  // namespace Zelv::Physics
