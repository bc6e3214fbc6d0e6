#pragma once
// Pools of liquid on the track: water, swamp, quicksand or acid. The pool draws its own animated
// surface, floats the rover, drags it slowly under while parts are inside, splashes where something
// enters or leaves and, when damaging, eats away at the parts inside.
#include "race/track/BaseObst.h"

#include "engine/kernel/Math.h"
#include "engine/kernel/Object.h"
#include "engine/kernel/Routine.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/tween/AnimationCurve.h"

#include <memory>
#include <random>
#include <set>
#include <vector>

namespace engine {
class BoxCollider2D;
class BuoyancyEffector2D;
class Collider2D;
}  // namespace engine
namespace Zelv::Physics {
class RoverPhysicsElement;
}

namespace Zelv::GameObstacles {

class FluidObject : public Track::BaseObst {
public:
    static constexpr size_t kColliderBuffer = 60;

    engine::Ref<engine::render::MeshRenderer> _mf, _mr;  // the renderer holds the surface mesh
    engine::Ref<engine::BoxCollider2D> _collider, _additionalCollider, _deathCollider;
    engine::Ref<engine::BuoyancyEffector2D> _buoyancyEffector;
    engine::Ref<engine::render::ParticleSystem> _splashParticles, _bubblesParticles, _regularBubblesParticle,
        _acidBubblesParticles, _acidGlowParticles;

    bool _enableGoUnder = false;
    float _goUnderSpeed = 1, _goUnderMax = 2, _goUnderVelocityAffector = 1;
    bool _enableDamage = false;
    float _damageValue = 1, _damageTimeout = 0.5f;
    bool _isAcid = false;

    float _width = 4, _height = 2, _resolution = 2;
    float _waveLength = 2, _waveAmplitude = 0.03f, _waveFilledAmplitude = 0.08f, _waveSpeed = 0.5f;
    float _noiseStrength = 0.03f, _noiseFilledStrength = 0.08f, _fillChangeTime = 0.2f;
    float _splashStrength = 0.25f, _splashWidth = 2, _splashDuration = 1.5f;
    engine::tween::AnimationCurve _splashDecayByDistance{{0, 1}, {1, 0}}, _splashDecayByTime{{0, 1}, {1, 0}};
    float _idleFluidSpeed = 8;
    float _sinkSpeed = 3, _sinkDamping = 3;

    // ---- runtime state
    std::shared_ptr<engine::render::Mesh> _mesh;  // the surface, shared with the renderer
    std::vector<int> _topVertIDS;
    std::vector<engine::Vector3> _newVerts;
    float _splashPrgs = 0, _splashPos = 0, _splashDir = 1;
    bool _wavesDue = false;  // the game time moved on since the surface was last worked out
    int _objectsInsideCount = 0;
    float _currentAmplitude = 0, _currentNoiseStrength = 0;
    bool _isSmthInside = false;
    float _currentFluidSpeed = 0, _fluidUVOffset = 0;
    std::vector<engine::Collider2D*> _colliders = std::vector<engine::Collider2D*>(kColliderBuffer);
    float _timeLeftToDamage = 0;

    void SetDefaultState() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnTriggerEnter2D(engine::Collider2D* other) override;
    void OnTriggerExit2D(engine::Collider2D* other) override;

    void GenerateMesh();
    void SetupCollider();
    // Brings the surface's vertices up to this frame (when drawn, or when a bubble needs the surface).
    void Waves();
    void Fluid();
    void HandleAmplitudeAndNoise();
    float SplashWave(float startPos, float wavePos, float time) const;
    void CreateSplash(float pos, float splashDir, float splashVelocity);
    engine::Routine DelayedSplashParticlesEmit(float splashDir);
    void EmitWave(engine::Collider2D* collision, float dir = 0);
    engine::Vector2 GetBottomPoint(engine::Collider2D* c) const;
    engine::Vector2 GetBottomColliderPoint(engine::Collider2D* c) const;
    std::set<Physics::RoverPhysicsElement*> UpdateOverlapedPartColliders();
    void GoUnder(const std::set<Physics::RoverPhysicsElement*>& parts);
    void DamageParts(const std::set<Physics::RoverPhysicsElement*>& parts);
    void PlayAcidParticles();
    void StopAcidParticles();

    // Surface columns for a width and resolution (the product rounded, halves to even).
    static int Columns(float width, float resolution);

    // One bubble at a random point of the surface, every second.
    engine::Routine Bubbles();

private:
    bool _started = false;
    std::minstd_rand _rng{1288};
};

void RegisterFluidComponents();

}  // namespace Zelv::GameObstacles
