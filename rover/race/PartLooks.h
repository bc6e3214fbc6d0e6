#pragma once
// What a race part shows of its behaviour's state: the lamps' light and glow, the roofed cockpits'
// sprite, the centre of mass a template asks for, and the part effects the race world offers
// (floating damage numbers; the hit, break and weathering effects are in PartFX.h). Behaviours keep plain state; these components
// turn it into sprites and lights once a frame, so a headless race never needs them.
#include "core/toolkit/HandlerList.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Math.h"
#include "engine/kernel/Routine.h"
#include "engine/kernel/Template.h"
#include "engine/render/Light2D.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "rover/race/PartFX.h"
#include "rover/race/RoverPhysicsElement.h"

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace engine {
class Rigidbody2D;
}

namespace Zelv::Physics {

class RoverPartLampSpecialPhysics;
class RoofedCockpit;
class RoverPhysicsElement;

// Light and glow of a lamp part.
class PartLightLook : public engine::Component {
public:
    engine::Ref<RoverPartLampSpecialPhysics> _lamp;
    std::vector<engine::Ref<engine::render::Light2D>> _lights;
    engine::Ref<engine::render::SpriteRenderer> _glow;

    // The light's share (0..1 of the template's intensity and glow alpha) shown last frame.
    float Shown() const { return _shown; }

protected:
    void Start() override;
    void LateUpdate() override;

private:
    std::vector<float> _baseIntensity;
    float _baseAlpha = 1;
    float _shown = -1;
    bool _started = false;
};

// The sprite of a roofed cockpit by its roof state ("active", "broken", "damaged1", ...).
class CockpitLook : public engine::Component {
public:
    engine::Ref<RoofedCockpit> _cockpit;
    engine::Ref<engine::render::SpriteRenderer> _renderer;
    std::vector<std::string> _states;        // roof states
    std::vector<std::string> _stateSprites;  // parallel: the sprite shown in that state

    const std::string& ShownState() const { return _shownState; }

protected:
    void LateUpdate() override;

private:
    std::string _shownState;
};

// Moves the centre of mass of its object's body to a configured point.
class CenterOfMassChanger : public engine::Component {
public:
    engine::Vector2 CenterOfMassPosition{0, 0};
    bool setOnStart = false;

    void UpdateCenterOfMass(engine::Vector3 point);
    void UpdateCOM() { UpdateCenterOfMass({CenterOfMassPosition.x, CenterOfMassPosition.y, 0}); }

protected:
    void Awake() override;
    void Start() override;

private:
    engine::Ref<engine::Rigidbody2D> cachedRb2D;
};

// A spawned damage number: rises and fades over its life, then goes.
class FloatingDamageNumber : public engine::Component {
public:
    float rise = 0.9f, life = 0.8f, age = 0;
    engine::Color color = engine::Color::Hex(0xFFFFFF);

protected:
    void Update() override;
};

// Floating damage numbers over a built part, in wheel or default style. Hits within 0.15 s of the
// first show as one number, and a total above 9 shows at once. A number is made through the race's damage-number factory when one is installed (RaceServices()
// .damageNumbers), else as a copy of the prototype with simple rising digits above the part.
class PartDamageSpawnerFX : public engine::Component {
public:
    engine::TemplateRef Prototype;
    // The style's colour and rise.
    virtual engine::Color TextColor() const { return engine::Color::Hex(0xFFFFFF); }
    virtual float Rise() const { return 0.9f; }
    // The way a number is thrown.
    virtual engine::Vector2 NumbersDirection() const { return {0, 1}; }
    // Numbers spawned so far (for tests and the HUD).
    int Spawned() const { return _spawned; }
    static constexpr float kCombineTime = 0.15f;  // seconds hits are gathered into one number
    // Shows "-<amount>" above the part.
    void Show(int amount);
    void OnDamaged(RoverPhysicsElement* rpe, int value);
    // Shows the damage gathered so far as one number.
    void Publish();
    int Pending() const { return _damageAccomulator; }

protected:
    void Start() override;
    void OnDestroy() override;
    RoverPhysicsElement* Element() const { return _element.Get(); }
    std::vector<std::function<void()>> _unsubscribe;

private:
    static engine::Routine CoCombine(PartDamageSpawnerFX* self);
    engine::Ref<RoverPhysicsElement> _element;
    std::vector<engine::Ref<engine::GameObject>> _spawnedTexts;  // the numbers made, destroyed with the spawner
    int _damageAccomulator = 0;  // damage gathered and not yet shown
    engine::RoutineHandle _coCombine;
    int _spawned = 0;
};
using AbstractPartDamageSpawnerFX = PartDamageSpawnerFX;

// Throws its numbers along the wheel effect's up axis.
class WheelPartDamageSpawnerFX : public PartDamageSpawnerFX {
public:
    engine::Color TextColor() const override { return engine::Color::Hex(0xFFD25A); }
    float Rise() const override { return 0.6f; }
    engine::Vector2 NumbersDirection() const override;
};
// Throws its numbers along the normal of the part's last contact (none before the first).
class DefaultPartDamageSpawnerFX : public PartDamageSpawnerFX {
public:
    engine::Color TextColor() const override { return engine::Color::Hex(0xFF6B5A); }
    engine::Vector2 NumbersDirection() const override { return _lastCollisionNormal; }

protected:
    void Start() override;

private:
    engine::Vector2 _lastCollisionNormal{0, 0};
};

// Ice shards thrown at a contact. An ice wall fires two systems: the upper shards at every contact,
// the centre shards at the contact point only from a hard enough one. A roofed cockpit bursts its
// own system at the point of a hit.
class SnowImpactParticleSystem : public engine::Component {
public:
    float _upperShardsCoef = 1;
    engine::Ref<engine::render::ParticleSystem> _upperShards;
    float _centerShardsCoef = 1;
    engine::Ref<engine::render::ParticleSystem> _centerShards;
    float _impactMinimalSpeed = 0.5f;
    engine::Ref<engine::render::ParticleSystem> _particles;  // the point burst; empty: the one on its own object
    int shardCount = 14;

    // The contact: its world point and the relative velocity of the two sides.
    struct Contact {
        engine::Vector2 point;
        engine::Vector2 relativeVelocity;
    };

    void Play(const Contact& contactPoint) {
        PlayUpperShards(contactPoint);
        PlayCenterShards(contactPoint);
    }
    void PlayUpperShards(const Contact& contactPoint);
    void PlayCenterShards(const Contact& contactPoint);
    // A burst of shardCount shards at a world point.
    void PlayCenterShards(engine::Vector2 point);
    void RemoveParticles();
    int Played() const { return _played; }

private:
    float Draw() { return std::uniform_real_distribution<float>(0.75f, 1.25f)(_rng); }
    int _played = 0;
    std::minstd_rand _rng{1103};
};

// Raises OnSpriteImageChanged when its renderer shows another sprite (an animated sprite), checked
// once a frame.
class SpriteChangeEvt : public engine::Component {
public:
    engine::Ref<engine::render::SpriteRenderer> _renderer;  // empty: the renderer on its own object
    CoreToolkit::HandlerList<const engine::render::SpriteRef&> OnSpriteImageChanged;
    // Raises the event with a sprite an animation announces (the templates' animation events call it).
    void SpriteImageChanged(const engine::render::SpriteRef& sprite) { OnSpriteImageChanged.Invoke(sprite); }

protected:
    void LateUpdate() override;

private:
    std::string _shown;
};

// Registers the look components with the template loader.
void RegisterPartLookComponents();

}  // namespace Zelv::Physics
