#pragma once
// The race track of the scene: spawns the mission's track template, keeps the run's pick-up
// counters and the checkpoint record, and tells the rover where it starts and with what.
#include "core/flow/FlowServices.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"
#include "race/track/TrackObjects.h"
#include "rover/race/RaceServices.h"

#include <array>
#include <functional>
#include <optional>
#include <string_view>

namespace Zelv::Track {

using Physics::CheckpointSaveData;
using Physics::TrackModeValue;

class TrackController : public engine::Component, public Physics::ITrack {
public:
    static constexpr int COINS = 0;
    static constexpr int CurrencyCount = 9;
    struct TrackCurrencyState {
        int Collected = 0;  // shown for this run
        int Pending = 0;    // not yet handed to the player progress
    };

    static TrackController* Instance();

    // The world's gravity on the mission's tracks: (0, its location's gravity); the default gravity
    // for a mission no location holds (or a location without a downward pull).
    static engine::Vector2 MissionGravity(std::string_view missionId);
    // Sets the world's gravity for the mission's races; the controller's teardown puts the default
    // back.
    static void ApplyMissionGravity(std::string_view missionId);

    // Drops the spawned track; the template is kept (and held loaded) for the next spawn.
    void SetTrackPrefab(Flow::TemplateHandle trackTemplate);
    void SetTrackMode(TrackModeValue mode);
    TrackObjectsController* Objects() const { return _trackObjectsController.Get(); }
    engine::GameObject* SpawnedTrack() const { return _spawned.Get(); }

    void IncreaseCollectedCurrencyByOne(int currency);
    int GetCollectedCurrency(int currency) const { return _currency.at(size_t(currency)).Collected; }
    int GetPendingCurrencyAndReset(int currency);

    // A checkpoint platform reached by the rover: writes the record from the rover's state (energy,
    // counted coins, an ice cockpit's broken roof, the health of every enabled part). A
    // platform the track does not list leaves the active checkpoint and its record as they were.
    void CheckpointReached(const CheckpointObst& platform);
    bool HasActiveCheckpoint() const { return _lastCheckpointID >= 0; }
    int ActiveCheckpointIndex() const { return _lastCheckpointID; }
    // World x of the last reached checkpoint platform; 0 without a checkpoint.
    float ActiveCheckpointMileage() const;
    // (x + gridWidth / 2, y) of the last reached platform; (0, 0) without a checkpoint.
    engine::Vector2 GetCheckpointRespawnPosition(float gridWidth) const;
    // The counted coins of the record become this run's again (a respawn).
    void ApplyCheckpointCoins();
    void ResetCheckpoint();
    std::function<void()> OnCheckpointReached;
    // Hides every coin and energy pick-up still shown (the run is over).
    void HideTrackGameItems();
    // The race camera's size changed by -factor: in Level mode every foreground object's scale x and
    // y grow by 0.01 x factor, so zooming out shrinks the foreground.
    void ScaleObjectsByFov(float factor);

    // While set, a checkpoint stays active after a respawn.
    static inline bool EndlessCheckpoints = true;
    // Every pick-up after it was counted: the collecting object, its loot class and quantity
    // (the active game mode credits it; unset: nothing).
    static inline std::function<void(engine::GameObject* collector, std::string_view lootClass, int quantity)> OnGetSomeLoot;

    // ITrack
    TrackModeValue CurrentTrackMode() const override { return _mode; }
    engine::Vector2 StartTrackPosition() const override { return _startTrackPosition; }
    const CheckpointSaveData* ActiveCheckpoint() const override { return HasActiveCheckpoint() ? &_record : nullptr; }
    bool IsDay() const override { return true; }

    void Awake() override;
    void OnDestroy() override;

private:
    void SpawnTrack();
    void ResetTrack();
    // The spawned platform of the active checkpoint; null without one.
    engine::GameObject* ActivePlatform() const;

    Flow::TemplateHandle _trackPrefab;
    engine::Ref<engine::GameObject> _spawned;
    engine::Ref<TrackObjectsController> _trackObjectsController;
    TrackModeValue _mode = TrackModeValue::None;
    engine::Vector2 _startTrackPosition{0, 0};
    std::array<TrackCurrencyState, CurrencyCount> _currency{};
    CheckpointSaveData _record;
    int _lastCheckpointID = -1;
    Physics::ITrack* _previousTrack = nullptr;
    static inline engine::Ref<TrackController> _instance;
};

}  // namespace Zelv::Track
