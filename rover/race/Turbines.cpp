/*
 * Drives parts that push a body along an axis, turning an input value into force, energy use,
 * particles and sound at each physics step. The turbo and the auto turbo pass the step to a
 * strategy object. When such a part is cut off, its connected strategy is replaced by one that
 * flies without input or energy and breaks the part after a set time. The broom has no strategy
 * and works from its own flags, sharing them between its physics step and its frame update. A
 * replaced strategy is kept for one more generation, because it may still be running when it is
 * replaced.
 */
#include "rover/race/Turbines.h"

#include "engine/base/Time.h"
#include "rover/race/InputController.h"
#include "rover/race/PartLooks.h"
#include "rover/race/PartEvents.h"
#include "rover/race/RaceServices.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverPhysicsElement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace Zelv::Physics {

using Data::RoverPartProperties;
using ElementStates = RoverPhysicsElement::ElementStates;

// The force falls as speed rises, and the lower limit on speed keeps a standing rover from
// dividing by zero. With power 10 and dt 0.02, speed 10 gives 12 / 2 = 6 and speed 20 gives 3, if
// both are above the limit.
float Turbines::Push(float power, float dt, float speed) {
    return 60.f * power * dt / (std::max(std::fabs(speed), MIN_FORCE_SPEED) / 5.f);
}

// The direction of the x axis after a turn by the given degrees: 0 gives (1, 0) and 90 gives about
// (0, 1).
engine::Vector2 Turbines::RightAxis(float degrees) {
    const float a = degrees * 0.017453292f;
    return {std::cos(a), std::sin(a)};
}

void TurboEffects::Emit(int count) {
    // The count grows even without a particle system, so a reader that compares counts still sees
    // the push.
    emitted += count;
    if (auto* ps = particles.Get()) ps->Emit(count);
}

void TurboEffects::Trigger(const char* name) {
    // The name is recorded before the animator is checked, so the list is complete even when there
    // is nothing to animate.
    triggers.push_back(name);
    if (auto* a = animator.Get(); a && a->Controller()) a->SetTrigger(name);
}

void TurboEffects::SetDirection(int value) {
    direction = value;
    if (auto* a = animator.Get(); a && a->Controller()) a->SetInt(RoverPartAutoTurboSpecialPhysics::_directionHash, value);
}

// The shared part of a step is a fixed burst of particles that ignores force and time. Derived
// strategies call it themselves, at the point where they know that the turbo is firing.
void AbstractTurboAccelerateStrategy::Accelerate(float, float) {
    if (_boostParticles) _boostParticles->Emit(Turbines::FIRE_PARTICLE_EMIT);
}

namespace {

using engine::Vector2;

float HubSpeed(RoverBlackBox* hub) { return hub ? hub->RealSpeedGlobal.Value() : 0.f; }
bool HasEnergy(RoverBlackBox* hub) { return hub && hub->RealEnergy.Value() > 0; }
int SignOf(float v) { return v == 0 ? 0 : (v > 0 ? 1 : -1); }

// Breaks a cut-off part for good once its flight is over.
void BreakForGood(const engine::Ref<RoverPhysicsElement>& rpe) {
    // A part that is already broken is left alone, so it does not take the damage a second time.
    if (RoverPhysicsElement* e = rpe.Get(); e && e->ElementState != ElementStates::Broken)
        e->BringDamageToPart(std::numeric_limits<float>::max());
}

// ---- turbo strategies

using StepAction = std::function<void(float)>;

// The strategy of an attached turbo. It fires only with energy left and a nonzero input. The
// effects it points to belong to the part that owns the strategy, so they must outlive it.
class Connected final : public AbstractTurboAccelerateStrategy {
public:
    Connected(BodyPtr rb, engine::GameObject* rotated, RoverPhysicsElement* rpe, float power, float consumption, TurboEffects* fx)
        : AbstractTurboAccelerateStrategy(fx), _rigidBody(std::move(rb)), _rotatedPart(rotated), _rpe(rpe), _power(power),
          _consumption(consumption), _subPartAnimator(fx) {
        // Taken once at construction; Accelerate puts the rotated part back to these angles at
        // each step, whatever the rover has done to its parent.
        if (rotated) _rotatedPartInitRotation = rotated->GetTransform()->EulerAngles();
    }

