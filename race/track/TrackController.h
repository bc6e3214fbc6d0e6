#pragma once
// The race track of the scene: spawns the mission's track template, keeps the run's pick-up
// counters and the checkpoint record, and tells the rover where it starts and with what.
#include "core/flow/FlowServices.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"
#include "race/track/Lights.h"
#include "race/track/TrackObjects.h"
#include "race/track/TrackPointers.h"
#include "rover/race/RaceServices.h"

#include <array>
#include <cstdint>
#include <random>
#include <unordered_set>
#include <vector>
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

    enum class TrackPointers { BestMileage = 0, LastFail = 1 };
    struct LastSpawnedChunkStruct {
        int Difficulty = -1;
        int ChunkID = -1;
    };

    static TrackController* Instance();

    // The scene's day and night lights, switched for the current mission when the track is set up.
    engine::Ref<LightController> _lightController;

    // Look-ahead of object activation beyond the rover's x: objects wake before the view reaches
    // them.
    float _cullingOffset = 30;
    // Ground layers the markers stand on: grass, dirt, dust and fluids.
    uint32_t _layerMaskTerrain = (1u << 31) | (1u << 30) | (1u << 11) | (1u << 4);
    uint32_t TerrainMaskLayer() const { return _layerMaskTerrain; }
    // The two markers, made from their templates when the first race prepares them.
    engine::Ref<GroundedTrackPointer> spawnedBestMileagePointer, spawnedLastFailMileagePointer;
    GroundedTrackPointer* BestMileagePointer() const { return spawnedBestMileagePointer.Get(); }
    GroundedTrackPointer* LastFailPointer() const { return spawnedLastFailMileagePointer.Get(); }
    static constexpr const char* BestMileagePointerAddress = "Assets/GameData/AAResources/Tracks/Markers/BestMileagePointer.prefab";
    static constexpr const char* LastFailPointerAddress = "Assets/GameData/AAResources/Tracks/Markers/LastFailPointer.prefab";
    // The energy cell the farming generator puts into its chunks.
    Flow::TemplateHandle _energyPrefab;
    // The farming activity extends the track with chunks ahead of the rover; the campaign never
    // selects it.
    static inline bool FarmingActivity = false;
    std::vector<int> _generatorDifficaltyList{0};
    std::vector<int> _generatorEneryPosition;

    // Objects activated in this run or kept out of activation.
    const std::unordered_set<const engine::GameObject*>& AlreadyCullingObjects() const { return _alreadyCullingObjects; }
    // One activation step: objects, then markers, with the rover's x plus the look-ahead.
    void TrackObjectsCulling();
    // Foreground decoration slides against the camera.
    void MoveForeground();
    // Tooltips beyond the best distance reached on the mission hide and stay out of activation.
    void DisableUnreachableTooltips();
    void CheckPointerShouldEnable(TrackPointers pointer);
    void SpawnNextChunk();
    void HoldFarmingCurrencyPosition(int currencyType, float positionX);
    std::optional<std::vector<float>> GetHoldFarmingCurrencyAndReset(int currency);
    int SpawnedChunkCount() const { return _generatorSpawnCount; }
    float GeneratorRightBorder() const { return _generatorRightBorderPosition; }

    // The world's gravity on the mission's tracks: (0, its location's gravity); the default gravity
    // for a mission no location holds (or a location without a downward pull).
    static engine::Vector2 MissionGravity(std::string_view missionId);
    // Sets the world's gravity for the mission's races; the controller's teardown puts the default
    // back.
    static void ApplyMissionGravity(std::string_view missionId);

    // Drops the spawned track; the template is kept (and held loaded) for the next spawn.
    void SetTrackPrefab(Flow::TemplateHandle trackPrefab);
    void SetTrackMode(TrackModeValue mode);
    TrackObjectsController* Objects() const { return _trackObjectsController.Get(); }
    engine::GameObject* SpawnedTrack() const { return _spawnedTrack.Get(); }

    void IncreaseCollectedCurrencyByOne(int currency);
    int GetCollectedCurrency(int currency) const {
        return currency >= 0 && currency < CurrencyCount ? _raceCurrency[size_t(currency)].Collected : 0;
    }
    int GetPendingCurrencyAndReset(int currency);

    // A checkpoint platform reached by the rover: writes the record from the rover's state (energy,
    // counted coins, an ice cockpit's broken roof, the health of every enabled part). A
    // platform the track does not list leaves the active checkpoint and its record as they were.
    void CheckpointReached(const CheckpointObst& checkpointObject);
    bool HasActiveCheckpoint() const { return _lastCheckpointID >= 0; }
    int ActiveCheckpointIndex() const { return _lastCheckpointID; }
    int LastCheckpointID() const { return _lastCheckpointID; }
    const CheckpointSaveData& CPSaveData() const { return _cpSaveData; }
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
    static inline std::function<void(engine::GameObject* whoCollect, std::string_view classType, int quantity)> OnGetSomeLoot;

    // ITrack
    TrackModeValue CurrentTrackMode() const override { return _mode; }
    engine::Vector2 StartTrackPosition() const override { return _startTrackPosition; }
    const CheckpointSaveData* ActiveCheckpoint() const override { return HasActiveCheckpoint() ? &_cpSaveData : nullptr; }
    // Day unless the current mission's planet is a night planet.
    bool IsDay() const override;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void SpawnTrack();
    void ResetTrack();
    void EnsurePointers();
    // The activation reference: the look-ahead plus the rover's x (the garage grid's without a
    // rover) minus the track's x; none without a rover or a grid.
    std::optional<float> RoverPosWithOffset() const;
    void ClearCullingSets();
    // The spawned platform of the active checkpoint; null without one.
    engine::GameObject* ActivePlatform() const;

    Flow::TemplateHandle _trackPrefab;
    engine::Ref<engine::GameObject> _spawnedTrack;
    std::unordered_set<const engine::GameObject*> _alreadyCullingObjects, _hidedTrackGameItems;
    float _generatorRightBorderPosition = 0;
    int _generatorSpawnCount = 0;
    LastSpawnedChunkStruct _lastSpawnedChunk;
    std::mt19937 _generatorRandom;
    std::vector<engine::Ref<engine::GameObject>> _spawnedChunks;
    std::array<std::vector<float>, 9> _pendingCurrencyPositions;
    engine::Ref<TrackObjectsController> _trackObjectsController;
    TrackModeValue _mode = TrackModeValue::None;
    engine::Vector2 _startTrackPosition{0, 0};
    std::array<TrackCurrencyState, CurrencyCount> _raceCurrency{};
    CheckpointSaveData _cpSaveData;
    int _lastCheckpointID = -1;
    Physics::ITrack* _previousTrack = nullptr;
    static inline engine::Ref<TrackController> _instance;
};

}  // namespace Zelv::Track
