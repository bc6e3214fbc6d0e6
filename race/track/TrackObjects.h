#pragma once
// The objects a track template is made of: the track root with its baked lists, the pick-ups,
// the start, checkpoint and finish platforms, and the drawn terrain.
#include "race/track/BaseObst.h"

#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Math.h"
#include "engine/kernel/Object.h"
#include "engine/kernel/Transform.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/tween/Tween.h"
#include "engine/window/Color.h"
#include "race/track/Platforms.h"

#include <optional>

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Collider2D;
class Template;
}
namespace engine::render {
class SpriteRenderer;
}

namespace Zelv::Track {

// A pick-up: collected once per run by the rover driving through its trigger. Collected, it
// counts, tells the game mode, plays its sound and goes out with its own animation; the next
// starting state (race start, restart, activation ahead of the rover) puts it back.
class LootObst : public LightableObst {
public:
    engine::Ref<engine::Collider2D> _collider;     // the trigger; unset: the object's own collider
    engine::Ref<engine::GameObject> VisualModel;   // what is drawn and animated; unset: the object itself
    int Quantity = 1;
    engine::Ref<engine::render::SpriteRenderer> _mainSpriteRenderer;
    float IdleJumpHigh = 0.175f;
    float IdleJumpTime = 2;
    // The kind the game mode is told: "CoinLootObst", "HalloweenCandyLootObst", "EnergyLootObst",
    // "BoxLootObst" or "SpaceFuelLootObst".
    std::string ClassType;
    engine::Vector2 DefaultModelPosition;
    engine::tween::Sequence IdleJumpSequence;

    bool Collected() const { return !IsActive(); }
    // Collects it as the rover would (no collector); a second call does nothing.
    void Collect() { TryCollect(nullptr); }
    // The rover (or the pilot) driving through the trigger collects it while the run is under way
    // (game state GAME_RUNING); in any other state it stays.
    void OnTriggerEnter2D(engine::Collider2D* other) override;

    void SetDefaultState() override;
    virtual int CollectAudioEffect() const { return 410; }  // DefaultItemCollect
    // Bobs the visual model from `delay` seconds on, while the pick-up is shown.
    void PlayIdleAnimation(float delay);
    virtual engine::tween::Sequence GetIdleAnimation();
    virtual void OnCollect(engine::GameObject* go);
    virtual void StartCollectAnimation();
    // Hides the visual model (the end of a collect animation).
    void DisableView();

    engine::GameObject* Visual() const;
    // The object whose collider collected it last (none before a collection).
    engine::GameObject* Collector() const { return _collector.Get(); }
    const char* LootClass() const { return ClassType.c_str(); }

    // Told of every collection (the race counters listen).
    static inline std::function<void(LootObst&)> OnCollected;

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    // Names the kind and records where the visual model stands.
    virtual void OnCreate();
    void LootCreate(const char* suffix);
    void KillIdle();
    void TryCollect(engine::GameObject* by);

    engine::tween::Sequence _animSequence;
    bool _created = false;

private:
    engine::Ref<engine::GameObject> _collector;
};

// Where a collected coin flies: a point on the screen (pixels, origin at the bottom left) in the
// top bar's slot of its currency; stopView halts the slot's running animations.
struct CoinFlightTarget {
    engine::Vector2 screenPoint;
    std::function<void()> stopView;
};

class CoinLootObst : public LootObst {
public:
    engine::Ref<engine::render::SpriteRenderer> _coinUnderlay;
    engine::Color _defaultUnderlayColor = engine::Color::White;
    engine::Color _onCollectUnderlayColor = engine::Color::White;
    float _underlayColoringTime = 0.2f;
    float UpMovingDistance = 2.5f, UpMovingTime = 0.05f;
    engine::tween::EaseType UpMovingEaseCurve = engine::tween::EaseType::Linear;
    float MovingTime = 0.5f;
    engine::tween::EaseType MovingEaseCurve = engine::tween::EaseType::InOutCubic;
    float _onCollectScale = 1.3f, _onCollectMinScale = 0.8f, _defaultScale = 1;
    float _onCollectScaleTime = 0.1f;
    engine::tween::EaseType _onCollectScaleEase = engine::tween::EaseType::InCubic;
    float _scaleDownTime = 0.1f;
    engine::tween::EaseType _scaleDownEase = engine::tween::EaseType::InCubic;
    int _collectAudioEffect = 416;  // CoinCollectStart

