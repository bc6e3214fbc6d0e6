#pragma once
// The breakable ice wall and the shard bursts that ice throws at a contact.
#include "race/track/BaseObst.h"
#include "rover/race/PartLooks.h"
#include "rover/race/WheelVariants.h"

#include "engine/kernel/Math.h"
#include "engine/kernel/Object.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"

#include <memory>
#include <random>

namespace engine {
class Collider2D;
}

namespace Zelv::Track {

using Physics::SnowImpactParticleSystem;

// An ice wall across the track: rover parts' impacts and the chain saw wear it down; at no health
// it fades out and lets the rover through until the next track reset.
class RoverTrackObstacle : public BaseObst, public Physics::IRoverTrackObstacle {
public:
    float _maxHealth = 3;
    float _collisionMagnitudeDamageCoeff = 10;
    engine::Ref<engine::render::SpriteRenderer> _spriteRenderer;
    engine::Ref<engine::Collider2D> _collider;
    engine::Ref<SnowImpactParticleSystem> _destroyParticleSystem;
    engine::tween::TweenHandle destroySequence;
    float _fadeDuration = 0.2f;
    int _onHitAudioEffect = 431;
    int _onDestroyAudioEffect = 432;
    engine::render::SpriteRef _defaultSprite;
    bool _isFirstHit = true;
    float Health = 3;
    SnowImpactParticleSystem::Contact _lastCollisionContact;

    void Awake() override;
    void OnDestroy() override;
    void OnCollisionEnter2D(const engine::Collision2D& collision) override;
    void OnCollisionStay2D(const engine::Collision2D& collision) override;

    void Damage(float damage) override;
    void SetDefaultState() override;
    void ToggleState(bool isEnable);
    bool IsBroken() const { return _broken; }

private:
    void Break();
    void SetBrokeFactor();
    void PlaySound(int id);
    bool _broken = false;
    std::minstd_rand _rng{977};
};

void RegisterIceWallComponents();

}  // namespace Zelv::Track
