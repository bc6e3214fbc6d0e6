#pragma once
// The game-state machine. Every change of screen-level flow is a request to SetGameState with a
// target state and an optional context record:
//   - the attempt is logged ("-= try set <X> from <Y> with context: (...)=-"; a repeated request
//     for the current state only once per stay);
//   - analytics facts of the target are recorded, then the target's whitelist of allowed previous
//     states is tested; a refused request ends there silently;
//   - FAIL_NEXT_FRAME is never a state: when FAIL would be allowed now, its context is kept and
//     FAIL is requested with it in the next frame;
//   - an accepted request sets the state ("-= new gamestate <X> =-"), activates the main-menu or
//     race mode when the state belongs to one, and raises OnGameStateChangeAction.
// A handler may request a state itself; that request is handled to the end (its own raise
// included) before the remaining handlers of the first request run with the first state.
#include "core/flow/GameModeTypes.h"
#include "core/toolkit/Singleton.h"
#include "data/catalogue/CoreData.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Zelv::GameModes {

class GameMode;
using ContextPtr = std::shared_ptr<const BaseGameModeStateContext>;
using GameModeId = Zelv::Data::CoreData::GameModeId;

std::string GameModeIdName(GameModeId id);

// The state-change action: an ordered list of handlers. A raise calls the handlers that were
// subscribed when it began, in subscription order, each at most once; a handler removed before its
// turn is skipped (a mode that is deactivated during a raise receives nothing more), and one added
// during a raise waits for the next raise.
class StateChangeAction {
public:
    using Handler = std::function<void(GameModeState, const ContextPtr&)>;
    using Token = uint64_t;

    Token Add(Handler handler);
    bool Remove(Token token);
    void Invoke(GameModeState state, const ContextPtr& context) const;
    size_t Count() const { return _entries.size(); }

private:
    struct Entry {
        Token token;
        std::shared_ptr<Handler> handler;
        std::shared_ptr<bool> subscribed;
    };
    std::vector<Entry> _entries;
    Token _next = 0;
};

class GameModeManager : public CoreToolkit::MBSingletonDD<GameModeManager> {
public:
    GameModeManager();
    ~GameModeManager() override;

    // The only way to change the state.
    void SetGameState(GameModeState newState, ContextPtr context = nullptr);
    virtual GameModeState State() const { return _currentState; }
    // The mode registered under the active id (nullptr when none is registered).
    virtual GameMode* ActiveGameMode() const;
    GameModeId ActiveGameModeId() const { return _activeGameMode; }
    UserActivityGameState CurrentUserActivityState() const { return _currentUserActivityState; }
    void SetUserActivityState(UserActivityGameState newState) { _currentUserActivityState = newState; }

    // Starts with one handler that does nothing.
    StateChangeAction OnGameStateChangeAction;

    // True when the player progress exists and its current mission is "l1_m1".
    static bool IsFirstMission();

    // Whether a request for `target` would pass its whitelist from `from` (the first-mission rule
    // of TO_GAME_SCENE_ON_FIRST_MISSION included; FAIL_NEXT_FRAME answers as FAIL).
    static bool IsAllowed(GameModeState target, GameModeState from);
    bool CanSet(GameModeState target) const { return IsAllowed(target, _currentState); }
    // The target's whitelist: the allowed previous states, or nullopt for any.
    static std::optional<std::vector<GameModeState>> AllowedPreviousStates(GameModeState target);

