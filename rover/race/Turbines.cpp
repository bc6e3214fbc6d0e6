#include "rover/race/Turbines.h"

#include "engine/base/Time.h"
#include "rover/race/InputController.h"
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

float Turbines::Push(float power, float dt, float speed) {
    return 60.f * power * dt / (std::max(std::fabs(speed), MIN_FORCE_SPEED) / 5.f);
}

engine::Vector2 Turbines::RightAxis(float degrees) {
    const float a = degrees * 0.017453292f;
    return {std::cos(a), std::sin(a)};
}

namespace {

using engine::Vector2;

float HubSpeed(RoverBlackBox* hub) { return hub ? hub->RealSpeedGlobal.Value() : 0.f; }
bool HasEnergy(RoverBlackBox* hub) { return hub && hub->RealEnergy.Value() > 0; }
int SignOf(float v) { return v == 0 ? 0 : (v > 0 ? 1 : -1); }

// Breaks a cut-off part for good once its flight is over.
void BreakForGood(const engine::Ref<RoverPhysicsElement>& rpe) {
    if (RoverPhysicsElement* e = rpe.Get(); e && e->ElementState != ElementStates::Broken)
        e->BringDamageToPart(std::numeric_limits<float>::max());
}

// ---- turbo strategies

class TurboConnected final : public ITurboAccelerateStrategy {
public:
    TurboConnected(BodyPtr rb, engine::GameObject* rotated, RoverPhysicsElement* rpe, float power, float consumption, TurboEffects* fx)
        : _rigidBody(std::move(rb)), _rotatedPart(rotated), _rpe(rpe), _power(power), _consumption(consumption), _fx(fx) {
        if (rotated) _rotatedPartInitRotation = rotated->GetTransform()->EulerAngles();
    }

    void Accelerate(float h, float dt) override {
        Vector2 d{1, 0};
        if (engine::GameObject* rotated = _rotatedPart.Get()) {
            // The rotated part keeps its starting world orientation; its right axis, seen from the
            // part, is the thrust direction.
            rotated->GetTransform()->SetEulerAngles(_rotatedPartInitRotation);
            const engine::Vector3 right = rotated->GetTransform()->Right();
            const float elementAngle = _rpe ? _rpe->GetTransform()->EulerAngles().z * 0.017453292f : 0.f;
            const float c = std::cos(-elementAngle), s = std::sin(-elementAngle);
            const engine::Vector3 local{right.x * c - right.y * s, right.x * s + right.y * c, right.z};
            const float len = std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z);
            d = len > 0.00001f ? Vector2{local.x / len, local.y / len} : Vector2{0, 0};
        }
        RoverBlackBox* hub = RoverBlackBox::Instance();
        if (!HasEnergy(hub) || h == 0) {
            SetPlayTurboEffects(false);
            return;
        }
        _fx->emitted += Turbines::FIRE_PARTICLE_EMIT;
        const float push = Turbines::Push(_power, dt, HubSpeed(hub));
        if (_rigidBody && _rigidBody->Alive()) _rigidBody->AddRelativeForce(Vector2{d.x * push, d.y * push});
        SetPlayTurboEffects(true);
        if (h > 0) hub->SpendEnergy(std::fabs(h) * _consumption * dt);
    }

    void Dispose() override {
        if (!_fx->hasAnimator) return;
        if (_isPlayingTurboSound && RoverBlackBox::Instance()) {
            RaceServices().sounds->BoostStop();
            _isPlayingTurboSound = false;
        }
        _fx->triggers.push_back("StopShake");
    }

private:
    void SetPlayTurboEffects(bool on) {
        if (!_fx->hasAnimator || on == _isPlayingTurboSound) return;
        _isPlayingTurboSound = on;
        if (on) {
            RaceServices().sounds->BoostStart();
            _fx->triggers.push_back("Impulse");
        } else {
            RaceServices().sounds->BoostStop();
            _fx->triggers.push_back("StopShake");
        }
    }

    BodyPtr _rigidBody;
    engine::Ref<engine::GameObject> _rotatedPart;
    engine::Ref<RoverPhysicsElement> _rpe;
    engine::Vector3 _rotatedPartInitRotation{0, 0, 0};
    float _power, _consumption;
    TurboEffects* _fx;
    bool _isPlayingTurboSound = false;
};

