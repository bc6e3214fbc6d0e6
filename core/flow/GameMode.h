#pragma once
// Game modes turn the states of the game-state machine into work: while a mode is active (between
// its Activate and its Deactivate) the machine's state-change action calls its GameStateChanged,
// which dispatches to one handler per state. Every handler a mode does not override does nothing.
//
// GameModeMainMenu loads the menu, returns to the garage from a race, changes the current mission,
// reloads after a language change and sets up the garage. StandInRaceMode holds the race-mode slot
// until the race module installs its own mode (GameModeManager::SetRaceModeFactory): it only walks
// the race states (entry, waiting, running, pause, repair) so that the machine can be driven.
#include "core/flow/GameModeManager.h"
#include "core/flow/GameModeTypes.h"
#include "core/toolkit/Command.h"
#include "engine/reactive/Disposable.h"

#include <memory>
#include <string>
#include <string_view>

namespace engine {
class GameObject;
}

namespace Zelv::GameModes {

class GameMode {
public:
    GameMode() = default;
    virtual ~GameMode() = default;
    GameMode(const GameMode&) = delete;
    GameMode& operator=(const GameMode&) = delete;

    // Dispatches to the handler of the state; the context arrives converted to the handler's record
    // type (none when it is of another type).
    virtual void GameStateChanged(GameModeState state, const ContextPtr& context);
    // Called once, when the mode is registered.
    virtual void Init() {}
    // Appends GameStateChanged to the manager's action (behind every listener that came before).
    virtual void Activate();
    // Removes it.
    virtual void Deactivate();

    virtual void ToMainMenuWithLevelChangeFromFinish() {}
    virtual void ToMainMenuFromFail() {}
    virtual void ToMainMenuFromLoader() {}
    virtual void ToMainMenuFromPlanetSelect(const ToMainMenuFromPlanetSelectStateContext* context) {}
    virtual void ToPlanetSelectFromMainMenu() {}
    virtual void ToMainMenuFromWaitingRun() {}
    virtual void ToMainMenuFromInnactive() {}
    virtual void ToMainMenuFromMissionSelect(const ToMainMenuFromMissionSelectContext* context) {}
    virtual void ToMainMenuWithLanguageChange() {}
    virtual void ToMainMenuWithProgressReset() {}
    virtual void ToPlanetSelectFromLastMission() {}
    virtual void ToGameSceneOnFirstMission() {}
    virtual void InMainMenu() {}
    virtual void ToGameScene() {}
    virtual void ToGameSceneFromConstructor() {}
    virtual void ToGameSceneWithConstructorSkip() {}
    virtual void InGameScene() {}
    virtual void WaitingRun() {}
    virtual void RunGame() {}
    virtual void GameRunning() {}
    virtual void Pause() {}
    virtual void Repair() {}
    virtual void Repaired() {}
    virtual void Finish() {}
    virtual void Fail(const FailStateContext* context) {}
    virtual void FuelEmpty() {}
    virtual void ContinueGame() {}
    virtual void ContinueWithRefuel() {}
    virtual void RestartGame() {}
    // Deletes "GDPRAccepted", then has the game root unload the game and run the consent step again.
    virtual void ReloadGame();
    virtual void OnMileageChanged(float mileage) {}
    virtual void OnAltitudeChanged(float altitude) {}
    virtual void OnFinishFlag() {}
    virtual void OnGetSomeLoot(engine::GameObject* collector, std::string_view lootClass, int quantity) {}
    virtual bool TryInitLocation() { return true; }
    virtual void StartConstructingRover();
    virtual void BuildRealRover();

    // The manager the mode is registered with (set on registration).
    GameModeManager* Manager() const { return _manager; }
    bool IsActive() const { return _token != 0; }

protected:
    // The mode's subscriptions to observable values.
    engine::rx::CompositeDisposable _gameModeDisposable;

private:
    friend class GameModeManager;
    GameModeManager* _manager = nullptr;
    StateChangeAction::Token _token = 0;
};

class GameModeMainMenu : public GameMode {
public:
    // Base activation, then multi-touch off.
    void Activate() override;
    // Base deactivation, then multi-touch on.
    void Deactivate() override;

    void ToMainMenuWithLevelChangeFromFinish() override;
    void ToMainMenuFromFail() override;
    void ToMainMenuFromLoader() override;
    void ToMainMenuFromPlanetSelect(const ToMainMenuFromPlanetSelectStateContext* context) override {}
    void ToPlanetSelectFromMainMenu() override {}
    void ToMainMenuFromWaitingRun() override;
    void ToMainMenuFromInnactive() override;
    void ToMainMenuFromMissionSelect(const ToMainMenuFromMissionSelectContext* context) override;
    void ToMainMenuWithLanguageChange() override;
    void ToMainMenuWithProgressReset() override;
    void ToPlanetSelectFromLastMission() override {}
    void ToGameSceneOnFirstMission() override;
    void InMainMenu() override;

    // The garage set-up shared by InMainMenu and ToGameSceneOnFirstMission.
    void LoadDefaultMainMenu();

    // The queue of ToMainMenuFromLoader, built but not executed (tests, benchmarks).
    static CoreToolkit::Command::CommandPtr BuildToMainMenuFromLoaderQueue();

private:
    void ReturnWithMissionChange(const std::string& missionId);
    void ReloadWithFirstLoad();
    // Set when a lost run's results window sends the player to the garage: the next garage stays,
    // even on the way to the first race, so that the rover can be changed.
    bool _garageChosen = false;
};

// The race-mode slot's stand-in: walks the race states without a rover or a track.
class StandInRaceMode : public GameMode {
public:
    void ToGameScene() override;
    void ToGameSceneFromConstructor() override;
    void ToGameSceneWithConstructorSkip() override;
    void InGameScene() override;
    void RunGame() override;
    void Pause() override;
    void Repair() override;
    void Repaired() override;
    void Finish() override;
    void Fail(const FailStateContext* context) override;
    void FuelEmpty() override;
    void ContinueGame() override;
    void ContinueWithRefuel() override;

    // The state before the last pause (the race screen records it in the full game).
    static inline GameModeState StateBeforePause = GameModeState::GAME_RUNING;
};

}  // namespace Zelv::GameModes
