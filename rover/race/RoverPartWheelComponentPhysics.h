#pragma once
// One wheel body of a wheel part: its rotation as RPM and back, its speeds as whole numbers, its
// grip, and what it touches: whether, where and on which kind of ground, published once a physics
// step. Angular velocities are in degrees per second; RPM is angular velocity / -6, so a wheel
// rolling forward has positive RPM.
#include "core/toolkit/HandlerList.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/reactive/ReactiveProperty.h"
#include "rover/race/PartPhysics.h"

#include <memory>
#include <string>
#include <vector>

namespace Zelv::Physics {

// A ground's physics material (the surfaces of each biome are content).
using SurfaceMaterialPtr = engine::PhysicsMaterialPtr;

// One contact of a wheel body, as the physics layer reports it.
struct WheelContact {
    engine::GameObject* other = nullptr;
    int otherLayer = 0;
    SurfaceMaterialPtr otherMaterial;
    engine::Vector2 point{0, 0};
    engine::Vector2 normal{0, 0};
    engine::Vector2 relativeVelocity{0, 0};
};

class RoverPartWheelComponentPhysics : public engine::Component {
public:
    enum class GroundSurface { Normal = 0, Swamp = 1, Fender = 2, Dirt = 3, Grass = 4, Dust = 5 };
    static constexpr float RPMToAngVel = 6;

    BodyPtr WheelRigidbody;
    ColliderPtr WheelCollider;  // the circle; its radius scales the motor
    bool Driven = false;

    engine::rx::ReactiveProperty<GroundSurface> CollisionSurface{GroundSurface::Normal};
    engine::rx::ReactiveProperty<SurfaceMaterialPtr> CollisionSurfacePhysicsMaterial{nullptr};
    bool HasCollision = false;
    engine::Vector3 CollisionPoint{0, 0, 0};
    engine::Vector3 CollisionNormal{0, 0, 0};

    // Contacts of this body's collider, for the wheel behaviour (a start, and every step it stays).
    CoreToolkit::HandlerList<const WheelContact&> ContactStarted;
    CoreToolkit::HandlerList<const WheelContact&> ContactStayed;
    CoreToolkit::HandlerList<> ContactEnded;
    // Every trigger the collider enters or leaves, whatever its layer.
    CoreToolkit::HandlerList<engine::GameObject*> TriggerEntered;
    CoreToolkit::HandlerList<engine::GameObject*> TriggerExited;

    static GroundSurface GetSurfaceByLayer(int layer);

    float RealRPM() const;
    void SetRealRPM(float rpm);
    // Whole numbers, halves to even (0.01745 rad per degree, as the speedometer has it).
    float RadianAngularVelocity() const;
    float CenterVelocity() const;
    float Friction() const;
    // The body's grip: a material whose friction is value / 5.
    void SetFriction(float value);
    float Radius() const { return WheelCollider && WheelCollider->Alive() ? WheelCollider->Radius() : 0.f; }
    // z rotation of the body in [0, 360).
    float RootRotation() const;
    const std::vector<engine::Ref<engine::GameObject>>& SurfaceTriggersList() const { return _surfaceTriggers; }

    // The physics layer's notifications.
    void OnContactStart(const WheelContact& contact);
    void OnContactStay(const WheelContact& contact);
    void OnContactEnd();
    void OnSurfaceTriggerEnter(engine::GameObject* trigger, SurfaceMaterialPtr material);
    void OnSurfaceTriggerExit(engine::GameObject* trigger);

protected:
    void Awake() override;
    void FixedUpdate() override;

private:
    void TakeContact(const WheelContact& contact);
    void TakeLastTrigger();

    struct TriggerInfo {
        GroundSurface surface;
        SurfaceMaterialPtr material;
    };
    std::vector<engine::Ref<engine::GameObject>> _surfaceTriggers;
    std::vector<TriggerInfo> _triggerInfo;  // parallel to _surfaceTriggers
    GroundSurface _triggerSurface = GroundSurface::Normal;
    SurfaceMaterialPtr _triggerSurfacePhysicMaterial;
    GroundSurface _hardSurface = GroundSurface::Normal;
    SurfaceMaterialPtr _hardSurfacePhysicMaterial;
};

}  // namespace Zelv::Physics