// A cut-off turbo: thrust along its own axis from the start, a spin after rotateDelay, broken after
// lifetime (all in scaled time).
class TurboDisconnected final : public ITurboAccelerateStrategy {
public:
    TurboDisconnected(RoverPhysicsElement* rpe, BodyPtr rb, float lifetime, float rotateDelay, float rotationSpeed, TurboEffects* fx)
        : _rpe(rpe), _rigidBody(std::move(rb)), _lifetime(lifetime), _rotateDelay(rotateDelay), _rotationTorque(rotationSpeed), _fx(fx) {
        _thrust = true;
    }

    void Accelerate(float, float dt) override {
        if (_disposed) return;
        _fx->emitted += Turbines::FIRE_PARTICLE_EMIT;
        if (!_rigidBody || !_rigidBody->Alive()) return;
        if (_thrust) {
            const float speed = _rigidBody->Velocity().Magnitude();
            const float f = 60000.f * dt / (std::max(speed, Turbines::MIN_FORCE_SPEED) / 5.f);
            const Vector2 right = Turbines::RightAxis(_rigidBody->Rotation());
            _rigidBody->AddForce(Vector2{right.x * f, right.y * f});
        }
        if (_rotate) {
            float z = std::fmod(_rigidBody->Rotation(), 360.f);
            if (z < 0) z += 360;
            _rigidBody->MoveRotation(z + _rotationTorque * dt);
        }
    }

    void Tick(float dt) override {
        if (_disposed) return;
        _elapsed += dt;
        if (!_rotate && _elapsed >= _rotateDelay) _rotate = true;
        if (_elapsed >= _lifetime) {
            _thrust = _rotate = false;
            _disposed = true;
            BreakForGood(_rpe);  // may dispose this strategy: nothing is touched after it
        }
    }

    void Dispose() override {
        _disposed = true;
        _thrust = _rotate = false;
    }

private:
    engine::Ref<RoverPhysicsElement> _rpe;
    BodyPtr _rigidBody;
    float _lifetime, _rotateDelay, _rotationTorque;
    TurboEffects* _fx;
    float _elapsed = 0;
    bool _thrust = false, _rotate = false, _disposed = false;
};

// ---- auto turbo strategies

class AutoTurboConnected final : public ITurboAccelerateStrategy {
public:
    AutoTurboConnected(BodyPtr rb, float power, float consumption, TurboEffects* fx)
        : _rb(std::move(rb)), _power(power), _consumption(consumption), _fx(fx) {}

    void Accelerate(float direction, float dt) override {
        _fx->direction = SignOf(direction);
        RoverBlackBox* hub = RoverBlackBox::Instance();
        if (direction != 0 && HasEnergy(hub)) {
            hub->SpendEnergy(_consumption * std::fabs(direction) * dt);
            if (_rb && _rb->Alive()) {
                const Vector2 right = Turbines::RightAxis(_rb->Rotation());
                const float f = direction * Turbines::Push(_power, dt, HubSpeed(hub));
                _rb->AddForce(Vector2{right.x * f, right.y * f});
            }
            SetPlayTurboEffects(true);
        } else {
            SetPlayTurboEffects(false);
        }
    }

    void Dispose() override {
        _fx->direction = 0;
        if (RoverBlackBox::Instance() && _isPlayingTurboSound) {
            RaceServices().sounds->BoostStop();
            _isPlayingTurboSound = false;
        }
    }

private:
    void SetPlayTurboEffects(bool on) {
        if (on == _isPlayingTurboSound) return;
        _isPlayingTurboSound = on;
        if (on)
            RaceServices().sounds->BoostStart();
        else
            RaceServices().sounds->BoostStop();
    }

    BodyPtr _rb;
    float _power, _consumption;
    TurboEffects* _fx;
    bool _isPlayingTurboSound = false;
};

// A cut-off auto turbo: one kick along its own axis, broken after lifetime.
class AutoTurboDisconnected final : public ITurboAccelerateStrategy {
public:
    AutoTurboDisconnected(RoverPhysicsElement* rpe, BodyPtr rb, float lifetime, float force, float random01, TurboEffects* fx)
        : _rb(std::move(rb)), _rpe(rpe), _lifetime(lifetime), _force(force), _fx(fx) {
        _fx->direction = 0.5f - random01 >= 0 ? 1 : -1;
        _kick = true;
    }

