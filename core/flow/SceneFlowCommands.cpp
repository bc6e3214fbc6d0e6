/*
 * Carries out the steps that swap scenes and bring in a mission's track and background. The scene
 * commands build an inner queue and complete when it does, while the one-step commands call a flow
 * service and complete at once. LoadResourcesCommand looks up the current mission, runs the track
 * and background loads side by side through ResourcesManager, then sets the parallax.
 * ResourcesManager keeps one list of loads per kind and shares templates through counted handles,
 * so a template outlives the manager's own hold while a user still has one.
 */
#include "core/flow/SceneFlowCommands.h"

#include <map>

#include "core/flow/StartupCommands.h"
#include "data/catalogue/GameLocations.h"
#include "engine/base/Log.h"
#include "engine/http/LaterFrame.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Scene.h"
#include "engine/kernel/Template.h"

#include <algorithm>

namespace Zelv::SceneManagment {

using namespace CoreToolkit::Command;

void LoadLoadingCommand::ExecInternal() {
    // The loading scene is queued ahead of the unloads, so something is on screen while the old
    // scenes go.
    auto queue = std::make_shared<QueueCommand>();
    queue->Add(std::make_shared<AsyncLoadSceneCommand>(_sceneName));
    // Decided now, before the loading scene comes in: every scene but the root and loading scenes goes.
    for (engine::Scene* scene : engine::SceneManager::LoadedScenes()) {
        const std::string& name = scene->Name();
        if (name == "_root" || name == "loading" || name == "game") continue;
        queue->Add(std::make_shared<UnloadSceneCommand>(name));
    }
    queue->Add(std::make_shared<DelayCommand>(0.5f));
    // The handler captures keep so that this command still exists when the queue finishes, which
    // may be long after ExecInternal has returned.
    auto keep = KeepAlive();
    queue->AddCompleteHandler([this, keep](ICommand&) { NotifyComplete(); });
    queue->Execute();
}

void LoadUberSceneCommand::ExecInternal() {
    auto queue = std::make_shared<QueueCommand>();
    auto load = std::make_shared<AsyncLoadSceneCommand>(_sceneName);
    const auto progressToken = load->OnProgressChange.Add([](float progress) {
        if (auto* screen = Flow::Services().loadingScreen) {
            // Scales the load's 0 to 0.9 range to a full bar: 0.45 shows as 0.5, and 0.9 or more
            // shows as 1.
            screen->SetLoadingProgress(std::clamp(progress / 0.9f, 0.0f, 1.0f));
            screen->SetLoadingText(Caption);
        }
    });
    queue->Add(load);
    // The new scene becomes active before "loading" goes, so the active scene is not the one being
    // unloaded.
    queue->Add(std::make_shared<SetActiveSceneCommand>(_sceneName));
    queue->Add(std::make_shared<UnloadSceneCommand>("loading"));
    queue->Add(std::make_shared<DelayCommand>(0.5f));
    auto keep = KeepAlive();
    // The load is held weakly: it holds the queue through its own completion handler.
    queue->AddCompleteHandler([this, keep, weakLoad = std::weak_ptr<AsyncLoadSceneCommand>(load), progressToken](ICommand&) {
        // Drops the progress listener once the queue is done; if the load is already gone, its
        // listeners went with it.
        if (auto l = weakLoad.lock()) l->OnProgressChange.Remove(progressToken);
        NotifyComplete();
    });
    queue->Execute();
}

void SceneFadeCommand::ExecInternal() {
    auto* fader = Flow::Services().fader;
    auto keep = KeepAlive();
    // The command stays open until the fader calls this, so a queue holding the fade waits for the
    // curtain.
    auto done = [this, keep] { NotifyComplete(); };
    if (_isFadeIn)
        fader->FadeIn(done, _faderType);
    else
        fader->FadeOut(done, _faderType);
}

void InitParallaxParamsCommand::ExecInternal() {
    // A null mission and a mission without a location end the same way: an error is logged, the
    // coefficients stay as they were and the command still completes.
    auto location = _config ? _config->GetLocationConfig() : nullptr;
    if (location)
        Flow::Services().raceWorld->SetupParallaxProperties(location->LayersSpeedCoeff, location->LayersAltitudeCoeff);
    else
        engine::log::Error("InitParallaxParamsCommand: the mission has no location");
    NotifyComplete();
}

}  // namespace Zelv::SceneManagment

