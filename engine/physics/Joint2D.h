#pragma once
// Joints between the body on the joint's object and a connected body (none: a fixed point in the
// world). Anchors are points in each object's local space (scale and mirroring included); with
// auto-configure on, the connected anchor is taken where the anchor lies when the joint is made.
// Angles are degrees, angular speeds degrees per second (counter-clockwise positive), lengths m;
// a hinge's limits, motor and angle turn in its object's own sense, so on a mirrored object they
// turn the other way round in the world.
//
// Life. The Box2D joint exists while the component is enabled and both bodies exist; it is made at
// the next step (or SyncTransforms) after that. Disabling keeps every setting; enabling again
// remakes it. Anchor, axis and connected-body changes remake it at once.
//
// Breaking. After every step, a joint whose reaction force exceeds its break force, or whose
// reaction torque exceeds its break torque, breaks: OnJointBreak2D(joint) goes to the components
// of the joint's object, then the Box2D joint is destroyed and the component removed (Destroy).
// A break force or torque of 0 (or less) breaks at the next step whatever the load, also on a body
// that is not simulated. A joint whose connected body is destroyed goes the same way, without the
// event. Exists() is false from then on; Ref<Joint2D> tests absent once the component is gone.
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Math.h"
#include "engine/kernel/Object.h"

#include <nlohmann/json.hpp>

#include <limits>

class b2Joint;

namespace engine {

class Rigidbody2D;
namespace detail {
struct PhysicsAccess;
struct JointAccess;
}

// Content records: JSON objects with any of their members, e.g. {"motorSpeed": -720, "maxMotorTorque": 400}.
struct JointMotor2D {
    float motorSpeed = 0;          // degrees/s (hinge, wheel) or m/s (slider)
    float maxMotorTorque = 10000;  // N m, or N for a slider
};
struct JointAngleLimits2D {
    float min = 0, max = 0;  // degrees from the angle the joint was made at
};
struct JointTranslationLimits2D {
    float min = 0, max = 0;  // metres along the axis
};
// Spring settings: frequency in Hz (0: rigid), damping ratio 0..1;
// angle: the direction of the wheel's travel in the object's local space (90: local up).
struct JointSuspension2D {
    float dampingRatio = 0.7f;
    float frequency = 2.f;
    float angle = 90.f;
};
void from_json(const nlohmann::json& j, JointMotor2D& v);
void from_json(const nlohmann::json& j, JointAngleLimits2D& v);
void from_json(const nlohmann::json& j, JointTranslationLimits2D& v);
void from_json(const nlohmann::json& j, JointSuspension2D& v);

class Joint2D : public Component {
public:
    static constexpr float kUnbreakable = std::numeric_limits<float>::infinity();

    Joint2D() = default;
    Joint2D(const Joint2D& o);
    ~Joint2D() override;

    // The body on this object (the joint's first body).
    Rigidbody2D* AttachedRigidbody() const;
    Rigidbody2D* ConnectedBody() const { return _connectedBody.Get(); }
    void SetConnectedBody(Rigidbody2D* body);
    bool EnableCollision() const { return _enableCollision; }
    void SetEnableCollision(bool collide);
    float BreakForce() const { return _breakForce; }
    void SetBreakForce(float force) { _breakForce = force; }
    float BreakTorque() const { return _breakTorque; }
    void SetBreakTorque(float torque) { _breakTorque = torque; }

    Vector2 Anchor() const { return _anchor; }
    void SetAnchor(Vector2 local);
    Vector2 ConnectedAnchor() const { return _connectedAnchor; }
    // Turns auto-configure off.
    void SetConnectedAnchor(Vector2 local);
    bool AutoConfigureConnectedAnchor() const { return _autoConfigure; }
    void SetAutoConfigureConnectedAnchor(bool on);

    // The Box2D joint is in the world.
    bool Exists() const { return _joint != nullptr; }
    bool IsBroken() const { return _broken; }
    // Force (N) and torque (N m) the joint applied to the connected body in the last step.
    Vector2 ReactionForce() const;
    float ReactionTorque() const;
    // The same over a step of the given length.
    Vector2 GetReactionForce(float timeStep) const;
    float GetReactionTorque(float timeStep) const;

    b2Joint* NativeJoint() const { return _joint; }

    static void DeclareFields(Fields<Joint2D>& f);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    struct Frame;  // the bodies and world anchors a joint is made from
    virtual b2Joint* Make(const Frame& frame) = 0;
    // Remakes the Box2D joint now (when it exists).
    void Rebuild();
    b2Joint* _joint = nullptr;

private:
    friend struct detail::PhysicsAccess;
    friend struct detail::JointAccess;
    bool TryCreate();  // false: bodies missing
    void DestroyNative();
    void Break(bool sendEvent);

