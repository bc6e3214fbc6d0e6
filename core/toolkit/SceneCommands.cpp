/*
 * Runs waiting, scene and object commands: ExecInternal starts the work and NotifyComplete reports
 * its end, either directly or from a routine stepped by the shared host. Commands that wait pass
 * KeepAlive() into their coroutine, which owns the command until it ends, and store the routine's
 * handle so that TerminateInternal can stop the wait. A routine clears that handle before it
 * completes the command, while termination stops the routine before the base class takes over. The
 * one-step commands need no host and complete inside ExecInternal even when their target is
 * missing.
 */
#include "core/toolkit/SceneCommands.h"

#include "engine/base/Log.h"

namespace CoreToolkit::Command {

namespace {

// Starts a routine on the command host; an empty handle when there is no host (quitting).
engine::RoutineHandle StartOnHost(engine::Routine routine, const char* who) {
    CoreToolkitCommandMB* host = CoreToolkitCommandMB::Instance();
    if (!host) {
        engine::log::Warning(std::string(who) + ": no command host, the command will not complete");
        return {};
    }
    return host->StartRoutine(std::move(routine));
}

// Clears the caller's handle even when the host is already gone, so a second call with the same
// handle returns at the first check.
void StopOnHost(engine::RoutineHandle& handle) {
    if (!handle) return;
    if (CoreToolkitCommandMB* host = CoreToolkitCommandMB::Instance()) host->StopRoutine(handle);
    handle = {};
}

}  // namespace

// ---- DelayCommand ----

engine::Routine DelayCommand::Delay(std::shared_ptr<BaseCommand> keep, DelayCommand* self, float delayTime) {
    // keep is not read anywhere: as a coroutine parameter it lives in the coroutine's frame, and
    // that is what keeps the raw self pointer valid across the wait.
    co_await engine::WaitForSeconds(delayTime);
    // Cleared before completion is reported: if that leads to TerminateInternal, StopOnHost finds
    // an empty handle and does not try to stop the routine that is still executing.
    self->_routine = {};
    self->NotifyComplete();
}

void DelayCommand::ExecInternal() { _routine = StartOnHost(Delay(KeepAlive(), this, _delayTime), "DelayCommand.ExecInternal"); }

void DelayCommand::TerminateInternal() {
    StopOnHost(_routine);
    BaseCommand::TerminateInternal();
}

// ---- WaitNextFrameCommand ----

engine::Routine WaitNextFrameCommand::Delay(std::shared_ptr<BaseCommand> keep, WaitNextFrameCommand* self) {
    co_await engine::WaitForEndOfFrame{};
    self->_routine = {};
    self->NotifyComplete();
}

void WaitNextFrameCommand::ExecInternal() {
    _routine = StartOnHost(Delay(KeepAlive(), this), "WaitNextFrameCommand.ExecInternal");
}

void WaitNextFrameCommand::TerminateInternal() {
    StopOnHost(_routine);
    BaseCommand::TerminateInternal();
}

// ---- AsyncLoadSceneCommand ----

const std::map<std::string, std::string>& AsyncLoadSceneCommand::SceneLoadPaths() {
    // The keys are the only scene names ExecInternal accepts, so a new scene needs an entry here
    // before it can be loaded by name.
    static const std::map<std::string, std::string> table = {
        {"uber", std::string("Assets/Scenes/uber") + SceneFileExtension},
        {"loading", std::string("Assets/Scenes/loading") + SceneFileExtension},
        {"_root", std::string("Assets/Scenes/_root") + SceneFileExtension},
    };
    return table;
}

engine::Routine AsyncLoadSceneCommand::LoadScene(std::shared_ptr<BaseCommand> keep, AsyncLoadSceneCommand* self) {
    for (;;) {
        // The end test comes first in each pass, so a null operation counts as finished and is not
        // dereferenced for its progress below.
        if (!self->_operation || self->_operation->IsDone()) {
            self->_routine = {};
            self->NotifyComplete();
            co_return;
        }
        self->OnProgressChange.Invoke(self->_operation->Progress());
        co_await engine::NextFrame{};
    }
}

void AsyncLoadSceneCommand::ExecInternal() {
    const auto& table = SceneLoadPaths();
    auto it = table.find(_sceneName);
    if (it == table.end()) throw UnknownSceneError("找不到匹配项:" + _sceneName);
    _operation = engine::SceneManager::LoadSceneAsync(it->second, engine::LoadSceneMode::Additive, true, 100);
    _routine = StartOnHost(LoadScene(KeepAlive(), this), "AsyncLoadSceneCommand.ExecInternal");
}

void AsyncLoadSceneCommand::TerminateInternal() {
    // Ends only the wait and the progress reports; _operation is neither cancelled nor reset, so
    // Operation() still returns it.
    StopOnHost(_routine);
    BaseCommand::TerminateInternal();
}

// ---- UnloadSceneCommand ----

engine::Routine UnloadSceneCommand::WaitUntilSceneUnloaded(std::shared_ptr<BaseCommand> keep,
                                                           engine::SceneOperationPtr operation,
                                                           std::function<void()> callback) {
    while (operation && !operation->IsDone()) co_await engine::NextFrame{};
    // A null operation skips the loop above and arrives here without waiting a frame.
    callback();
}

void UnloadSceneCommand::ExecInternal() {
    engine::Scene* scene = engine::SceneManager::GetSceneByName(_sceneName);
    if (!scene || !scene->IsLoaded()) {
        NotifyComplete();
        return;
    }
    auto operation = engine::SceneManager::UnloadSceneAsync(scene);
    _routine = StartOnHost(WaitUntilSceneUnloaded(KeepAlive(), operation,
                                                  [this] {
                                                      // The raw this stays valid because the coroutine
                                                      // that calls this lambda also holds the KeepAlive()
                                                      // pointer.
                                                      _routine = {};
                                                      NotifyComplete();
                                                  }),
                           "UnloadSceneCommand.ExecInternal");
}

void UnloadSceneCommand::TerminateInternal() {
    StopOnHost(_routine);
    BaseCommand::TerminateInternal();
}

// ---- one-step scene and object commands ----

void SetActiveSceneCommand::ExecInternal() {
    engine::Scene* scene = engine::SceneManager::GetSceneByName(_scene);
    if (!scene || !engine::SceneManager::SetActiveScene(scene))
        engine::log::Error("SetActiveSceneCommand.ExecInternal: scene not loaded: " + _scene);
    // Reached after a failure too, so whoever waits for this command is not held up by a missing
    // scene.
    NotifyComplete();
}

void MoveObjectToSceneCommand::ExecInternal() {
    engine::GameObject* obj = _obj.Get();
    engine::Scene* scene = engine::SceneManager::GetSceneByName(_name);
    // Both are checked before the detach, so a missing scene leaves the object under its present
    // parent.
    if (obj && scene) {
        obj->SetParent(nullptr);
        engine::SceneManager::MoveGameObjectToScene(obj, scene);
    } else {
        engine::log::Error("MoveObjectToSceneCommand.ExecInternal: no object or no scene " + _name);
    }
    NotifyComplete();
}

void SetActiveCommand::ExecInternal() {
    // The handle is weak: a target destroyed since construction tests as null and is skipped
    // without a log entry.
    if (engine::GameObject* target = _targetObject.Get()) target->SetActive(_targetStatus);
    NotifyComplete();
}

}  // namespace CoreToolkit::Command
