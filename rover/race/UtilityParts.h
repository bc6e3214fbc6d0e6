#pragma once
// The behaviours of the energy and utility parts: battery, speed-pack battery, frame, repair kit,
// cargo bomb, lamp and the self-ignoring collider set.
#include "core/toolkit/HandlerList.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Routine.h"
#include "engine/reactive/Disposable.h"
#include "engine/reactive/ReactiveProperty.h"
#include "engine/render/Animator.h"
#include "engine/render/Light2D.h"
#include "rover/race/PartPhysics.h"
#include "rover/race/RoverPartBaseSpecialPhysics.h"

#include <deque>
#include <functional>
#include <vector>

namespace engine {
class Collider2D;
}

namespace Zelv::Physics {

class RoverPhysicsElement;

class RoverPartBatterySpecialPhysics : public RoverPartBaseSpecialPhysics {
public:
    engine::Ref<RoverPhysicsElement> _roverPhysicsElement;
    std::vector<engine::Ref<engine::GameObject>> _objectsToDisableOnBroke;
    engine::rx::ReactiveProperty<float> Capacity{0};

    RoverPhysicsElement* RPE() const { return _roverPhysicsElement.Get(); }
    void OnCreated() override;
    void SetupProperties() override;
    virtual void DisableBattery(RoverPhysicsElement* element);

protected:
    void OnDestroy() override;
    std::vector<std::function<void()>> _unsubscribe;
};

// Capacity grows by a fifth while the rover's mean wheel acceleration is above 0.5.
class RoverPartSpeedPackBatterySpecialPhysics : public RoverPartBatterySpecialPhysics {
public:
    // The animator parameter that shows the bonus.
    static inline const char* const isBonusEnergyActiveAnimator = "_isBonusEnergyActive";
    engine::Ref<engine::render::Animator> _batteryGreenEnergyAnimator;  // optional
    engine::rx::ReactiveProperty<bool> _isBonusEnergyActive{false};
    bool AnimatorBonusFlag() const { return _animatorBonus; }  // the "_isBonusEnergyActive" animator bool

    void EnablePartPhysicsOnInput() override;
    void DisableBattery(RoverPhysicsElement* element) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;

private:
    void BonusEnergyChanged(bool active);
    void StopBonus();
    engine::rx::CompositeDisposable _disposable;
    bool _bonusRunning = false;
    bool _animatorBonus = false;
};

class RoverPartFrameSpecialPhysics : public RoverPartBaseSpecialPhysics {
public:
    engine::Ref<RoverPhysicsElement> RoverPhysicsElementRef;
};

class RoverPartRepairKitSpecialPhysics : public RoverPartFrameSpecialPhysics {
public:
    int MaxHP = 0;
    const engine::rx::ReactiveProperty<int>& RemainderHP() const { return _repairHp; }

    void Initialize() override;
    void SetupProperties() override;
    // Heals the part by at most amount and takes what was healed from the kit.
    void Repair(RoverPhysicsElement* part, int amount);

protected:
    void OnDestroy() override;

private:
    engine::rx::ReactiveProperty<int> _repairHp{0};
    std::vector<std::function<void()>> _unsubscribe;
};

// Counts down once the race runs, then wears itself out (1 health every 3 s) until it breaks.
class RoverPartCargoBombSpecialPhysics : public RoverPartBaseSpecialPhysics {
public:
    engine::Ref<RoverPhysicsElement> _rpe;
    // Whole seconds left.
    const engine::rx::ReactiveProperty<int>& Timer() const { return _timer; }
    bool Started() const { return _started; }
    bool Wearing() const { return _wearing; }

    void OnCreated() override;
    void SetupProperties() override;
    void StartTimer();
    void StopTimer();

protected:
    void OnDestroy() override;

private:
    engine::Routine Countdown(float boomAfter);
    engine::Routine Wear();

    engine::rx::ReactiveProperty<int> _timer{0};
    float _boomAfter = 0;
    bool _started = false;
    bool _wearing = false;
    engine::RoutineHandle _coBombTimer;
    std::vector<std::function<void()>> _unsubscribe;
};

// A light that flickers with the mean of recent random draws for a while after each hit.
class RoverPartLampSpecialPhysics : public RoverPartBaseSpecialPhysics {
public:
    engine::Ref<RoverPhysicsElement> _roverPhysicsElement;
    // Optional: the lights the lamp drives itself (otherwise its look reads lightIntensity).
    engine::Ref<engine::render::Light2D> roverLight, bgLight;
    float minIntensity = 0, maxIntensity = 1;
    int smoothing = 25, hitSmoothing = 5;
    float hitDelay = 1;
    // What the two lights show (the render layer reads them).
    float lightIntensity = 1;
    bool lightsEnabled = true;
    bool enableBlinking = false;
    // Uniform draws in [0, 1); replaceable for tests.
    std::function<float()> random;

    size_t QueueCount() const { return smoothQueue.size(); }
    void DisableLamp();

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnDamaged();
    std::deque<float> smoothQueue;
    float lastSum = 0;
    int _startSmoothing = 25;
    int _hitGeneration = 0;
    uint64_t _damagedToken = 0;
    std::vector<std::function<void()>> _unsubscribe;
};

// A piece of a part that exists only with (or only without) the part's extra.
class RoverPartExtraSpecialPhysics : public RoverPartBaseSpecialPhysics {
public:
    engine::Ref<RoverPhysicsElement> _rpe;
    bool _enabledOnExtra = false;
    bool EnabledOnExtra() const { return _enabledOnExtra; }
    void SetupProperties() override;
};

// Colliders of one part that never collide with each other.
class PhysicsSelfIgnorableColliders : public RoverPartBaseSpecialPhysics {
public:
    std::vector<engine::Ref<engine::Collider2D>> selfIgnorableColliders;  // template
    void OnCreated() override;
    // Authoring: the list becomes every collider on the object and below it.
    void InitChildrenColliders();
    // The colliders as the part logic handles them (taken from the list when made).
    const std::vector<ColliderPtr>& Colliders() const { return _colliders; }
    void SetColliders(std::vector<ColliderPtr> colliders);

private:
    void IgnorePairs();
    std::vector<ColliderPtr> _colliders;
};

}  // namespace Zelv::Physics
