/*
 * Wears an ice wall down until it breaks, then restores it on a track reset. Impacts of rover
 * parts arrive through OnCollisionEnter2D and other damage through Damage; both subtract from
 * Health, refresh the crack value in the material and call Break once Health reaches zero. Break
 * turns the collider off, fades the sprite by a tween and marks the wall broken, which makes both
 * entry points return early. SetDefaultState puts everything back and needs the sprite that Awake
 * stored.
 */
#include "race/track/IceWall.h"

#include "race/audio/AudioManager.h"

#include "core/toolkit/GraphicsExt.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/tween/Tweens.h"
#include "rover/race/RoverPhysicsElement.h"

#include <algorithm>
#include <array>

namespace Zelv::Track {

namespace {
// Reduces a collision to one contact for the shard bursts. With no contact points the point is the
// origin, so GetContact(0) is not asked of an empty list.
SnowImpactParticleSystem::Contact FirstContact(const engine::Collision2D& c) {
    SnowImpactParticleSystem::Contact out;
    out.relativeVelocity = c.RelativeVelocity();
    out.point = c.ContactCount() > 0 ? c.GetContact(0).point : engine::Vector2{};
    return out;
}
}  // namespace

// ---- the wall

void RoverTrackObstacle::Awake() {
    auto* sr = _spriteRenderer.Get();
    if (!sr) return;
    _defaultSprite = sr->sprite;
    if (const auto* sprite = sr->GetSprite()) {
        // The crack is drawn in the sprite's own 0..1 space.
        const engine::Vector4 uv = sprite->UV();
        const std::array<engine::Vector2, 4> corners{{{uv.x, uv.y}, {uv.z, uv.y}, {uv.x, uv.w}, {uv.z, uv.w}}};
        sr->GetMaterial().SetVector("_SpriteUV", Utils::GraphicsExt::GetAtlasedUV(corners));
    }
}

void RoverTrackObstacle::OnDestroy() { destroySequence.Kill(); }

void RoverTrackObstacle::PlaySound(int id) {
    if (auto* audio = Audio::AudioManager::Existing())
        audio->PlayAudioEffect(Audio::AudioClipTypes::Sfx, static_cast<Audio::AudioClipsEnum>(id));
}

// Crack strength is the lost share of health: 1 of 3 left gives 1 - 1/3, about 0.67. A _maxHealth
// of zero or less gives 1 and avoids the division.
void RoverTrackObstacle::SetBrokeFactor() {
    if (auto* sr = _spriteRenderer.Get())
        sr->GetMaterial().SetFloat("_BrokeFactor", _maxHealth > 0 ? 1 - Health / _maxHealth : 1);
}

void RoverTrackObstacle::OnCollisionEnter2D(const engine::Collision2D& collision) {
    if (_broken) return;
    auto* other = collision.GetGameObject();
    auto* part = other ? other->GetComponentInParent<Physics::RoverPhysicsElement>(true) : nullptr;
    if (!part) return;
    _lastCollisionContact = FirstContact(collision);
    // Damage grows with impact speed: at speed 2, a coefficient of 10 and a part damage of 0.1 the
    // hit costs 2, taking Health from 3 to 1.
    const float e = collision.RelativeVelocity().Magnitude() * _collisionMagnitudeDamageCoeff * part->ObstacleDamage();
    Health -= e;
    if (_isFirstHit) {
        // Only the first hit since a reset places the crack: its point is turned into the wall's
        // local space and paired with a random angle. Later hits just change _BrokeFactor.
        const engine::Vector3 local = GetTransform()->InverseTransformPoint(
            {_lastCollisionContact.point.x, _lastCollisionContact.point.y, 0});
        const float angle = std::uniform_real_distribution<float>(0.f, 360.f)(_rng);
        if (auto* sr = _spriteRenderer.Get()) sr->GetMaterial().SetVector("_HitPos", {local.x, local.y, angle, 0});
        _isFirstHit = false;
    }
    SetBrokeFactor();
    if (auto* shards = _destroyParticleSystem.Get()) shards->PlayCenterShards(_lastCollisionContact);
    // Breaking has its own sound, so the hit sound is kept for blows that leave the wall standing
    // and cost more than 1.
    if (Health <= 0)
        Break();
    else if (e > 1)
        PlaySound(_onHitAudioEffect);
}

// A lasting contact throws shards but costs no health and leaves _lastCollisionContact alone.
void RoverTrackObstacle::OnCollisionStay2D(const engine::Collision2D& collision) {
    if (auto* shards = _destroyParticleSystem.Get()) shards->PlayCenterShards(FirstContact(collision));
}

// Brings no contact of its own, so a break from here bursts at the last stored impact.
void RoverTrackObstacle::Damage(float damage) {
    if (_broken) return;
    const float d = _collisionMagnitudeDamageCoeff * damage;
    Health -= d;
    SetBrokeFactor();
    if (Health <= 0)
        Break();
    else if (d > 1)
        PlaySound(_onHitAudioEffect);
}

void RoverTrackObstacle::Break() {
    // Once: the collider is off, so no further impacts come; the saw is told through Damage, which
    // a broken wall ignores.
    _broken = true;
    ToggleState(false);
    destroySequence.Kill();
    auto* sr = _spriteRenderer.Get();
    if (sr) {
        // The sprite may go before the tween ends, so each step checks this reference. Alpha runs
        // from its present value to 0 while _Fill runs to 1; from full alpha, half way gives 127.5
        // + 0.5, stored as 128.
        engine::Ref<engine::render::SpriteRenderer> ref(sr);
        const float fill0 = sr->GetMaterial().GetFloat("_Fill", 0);
        const float alpha0 = float(sr->color.a) / 255.f;
        destroySequence = engine::tween::Tweens::Value(0.f, 1.f, _fadeDuration, [ref, fill0, alpha0](float t) {
                              auto* r = ref.Get();
                              if (!r) return;
                              r->color.a = static_cast<uint8_t>(std::clamp(alpha0 * (1 - t), 0.f, 1.f) * 255.f + 0.5f);
                              r->GetMaterial().SetFloat("_Fill", fill0 + (1 - fill0) * t);
                          }).SetLink(*this);
    }
    if (auto* shards = _destroyParticleSystem.Get()) shards->Play(_lastCollisionContact);
    PlaySound(_onDestroyAudioEffect);
    // A broken wall no longer stands in the rover's way: it is spent until the next reset.
    SetIsActive(false);
}

void RoverTrackObstacle::ToggleState(bool isEnable) {
    if (auto* c = _collider.Get()) c->SetEnabled(isEnable);
}

void RoverTrackObstacle::SetDefaultState() {
    Health = _maxHealth;
    _broken = false;
    // Reseeding makes every run draw the same series of crack angles.
    _rng.seed(977);
    if (auto* sr = _spriteRenderer.Get()) {
        sr->sprite = _defaultSprite;
        sr->color = engine::Color::White;
        auto& m = sr->GetMaterial();
        m.SetFloat("_Fill", 0);
        m.SetFloat("_BrokeFactor", 0);
    }
    ToggleState(true);
    _isFirstHit = true;
    // A fade still running would write its alpha and _Fill over the values just restored.
    destroySequence.Kill();
    if (auto* shards = _destroyParticleSystem.Get()) shards->RemoveParticles();
    SetIsActive(true);
}

void RegisterIceWallComponents() {
    // The shard bursts are the rover's look component, shared with the roofed cockpits.
    Physics::RegisterPartLookComponents();
    engine::RegisterComponent<RoverTrackObstacle>("RoverTrackObstacle", [](auto& f) {
        f.Add("_maxHealth", &RoverTrackObstacle::_maxHealth)
            .Add("_collisionMagnitudeDamageCoeff", &RoverTrackObstacle::_collisionMagnitudeDamageCoeff)
            .Add("_spriteRenderer", &RoverTrackObstacle::_spriteRenderer)
            .Add("_collider", &RoverTrackObstacle::_collider)
            .Add("_destroyParticleSystem", &RoverTrackObstacle::_destroyParticleSystem)
            .Add("_fadeDuration", &RoverTrackObstacle::_fadeDuration)
            .Add("_onHitAudioEffect", &RoverTrackObstacle::_onHitAudioEffect)
            .Add("_onDestroyAudioEffect", &RoverTrackObstacle::_onDestroyAudioEffect)
            .Add("Health", &RoverTrackObstacle::Health);
    });
}

}  // namespace Zelv::Track
