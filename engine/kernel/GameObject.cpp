/*
 * Creates, copies, reparents, activates and destroys game objects and their components, and runs
 * the component hooks as their state changes. Changes to the tree end in UpdateActivation, which
 * sets the active flags of a subtree and then passes its components to Refresh, where Awake,
 * OnEnable and OnDisable are decided. Destroy only queues a reference in the shared KernelState;
 * ProcessDestroys later hands due entries to DestroyNow, which runs the last hooks before memory
 * is freed. References go through a block per object that is emptied before the object dies.
 * Component types are found by name in one registry.
 */
#include "engine/kernel/GameObject.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/KernelInternal.h"
#include "engine/kernel/Scene.h"

#include <cxxabi.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <memory>

namespace engine {

// ---------------------------------------------------------------- Object

namespace {
int64_t g_nextInstanceId = 1;
}

Object::Object() : _instanceId(g_nextInstanceId++) {}
// A copy is a separate object: it gets its own id and starts without a reference block, so
// references to the source never resolve to the copy.
Object::Object(const Object&) : _instanceId(g_nextInstanceId++) {}
Object::~Object() { ClearRefs(); }

// The block is made on first demand, so an object that nobody refers to costs no extra allocation.
detail::RefBlock* Object::Block() {
    if (!_block) _block = new detail::RefBlock{this, 0};
    return _block;
}

void RefBase::FreeBlock(detail::RefBlock* b) { delete b; }

// Emptying the target makes outstanding references see the object as gone. The block outlives the
// object while refs is above zero. A second call does nothing, which matters because the
// destructor calls this again after DeleteComponent or DeleteTree has done so.
void Object::ClearRefs() {
    if (!_block) return;
    _block->target = nullptr;
    if (_block->refs == 0) delete _block;
    _block = nullptr;
}

// ---------------------------------------------------------------- component types

namespace {
// A function-local static is built on first use, so registration also works during static
// initialization. The transparent comparator lets find take a string_view without building a
// string.
std::map<std::string, ComponentType*, std::less<>>& Registry() {
    static std::map<std::string, ComponentType*, std::less<>> registry;
    return registry;
}
}  // namespace

const FieldBase* ComponentType::FindField(std::string_view name) const {
    for (const FieldBase* f : _fields)
        if (f->Name() == name) return f;
    return nullptr;
}

const ComponentType* ComponentType::Find(std::string_view name) {
    auto& r = Registry();
    auto it = r.find(name);
    return it == r.end() ? nullptr : it->second;
}

std::vector<const ComponentType*> ComponentType::AllRegistered() {
    std::vector<const ComponentType*> out;
    for (auto& [name, type] : Registry()) out.push_back(type);
    return out;
}

// Refuses a name held by another type, and a second name for a type that already has one.
// Repeating the same name for the same type succeeds and rewrites the same entry. The registry
// stores the bare pointer, so the type must stay alive as long as it can be looked up.
bool ComponentType::RegisterName(std::string name) {
    auto& r = Registry();
    auto it = r.find(name);
    if (it != r.end() && it->second != this) {
        log::Errorf("ComponentType.Register: the name \"{}\" is already used by another type", name);
        return false;
    }
    if (_registered && _name != name) {
        log::Errorf("ComponentType.Register: \"{}\" is already registered as \"{}\"", name, _name);
        return false;
    }
    _name = std::move(name);
    _registered = true;
    r[_name] = this;
    return true;
}

namespace detail {

std::string DemangledName(const std::type_info& info) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter. On failure
    // the raw type name is returned.
    std::unique_ptr<char, void (*)(void*)> p(abi::__cxa_demangle(info.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && p ? std::string(p.get()) : std::string(info.name());
}

// Returns true only when this call did the registering. A repeat under the same name gives false
// without a log entry, while RegisterName itself would return true.
bool BeginRegistration(ComponentType& type, const std::string& name) {
    if (type.Registered()) {
        if (type.Name() != name)
            log::Errorf("ComponentType.Register: \"{}\" is already registered as \"{}\"", name, type.Name());
        return false;
    }
    return type.RegisterName(name);
}

// ---------------------------------------------------------------- kernel state

KernelState& Kernel() {
    static KernelState state;
    return state;
}

void LogHookException(const Component* c, const char* hook, const char* what) {
    const GameObject* go = c ? c->GetGameObject() : nullptr;
    log::Errorf("{}.{}: {} (object \"{}\")", c ? c->Type().Name() : std::string("Component"), hook, what,
                go ? go->Path() : std::string());
}

// ---------------------------------------------------------------- component state

void KernelAccess::Join(Component* c) {
    // Each _slot entry holds the component's index in the matching kernel list, or a negative
    // value when it is not in that list, so joining twice adds nothing. A component that has not
    // started goes into the start list alone; it needs another Join once _started is set to reach
    // the update lists.
    auto& k = Kernel();
    auto add = [&](int list) {
        if (c->_slot[list] >= 0) return;
        c->_slot[list] = static_cast<int32_t>(k.lists[list].size());
        k.lists[list].push_back(c);
    };
    if (!c->_started) {
        add(kStartList);
        return;
    }
    uint8_t hooks = c->_type->Hooks();
    if (hooks & kHookFixedUpdate) add(kFixedList);
    if (hooks & kHookUpdate) add(kUpdateList);
    if (hooks & kHookLateUpdate) add(kLateList);
}

void KernelAccess::Leave(Component* c) {
    auto& k = Kernel();
    for (int list = 0; list < kListCount; ++list) {
        int32_t& slot = c->_slot[list];
        if (slot < 0) continue;
        // The entry is nulled rather than erased because other components store their own indices.
        // With five entries, leaving slot 2 keeps the components at 3 and 4 valid. Code that walks
        // these lists must therefore skip nulls.
        k.lists[list][static_cast<size_t>(slot)] = nullptr;
        k.listDirty[list] = true;
        slot = -1;
    }
}

// Brings one component in line with its object's state; a call that finds nothing changed runs no
// hook. Awake runs once, the first time the object is active, even if the component itself is
// disabled. OnEnable and OnDisable run only when _live flips.
void KernelAccess::Refresh(Component* c) {
    GameObject* go = c->_gameObject;
    if (go && go->_activeInHierarchy && !c->_awoken && !c->_destroyed) {
        // Set before the hook, so that a Refresh triggered from inside Awake, for example by
        // SetEnabled, does not call Awake again.
        c->_awoken = true;
        Guarded(c, "Awake", [&] { c->Awake(); });
    }
    // Worked out after Awake, because that hook may have disabled the component or deactivated its
    // object.
    bool want = go && c->_enabled && go->_activeInHierarchy && c->_awoken && !c->_destroyed;
    if (want && !c->_live) {
        c->_live = true;
        // Joining comes before OnEnable: if the hook disables the component again, the nested
        // Refresh finds its list entries and removes them.
        Join(c);
        Guarded(c, "OnEnable", [&] { c->OnEnable(); });
    } else if (!want && c->_live) {
        c->_live = false;
        Leave(c);
        StopRoutinesOf(c);
        Guarded(c, "OnDisable", [&] { c->OnDisable(); });
    }
}

// References are emptied before the life is killed, so kill callbacks already see the component as
// absent. The memory goes last.
void KernelAccess::DeleteComponent(Component* c) {
    StopRoutinesOf(c);
    Leave(c);
    c->ClearRefs();
    c->_life.Kill();
    delete c;
}

void KernelAccess::DestroyNow(Component* c) {
    // Setting _destroyed first makes Refresh take the disable path and makes a nested call from a
    // hook return here. The component stays in its object's list until both hooks have run.
    // OnDestroy is skipped if Awake never ran.
    if (c->_destroyed) return;
    c->_destroying = true;
    c->_destroyed = true;
    Refresh(c);  // OnDisable when it was enabled
    if (c->_awoken) Guarded(c, "OnDestroy", [&] { c->OnDestroy(); });
    if (GameObject* go = c->_gameObject) {
        auto& v = go->_components;
        v.erase(std::remove(v.begin(), v.end(), c), v.end());
    }
    DeleteComponent(c);
}

// Unlike Attach, this never calls Refresh, so no hook runs here even if the object is active.
void KernelAccess::AttachDetached(Component* c, GameObject* go, const ComponentType& type) {
    c->_gameObject = go;
    c->_type = &type;
    go->_components.push_back(c);
}

// ---------------------------------------------------------------- objects

GameObject* KernelAccess::NewDetached(std::string name, GameObject* parent) {
    // Links the object but leaves activation alone, unlike GameObject::Create. Without a parent it
    // belongs to no scene and no root list.
    auto* go = new GameObject(std::move(name));
    if (parent) {
        go->_parent = parent;
        go->_scene = parent->_scene;
        parent->_children.push_back(go);
    }
    return go;
}

namespace {
bool ShouldBeActive(const GameObject* o, const GameObject* parent, const Scene* scene, bool activeSelf, bool tearingDown) {
    if (!activeSelf || tearingDown) return false;
    // The parent's flag already accounts for everything above it, so one level is enough. This
    // requires parents to be updated before their children.
    if (parent) return parent->ActiveInHierarchy();
    return scene && scene->IsLoaded();
}
}  // namespace

void KernelAccess::UpdateActivation(GameObject* go) {
    // First every flag of the subtree, then the hooks in hierarchy order: a hook sees a consistent tree.
    std::vector<RefBase> changed;
    auto collect = [&](auto& self, GameObject* o) -> void {
        bool want = ShouldBeActive(o, o->_parent, o->_scene, o->_activeSelf, o->_tearingDown);
        // Children depend on this object only through its flag, so an unchanged flag ends the
        // descent. Switching on a parent therefore stops at a child whose own _activeSelf is
        // false.
        if (want == o->_activeInHierarchy) return;
        o->_activeInHierarchy = want;
        changed.emplace_back(o);
        for (GameObject* child : o->_children) self(self, child);
    };
    collect(collect, go);
    // References are held instead of pointers because a hook may destroy an object further down
    // the list; its entry then yields null.
    for (auto& ref : changed) {
        auto* o = static_cast<GameObject*>(ref.GetObject());
        if (!o) continue;
        // Indexed, with the size read again each time, because a hook may add components and
        // reallocate the vector.
        for (size_t i = 0; i < o->_components.size(); ++i) Refresh(o->_components[i]);
    }
}

// An object sits either in its parent's children or in its scene's roots, never in both. _scene is
// left set, which lets SetParent put the object back as a root of the same scene.
void KernelAccess::RemoveFromContainer(GameObject* go) {
    if (GameObject* p = go->_parent) {
        auto& v = p->_children;
        v.erase(std::remove(v.begin(), v.end(), go), v.end());
        go->_parent = nullptr;
    } else if (Scene* s = go->_scene) {
        auto& v = s->_roots;
        v.erase(std::remove(v.begin(), v.end(), go), v.end());
    }
}

void KernelAccess::SetSceneRecursive(GameObject* go, Scene* scene) {
    go->_scene = scene;
    for (GameObject* c : go->_children) SetSceneRecursive(c, scene);
}

void KernelAccess::AddRoot(GameObject* go, Scene* scene, int index) {
    go->_parent = nullptr;
    auto& roots = scene->_roots;
    // A negative or too large index appends. The scene must not be null.
    if (index < 0 || index >= static_cast<int>(roots.size()))
        roots.push_back(go);
    else
        roots.insert(roots.begin() + index, go);
    SetSceneRecursive(go, scene);
}

void KernelAccess::DeleteTree(GameObject* go) {
    // Handles first (refs absent, lives ended) for the whole tree, then the memory: a kill callback
    // may still look at other objects of the tree.
    auto release = [](auto& self, GameObject* o) -> void {
        for (Component* c : o->_components) {
            StopRoutinesOf(c);
            Leave(c);
            c->ClearRefs();
            c->_life.Kill();
        }
        o->ClearRefs();
        for (size_t i = 0; i < o->_children.size(); ++i) self(self, o->_children[i]);
    };
    // Frees children before their parent. The root must already be out of its container, since
    // nothing here unlinks it.
    auto freeTree = [](auto& self, GameObject* o) -> void {
        for (size_t i = 0; i < o->_children.size(); ++i) self(self, o->_children[i]);
        for (Component* c : o->_components) {
            StopRoutinesOf(c);
            Leave(c);
            delete c;
        }
        o->_components.clear();
        o->_children.clear();
        delete o;
    };
    release(release, go);
    freeTree(freeTree, go);
}

// Marking the whole tree first makes every object in it count as inactive and turns nested destroy
// calls on these objects into no-ops. OnDisable then runs across the tree, followed by OnDestroy,
// parents first. Only afterwards is the tree unlinked and freed, so hooks can still reach parents
// and children.
void KernelAccess::DestroyNow(GameObject* go) {
    if (go->_tearingDown) return;
    auto mark = [](auto& self, GameObject* o) -> void {
        o->_tearingDown = true;
        o->_destroying = true;
        for (GameObject* c : o->_children) self(self, c);
    };
    mark(mark, go);
    UpdateActivation(go);  // OnDisable, parents first
    auto onDestroy = [](auto& self, GameObject* o) -> void {
        for (size_t i = 0; i < o->_components.size(); ++i) {
            Component* c = o->_components[i];
            if (c->_destroyed) continue;
            // Set before the hook, so destroying the same component from its own OnDestroy returns
            // early.
            c->_destroyed = true;
            if (c->_awoken) Guarded(c, "OnDestroy", [&] { c->OnDestroy(); });
        }
        for (size_t i = 0; i < o->_children.size(); ++i) self(self, o->_children[i]);
    };
    onDestroy(onDestroy, go);
    RemoveFromContainer(go);
    DeleteTree(go);
}

void KernelAccess::CopyLocal(Transform& dst, const Transform& src) {
    dst._localPosition = src._localPosition;
    dst._localRotation = src._localRotation;
    dst._localScale = src._localScale;
    dst._dirty = true;
    dst._hasChanged = true;
}

// Copies structure and base state without running a hook. The new root has no parent or scene,
// even if the source has both. The map links each source object and component to its copy, and
// pairs lists the components whose fields are still to be copied; that must wait for the full map,
// because a field may refer to something cloned later.
GameObject* KernelAccess::CloneTree(const GameObject* src, std::unordered_map<const Object*, Object*>& map,
                                    std::vector<std::pair<const Component*, Component*>>& pairs) {
    auto* go = new GameObject(src->_name);
    go->_tag = src->_tag;
    go->_layer = src->_layer;
    go->_activeSelf = src->_activeSelf;
    CopyLocal(go->_transform, src->_transform);
    map.emplace(src, go);
    go->_components.reserve(src->_components.size());
    for (Component* c : src->_components) {
        // Components skipped here or for lack of a default constructor shift the indices of those
        // after them, which is why CorrespondingComponent cannot rely on the index alone.
        if (c->_destroyed) continue;
        Component* n = c->_type->Create();
        if (!n) {
            log::Warningf("Object.Instantiate: {} on \"{}\" has no default constructor and is not copied", c->_type->Name(),
                          src->Path());
            continue;
        }
        // Written directly, as SetEnabled would call Refresh once the object is set and could run
        // hooks before the fields are copied.
        n->_enabled = c->_enabled;
        n->_gameObject = go;
        n->_type = c->_type;
        go->_components.push_back(n);
        map.emplace(c, n);
        pairs.emplace_back(c, n);
    }
    go->_children.reserve(src->_children.size());
    for (GameObject* child : src->_children) {
        GameObject* cc = CloneTree(child, map, pairs);
        cc->_parent = go;
        go->_children.push_back(cc);
    }
    return go;
}

// Places a detached tree but does not activate it. The caller sets the transform first and then
// calls UpdateActivation, so that Awake sees the final position.
void KernelAccess::Insert(GameObject* root, GameObject* parent) {
    if (parent) {
        root->_parent = parent;
        parent->_children.push_back(root);
        SetSceneRecursive(root, parent->_scene);
    } else {
        AddRoot(root, SceneManager::GetActiveScene());
    }
    root->_transform.Changed();
}

void KernelAccess::SetWorld(Transform& t, const Vector3& pos, const Quaternion& rot, const Vector3& lossyScale) {
    Transform* parent = t.Parent();
    Vector3 ps = parent ? parent->LossyScale() : Vector3::One();
    // A world scale of 6 under a parent scale of 2 gives a local 3. Where the parent's axis is 0
    // the value is kept as it is, which avoids a division by zero.
    auto div = [](float a, float b) { return b != 0 ? a / b : a; };
    t._localScale = {div(lossyScale.x, ps.x), div(lossyScale.y, ps.y), div(lossyScale.z, ps.z)};
    t.SetPositionAndRotation(pos, rot);
}

// A delayed request stores its due time, so a delay of 2.5 at time 10 is due at 12.5, and leaves
// the object unmarked; it can still be destroyed sooner. A delay of zero or less is queued once
// with due -1, which ProcessDestroys takes at its next pass.
void KernelAccess::QueueDestroy(GameObject* object, double delaySeconds) {
    if (!object || object->_tearingDown) return;
    auto& k = Kernel();
    if (delaySeconds > 0) {
        k.destroys.push_back({RefBase(object), Time::time + delaySeconds});
        return;
    }
    if (object->_destroyQueued) return;
    object->_destroyQueued = true;
    object->_destroying = true;
    k.destroys.push_back({RefBase(object), -1});
}

void KernelAccess::QueueDestroy(Component* component, double delaySeconds) {
    if (!component || component->_destroyed) return;
    auto& k = Kernel();
    if (delaySeconds > 0) {
        k.destroys.push_back({RefBase(component), Time::time + delaySeconds});
        return;
    }
    // Here _destroying itself guards against queuing twice; components have no separate queued
    // flag in this path.
    if (component->_destroying) return;
    component->_destroying = true;
    k.destroys.push_back({RefBase(component), -1});
}

// ---------------------------------------------------------------- lifecycle of the whole kernel

void ProcessDestroys() {
    // Hooks may queue further destroys, so the queue is worked off in rounds within the same call.
    // After 64 rounds the rest waits for the next call, which keeps objects that keep queuing
    // others from looping forever.
    auto& k = Kernel();
    // Static to reuse its capacity. All calls share it, so this function must not be entered again
    // from a hook while it runs.
    static std::vector<RefBase> due;
    for (int round = 0; round < 64 && !k.destroys.empty(); ++round) {
        due.clear();
        // The small slack keeps rounding in the stored sum from delaying an entry whose time has
        // come.
        double now = Time::time + 1e-9;
        auto keep = std::remove_if(k.destroys.begin(), k.destroys.end(), [&](PendingDestroy& d) {
            if (d.due >= 0 && d.due > now) return false;
            due.push_back(std::move(d.target));
            return true;
        });
        // Due entries leave the queue before any hook runs, because hooks may push to it and
        // invalidate iterators.
        k.destroys.erase(keep, k.destroys.end());
        if (due.empty()) break;
        for (auto& ref : due) {
            Object* o = ref.GetObject();
            // Empty when an earlier entry or hook has already destroyed the object.
            if (!o) continue;
            if (auto* g = dynamic_cast<GameObject*>(o))
                KernelAccess::DestroyNow(g);
            else if (auto* c = dynamic_cast<Component*>(o))
                KernelAccess::DestroyNow(c);
        }
    }
    due.clear();
}

}  // namespace detail

using detail::Kernel;
using detail::KernelAccess;

// ---------------------------------------------------------------- Component

Component::~Component() {
    if (_routines) detail::StopRoutinesOf(this);
}

const std::string& Component::Name() const {
    // The function returns a reference, so the empty result needs storage that outlives the call.
    static const std::string none;
    return _gameObject ? _gameObject->Name() : none;
}

bool Component::CompareTag(std::string_view tag) const { return _gameObject && _gameObject->CompareTag(tag); }

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    // The hooks run inside this call. Without an object the flag is only stored, and a later
    // Refresh reads it.
    if (_gameObject) KernelAccess::Refresh(this);
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(std::string name) : _name(std::move(name)) {}
GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, GameObject* parent) {
    auto* go = new GameObject(std::move(name));
    if (parent) {
        go->_parent = parent;
        go->_scene = parent->_scene;
        parent->_children.push_back(go);
    } else {
        KernelAccess::AddRoot(go, SceneManager::GetActiveScene());
    }
    KernelAccess::UpdateActivation(go);
    return go;
}

void GameObject::SetLayer(int layer) {
    // Layers::Mask gives each layer one bit of a 32-bit value, which sets this range.
    if (layer < 0 || layer > 31) {
        log::Errorf("GameObject.SetLayer: layer {} is out of range 0..31", layer);
        return;
    }
    _layer = layer;
}

// Under an inactive parent only the wish is stored; it takes effect when the parent becomes
// active.
void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    KernelAccess::UpdateActivation(this);
}

