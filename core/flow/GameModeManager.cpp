/*
 * Moves the game from one state to another on request, with a mode object behind each group of
 * states. SetGameState is the single path: it drops repeats, records facts, tests the whitelist,
 * stores the state, switches the mode where needed and then raises the action. A deferred fail
 * leaves that path early, and Update sends it back in as an ordinary FAIL. _activeGameMode holds
 * an id rather than a pointer, so a mode can be replaced under its id without a state change.
 */
#include "core/flow/GameModeManager.h"

#include "core/flow/FlowServices.h"
#include "core/flow/GameManager.h"
#include "core/flow/GameMode.h"
#include "data/catalogue/GameLocations.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"

#include <algorithm>
#include <cmath>

namespace Zelv::GameModes {

namespace {
using S = GameModeState;

// Held in a function-local static, so the factory exists on first use even if another file's
// static initialiser sets it. It is shared by all managers and stays empty until
// SetRaceModeFactory is called.
std::function<std::shared_ptr<GameMode>()>& RaceModeFactory() {
    static std::function<std::shared_ptr<GameMode>()> factory;
    return factory;
}

// The range test relies on the numbers in GameModeTypes.h: 4 to 11 runs from
// TO_MAIN_MENU_WITH_LEVEL_CHANGE_FROM_FINISH to TO_PLANETSELECT_FROM_LAST_MISSION.
// TO_PLANETSELECT_FROM_MAIN_MENU is 3 and falls outside, so it leaves the active mode as it is.
// Renumbering the states would change the result here.
bool ActivatesMainMenu(S s) {
    const int v = static_cast<int>(s);
    return s == S::TO_MAIN_MENU_FROM_LOADER || s == S::TO_MAIN_MENU_FROM_PLANET_SELECT || (v >= 4 && v <= 11) ||
           s == S::TO_GAME_SCENE_ON_FIRST_MISSION;
}

// TO_GAME_SCENE_ON_FIRST_MISSION is not listed, because ActivatesMainMenu claims it.
bool ActivatesRace(S s) {
    return s == S::TO_GAME_SCENE || s == S::TO_GAME_SCENE_FROM_CONSTRUCTOR || s == S::TO_GAME_SCENE_WITH_CONSTRUCTOR_SKIP;
}
}  // namespace

std::string GameModeIdName(GameModeId id) {
    switch (id) {
        case GameModeId::None: return "None";
        case GameModeId::MAIN_MENU: return "MAIN_MENU";
        case GameModeId::RACE_NORMAL: return "RACE_NORMAL";
    }
    // An id without a case is shown as its number, so the error logs can still tell such ids
    // apart.
    return std::to_string(static_cast<int>(id));
}

// ---- the action ----------------------------------------------------------------------------------

StateChangeAction::Token StateChangeAction::Add(Handler handler) {
    if (!handler) return 0;
    // Tokens start at 1 and are not reused after a removal, so 0 can stand for "not subscribed"
    // and Remove(0) finds nothing.
    const Token t = ++_next;
    _entries.push_back({t, std::make_shared<Handler>(std::move(handler)), std::make_shared<bool>(true)});
    return t;
}

bool StateChangeAction::Remove(Token token) {
    for (auto it = _entries.begin(); it != _entries.end(); ++it) {
        if (it->token != token) continue;
        *it->subscribed = false;
        _entries.erase(it);
        return true;
    }
    return false;
}

// Works on a copy of the list, so handlers may add or remove entries without disturbing the loop.
// The copies share the flag and the function with the originals: Remove is seen through the flag,
// and a handler that removes itself stays alive until its call ends. With A, B and C subscribed,
// if A removes B and adds D, this raise calls A and C.
void StateChangeAction::Invoke(GameModeState state, const ContextPtr& context) const {
    if (_entries.empty()) return;
    const auto snapshot = _entries;
    for (const auto& e : snapshot)
        if (*e.subscribed) (*e.handler)(state, context);
}

// ---- the manager ----------------------------------------------------------------------------------

GameModeManager::GameModeManager() {
    OnGameStateChangeAction.Add([](GameModeState, const ContextPtr&) {});
    // A real mode object stands under None, so the first ActivateGameMode finds an old mode to
    // deactivate instead of logging an error.
    SetGameMode(GameModeId::None, std::make_shared<GameMode>());
    SetGameMode(GameModeId::MAIN_MENU, std::make_shared<GameModeMainMenu>());
    auto& factory = RaceModeFactory();
    SetGameMode(GameModeId::RACE_NORMAL, factory ? factory() : std::make_shared<StandInRaceMode>());
}

GameModeManager::~GameModeManager() {
    // Modes are shared and may outlive the manager, so their back pointer is cleared here. A mode
    // that has since been registered with another manager is left alone.
    for (auto& [id, mode] : _gameModeIdToObject)
        if (mode && mode->_manager == this) {
            mode->_token = 0;
            mode->_manager = nullptr;
        }
}

void GameModeManager::SetRaceModeFactory(std::function<std::shared_ptr<GameMode>()> factory) {
    RaceModeFactory() = std::move(factory);
}

GameMode* GameModeManager::GetGameMode(GameModeId id) const {
    auto it = _gameModeIdToObject.find(id);
    return it == _gameModeIdToObject.end() ? nullptr : it->second.get();
}

// The old mode is deactivated while its manager pointer is still set, then detached and erased.
// _activeGameMode is not touched: after unregistering the active mode, ActiveGameMode gives
// nullptr until a new mode is registered under that id or another mode is activated.
void GameModeManager::SetGameMode(GameModeId id, std::shared_ptr<GameMode> mode) {
    auto it = _gameModeIdToObject.find(id);
    if (it != _gameModeIdToObject.end() && it->second) {
        if (it->second->IsActive()) it->second->Deactivate();
        it->second->_manager = nullptr;
        _gameModeIdToObject.erase(it);
    }
    if (!mode) return;
    mode->_manager = this;
    mode->_token = 0;
    _gameModeIdToObject[id] = mode;
    mode->Init();
    // A mode that takes over the active id starts at once, after its Init, since no state change
    // may follow to activate it. None is excluded, so the idle mode is not activated by being
    // registered.
    if (_activeGameMode == id && id != GameModeId::None) mode->Activate();
}

GameMode* GameModeManager::ActiveGameMode() const { return GetGameMode(_activeGameMode); }

bool GameModeManager::IsFirstMission() {
    auto* progress = Flow::PlayerProgress();
    return progress && progress->ActiveCompanyMissionID() == "l1_m1";
}

// One row per restricted target; a target without a row accepts any state. A run goes WAITING_RUN,
// RUN_GAME, GAME_RUNING; from PAUSE it returns through CONTINUE_GAME to either GAME_RUNING or
// WAITING_RUN. A pause taken during REPAIRING cannot go straight to REPAIRED, which accepts
// REPAIRING alone.
std::optional<std::vector<GameModeState>> GameModeManager::AllowedPreviousStates(GameModeState target) {
    switch (target) {
        // PAUSE, FINISH, FAIL and FUEL_EMPTY are here because leaving a race uses this target too;
        // CanSetToMainMenuFromPause asks for the same one.
        case S::TO_MAIN_MENU_FROM_LOADER: return std::vector<S>{S::NONE, S::IN_GAME_SCENE, S::PAUSE, S::FINISH, S::FAIL, S::FUEL_EMPTY};
        case S::TO_MAIN_MENU_FROM_PLANET_SELECT: return std::vector<S>{S::TO_PLANETSELECT_FROM_MAIN_MENU, S::TO_PLANETSELECT_FROM_LAST_MISSION};
        case S::TO_PLANETSELECT_FROM_MAIN_MENU: return std::vector<S>{S::IN_MAIN_MENU};
        case S::TO_MAIN_MENU_FROM_INNACTIVE: return std::vector<S>{S::IN_MAIN_MENU, S::WAITING_RUN, S::GAME_RUNING};
        case S::TO_MAIN_MENU_FROM_MISSION_SELECT: return std::vector<S>{S::IN_MAIN_MENU};
        case S::TO_MAIN_MENU_WITH_LANGUAGE_CHANGE: return std::vector<S>{S::IN_MAIN_MENU};
        case S::TO_PLANETSELECT_FROM_LAST_MISSION: return std::vector<S>{S::TO_MAIN_MENU_WITH_LEVEL_CHANGE_FROM_FINISH};
        case S::TO_GAME_SCENE_ON_FIRST_MISSION: return std::vector<S>{S::IN_MAIN_MENU};
        case S::TO_GAME_SCENE_WITH_CONSTRUCTOR_SKIP: return std::vector<S>{S::GAME_RUNING, S::PAUSE, S::FAIL, S::FUEL_EMPTY};
        case S::WAITING_RUN:
            return std::vector<S>{S::TO_GAME_SCENE_WITH_CONSTRUCTOR_SKIP, S::IN_GAME_SCENE, S::CONTINUE_GAME, S::CONTINUE_WITH_REFUEL};
        case S::RUN_GAME: return std::vector<S>{S::WAITING_RUN};
        case S::GAME_RUNING: return std::vector<S>{S::RUN_GAME, S::REPAIRED, S::CONTINUE_GAME};
        case S::PAUSE: return std::vector<S>{S::WAITING_RUN, S::GAME_RUNING, S::REPAIRING};
        case S::REPAIRING: return std::vector<S>{S::GAME_RUNING};
        case S::REPAIRED: return std::vector<S>{S::REPAIRING};
        case S::FINISH: return std::vector<S>{S::GAME_RUNING};
        // Both targets share one row, so a fail that could not happen now is not deferred either.
        case S::FAIL:
        case S::FAIL_NEXT_FRAME:
            return std::vector<S>{S::TO_GAME_SCENE_FROM_CONSTRUCTOR, S::WAITING_RUN, S::RUN_GAME, S::GAME_RUNING, S::CLOSE_CHECKPOINT};
        case S::FUEL_EMPTY: return std::vector<S>{S::WAITING_RUN, S::RUN_GAME, S::GAME_RUNING, S::CLOSE_CHECKPOINT};
        case S::CONTINUE_GAME: return std::vector<S>{S::PAUSE};
        case S::RESTART_GAME: return std::vector<S>{S::PAUSE, S::FAIL, S::FUEL_EMPTY};
        default: return std::nullopt;  // any previous state
    }
}

bool GameModeManager::IsAllowed(GameModeState target, GameModeState from) {
    // Tested before the whitelist and read from the live progress, so the same pair of states can
    // give different answers at different times.
    if (target == S::TO_GAME_SCENE_ON_FIRST_MISSION) {
        auto* progress = Flow::PlayerProgress();
        if (!progress || !progress->HasFirstMissionOnly()) return false;
    }
    auto allowed = AllowedPreviousStates(target);
    if (!allowed) return true;
    return std::find(allowed->begin(), allowed->end(), from) != allowed->end();
}

void GameModeManager::SetGameState(GameModeState newState, ContextPtr context) {
    const std::string attempt = "-= try set <" + engine::EnumToString(newState) + "> from <" + engine::EnumToString(_currentState) +
                                "> with context: (" + (context ? context->DebugString() : std::string()) + ")=-";
    // A repeat stops here, before the facts and the handlers, so a state cannot be re-entered by
    // asking for it again.
    if (newState == _currentState) {
        if (!_debugShowedInThisState) {
            engine::log::Info(attempt);
            _debugShowedInThisState = true;
        }
        return;
    }
    _debugShowedInThisState = false;
    engine::log::Info(attempt);

    // Runs ahead of the whitelist, so the facts and sdk calls belong to the request, not to its
    // acceptance. FAIL_NEXT_FRAME has no facts of its own; they are recorded when Update requests
    // FAIL.
    RecordAnalyticsFacts(newState, context);
    if (!IsAllowed(newState, _currentState)) return;

    // The current state stays and no handler runs. A second deferral before Update replaces the
    // stored context and frame. The separate flag is needed because a request without a context is
    // valid.
    if (newState == S::FAIL_NEXT_FRAME) {
        _failOnNextUpdateContext = std::move(context);
        _failPending = true;
        _failRequestFrame = engine::Time::frameCount;
        return;
    }

    // Stored before the mode switch, so State() already gives the new value inside Deactivate and
    // Activate. The raise comes last, so a handler subscribed during activation still receives
    // this state.
    _currentState = newState;
    engine::log::Info("-= new gamestate <" + engine::EnumToString(newState) + "> =-");
    if (ActivatesMainMenu(newState)) {
        GameManager::SetTimeScale(1.0f);
        ActivateGameMode(GameModeId::MAIN_MENU);
    } else if (ActivatesRace(newState)) {
        GameManager::SetTimeScale(1.0f);
        ActivateGameMode(GameModeId::RACE_NORMAL);
    }
    OnGameStateChangeAction.Invoke(_currentState, context);
}

// Deactivates and activates even when the id does not change, so going from one race state to
// another restarts the race mode. The id is switched between the two calls and is kept even if no
// mode is registered under it.
void GameModeManager::ActivateGameMode(GameModeId gameMode) {
    if (auto* old = GetGameMode(_activeGameMode))
        old->Deactivate();
    else
        engine::log::Error("ActivateGameMode: old mode <" + GameModeIdName(_activeGameMode) + "> not found!");
    _activeGameMode = gameMode;
    if (auto* mode = GetGameMode(gameMode))
        mode->Activate();
    else
        engine::log::Error("ActivateGameMode: new mode <" + GameModeIdName(gameMode) + "> not found!");
}

void GameModeManager::RecordAnalyticsFacts(GameModeState target, const ContextPtr& context) {
    using Flow::ShushuCache;
    auto* sdk = Flow::Services().sdk;
    switch (target) {
        case S::TO_GAME_SCENE:
            // The flag can only be lowered here: it stays true while the current mission is still
            // the first one, and TO_GAME_SCENE_ON_FIRST_MISSION is the case that raises it.
            ShushuCache::IsGuideLevel = ShushuCache::IsGuideLevel && IsFirstMission();
            break;
        case S::TO_GAME_SCENE_ON_FIRST_MISSION:
            ShushuCache::IsGuideLevel = true;
            ShushuCache::EnterMissionScene = Flow::EnterMissionScene::Main;
            break;
        case S::TO_GAME_SCENE_FROM_CONSTRUCTOR:
        case S::TO_GAME_SCENE_WITH_CONSTRUCTOR_SKIP:
            ShushuCache::IsGuideLevel = ShushuCache::IsGuideLevel && IsFirstMission();
            ShushuCache::EnterMissionScene =
                target == S::TO_GAME_SCENE_FROM_CONSTRUCTOR ? Flow::EnterMissionScene::Main : Flow::EnterMissionScene::Again;
            // The entry kind and the start time are written before the sdk call, so they already
            // describe this mission when the event is made.
            ShushuCache::MissionStartTime = static_cast<float>(engine::Time::realtimeSinceStartup);
            if (sdk) sdk->TryDoEventGuidLevelStart();
            break;
        case S::FINISH:
            ShushuCache::IsWin = true;
            ShushuCache::MissionPercent = 1;
            if (sdk) sdk->TryDoEventGuidEnd();
            break;
        case S::FAIL: {
            auto* world = Flow::Services().raceWorld;
            auto hub = world ? world->HubMileage() : std::nullopt;
            // MaxMileage only tells whether there is mileage to use; the share is RealMileage over
            // the mission length. 750 of 1000 gives 0.75, and 1200 of 1000 gives 1.2, clamped to
            // 1. Without usable mileage or length, MissionPercent is not written.
            if (hub && hub->MaxMileage > 0) {
                float length = 0;
                if (auto* progress = Flow::PlayerProgress()) {
                    auto mission = Data::GameMissionsManager::Instance().FindItem<Data::GameMissionDataItem>(progress->ActiveCompanyMissionID());
                    if (mission) length = mission->Length;
                }
                // A mission without a length gives no percentage (it would be a division by zero).
                if (length > 0) {
                    const float percent = hub->RealMileage / length;
                    // The finite test must come first, because std::clamp lets a NaN through.
                    if (std::isfinite(percent)) ShushuCache::MissionPercent = std::clamp(percent, 0.0f, 1.0f);
                }
            }
            ShushuCache::IsWin = false;
            // A missing context and one of another type both give null here. FailReason then keeps
            // its earlier value, so it counts only while HasFailReason is true.
            auto fail = std::dynamic_pointer_cast<const FailStateContext>(context);
            ShushuCache::HasFailReason = static_cast<bool>(fail);
            if (fail) ShushuCache::FailReason = fail->Reason;
            if (sdk) sdk->TryDoEventGuidEnd();
            break;
        }
        default: break;
    }
}

void GameModeManager::Update() {
    // The comparison is strict: a fail stored in frame 100 is ignored by an Update still in frame
    // 100 and applied in frame 101.
    if (!_failPending || engine::Time::frameCount <= _failRequestFrame) return;
    // The stored fail is emptied before the request, because a handler of FAIL may defer a new
    // one, which clearing afterwards would erase. SetGameState tests the whitelist again, against
    // the state current by then.
    auto context = std::move(_failOnNextUpdateContext);
    _failOnNextUpdateContext.reset();
    _failPending = false;
    SetGameState(S::FAIL, std::move(context));
}

}  // namespace Zelv::GameModes
