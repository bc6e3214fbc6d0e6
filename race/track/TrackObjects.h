#pragma once
// The objects a track template is made of: the track root with its baked lists, the pick-ups,
// the start, checkpoint and finish platforms, and the drawn terrain.
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Math.h"
#include "engine/kernel/Object.h"
#include "engine/window/Color.h"

#include <functional>
#include <string>
#include <vector>

namespace Zelv::Track {

// A pick-up: collected once per run by the rover driving through its trigger.
class LootObst : public engine::Component {
public:
    int Quantity = 1;
    int _collectAudioEffect = 416;

    bool Collected() const { return _collected; }
    // Counts it and hides it; a second call does nothing.
    void Collect();
    // Back to not collected and shown (a track reset).
    void ResetLoot();
    // The rover (or the pilot) driving through the trigger collects it while the run is under way
    // (game state GAME_RUNING); in any other state it stays.
    void OnTriggerEnter2D(engine::Collider2D* other) override;

    // The object whose collider collected it last (none before a collection).
    engine::GameObject* Collector() const { return _collector.Get(); }
    // The loot class the game mode is told: "CoinLootObst", "HalloweenCandyLootObst", "EnergyLootObst".
    virtual const char* LootClass() const { return "LootObst"; }

    // Told of every collection (the race counters listen).
    static inline std::function<void(LootObst&)> OnCollected;

private:
    bool _collected = false;
    engine::Ref<engine::GameObject> _collector;
};

class CoinLootObst : public LootObst {
public:
    const char* LootClass() const override { return "CoinLootObst"; }
};
class HalloweenCandyLootObst : public CoinLootObst {
public:
    const char* LootClass() const override { return "HalloweenCandyLootObst"; }
};
class EnergyLootObst : public LootObst {
public:
    const char* LootClass() const override { return "EnergyLootObst"; }
};

class StartObstacle : public engine::Component {};
// A checkpoint platform: the race rover's body driving into its trigger writes the checkpoint
// record, once, while saving is allowed (the run is not failing and the rover has energy).
class CheckpointObst : public engine::Component {
public:
    bool Spent() const { return _spent; }
    void SetSpent(bool spent) { _spent = spent; }
    void OnTriggerEnter2D(engine::Collider2D* other) override;

    // Whether a checkpoint may be written now (installed by the track; default: always).
    static inline std::function<bool()> IsSaveAllowed;

private:
    bool _spent = false;
};
// The finish: the race rover's body driving into its trigger is told once a run.
class FinishObst : public engine::Component {
public:
    void OnTriggerEnter2D(engine::Collider2D* other) override;
    // The race flow requests the finish from here (unset: nothing).
    static inline std::function<void()> OnRoverFinished;
};

class TrackObjectsController : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> CheckpointsList;
    std::vector<engine::Ref<engine::GameObject>> LootEnergyList;
    std::vector<engine::Ref<engine::GameObject>> CoinsList;
    engine::Ref<engine::GameObject> Finish;
    float ChunkLength = 0;
    // Foreground decoration and its baked local positions (parallel lists).
    std::vector<engine::Ref<engine::GameObject>> _foregroundObjects;
    std::vector<engine::Vector2> _foregroundPositions;
};

// A ground drawn from its surface line: a filled body down to `depth` below the lowest point, with
// an edge strip of `edgeWidth` under the surface. Built when it wakes.
class TerrainMesh : public engine::Component {
public:
    std::vector<engine::Vector2> points;  // the surface, left to right, local
    float depth = 8;
    float edgeWidth = 0.35f;
    engine::Color fillColor = engine::Color::Hex(0x5B8C3A);
    engine::Color edgeColor = engine::Color::Hex(0x3E5F2A);
    // The colour at the bottom of the body; fully transparent: the fill colour darkened.
    engine::Color fillBottomColor = engine::Color::Transparent;
    std::string sortingLayer = "Ground";
    int sortingOrder = 0;

    void Awake() override;
};

void RegisterTrackComponents();

}  // namespace Zelv::Track