GameObject* GameObject::GetChild(int index) const {
    if (index < 0 || index >= static_cast<int>(_children.size())) return nullptr;
    return _children[static_cast<size_t>(index)];
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    // An object with neither parent nor scene passes this check even for a null parent, so the
    // call can place it in the active scene.
    if (parent == _parent && (parent || _scene)) return;
    // Walking up from the new parent finds this object if the move would close a loop, which would
    // make every recursive walk endless.
    for (GameObject* p = parent; p; p = p->_parent)
        if (p == this) {
            log::Errorf("GameObject.SetParent: \"{}\" cannot be put under itself or one of its children", _name);
            return;
        }
    // World values depend on the parent, so they must be read before the object is unlinked.
    Vector3 pos = _transform.Position();
    Quaternion rot = _transform.Rotation();
    Vector3 scale = _transform.LossyScale();
    KernelAccess::RemoveFromContainer(this);
    if (parent) {
        _parent = parent;
        parent->_children.push_back(this);
        if (_scene != parent->_scene) KernelAccess::SetSceneRecursive(this, parent->_scene);
    } else {
        // A child that becomes a root stays in its own scene; the active scene is used only when
        // it has none.
        KernelAccess::AddRoot(this, _scene ? _scene : SceneManager::GetActiveScene());
    }
    _transform.Changed();
    if (worldPositionStays) KernelAccess::SetWorld(_transform, pos, rot, scale);
    auto notify = [](auto& self, GameObject* o) -> void {
        for (size_t i = 0; i < o->_components.size(); ++i) {
            Component* c = o->_components[i];
            if (c->_awoken && !c->_destroyed) detail::Guarded(c, "OnTransformParentChanged", [&] { c->OnTransformParentChanged(); });
        }
        for (size_t i = 0; i < o->_children.size(); ++i) self(self, o->_children[i]);
    };
    notify(notify, this);
    // Comes last, so components hear of the new parent before any OnEnable or OnDisable that the
    // move causes.
    KernelAccess::UpdateActivation(this);
}

