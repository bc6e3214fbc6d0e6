/*
 * Runs the life of scenes in the kernel's scene list, from queued load and unload requests to the
 * destruction of their objects. LoadSceneAsync and UnloadSceneAsync only queue an operation;
 * ProcessSceneOperations later moves the queue on by building loads, then activating or unloading,
 * then running callbacks. Built trees wait in the operation's _pendingRoots, which owns them until
 * activation hands them to a scene. Object hooks can call back into SceneManager while this runs,
 * so lists are copied before they are walked and objects are held through references that can go
 * empty. The persistent scene is held apart from the list, so searches and single mode loads pass
 * over it.
 */
#include "engine/kernel/Scene.h"

#include "engine/base/JsonDocument.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/KernelInternal.h"
#include "engine/kernel/Template.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine {

using detail::Kernel;
using detail::KernelAccess;

namespace detail {

// The scene counts as loaded at once, but it is in no list yet. The caller must store it in
// k.scenes or k.persistent.
Scene* KernelAccess::NewScene(std::string name, std::string address) {
    auto* s = new Scene(std::move(name), std::move(address));
    s->_loaded = true;
    return s;
}

// Destroys the scene's objects and then the scene itself, at once and not through the queue. The
// pointer is dangling afterwards, so callers that loop must walk a copy of k.scenes.
void UnloadSceneNow(Scene* scene) {
    auto& k = Kernel();
    // The scene leaves the list before any hook runs, so objects that hooks create go to another
    // scene. If none is left, active becomes null and GetActiveScene makes a fresh one on demand.
    // The persistent scene is not in the list, so for it the erase is skipped.
    auto it = std::find(k.scenes.begin(), k.scenes.end(), scene);
    if (it != k.scenes.end()) k.scenes.erase(it);
    if (k.active == scene) k.active = k.scenes.empty() ? nullptr : k.scenes.front();
    // Hooks run inside the loop, so the scene is checked again through this reference before each
    // further use.
    Ref<Scene> alive(scene);
    // Objects made by the hooks of dying objects go to the active scene; children die with their parents.
    for (int round = 0; round < 16 && alive && !scene->GetRootGameObjects().empty(); ++round) {
        // Destroying one root can run a hook that destroys another. The references turn empty for
        // those, and the null test below skips them.
        std::vector<RefBase> roots;
        for (GameObject* r : scene->GetRootGameObjects()) roots.emplace_back(r);
        for (auto& r : roots)
            if (auto* go = static_cast<GameObject*>(r.GetObject())) KernelAccess::DestroyNow(go);
    }
    // Hooks may keep adding roots to this scene, and the rounds stop at 16. Whatever is left is
    // detached and deleted directly, so the scene never dies with roots still listed.
    if (!alive) return;
    for (GameObject* r : std::vector<GameObject*>(scene->GetRootGameObjects())) {
        KernelAccess::RemoveFromContainer(r);
        KernelAccess::DeleteTree(r);
    }
    KernelAccess::SetLoaded(scene, false);
    delete scene;
}

struct SceneOps {
    // Ends an operation as failed: done is set and the error is not empty, which makes Succeeded()
    // false. Trees built so far belong to the operation and are freed here. Progress keeps the
    // value it had.
    static void Fail(SceneOperation& op, std::string error, const char* method) {
        // Logged before the move below empties the string.
        log::Errorf("SceneManager.{}: {}", method, error);
        op._error = std::move(error);
        op._done = true;
        for (GameObject* r : op._pendingRoots) KernelAccess::DeleteTree(r);
        op._pendingRoots.clear();
    }

