#pragma once
// Parts that push the rover with a force that weakens as it gets faster. The turbo fires while the
// boost button is held; the auto turbo fires along the pedal direction. Each hands its physics
// step to a strategy: connected it pushes the rover and spends energy, cut off it flies away on its
// own and breaks itself after a few seconds.
#include "engine/kernel/GameObject.h"
#include "engine/render/Animator.h"
#include "engine/render/ParticleSystem.h"
#include "rover/race/GyroParts.h"
#include "rover/race/PartPhysics.h"
#include "rover/race/RoverPartBaseSpecialPhysics.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zelv::Physics {

class RoverPhysicsElement;
class RoverPartDirtFX;
class SpriteChangeEvt;

namespace Turbines {
inline constexpr float MIN_FORCE_SPEED = 2;
inline constexpr int FIRE_PARTICLE_EMIT = 1;
inline constexpr float PowerScale = 0.043f;
// 60 × power × dt / (max(|speed|, 2) / 5): the turbines' push at a rover speed in km/h.
float Push(float power, float dt, float speed);
// The unit right axis of a body turned by degrees.
engine::Vector2 RightAxis(float degrees);
}  // namespace Turbines

// What a turbo strategy drives besides the body: the flame particles, the sound and the animator.
// The counts and values are kept for the looks and tests; the particle system and the animator, when
// the template has them, get the same calls.
struct TurboEffects {
    int emitted = 0;                        // boost particles emitted so far
    bool hasAnimator = true;
    std::vector<std::string> triggers;      // animator triggers, in order
    int direction = 0;                      // the auto turbo's "_direction" animator integer
    engine::Ref<engine::render::ParticleSystem> particles;
    engine::Ref<engine::render::Animator> animator;

    void Emit(int count);
    void Trigger(const char* name);
    void SetDirection(int value);
};

class ITurboAccelerateStrategy {
public:
    virtual ~ITurboAccelerateStrategy() = default;
    virtual void Accelerate(float h_force, float deltaTime) = 0;
    virtual void Dispose() = 0;
};

// A turbo strategy that shows the boost flame: each Accelerate emits FIRE_PARTICLE_EMIT particles.
class AbstractTurboAccelerateStrategy : public ITurboAccelerateStrategy {
public:
    explicit AbstractTurboAccelerateStrategy(TurboEffects* boostParticles) : _boostParticles(boostParticles) {}
    void Accelerate(float h_force, float deltaTime) override;

protected:
    TurboEffects* _boostParticles;
};

// The auto turbo's strategies: Accelerate takes the pedal direction (-1, 0 or 1).
class IAutoTurboStrategy {
public:
    virtual ~IAutoTurboStrategy() = default;
    virtual void Accelerate(float direction, float deltaTime) = 0;
    virtual void Dispose() = 0;
};

class AbstractAutoTurboStrategy : public IAutoTurboStrategy {};

class RoverPartTurboSpecialPhysics : public RoverPartBaseSpecialPhysics {
public:
    // ---- template
    engine::Ref<RoverPhysicsElement> _roverPhysicsElement;
    BodyPtr _rb;
    engine::Ref<engine::render::ParticleSystem> _boostParticles;
    engine::Ref<engine::GameObject> _rotatedPart;  // optional: its right axis gives the thrust direction
    engine::Ref<engine::render::Animator> _subPartAnimator;  // optional
    engine::Ref<engine::render::ParticleSystem> _turbineSmokeParticles;
    float _deadRotationTorque = 500;
    float _deadDelay = 3;
    engine::Ref<SpriteChangeEvt> _spriteChangeEvt;  // optional: the turbine's animated sprite
    engine::Ref<RoverPartDirtFX> _roverPartDirtFX;  // optional: follows that sprite

    TurboEffects effects;
    bool smokeOn = true;

    RoverPhysicsElement* RPE() const { return _roverPhysicsElement.Get(); }
    int Power() const { return _power; }
    float Consumption() const { return _consumption; }
    bool HasStrategy() const { return _turboStrategy != nullptr; }
    bool IsCutOff() const { return _cutOff; }

    void OnCreated() override;
    void Initialize() override;
    void SetupProperties() override;
    // One physics step with the boost axis.
    void PhysicsStep();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void FixedUpdate() override { PhysicsStep(); }
    void OnDestroy() override;

private:
    void OnPartWasBroken();
    void OnPartWasDisconnected();
    void DisposeStrategy();
    void StopSmoke();

    float _consumption = 0;
    int _power = 0;
    bool _cutOff = false;
    uint64_t _spriteRelay = 0;
    std::unique_ptr<ITurboAccelerateStrategy> _turboStrategy, _retired;
    std::vector<std::function<void()>> _unsubscribe;
};

class RoverPartAutoTurboSpecialPhysics : public RoverPartBaseSpecialPhysics {
public:
    // The animator parameter of the turbine's direction.
    static inline const char* const _directionHash = "_direction";
    BodyPtr _rb;
    engine::Ref<RoverPhysicsElement> _roverPhysicsElement;
    engine::Ref<engine::render::Animator> _animator;
    float _selfDestructTime = 3;
    float _selfDestructForce = 250;
    TurboEffects effects;
    // Uniform draws in [0, 1]; replaceable for tests.
    std::function<float()> random;

    RoverPhysicsElement* RPE() const { return _roverPhysicsElement.Get(); }
    int Power() const { return _power; }
    float Consumption() const { return _consumption; }
    bool HasStrategy() const { return _turboStrategy != nullptr; }

    void OnCreated() override;
    void Initialize() override;
    void SetupProperties() override;
    // One physics step with the pedal direction.
    void PhysicsStep();

protected:
    void FixedUpdate() override { PhysicsStep(); }
    void OnDestroy() override;

private:
    void OnPartWasBroken();
    void OnPartWasDisconnected();
    void DisposeStrategy();

    float _consumption = 0;
    int _power = 0;
    std::unique_ptr<IAutoTurboStrategy> _turboStrategy, _retired;
    std::vector<std::function<void()>> _unsubscribe;
};

// A broom-shaped turbine that fires with the boost button and falls apart when it breaks.
class RoverPartTurboBroomSpecialPhysics : public RoverPartBaseSpecialPhysics {
public:
    float _BroomForce = 300;
    engine::Ref<RoverPhysicsElement> _roverPhysicsElement;
    BodyPtr _rb;
    engine::Ref<engine::render::ParticleSystem> _boostParticles, _starsParticles;  // optional
    engine::Ref<engine::GameObject> _boostLight;                                   // optional
    std::vector<JointPtr> _broomJoints;
    engine::Ref<HingeJointMuscle> _broomMuscle;

    // What the effects show: particles emitted so far and the boost light.
    int boostParticles = 0, starParticles = 0;
    bool boostLight = false;

    RoverPhysicsElement* RPE() const { return _roverPhysicsElement.Get(); }
    float Power() const { return _power; }
    float Consumption() const { return _consumption; }
    bool IsBroken() const { return _isBroken; }
    bool IsActive() const { return _isActive; }

    void SetupProperties() override;
    void PhysicsStep();
    void Accelerate(float h);

protected:
    void Start() override;
    void Update() override;
    void FixedUpdate() override { PhysicsStep(); }
    void OnDestroy() override;

private:
    void DisableBroom();
    void SetPlayTurboSound(bool on);
    void SetBoostLight(bool on);

    bool _isBroken = false, _isActive = false, _isPlayingTurboSound = false;
    float _power = 0, _consumption = 0;
    std::vector<std::function<void()>> _unsubscribe;
};

}  // namespace Zelv::Physics