int GameObject::SiblingIndex() const {
    const std::vector<GameObject*>* v = _parent ? &_parent->_children : (_scene ? &_scene->GetRootGameObjects() : nullptr);
    if (!v) return 0;
    auto it = std::find(v->begin(), v->end(), this);
    return it == v->end() ? 0 : static_cast<int>(it - v->begin());
}

// The index is clamped after the removal, when the list is one shorter. Moving B to 2 in A, B, C,
// D leaves A, C, D and then gives A, C, B, D; an index of 10 would become 3.
void GameObject::SetSiblingIndex(int index) {
    std::vector<GameObject*>* v = _parent ? &_parent->_children : (_scene ? &KernelAccess::Roots(_scene) : nullptr);
    if (!v) return;
    auto it = std::find(v->begin(), v->end(), this);
    if (it == v->end()) return;
    v->erase(it);
    index = std::clamp(index, 0, static_cast<int>(v->size()));
    v->insert(v->begin() + index, this);
}

// Takes one path part per level and follows the first child with that name, without going back to
// try a namesake. Inactive children are found too. A trailing slash is ignored: "a/" finds a.
GameObject* GameObject::FindChild(std::string_view path) const {
    const GameObject* o = this;
    while (!path.empty() && o) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (GameObject* c : o->_children)
            if (c->_name == name) { next = c; break; }
        o = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    // An empty path never leaves this object, and that counts as not found.
    return const_cast<GameObject*>(o == this ? nullptr : o);
}