    // Reads and builds the whole tree without touching the scene list, so a bad file leaves the
    // current scenes as they were. Each early return goes through Fail, which marks the operation
    // done.
    static void Build(SceneOperation& op) {
        auto text = LoadObjectText(op._address);
        if (!text) return Fail(op, op._address + ": not found", "LoadSceneAsync");
        std::string why;
        nlohmann::json doc = json::ParseDocument(*text, &why);
        if (doc.is_discarded()) return Fail(op, op._address + ": not valid JSON (" + why + ")", "LoadSceneAsync");
        if (!doc.is_object()) return Fail(op, op._address + ": a scene is an object with \"objects\"", "LoadSceneAsync");
        std::string name;
        // Without a "name" key the scene is named after the last part of the address:
        // "levels/Main" gives "Main", and "Main" stays "Main".
        auto slash = op._address.find_last_of('/');
        name = slash == std::string::npos ? op._address : op._address.substr(slash + 1);
        const nlohmann::json* objects = nullptr;
        for (auto& [key, value] : doc.items()) {
            if (key == "name") {
                if (!value.is_string()) return Fail(op, op._address + ": \"name\" must be a string", "LoadSceneAsync");
                name = value.get<std::string>();
            } else if (key == "objects") {
                if (!value.is_array()) return Fail(op, op._address + ": \"objects\" must be a list", "LoadSceneAsync");
                objects = &value;
            } else {
                // Unknown keys are errors, so a misspelt "objects" fails the load and does not
                // give an empty scene.
                return Fail(op, fmt::format("{}: unknown key \"{}\"", op._address, key), "LoadSceneAsync");
            }
        }
        // "objects" may be left out; the scene is then built with no roots.
        static const nlohmann::json empty = nlohmann::json::array();
        std::string error;
        if (!BuildObjects(objects ? *objects : empty, op._address, op._pendingRoots, error))
            return Fail(op, error, "LoadSceneAsync");
        op._pendingName = name;
        op._built = true;
        op._progress = 0.9f;
        op._requestFrame = Time::frameCount;  // activation from the next frame on
    }

    // Turns a built operation into a live scene. The order matters: old scenes go first, then the
    // new scene is listed and made active, and only then do the hooks of its objects run, so those
    // hooks already see the new scene.
    static void Activate(SceneOperation& op) {
        auto& k = Kernel();
        // A copy is walked because UnloadSceneNow erases from k.scenes.
        if (op._mode == LoadSceneMode::Single)
            for (Scene* s : std::vector<Scene*>(k.scenes)) UnloadSceneNow(s);
        Scene* scene = KernelAccess::NewScene(op._pendingName, op._address);
        k.scenes.push_back(scene);
        if (op._mode == LoadSceneMode::Single || !k.active) k.active = scene;
        // All roots join the scene before the first one is activated, so a hook can find its
        // sibling roots. The references cover roots that an earlier root's hook has destroyed.
        std::vector<RefBase> roots;
        for (GameObject* r : op._pendingRoots) {
            KernelAccess::AddRoot(r, scene);
            roots.emplace_back(r);
        }
        // The scene owns the trees from here on. Leaving them listed would let Fail or Reset
        // delete them a second time.
        op._pendingRoots.clear();
        op._scene = scene;
        for (auto& r : roots)
            if (auto* go = static_cast<GameObject*>(r.GetObject())) KernelAccess::UpdateActivation(go);
        op._progress = 1;
        op._done = true;
    }

    // The scene may have gone since the request, for example through a single mode load activated
    // earlier in the same pass. The reference is then empty and the operation fails.
    static void Unload(SceneOperation& op) {
        Scene* s = op._scene.Get();
        if (!s || !s->IsLoaded()) {
            Fail(op, fmt::format("{}: the scene is not loaded", op._address), "UnloadSceneAsync");
            return;
        }
        UnloadSceneNow(s);
        op._progress = 1;
        op._done = true;
    }

    static void Process();
    static void Reset();

