#pragma once
// Parts that change every wheel's motor curve instead of pushing the rover: the nitro (one timed
// shot a race, only while at least half healthy; it leaks and wobbles the rover when it falls below
// half) and the exhaust (stretches the wheels' RPM range for as long as it stays connected, with
// smoke and a shaking pipe that follow the pedal).
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Routine.h"
#include "engine/reactive/Disposable.h"
#include "engine/reactive/ReactiveProperty.h"
#include "rover/race/PartPhysics.h"
#include "rover/race/RoverPartBaseSpecialPhysics.h"
#include "engine/render/ParticleSystem.h"
#include "engine/tween/Tween.h"

#include <functional>
#include <vector>

namespace Zelv::Physics {

class RoverPhysicsElement;

class RoverPartNitroSpecialPhysics : public RoverPartBaseSpecialPhysics {
public:
    static constexpr float PS_EMISSION_CHANGING_DURATION = 0.5f;
    static constexpr float ShotSeconds = 10;
    static constexpr float LeakSeconds = 5;
    static constexpr float LeakForce = 750;

    // ---- template
    engine::Ref<RoverPhysicsElement> _rpe;
    BodyPtr _rigidBody;
    engine::Ref<engine::render::ParticleSystem> _ps;  // optional leak particles at the pipe
    engine::Ref<engine::GameObject> _normalSprite, _brokenSprite;
    bool _hasLeakParticles = true;  // without _ps: the leak's emission is kept as state only
    float _leakEmission = 20;       // that emission, when there is no _ps to take it from

    // A uniform point inside the unit circle; replaceable for tests.
    std::function<engine::Vector2()> randomInsideUnitCircle;

    // ---- reads
    RoverPhysicsElement* RPE() const { return _rpe.Get(); }
    int Power() const { return _power; }
    float XModifier() const { return _xModifier; }
    float YModifier() const { return _yModifier; }
    bool Used() const { return _used; }
    bool CanUse() const { return _canUse; }
    bool Firing() const { return _coNitroTimer.IsRunning(); }
    bool Deflating() const { return _coDeflation.IsRunning(); }
    // Seconds left of the running shot.
    const engine::rx::ReactiveProperty<float>& Timer() const { return _timer; }
    // What the leak particles show: the emission multiplier now and the shape's rotation about z.
    float LeakEmission() const { return _emission; }
    float LeakAngle() const { return _leakAngle; }

    // ---- operations
    void OnCreated() override;
    void SetupProperties() override;
    void ActivateNitro();
    void ForceResetNitro();
    // Takes this nitro's modifier off every wheel.
    void ResetNitro();
    void ActivateDeflation();
    void DeactivateDeflation();

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void HealthFlagChanged(bool current);
    engine::Routine NitroTimer();
    engine::Routine Deflation();
    engine::Routine EmissionFader();

    int _power = 0;
    float _xModifier = 0, _yModifier = 0;
    engine::RoutineHandle _coNitroTimer, _coDeflation, _coFader;
    bool _used = false, _canUse = false;
    bool _healthFlag = false;
    engine::render::ParticleShapeModule* _psShape = nullptr;  // of _ps
    engine::render::MinMaxCurve* _psEmission = nullptr;       // of _ps
    float _maxEmission = 0;
    engine::Vector2 _leakForce{0, 0};
    float _leakAngle = 0;
    float _emission = 0;
    engine::rx::ReactiveProperty<float> _timer{0};
    engine::rx::CompositeDisposable _disposables;
    std::vector<std::function<void()>> _unsubscribe;
};

class RoverPartExhaustSpecialPhysics : public RoverPartBaseSpecialPhysics {
public:
    static constexpr float PowerScale = 28;

    // ---- template
    engine::Ref<RoverPhysicsElement> _rpe;
    engine::Ref<engine::GameObject> _pipe;                   // optional: the shaking pipe
    engine::Ref<engine::render::ParticleSystem> _psAccelerate;  // optional: smoke under throttle
    engine::Ref<engine::render::ParticleSystem> _psNeutral;     // optional: smoke at idle
    // The template rates (taken from the particle systems when there are any).
    float _psAccelerateStartEmission = 30;  // smoke under throttle, particles per second at full pedal
    float _psNeutralStartEmission = 8;      // smoke at idle

    // ---- reads
    RoverPhysicsElement* RPE() const { return _rpe.Get(); }
    float Power() const { return _power; }
    bool ModifierApplied() const { return _applied; }
    // The smoke rates now, and the pipe shake: alive, the end angle and the half-period in seconds.
    float AccelerateSmokeRate() const { return _accelerateRate; }
    float NeutralSmokeRate() const { return _neutralRate; }
    bool PipeShaking() const { return _shakeAlive; }
    float PipeShakeAngle() const { return _shakeAngle; }
    float PipeShakeDuration() const { return _shakeDuration; }

    void OnCreated() override;
    void SetupProperties() override;

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnPartWasBrokenOrDisconnected();

    float _power = 0;
    engine::tween::TweenOf<float> _shakePipe;
    bool _applied = false;
    float _accelerateTemplateRate = 0, _neutralTemplateRate = 0;
    float _accelerateRate = 0, _neutralRate = 0;
    bool _shakeAlive = false;
    float _shakeAngle = 8, _shakeDuration = 0.1f;
    bool _throttle = false;
    std::vector<std::function<void()>> _unsubscribe;
};

}  // namespace Zelv::Physics