namespace Zelv::ResourcesManagment {

using namespace CoreToolkit::Command;

// One request. It starts with a callback and no hold; delivery fills held, if the template loaded,
// and empties callback. ReleaseAll tells finished from pending requests by these two fields.
struct ResourcesManager::Load {
    std::string address;
    TemplateCallback callback;
    Flow::TemplateHandle held;  // the manager's own hold once delivered
    bool released = false;
};

// Returns a shared handle whose deleter releases the template by address. Two calls with the same
// address and pointer share one count while a handle lives, so the release comes once, after the
// last user lets go. The map holds weak pointers and so keeps nothing loaded itself.
Flow::TemplateHandle ResourcesManager::Hold(const std::string& address, const engine::Template* loaded) {
    if (!loaded) return nullptr;
    static std::map<std::string, std::weak_ptr<const engine::Template>> live;
    auto& slot = live[address];
    if (auto h = slot.lock(); h && h.get() == loaded) return h;
    // If the address now yields another pointer, a new handle takes the slot and the old one's
    // deleter leaves the release to it.
    Flow::TemplateHandle h(loaded, [address](const engine::Template*) {
        auto it = live.find(address);
        // A newer hold of the same address keeps it loaded.
        if (it != live.end() && !it->second.expired()) return;
        // The entry goes before the release, so the next Hold of this address starts with an empty
        // slot.
        if (it != live.end()) live.erase(it);
        engine::Templates::Release(address);
    });
    slot = h;
    return h;
}

// For example, "Track01" gives "Assets/GameData/AAResources/Tracks/Track01.prefab".
std::string ResourcesManager::TrackAddress(const std::string& trackName) {
    return std::string(TracksFolder) + trackName + TemplateExtension;
}

std::string ResourcesManager::BackgroundAddress(const std::string& backgroundName) {
    return std::string(BackgroundsFolder) + backgroundName + TemplateExtension;
}

// Empties one kind's list. A finished load gives up its hold; a pending one has its callback
// queued with nullptr, so a command waiting on it is not left hanging. A load that failed has
// neither and needs nothing.
void ResourcesManager::ReleaseAll(std::vector<std::shared_ptr<Load>>& handles) {
    for (auto& load : handles) {
        load->released = true;
        if (load->held) {
            load->held.reset();  // released now unless a track still holds it
        } else if (load->callback) {
            // A load released before it finished still answers (with none), so its step completes.
            engine::PostInLaterFrame([callback = std::move(load->callback)] { callback(nullptr); });
        }
        load->callback = nullptr;
    }
    handles.clear();
}

// Starts a load after releasing the earlier ones of its kind. If B is asked for before A has
// arrived, A's callback gets nullptr in a later frame and only B is loaded. The other kind's list
// is untouched.
void ResourcesManager::LoadAsync(std::vector<std::shared_ptr<Load>>& handles, const std::string& address, TemplateCallback callback) {
    ReleaseAll(handles);
    auto load = std::make_shared<Load>();
    load->address = address;
    load->callback = std::move(callback);
    handles.push_back(load);
    // Asynchronous as a content load is: the template arrives in a later frame.
    engine::PostInLaterFrame([weak = std::weak_ptr<Load>(load)] {
        auto l = weak.lock();
        if (!l || l->released) return;
        std::string error;
        const engine::Template* result = engine::Templates::Load(l->address, &error);
        if (!result) engine::log::Error("ResourcesManager: the template " + l->address + " cannot be loaded");
        l->held = Hold(l->address, result);
        // Moved out before the call, because the callback may start another load of this kind and
        // so release this request.
        auto callback = std::move(l->callback);
        l->callback = nullptr;
        if (callback) callback(l->held);
    });
}

void ResourcesManager::LoadTrackAsync(const std::string& trackName, TemplateCallback callback) {
    LoadAsync(_trackHandles, TrackAddress(trackName), std::move(callback));
}

void ResourcesManager::LoadBackgroundAsync(const std::string& backgroundName, TemplateCallback callback) {
    LoadAsync(_backgroundHandles, BackgroundAddress(backgroundName), std::move(callback));
}

void ResourcesManager::UnloadUnused(std::function<void()> callback) {
    // The unloading happens now; only the answer is put off to a later frame.
    const size_t dropped = engine::content::UnloadUnusedAssets();
    if (dropped) engine::log::Info("ResourcesManager.UnloadUnused: " + std::to_string(dropped) + " unused assets unloaded");
    engine::PostInLaterFrame([callback = std::move(callback)] {
        if (callback) callback();
    });
}

// Unlike ReleaseAll, this discards pending callbacks without answering them; clearing the lists
// then drops the manager's holds.
void ResourcesManager::OnDestroy() {
    for (auto* list : {&_trackHandles, &_backgroundHandles})
        for (auto& load : *list) {
            load->released = true;
            load->callback = nullptr;
        }
    _trackHandles.clear();
    _backgroundHandles.clear();
}

void LoadResourcesCommand::ExecInternal() {
    Data::MissionPtr mission;
    // Without player progress the mission stays null and takes the same path as an unknown mission
    // ID.
    if (auto* progress = Flow::PlayerProgress())
        mission = Data::GameMissionsManager::Instance().FindItem<Data::GameMissionDataItem>(progress->ActiveCompanyMissionID());
    if (!mission) {
        engine::log::Error("LoadResourcesCommand: there is no current mission; no track is loaded");
        NotifyComplete();
        return;
    }
    auto group = std::make_shared<ParallelCommand>();
    group->Add(std::make_shared<LoadTrackResourcesCommand>(mission->PrefabName));
    group->Add(std::make_shared<LoadBackgroundResourcesCommand>(mission->BackgroundPrefabName));
    auto keep = KeepAlive();
    // Runs once both loads have completed, even if one brought no template. The captured mission
    // keeps its data alive until the parallax command takes it.
    group->AddCompleteHandler([this, keep, mission](ICommand&) {
        auto parallax = std::make_shared<SceneManagment::InitParallaxParamsCommand>(mission);
        parallax->AddCompleteHandler([this, keep](ICommand&) { NotifyComplete(); });
        parallax->Execute();
    });
    group->Execute();
}

void LoadTrackResourcesCommand::ExecInternal() {
    auto* resources = ResourcesManager::Instance();
    if (!resources) return;
    auto keep = KeepAlive();
    resources->LoadTrackAsync(_trackName, [this, keep](const Flow::TemplateHandle& t) {
        // A failed or replaced load passes a null handle here, and the step still completes so
        // that the parallel group can finish.
        Flow::Services().raceWorld->SetTrackPrefab(t);
        NotifyComplete();
    });
}

void LoadBackgroundResourcesCommand::ExecInternal() {
    auto* resources = ResourcesManager::Instance();
    if (!resources) return;
    auto keep = KeepAlive();
    resources->LoadBackgroundAsync(_backgroundName, [this, keep](const Flow::TemplateHandle& t) {
        // Looked up when the template arrives rather than when the load starts, so the parallax
        // object in place at that moment becomes the parent.
        engine::GameObject* parent = Flow::Services().raceWorld->BackgroundParallax();
        if (!t)
            engine::log::Error("LoadBackgroundResourcesCommand: no background template " + _backgroundName + "; the track has no background");
        else if (!parent)
            engine::log::Error("LoadBackgroundResourcesCommand: there is no background parallax for " + _backgroundName);
        else
            engine::Instantiate(t.get(), parent, false);
        NotifyComplete();
    });
}

void UnloadUnusedCommand::ExecInternal() {
    auto* resources = ResourcesManager::Instance();
    if (!resources) return;
    // Keeps the command alive across the frames until the manager answers.
    auto keep = KeepAlive();
    resources->UnloadUnused([this, keep] { NotifyComplete(); });
}

}  // namespace Zelv::ResourcesManagment

namespace Zelv::Flow {

// These steps have no asynchronous part: the service call returns first, then the queue moves on.
void CloseAllWindowsCommand::ExecInternal() {
    Services().windows->CloseAllWindows();
    NotifyComplete();
}

void SetScreenCommand::ExecInternal() {
    Services().windows->SetScreen(_screen);
    NotifyComplete();
}

void InitTrackCommand::ExecInternal() {
    Services().raceWorld->InitTrack();
    NotifyComplete();
}

void InitAudioManagerCommand::ExecInternal() {
    Services().raceWorld->InitAudioManager();
    NotifyComplete();
}

void ChangeBackgroundAudioCommand::ExecInternal() {
    Services().raceWorld->ChangeBackgroundAudio(_toConstructor);
    NotifyComplete();
}

}  // namespace Zelv::Flow
