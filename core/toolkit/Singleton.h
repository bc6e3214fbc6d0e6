#pragma once
// Singleton components, the object pool and the component builder.
//
// Every manager of the game is a component that exists once:
//   class AudioManager : public CoreToolkit::MBSingleton<AudioManager> { ... };     // bound to its scene
//   class GameManager  : public CoreToolkit::MBSingletonDD<GameManager> { ... };    // lives for the run
//   class TimerManager : public Brantle::MonoSingleton<TimerManager> { void Init() override; };
//
// MBSingleton / MBSingletonDD: Instance() returns the live instance; when there is none it adopts
// one found on the active objects of the loaded scenes or creates an object with the component.
// Once the application is quitting (the instance's OnApplicationQuit ran) no new instance is
// created: Instance() still returns a live one and nullptr otherwise. A manager that overrides
// OnApplicationQuit calls the base's.
//
// MonoSingleton: Instance() always creates its object by code (never searches the scenes), runs
// Init() once on the new instance, has no quitting rule and never returns nullptr. Keeping the
// object across scene loads is left to each manager's Init.
//
// Instances are held by weak handles: a destroyed instance tests as absent, and the next
// Instance() finds or creates a new one. Creation is serialised by one lock per type.
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/ComponentType.h"
#include "engine/kernel/GameObject.h"

#include <deque>
#include <list>
#include <mutex>
#include <string>
#include <typeinfo>

namespace CoreToolkit {

namespace detail {
// "CoreToolkit.Command.CoreToolkitCommandMB": the type's name with its namespaces, dotted.
inline std::string DottedTypeName(const std::type_info& type) {
    std::string n = engine::detail::DemangledName(type);
    std::string out;
    out.reserve(n.size());
    for (size_t i = 0; i < n.size(); ++i) {
        if (n[i] == ':' && i + 1 < n.size() && n[i + 1] == ':') {
            out += '.';
            ++i;
        } else {
            out += n[i];
        }
    }
    return out;
}
template <typename T>
std::string FullTypeName() { return DottedTypeName(typeid(T)); }
// The type's name without namespaces.
template <typename T>
std::string ShortTypeName() {
    std::string n = FullTypeName<T>();
    auto dot = n.rfind('.');
    return dot == std::string::npos ? n : n.substr(dot + 1);
}

template <typename T, bool Persistent>
class MBSingletonBase : public engine::Component {
public:
    // The manager, found or created when needed; nullptr once the application is quitting and no
    // live instance exists.
    static T* Instance() {
        std::lock_guard lock(m_Lock);
        if (!s_Instance) {
            auto found = engine::FindObjectsOfType<T>();
            if (found.size() > 1)
                engine::log::Error("MBSingleton: Critical Error! There are more than one instance of" + FullTypeName<T>());
            if (!found.empty()) {
                s_Instance = found.front();
                engine::log::Info("MBSingleton: Using instance already created: " + found.front()->Name());
            } else if (!s_ApplicationStopping) {
                const std::string name = FullTypeName<T>();
                engine::GameObject* go = engine::GameObject::Create(name);
                T* created = go->AddComponent<T>();
                s_Instance = created;
                if constexpr (Persistent) {
                    engine::DontDestroyOnLoad(go);
                    engine::log::Info("MBSingleton: An instance of " + name +
                                      " is needed in the scene, so it was created and kept across scene loads.");
                } else {
                    engine::log::Info("MBSingleton: An instance of " + name + " is needed in the scene, so it was created.");
                }
            }
        }
        return s_Instance.Get();
    }

    // True once the application is quitting (the quit hook of an instance ran).
    static bool ApplicationStopping() { return s_ApplicationStopping; }
    // Tests: forgets the instance and the quit flag.
    static void ResetForTests() {
        std::lock_guard lock(m_Lock);
        s_Instance.Reset();
        s_ApplicationStopping = false;
    }

    // The quit hook.
    void OnApplicationQuit() override { s_ApplicationStopping = true; }

protected:
    MBSingletonBase() = default;

private:
    static inline engine::Ref<T> s_Instance;
    static inline std::recursive_mutex m_Lock;
    static inline bool s_ApplicationStopping = false;
};
}  // namespace detail

// A manager bound to one scene: destroyed with it, found or created again afterwards.
template <typename T>
class MBSingleton : public detail::MBSingletonBase<T, false> {};

// A manager that lives for the whole run: a created one is kept across scene loads.
template <typename T>
class MBSingletonDD : public detail::MBSingletonBase<T, true> {};

// A pool of components copied from one template. Objects are not given back explicitly: at the
// first Get() of a frame every handed-out object whose IsActive() is false is deactivated and
// becomes free again. Steady use allocates nothing once the pool has warmed up.
template <typename T>
class PollingPool {
public:
    explicit PollingPool(T* templateObject) : _template(templateObject) {}
    virtual ~PollingPool() = default;
    PollingPool(const PollingPool&) = delete;
    PollingPool& operator=(const PollingPool&) = delete;

