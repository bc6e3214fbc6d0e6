#pragma once
// Scenes: named trees of root objects, loaded from content by address (JSON, see Template.h for
// the object format):
//   { "name": "Main", "objects": [ <object>, ... ] }
//
// Loads are asynchronous and move on in the scene-operation stage of the frame (Loop.h):
//   frame of the call: progress 0;
//   first later frame: the file is read and the whole tree built (references resolved, no hooks yet);
//     progress 0.9, where it stays while activation is not allowed;
//   a later frame with activation allowed: activation. Single mode first unloads every other loaded
//     scene (the persistent scene stays); the objects join the scene and wake (Awake, OnEnable);
//     the scene becomes active (always in single mode, in additive mode when none is); progress 1,
//     IsDone, and the completion callbacks run.
// A failed load (unknown address, bad content) builds nothing, logs the error, and completes with
// Succeeded() false and Error() naming the address and the object path.
// Unloads happen in the next scene-operation stage: the scene's objects get OnDisable and OnDestroy.
#include "engine/kernel/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;
namespace detail {
struct SceneOps;
}

class Scene : public Object {
public:
    const std::string& Name() const { return _name; }
    const std::string& Address() const { return _address; }
    bool IsLoaded() const { return _loaded; }
    // The persistent scene of DontDestroyOnLoad objects.
    bool IsPersistent() const { return _persistent; }
    const std::vector<GameObject*>& GetRootGameObjects() const { return _roots; }
    int RootCount() const { return static_cast<int>(_roots.size()); }

    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

private:
    friend struct detail::KernelAccess;
    friend class SceneManager;
    Scene(std::string name, std::string address) : _name(std::move(name)), _address(std::move(address)) {}
    std::string _name;
    std::string _address;
    std::vector<GameObject*> _roots;
    bool _loaded = false;
    bool _persistent = false;
};

enum class LoadSceneMode { Single, Additive };

class SceneOperation {
public:
    enum class Kind { Load, Unload };
    Kind GetKind() const { return _kind; }
    const std::string& Address() const { return _address; }
    // 0 until loaded, 0.9 while waiting for activation, 1 when done.
    float Progress() const { return _progress; }
    bool IsDone() const { return _done; }
    bool Succeeded() const { return _done && _error.empty(); }
    const std::string& Error() const { return _error; }
    bool AllowSceneActivation() const { return _allowActivation; }
    void SetAllowSceneActivation(bool allow) { _allowActivation = allow; }
    // Loads start in priority order (higher first; ties in call order). Activation keeps call order.
    int Priority() const { return _priority; }
    void SetPriority(int p) { _priority = p; }
    // The scene (loaded, or being unloaded); Ref so it tests absent once the scene is gone.
    Ref<Scene> GetScene() const { return _scene; }
    // Runs when done (in the scene-operation stage); at once when already done.
    void OnCompleted(std::function<void(SceneOperation&)> callback);

private:
    friend class SceneManager;
    friend struct detail::KernelAccess;
    friend struct detail::SceneOps;
    Kind _kind = Kind::Load;
    LoadSceneMode _mode = LoadSceneMode::Single;
    std::string _address;
    float _progress = 0;
    bool _done = false;
    bool _allowActivation = true;
    bool _built = false;
    int _priority = 0;
    int64_t _requestFrame = 0;
    uint64_t _sequence = 0;
    std::string _error;
    Ref<Scene> _scene;
    std::vector<GameObject*> _pendingRoots;  // built, not yet in the scene
    std::string _pendingName;
    std::vector<std::function<void(SceneOperation&)>> _callbacks;
};

using SceneOperationPtr = std::shared_ptr<SceneOperation>;

class SceneManager {
public:
    static SceneOperationPtr LoadSceneAsync(std::string_view address, LoadSceneMode mode = LoadSceneMode::Single,
                                            bool activateOnLoad = true, int priority = 0);
    // By address (the first loaded scene with it) or by scene. A scene that is not loaded: the
    // operation fails at once ("SceneManager.UnloadSceneAsync: ..." logged) and is returned done.
    static SceneOperationPtr UnloadSceneAsync(std::string_view address);
    static SceneOperationPtr UnloadSceneAsync(Scene* scene);

    // The scene parentless new objects go to. Never null: an empty "Untitled" scene is made when
    // no scene is loaded.
    static Scene* GetActiveScene();
    static bool SetActiveScene(Scene* scene);
    // An empty loaded scene made now (address = name).
    static Scene* CreateScene(std::string name);
    // Loaded scenes in load order (without the persistent scene).
    static const std::vector<Scene*>& LoadedScenes();
    static int SceneCount() { return static_cast<int>(LoadedScenes().size()); }
    static Scene* GetSceneAt(int index);
    static Scene* GetSceneByAddress(std::string_view address);
    static Scene* GetSceneByName(std::string_view name);
    // The persistent scene (made on first use).
    static Scene* PersistentScene();
    // Moves a root object (and its children) to the scene. Refused (logged) for a child object.
    static bool MoveGameObjectToScene(GameObject* root, Scene* scene);
    // Operations not done yet.
    static int PendingOperations();
};

}  // namespace engine