    int CollectAudioEffect() const override { return _collectAudioEffect; }
    void SetDefaultState() override;
    void OnCollect(engine::GameObject* go) override;
    void StartCollectAnimation() override;
    // The currency a coin counts for here: XMAS_BELL on a Christmas location, else COINS.
    static int CurrencyOfCurrentMission();
    // The top bar's slot of a currency; none (or unset): the coin does not fly.
    static inline std::function<std::optional<CoinFlightTarget>(int currency)> CurrencySlot;
    // Flight progress 0..1 while flying.
    float FlightProgress() const { return _moveTime; }
    bool Flying() const { return _animSequence.IsActive(); }

    void OnDisable() override;

protected:
    void OnCreate() override;
    void OnBecameActive() override;

private:
    void FlightEnd(int currency);
    engine::Vector3 _startPosition;
    engine::Ref<engine::Transform> _parentTransform;
    float _moveTime = 0;
    engine::Vector3 _startPos, _finishPos;
    engine::Vector2 _targetScreenPoint;
    int _flightCurrency = 0;
    bool _flightCredited = true;
};

class HalloweenCandyLootObst : public CoinLootObst {
public:
    std::vector<std::string> _visualVariants;  // sprite names
    void SetDefaultState() override;
    engine::tween::Sequence GetIdleAnimation() override;

protected:
    void OnCreate() override;
};

// A pick-up that flies into the rover once collected, keeping up with it while it closes in.
class BoundToRoverLootObst : public LootObst {
public:
    float MoveToTargetTime = 0.4f;
    float SizeBlimpTime = 0.15f;
    float OnCollectSize = 1.1f;
    float ClosingScale = 0.3f;
    engine::tween::AnimationCurve MoveToTargetTimeCurve = engine::tween::AnimationCurve::EaseInOut(0, 0, 1, 1);
    engine::Ref<engine::Transform> TargetTransform;
    engine::Quaternion DefaultModelRotation;
    engine::Vector2 DefaultModelScale{1, 1};
    bool _isAttachToTarget = false;
    engine::tween::Tween OnMoveFinishScaleAnim;
    float CurrentAnimationTime = 0;
    engine::Vector3 OffsetFromRover;

    engine::Vector2 LerpPosition() const;
    void MoveToTargetFinish();
    void OnCollectFinish();
    void StartCollectAnimation() override;
    void Update() override;

    // The transform a collected cell flies into (unset: the rover hub's).
    static inline std::function<engine::Transform*()> RoverTarget;

protected:
    bool _hadTarget = false;

    void OnCreate() override;
};

class EnergyLootObst : public BoundToRoverLootObst {
public:
    int CollectAudioEffect() const override { return 412; }  // EnergyCollect
    void SetDefaultState() override;

protected:
    void OnCreate() override;
};

// A box or a space-fuel can: pops up and back, then goes out.
class BoxLootObst : public LootObst {
protected:
    void OnCreate() override;
};
class SpaceFuelLootObst : public LootObst {
protected:
    void OnCreate() override;
};

// A row of coins that bob one after another; only coins in a group bob, and a group is what the
// race end hides.
class LootObstGroup : public BaseObst {
public:
    std::vector<engine::Ref<LootObst>> _lootObstacles;  // baked
    bool _reverseEnable = false;

    void Awake() override;
    void SetDefaultState() override;
};

// A prop the rover can push about: back to its pose at each starting state.
class MoveableObst : public BaseObst {
public:
    void Awake() override;
    void SetDefaultState() override;

private:
    engine::Vector3 _cachedPosition;
    engine::Quaternion _cachedRotation;
};

// A sign by the track; shown up to the best distance the player has reached.
class TooltipObst : public LightableObst {
public:
    engine::Ref<engine::GameObject> _signObj;
    void Hide();
    void Show();
    void SetDefaultState() override;
};

class StartObstacle : public BasePlatformObstacle {
public:
    std::vector<engine::Ref<engine::render::Drawable>> _ship, _plaform;
    std::vector<DecalItem> _biomeDecals;