    Ref<Rigidbody2D> _connectedBody;
    bool _enableCollision = false;
    float _breakForce = kUnbreakable;
    float _breakTorque = kUnbreakable;
    Vector2 _anchor;
    Vector2 _connectedAnchor;
    bool _autoConfigure = true;
    bool _broken = false;
    bool _listed = false;
};

// Holds the two bodies together (Box2D weld). Frequency 0: rigid.
class FixedJoint2D : public Joint2D {
public:
    float Frequency() const { return _frequency; }
    float DampingRatio() const { return _dampingRatio; }
    void SetFrequency(float hz);
    void SetDampingRatio(float ratio);
    static void DeclareFields(Fields<FixedJoint2D>& f);

protected:
    b2Joint* Make(const Frame& frame) override;

private:
    float _frequency = 0;
    float _dampingRatio = 0;
};

// Turns about the anchor.
class HingeJoint2D : public Joint2D {
public:
    bool UseMotor() const { return _useMotor; }
    void SetUseMotor(bool on);
    const JointMotor2D& Motor() const { return _motor; }
    void SetMotor(const JointMotor2D& motor);
    bool UseLimits() const { return _useLimits; }
    void SetUseLimits(bool on);
    const JointAngleLimits2D& Limits() const { return _limits; }
    void SetLimits(const JointAngleLimits2D& limits);
    float JointAngle() const;  // degrees, connected body relative to this one, from the start angle
    float JointSpeed() const;  // degrees/s
    static void DeclareFields(Fields<HingeJoint2D>& f);

protected:
    b2Joint* Make(const Frame& frame) override;

private:
    bool _useMotor = false;
    JointMotor2D _motor;
    bool _useLimits = false;
    JointAngleLimits2D _limits;
};

// A wheel (the connected body) on a sprung axis of this body; the motor turns the wheel.
class WheelJoint2D : public Joint2D {
public:
    bool UseMotor() const { return _useMotor; }
    void SetUseMotor(bool on);
    const JointMotor2D& Motor() const { return _motor; }
    void SetMotor(const JointMotor2D& motor);
    const JointSuspension2D& Suspension() const { return _suspension; }
    // A new angle remakes the joint (Box2D fixes the axis when the joint is made).
    void SetSuspension(const JointSuspension2D& suspension);
    // The travel along the axis kept within the limits (a rigid axis at 0 Hz ignores them).
    bool UseLimits() const { return _useLimits; }
    void SetUseLimits(bool on);
    const JointTranslationLimits2D& Limits() const { return _limits; }
    void SetLimits(const JointTranslationLimits2D& limits);
    float JointTranslation() const;  // along the axis, m
    float JointSpeed() const;        // the wheel's spin relative to this body, degrees/s
    static void DeclareFields(Fields<WheelJoint2D>& f);

protected:
    b2Joint* Make(const Frame& frame) override;

private:
    void ApplySuspension();
    void ApplyLimits();
    bool _useMotor = false;
    JointMotor2D _motor;
    JointSuspension2D _suspension;
    bool _useLimits = false;
    JointTranslationLimits2D _limits;
};

// Slides along an axis at `angle` degrees in this object's local space.
class SliderJoint2D : public Joint2D {
public:
    float Angle() const { return _angle; }
    void SetAngle(float degrees);
    bool UseMotor() const { return _useMotor; }
    void SetUseMotor(bool on);
    const JointMotor2D& Motor() const { return _motor; }  // m/s and N
    void SetMotor(const JointMotor2D& motor);
    bool UseLimits() const { return _useLimits; }
    void SetUseLimits(bool on);
    const JointTranslationLimits2D& Limits() const { return _limits; }
    void SetLimits(const JointTranslationLimits2D& limits);
    float JointTranslation() const;
    float JointSpeed() const;  // m/s
    static void DeclareFields(Fields<SliderJoint2D>& f);

protected:
    b2Joint* Make(const Frame& frame) override;

private:
    float _angle = 0;
    bool _useMotor = false;
    JointMotor2D _motor;
    bool _useLimits = false;
    JointTranslationLimits2D _limits;
};

// A spring between the anchors, resting at `distance` (auto: the distance when made).
class SpringJoint2D : public Joint2D {
public:
    float Distance() const { return _distance; }
    void SetDistance(float distance);
    bool AutoConfigureDistance() const { return _autoDistance; }
    void SetAutoConfigureDistance(bool on) { _autoDistance = on; }
    float Frequency() const { return _frequency; }
    void SetFrequency(float hz);
    float DampingRatio() const { return _dampingRatio; }
    void SetDampingRatio(float ratio);
    static void DeclareFields(Fields<SpringJoint2D>& f);

protected:
    b2Joint* Make(const Frame& frame) override;

private:
    void ApplySpring();
    float _distance = 1;
    bool _autoDistance = true;
    float _frequency = 1;
    float _dampingRatio = 0;
};

// Keeps the anchors at `distance` (auto: the distance when made); with maxDistanceOnly, at most.
class DistanceJoint2D : public Joint2D {
public:
    float Distance() const { return _distance; }
    void SetDistance(float distance);
    bool AutoConfigureDistance() const { return _autoDistance; }
    void SetAutoConfigureDistance(bool on) { _autoDistance = on; }
    bool MaxDistanceOnly() const { return _maxDistanceOnly; }
    void SetMaxDistanceOnly(bool on);
    static void DeclareFields(Fields<DistanceJoint2D>& f);

protected:
    b2Joint* Make(const Frame& frame) override;

private:
    float _distance = 1;
    bool _autoDistance = true;
    bool _maxDistanceOnly = false;
};

}  // namespace engine