std::string GameObject::Path() const {
    std::string p = _name;
    for (const GameObject* o = _parent; o; o = o->_parent) p = o->_name + "/" + p;
    return p;
}

Component* GameObject::AddComponent(std::string_view typeName) {
    const ComponentType* type = ComponentType::Find(typeName);
    if (!type) {
        log::Errorf("GameObject.AddComponent: unknown component type \"{}\"", typeName);
        return nullptr;
    }
    Component* c = type->Create();
    if (!c) {
        log::Errorf("GameObject.AddComponent: \"{}\" has no default constructor", typeName);
        return nullptr;
    }
    Attach(c, const_cast<ComponentType&>(*type));
    return c;
}

// From here on the object owns the component and deletes it with itself. On an inactive object no
// hook runs until UpdateActivation switches it on.
void GameObject::Attach(Component* c, ComponentType& type) {
    c->_gameObject = this;
    c->_type = &type;
    _components.push_back(c);
    if (_activeInHierarchy) KernelAccess::Refresh(c);
}

// With a slash, the first part must name a root, and roots sharing that name are tried in turn.
// Without one, the first match at any depth wins. Inactive objects are not returned in either
// case.
GameObject* GameObject::Find(std::string_view nameOrPath) {
    size_t slash = nameOrPath.find('/');
    if (slash != std::string_view::npos) {
        std::string_view rootName = nameOrPath.substr(0, slash);
        for (GameObject* o : detail::AllObjectsInOrder(false)) {
            if (o->_parent || o->_name != rootName) continue;
            GameObject* c = o->FindChild(nameOrPath.substr(slash + 1));
            // FindChild also walks through inactive objects, so the result needs its own check.
            if (c && c->_activeInHierarchy) return c;
        }
        return nullptr;
    }
    for (GameObject* o : detail::AllObjectsInOrder(false))
        if (o->_name == nameOrPath) return o;
    return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    for (GameObject* o : detail::AllObjectsInOrder(false))
        if (o->_tag == tag) return o;
    return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (GameObject* o : detail::AllObjectsInOrder(false))
        if (o->_tag == tag) out.push_back(o);
    return out;
}

