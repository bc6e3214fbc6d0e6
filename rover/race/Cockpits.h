#pragma once
// The cockpit kinds. The starter cockpit has a warning lamp that runs at night; the ice and acid
// cockpits have a roof that keeps the pilot's body collisions ignored while it stands. When the
// roof goes, the pilot counts again half a second later. The ice roof is held by joints that break
// under force; the acid roof takes three hits at least half a second apart.
#include "engine/kernel/Routine.h"
#include "engine/render/Light2D.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Ease.h"
#include "rover/race/PartPhysics.h"
#include "rover/race/RoverPartBaseSpecialPhysics.h"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Zelv::Physics {

class RoverPhysicsElement;
class PilotController;
class RoverBlackBox;
class RoverPartDirtFX;
class SnowImpactParticleSystem;

class RoverPartStarterCockpitSpecialPhysics : public RoverPartBaseSpecialPhysics {
public:
    engine::Ref<RoverPhysicsElement> _roverPhysicsElement;
    // Optional: the lamp's glass and its three lights, which the lamp then animates itself (the
    // lights from their template intensity; the beam, lampLight's parent, turning).
    engine::Ref<engine::render::SpriteRenderer> lampSprite;
    engine::Ref<engine::render::Light2D> lampLightCenter, lampLight, lampLight2;
    float lampAnimationTime = 2;
    engine::tween::EaseType lampEasing = engine::tween::EaseType::Linear;  // of the lamp's turn
    // The running lamp animation: its fade phase (0..2, down and back) and how long it has run.
    struct LampSequence {
        float phase = 0, running = 0;
    };
    std::optional<LampSequence> lampLightSequence;
    // What the lamp shows (the render layer draws it): animated, its glass alpha and light, and how
    // far its beam has turned (degrees, from 0.5 x lampAnimationTime on, a turn in twice that time).
    bool lampAnimating = false;
    float lampAlpha = 0, lampIntensity = 0;
    float lampTurn = 0;

    void OnCreated() override;
    void SetDisabledState();

protected:
    void Update() override;
    void OnDestroy() override;

private:
    void ShowLamp();
    float _spriteAlpha = 1;
    std::array<float, 3> _lightIntensity{1, 1, 1};
    float _beamTurned = 0;
    std::vector<std::function<void()>> _unsubscribe;
};

// What the two roofed cockpits share.
class RoofedCockpit : public RoverPartBaseSpecialPhysics {
public:
    static constexpr float HeadColliderDelay = 0.5f;

    engine::Ref<RoverPhysicsElement> _roverPhysicsElement;
    engine::Ref<PilotController> _pilotController;
    engine::Ref<engine::GameObject> _roofObject;  // the object of the roof's collider (template)
    ColliderPtr _roofCollider;
    ColliderPtr _headCollider;
    std::vector<JointPtr> roofJoints;
    std::string currentSprite;  // the state of the sprite shown on the part
    // Optional: the part's renderer, which then shows the roof's sprites itself.
    engine::Ref<engine::render::SpriteRenderer> _mainPartSpriteRenderer;

    bool RoofBroken() const { return _roofBroken; }
    virtual void SetDisabledState() = 0;

protected:
    // Enabled: roof standing, pilot protected, unless the checkpoint says the roof was broken.
    void StandRoof(const std::string& state, const engine::render::SpriteRef& sprite);
    void BreakRoof(const std::string& state, const engine::render::SpriteRef& sprite);
    // Shows a roof sprite on the part's renderer (nothing without one or without a sprite).
    virtual void ShowSprite(const engine::render::SpriteRef& sprite);
    void OnDestroy() override;

    bool _roofBroken = false;
    std::vector<std::function<void()>> _unsubscribe;
};

class RoverPartIceCockpitSpecialPhysics : public RoofedCockpit {
public:
    engine::Ref<engine::GameObject> _brokenPartsParent;
    std::vector<BodyPtr> brokenPieces;
    std::vector<ColliderPtr> brokenPieceColliders;  // parallel (nullptr: none)
    std::vector<engine::Ref<class RoverPhysicsElementAdditionalJoint>> additionalPartRoofJoints;
    float roofJointsDurability = 1;
    engine::render::SpriteRef _activeSprite, _brokenSprite;

    void OnCreated() override;
    void SetDisabledState() override;
    void ExplodeBrokenParts();
    // A joint of the cockpit broke.
    void OnCockpitJointBreak(const JointPtr& joint);

protected:
    void Start() override;
    void OnEnable() override;
};

// One contact on the acid roof.
struct RoofContact {
    int otherLayer = 0;
    BodyPtr otherBody;  // nullptr: no body
    bool otherKinematic = false;
    engine::Vector2 point{0, 0};
    engine::Vector2 normal{0, 1};
};

class RoverPartAcidCockpitSpecialPhysics : public RoofedCockpit {
public:
    float roofReboundStrength = 1.5f;
    float _hitDelay = 0.5f;
    std::array<int, 4> _changedSpriteSfx{0, 431, 432, 432};
    std::array<std::string, 4> sprites{"damaged3", "damaged2", "damaged1", "active"};  // by roof health 0..3
    engine::render::SpriteRef _activeSprite, _damagedSprite1, _damagedSprite2, _damagedSprite3;
    engine::Ref<SnowImpactParticleSystem> _damageParticleSystem;  // optional: shards where the roof is hit
    engine::Ref<RoverPartDirtFX> _roverPartDirtFX;                // optional: follows the roof's sprite
    // Roof health -> (sprite, sound played on reaching it); filled when the object is made.
    std::map<int, std::pair<engine::render::SpriteRef, int>> RoofHealthDict;
    engine::Ref<RoverBlackBox> rbb;  // the rover hub, taken when enabled

    int RoofHealth() const { return _roofHealth; }
    void OnCreated() override;
    void SetDisabledState() override;
    void ProcessRoofCollision(const RoofContact& contact);

protected:
    void OnEnable() override;
    void Update() override;
    void ShowSprite(const engine::render::SpriteRef& sprite) override;

private:
    int _roofHealth = 3;
    float _hitCooldown = 0;
};

}  // namespace Zelv::Physics