    void Accelerate(float h, float dt) override {
        Vector2 d{1, 0};
        if (engine::GameObject* rotated = _rotatedPart.Get()) {
            // The rotated part keeps its starting world orientation; its right axis, seen from the
            // part, is the thrust direction.
            rotated->GetTransform()->SetEulerAngles(_rotatedPartInitRotation);
            const engine::Vector3 right = rotated->GetTransform()->Right();
            // Turning the world axis back by the part's angle gives the direction in the part's
            // own frame, which AddRelativeForce needs. With the part at 90 degrees, a world axis
            // of (1, 0) becomes (0, -1).
            const float elementAngle = _rpe ? _rpe->GetTransform()->EulerAngles().z * 0.017453292f : 0.f;
            const float c = std::cos(-elementAngle), s = std::sin(-elementAngle);
            const engine::Vector3 local{right.x * c - right.y * s, right.x * s + right.y * c, right.z};
            const float len = std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z);
            // A direction too short to normalise becomes zero, which avoids dividing by almost
            // nothing and gives no thrust.
            d = len > 0.00001f ? Vector2{local.x / len, local.y / len} : Vector2{0, 0};
        }
        RoverBlackBox* hub = RoverBlackBox::Instance();
        // This check comes after the rotated part is turned back, so that part keeps its
        // orientation even when the turbo is idle. Past this point hub is known to be non-null.
        if (!HasEnergy(hub) || h == 0) {
            SetPlayTurboEffects(false);
            return;
        }
        AbstractTurboAccelerateStrategy::Accelerate(h, dt);
        // The push takes the rover's speed from the hub, not the speed of this body, and the size
        // of h does not scale it.
        const float push = Turbines::Push(_power, dt, HubSpeed(hub));
        if (_rigidBody && _rigidBody->Alive()) _rigidBody->AddRelativeForce(Vector2{d.x * push, d.y * push});
        SetPlayTurboEffects(true);
        // The input scales the energy spent: h 0.5 with consumption 4 and dt 0.02 costs 0.04.
        if (h > 0) hub->SpendEnergy(std::fabs(h) * _consumption * dt);
    }

    void Dispose() override {
        // Without an animator SetPlayTurboEffects returns early, so the sound was never started
        // and there is nothing to stop.
        if (!_subPartAnimator->hasAnimator) return;
        if (_isPlayingTurboSound && RoverBlackBox::Instance()) {
            RaceServices().sounds->BoostStop();
            _isPlayingTurboSound = false;
        }
        _subPartAnimator->Trigger("StopShake");
    }

private:
    // Acts only when the state changes. Accelerate calls it at each physics step, and without this
    // check the sound and the trigger would restart every time.
    void SetPlayTurboEffects(bool on) {
        if (!_subPartAnimator->hasAnimator || on == _isPlayingTurboSound) return;
        _isPlayingTurboSound = on;
        if (on) {
            RaceServices().sounds->BoostStart();
            _subPartAnimator->Trigger("Impulse");
        } else {
            RaceServices().sounds->BoostStop();
            _subPartAnimator->Trigger("StopShake");
        }
    }

    BodyPtr _rigidBody;
    engine::Ref<engine::GameObject> _rotatedPart;
    engine::Ref<RoverPhysicsElement> _rpe;
    engine::Vector3 _rotatedPartInitRotation{0, 0, 0};
    float _power, _consumption;
    TurboEffects* _subPartAnimator;
    bool _isPlayingTurboSound = false;
};

// Waits, frame by frame, until seconds of scaled time have passed.
engine::Routine ScaledWait(float seconds) {
    // The time is added after each resume, and the wait ends at the first frame that reaches the
    // limit: 0.5 s with 0.2 s frames takes three frames and lasts 0.6 s. A wait of zero or less
    // returns without giving up a frame.
    float elapsed = 0;
    while (elapsed < seconds) {
        co_await engine::NextFrame{};
        elapsed += float(engine::Time::deltaTime);
    }
}