    void Accelerate(float, float dt) override {
        if (!_kick) return;
        _kick = false;
        if (!_rb || !_rb->Alive()) return;
        const float speed = _rb->Velocity().Magnitude();
        const float f = _rb->Mass() * _force * 60.f * dt / (std::max(speed, Turbines::MIN_FORCE_SPEED) / 5.f);
        const Vector2 right = Turbines::RightAxis(_rb->Rotation());
        _rb->AddForce(Vector2{right.x * f, right.y * f});
    }

    void Tick(float dt) override {
        if (_disposed) return;
        _elapsed += dt;
        if (_elapsed >= _lifetime) {
            _disposed = true;
            BreakForGood(_rpe);
        }
    }

    void Dispose() override {
        _disposed = true;
        _kick = false;
        _fx->direction = 0;
    }

private:
    BodyPtr _rb;
    engine::Ref<RoverPhysicsElement> _rpe;
    float _lifetime, _force;
    TurboEffects* _fx;
    float _elapsed = 0;
    bool _kick = false, _disposed = false;
};

float CataloguePower(RoverPhysicsElement* e) {
    return e ? GetPartProperty(e->GetElementID(), RoverPartProperties::Power) / Turbines::PowerScale : 0.f;
}
float CatalogueConsumption(RoverPhysicsElement* e) {
    return e ? GetPartProperty(e->GetElementID(), RoverPartProperties::Consumption) : 0.f;
}
int Truncated(float v) { return std::isfinite(v) ? static_cast<int>(v) : 0; }

float DefaultRandom01() {
    return std::uniform_real_distribution<float>(0.f, 1.f)(RoverBlackBox::RaceRandom());
}

}  // namespace

// ---- turbo ---------------------------------------------------------------------------------------

void RoverPartTurboSpecialPhysics::OnCreated() {
    RoverPartBaseSpecialPhysics::OnCreated();
    _unsubscribe.push_back(SubscribePartLoss(RPE(), this, &RoverPartTurboSpecialPhysics::OnPartWasBroken,
                                             &RoverPartTurboSpecialPhysics::OnPartWasDisconnected));
}

void RoverPartTurboSpecialPhysics::Initialize() {
    RoverPartBaseSpecialPhysics::Initialize();
    if (!_rb && RPE()) _rb = RPE()->partBody;
    DisposeStrategy();
    _turboStrategy = std::make_unique<TurboConnected>(_rb, _rotatedPart.Get(), RPE(), float(_power), _consumption, &effects);
}

void RoverPartTurboSpecialPhysics::SetupProperties() {
    _power = Truncated(CataloguePower(RPE()));
    _consumption = CatalogueConsumption(RPE());
}

void RoverPartTurboSpecialPhysics::Start() {
    RoverPhysicsElement* e = RPE();
    if (!e) return;
    if (e->ElementState == ElementStates::Broken)
        smokeOn = false;
    else if (e->ElementState == ElementStates::Disabled)
        OnPartWasDisconnected();
}

void RoverPartTurboSpecialPhysics::Update() {
    if (_turboStrategy) _turboStrategy->Tick(float(engine::Time::deltaTime));
}

void RoverPartTurboSpecialPhysics::PhysicsStep() {
    RoverPhysicsElement* e = RPE();
    if (!_turboStrategy || (e && e->ElementState == ElementStates::Broken)) return;
    InputController* input = InputController::Instance();
    _turboStrategy->Accelerate(input ? input->BoostForce.Value() : 0.f, float(engine::Time::fixedDeltaTime));
}

void RoverPartTurboSpecialPhysics::DisposeStrategy() {
    if (!_turboStrategy) return;
    _turboStrategy->Dispose();
    // The strategy may be the caller (a cut-off turbo breaking itself): it is kept until the next one
    // is retired, so that its call ends on a live object.
    _retired = std::move(_turboStrategy);
}

