/*
 * Runs a race from the moment the garage is left until the result window opens. Each entry builds
 * a drivable rover, asks the manager for WAITING_RUN and then for a failing or empty-battery state
 * if the rover cannot go. RunGame starts the recording, the timer and GAME_RUNING. Finish, Fail
 * and FuelEmpty fill one shared result record, report the run to the player progress and hand the
 * record to a delayed routine that opens the windows. An active checkpoint turns a fail into an
 * offer and leaves the run unreported. The flag _runReported keeps a restart from reporting the
 * same run twice.
 */
#include "screens/race/GameModeRaceNormal.h"

#include "core/flow/AgendasManager.h"
#include "core/flow/FlowServices.h"
#include "core/flow/GameManager.h"
#include "core/flow/RaceScreen.h"
#include "core/flow/TimeManager.h"
#include "core/toolkit/FloatRounding.h"
#include "data/catalogue/CompositeResource.h"
#include "data/catalogue/GameLocations.h"
#include "data/profile/UserProgress.h"
#include "data/profile/Wallet.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Routine.h"
#include "engine/kernel/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/services/Preferences.h"
#include "race/audio/AudioManager.h"
#include "race/replay/ReplaySystem.h"
#include "race/replay/ShadowItems.h"
#include "race/track/TrackController.h"
#include "rover/construction/RoverConstructor.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverBuilder.h"
#include "rover/race/PilotController.h"
#include "rover/race/RaceServices.h"
#include "rover/race/RoverPhysicsElement.h"
#include "race/shadow/ShadowRover.h"
#include "screens/RaceStatsWindowConfig.h"

#include <cfenv>
#include <cmath>
#include <algorithm>
#include <limits>
#include <optional>