    bool CanSetWaitingRun() const { return CanSet(GameModeState::WAITING_RUN); }
    bool CanSetPause() const { return CanSet(GameModeState::PAUSE); }
    bool CanSetRepairing() const { return CanSet(GameModeState::REPAIRING); }
    bool CanSetRepaired() const { return CanSet(GameModeState::REPAIRED); }
    bool CanSetFinish() const { return CanSet(GameModeState::FINISH); }
    bool CanSetRunGame() const { return CanSet(GameModeState::RUN_GAME); }
    bool CanSetFuelEmpty() const { return CanSet(GameModeState::FUEL_EMPTY); }
    bool CanSetFail() const { return CanSet(GameModeState::FAIL); }
    bool CanSetGameRuning() const { return CanSet(GameModeState::GAME_RUNING); }
    bool CanSetInMainMenu() const { return CanSet(GameModeState::IN_MAIN_MENU); }
    bool CanSetReloadGame() const { return CanSet(GameModeState::RELOAD_GAME); }
    bool CanSetInGameScene() const { return CanSet(GameModeState::IN_GAME_SCENE); }
    bool CanSetRestartGame() const { return CanSet(GameModeState::RESTART_GAME); }
    bool CanSetToGameScene() const { return CanSet(GameModeState::TO_GAME_SCENE); }
    bool CanSetContinueGame() const { return CanSet(GameModeState::CONTINUE_GAME); }
    bool CanSetCloseCheckpoint() const { return CanSet(GameModeState::CLOSE_CHECKPOINT); }
    bool CanSetWaitingCheckpoint() const { return CanSet(GameModeState::WAITING_CHECKPOINT); }
    bool CanSetContinueWithRefuel() const { return CanSet(GameModeState::CONTINUE_WITH_REFUEL); }
    bool CanSetToMainMenuFromFail() const { return CanSet(GameModeState::TO_MAIN_MENU_FROM_FAIL); }
    bool CanSetToMainMenuFromPause() const { return CanSet(GameModeState::TO_MAIN_MENU_FROM_LOADER); }
    bool CanSetToMainMenuFromLoader() const { return CanSet(GameModeState::TO_MAIN_MENU_FROM_LOADER); }
    bool CanSetToMainMenuFromInnactive() const { return CanSet(GameModeState::TO_MAIN_MENU_FROM_INNACTIVE); }
    bool CanSetToMainMenuFromWaitingRun() const { return CanSet(GameModeState::TO_MAIN_MENU_FROM_WAITING_RUN); }
    bool CanSetToMainMenuFromConstructor() const { return true; }
    bool CanSetToGameSceneFromConstructor() const { return CanSet(GameModeState::TO_GAME_SCENE_FROM_CONSTRUCTOR); }
    bool CanSetToPlanetselectFromMainMenu() const { return CanSet(GameModeState::TO_PLANETSELECT_FROM_MAIN_MENU); }
    bool CanSetToPlanetSelectFromLastMission() const { return CanSet(GameModeState::TO_PLANETSELECT_FROM_LAST_MISSION); }
    bool CanSetToGameSceneWithConstructorSkip() const { return CanSet(GameModeState::TO_GAME_SCENE_WITH_CONSTRUCTOR_SKIP); }
    bool CanSetToMainMenuFromPlanetSelect() const { return CanSet(GameModeState::TO_MAIN_MENU_FROM_PLANET_SELECT); }
    bool CanSetToMainMenuWithLevelChangeFromFinish() const { return CanSet(GameModeState::TO_MAIN_MENU_WITH_LEVEL_CHANGE_FROM_FINISH); }
    bool CanSetToMainMenuWithLanguageChange() const { return CanSet(GameModeState::TO_MAIN_MENU_WITH_LANGUAGE_CHANGE); }
    bool CanSetToMainMenuFromMissionSelect() const { return CanSet(GameModeState::TO_MAIN_MENU_FROM_MISSION_SELECT); }
    bool CanSetToGameSceneOnFirstMission() const { return CanSet(GameModeState::TO_GAME_SCENE_ON_FIRST_MISSION); }

    // The modes by id: None, MAIN_MENU and RACE_NORMAL are registered when the manager is made.
    GameMode* GetGameMode(GameModeId id) const;
    // Registers (or replaces) the mode of an id; nullptr unregisters it.
    void SetGameMode(GameModeId id, std::shared_ptr<GameMode> mode);
    // What managers made from now on register under RACE_NORMAL (the race mode of the race
    // module); empty: the built-in stand-in.
    static void SetRaceModeFactory(std::function<std::shared_ptr<GameMode>()> factory);

    // A fail waiting for the next frame (tests, diagnostics).
    bool HasDeferredFail() const { return static_cast<bool>(_failOnNextUpdateContext) || _failPending; }

protected:
    // Applies a deferred fail.
    void Update() override;

private:
    void ActivateGameMode(GameModeId gameMode);
    void RecordAnalyticsFacts(GameModeState target, const ContextPtr& context);

    UserActivityGameState _currentUserActivityState = UserActivityGameState::Campaign;
    GameModeState _currentState = GameModeState::NONE;
    GameModeId _activeGameMode = GameModeId::None;
    bool _debugShowedInThisState = false;
    ContextPtr _failOnNextUpdateContext;
    bool _failPending = false;       // a deferred fail is stored (its context may be none)
    int64_t _failRequestFrame = -1;  // the frame in which it was stored
    std::map<GameModeId, std::shared_ptr<GameMode>> _gameModeIdToObject;
};

}  // namespace Zelv::GameModes