// A cut-off turbo: thrust along its own axis from the start, a spin after rotateDelay, broken after
// lifetime. Its two routines run on the part's element; each physics step runs the actions they
// have added.
class Disconnected final : public AbstractTurboAccelerateStrategy {
public:
    Disconnected(RoverPhysicsElement* rpe, BodyPtr rb, float lifetime, float rotateDelay, float rotationSpeed, TurboEffects* fx)
        : AbstractTurboAccelerateStrategy(fx), _rpe(rpe), _rigidBody(std::move(rb)), _rotationTorque(rotationSpeed) {
        // Routines are started only on an active element. Otherwise the action list stays empty,
        // and the steps give particles without force.
        if (rpe && rpe->IsActiveAndEnabled()) {
            _coDestroy = rpe->StartRoutine(Destroy(this, lifetime));
            _coRotate = rpe->StartRoutine(Rotate(this, rotateDelay));
        }
    }

    void Accelerate(float h, float dt) override {
        // The input is passed on, but nothing in the flight depends on it: a cut-off turbo burns
        // with the boost released and spends no energy.
        AbstractTurboAccelerateStrategy::Accelerate(h, dt);
        const std::vector<StepAction> actions = _actions;  // an action may end the flight
        for (const StepAction& a : actions) a(dt);
    }

    void Dispose() override {
        // The routines hold a plain pointer to this strategy, so they have to be stopped before it
        // can be destroyed.
        if (RoverPhysicsElement* e = _rpe.Get()) {
            e->StopRoutine(_coDestroy);
            e->StopRoutine(_coRotate);
        }
        _actions.clear();
    }

private:
    static engine::Routine Destroy(Disconnected* self, float lifetime) {
        // The action stays in the list after it has run, so the thrust is repeated at each physics
        // step until the list is cleared.
        self->_actions.push_back([self](float dt) { self->Thrust(dt); });
        co_await ScaledWait(lifetime);
        BreakForGood(self->_rpe);  // disposes this strategy, which is kept alive until the next one retires
        self->_actions.clear();
    }
    static engine::Routine Rotate(Disconnected* self, float delay) {
        co_await ScaledWait(delay);
        // The spin joins the thrust in the list and does not replace it, so from here on each step
        // does both.
        self->_actions.push_back([self](float dt) { self->Spin(dt); });
    }
    void Thrust(float dt) {
        if (!_rigidBody || !_rigidBody->Alive()) return;
        const float speed = _rigidBody->Velocity().Magnitude();
        // The same curve as Turbines::Push with a power of 1000, but with the body's own speed,
        // since the part no longer moves with the rover. At speed 10 and dt 0.02 it gives 1200 / 2
        // = 600, if 10 is above the limit.
        const float f = 60000.f * dt / (std::max(speed, Turbines::MIN_FORCE_SPEED) / 5.f);
        const Vector2 right = Turbines::RightAxis(_rigidBody->Rotation());
        _rigidBody->AddForce(Vector2{right.x * f, right.y * f});
    }
    void Spin(float dt) {
        if (!_rigidBody || !_rigidBody->Alive()) return;
        // fmod keeps the sign of its input, so a negative angle needs one more turn to land
        // between 0 and 360: -390 becomes -30, then 330.
        float z = std::fmod(_rigidBody->Rotation(), 360.f);
        if (z < 0) z += 360;
        // _rotationTorque works as degrees per second here: 90 with dt 0.02 turns the body by 1.8
        // degrees.
        _rigidBody->MoveRotation(z + _rotationTorque * dt);
    }

    std::vector<StepAction> _actions;
    engine::RoutineHandle _coDestroy, _coRotate;
    engine::Ref<RoverPhysicsElement> _rpe;
    BodyPtr _rigidBody;
    float _rotationTorque;
};

// ---- auto turbo strategies

class ConnectedStrategy final : public AbstractAutoTurboStrategy {
public:
    ConnectedStrategy(BodyPtr rb, RoverPhysicsElement* rpe, int power, float consumption, TurboEffects* fx)
        : _rb(std::move(rb)), _rpe(rpe), _power(power), _consumption(consumption), _animator(fx) {}

    void Accelerate(float direction, float dt) override {
        // Set before the energy check, so the animator follows the input even when there is no
        // energy to push with.
        _animator->SetDirection(SignOf(direction));
        RoverBlackBox* hub = RoverBlackBox::Instance();
        if (direction != 0 && HasEnergy(hub)) {
            // The size of the input scales both the cost and the force, and its sign chooses the
            // way along the body's axis. With direction -0.5, consumption 4, power 10, dt 0.02 and
            // hub speed 10, the step costs 0.04 and pushes with -3, if that speed is above the
            // limit.
            hub->SpendEnergy(_consumption * std::fabs(direction) * dt);
            if (_rb && _rb->Alive()) {
                const Vector2 right = Turbines::RightAxis(_rb->Rotation());
                const float f = direction * Turbines::Push(float(_power), dt, HubSpeed(hub));
                _rb->AddForce(Vector2{right.x * f, right.y * f});
            }
            _animator->Emit(Turbines::FIRE_PARTICLE_EMIT);
            SetPlayTurboEffects(true);
        } else {
            SetPlayTurboEffects(false);
        }
    }