// ---------------------------------------------------------------- free functions

void Destroy(GameObject* object, double delaySeconds) { KernelAccess::QueueDestroy(object, delaySeconds); }
void Destroy(Component* component, double delaySeconds) { KernelAccess::QueueDestroy(component, delaySeconds); }

// Hooks run and memory is freed before this returns, so the caller's pointer is dead afterwards.
void DestroyImmediate(GameObject* object) {
    if (object) KernelAccess::DestroyNow(object);
}

void DestroyImmediate(Component* component) {
    if (component) KernelAccess::DestroyNow(component);
}

void DontDestroyOnLoad(GameObject* root) {
    if (!root) return;
    if (root->Parent()) {
        log::Warningf("Object.DontDestroyOnLoad: \"{}\" is not a root object; only root objects can be kept", root->Path());
        return;
    }
    SceneManager::MoveGameObjectToScene(root, SceneManager::PersistentScene());
}

namespace {
// Turns references within the copied tree into references to the copies. Objects outside the tree
// map to themselves, so the copy shares them with the original. It keeps only a reference to the
// map, which must outlive it.
class MapRemap final : public FieldRemap {
public:
    explicit MapRemap(const std::unordered_map<const Object*, Object*>& m) : _m(m) {}
    Object* Map(Object* o) const override {
        if (!o) return nullptr;
        auto it = _m.find(o);
        return it == _m.end() ? o : it->second;
    }

private:
    const std::unordered_map<const Object*, Object*>& _m;
};

// Builds the detached copy with its fields; the caller places it.
GameObject* CopyTree(const GameObject* original) {
    std::unordered_map<const Object*, Object*> map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    map.reserve(64);
    pairs.reserve(32);
    GameObject* root = KernelAccess::CloneTree(original, map, pairs);
    MapRemap remap(map);
    for (auto& [src, dst] : pairs)
        for (const FieldBase* f : src->Type().Fields()) f->Copy(*src, *dst, remap);
    root->SetName(root->Name() + "(Clone)");
    return root;
}

}  // namespace

