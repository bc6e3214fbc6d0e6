#pragma once
// Rock that falls on the rover: bridges whose segments shake and drop after the rover touches them,
// and cave ceilings that drop one stone after another while the rover stays below.
#include "race/track/BaseObst.h"

#include "core/flow/GameModeManager.h"
#include "engine/kernel/Math.h"
#include "engine/kernel/Object.h"
#include "engine/kernel/Routine.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"

#include <memory>
#include <optional>
#include <vector>

namespace engine {
class Collider2D;
class PolygonCollider2D;
class Rigidbody2D;
}  // namespace engine
namespace Zelv::Audio {
class MBAudioClip;
}

namespace Zelv::Track {

// The common part: quiet when the game leaves a finished or failed race for the menu.
class FallingBaseObst : public BaseObst {
public:
    void SetDefaultState() override;
    virtual void StopAudio() {}
    virtual void OnGameStateChanged(GameModes::GameModeState state, const GameModes::ContextPtr& context);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    static bool LeavesForTheMenu(GameModes::GameModeState state);
    // Plays a positioned one-shot on the 3D effects channel.
    static void PlayAt(int clipId, engine::Vector2 point);

private:
    std::optional<GameModes::StateChangeAction::Token> _subscription;
    engine::Ref<GameModes::GameModeManager> _manager;
};

class FallingBridgeObst;

class FallingBridgePartObst : public FallingBaseObst {
public:
    engine::Vector2 _cachedPos;
    engine::Quaternion _cachedRot;
    engine::Ref<engine::Rigidbody2D> _rb;
    engine::Ref<engine::Collider2D> _collider;
    engine::Ref<engine::render::SpriteRenderer> _sr;
    float _shakeTime = 0.6f;
    engine::Ref<engine::render::ParticleSystem> _dustParticles, _stonesPartices, _fallingParticles;
    engine::Ref<engine::render::ParticleSystem> _dustExplostionParticles, _stoneExplostionParticles;
    engine::Ref<FallingBridgeObst> _parentBridge;
    bool _isStarted = false;
    bool _isFalling = false;

    void Awake() override;
    void OnCollisionEnter2D(const engine::Collision2D& collision) override;
    void SetParentBridge(FallingBridgeObst* parentBridge) { _parentBridge = parentBridge; }
    engine::Routine EnableFalling();
    void CrackStone(engine::Vector3 point);
    void SetDefaultState() override;

private:
    // What shakes: the sprite's own object when it has one, else the segment.
    engine::Transform* ShakenLook() const;
    engine::tween::TweenHandle _shake;
    engine::Vector3 _lookHome{};
    int _standingLayer = 0;  // the layer it stands on the bridge with (it falls on the default one)
};

class FallingBridgeObst : public BaseObst {
public:
    std::vector<engine::Ref<FallingBridgePartObst>> _partsList;
    bool _isDemolitionClipPlayed = false;
    std::shared_ptr<Audio::MBAudioClip> _demolitionClip;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    engine::Vector3 PartsCenter() const;
    void SetDefaultState() override;
    void PlayDemolitionSound();
    void OnDemolitionClipStop();

private:
    void StopDemolitionClip();
};

class FallingStonesObst : public FallingBaseObst {
public:
    engine::Ref<engine::render::ParticleSystem> _dustParticles, _fallingStonesParticles;
    engine::Ref<engine::render::ParticleSystem> _fallingPartFallPartices;
    engine::Ref<engine::render::ParticleSystem> _fallingPartExplosionPartices, _fallingMicrostonesExplosionPartices;
    std::vector<engine::Ref<engine::Transform>> _topParts;
    engine::Ref<engine::Rigidbody2D> _fallingPartRB;
    engine::Ref<engine::render::SpriteRenderer> _fallingPartSR;
    engine::Ref<engine::Collider2D> _fallingCollider;
    float _shakeTime = 2;
    float _dropPartAfterShakeStart = 1.8f;
    float _delayBetweenLoop = 3;
    int _rpeCount = 0;
    bool _isLoopActive = false;
    std::shared_ptr<Audio::MBAudioClip> _loopClip;

    void Start() override;
    void OnDestroy() override;
    void OnTriggerEnter2D(engine::Collider2D* other) override;
    void OnTriggerExit2D(engine::Collider2D* other) override;

    void StartCycle();
    void StartShake();
    void PrepareStone();
    void DropStone();
    void CrackStone(engine::Vector3 point);
    engine::Routine DropStonePhase();
    engine::Routine StopShakeParticles();
    engine::Routine DelayBeforeNextCycle();
    void PlayGroupParitcles();
    void StopGroupParticles();
    void StopAudio() override;
    void OnGameStateChanged(GameModes::GameModeState state, const GameModes::ContextPtr& context) override;
    void SetDefaultState() override;

    // Cycles run so far (each shake of the ceiling counts one).
    int CyclesStarted() const { return _cycles; }

private:
    void OnStoneContact(const engine::Collision2D& collision);
    int CountRoverCollidersInside() const;
    std::vector<engine::tween::TweenHandle> _shakes;
    engine::tween::TweenHandle _fade;
    std::function<void()> _unsubscribeStone;
    int _cycles = 0;
};

// Shakes a transform around its place (position shake, no fade-out).
engine::tween::TweenHandle ShakeTransform(engine::Transform* transform, float duration, engine::Component& owner);

void RegisterFallingHazardComponents();

}  // namespace Zelv::Track