namespace Zelv::GameModes {

using Flow::GameCameras;
using Flow::UiScreens;
using Flow::UiWindows;
using GameCurrency::CurrencyItem;
using GameCurrency::CurrencyTypes;
using Physics::RoverBlackBox;
using Physics::RoverBuilder;
using Track::TrackController;

namespace {

Flow::FlowServices& Svc() { return Flow::Services(); }

// Every state change here goes through this helper, so a mode that has no manager yet drops the
// request instead of dereferencing null.
void Request(GameModeManager* manager, GameModeState state, ContextPtr context = nullptr) {
    if (manager) manager->SetGameState(state, std::move(context));
}

std::shared_ptr<Data::UserMission> CurrentMission() {
    auto* progress = Data::UserProgress::Instance();
    return progress ? progress->CurrentMission() : nullptr;
}

std::string CurrentMissionId() {
    auto m = CurrentMission();
    return m ? m->ID : std::string();
}

bool IsXmasMission() {
    auto m = CurrentMission();
    return m && m->Location && m->Location->Biome == Data::BiomeType::Xmas;
}

// Makes the controller when the scene has none, so callers may use the result unchecked.
// Deactivate asks for the instance directly instead, so that leaving the mode does not create one
// just to stop it.
ReplaySystem::ReplayController* Replay() {
    if (auto* r = ReplaySystem::ReplayController::Instance()) return r;
    return engine::GameObject::Create("ReplayController")->AddComponent<ReplaySystem::ReplayController>();
}

void PlaySound(Audio::AudioClipsEnum clip) { Audio::PlayInterfaceSound(clip); }

// The rover's engine sound (through the rover's sound service, as the rover hub starts it too).
void StartEngineSound() {
    if (auto* sounds = Physics::RaceServices().sounds) sounds->StartEngine();
}

TimeManager* Clock() { return TimeManager::Instance(); }

// The end windows' routines run on the game root, so that they outlive the scene's objects; a
// world without one (tests, tools) gets a kept host of its own.
class RaceRoutineHost final : public engine::Component {};

// Looks for the game root first, then for a host made earlier, and only then makes one. The new
// host survives scene loads and is found by the second lookup next time, so repeated calls do not
// pile up hosts.
engine::Component* RoutineHost() {
    if (auto* root = engine::FindObjectOfType<GameManager>()) return root;
    if (auto* host = engine::FindObjectOfType<RaceRoutineHost>()) return host;
    auto* go = engine::GameObject::Create("RaceRoutineHost");
    engine::DontDestroyOnLoad(go);
    return go->AddComponent<RaceRoutineHost>();
}

// Hundredths of a second of the race timer, as the progress records times.
std::vector<int32_t> RaceTimes() {
    // The list holds a single entry, the timer's value at the moment of the call, or zero without
    // a clock. Callers stop the timer first where they want a settled time.
    auto* clock = Clock();
    return {Utils::FloatRounding::ToIntFromFloat(clock ? clock->RaceTime.Value() : 0.f)};
}

// The routine can outlive the mode, so the raw mode pointer may be used only after life.Alive()
// has been checked again following each wait. The record is held by shared pointer and stays valid
// regardless.
engine::Routine DelayOpenRaceFailScreen(engine::LifeWatch life, GameModeRaceNormal* mode, GameModeRaceNormal::Record record,
                                  float delay) {
    auto& s = Svc();
    s.windows->SetTopPanelVisible(false);
    s.windows->SetScreen(UiScreens::None);
    if (auto* track = TrackController::Instance()) track->HideTrackGameItems();
    // No headline is shown when the player gave up or has just been through the checkpoint offer.
    // The offer's flag stays up after a refusal, until the next entry into a race clears it, so a
    // refused offer leads straight to the statistics.
    if ((life.Alive() && mode->IsWaitingCheckpointResult()) || record->EndReason == RaceEndReason::PilotGaveUp) {
        if (life.Alive()) mode->OpenRaceStatsWindow(record);
        co_return;
    }
    // Both waits count real time, because Fail and FuelEmpty slow the game's time scale. With the
    // default delays the statistics come 0.2 + 1.5 = 1.7 seconds after the routine starts,
    // whatever the scale.
    co_await engine::WaitForSecondsRealtime(delay);
    if (!life.Alive()) co_return;
    auto* headline = Svc().windows->OpenWindowWithConfig(UiWindows::PreFinishWindow, record);
    co_await engine::WaitForSecondsRealtime(GameModeRaceNormal::OpenStatWindowDelay);
    if (!life.Alive()) co_return;
    if (headline) headline->CloseWindow();
    mode->OpenRaceStatsWindow(record);
}

engine::Routine DelayOpenRaceFinishScreen(engine::LifeWatch life, GameModeRaceNormal* mode, GameModeRaceNormal::Record record,
                                    float delay, GameModeManager* manager) {
    co_await engine::WaitForSecondsRealtime(delay);
    if (!life.Alive()) co_return;
    if (auto* track = TrackController::Instance()) track->HideTrackGameItems();
    // The last campaign mission of its location ends on the finish camera.
    if (auto location = Data::GameLocationsManager::Instance().GetLocationByMissionID(record->MissionName);
        location && !location->CompanyMissions.empty() && location->CompanyMissions.back() &&
        location->CompanyMissions.back()->ID() == record->MissionName) {
        // Written before the headline window opens, since that window is given the same record.
        // The lookup relies on Finish having set MissionName before it started this routine.
        record->IsLastMissionOnPlanet = true;
        Svc().raceWorld->SelectCamera(GameCameras::RaceFinish);
    }
    auto* headline = Svc().windows->OpenWindowWithConfig(UiWindows::PreFinishWindow, record);
    co_await engine::WaitForSecondsRealtime(GameModeRaceNormal::OpenStatWindowDelay);
    // The headline is waited on for its opening animation; a window that never reports it ends
    // the wait after a few seconds rather than holding the results back for ever.
    for (double waited = 0; life.Alive() && headline && !headline->IsOpenAnimationCompleted() && waited < 5.0;
         waited += engine::Time::unscaledDeltaTime)
        co_await engine::NextFrame{};
    if (!life.Alive()) co_return;
    if (headline) headline->CloseWindow();
    mode->OpenRaceStatsWindow(record);
    // The preference is written only after the result window has been opened, so a routine that
    // ends early because the mode is gone does not mark the first delivery as complete.
    if (manager && manager->CurrentUserActivityState() == UserActivityGameState::Delivery) {
        engine::Preferences::SetInt("FirstDeliveryComplete", 1);
        engine::Preferences::Save();
    }
}

}  // namespace

GameModeRaceNormal::GameModeRaceNormal() = default;
GameModeRaceNormal::~GameModeRaceNormal() = default;

// ---- helpers -------------------------------------------------------------------------------------

RoverBuilder* GameModeRaceNormal::Builder() {
    if (auto* b = RoverBuilder::Instance()) return b;
    return engine::GameObject::Create("RoverBuilder")->AddComponent<RoverBuilder>();
}

// Rounds half to even, so 2.5 gives 2 and 3.5 gives 4. nearbyint follows the current
// floating-point rounding mode, which is therefore set for this one call and put back afterwards,
// so that other arithmetic on the thread is unaffected.
int GameModeRaceNormal::FinishMileage(float missionLength) {
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const int out = static_cast<int>(std::nearbyint(missionLength));
    std::fesetround(previous);
    return out;
}

// A started unit counts as a whole one: 120.1 gives 121, while exactly 120 stays 120.
int GameModeRaceNormal::FailMileage(float furthestX) { return static_cast<int>(std::ceil(furthestX)); }

// Pairs the largest mileage reached with the cockpit's height at the time of the call. After a
// rover has rolled back, the two need not belong to the same spot. Without a hub both are zero.
engine::Vector2 GameModeRaceNormal::FurthestPosition() const {
    auto* hub = RoverBlackBox::Instance();
    if (!hub) return {0, 0};
    return {hub->MaxMileage.Value(), hub->CockpitPosition.Value().y};
}

// The limit is the smallest positive float, so in practice only zero or less counts as empty; a
// remainder of 0.01 still lets the rover go. A missing hub does not count as empty.
bool GameModeRaceNormal::RoverOutOfEnergy() const {
    auto* hub = RoverBlackBox::Instance();
    return hub && hub->RealEnergy.Value() <= std::numeric_limits<float>::denorm_min();
}

// Answers yes when there is no hub or manager to ask. Otherwise the hub decides for the current
// activity, except for a campaign mission without data or packages, which needs no check.
bool GameModeRaceNormal::RoverMayStart() const {
    auto* hub = RoverBlackBox::Instance();
    if (!hub || !Manager()) return true;
    const auto activity = Manager()->CurrentUserActivityState();
    // A campaign mission that lists no packages is raced without one (the garage lets it start).
    if (activity == UserActivityGameState::Campaign) {
        auto mission = CurrentMission();
        if (!mission || !mission->DataItem || mission->DataItem->PartPackagesIDs.empty()) return true;
    }
    return hub->CheckRaceAvalibleByCurrentUserActivity(activity);
}

// Builds the rover at the container's present place, measures its lowest solid point there, and
// only then moves it to the spawn position. The order matters: the measured bottom belongs to the
// old height and is corrected by the distance moved. Callers check the builder's hub afterwards,
// as a build may yield none.
void GameModeRaceNormal::BuildRealRover() {
    auto* builder = Builder();
    auto* container = builder->_roverPhysicModelContainer ? builder->_roverPhysicModelContainer.Get() : builder->GetGameObject();
    const float builtAt = container->GetTransform()->Position().y;
    builder->BuildRealRover();
    const auto bottom = builder->SolidBottom();
    builder->SetSpawnPositionRealRover();
    // The grid's position is the ground the rover stands on (the start or the checkpoint platform):
    // a rover whose lowest part reaches below it is lifted onto it rather than built into it.
    if (bottom) {
        // Shifts the measured bottom by the container's move, then lifts by whatever is lacking.
        // Built at height 0 with its bottom at -0.5 and spawned at 10, the rover has its lowest
        // point at 9.5; it is raised by 0.55 to 10.55, which leaves that point at 10.05. A rover
        // already clear of the ground is not lowered.
        const auto at = container->GetTransform()->Position();
        const float lowest = *bottom + (at.y - builtAt);
        constexpr float kClearance = 0.05f;
        if (lowest < at.y + kClearance) container->GetTransform()->SetPosition({at.x, at.y + (at.y + kClearance - lowest), at.z});
    }
    // A newly built rover is a new run as far as reporting goes. Anything that must be reported
    // about the old run has to happen before this method is called.
    _runReported = false;
    // The cameras follow transforms of the rover just built, so their targets are set again on
    // each build. The pilot camera is set separately because a hub may have no pilot.
    if (auto* hub = builder->Hub()) {
        auto* t = hub->GetGameObject()->GetTransform();
        Svc().raceWorld->SetCameraTarget(GameCameras::Race, t);
        Svc().raceWorld->SetCameraTarget(GameCameras::RaceFinish, t);
        if (auto* pilot = hub->Pilot()) Svc().raceWorld->SetCameraTarget(GameCameras::Pilot, pilot->GetGameObject()->GetTransform());
    }
}

// ---- entry ---------------------------------------------------------------------------------------

void GameModeRaceNormal::Deactivate() {
    GameMode::Deactivate();
    if (auto* r = ReplaySystem::ReplayController::Instance()) r->StopPlayer();
}

void GameModeRaceNormal::ToGameScene() { Request(Manager(), GameModeState::IN_GAME_SCENE); }

namespace {
// The replay service prepares the shadow players and calls back at once; a replay it cannot read
// means no shadow, never a race that does not start.
void PrepareShadows(const std::function<void()>& then) {
    // The lambda refers to locals of this function, so the replay controller must not keep it
    // after InitNewPlayers returns. The flag is set before the continuation runs, which keeps the
    // final call from running it a second time, even if it threw halfway.
    bool called = false;
    auto once = [&] {
        if (called) return;
        called = true;
        then();
    };
    try {
        Replay()->InitNewPlayers(once);
    } catch (const std::exception& e) {
        engine::log::Error(std::string("GameModeRaceNormal: the shadow players cannot be prepared: ") + e.what());
    }
    once();
}
}  // namespace

// Saves and leaves the constructor grid, builds the rover, and only with a hub in place closes the
// windows and starts tracking the agendas. A failed build returns early, so no agenda tracking
// begins for a race that will not take place.
void GameModeRaceNormal::ToGameSceneFromConstructor() {
    Builder();  // the shadow rover is built by the rover builder, which the first race of a launch makes here
    PrepareShadows([this] {
        auto& s = Svc();
        if (auto* grid = RoverConstructor::Instance()) grid->ExitWithSave(true);
        BuildRealRover();
        if (!Builder()->Hub()) {
            BackToGarageWithoutRover();
            return;
        }
        s.windows->CloseAllWindows();
        s.windows->SetTopPanelButtonsActive(false);
        s.agendas->StartTrackAgendas(CurrentMissionId());
        Request(Manager(), GameModeState::IN_GAME_SCENE);
        s.windows->SetScreen(UiScreens::Race);
        s.windows->SetTopPanelVisible(true);
    });
}

// The old run is reported before anything is rebuilt, because the report reads the time, position
// and coins of the run being left, and building the next rover clears _runReported. After a finish
// or a fail the flag is already set and the report is skipped.
void GameModeRaceNormal::ToGameSceneWithConstructorSkip() {
    // A run that already ended was reported then; only a run given up while going is reported here.
    if (!_runReported) ExitFromMission(RaceEndReason::RestartWithoutConstructor);
    // The offer of the run before is over, whatever it was answered.
    _isWaitingCheckpointResult = false;
    Builder();
    PrepareShadows([this] {
        auto& s = Svc();
        // From here to the build, the leftovers of the previous run are undone: the pause, open
        // windows, the camera a fail may have turned to the pilot, the checkpoint, the lowered
        // music pitch and the pause or result sound snapshot.
        GameManager::SetPause(false);
        s.windows->SetScreen(UiScreens::None);
        s.windows->CloseAllWindows();
        s.raceWorld->SelectCamera(GameCameras::Race);
        s.raceWorld->ResetCheckpoint();
        s.raceWorld->SetTrackMode(Flow::TrackMode::Level);
        // InGameScene moves the constructor to the checkpoint when the player respawns there.
        // Going back to the origin before BuildRealRover makes a restart begin at the start of the
        // track.
        s.garage->SetConstructorWorldPos(0, 0);
        s.raceWorld->ResetParallax();
        s.raceWorld->DisableBackgroundPitchEffect();
        s.raceWorld->SetSnapshot(Flow::SnapshotTypes::Default);
        BuildRealRover();
        if (!Builder()->Hub()) {
            BackToGarageWithoutRover();
            return;
        }
        // The waiting state is requested first and the refusals after it, so that a rover without
        // its required package or without energy does not stay in WAITING_RUN.
        Request(Manager(), GameModeState::WAITING_RUN);
        if (!RoverMayStart())
            Request(Manager(), GameModeState::FAIL_NEXT_FRAME,
                    std::make_shared<FailStateContext>(RaceEndReason::MissingCargoOrPackage, false));
        if (RoverOutOfEnergy()) Request(Manager(), GameModeState::FUEL_EMPTY);
        StartEngineSound();
        s.agendas->StartTrackAgendas(CurrentMissionId());
        s.windows->SetScreen(UiScreens::Race);
        s.windows->SetTopPanelVisible(true);
    });
}

// Entered both for a fresh start and for a respawn. With an active checkpoint the rover is built
// again at the checkpoint; otherwise the one built on the way here is used as it stands.
void GameModeRaceNormal::InGameScene() {
    auto& s = Svc();
    _isWaitingCheckpointResult = false;
    s.raceWorld->SelectCamera(GameCameras::Race);
    s.raceWorld->SetTrackMode(Flow::TrackMode::Level);
    if (RoverBlackBox::Instance()) {
        auto* track = TrackController::Instance();
        if (track && track->HasActiveCheckpoint()) {
            // The respawn position depends on the width of the constructor grid, which is taken as
            // zero when there is no constructor.
            float gridWidth = 0;
            if (auto* grid = RoverConstructor::Instance()) gridWidth = grid->GridBounds().size.x;
            const auto at = track->GetCheckpointRespawnPosition(gridWidth);
            s.garage->SetConstructorWorldPos(at.x, at.y);
            BuildRealRover();
            // Restores the coins held by the checkpoint and has the timer ignore its next reset,
            // so that the run carries on from the checkpoint. The other branch resets the timer
            // instead, as a fresh run starts from zero.
            track->ApplyCheckpointCoins();
            if (auto* clock = Clock()) clock->IgnoreNextReset();
            Request(Manager(), GameModeState::WAITING_RUN);
            // The checkpoint is cleared only after its position and coins have been used. With it
            // gone, the next fail finds no active checkpoint and ends the run for good, unless
            // endless checkpoints are switched on.
            if (!TrackController::EndlessCheckpoints) track->ResetCheckpoint();
        } else {
            Request(Manager(), GameModeState::WAITING_RUN);
            if (auto* clock = Clock()) clock->ResetRaceTimer();
        }
        if (!RoverMayStart())
            Request(Manager(), GameModeState::FAIL, std::make_shared<FailStateContext>(RaceEndReason::MissingCargoOrPackage, false));
        // Checked after the start check, so a rover that fails both has both states requested,
        // with FUEL_EMPTY last.
        if (RoverOutOfEnergy()) Request(Manager(), GameModeState::FUEL_EMPTY);
    } else {
        BackToGarageWithoutRover();
        return;
    }
    s.raceWorld->DisableBackgroundPitchEffect();
    StartEngineSound();
    s.windows->SetScreen(UiScreens::Race);
    if (CurrentMissionId() == "l1_m1") {
        s.tutorial->Step(Flow::TutorialStep::StartRace, false);
        engine::log::Info("新手关卡!");
    }
}

void GameModeRaceNormal::BackToGarageWithoutRover() {
    // Nothing to race (the cockpit could not be built): the garage, where the rover can be changed.
    engine::log::Error("GameModeRaceNormal: there is no rover to race; back to the garage");
    Request(Manager(), GameModeState::TO_MAIN_MENU_FROM_FAIL);
}

void GameModeRaceNormal::WaitingRun() { Svc().raceWorld->SetBackgroundState(Flow::BackgroundType::None); }

// Called when the player sets off from the waiting state. A recording that cannot be started is
// logged and the race goes on without it.
void GameModeRaceNormal::RunGame() {
    auto* replay = Replay();
    try {
        auto* builder = RoverBuilder::Instance();
        replay->StartNewRecord(builder ? Physics::GetRoverRealShadowItems(*builder) : std::vector<ReplaySystem::RoverShadowBaseItem*>{});
    } catch (const std::exception& e) {
        engine::log::Error(std::string("GameModeRaceNormal.RunGame: the run is not recorded: ") + e.what());
    }
    replay->StartAppPlayers();
    Svc().raceWorld->SetBackgroundState(Flow::BackgroundType::Race);
    // ContinueWithRefuel starts the timer before it returns to WAITING_RUN, so the timer may
    // already be going here. It is then left alone instead of being started anew with true.
    if (auto* clock = Clock(); clock && !clock->IsRaceTimerActive()) clock->StartRaceTimer(true);
    // OnGetSomeLoot ignores everything collected outside this state, so loot counts only from this
    // request on.
    Request(Manager(), GameModeState::GAME_RUNING);
    if (auto* hub = RoverBlackBox::Instance()) hub->StartBombTimerIfExists();
}

void GameModeRaceNormal::Pause() {
    GameManager::SetPause(true);
    Replay()->PausePlayers();
    Svc().windows->OpenWindow(UiWindows::Pause);
    Svc().windows->SetTopPanelVisible(false);
    PlaySound(Audio::AudioClipsEnum::PauseEnable);
    Svc().raceWorld->SetSnapshot(Flow::SnapshotTypes::Pause);
    if (auto* clock = Clock()) clock->StopRaceTimer();
}

void GameModeRaceNormal::ContinueGame() {
    GameManager::SetPause(false);
    Replay()->StartAppPlayers();
    Svc().raceWorld->SetSnapshot(Flow::SnapshotTypes::Default);
    // A pause made before the first input goes back to waiting with the timer still stopped;
    // RunGame starts it when the player sets off. Only a run that was already going has its timer
    // resumed here.
    if (Flow::RaceScreen::StateBeforePause == GameModeState::WAITING_RUN) {
        Request(Manager(), GameModeState::WAITING_RUN);
    } else {
        Request(Manager(), GameModeState::GAME_RUNING);
        if (auto* clock = Clock()) clock->StartRaceTimer(false);
    }
    Svc().windows->SetTopPanelVisible(true);
    Svc().windows->CloseAllWindows();
}

// Freezes the run much as Pause does, with the repair window and camera in place of the pause
// menu. Whatever is stopped here has to be resumed in Repaired.
void GameModeRaceNormal::Repair() {
    GameManager::SetPause(true);
    Replay()->PausePlayers();
    Svc().windows->OpenWindow(UiWindows::Repair);
    Svc().raceWorld->SetSnapshot(Flow::SnapshotTypes::Pause);
    if (auto* clock = Clock()) clock->StopRaceTimer();
    if (auto* hub = RoverBlackBox::Instance())
        Svc().raceWorld->SetCameraTarget(GameCameras::RoverConstructor, hub->GetGameObject()->GetTransform());
    Svc().raceWorld->SelectCamera(GameCameras::Repair);
}

// Takes back what Repair stopped: camera, timer, sound, shadow players and pause. It goes to
// GAME_RUNING without asking for an earlier state, unlike ContinueGame.
void GameModeRaceNormal::Repaired() {
    Svc().raceWorld->SelectCamera(GameCameras::Race);
    if (auto* clock = Clock()) clock->StartRaceTimer(false);
    Svc().raceWorld->SetSnapshot(Flow::SnapshotTypes::Default);
    Replay()->StartAppPlayers();
    GameManager::SetPause(false);
    Svc().windows->CloseAllWindows();
    Request(Manager(), GameModeState::GAME_RUNING);
}

// Fills the battery before asking for WAITING_RUN, and starts the timer with false, the same value
// used when a paused run is resumed. The player then sets off again through RunGame.
void GameModeRaceNormal::ContinueWithRefuel() {
    if (auto* hub = RoverBlackBox::Instance()) hub->Refuel(hub->GetGameObject());
    Svc().raceWorld->SetSnapshot(Flow::SnapshotTypes::Default);
    StartEngineSound();
    Svc().raceWorld->DisableBackgroundPitchEffect();
    Svc().windows->SetScreen(UiScreens::Race);
    if (auto* clock = Clock()) clock->StartRaceTimer(false);
    Request(Manager(), GameModeState::WAITING_RUN);
}

void GameModeRaceNormal::OnGetSomeLoot(engine::GameObject* collector, std::string_view lootClass, int quantity) {
    // Only a run under way collects: a rover rolling on past the finish or after a fail would
    // credit coins that the result, already reported, never saves.
    if (!Manager() || Manager()->State() != GameModeState::GAME_RUNING) return;
    // Energy goes to the hub and is not credited as currency. Coins and candies share one branch
    // and are paid in bells on an Xmas mission, in coins elsewhere. A loot class not named here
    // has no effect.
    if (lootClass == "EnergyLootObst") {
        if (auto* hub = RoverBlackBox::Instance()) hub->Refuel(collector);
    } else if (lootClass == "CoinLootObst" || lootClass == "HalloweenCandyLootObst") {
        const auto type = IsXmasMission() ? CurrencyTypes::XMAS_BELL : CurrencyTypes::COINS;
        // The top bar's count rises when the coin lands in it (or at once when it cannot fly).
        GameCurrency::CurrencyManager::AddCurrency(CurrencyItem(quantity, type), false);
    }
}

// ---- end of a run --------------------------------------------------------------------------------

GameModeRaceNormal::Record GameModeRaceNormal::GetRaceEndWindowConfig(RaceEndReason endReason) const {
    // Takes a snapshot of the run as it ends. It has to be made before the run is reported,
    // because the completed flag, the earlier stars and the collected coins are read from objects
    // that reporting works on.
    auto record = std::make_shared<UI::RaceStatsWindowConfig>();
    auto mission = CurrentMission();
    record->WasCompleted = mission && mission->IsCompleted;
    record->EndReason = endReason;
    record->PrevStarsCount = mission ? mission->Stars : 0;
    if (auto* track = TrackController::Instance()) record->CoinsRewarded = track->GetCollectedCurrency(TrackController::COINS);
    if (auto* clock = Clock()) record->RaceTime = UI::RaceStatsWindowConfig::Duration(clock->RaceTime.Value());
    // A finish counts the mission's full length, however far the hub says the rover came; any
    // other end counts the furthest point reached. A finish without mission data gives 0.
    if (endReason == RaceEndReason::Finish)
        record->Mileage = FinishMileage(mission && mission->DataItem ? mission->DataItem->Length : 0.f);
    else
        record->Mileage = FailMileage(FurthestPosition().x);
    // Adds up the health of the packages on the rover: two packages at 80 and 50 give 130. It is a
    // sum and not an average, and stays 0 with no hub or no packages.
    int packages = 0;
    if (auto* hub = RoverBlackBox::Instance())
        for (auto* p : hub->Packages())
            if (p) packages += p->Health().Value();
    record->PackageCondition = packages;
    return record;
}

std::string GameModeRaceNormal::ExitFromMission(RaceEndReason endReason) {
    // Set before any of the early returns, so the run counts as reported even where the activity
    // has nothing to record.
    _runReported = true;
    const auto times = RaceTimes();
    const auto position = FurthestPosition();
    const auto currencyType = IsXmasMission() ? CurrencyTypes::XMAS_BELL : CurrencyTypes::COINS;
    int pending = 0;
    // Taking the pending amount also resets it on the track, so it is fetched once and kept for
    // the report below. This happens for each activity, including those that return before the
    // progress is touched.
    if (auto* track = TrackController::Instance()) pending = track->GetPendingCurrencyAndReset(static_cast<int>(currencyType));
    const std::string missionId = CurrentMissionId();
    if (endReason != RaceEndReason::Finish && missionId == "L1_Mission_2") {
        engine::Preferences::SetInt("SecondMissionFirstFail", 1);
        engine::Preferences::Save();
    }
    // Only campaign runs are written to the progress; for other activities the method ends here
    // with an empty id.
    if (!Manager() || Manager()->CurrentUserActivityState() != UserActivityGameState::Campaign) return {};
    if (auto* progress = Data::UserProgress::Instance(); progress && !missionId.empty()) {
        // A failed write is logged and goes no further, so Fail and FuelEmpty still reach the
        // routine that opens the result window.
        try {
            progress->ExitFromCompanyMission(missionId, times, CurrencyItem(pending, currencyType), position,
                                             engine::EnumToString(endReason));
        } catch (const std::exception& e) {
            engine::log::Error(std::string("GameModeRaceNormal.ExitFromMission: the run is not recorded: ") + e.what());
        }
    }
    Svc().agendas->TerminateTracking(false);
    return missionId;
}

// Stops the agendas and the timer, repairs the rover, makes the record, reports the finish and
// then starts the delayed windows. The record is made after the repair, so the package condition
// in it is the one the player is left with.
void GameModeRaceNormal::Finish() {
    auto& s = Svc();
    _raceEndWindowConfig.reset();
    GameCurrency::CurrencyManager::GetCurrency(CurrencyTypes::COINS).SyncBarBalance();
    s.agendas->TerminateTracking(true);
    if (auto* clock = Clock()) clock->StopRaceTimer();
    PlaySound(Audio::AudioClipsEnum::LevelFinish);
    auto* hub = RoverBlackBox::Instance();
    if (hub) hub->RepairAllEvenly();
    auto record = GetRaceEndWindowConfig(RaceEndReason::Finish);
    // The member and the local point to the same record, so the stars, mission name and rewards
    // filled in further down also show through RaceEndWindowConfig().
    _raceEndWindowConfig = record;
    const auto times = RaceTimes();
    const auto position = FurthestPosition();
    int pending = 0;
    // Fetched after the record has read the collected coins, because this call resets the track's
    // pending amount.
    if (auto* track = TrackController::Instance()) pending = track->GetPendingCurrencyAndReset(TrackController::COINS);
    _runReported = true;
    auto mission = CurrentMission();
    const std::string missionId = mission ? mission->ID : std::string();
    std::vector<CompositeResource> rewards;
    if (Manager() && Manager()->CurrentUserActivityState() == UserActivityGameState::Campaign && mission) {
        if (auto* progress = Data::UserProgress::Instance()) {
            try {
                const float length = mission->DataItem ? mission->DataItem->Length : 0.f;
                const auto partPackagesIDs = mission->DataItem ? mission->DataItem->PartPackagesIDs : std::vector<std::string>{};
                auto response = progress->FinishCompanyMission(missionId, times, CurrencyItem(pending, CurrencyTypes::COINS), position,
                                                               {length, 0}, partPackagesIDs);
                const auto& granted = response.profileAndRewardResponse.rewards;
                for (const auto& r : granted) rewards.push_back(CompositeResource::Parse(r));
                // The stars shown come from the first reward alone. An empty reward list leaves
                // the record's count as it was.
                if (!granted.empty()) record->StarsCount = granted.front().stars;
            } catch (const std::exception& e) {
                engine::log::Error(std::string("GameModeRaceNormal.Finish: the finish is not recorded: ") + e.what());
            }
        }
    }
    if (hub) {
        hub->SetAutopilotMode(RoverBlackBox::RoverAutopilotMode::OnFinishBraking);
        hub->StopBombTimerIfExists();
    }
    // DelayOpenRaceFinishScreen looks up the location by this name, so it has to be set before the
    // routine starts. Outside the campaign the reward list passed on the next line is empty.
    record->MissionName = missionId;
    record->SetFinishRewards(rewards);
    StartDelayedFinishScreen(record, OpenFinishWindowDelay);
    s.raceWorld->StopEngine(true);
}

// Nothing is reported here, since the run may still go on from the checkpoint. The raised flag
// later makes the fail routine skip its headline if the player refuses.
void GameModeRaceNormal::WaitingCheckpoint(const Record& record) {
    EnableAudioFailEffects(false);
    OpenCheckpointScreen(record);
    _isWaitingCheckpointResult = true;
}

// A missing context means the pilot is down. The method ends either in a checkpoint offer, with
// the run still open, or in a reported fail with its windows delayed.
void GameModeRaceNormal::Fail(const FailStateContext* context) {
    const RaceEndReason reason = context ? context->Reason : RaceEndReason::PilotDown;
    const bool fromRejected = context && context->FromRejectedCheckpoint;
    auto& s = Svc();
    auto* track = TrackController::Instance();
    if (track && track->HasActiveCheckpoint()) {
        auto record = GetRaceEndWindowConfig(reason);
        _raceEndWindowConfig = record;
        WaitingCheckpoint(record);
        return;
    }
    if (auto* clock = Clock()) clock->StopRaceTimer();
    GameCurrency::CurrencyManager::GetCurrency(CurrencyTypes::COINS).SyncBarBalance();
    if (reason == RaceEndReason::PilotDown) {
        // Slow motion for the crash: at 0.3, one second of game time lasts about 3.3 real seconds.
        // OpenRaceStatsWindow sets the scale back to 1, so each path that slows time has to end
        // there or reset it itself.
        GameManager::SetTimeScale(0.3f);
        s.windows->CloseAllWindows();
        s.raceWorld->SelectCamera(GameCameras::Pilot);
    } else {
        GameManager::SetTimeScale(0.6f);
    }
    // A refused checkpoint offer has already played the fail sound and bent the music in
    // WaitingCheckpoint, so neither is done twice.
    if (!fromRejected) {
        const float x = FurthestPosition().x;
        auto mission = CurrentMission();
        // Reaching the old best counts as a record too: with a best of 100, a run to 100 or 120
        // qualifies and one to 99 does not. A record only leaves out the fail sound; the music's
        // pitch effect is still applied.
        const bool farmingRecord = Manager() && Manager()->CurrentUserActivityState() == UserActivityGameState::Farming && mission &&
                                   x >= mission->BestMileagePosition.x && x > 0;
        EnableAudioFailEffects(farmingRecord);
    }
    auto record = GetRaceEndWindowConfig(reason);
    if (Manager() && Manager()->CurrentUserActivityState() == UserActivityGameState::Campaign) record->MissionName = CurrentMissionId();
    _raceEndWindowConfig = record;
    // Comes after the record, because ExitFromMission resets the pending currency on the track and
    // may change the mission's progress.
    ExitFromMission(reason);
    StartDelayedFailScreen(record, OpenFailWindowDelay);
}

// Follows the same path as Fail, with the offer first, then the record, the report and the delayed
// windows. It plays the fail sound itself and does not turn on the music's pitch effect.
void GameModeRaceNormal::FuelEmpty() {
    auto* track = TrackController::Instance();
    if (track && track->HasActiveCheckpoint()) {
        auto record = GetRaceEndWindowConfig(RaceEndReason::FuelEmpty);
        _raceEndWindowConfig = record;
        WaitingCheckpoint(record);
        return;
    }
    if (auto* clock = Clock()) clock->StopRaceTimer();
    GameCurrency::CurrencyManager::GetCurrency(CurrencyTypes::COINS).SyncBarBalance();
    const float x = FurthestPosition().x;
    auto mission = CurrentMission();
    const bool farmingRecord = Manager() && Manager()->CurrentUserActivityState() == UserActivityGameState::Farming && mission &&
                               x >= mission->BestMileagePosition.x && x >= 0;
    if (!farmingRecord) PlaySound(Audio::AudioClipsEnum::LevelFail);
    auto record = GetRaceEndWindowConfig(RaceEndReason::FuelEmpty);
    if (Manager() && Manager()->CurrentUserActivityState() == UserActivityGameState::Campaign) record->MissionName = CurrentMissionId();
    _raceEndWindowConfig = record;
    // The energy hint is opened only when the run really ends here, not when a checkpoint is
    // offered.
    if (auto* progress = Data::UserProgress::Instance()) progress->OpenHint("hint_energy_control");
    ExitFromMission(RaceEndReason::FuelEmpty);
    StartDelayedFailScreen(record, OpenFailWindowDelay);
    GameManager::SetTimeScale(0.6f);
}

void GameModeRaceNormal::EnableAudioFailEffects(bool newFarmingRecord) {
    if (!newFarmingRecord) PlaySound(Audio::AudioClipsEnum::LevelFail);
    Svc().raceWorld->EnableBackgroundPitchEffect();
}

void GameModeRaceNormal::OpenCheckpointScreen(const Record& record) {
    Request(Manager(), GameModeState::WAITING_CHECKPOINT);
    Svc().windows->SetScreen(UiScreens::None);
    Svc().windows->SetTopPanelVisible(false);
    Svc().windows->OpenWindowWithConfig(UiWindows::ContinueFromCheckPoint, record);
}

// Common end of the fail and finish routines. Normal speed is restored first, as a fail leaves the
// game at 0.3 or 0.6.
void GameModeRaceNormal::OpenRaceStatsWindow(const Record& record) {
    GameManager::SetTimeScale(1.0f);
    Svc().raceWorld->SetSnapshot(Flow::SnapshotTypes::RaceStatsScreen);
    Svc().windows->SetTopPanelVisible(true);
    Svc().windows->OpenWindowWithConfig(UiWindows::RaceStats, record);
}

// The watch on _life tells the routine whether this mode still exists, since its host can live
// longer. The fail routine hides the race screen and top panel itself.
void GameModeRaceNormal::StartDelayedFailScreen(const Record& record, float delay) {
    RoutineHost()->StartRoutine(DelayOpenRaceFailScreen(_life.Watch(), this, record, delay));
}

// Hides the race screen and top panel at once, before the delay begins, because the finish routine
// does not do so itself.
void GameModeRaceNormal::StartDelayedFinishScreen(const Record& record, float delay) {
    auto& s = Svc();
    s.windows->SetScreen(UiScreens::None);
    s.windows->SetTopPanelVisible(false);
    s.raceWorld->DisableBackgroundPitchEffect();
    RoutineHost()->StartRoutine(DelayOpenRaceFinishScreen(_life.Watch(), this, record, delay, Manager()));
}

}  // namespace Zelv::GameModes