// With a parent and worldPositionStays false, the copy keeps its local values. Otherwise it takes
// the original's world placement: an original at local x 1 under a plain parent at x 5 is copied
// without a parent to x 6, not 1.
GameObject* Instantiate(const GameObject* original, GameObject* parent, bool worldPositionStays) {
    if (!original) {
        log::Error("Object.Instantiate: the object to copy is null");
        return nullptr;
    }
    const Transform& ot = *original->GetTransform();
    Vector3 pos = ot.Position(), scale = ot.LossyScale();
    Quaternion rot = ot.Rotation();
    GameObject* root = CopyTree(original);
    KernelAccess::Insert(root, parent);
    if (worldPositionStays || !parent) KernelAccess::SetWorld(*root->GetTransform(), pos, rot, scale);
    // Runs after fields and transform are set, so Awake and OnEnable see the finished copy.
    KernelAccess::UpdateActivation(root);
    return root;
}

GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation, GameObject* parent) {
    if (!original) {
        log::Error("Object.Instantiate: the object to copy is null");
        return nullptr;
    }
    GameObject* root = CopyTree(original);
    KernelAccess::Insert(root, parent);
    // Only position and rotation are replaced; the scale stays the local scale taken from the
    // original.
    root->GetTransform()->SetPositionAndRotation(position, rotation);
    KernelAccess::UpdateActivation(root);
    return root;
}

