#pragma once
// Behaviour attached to a GameObject. Override the hooks you need; all are empty by default.
//
// Life of a component:
//   Awake       once, when added to an object that is active in the hierarchy (else when it first
//               becomes active), before OnEnable; scene and template objects are fully built and their
//               references resolved before any of their components wakes;
//   OnEnable    each time it becomes enabled and active in the hierarchy;
//   Start       once, before its first FixedUpdate or Update (added during Update: the next frame);
//   FixedUpdate / Update / LateUpdate  every fixed step / frame while enabled and active (see Loop.h);
//   OnDisable   each time it stops being enabled and active (also before destruction);
//   OnDestroy   once, when destroyed (only if it had woken).
// Life() is killed right after OnDestroy; Refs to it test absent from then on. Routines started on a
// component stop when it is disabled, deactivated or destroyed.
#include "engine/base/Lifetime.h"
#include "engine/kernel/Object.h"
#include "engine/kernel/Routine.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;
class Transform;
class ComponentType;
class Collider2D;
class Collision2D;
class Joint2D;

namespace detail {
struct RoutineState;
struct KernelAccess;
struct LoopPasses;
}  // namespace detail

class Component : public Object {
public:
    Component() = default;
    // A copy starts a fresh life: not attached, no routines, its own LifeToken.
    Component(const Component& other) : Object(other), _enabled(other._enabled) {}
    Component& operator=(const Component&) = delete;
    ~Component() override;

    // --- hooks
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool hasFocus) {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationQuit() {}
    virtual void OnTransformParentChanged() {}
    // Physics callbacks (sent by the physics module, after the physics step).
    virtual void OnCollisionEnter2D(const Collision2D& collision) {}
    virtual void OnCollisionStay2D(const Collision2D& collision) {}
    virtual void OnCollisionExit2D(const Collision2D& collision) {}
    virtual void OnTriggerEnter2D(Collider2D* other) {}
    virtual void OnTriggerStay2D(Collider2D* other) {}
    virtual void OnTriggerExit2D(Collider2D* other) {}
    virtual void OnJointBreak2D(Joint2D* joint) {}

    // --- the object it is on
    GameObject* GetGameObject() const { return _gameObject; }
    Transform* GetTransform() const;
    const std::string& Name() const;  // the object's name
    bool CompareTag(std::string_view tag) const;

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Enabled, and its object active in the hierarchy (the state in which it gets Update).
    bool IsActiveAndEnabled() const { return _live; }
    // Destroy() was called and the destruction is pending (end of frame).
    bool IsDestroying() const { return _destroying; }

    // Killed right after OnDestroy.
    LifeToken& Life() { return _life; }

    // The registered type (name, fields) of this component.
    const ComponentType& Type() const { return *_type; }

    // --- routines
    // Runs the routine at once up to its first wait. Fails (logs, empty handle) when the component is
    // not active and enabled.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // --- components on the same object (see GameObject)
    template <typename T> T* GetComponent() const;
    template <typename T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T> T* GetComponentInParent(bool includeInactive = false) const;
    template <typename T> std::vector<T*> GetComponents() const;

private:
    friend class GameObject;
    friend struct detail::KernelAccess;
    friend struct detail::RoutineState;
    friend struct detail::LoopPasses;

    GameObject* _gameObject = nullptr;
    const ComponentType* _type = nullptr;
    detail::RoutineState* _routines = nullptr;  // intrusive list of running routines
    int32_t _slot[4] = {-1, -1, -1, -1};        // positions in the loop's start/fixed/update/late lists
    bool _enabled = true;
    bool _awoken = false;
    bool _live = false;  // OnEnable was called without a matching OnDisable
    bool _started = false;
    bool _destroying = false;
    bool _destroyed = false;
    LifeToken _life;
};

}  // namespace engine