    std::vector<SchemeItem> ColorScheme() const override;
    std::vector<DecalItem> Decals() const override { return _biomeDecals; }
};
// A checkpoint platform: the race rover's body driving into its trigger writes the checkpoint
// record, once, while saving is allowed (the run is not failing and the rover has energy), and
// starts the running light of its lamps.
class CheckpointObst : public BasePlatformObstacle {
public:
    engine::Ref<engine::BoxCollider2D> _checkpointTrigger;
    float AllLampDisableTime = 0.75f;
    float AllLampEnableTime = 0.75f;
    float LampEnableCycleTime = 1.5f;
    std::vector<engine::Ref<CheckpointLamp>> _lamps;
    std::vector<engine::Ref<engine::render::Drawable>> _fence, _plaform, _platformEdges;
    std::vector<DecalItem> _biomeDecals;

    // Reached this run (no longer active).
    bool Spent() const { return !IsActive(); }
    void SetSpent(bool spent) { SetIsActive(!spent); }
    void OnTriggerEnter2D(engine::Collider2D* other) override;

    std::vector<SchemeItem> ColorScheme() const override;
    std::vector<DecalItem> Decals() const override { return _biomeDecals; }
    // Armed again with its lamps off, unless the track holds an active checkpoint.
    void SetDefaultState() override;
    // The lamps light one after another over the cycle time, stay on, go off, and again.
    void PlayActivateAnimation();
    void OnDisable() override;
    void OnDestroy() override;
    int CurrentLamp() const { return _currentLamp; }

    // Whether a checkpoint may be written now (installed by the track; default: always).
    static inline std::function<bool()> IsSaveAllowed;
    // What the race HUD takes off a platform's position to aim its pointers: half the width of the
    // trigger of the first checkpoint platform of the track in use; (0, 0) before one was made.
    static inline engine::Vector2 TriggerOffset{0, 0};

protected:
    void OnCreated() override;

private:
    void SwitchLamp(int index);
    float _idleAnimationTimer = 0;
    int _currentLamp = 0;
    engine::tween::Sequence _activeAnimSequence;
    // The platform TriggerOffset was taken from (a later track measures again once it is gone).
    static inline engine::Ref<CheckpointObst> _offsetSource;
};
// The finish: the race rover's body driving into its trigger is told once a run, and the finish
// line lights up.
class FinishObst : public BasePlatformObstacle {
public:
    std::vector<engine::Ref<engine::render::Drawable>> _platformItems, _otherItems;
    engine::Ref<engine::render::SpriteRenderer> _linesSR, _checkerSR, _poleLineSR;

    void OnTriggerEnter2D(engine::Collider2D* other) override;
    std::vector<SchemeItem> ColorScheme() const override;
    std::vector<DecalItem> Decals() const override { return {}; }
    void SetDefaultState() override;
    void OnDestroy() override;

    // The race flow requests the finish from here (unset: nothing).
    static inline std::function<void()> OnRoverFinished;

private:
    void PlayFinishAnimation();
    engine::tween::Sequence _finishSequence;
};

class TrackObjectsController;
// Chunk templates of one difficulty for the farming activity's endless track.
struct ChunksDifficultyGroup {
    int Difficulty = 0;
    std::vector<const engine::Template*> Chunks;
};

class TrackObjectsController : public engine::Component {
public:
    // Objects woken one by one as the rover approaches, with the track x beyond which each wakes.
    std::vector<engine::Ref<engine::GameObject>> _gameObjects;
    std::vector<float> _positions;
    std::vector<engine::Ref<engine::GameObject>> ObstaclesList;  // the breakable walls
    std::vector<engine::Ref<engine::GameObject>> TooltipsList;
    engine::Ref<engine::GameObject> GeneratorStartChunk;
    std::vector<ChunksDifficultyGroup> GeneratorChunksList;

    // Stores the activation and foreground lists.
    void Bake(std::vector<engine::Ref<engine::GameObject>> objects, std::vector<float> positions,
              std::vector<engine::Ref<engine::GameObject>> foregroundObjects, std::vector<engine::Vector2> foregroundPositions);
    // Every breakable wall back to its start.
    void ResetTrackObstacles();
    // A track set out without a track controller (a tool or a bench) has nobody to wake its
    // objects: they all wake at once.
    void Start() override;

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