    // The list is moved out first, so the loop does not depend on the operation's own vector. An
    // exception derived from std::exception is logged and the remaining callbacks still run.
    static void RunCallbacks(SceneOperation& op) {
        auto callbacks = std::move(op._callbacks);
        op._callbacks.clear();
        for (auto& cb : callbacks) {
            try {
                if (cb) cb(op);
            } catch (const std::exception& e) {
                log::Errorf("SceneOperation.OnCompleted: {}", e.what());
            }
        }
    }
};

void ProcessSceneOperations() { SceneOps::Process(); }
void ResetScenes() { SceneOps::Reset(); }

// One step of the queue. An operation is taken up only in a frame after its _requestFrame, so
// nothing completes in the frame that asked for it.
void SceneOps::Process() {
    auto& k = Kernel();
    if (k.operations.empty()) return;
    const int64_t frame = Time::frameCount;
    // Loads start in priority order.
    std::vector<SceneOperationPtr> ops = k.operations;
    std::vector<SceneOperationPtr> toBuild;
    for (auto& op : ops)
        if (op->GetKind() == SceneOperation::Kind::Load && !op->IsDone() && !op->_built && op->_requestFrame < frame)
            toBuild.push_back(op);
    // Stable, so equal priorities keep call order: priorities 0, 5, 0 build as 5, then the first
    // 0, then the second.
    std::stable_sort(toBuild.begin(), toBuild.end(),
                     [](const SceneOperationPtr& a, const SceneOperationPtr& b) { return a->Priority() > b->Priority(); });
    for (auto& op : toBuild) SceneOps::Build(*op);
    // Activations and unloads in call order.
    for (auto& op : ops) {
        // Build sets _requestFrame to the current frame, so a load built just above is passed over
        // here. A load called in frame 10 is built in 11 and activated in 12 at the earliest.
        // Loads that failed to build are already done and skipped too.
        if (op->IsDone() || op->_requestFrame >= frame) continue;
        if (op->GetKind() == SceneOperation::Kind::Unload)
            SceneOps::Unload(*op);
        else if (op->_built && op->AllowSceneActivation())
            SceneOps::Activate(*op);
    }
    std::vector<SceneOperationPtr> finished;
    for (auto& op : ops)
        if (op->IsDone()) finished.push_back(op);
    // Finished operations leave the queue before the callbacks run, so PendingOperations() no
    // longer counts them and a callback can queue new ones freely.
    std::erase_if(k.operations, [](const SceneOperationPtr& op) { return op->IsDone(); });
    for (auto& op : finished) SceneOps::RunCallbacks(*op);
}

// Drops queued operations without completing them: their callbacks do not run and IsDone() stays
// as it was. Built trees are freed first, as no scene owns them yet.
void SceneOps::Reset() {
    auto& k = Kernel();
    for (auto& op : k.operations) {
        for (GameObject* r : op->_pendingRoots) KernelAccess::DeleteTree(r);
        op->_pendingRoots.clear();
    }
    k.operations.clear();
    for (Scene* s : std::vector<Scene*>(k.scenes)) UnloadSceneNow(s);
    if (k.persistent) {
        Scene* p = k.persistent;
        // Cleared before the unload, so a hook that asks for the persistent scene does not get the
        // one being destroyed.
        k.persistent = nullptr;
        UnloadSceneNow(p);
    }
    // Objects made by OnDestroy hooks during the unloads.
    for (Scene* s : std::vector<Scene*>(k.scenes)) UnloadSceneNow(s);
    k.scenes.clear();
    k.active = nullptr;
}

}  // namespace detail

void SceneOperation::OnCompleted(std::function<void(SceneOperation&)> callback) {
    if (!callback) return;
    // A finished operation will not pass through RunCallbacks again, so the callback runs here, on
    // the caller's stack, before this returns.
    if (_done) {
        callback(*this);
        return;
    }
    _callbacks.push_back(std::move(callback));
}

// Nothing is read here; a wrong address shows up only when the operation is built in a later
// frame.
SceneOperationPtr SceneManager::LoadSceneAsync(std::string_view address, LoadSceneMode mode, bool activateOnLoad, int priority) {
    auto& k = Kernel();
    auto op = std::make_shared<SceneOperation>();
    op->_kind = SceneOperation::Kind::Load;
    op->_mode = mode;
    op->_address = std::string(address);
    op->_allowActivation = activateOnLoad;
    op->_priority = priority;
    op->_requestFrame = Time::frameCount;
    op->_sequence = ++k.operationSequence;
    k.operations.push_back(op);
    return op;
}

SceneOperationPtr SceneManager::UnloadSceneAsync(std::string_view address) {
    Scene* s = GetSceneByAddress(address);
    if (!s) {
        auto op = std::make_shared<SceneOperation>();
        op->_kind = SceneOperation::Kind::Unload;
        op->_address = std::string(address);
        // The failed operation is never queued. It is returned already done, so a callback added
        // to it runs at once.
        detail::SceneOps::Fail(*op, fmt::format("{}: no loaded scene has this address", address), "UnloadSceneAsync");
        return op;
    }
    return UnloadSceneAsync(s);
}