    void Dispose() override {
        _animator->SetDirection(0);
        if (RoverBlackBox::Instance() && _isPlayingTurboSound) {
            RaceServices().sounds->BoostStop();
            _isPlayingTurboSound = false;
        }
    }

private:
    void SetPlayTurboEffects(bool on) {
        // Called at each physics step, so it must ignore repeats; one start is then matched by one
        // stop.
        if (on == _isPlayingTurboSound) return;
        _isPlayingTurboSound = on;
        if (on)
            RaceServices().sounds->BoostStart();
        else
            RaceServices().sounds->BoostStop();
    }

    BodyPtr _rb;
    engine::Ref<RoverPhysicsElement> _rpe;
    int _power;
    float _consumption;
    TurboEffects* _animator;
    bool _isPlayingTurboSound = false;
};

// A cut-off auto turbo: one kick along its own axis, broken after lifetime.
class DisconnectedStrategy final : public AbstractAutoTurboStrategy {
public:
    DisconnectedStrategy(RoverPhysicsElement* rpe, BodyPtr rb, float lifetime, float force, float random01, TurboEffects* fx)
        : _rb(std::move(rb)), _rpe(rpe), _animator(fx), _force(force) {
        // A draw of 0.3 gives 1 and a draw of 0.7 gives -1, with 0.5 itself counting as 1. Only
        // the animator's direction depends on the draw; the kick follows the body's axis either
        // way.
        _animator->SetDirection(0.5f - random01 >= 0 ? 1 : -1);
        if (rpe && rpe->IsActiveAndEnabled()) _coDestroy = rpe->StartRoutine(Destroy(this, lifetime));
    }

    void Accelerate(float, float dt) override {
        // Taking the whole list makes each action run once, unlike the cut-off turbo, which keeps
        // its actions. The clear after the move is needed because a moved-from vector has no
        // guaranteed content, and an action added during the loop waits for the next step.
        const std::vector<StepAction> actions = std::move(_actions);
        _actions.clear();
        for (const StepAction& a : actions) a(dt);
    }

    void Dispose() override {
        if (RoverPhysicsElement* e = _rpe.Get()) e->StopRoutine(_coDestroy);
        _actions.clear();
        _animator->SetDirection(0);
    }

private:
    static engine::Routine Destroy(DisconnectedStrategy* self, float lifetime) {
        // Queued and not run directly, so that the kick happens inside a physics step and uses
        // that step's dt.
        self->_actions.push_back([self](float dt) { self->Kick(dt); });
        co_await ScaledWait(lifetime);
        BreakForGood(self->_rpe);
    }
    void Kick(float dt) {
        if (!_rb || !_rb->Alive()) return;
        const float speed = _rb->Velocity().Magnitude();
        // The force grows with the mass, so a heavy part gains speed as quickly as a light one.
        // Mass 2, force 3, dt 0.02 and speed 10 give 7.2 / 2 = 3.6, if 10 is above the limit.
        const float f = _rb->Mass() * _force * 60.f * dt / (std::max(speed, Turbines::MIN_FORCE_SPEED) / 5.f);
        const Vector2 right = Turbines::RightAxis(_rb->Rotation());
        _rb->AddForce(Vector2{right.x * f, right.y * f});
    }

    BodyPtr _rb;
    engine::Ref<RoverPhysicsElement> _rpe;
    TurboEffects* _animator;
    engine::RoutineHandle _coDestroy, _coRotate;  // the rotation is never started for the auto turbo
    std::vector<StepAction> _actions;
    int _selfDestructDirection = 0;
    float _force;
};

