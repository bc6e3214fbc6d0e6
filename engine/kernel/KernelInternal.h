#pragma once
// Kernel state shared by the kernel's own .cpp files. Not for use outside engine/kernel.
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Object.h"
#include "engine/kernel/Scene.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine::detail {

enum ListId { kStartList = 0, kFixedList = 1, kUpdateList = 2, kLateList = 3, kListCount = 4 };

struct PendingDestroy {
    RefBase target;
    double due;  // scaled time; < 0: at the end of the frame of the call
};

struct KernelState {
    std::vector<Component*> lists[kListCount];
    bool listDirty[kListCount] = {};
    std::vector<PendingDestroy> destroys;
    std::vector<Scene*> scenes;  // loaded, in load order
    Scene* active = nullptr;
    Scene* persistent = nullptr;
    std::vector<SceneOperationPtr> operations;
    uint64_t operationSequence = 0;
    bool inFrame = false;
    bool quitRequested = false;
    double accumulator = 0;
};

KernelState& Kernel();

void LogHookException(const Component* c, const char* hook, const char* what);

template <typename F>
inline void Guarded(const Component* c, const char* hook, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        LogHookException(c, hook, e.what());
    } catch (...) {
        LogHookException(c, hook, "unknown exception");
    }
}

struct KernelAccess {
    // --- components
    static void Refresh(Component* c);  // brings Awake/OnEnable/OnDisable in line with the flags
    static void Join(Component* c);     // into the start list or the per-frame lists
    static void Leave(Component* c);
    static void MarkStarted(Component* c) { c->_started = true; }
    static void DestroyNow(Component* c);
    static void DeleteComponent(Component* c);  // refs cleared, life killed, freed (no hooks)

    // --- objects
    static GameObject* NewDetached(std::string name, GameObject* parent);
    static void UpdateActivation(GameObject* go);
    static void DestroyNow(GameObject* go);
    static void QueueDestroy(GameObject* go, double delaySeconds);
    static void QueueDestroy(Component* c, double delaySeconds);
    static void DeleteTree(GameObject* go);  // no hooks; go must be out of any container
    static void RemoveFromContainer(GameObject* go);
    static void AddRoot(GameObject* go, Scene* scene, int index = -1);
    static void SetSceneRecursive(GameObject* go, Scene* scene);
    static void SetActiveSelfDetached(GameObject* go, bool active) { go->_activeSelf = active; }
    static void SetLayerDetached(GameObject* go, int layer) { go->_layer = layer; }
    static void AttachDetached(Component* c, GameObject* go, const ComponentType& type);
    static void SetEnabledDetached(Component* c, bool enabled) { c->_enabled = enabled; }
    static GameObject* CloneTree(const GameObject* src, std::unordered_map<const Object*, Object*>& map,
                                 std::vector<std::pair<const Component*, Component*>>& pairs);
    static void CopyLocal(Transform& dst, const Transform& src);
    // Puts a built, detached tree under parent (or as a root of the active scene); no hooks yet.
    static void Insert(GameObject* root, GameObject* parent);
    // Local values such that the world placement is the one given.
    static void SetWorld(Transform& t, const Vector3& pos, const Quaternion& rot, const Vector3& lossyScale);
    static std::vector<GameObject*>& Roots(Scene* s) { return s->_roots; }
    static std::vector<Component*>& ComponentsOf(GameObject* go) { return go->_components; }
    static void ClearRefs(Object* o) { o->ClearRefs(); }

    // --- scenes
    static Scene* NewScene(std::string name, std::string address);
    static void SetLoaded(Scene* s, bool loaded) { s->_loaded = loaded; }
    static void SetPersistent(Scene* s) { s->_persistent = true; }
    static SceneOperation& Op(SceneOperation& op) { return op; }
};

// --- routines (Routine.cpp)
void RunFixedRoutines();
void RunFrameRoutines();
void RunEndOfFrameRoutines();
void StopRoutinesOf(Component* c);
void ResetRoutines();

// --- scenes (Scene.cpp)
void ProcessSceneOperations();
void UnloadSceneNow(Scene* scene);
void ResetScenes();

// --- templates and content trees (Template.cpp)
void ResetTemplates();
// Builds detached objects from an array of object descriptions; on failure builds nothing and sets error.
bool BuildObjects(const nlohmann::json& objects, std::string_view address, std::vector<GameObject*>& roots,
                  std::string& error);

// --- destroys (GameObject.cpp)
void ProcessDestroys();
void ResetObjects();

}  // namespace engine::detail
