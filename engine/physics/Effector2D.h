#pragma once
// Effectors push the bodies whose colliders are inside the effector's area: the trigger colliders
// on the effector's object that are marked UsedByEffector. They act after every step (the pushes
// land in the next one) on dynamic bodies whose colliders' layers are in the collider mask.
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Math.h"

#include <cstdint>
#include <vector>

namespace engine {

class Collider2D;
namespace detail {
struct EffectorAccess;
}

class Effector2D : public Component {
public:
    bool UseColliderMask() const { return _useColliderMask; }
    void SetUseColliderMask(bool on) { _useColliderMask = on; }
    uint32_t ColliderMask() const { return _colliderMask; }
    void SetColliderMask(uint32_t mask) { _colliderMask = mask; }
    static void DeclareFields(Fields<Effector2D>& f);

    void OnEnable() override;
    void OnDisable() override;

protected:
    friend struct detail::EffectorAccess;
    // Called after each step with the effector's area colliders and the colliders inside them.
    virtual void Apply(const std::vector<Collider2D*>& area, float dt) = 0;
    bool Accepts(const Collider2D* c) const;

private:
    bool _useColliderMask = true;
    uint32_t _colliderMask = 0xFFFFFFFFu;
};

// A fluid: everything below the surface level (world y) floats by the density given, is slowed by
// the drags and carried by the flow (angle in degrees, magnitude in N per m^2 submerged).
class BuoyancyEffector2D : public Effector2D {
public:
    float SurfaceLevel() const { return _surfaceLevel; }
    void SetSurfaceLevel(float y) { _surfaceLevel = y; }
    float Density() const { return _density; }
    void SetDensity(float d) { _density = d; }
    float LinearDrag() const { return _linearDrag; }
    void SetLinearDrag(float d) { _linearDrag = d; }
    float AngularDrag() const { return _angularDrag; }
    void SetAngularDrag(float d) { _angularDrag = d; }
    float FlowAngle() const { return _flowAngle; }
    void SetFlowAngle(float a) { _flowAngle = a; }
    float FlowMagnitude() const { return _flowMagnitude; }
    void SetFlowMagnitude(float m) { _flowMagnitude = m; }
    static void DeclareFields(Fields<BuoyancyEffector2D>& f);

protected:
    void Apply(const std::vector<Collider2D*>& area, float dt) override;

private:
    float _surfaceLevel = 0;
    float _density = 2;
    float _linearDrag = 1;
    float _angularDrag = 0.1f;
    float _flowAngle = 0;
    float _flowMagnitude = 0;
};

// A constant push (angle in degrees, in world space or the object's local space), with a random
// variation of the magnitude and drag for the bodies inside.
class AreaEffector2D : public Effector2D {
public:
    float ForceAngle() const { return _forceAngle; }
    void SetForceAngle(float a) { _forceAngle = a; }
    float ForceMagnitude() const { return _forceMagnitude; }
    void SetForceMagnitude(float m) { _forceMagnitude = m; }
    float ForceVariation() const { return _forceVariation; }
    void SetForceVariation(float v) { _forceVariation = v; }
    bool UseGlobalAngle() const { return _useGlobalAngle; }
    void SetUseGlobalAngle(bool on) { _useGlobalAngle = on; }
    float Drag() const { return _drag; }
    void SetDrag(float d) { _drag = d; }
    float AngularDrag() const { return _angularDrag; }
    void SetAngularDrag(float d) { _angularDrag = d; }
    static void DeclareFields(Fields<AreaEffector2D>& f);

protected:
    void Apply(const std::vector<Collider2D*>& area, float dt) override;

private:
    float _forceAngle = 0;
    float _forceMagnitude = 0;
    float _forceVariation = 0;
    bool _useGlobalAngle = false;
    float _drag = 0;
    float _angularDrag = 0;
    uint32_t _seed = 1;
};

}  // namespace engine
