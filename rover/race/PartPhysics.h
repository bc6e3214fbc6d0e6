#pragma once
// The few things a race part asks of the physics bodies, colliders and joints of its template.
//
// A part holds them as shared handles that outlive what they stand for: once the body, collider
// or joint is gone, Alive() is false and every other call does nothing and answers zero. The
// physics layer's bindings implement them over its components; tests use small fakes.
#include "engine/kernel/Math.h"

#include <cmath>
#include <memory>

namespace engine {
class GameObject;
}

namespace Zelv::Physics {

class IPartCollider {
public:
    virtual ~IPartCollider() = default;
    virtual bool Alive() const = 0;
    virtual engine::GameObject* Object() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void IgnoreCollision(IPartCollider& other, bool ignore) = 0;
    virtual float Radius() const { return 0; }  // circles only
};
using ColliderPtr = std::shared_ptr<IPartCollider>;

class IPartBody {
public:
    virtual ~IPartBody() = default;
    virtual bool Alive() const = 0;
    virtual engine::GameObject* Object() const = 0;
    virtual float Mass() const = 0;
    virtual void SetMass(float mass) = 0;
    virtual bool Simulated() const = 0;
    virtual void SetSimulated(bool simulated) = 0;
    // A kinematic body moves only as it is told; false makes it dynamic again.
    virtual bool Kinematic() const { return false; }
    virtual void SetKinematic(bool kinematic) {}
    virtual engine::Vector2 Position() const = 0;
    virtual engine::Vector2 Velocity() const = 0;
    virtual void SetVelocity(engine::Vector2 v) = 0;
    // Degrees per second, counter-clockwise positive.
    virtual float AngularVelocity() const = 0;
    virtual void SetAngularVelocity(float degreesPerSecond) = 0;
    virtual void AddTorque(float torque) = 0;
    virtual void AddImpulse(engine::Vector2 impulse) = 0;
    virtual void AddAngularImpulse(float impulse) = 0;
    virtual void AddForceAtPosition(engine::Vector2 force, engine::Vector2 position) = 0;
    virtual void SetFreezeRotation(bool frozen) = 0;
    virtual void SetNeverSleep() = 0;
    virtual void SetFriction(float friction) = 0;
    virtual float Friction() const = 0;
    virtual ColliderPtr MainCollider() const { return nullptr; }
    // Degrees, counter-clockwise; the base frame is the world's.
    virtual float Rotation() const { return 0; }
    virtual void MoveRotation(float degrees) {}
    // A force through the centre of mass, in world axes or in the body's own axes.
    void AddForce(engine::Vector2 force) { AddForceAtPosition(force, Position()); }
    void AddRelativeForce(engine::Vector2 local);
};
using BodyPtr = std::shared_ptr<IPartBody>;

// Break values the physics layer understands: a joint whose reaction exceeds them breaks after the
// step; 0 breaks it on the next step.
class IPartJoint {
public:
    virtual ~IPartJoint() = default;
    virtual bool Alive() const = 0;
    // The object of the body the joint sits on, and of the body it connects to.
    virtual engine::GameObject* HolderObject() const = 0;
    virtual engine::GameObject* ConnectedObject() const = 0;
    virtual float BreakForce() const = 0;
    virtual void SetBreakForce(float force) = 0;
    virtual void SetBreakTorque(float torque) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void Destroy() = 0;
    // The mass of the body the joint connects to (0 when there is none).
    virtual float ConnectedMass() const { return 0; }
};
using JointPtr = std::shared_ptr<IPartJoint>;

// The suspension of a wheel: the wheel joint's spring and the slider that bounds its travel.
// Translation is the travel from the built place, negative towards compression (the lower limit
// is the bottomed-out spring); the limits bound it.
class IWheelSuspension {
public:
    virtual ~IWheelSuspension() = default;
    virtual bool Alive() const = 0;
    virtual void SetLimits(float lower, float upper) = 0;
    virtual float Translation() const = 0;
    virtual void SetSpring(float frequency, float dampingRatio, float angleDegrees) = 0;
};
using SuspensionPtr = std::shared_ptr<IWheelSuspension>;

// The hinge that holds a wheel's hub; its connected anchor shows a bent hub.
class IHubHinge {
public:
    virtual ~IHubHinge() = default;
    virtual bool Alive() const = 0;
    virtual engine::Vector2 ConnectedAnchor() const = 0;
    virtual void SetConnectedAnchor(engine::Vector2 anchor) = 0;
};
using HubHingePtr = std::shared_ptr<IHubHinge>;

// The hinge of a swinging arm: its angle limits and its current angle, in degrees.
class ISwingArm {
public:
    virtual ~ISwingArm() = default;
    virtual bool Alive() const = 0;
    virtual void SetLimits(float lower, float upper) = 0;
    virtual float Angle() const = 0;
};
using SwingArmPtr = std::shared_ptr<ISwingArm>;

// A spring joint that pulls two bodies together: its frequency and damping ratio.
class ISpringPull {
public:
    virtual ~ISpringPull() = default;
    virtual bool Alive() const = 0;
    virtual void SetSpring(float frequency, float dampingRatio) = 0;
};
using SpringPullPtr = std::shared_ptr<ISpringPull>;

inline void IPartBody::AddRelativeForce(engine::Vector2 local) {
    const float a = Rotation() * 0.017453292f;
    const float c = std::cos(a), s = std::sin(a);
    AddForce(engine::Vector2{local.x * c - local.y * s, local.x * s + local.y * c});
}

}  // namespace Zelv::Physics

namespace Zelv::Physics {

// A motorised hinge (the pilot's rudder): speed in degrees per second, maximum torque kept.
class IHingeMotor {
public:
    virtual ~IHingeMotor() = default;
    virtual bool Alive() const = 0;
    virtual bool MotorOn() const = 0;
    virtual void SetMotorOn(bool on) = 0;
    virtual void SetMotorSpeed(float degreesPerSecond) = 0;
};
using HingeMotorPtr = std::shared_ptr<IHingeMotor>;

}  // namespace Zelv::Physics