float CataloguePower(RoverPhysicsElement* e) {
    // A missing element gives zero power, so the part runs without thrust and does not fail.
    return e ? GetPartProperty(e->GetElementID(), RoverPartProperties::Power) / Turbines::PowerScale : 0.f;
}
float CatalogueConsumption(RoverPhysicsElement* e) {
    return e ? GetPartProperty(e->GetElementID(), RoverPartProperties::Consumption) : 0.f;
}
// Converting NaN or infinity to int is undefined in C++, so both become 0. Other values lose their
// fraction: 7.9 becomes 7.
int Truncated(float v) { return std::isfinite(v) ? static_cast<int>(v) : 0; }

float DefaultRandom01() {
    // Draws from the race's own generator, so each call also moves the sequence on for whatever
    // draws from it next.
    return std::uniform_real_distribution<float>(0.f, 1.f)(RoverBlackBox::RaceRandom());
}

}  // namespace

// ---- turbo ---------------------------------------------------------------------------------------

void RoverPartTurboSpecialPhysics::OnCreated() {
    RoverPartBaseSpecialPhysics::OnCreated();
    // The returned function is kept so that OnDestroy can end the subscription, which refers to
    // this object.
    _unsubscribe.push_back(SubscribePartLoss(RPE(), this, &RoverPartTurboSpecialPhysics::OnPartWasBroken,
                                             &RoverPartTurboSpecialPhysics::OnPartWasDisconnected));
}

void RoverPartTurboSpecialPhysics::Initialize() {
    RoverPartBaseSpecialPhysics::Initialize();
    if (!_rb && RPE()) _rb = RPE()->_partRigidbody2D;
    // An earlier strategy is closed first, or its sound and routines would carry on beside those
    // of the new one.
    DisposeStrategy();
    effects.particles = _boostParticles;
    effects.animator = _subPartAnimator;
    // The strategy copies power and consumption, so a later change to these fields has no effect
    // until a new strategy is made.
    _turboStrategy = std::make_unique<Connected>(_rb, _rotatedPart.Get(), RPE(), float(_power), _consumption, &effects);
}

void RoverPartTurboSpecialPhysics::SetupProperties() {
    _power = Truncated(CataloguePower(RPE()));
    _consumption = CatalogueConsumption(RPE());
}

void RoverPartTurboSpecialPhysics::OnEnable() {
    SpriteChangeEvt* evt = _spriteChangeEvt.Get();
    // A nonzero _spriteRelay means that the subscription already exists, so enabling twice does
    // not add a second one.
    if (!evt || !_roverPartDirtFX || _spriteRelay) return;
    // The callback captures a checked reference and not this object, so it does nothing once the
    // dirt effect is gone.
    engine::Ref<RoverPartDirtFX> dirt = _roverPartDirtFX;
    _spriteRelay = evt->OnSpriteImageChanged.Add([dirt](const engine::render::SpriteRef& sprite) {
        if (auto* d = dirt.Get()) d->UpdateSpriteUV(sprite);
    });
}

void RoverPartTurboSpecialPhysics::OnDisable() {
    if (SpriteChangeEvt* evt = _spriteChangeEvt.Get(); evt && _spriteRelay) evt->OnSpriteImageChanged.Remove(_spriteRelay);
    // Cleared so that the next OnEnable subscribes again.
    _spriteRelay = 0;
}

void RoverPartTurboSpecialPhysics::Start() {
    RoverPhysicsElement* e = RPE();
    if (!e) return;
    // A part may already be lost when it starts. A broken one only has its smoke stopped, while a
    // disabled one goes straight into its free flight, and _cutOff keeps a later disconnect event
    // from starting that flight again.
    if (e->ElementState == ElementStates::Broken)
        StopSmoke();
    else if (e->ElementState == ElementStates::Disabled)
        OnPartWasDisconnected();
}

void RoverPartTurboSpecialPhysics::StopSmoke() {
    smokeOn = false;
    if (auto* smoke = _turbineSmokeParticles.Get()) smoke->Stop();
}

void RoverPartTurboSpecialPhysics::PhysicsStep() {
    RoverPhysicsElement* e = RPE();
    if (!_turboStrategy || (e && e->ElementState == ElementStates::Broken)) return;
    InputController* input = InputController::Instance();
    // The strategy is stepped even when the input is missing or zero: the connected one needs the
    // zero to stop its sound, and the cut-off one ignores the value.
    _turboStrategy->Accelerate(input ? input->BoostForce.Value() : 0.f, float(engine::Time::fixedDeltaTime));
}

