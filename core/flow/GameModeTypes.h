#pragma once
// The game-state machine's enumerations and the context records passed with a state request.
#include "engine/base/EnumNames.h"

#include <string>

namespace Zelv::GameModes {

// Every screen-level state of the game. FAIL_NEXT_FRAME is a request only, never a state.
#define ZELV_GAME_MODE_STATE(X)                                                                     \
    X(NONE, 0) X(TO_MAIN_MENU_FROM_LOADER, 1) X(TO_MAIN_MENU_FROM_PLANET_SELECT, 2)                \
    X(TO_PLANETSELECT_FROM_MAIN_MENU, 3) X(TO_MAIN_MENU_WITH_LEVEL_CHANGE_FROM_FINISH, 4)          \
    X(TO_MAIN_MENU_FROM_FAIL, 5) X(TO_MAIN_MENU_FROM_WAITING_RUN, 6) X(TO_MAIN_MENU_FROM_INNACTIVE, 7) \
    X(TO_MAIN_MENU_FROM_MISSION_SELECT, 8) X(TO_MAIN_MENU_WITH_LANGUAGE_CHANGE, 9)                  \
    X(TO_MAIN_MENU_WITH_PROGRESS_RESET, 10) X(TO_PLANETSELECT_FROM_LAST_MISSION, 11)                \
    X(IN_MAIN_MENU, 12) X(TO_GAME_SCENE, 13) X(TO_GAME_SCENE_ON_FIRST_MISSION, 14)                  \
    X(TO_GAME_SCENE_FROM_CONSTRUCTOR, 15) X(TO_GAME_SCENE_WITH_CONSTRUCTOR_SKIP, 16)                \
    X(IN_GAME_SCENE, 17) X(WAITING_RUN, 18) X(RUN_GAME, 19) X(GAME_RUNING, 20) X(PAUSE, 21)         \
    X(REPAIRING, 22) X(REPAIRED, 23) X(FINISH, 24) X(FAIL, 25) X(FUEL_EMPTY, 26)                    \
    X(CONTINUE_GAME, 27) X(CONTINUE_WITH_REFUEL, 28) X(RESTART_GAME, 29) X(RELOAD_GAME, 30)         \
    X(WAITING_CHECKPOINT, 31) X(CLOSE_CHECKPOINT, 32) X(FAIL_NEXT_FRAME, 33)
ROVER_NAMED_ENUM(GameModeState, int, ZELV_GAME_MODE_STATE)
inline constexpr int kGameModeStateCount = 34;

// Why a run ended.
#define ZELV_RACE_END_REASON(X)                                                                     \
    X(Finish, 0) X(PilotDown, 1) X(FuelEmpty, 2) X(CriticalAltitudeUp, 3) X(CriticalAltitudeDown, 4) \
    X(MissingCargoOrPackage, 5) X(RestartWithoutConstructor, 6) X(PilotGaveUp, 7)
ROVER_NAMED_ENUM(RaceEndReason, int, ZELV_RACE_END_REASON)

// The kind of play.
#define ZELV_USER_ACTIVITY_GAME_STATE(X) X(Campaign, 0) X(Delivery, 1) X(Farming, 2)
ROVER_NAMED_ENUM(UserActivityGameState, int, ZELV_USER_ACTIVITY_GAME_STATE)

// Seasonal events a planet selection may name.
#define ZELV_IN_GAME_EVENTS(X) X(None, 0) X(halloween_2020, 1) X(xmas_2020, 2)
ROVER_NAMED_ENUM(InGameEvents, int, ZELV_IN_GAME_EVENTS)

// A record passed with a state request and handed unchanged to the handlers.
class BaseGameModeStateContext {
public:
    virtual ~BaseGameModeStateContext() = default;
    // The text shown in the state log.
    virtual std::string DebugString() const = 0;
};

class FailStateContext : public BaseGameModeStateContext {
public:
    FailStateContext(RaceEndReason reason, bool fromRejectedCheckpoint)
        : Reason(reason), FromRejectedCheckpoint(fromRejectedCheckpoint) {}
    std::string DebugString() const override { return "Reason: " + engine::EnumToString(Reason); }

    RaceEndReason Reason;
    bool FromRejectedCheckpoint;  // the fail follows a refused checkpoint proposal
};

class ToMainMenuFromMissionSelectContext : public BaseGameModeStateContext {
public:
    explicit ToMainMenuFromMissionSelectContext(std::string changeMissionToID) : ChangeMissionToID(std::move(changeMissionToID)) {}
    std::string DebugString() const override { return "To Missions: " + ChangeMissionToID; }

    std::string ChangeMissionToID;  // the mission to make current
};

class ToMainMenuFromPlanetSelectStateContext : public BaseGameModeStateContext {
public:
    ToMainMenuFromPlanetSelectStateContext(bool isLevelChange, InGameEvents inGameEvent)
        : IsLevelChange(isLevelChange), InGameEvent(inGameEvent) {}
    std::string DebugString() const override {
        return std::string("IsLevelChange: ") + (IsLevelChange ? "True" : "False") +
               ", InGameEvent: " + engine::EnumToString(InGameEvent);
    }

    bool IsLevelChange;
    InGameEvents InGameEvent;
};

}  // namespace Zelv::GameModes