namespace detail {

// Tries the same index first and checks the type there. If the clone left out a component before
// it, the index no longer fits and the first component of the same type is taken, which may be a
// different one when the type occurs twice.
Component* CorrespondingComponent(const Component* original, GameObject* copy) {
    const GameObject* og = original->GetGameObject();
    const auto& oc = og->Components();
    const auto& cc = copy->Components();
    size_t index = static_cast<size_t>(std::find(oc.begin(), oc.end(), original) - oc.begin());
    if (index < cc.size() && &cc[index]->Type() == &original->Type()) return cc[index];
    for (Component* c : cc)
        if (&c->Type() == &original->Type()) return c;
    return nullptr;
}

// Lists parents before children, the persistent scene first and then the others in order. An
// inactive object ends its branch, since nothing below it can be active. The result is a snapshot,
// so pointers in it go stale once objects are destroyed.
std::vector<GameObject*> AllObjectsInOrder(bool includeInactive) {
    std::vector<GameObject*> out;
    auto walk = [&](auto& self, GameObject* o) -> void {
        if (!includeInactive && !o->ActiveInHierarchy()) return;
        out.push_back(o);
        for (GameObject* c : o->Children()) self(self, c);
    };
    auto& k = Kernel();
    if (k.persistent)
        for (GameObject* r : k.persistent->GetRootGameObjects()) walk(walk, r);
    for (Scene* s : k.scenes)
        for (GameObject* r : s->GetRootGameObjects()) walk(walk, r);
    return out;
}

}  // namespace detail

