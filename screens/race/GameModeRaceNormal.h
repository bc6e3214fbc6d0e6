#pragma once
// The game mode of a race: entering it (from the garage, as a restart that skips the garage, or at
// a checkpoint), waiting for the first input, the run with its pause and repair, the loot, and how
// a run ends (finish, fail, empty battery, the checkpoint offer) with the delayed end windows.
//
// It is registered under RACE_NORMAL by InstallRaceFlow() (RaceFlow.h) and drives the rover
// builder and hub, the track, the replay and the player progress directly; the interface (windows,
// race screen), the agenda board and the tutorial only through the flow's services.
#include "core/flow/GameMode.h"
#include "engine/base/Lifetime.h"
#include "engine/kernel/Math.h"

#include <memory>
#include <string>

namespace Zelv::UI {
class RaceStatsWindowConfig;
}

namespace Zelv::Physics {
class RoverBuilder;
class RoverBlackBox;
}  // namespace Zelv::Physics

namespace Zelv::GameModes {

class GameModeRaceNormal : public GameMode {
public:
    using Record = std::shared_ptr<UI::RaceStatsWindowConfig>;

    static constexpr float OpenFinishWindowDelay = 0.2f;
    static constexpr float OpenFailWindowDelay = 0.2f;
    static constexpr float OpenStatWindowDelay = 1.5f;

    GameModeRaceNormal();
    ~GameModeRaceNormal() override;

    void Deactivate() override;
    void ToGameScene() override;
    void ToGameSceneFromConstructor() override;
    void ToGameSceneWithConstructorSkip() override;
    void InGameScene() override;
    void WaitingRun() override;
    void RunGame() override;
    void GameRunning() override {}
    void Pause() override;
    void Repair() override;
    void Repaired() override;
    void Finish() override;
    void Fail(const FailStateContext* context) override;
    void FuelEmpty() override;
    void ContinueGame() override;
    void ContinueWithRefuel() override;
    void OnGetSomeLoot(engine::GameObject* collector, std::string_view lootClass, int quantity) override;
    void BuildRealRover() override;

    // Reports a run that did not reach the finish; the mission id reported, or empty.
    std::string ExitFromMission(RaceEndReason endReason);
    Record GetRaceEndWindowConfig(RaceEndReason endReason) const;
    void WaitingCheckpoint(const Record& record);
    void OpenCheckpointScreen(const Record& record);
    void EnableAudioFailEffects(bool newFarmingRecord);
    void OpenRaceStatsWindow(const Record& record);

    // The result record of the run that ended last.
    const Record& RaceEndWindowConfig() const { return _raceEndWindowConfig; }
    bool IsWaitingCheckpointResult() const { return _isWaitingCheckpointResult; }

    // The scene's rover builder, made under "RoverBuilder" when there is none.
    static Physics::RoverBuilder* Builder();
    // Mileage of a result record: the mission length rounded half to even at the finish, the
    // ceiling of the furthest x otherwise.
    static int FinishMileage(float missionLength);
    static int FailMileage(float furthestX);

private:
    void StartDelayedFailScreen(const Record& record, float delay);
    void StartDelayedFinishScreen(const Record& record, float delay);
    engine::Vector2 FurthestPosition() const;
    bool RoverOutOfEnergy() const;
    bool RoverMayStart() const;
    void BackToGarageWithoutRover();

    Record _raceEndWindowConfig;
    bool _isWaitingCheckpointResult = false;
    // The run on the rover now was reported to the player progress (finish or exit): a restart
    // after the results window must not report it again.
    bool _runReported = false;
    engine::LifeToken _life;
};

}  // namespace Zelv::GameModes
