/*
 * Runs the start of the application, the consent gate and the command queues that load the menu,
 * reload the game or swap a track. Awake ends in GDPR, which goes straight to Init or waits for
 * the consent window; acceptance wipes the preferences, closes the curtain and then reaches Init,
 * which asks the state machine for the menu. Work that must follow a queue hangs on completion
 * handlers, not on the lines after Execute. Callbacks that lead back into this object first check
 * a watch on its life.
 */
#include "core/flow/GameManager.h"

#include "core/flow/GameModeManager.h"
#include "core/flow/SceneFlowCommands.h"
#include "core/flow/StartupCommands.h"
#include "core/toolkit/DeviceUtils.h"
#include "core/toolkit/SceneCommands.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/Fields.h"
#include "engine/services/Device.h"
#include "engine/services/Preferences.h"

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>

namespace Zelv {

using CoreToolkit::Command::CommandPtr;
using CoreToolkit::Command::ICommand;
using CoreToolkit::Command::QueueCommand;
using GameModes::GameModeManager;
using GameModes::GameModeState;

// Allocated on first use and never deleted, so code running during static destruction can still
// reach it.
engine::rx::ReactiveProperty<bool>& GameManager::IsApplicationPause() {
    static auto* value = new engine::rx::ReactiveProperty<bool>(false);
    return *value;
}

void GameManager::ResetForTestsAll() {
    IsApplicationPause().SetValue(false);
    ResetForTests();
}

// Only the key's presence counts, so consent is withdrawn by deleting the key; a stored 0 would
// still read as accepted.
bool GameManager::IsGDPRAccepted() { return engine::Preferences::HasKey(GDPRAcceptedKey); }
bool GameManager::IsFirstLaunch() { return engine::Preferences::GetInt(IsFirstLaunchKey, 0) == 1; }

void GameManager::Awake() {
    Flow::ShushuCache::StartLoadingTime = static_cast<float>(engine::Time::realtimeSinceStartup);
    engine::Time::targetFrameRate = 60;
    Utils::Threading::MainThreadQueue::Init();
    engine::device::SetScreenNeverSleeps(true);
    // Comes last because, with consent already given, Init and its state request run inside this
    // call.
    GDPR();
}

void GameManager::GDPR() {
    if (auto* machine = GameModeManager::Instance()) machine->SetGameState(GameModeState::NONE);
    if (IsGDPRAccepted()) {
        Init();
        return;
    }
    // ReloadGame brings control here again, and a subscription left from an earlier pass would
    // start a second initialisation.
    ReleaseConsentWindow();
    auto* window = Flow::Services().windows->OpenWindow(Flow::UiWindows::GDPR);
    // A null window stays null through the cast, so a window that did not open and one of another
    // type meet the same error, and Init is not reached.
    auto* consent = dynamic_cast<Flow::IConsentWindow*>(window);
    if (!consent) {
        engine::log::Error("GameManager.GDPR: the consent window cannot be opened");
        return;
    }
    _consentWindow = consent;
    _consentToken = consent->OnGDPRAccepted.Add([this, watch = Life().Watch()] {
        if (watch.Alive()) OnConsentAccepted();
    });
}

// Token 0 stands for no subscription. Both fields are cleared, so calls from GDPR, from acceptance
// and from OnDestroy may follow one another in any order.
void GameManager::ReleaseConsentWindow() {
    if (_consentWindow && _consentToken) _consentWindow->OnGDPRAccepted.Remove(_consentToken);
    _consentWindow = nullptr;
    _consentToken = 0;
}

void GameManager::OnConsentAccepted() {
    // One acceptance, one initialisation: the subscription ends with it.
    ReleaseConsentWindow();
    // The wipe must precede the write of the consent key, or it would erase it. It also removes
    // IsFirstLaunch, so the Init that follows takes this run for a first launch.
    engine::Preferences::DeleteAll();
    engine::Preferences::Save();
    engine::Preferences::SetInt(GDPRAcceptedKey, 1);
    engine::Preferences::Save();
    InitSceneFade();
}

void GameManager::InitSceneFade() {
    auto queue = std::make_shared<QueueCommand>();
    // False closes the curtain; ReloadGame and LoadTrack end with true to lift it.
    queue->Add(std::make_shared<SceneManagment::SceneFadeCommand>(false, Flow::FaderTypeEnum::Default));
    queue->AddCompleteHandler([watch = Life().Watch()](ICommand&) {
        if (!watch.Alive()) return;
        if (auto* root = GameManager::Instance()) root->Init();
    });
    queue->Execute();
}

void GameManager::Init() {
    // Keeps the decimal separator a point whatever the device's language. The C++ call affects
    // streams created afterwards, so both lines precede the load.
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
    // Presence decides, not the value: with no key 1 is written, and the next Init finds the key
    // and writes 0, even within the same session.
    engine::Preferences::SetInt(IsFirstLaunchKey, engine::Preferences::HasKey(IsFirstLaunchKey) ? 0 : 1);
    engine::Preferences::Save();
    if (auto* machine = GameModeManager::Instance()) machine->SetGameState(GameModeState::TO_MAIN_MENU_FROM_LOADER);
}

CommandPtr GameManager::LoadMenu(bool isFirstLoad) {
    using namespace SceneManagment;
    using namespace ResourcesManagment;
    auto queue = std::make_shared<QueueCommand>();
    if (isFirstLoad) {
        queue->Add(std::make_shared<NtpSyncCommand>());
        queue->Add(std::make_shared<ClearDataCommand>());
        queue->Add(std::make_shared<Data::LoadDataCommand>());
        queue->Add(std::make_shared<LoadLocalServiceCommand>());
        queue->Add(std::make_shared<LoadProgressCommand>());
        queue->Add(std::make_shared<LoginCommand>());
        queue->Add(std::make_shared<LoadCloudControlCommand>());
        queue->Add(std::make_shared<GenerateTimersCommand>());
        queue->Add(std::make_shared<ChooseGameStateCommand>());
        queue->Add(std::make_shared<Flow::InitAudioManagerCommand>());
        queue->Add(std::make_shared<LoadLoadingCommand>());
        queue->Add(std::make_shared<LoadUberSceneCommand>());
        queue->Add(std::make_shared<LoadResourcesCommand>());
        queue->Add(std::make_shared<Flow::InitTrackCommand>());
    } else {
        // A return repeats only scene and resource steps, relying on the data, progress and login
        // of the first load.
        queue->Add(std::make_shared<LoadLoadingCommand>());
        queue->Add(std::make_shared<UnloadUnusedCommand>());
        queue->Add(std::make_shared<LoadUberSceneCommand>());
        queue->Add(std::make_shared<LoadResourcesCommand>());
        queue->Add(std::make_shared<Flow::InitTrackCommand>());
    }
    // Added now, before the enclosing queue adds its own handler: the state becomes IN_MAIN_MENU
    // (and the garage is set up) while the loading screen still covers the screen.
    queue->AddCompleteHandler([](ICommand&) {
        if (auto* machine = GameModeManager::Instance()) machine->SetGameState(GameModeState::IN_MAIN_MENU);
    });
    return queue;
}

void GameManager::ReloadGame() {
    using namespace SceneManagment;
    auto queue = std::make_shared<QueueCommand>();
    queue->Add(std::make_shared<SceneFadeCommand>(false, Flow::FaderTypeEnum::Default));
    queue->Add(std::make_shared<Flow::CloseAllWindowsCommand>());
    queue->Add(std::make_shared<Flow::SetScreenCommand>(Flow::UiScreens::None));
    queue->Add(std::make_shared<LoadLoadingCommand>());
    queue->Add(std::make_shared<ResourcesManagment::UnloadUnusedCommand>());
    auto unloadLoading = std::make_shared<CoreToolkit::Command::UnloadSceneCommand>("loading");
    // Attached to this step rather than to the queue, so the consent step starts once the loading
    // scene is gone and before the curtain lifts.
    unloadLoading->AddCompleteHandler([watch = Life().Watch()](ICommand&) {
        if (!watch.Alive()) return;
        if (auto* root = GameManager::Instance()) root->GDPR();
    });
    queue->Add(unloadLoading);
    queue->Add(std::make_shared<SceneFadeCommand>(true, Flow::FaderTypeEnum::Default));
    queue->Execute();
}

void GameManager::LoadTrack(std::string trackID, std::function<void(bool)> callback, Flow::FaderTypeEnum faderType) {
    using namespace SceneManagment;
    auto queue = std::make_shared<QueueCommand>();
    queue->Add(std::make_shared<SceneFadeCommand>(false, faderType));
    queue->Add(std::make_shared<ResourcesManagment::LoadTrackResourcesCommand>(std::move(trackID)));
    queue->Add(std::make_shared<CoreToolkit::Command::WaitNextFrameCommand>());
    queue->Add(std::make_shared<Flow::InitTrackCommand>());
    auto unload = std::make_shared<ResourcesManagment::UnloadUnusedCommand>();
    // Kept only to compare addresses in the handler below; it is never dereferenced.
    const ICommand* unloadStep = unload.get();
    queue->Add(unload);
    queue->Add(std::make_shared<SceneFadeCommand>(true, faderType));
    // Runs as each step completes. Of the six steps only the fifth, the unload, matches, so the
    // callback gets false behind the closed curtain and true after the last fade.
    queue->AddCommandCompleteHandler([callback, unloadStep](QueueCommand&, ICommand& step) {
        if (&step == unloadStep && callback) callback(false);
    });
    queue->AddCompleteHandler([callback](ICommand&) {
        if (callback) callback(true);
    });
    queue->Execute();
}

void GameManager::SetPause(bool isPaused) { SetTimeScale(isPaused ? 0.0f : 1.0f); }

void GameManager::SetTimeScale(float newTimeScale) {
    engine::Time::timeScale = newTimeScale;
    // A scale of 0.5 gives a step of 0.01 s. At 0 the previous step stays, so the physics step
    // never becomes zero.
    if (std::fabs(newTimeScale) > std::numeric_limits<float>::denorm_min())
        engine::Time::fixedDeltaTime = 0.02 * static_cast<double>(newTimeScale);
}

void GameManager::SetPauseState(bool isPause) {
    auto* machine = GameModeManager::Instance();
    if (machine && machine->State() == GameModeState::GAME_RUNING && !isPause) machine->SetGameState(GameModeState::PAUSE);
}

void GameManager::Update() {
    if (Flow::ShushuCache::HasLogin) Flow::Services().sdk->TryDoEventFirstTouch();
}

void GameManager::OnApplicationFocus(bool hasFocus) { SetPauseState(!hasFocus); }

// Moving to the background only sets the shared flag.
void GameManager::OnApplicationPause(bool paused) { IsApplicationPause().SetValue(paused); }

void GameManager::OnDestroy() { ReleaseConsentWindow(); }

}  // namespace Zelv