// ---------------------------------------------------------------- layers

namespace {
// Unnamed layers hold an empty string; only layer 0 has a name from the start.
std::array<std::string, 32>& LayerNames() {
    static std::array<std::string, 32> names = [] {
        std::array<std::string, 32> n;
        n[0] = "Default";
        return n;
    }();
    return names;
}
}  // namespace

void Layers::SetName(int layer, std::string name) {
    if (layer < 0 || layer > 31) {
        log::Errorf("Layers.SetName: layer {} is out of range 0..31", layer);
        return;
    }
    LayerNames()[static_cast<size_t>(layer)] = std::move(name);
}

const std::string& Layers::Name(int layer) {
    static const std::string none;
    if (layer < 0 || layer > 31) return none;
    return LayerNames()[static_cast<size_t>(layer)];
}

int Layers::NameToLayer(std::string_view name) {
    // An empty name would otherwise match the first unnamed layer.
    if (name.empty()) return -1;
    auto& n = LayerNames();
    for (size_t i = 0; i < n.size(); ++i)
        if (n[i] == name) return static_cast<int>(i);
    return -1;
}

// "Default" gives bit 0, and a name set for layer 5 adds 32, together 33. Unknown names are left
// out without a message, so a mask of 0 can mean that no name matched.
uint32_t Layers::Mask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (auto n : names) {
        int l = NameToLayer(n);
        if (l >= 0) mask |= 1u << l;
    }
    return mask;
}

}  // namespace engine