void RoverPartTurboSpecialPhysics::OnPartWasDisconnected() {
    if (_cutOff) return;
    _cutOff = true;
    DisposeStrategy();
    _turboStrategy = std::make_unique<TurboDisconnected>(RPE(), _rb, _deadDelay, 0.5f, _deadRotationTorque, &effects);
}

void RoverPartTurboSpecialPhysics::OnPartWasBroken() {
    smokeOn = false;
    DisposeStrategy();
}

void RoverPartTurboSpecialPhysics::OnDestroy() {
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
    SetupProperties();
    DisposeStrategy();
    _turboStrategy = std::make_unique<AutoTurboConnected>(RPE() ? RPE()->partBody : nullptr, float(_power), _consumption, &effects);
}

void RoverPartAutoTurboSpecialPhysics::SetupProperties() {
    _power = Truncated(CataloguePower(RPE()));
    _consumption = CatalogueConsumption(RPE());
}

void RoverPartAutoTurboSpecialPhysics::Update() {
    if (_turboStrategy) _turboStrategy->Tick(float(engine::Time::deltaTime));
}

void RoverPartAutoTurboSpecialPhysics::PhysicsStep() {
    if (!_turboStrategy) return;
    InputController* input = InputController::Instance();
    _turboStrategy->Accelerate(input ? input->HorizontalForceTarget.Value() : 0.f, float(engine::Time::fixedDeltaTime));
}

void RoverPartAutoTurboSpecialPhysics::DisposeStrategy() {
    if (!_turboStrategy) return;
    _turboStrategy->Dispose();
    _retired = std::move(_turboStrategy);
}

void RoverPartAutoTurboSpecialPhysics::OnPartWasDisconnected() {
    DisposeStrategy();
    _turboStrategy = std::make_unique<AutoTurboDisconnected>(RPE(), RPE() ? RPE()->partBody : nullptr, _selfDestructTime,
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
    _power = CataloguePower(RPE());
    _consumption = CatalogueConsumption(RPE());
    if (!_rb && RPE()) _rb = RPE()->partBody;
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
    if (!e || e->ElementState != ElementStates::Enabled || _isBroken) return;
    InputController* input = InputController::Instance();
    Accelerate(input ? input->BoostForce.Value() : 0.f);
}

void RoverPartTurboBroomSpecialPhysics::Accelerate(float h) {
    RoverBlackBox* hub = RoverBlackBox::Instance();
    // Without energy the broom neither pushes nor spends, whether or not it was active.
    if (!HasEnergy(hub)) {
        if (_isActive) {
            _isActive = false;
            SetPlayTurboSound(false);
        }
        boostLight = false;
        return;
    }
    if (h <= 0) return;
    const float dt = float(engine::Time::fixedDeltaTime);
    ++boostParticles;
    ++starParticles;
    boostLight = true;
    if (_rb && _rb->Alive())
        _rb->AddRelativeForce(Vector2{_BroomForce * _power * dt / std::max(std::fabs(HubSpeed(hub)), Turbines::MIN_FORCE_SPEED), 0});
    hub->SpendEnergy(std::fabs(h) * _consumption * dt);
}

void RoverPartTurboBroomSpecialPhysics::Update() {
    InputController* input = InputController::Instance();
    const float boost = input ? input->BoostForce.Value() : 0.f;
    if (!_isBroken && !_isActive && boost > 0 && HasEnergy(RoverBlackBox::Instance())) {
        _isActive = true;
        SetPlayTurboSound(true);
    } else if (_isActive && (_isBroken || boost == 0)) {
        _isActive = false;
        boostLight = false;
        SetPlayTurboSound(false);
    }
}

void RoverPartTurboBroomSpecialPhysics::SetPlayTurboSound(bool on) {
    if (on == _isPlayingTurboSound) return;
    _isPlayingTurboSound = on;
    if (on)
        RaceServices().sounds->BoostStart();
    else
        RaceServices().sounds->BoostStop();
}

void RoverPartTurboBroomSpecialPhysics::DisableBroom() {
    _isBroken = true;
    boostLight = false;
    if (auto* m = _broomMuscle.Get()) m->_muscleEnabled = false;
    for (const JointPtr& j : _broomJoints)
        if (j && j->Alive()) {
            j->SetBreakForce(0);
            j->SetBreakTorque(0);
        }
}

}  // namespace Zelv::Physics
