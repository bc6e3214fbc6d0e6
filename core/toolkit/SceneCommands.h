#pragma once
// Waiting and scene commands. Their frame-stepped routines run on CoreToolkitCommandMB, a
// persistent singleton component, so that they survive scene loads and unloads. A running
// command keeps itself alive until it completes or is terminated.
#include "core/toolkit/Command.h"
#include "core/toolkit/HandlerList.h"
#include "core/toolkit/Singleton.h"

#include "engine/kernel/GameObject.h"
#include "engine/kernel/Routine.h"
#include "engine/kernel/Scene.h"

#include <map>
#include <stdexcept>
#include <string>

namespace CoreToolkit::Command {

// The host of the commands' routines; created on first use and kept across scene loads.
class CoreToolkitCommandMB : public MBSingletonDD<CoreToolkitCommandMB> {};

// Waits a number of seconds of scaled game time (a time scale of 0 holds it), then completes.
class DelayCommand : public BaseCommand {
public:
    explicit DelayCommand(float delayTime) : _delayTime(delayTime) {}
    float DelayTime() const { return _delayTime; }

protected:
    void ExecInternal() override;
    // Stops the wait, then terminates as every command does.
    void TerminateInternal() override;

private:
    static engine::Routine Delay(std::shared_ptr<BaseCommand> keep, DelayCommand* self, float delayTime);
    float _delayTime;
    engine::RoutineHandle _routine;
};

// Completes at the end of the frame in which it was executed (after the frame has been drawn).
class WaitNextFrameCommand : public BaseCommand {
protected:
    void ExecInternal() override;
    void TerminateInternal() override;

private:
    static engine::Routine Delay(std::shared_ptr<BaseCommand> keep, WaitNextFrameCommand* self);
    engine::RoutineHandle _routine;
};

// A scene name that the loading table lacks.
class UnknownSceneError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// Loads a scene additively (activated once loaded, priority 100) and reports its progress once a
// frame until the load is done; completes then, whether the load succeeded or not.
class AsyncLoadSceneCommand : public BaseCommand {
public:
    using OnProgressChangeDelegate = std::function<void(float progress)>;

    explicit AsyncLoadSceneCommand(std::string sceneName) : _sceneName(std::move(sceneName)) {}

    // Progress callbacks (0 to 1); none is called in the frame in which the load completes.
    HandlerList<float> OnProgressChange;

    // Scene name -> content address ("uber" -> "Assets/Scenes/uber.scene").
    static const std::map<std::string, std::string>& SceneLoadPaths();
    static constexpr const char* SceneFileExtension = ".scene";

    // The operation while loading (tests, diagnostics).
    const engine::SceneOperationPtr& Operation() const { return _operation; }

protected:
    // Throws UnknownSceneError for a name the table lacks (nothing is loaded).
    void ExecInternal() override;
    void TerminateInternal() override;

private:
    static engine::Routine LoadScene(std::shared_ptr<BaseCommand> keep, AsyncLoadSceneCommand* self);
    std::string _sceneName;
    engine::SceneOperationPtr _operation;
    engine::RoutineHandle _routine;
};

// Unloads a loaded scene by name and completes when it is gone; completes at once when no
// scene of that name is loaded.
class UnloadSceneCommand : public BaseCommand {
public:
    explicit UnloadSceneCommand(std::string sceneName) : _sceneName(std::move(sceneName)) {}

protected:
    void ExecInternal() override;
    void TerminateInternal() override;

private:
    static engine::Routine WaitUntilSceneUnloaded(std::shared_ptr<BaseCommand> keep, engine::SceneOperationPtr operation,
                                                  std::function<void()> callback);
    std::string _sceneName;
    engine::RoutineHandle _routine;
};

// Makes the loaded scene of that name the active one (where new objects are created).
class SetActiveSceneCommand : public BaseCommand {
public:
    explicit SetActiveSceneCommand(std::string scene) : _scene(std::move(scene)) {}

protected:
    void ExecInternal() override;

private:
    std::string _scene;
};

// Detaches the object from its parent and moves it into the scene of that name.
class MoveObjectToSceneCommand : public BaseCommand {
public:
    MoveObjectToSceneCommand(engine::GameObject* obj, std::string name) : _obj(obj), _name(std::move(name)) {}

protected:
    void ExecInternal() override;

private:
    engine::Ref<engine::GameObject> _obj;
    std::string _name;
};

// Sets an object's active flag.
class SetActiveCommand : public BaseCommand {
public:
    SetActiveCommand(engine::GameObject* targetObject, bool targetStatus)
        : _targetObject(targetObject), _targetStatus(targetStatus) {}

protected:
    void ExecInternal() override;

private:
    engine::Ref<engine::GameObject> _targetObject;
    bool _targetStatus;
};

}  // namespace CoreToolkit::Command
