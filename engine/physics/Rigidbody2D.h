#pragma once
// A rigid body on its object: the colliders on the object and on children without a body of their
// own become its shapes. The body and the transform stay in step both ways: code that moves the
// transform moves the body at the next step (or SyncTransforms); after each step the body writes
// its pose back (nested bodies after their parents).
//
// Mass: automatic from the colliders' densities and areas, unless set (SetMass, SetCenterOfMass,
// SetInertia). A set value survives everything that makes Box2D recompute the mass (type change,
// freezing rotation, adding or removing colliders). A set mass without a set inertia scales the
// automatic inertia by the mass ratio.
//
// Units: velocity m/s, angular velocity degrees/s, rotation degrees, force N, torque N m.
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Math.h"
#include "engine/physics/PhysicsTypes.h"

#include <cstdint>
#include <vector>

class b2Body;

namespace engine {

class Collider2D;
class Joint2D;
namespace detail {
struct PhysicsAccess;
}

#define ROVER_RIGIDBODY_TYPE_2D(X) X(Dynamic, 0) X(Kinematic, 1) X(Static, 2)
ROVER_NAMED_ENUM(RigidbodyType2D, int, ROVER_RIGIDBODY_TYPE_2D)

#define ROVER_FORCE_MODE_2D(X) X(Force, 0) X(Impulse, 1)
ROVER_NAMED_ENUM(ForceMode2D, int, ROVER_FORCE_MODE_2D)

#define ROVER_SLEEP_MODE_2D(X) X(NeverSleep, 0) X(StartAwake, 1) X(StartAsleep, 2)
ROVER_NAMED_ENUM(RigidbodySleepMode2D, int, ROVER_SLEEP_MODE_2D)

// Bit flags (content gives the number).
enum RigidbodyConstraints2D : uint32_t {
    kConstraintsNone = 0,
    kFreezePositionX = 1,
    kFreezePositionY = 2,
    kFreezeRotation = 4,
    kFreezePosition = 3,
    kFreezeAll = 7,
};

class Rigidbody2D : public Component {
public:
    Rigidbody2D() = default;
    Rigidbody2D(const Rigidbody2D& o);
    ~Rigidbody2D() override;

    // --- kind
    RigidbodyType2D BodyType() const { return _bodyType; }
    void SetBodyType(RigidbodyType2D type);
    bool IsDynamic() const { return _bodyType == RigidbodyType2D::Dynamic; }
    bool IsKinematic() const { return _bodyType == RigidbodyType2D::Kinematic; }
    // Off: the body and its colliders leave the world (no contacts, no queries); the pose is
    // taken from the transform again when it comes back.
    bool Simulated() const { return _simulated; }
    void SetSimulated(bool simulated);

    // --- mass
    float Mass() const;
    void SetMass(float mass);  // > 0; sets UseAutoMass off
    bool UseAutoMass() const { return _useAutoMass; }
    void SetUseAutoMass(bool automatic);
    Vector2 CenterOfMass() const;       // local to the body
    void SetCenterOfMass(Vector2 local);
    void ResetCenterOfMass();
    Vector2 WorldCenterOfMass() const;  // from the shapes for kinematic and static bodies too
    float Inertia() const;              // about the centre of mass, kg m^2
    void SetInertia(float inertia);
    void ResetInertia();

    // --- motion settings
    float GravityScale() const { return _gravityScale; }
    void SetGravityScale(float scale);
    float Drag() const { return _drag; }  // linear damping
    void SetDrag(float drag);
    float AngularDrag() const { return _angularDrag; }
    void SetAngularDrag(float drag);
    uint32_t Constraints() const { return _constraints; }
    void SetConstraints(uint32_t constraints);
    bool FreezeRotation() const { return (_constraints & kFreezeRotation) != 0; }
    void SetFreezeRotation(bool freeze);
    RigidbodySleepMode2D SleepMode() const { return _sleepMode; }
    void SetSleepMode(RigidbodySleepMode2D mode);
    bool IsAwake() const;
    void WakeUp();
    void Sleep();
    // Continuous collision against other dynamic bodies (fast small bodies).
    bool Continuous() const { return _continuous; }
    void SetContinuous(bool on);
    // The material of its colliders that have none of their own.
    const PhysicsMaterialPtr& SharedMaterial() const { return _material; }
    void SetSharedMaterial(PhysicsMaterialPtr material);

    // --- state
    Vector2 Position() const;   // the body's origin (its object's position)
    float Rotation() const;     // degrees
    // Teleport (no sweep); the transform follows at once.
    void SetPosition(Vector2 position);
    void SetRotation(float degrees);
    Vector2 Velocity() const;
    void SetVelocity(Vector2 v);
    float AngularVelocity() const;  // degrees per second, counter-clockwise positive
    void SetAngularVelocity(float degreesPerSecond);
    // Reaches the position (rotation) at the end of the next step by a velocity held for that
    // step; the earlier velocity comes back after it (zero for kinematic bodies).
    void MovePosition(Vector2 position);
    void MoveRotation(float degrees);

    // --- forces (Force: over the next step; Impulse: at once)
    void AddForce(Vector2 force, ForceMode2D mode = ForceMode2D::Force);
    void AddRelativeForce(Vector2 localForce, ForceMode2D mode = ForceMode2D::Force);
    void AddForceAtPosition(Vector2 force, Vector2 worldPoint, ForceMode2D mode = ForceMode2D::Force);
    void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);

    // --- frames
    Vector2 GetPoint(Vector2 worldPoint) const;          // world -> body
    Vector2 GetRelativePoint(Vector2 localPoint) const;  // body -> world
    Vector2 GetVector(Vector2 worldVector) const;
    Vector2 GetRelativeVector(Vector2 localVector) const;
    Vector2 GetPointVelocity(Vector2 worldPoint) const;

    // Colliders whose shapes this body carries.
    const std::vector<Collider2D*>& AttachedColliders() const { return _colliders; }
    // Joints on either end (this body's joints and those connected to it).
    std::vector<Joint2D*> AttachedJoints() const;

    // The Box2D body while it exists (benchmarks, diagnostics).
    b2Body* NativeBody() const { return _body; }

    static void DeclareFields(Fields<Rigidbody2D>& f);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnTransformParentChanged() override;

private:
    friend struct detail::PhysicsAccess;
    void CreateBody();
    void DestroyBody();
    void ApplyMass();
    void ApplySettings();

    RigidbodyType2D _bodyType = RigidbodyType2D::Dynamic;
    bool _simulated = true;
    bool _useAutoMass = true;
    float _mass = 1.f;
    bool _customCenter = false;
    Vector2 _centerOfMass;
    bool _customInertia = false;
    float _inertia = 0.f;
    float _gravityScale = 1.f;
    float _drag = 0.f;
    float _angularDrag = 0.05f;
    uint32_t _constraints = kConstraintsNone;
    RigidbodySleepMode2D _sleepMode = RigidbodySleepMode2D::StartAwake;
    bool _continuous = false;
    PhysicsMaterialPtr _material;

    b2Body* _body = nullptr;
    std::vector<Collider2D*> _colliders;
    int _depth = 0;             // hierarchy depth, for write-back order
    Vector2 _frozenPosition;    // kept for frozen axes
    bool _moving = false;       // a MovePosition/MoveRotation is pending
    bool _movePosition = false, _moveRotation = false;
    Vector2 _moveTarget;
    float _moveAngle = 0;
    Vector2 _savedVelocity;
    float _savedAngular = 0;
    int _index = -1;            // in the world's body list
};

}  // namespace engine