    // An active object ready for use: a free one, or a copy of the template under the
    // template's parent. nullptr when the template has been destroyed.
    T* Get() {
        if (lastCheckFrame != engine::Time::frameCount) {
            lastCheckFrame = engine::Time::frameCount;
            Reclaim();
        }
        T* item = nullptr;
        while (!pool.empty() && !item) {
            item = pool.front().Get();
            pool.pop_front();
        }
        if (!item) {
            T* original = _template.Get();
            if (!original) return nullptr;
            engine::GameObject* parent = original->GetGameObject()->Parent();
            item = engine::Instantiate(original, parent, false);
            if (!item) return nullptr;
        }
        if (!nodePool.empty()) {
            nodePool.front() = item;
            inuse.splice(inuse.end(), nodePool, nodePool.begin());
        } else {
            inuse.emplace_back(item);
        }
        item->GetGameObject()->SetActive(true);
        return item;
    }

    std::size_t FreeCount() const { return pool.size(); }
    std::size_t InUseCount() const { return inuse.size(); }
    T* Template() const { return _template.Get(); }

protected:
    // True while a handed-out object is still busy.
    virtual bool IsActive(T* component) = 0;

private:
    void Reclaim() {
        for (auto it = inuse.begin(); it != inuse.end();) {
            T* c = it->Get();
            if (c && IsActive(c)) {
                ++it;
                continue;
            }
            auto node = it++;
            if (c) {
                c->GetGameObject()->SetActive(false);
                pool.push_back(*node);
            }
            node->Reset();
            nodePool.splice(nodePool.end(), inuse, node);
        }
    }

    engine::Ref<T> _template;
    std::deque<engine::Ref<T>> pool;     // free, inactive
    std::list<engine::Ref<T>> inuse;     // handed out, in the order handed out
    std::list<engine::Ref<T>> nodePool;  // spare list nodes
    std::int64_t lastCheckFrame = -1;
};

}  // namespace CoreToolkit

namespace Brantle {

template <typename T>
class MonoSingleton : public engine::Component {
public:
    // The manager, created and initialised when needed; never nullptr.
    static T* Instance() {
        std::lock_guard lock(_lock);
        if (!_instance) {
            engine::GameObject* go = engine::GameObject::Create(CoreToolkit::detail::ShortTypeName<T>());
            T* created = go->AddComponent<T>();
            _instance = created;
            static_cast<MonoSingleton*>(created)->Init();
        }
        return _instance.Get();
    }
    static bool HasInstance() {
        std::lock_guard lock(_lock);
        return static_cast<bool>(_instance);
    }
    static void SetInstanceNull() {
        std::lock_guard lock(_lock);
        _instance.Reset();
    }
    // Adds the component to `target` when no instance exists, stores it and runs Init.
    static T* CreateInstance(engine::GameObject* target) {
        std::lock_guard lock(_lock);
        if (!_instance && target) {
            T* created = target->AddComponent<T>();
            _instance = created;
            static_cast<MonoSingleton*>(created)->Init();
        }
        return _instance.Get();
    }
    void Build() {}

protected:
    MonoSingleton() = default;
    // Runs once, right after the instance is created. An override calls the base first.
    virtual void Init() {}

private:
    static inline engine::Ref<T> _instance;
    static inline std::recursive_mutex _lock;
};

}  // namespace Brantle

namespace CoreToolkit {

// Implemented by a component that takes its parameters when ComponentBuilder builds it.
template <typename... P>
class IBuildBind {
public:
    virtual ~IBuildBind() = default;
    virtual void OnBuildBindSuccess(P... params) = 0;
};

class ComponentBuilder {
public:
    // The target's TComponent when it has one (nothing is called); otherwise a new TComponent,
    // handed its parameters through OnBuildBindSuccess.
    template <typename TComponent, typename... P>
    static TComponent* BuildBind(engine::GameObject* target, P&&... params) {
        if (!target) return nullptr;
        if (auto* existing = target->GetComponent<TComponent>()) return existing;
        auto* c = target->AddComponent<TComponent>();
        c->OnBuildBindSuccess(std::forward<P>(params)...);
        return c;
    }
};

}  // namespace CoreToolkit