SceneOperationPtr SceneManager::UnloadSceneAsync(Scene* scene) {
    auto& k = Kernel();
    auto op = std::make_shared<SceneOperation>();
    op->_kind = SceneOperation::Kind::Unload;
    // The pointer is read here, so it must be null or point to a scene that still exists. After
    // this the operation holds a reference, not the raw pointer.
    if (!scene || !scene->IsLoaded() || scene->IsPersistent()) {
        op->_address = scene ? scene->Address() : std::string();
        detail::SceneOps::Fail(*op, fmt::format("{}: the scene is not loaded or cannot be unloaded", op->_address),
                               "UnloadSceneAsync");
        return op;
    }
    op->_address = scene->Address();
    op->_scene = scene;
    op->_requestFrame = Time::frameCount;
    op->_sequence = ++k.operationSequence;
    k.operations.push_back(op);
    return op;
}

Scene* SceneManager::GetActiveScene() {
    auto& k = Kernel();
    if (!k.active) {
        // Falls back to the scene that has been listed longest and remembers the choice, so later
        // calls give the same scene.
        if (!k.scenes.empty())
            k.active = k.scenes.front();
        else
            k.active = CreateScene("Untitled");
    }
    return k.active;
}

bool SceneManager::SetActiveScene(Scene* scene) {
    auto& k = Kernel();
    // Looks only in the list, so the persistent scene is refused as well.
    if (!scene || std::find(k.scenes.begin(), k.scenes.end(), scene) == k.scenes.end()) {
        log::Error("SceneManager.SetActiveScene: the scene is not loaded");
        return false;
    }
    k.active = scene;
    return true;
}

Scene* SceneManager::CreateScene(std::string name) {
    auto& k = Kernel();
    // Copied before name is moved from on the next line.
    std::string address = name;
    Scene* s = KernelAccess::NewScene(std::move(name), std::move(address));
    k.scenes.push_back(s);
    return s;
}

const std::vector<Scene*>& SceneManager::LoadedScenes() { return Kernel().scenes; }

Scene* SceneManager::GetSceneAt(int index) {
    auto& v = Kernel().scenes;
    if (index < 0 || index >= static_cast<int>(v.size())) return nullptr;
    return v[static_cast<size_t>(index)];
}

Scene* SceneManager::GetSceneByAddress(std::string_view address) {
    for (Scene* s : Kernel().scenes)
        if (s->Address() == address) return s;
    return nullptr;
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
    for (Scene* s : Kernel().scenes)
        if (s->Name() == name) return s;
    return nullptr;
}

Scene* SceneManager::PersistentScene() {
    auto& k = Kernel();
    if (!k.persistent) {
        // Not added to k.scenes, which keeps it out of LoadedScenes(), the searches by name or
        // address, and the unloading done by single mode loads.
        k.persistent = KernelAccess::NewScene("DontDestroyOnLoad", "DontDestroyOnLoad");
        KernelAccess::SetPersistent(k.persistent);
    }
    return k.persistent;
}

bool SceneManager::MoveGameObjectToScene(GameObject* root, Scene* scene) {
    if (!root || !scene || !scene->IsLoaded()) {
        log::Error("SceneManager.MoveGameObjectToScene: no object or no loaded scene");
        return false;
    }
    if (root->Parent()) {
        log::Errorf("SceneManager.MoveGameObjectToScene: only root objects can be moved (\"{}\")", root->Path());
        return false;
    }
    // Detached objects, such as the root of a template, belong to no scene and are refused.
    if (!root->GetScene()) {
        log::Errorf("SceneManager.MoveGameObjectToScene: \"{}\" is not in a scene", root->Name());
        return false;
    }
    if (root->GetScene() == scene) return true;
    // Taken out of the old scene before joining the new one, so the object is not listed as a root
    // in two scenes. Activation is brought up to date last, once the new scene is set.
    KernelAccess::RemoveFromContainer(root);
    KernelAccess::AddRoot(root, scene);
    KernelAccess::UpdateActivation(root);
    return true;
}

int SceneManager::PendingOperations() { return static_cast<int>(Kernel().operations.size()); }

}  // namespace engine