void RoverPartTurboSpecialPhysics::DisposeStrategy() {
    // Once disposed, _turboStrategy is empty, so a second call does nothing and PhysicsStep
    // returns early until a new strategy is set.
    if (!_turboStrategy) return;
    _turboStrategy->Dispose();
    // The strategy may be the caller (a cut-off turbo breaking itself): it is kept until the next one
    // is retired, so that its call ends on a live object.
    _retired = std::move(_turboStrategy);
}

void RoverPartTurboSpecialPhysics::OnPartWasDisconnected() {
    // The flight starts only once; a repeated event would otherwise begin a new lifetime and delay
    // the break.
    if (_cutOff) return;
    _cutOff = true;
    DisposeStrategy();
    // The old strategy has to be disposed before this line, as both use the same effects. The spin
    // begins 0.5 s into the flight, and _deadDelay sets how long the flight lasts.
    _turboStrategy = std::make_unique<Disconnected>(RPE(), _rb, _deadDelay, 0.5f, _deadRotationTorque, &effects);
}

void RoverPartTurboSpecialPhysics::OnPartWasBroken() {
    StopSmoke();
    DisposeStrategy();
}

void RoverPartTurboSpecialPhysics::OnDestroy() {
    OnDisable();
    // The subscriptions end before the strategy is disposed, so a late loss event cannot build a
    // new strategy on a part that is being destroyed.
    for (auto& f : _unsubscribe) f();
    _unsubscribe.clear();
    DisposeStrategy();
}

// ---- auto turbo ----------------------------------------------------------------------------------

void RoverPartAutoTurboSpecialPhysics::OnCreated() {
    RoverPartBaseSpecialPhysics::OnCreated();
    _unsubscribe.push_back(SubscribePartLoss(RPE(), this, &RoverPartAutoTurboSpecialPhysics::OnPartWasBroken,
                                             &RoverPartAutoTurboSpecialPhysics::OnPartWasDisconnected));
}

void RoverPartAutoTurboSpecialPhysics::Initialize() {
    // Properties come first, because the strategy made below copies them in its constructor.
    SetupProperties();
    DisposeStrategy();
    if (!_rb && RPE()) _rb = RPE()->_partRigidbody2D;
    effects.animator = _animator;
    _turboStrategy = std::make_unique<ConnectedStrategy>(_rb, RPE(), _power, _consumption, &effects);
}

void RoverPartAutoTurboSpecialPhysics::SetupProperties() {
    _power = Truncated(CataloguePower(RPE()));
    _consumption = CatalogueConsumption(RPE());
}

void RoverPartAutoTurboSpecialPhysics::PhysicsStep() {
    if (!_turboStrategy) return;
    InputController* input = InputController::Instance();
    // This turbo follows the horizontal control, not the boost, so it can push both ways. A
    // missing controller counts as 0, which stops the sound and resets the direction.
    _turboStrategy->Accelerate(input ? input->HorizontalForceTarget.Value() : 0.f, float(engine::Time::fixedDeltaTime));
}

void RoverPartAutoTurboSpecialPhysics::DisposeStrategy() {
    if (!_turboStrategy) return;
    _turboStrategy->Dispose();
    // Kept and not destroyed at once, because the flight's own routine may be the caller when it
    // breaks the part. Storing it here frees the strategy retired before it.
    _retired = std::move(_turboStrategy);
}

void RoverPartAutoTurboSpecialPhysics::OnPartWasDisconnected() {
    DisposeStrategy();
    // The element's body is used if none was stored earlier. A caller that sets random chooses the
    // direction itself, and the race's generator is then left untouched.
    _turboStrategy = std::make_unique<DisconnectedStrategy>(RPE(), _rb ? _rb : (RPE() ? RPE()->_partRigidbody2D : nullptr), _selfDestructTime,
                                                            _selfDestructForce, random ? random() : DefaultRandom01(), &effects);
}

void RoverPartAutoTurboSpecialPhysics::OnPartWasBroken() { DisposeStrategy(); }

void RoverPartAutoTurboSpecialPhysics::OnDestroy() {
    for (auto& f : _unsubscribe) f();
    _unsubscribe.clear();
    DisposeStrategy();
}

// ---- turbo broom ---------------------------------------------------------------------------------

void RoverPartTurboBroomSpecialPhysics::SetupProperties() {
    // The power keeps its fraction here, while the two turbos cut theirs to a whole number.
    _power = CataloguePower(RPE());
    _consumption = CatalogueConsumption(RPE());
    if (!_rb && RPE()) _rb = RPE()->_partRigidbody2D;
}

