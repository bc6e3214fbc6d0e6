#pragma once
// Objects of the scene tree: name, layer (0-31), tag, active flags, ordered children, one Transform
// and any number of components. Objects live in a scene (Scene.h): a parentless object goes to the
// active scene. Objects are owned by the kernel; keep Ref<GameObject> where a pointer may outlive one.
//
// Activation: an object is active in the hierarchy when it and every ancestor are active and its
// scene is loaded. Changing that runs, in hierarchy order (parent before children, components in
// the order added): Awake (first time) and OnEnable, or OnDisable.
#include "engine/kernel/Component.h"
#include "engine/kernel/ComponentType.h"
#include "engine/kernel/Math.h"
#include "engine/kernel/Object.h"
#include "engine/kernel/Transform.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Scene;
class Template;

class GameObject : public Object {
public:
    // A new active object under parent (nullptr: a root of the active scene).
    static GameObject* Create(std::string name, GameObject* parent = nullptr);

    // The first active object with that name, or that "Root/Child" path, in any loaded scene.
    static GameObject* Find(std::string_view nameOrPath);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    int Layer() const { return _layer; }
    void SetLayer(int layer);  // 0..31; anything else is refused and logged
    const std::string& Tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return _tag == tag; }

    void SetActive(bool active);
    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    bool IsDestroying() const { return _destroying; }

    Transform* GetTransform() { return &_transform; }
    const Transform* GetTransform() const { return &_transform; }
    Scene* GetScene() const { return _scene; }

    // --- hierarchy
    GameObject* Parent() const { return _parent; }
    const std::vector<GameObject*>& Children() const { return _children; }
    int ChildCount() const { return static_cast<int>(_children.size()); }
    GameObject* GetChild(int index) const;
    // nullptr: a root of its scene. Refused (logged) when parent is this object or below it.
    void SetParent(GameObject* parent, bool worldPositionStays = true);
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    // A descendant by "Child/Grandchild" path, inactive ones too; nullptr when missing.
    GameObject* FindChild(std::string_view path) const;
    // "Root/Child/This".
    std::string Path() const;

    // --- components
    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        T* c = new T(std::forward<Args>(args)...);
        Attach(c, detail::MutableTypeOf<T>());
        return c;
    }
    // By registered type name; nullptr (logged) when unknown or not default-constructible.
    Component* AddComponent(std::string_view typeName);
    const std::vector<Component*>& Components() const { return _components; }

    template <typename T>
    T* GetComponent() const {
        for (Component* c : _components)
            if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (Component* c : _components)
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        return out;
    }
    // This object first, then its descendants in hierarchy order (inactive ones only when asked).
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !_activeInHierarchy) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (GameObject* child : _children)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    // This object first, then its ancestors.
    template <typename T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const GameObject* o = this; o; o = o->_parent)
            if (includeInactive || o->_activeInHierarchy)
                if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }

    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject() override;

private:
    friend struct detail::KernelAccess;
    friend class Transform;
    explicit GameObject(std::string name);
    void Attach(Component* c, ComponentType& type);
    template <typename T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !_activeInHierarchy) return;
        for (Component* c : _components)
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        for (GameObject* child : _children) child->CollectInChildren(out, includeInactive);
    }

    std::string _name;
    std::string _tag = "Untagged";
    int _layer = 0;
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    bool _destroying = false;
    bool _destroyQueued = false;
    bool _tearingDown = false;
    Scene* _scene = nullptr;  // nullptr: detached (template storage, being built)
    GameObject* _parent = nullptr;
    std::vector<GameObject*> _children;
    std::vector<Component*> _components;
    Transform _transform{this};
};

// Destroys at the end of the frame (after the delay, in scaled seconds, when one is given):
// OnDisable, then OnDestroy, for the object, its components and all its children.
void Destroy(GameObject* object, double delaySeconds = 0);
void Destroy(Component* component, double delaySeconds = 0);
// Destroys now (scene unloads, tests). Not for an object whose hooks are running.
void DestroyImmediate(GameObject* object);
void DestroyImmediate(Component* component);

// Moves a root object (and its children) into the persistent scene kept across single scene loads.
void DontDestroyOnLoad(GameObject* root);

// A copy of original with its children and components (declared fields copied; references into the
// copied tree point to the copies). The copy is named "<name>(Clone)" and keeps original's local
// placement under parent (nullptr: a root of the active scene, at original's world placement);
// worldPositionStays keeps original's world placement instead.
GameObject* Instantiate(const GameObject* original, GameObject* parent = nullptr, bool worldPositionStays = false);
GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                        GameObject* parent = nullptr);
// A copy of a template's object tree (Template.h), with the same rules.
GameObject* Instantiate(const Template* original, GameObject* parent = nullptr, bool worldPositionStays = false);
GameObject* Instantiate(const Template* original, const Vector3& position, const Quaternion& rotation,
                        GameObject* parent = nullptr);
// Copies the component's object and returns the matching component of the copy.
template <typename T>
T* Instantiate(const T* original, GameObject* parent = nullptr, bool worldPositionStays = false);

namespace detail {
// Every object of every loaded scene: the persistent scene first, then the others in load order,
// each in hierarchy order.
std::vector<GameObject*> AllObjectsInOrder(bool includeInactive);
Component* CorrespondingComponent(const Component* original, GameObject* copy);
}  // namespace detail

// Components of type T on active objects of every loaded scene, in a stable order (the persistent
// scene, then scenes in load order, each in hierarchy order).
template <typename T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    for (GameObject* o : detail::AllObjectsInOrder(includeInactive))
        for (Component* c : o->Components())
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
}
template <typename T>
T* FindObjectOfType(bool includeInactive = false) {
    for (GameObject* o : detail::AllObjectsInOrder(includeInactive))
        if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
}

template <typename T>
T* Instantiate(const T* original, GameObject* parent, bool worldPositionStays) {
    if (!original) return nullptr;
    GameObject* copy = Instantiate(original->GetGameObject(), parent, worldPositionStays);
    return copy ? static_cast<T*>(detail::CorrespondingComponent(original, copy)) : nullptr;
}

// Layer names (the game sets them at start-up; 0 is "Default").
struct Layers {
    static void SetName(int layer, std::string name);
    static const std::string& Name(int layer);  // "" when unnamed
    static int NameToLayer(std::string_view name);  // -1 when unknown
    static uint32_t Mask(std::initializer_list<std::string_view> names);
};

// --- Component helpers that need GameObject
inline Transform* Component::GetTransform() const { return _gameObject ? _gameObject->GetTransform() : nullptr; }
template <typename T> T* Component::GetComponent() const { return _gameObject->GetComponent<T>(); }
template <typename T> T* Component::GetComponentInChildren(bool i) const { return _gameObject->GetComponentInChildren<T>(i); }
template <typename T> T* Component::GetComponentInParent(bool i) const { return _gameObject->GetComponentInParent<T>(i); }
template <typename T> std::vector<T*> Component::GetComponents() const { return _gameObject->GetComponents<T>(); }

}  // namespace engine
