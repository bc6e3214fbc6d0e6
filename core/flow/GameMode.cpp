/*
 * Turns state changes of the game-state machine into handler calls and supplies the handlers for
 * the main menu and for a minimal race. An active mode subscribes GameStateChanged to its manager;
 * handlers act through Flow::Services and often finish by requesting another state, which leads to
 * the next handler. Menu handlers either run a command queue built around GameManager::LoadMenu
 * or, when the loaded track can stay, request IN_MAIN_MENU directly. Race handlers keep the race
 * timer and the time scale in step with the state, so whatever a pause or repair stops, the
 * handler that resumes play has to start again.
 */
#include "core/flow/GameMode.h"

#include "core/flow/FlowServices.h"
#include "core/flow/GameManager.h"
#include "core/flow/SceneFlowCommands.h"
#include "core/flow/StartupCommands.h"
#include "core/flow/TimeManager.h"
#include "engine/base/Log.h"
#include "engine/services/Preferences.h"
#include "engine/window/Input.h"

#include <utility>

namespace Zelv::GameModes {

using CoreToolkit::Command::CommandPtr;
using CoreToolkit::Command::QueueCommand;
using Flow::FaderTypeEnum;
using SceneManagment::SceneFadeCommand;

namespace {
// Gives null for an empty context as well as for another record type, so a handler has to test the
// pointer, as ToMainMenuFromMissionSelect does. The result is borrowed from the context and must
// not be kept after the handler returns.
template <typename T>
const T* As(const ContextPtr& context) {
    return dynamic_cast<const T*>(context.get());
}

Flow::FlowServices& Svc() { return Flow::Services(); }

// A mode that has not been registered has no manager; its requests are dropped.
void Request(GameModeManager* manager, GameModeState state, ContextPtr context = nullptr) {
    if (manager) manager->SetGameState(state, std::move(context));
}
}  // namespace

// ---- base ----------------------------------------------------------------------------------------

void GameMode::GameStateChanged(GameModeState state, const ContextPtr& context) {
    // There is no default case, so a compiler with switch warnings can point out a new state that
    // was not added here. States without a handler are listed explicitly at the end.
    switch (state) {
        case GameModeState::TO_MAIN_MENU_FROM_LOADER: ToMainMenuFromLoader(); break;
        case GameModeState::TO_MAIN_MENU_FROM_PLANET_SELECT:
            ToMainMenuFromPlanetSelect(As<ToMainMenuFromPlanetSelectStateContext>(context));
            break;
        case GameModeState::TO_PLANETSELECT_FROM_MAIN_MENU: ToPlanetSelectFromMainMenu(); break;
        case GameModeState::TO_MAIN_MENU_WITH_LEVEL_CHANGE_FROM_FINISH: ToMainMenuWithLevelChangeFromFinish(); break;
        case GameModeState::TO_MAIN_MENU_FROM_FAIL: ToMainMenuFromFail(); break;
        case GameModeState::TO_MAIN_MENU_FROM_WAITING_RUN: ToMainMenuFromWaitingRun(); break;
        case GameModeState::TO_MAIN_MENU_FROM_INNACTIVE: ToMainMenuFromInnactive(); break;
        case GameModeState::TO_MAIN_MENU_FROM_MISSION_SELECT:
            ToMainMenuFromMissionSelect(As<ToMainMenuFromMissionSelectContext>(context));
            break;
        case GameModeState::TO_MAIN_MENU_WITH_LANGUAGE_CHANGE: ToMainMenuWithLanguageChange(); break;
        case GameModeState::TO_MAIN_MENU_WITH_PROGRESS_RESET: ToMainMenuWithProgressReset(); break;
        case GameModeState::TO_PLANETSELECT_FROM_LAST_MISSION: ToPlanetSelectFromLastMission(); break;
        case GameModeState::IN_MAIN_MENU: InMainMenu(); break;
        case GameModeState::TO_GAME_SCENE: ToGameScene(); break;
        case GameModeState::TO_GAME_SCENE_ON_FIRST_MISSION: ToGameSceneOnFirstMission(); break;
        case GameModeState::TO_GAME_SCENE_FROM_CONSTRUCTOR: ToGameSceneFromConstructor(); break;
        case GameModeState::TO_GAME_SCENE_WITH_CONSTRUCTOR_SKIP: ToGameSceneWithConstructorSkip(); break;
        case GameModeState::IN_GAME_SCENE: InGameScene(); break;
        case GameModeState::WAITING_RUN: WaitingRun(); break;
        case GameModeState::RUN_GAME: RunGame(); break;
        case GameModeState::GAME_RUNING: GameRunning(); break;
        case GameModeState::PAUSE: Pause(); break;
        case GameModeState::REPAIRING: Repair(); break;
        case GameModeState::REPAIRED: Repaired(); break;
        case GameModeState::FINISH: Finish(); break;
        case GameModeState::FAIL: Fail(As<FailStateContext>(context)); break;
        case GameModeState::FUEL_EMPTY: FuelEmpty(); break;
        case GameModeState::CONTINUE_GAME: ContinueGame(); break;
        case GameModeState::CONTINUE_WITH_REFUEL: ContinueWithRefuel(); break;
        case GameModeState::RESTART_GAME: RestartGame(); break;
        case GameModeState::RELOAD_GAME: ReloadGame(); break;
        case GameModeState::NONE:
        case GameModeState::WAITING_CHECKPOINT:
        case GameModeState::CLOSE_CHECKPOINT:
        case GameModeState::FAIL_NEXT_FRAME: break;
    }
}

void GameMode::Activate() {
    if (!_manager) return;
    // A repeated Activate replaces the subscription instead of adding a second one, so a state
    // change still reaches the mode once. The handler holds a bare this and the destructor does
    // not unsubscribe, so Deactivate has to come before the mode is destroyed.
    if (_token) _manager->OnGameStateChangeAction.Remove(_token);
    _token = _manager->OnGameStateChangeAction.Add(
        [this](GameModeState state, const ContextPtr& context) { GameStateChanged(state, context); });
}

void GameMode::Deactivate() {
    if (_manager && _token) _manager->OnGameStateChangeAction.Remove(_token);
    // Clearing the token makes IsActive false and a second Deactivate harmless.
    _token = 0;
}

void GameMode::ReloadGame() {
    // With the key still present, the consent step at the end of the root's reload would skip the
    // window and go straight to Init.
    engine::Preferences::DeleteKey(GameManager::GDPRAcceptedKey);
    // The withdrawal is kept even if the game stops before the consent window is answered.
    engine::Preferences::Save();
    if (auto* root = GameManager::Instance()) root->ReloadGame();
}

void GameMode::StartConstructingRover() {
    auto& s = Svc();
    s.raceWorld->SelectCamera(Flow::GameCameras::RoverConstructor);
    // The screen is emptied first and the constructor screen set last, so its interface appears
    // only after camera, garage and background are ready.
    s.windows->SetScreen(Flow::UiScreens::None);
    s.raceWorld->StopEngine(false);
    s.garage->DisablePhysics();
    s.garage->ShowConstructor();
    s.raceWorld->SetBackgroundState(Flow::BackgroundType::Constructor);
    s.raceWorld->ResetCheckpoint();
    s.windows->SetScreen(Flow::UiScreens::Constructor);
}

void GameMode::BuildRealRover() {
    auto& s = Svc();
    // If no rover is built, or it has no hub, the race camera keeps its old target and no
    // telemetry is subscribed.
    if (!s.garage->BuildRealRover()) return;
    auto* hub = s.garage->HubTransform();
    if (!hub) return;
    s.raceWorld->SetCameraTarget(Flow::GameCameras::Race, hub);
    // Telemetry arrives through the virtual OnMileageChanged and OnAltitudeChanged, so a derived
    // mode only overrides those. The composite holds the subscription, whose callbacks use this
    // mode and must not outlast it.
    _gameModeDisposable.Add(s.garage->SubscribeHubTelemetry([this](float mileage) { OnMileageChanged(mileage); },
                                                            [this](float altitude) { OnAltitudeChanged(altitude); }));
}

// ---- main menu ---------------------------------------------------------------------------------------

void GameModeMainMenu::Activate() {
    GameMode::Activate();
    engine::Input::SetMultiTouchEnabled(false);
}

void GameModeMainMenu::Deactivate() {
    GameMode::Deactivate();
    // The setting belongs to the whole game, not to the mode, so leaving the menu has to restore
    // it for the mode that follows.
    engine::Input::SetMultiTouchEnabled(true);
}

CommandPtr GameModeMainMenu::BuildToMainMenuFromLoaderQueue() {
    auto queue = std::make_shared<QueueCommand>();
    queue->Add(std::make_shared<Flow::CloseAllWindowsCommand>());
    queue->Add(GameManager::LoadMenu(true));
    // The default curtain may still be closed from InitSceneFade. White closes first, the default
    // one is lifted while white covers the screen, and lifting white then reveals the finished
    // menu.
    queue->Add(std::make_shared<SceneFadeCommand>(false, FaderTypeEnum::White));
    queue->Add(std::make_shared<SceneFadeCommand>(true, FaderTypeEnum::Default));
    queue->Add(std::make_shared<SceneFadeCommand>(true, FaderTypeEnum::White));
    return queue;
}

void GameModeMainMenu::ToMainMenuFromLoader() { BuildToMainMenuFromLoaderQueue()->Execute(); }

void GameModeMainMenu::ReturnWithMissionChange(const std::string& missionId) {
    Svc().raceWorld->SetSnapshot(Flow::SnapshotTypes::Default);
    auto queue = std::make_shared<QueueCommand>();
    queue->Add(std::make_shared<SceneFadeCommand>(false, FaderTypeEnum::White));
    queue->Add(std::make_shared<Flow::CloseAllWindowsCommand>());
    queue->Add(std::make_shared<Flow::SetScreenCommand>(Flow::UiScreens::None));
    // Must run before LoadMenu, whose resource steps load the track and background of the current
    // mission. It follows the fade so that the change happens behind the curtain.
    queue->Add(std::make_shared<SetCompanyMissionCommand>(missionId));
    queue->Add(GameManager::LoadMenu(false));
    queue->Add(std::make_shared<Flow::ChangeBackgroundAudioCommand>(true));
    queue->Add(std::make_shared<SceneFadeCommand>(true, FaderTypeEnum::White));
    queue->Execute();
}

void GameModeMainMenu::ToMainMenuWithLevelChangeFromFinish() {
    if (!Manager() || Manager()->CurrentUserActivityState() != UserActivityGameState::Campaign) return;
    auto* progress = Flow::PlayerProgress();
    if (!progress) {
        engine::log::Error("GameModeMainMenu.ToMainMenuWithLevelChangeFromFinish: there is no player progress");
        return;
    }
    // If the next mission lies on a locked location, the active mission is loaded again, so the
    // player still gets back to the menu.
    const std::string target = progress->IsNextMissionOnUnlockedLocation() ? progress->GetNextMission() : progress->ActiveCompanyMissionID();
    ReturnWithMissionChange(target);
}

void GameModeMainMenu::ToMainMenuFromFail() {
    // Set before the request below, because InMainMenu reads the flag when that state arrives. No
    // queue runs here: the track stays loaded and only its mode changes.
    _garageChosen = true;
    Svc().windows->CloseAllWindows();
    Svc().raceWorld->SetTrackMode(Flow::TrackMode::Menu);
    Request(Manager(), GameModeState::IN_MAIN_MENU);
}

void GameModeMainMenu::ToMainMenuFromInnactive() {
    // Time is released first so that the load does not run at time scale 0. LoadMenu's own
    // completion handler then requests IN_MAIN_MENU.
    GameManager::SetPause(false);
    Svc().windows->CloseAllWindows();
    Svc().windows->SetScreen(Flow::UiScreens::None);
    GameManager::LoadMenu(false)->Execute();
}

void GameModeMainMenu::ToMainMenuFromMissionSelect(const ToMainMenuFromMissionSelectContext* context) {
    if (!context) {
        // The mission list and the agenda board always name a mission; without one there is nothing to load.
        engine::log::Error("GameModeMainMenu.ToMainMenuFromMissionSelect: no mission was given");
        return;
    }
    ReturnWithMissionChange(context->ChangeMissionToID);
}

// Uses the first-load queue because a new language or reset progress needs data and progress read
// again, which LoadMenu(false) leaves out. It does not go back through the consent step or Init.
void GameModeMainMenu::ReloadWithFirstLoad() {
    auto queue = std::make_shared<QueueCommand>();
    queue->Add(std::make_shared<SceneFadeCommand>(false, FaderTypeEnum::Default));
    queue->Add(std::make_shared<Flow::CloseAllWindowsCommand>());
    queue->Add(std::make_shared<Flow::SetScreenCommand>(Flow::UiScreens::None));
    queue->Add(GameManager::LoadMenu(true));
    queue->Add(std::make_shared<SceneFadeCommand>(true, FaderTypeEnum::Default));
    queue->Execute();
}

void GameModeMainMenu::ToMainMenuWithLanguageChange() { ReloadWithFirstLoad(); }
void GameModeMainMenu::ToMainMenuWithProgressReset() { ReloadWithFirstLoad(); }

// Leaves _garageChosen alone, unlike ToMainMenuFromFail, so a player who has only the first
// mission is sent on to the first race by InMainMenu.
void GameModeMainMenu::ToMainMenuFromWaitingRun() {
    Svc().raceWorld->SetTrackMode(Flow::TrackMode::Menu);
    Request(Manager(), GameModeState::IN_MAIN_MENU);
}

void GameModeMainMenu::ToGameSceneOnFirstMission() {
    LoadDefaultMainMenu();
    // the garage shows until the first race starts (a rover without its cargo waits there)
    Svc().windows->SetScreen(Flow::UiScreens::Constructor);
}

void GameModeMainMenu::InMainMenu() {
    auto* progress = Flow::PlayerProgress();
    // Straight back into the first race would bring the same rover to the same end: a player who
    // chose the garage after a loss gets it.
    const bool garageChosen = std::exchange(_garageChosen, false);
    if (progress && progress->HasFirstMissionOnly() && !garageChosen) {
        Request(Manager(), GameModeState::TO_GAME_SCENE_ON_FIRST_MISSION);
        // The request has already moved the machine on; continuing would lay the normal garage
        // set-up over the first-mission one.
        return;
    }
    LoadDefaultMainMenu();
    auto& s = Svc();
    s.raceWorld->SetBackgroundState(Flow::BackgroundType::Constructor);
    s.raceWorld->DisableBackgroundPitchEffect();
    s.raceWorld->StopEngine(false);
    s.raceWorld->ResetCheckpoint();
    s.windows->SetScreen(Flow::UiScreens::Constructor);
    s.windows->SetTopPanelButtonsActive(true);
    // Checked after the set-up has closed the windows, so the tutorial does not start while one is
    // open or still being processed.
    if (s.windows->OpenWindowsCount() == 0 && s.windows->ProcessingWindowsCount() == 0) s.tutorial->EnsureInstance();
}

void GameModeMainMenu::LoadDefaultMainMenu() {
    auto& s = Svc();
    // Every entry to the garage writes the preferences out, so changes made since the last save
    // survive if the game is stopped later.
    engine::Preferences::Save();
    s.windows->SetTopPanelActive(true);
    s.windows->SetTopPanelVisible(true);
    s.windows->CloseAllWindows();
    // The constructor returns to the origin before the camera takes its transform as target and
    // the parallax is reset, so both begin from its final place.
    s.garage->SetConstructorWorldPos(0, 0);
    s.raceWorld->SelectCamera(Flow::GameCameras::RoverConstructor);
    s.raceWorld->SetCameraTarget(Flow::GameCameras::RoverConstructor, s.garage->ConstructorTransform());
    s.raceWorld->ResetParallax();
    // The physics model is cleared before the constructor is shown, so the two are not present
    // together.
    s.garage->ClearPhysicsModel();
    s.garage->ShowConstructor();
}

// ---- race-mode stand-in -------------------------------------------------------------------------------

void StandInRaceMode::ToGameScene() { Request(Manager(), GameModeState::IN_GAME_SCENE); }

void StandInRaceMode::ToGameSceneFromConstructor() {
    Svc().windows->CloseAllWindows();
    Svc().windows->SetTopPanelButtonsActive(false);
    // InGameScene takes over from here with camera, track mode and race timer, so this handler
    // deals only with windows and the top panel.
    Request(Manager(), GameModeState::IN_GAME_SCENE);
    Svc().windows->SetScreen(Flow::UiScreens::Race);
    Svc().windows->SetTopPanelVisible(true);
}

void StandInRaceMode::ToGameSceneWithConstructorSkip() {
    GameManager::SetPause(false);
    Svc().windows->SetScreen(Flow::UiScreens::None);
    Svc().windows->CloseAllWindows();
    // This path goes to WAITING_RUN without passing IN_GAME_SCENE, so it sets the camera and track
    // mode that InGameScene would have set.
    Svc().raceWorld->SelectCamera(Flow::GameCameras::Race);
    Svc().raceWorld->ResetCheckpoint();
    Svc().raceWorld->SetTrackMode(Flow::TrackMode::Level);
    Request(Manager(), GameModeState::WAITING_RUN);
    Svc().windows->SetScreen(Flow::UiScreens::Race);
}

void StandInRaceMode::InGameScene() {
    Svc().raceWorld->SelectCamera(Flow::GameCameras::Race);
    Svc().raceWorld->SetTrackMode(Flow::TrackMode::Level);
    Request(Manager(), GameModeState::WAITING_RUN);
    if (auto* clock = TimeManager::Instance()) clock->ResetRaceTimer();
    Svc().windows->SetScreen(Flow::UiScreens::Race);
}

void StandInRaceMode::RunGame() {
    // After ContinueWithRefuel the timer is already started when RUN_GAME arrives, and the check
    // avoids a second start. This is the only call that passes true; the resuming handlers pass
    // false.
    if (auto* clock = TimeManager::Instance(); clock && !clock->IsRaceTimerActive()) clock->StartRaceTimer(true);
    Request(Manager(), GameModeState::GAME_RUNING);
}

// Time, top panel and race timer are all changed here, and ContinueGame has to undo each of them.
void StandInRaceMode::Pause() {
    GameManager::SetPause(true);
    Svc().windows->OpenWindow(Flow::UiWindows::Pause);
    Svc().windows->SetTopPanelVisible(false);
    if (auto* clock = TimeManager::Instance()) clock->StopRaceTimer();
}

void StandInRaceMode::ContinueGame() {
    GameManager::SetPause(false);
    // A pause taken in WAITING_RUN returns there with the timer left stopped, since RunGame will
    // start it. A pause taken during the run goes back to GAME_RUNING and resumes the timer at
    // once.
    if (StateBeforePause == GameModeState::WAITING_RUN) {
        Request(Manager(), GameModeState::WAITING_RUN);
    } else {
        Request(Manager(), GameModeState::GAME_RUNING);
        if (auto* clock = TimeManager::Instance()) clock->StartRaceTimer(false);
    }
    Svc().windows->SetTopPanelVisible(true);
    Svc().windows->CloseAllWindows();
}

void StandInRaceMode::Repair() {
    GameManager::SetPause(true);
    Svc().windows->OpenWindow(Flow::UiWindows::Repair);
    if (auto* clock = TimeManager::Instance()) clock->StopRaceTimer();
}

// Undoes Repair and, unlike ContinueGame, returns to GAME_RUNING without consulting
// StateBeforePause.
void StandInRaceMode::Repaired() {
    if (auto* clock = TimeManager::Instance()) clock->StartRaceTimer(false);
    GameManager::SetPause(false);
    Svc().windows->CloseAllWindows();
    Request(Manager(), GameModeState::GAME_RUNING);
}

// Requests no further state, so the machine stays in FINISH until other code moves it; Fail and
// FuelEmpty behave the same way.
void StandInRaceMode::Finish() {
    if (auto* clock = TimeManager::Instance()) clock->StopRaceTimer();
}

// The context is ignored, so a null one is acceptable.
void StandInRaceMode::Fail(const FailStateContext*) {
    if (auto* clock = TimeManager::Instance()) clock->StopRaceTimer();
}

void StandInRaceMode::FuelEmpty() {
    if (auto* clock = TimeManager::Instance()) clock->StopRaceTimer();
}

void StandInRaceMode::ContinueWithRefuel() {
    // Started before the wait, so RunGame finds the timer active and leaves it as it is.
    if (auto* clock = TimeManager::Instance()) clock->StartRaceTimer(false);
    Request(Manager(), GameModeState::WAITING_RUN);
}

}  // namespace Zelv::GameModes