void RoverPartTurboBroomSpecialPhysics::Start() {
    _unsubscribe.push_back(SubscribePartLoss(RPE(), this, &RoverPartTurboBroomSpecialPhysics::DisableBroom));
}

void RoverPartTurboBroomSpecialPhysics::OnDestroy() {
    for (auto& f : _unsubscribe) f();
    _unsubscribe.clear();
}

void RoverPartTurboBroomSpecialPhysics::PhysicsStep() {
    RoverPhysicsElement* e = RPE();
    // The broom pushes only while its part is enabled. DisableBroom sets _isBroken for good, so
    // later steps end here.
    if (!e || e->ElementState != ElementStates::Enabled || _isBroken) return;
    InputController* input = InputController::Instance();
    Accelerate(input ? input->BoostForce.Value() : 0.f);
}

void RoverPartTurboBroomSpecialPhysics::Accelerate(float h) {
    RoverBlackBox* hub = RoverBlackBox::Instance();
    // Without energy the broom neither pushes nor spends, whether or not it was active.
    if (!HasEnergy(hub)) {
        // Clearing _isActive lets Update start the sound again if energy comes back while the
        // boost is still held.
        if (_isActive) {
            _isActive = false;
            SetPlayTurboSound(false);
        }
        SetBoostLight(false);
        return;
    }
    if (h <= 0) return;
    const float dt = float(engine::Time::fixedDeltaTime);
    // Both counters grow whether or not the particle systems exist, so the look can follow them.
    ++boostParticles;
    ++starParticles;
    if (auto* ps = _boostParticles.Get()) ps->Emit(1);
    if (auto* ps = _starsParticles.Get()) ps->Emit(1);
    SetBoostLight(true);
    // The speed is limited from below as in Turbines::Push, but the formula is the broom's own and
    // acts along the body's x axis. _BroomForce 100, power 2, dt 0.02 and speed 10 give 4 / 10 =
    // 0.4, if 10 is above the limit. The input scales only the energy spent below.
    if (_rb && _rb->Alive())
        _rb->AddRelativeForce(Vector2{_BroomForce * _power * dt / std::max(std::fabs(HubSpeed(hub)), Turbines::MIN_FORCE_SPEED), 0});
    hub->SpendEnergy(std::fabs(h) * _consumption * dt);
}

// Starts and stops the sound once per frame, while the pushing happens in the physics step. It
// needs energy only to start; running dry is noticed in Accelerate, which clears the same
// _isActive flag.
void RoverPartTurboBroomSpecialPhysics::Update() {
    InputController* input = InputController::Instance();
    const float boost = input ? input->BoostForce.Value() : 0.f;
    if (!_isBroken && !_isActive && boost > 0 && HasEnergy(RoverBlackBox::Instance())) {
        _isActive = true;
        SetPlayTurboSound(true);
    } else if (_isActive && (_isBroken || boost == 0)) {
        _isActive = false;
        SetBoostLight(false);
        SetPlayTurboSound(false);
    }
}

void RoverPartTurboBroomSpecialPhysics::SetPlayTurboSound(bool on) {
    // Update and Accelerate can both switch the sound off, so a repeated request must not send a
    // second stop.
    if (on == _isPlayingTurboSound) return;
    _isPlayingTurboSound = on;
    if (on)
        RaceServices().sounds->BoostStart();
    else
        RaceServices().sounds->BoostStop();
}

void RoverPartTurboBroomSpecialPhysics::SetBoostLight(bool on) {
    // The flag is stored even when there is no light object to switch.
    boostLight = on;
    if (auto* light = _boostLight.Get()) light->SetActive(on);
}

void RoverPartTurboBroomSpecialPhysics::DisableBroom() {
    // The sound is not stopped here: the next Update sees this flag and switches off a broom that
    // is still active.
    _isBroken = true;
    SetBoostLight(false);
    if (auto* m = _broomMuscle.Get()) m->_muscleEnabled = false;
    for (const JointPtr& j : _broomJoints)
        if (j && j->Alive()) {
            // With both limits at zero the joint can no longer carry a load. Joints that are
            // already gone are skipped by the check above.
            j->SetBreakForce(0);
            j->SetBreakTorque(0);
        }
}

}  // namespace Zelv::Physics
