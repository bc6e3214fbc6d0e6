#include "rover/race/NitroParts.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "rover/race/InputController.h"
#include "rover/race/PartEvents.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverPartWheelSpecialPhysics.h"
#include "rover/race/RoverPhysicsElement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace Zelv::Physics {

using Data::RoverPartProperties;
using ElementStates = RoverPhysicsElement::ElementStates;

namespace {

engine::Vector2 DefaultInsideUnitCircle() {
    std::mt19937& rng = RoverBlackBox::RaceRandom();
    std::uniform_real_distribution<float> u(-1.f, 1.f);
    for (;;) {
        const engine::Vector2 p{u(rng), u(rng)};
        if (p.x * p.x + p.y * p.y <= 1) return p;
    }
}

}  // namespace

// ---- nitro ---------------------------------------------------------------------------------------

void RoverPartNitroSpecialPhysics::OnCreated() {
    RoverPartBaseSpecialPhysics::OnCreated();
    _unsubscribe.push_back(SubscribePartLoss(RPE(), this, &RoverPartNitroSpecialPhysics::ForceResetNitro));
}

void RoverPartNitroSpecialPhysics::OnDestroy() {
    for (auto& f : _unsubscribe) f();
    _unsubscribe.clear();
    _disposables.Dispose();
}

void RoverPartNitroSpecialPhysics::SetupProperties() {
    RoverPhysicsElement* e = RPE();
    const float p = e ? GetPartProperty(e->GetElementID(), RoverPartProperties::Power) : 0.f;
    _power = std::isfinite(p) ? static_cast<int>(p) : 0;
    _xModifier = float(std::pow(double(_power), 1.35) * 0.02);
    _yModifier = float(std::pow(double(_power), 0.7) * 0.2);
}

void RoverPartNitroSpecialPhysics::Start() {
    _emission = 0;
    if (RoverPhysicsElement* e = RPE()) {
        if (!_rigidBody) _rigidBody = e->partBody;
        auto flagOf = [e] { return e->MaxHealth() > 0 && float(e->Health().Value()) / float(e->MaxHealth()) >= 0.5f; };
        _healthFlag = flagOf();
        _canUse = _healthFlag;
        engine::Ref<RoverPartNitroSpecialPhysics> self(this);
        _disposables.Add(e->Health().Subscribe([self, flagOf](const int&) {
            if (self) self->HealthFlagChanged(flagOf());
        }));
    }
    _timer.SetValue(0);
}

void RoverPartNitroSpecialPhysics::HealthFlagChanged(bool current) {
    const bool previous = _healthFlag;
    _healthFlag = current;
    _canUse = current;
    if (previous == current) return;
    if (current) {
        if (auto* n = _normalSprite.Get()) n->SetActive(true);
        if (auto* b = _brokenSprite.Get()) b->SetActive(false);
        DeactivateDeflation();
    } else {
        if (auto* n = _normalSprite.Get()) n->SetActive(false);
        if (auto* b = _brokenSprite.Get()) b->SetActive(true);
        ForceResetNitro();
        ActivateDeflation();
    }
}

void RoverPartNitroSpecialPhysics::ApplyToWheels(bool add) {
    RoverBlackBox* hub = RoverBlackBox::Instance();
    if (!hub) return;
    for (RoverPartWheelSpecialPhysics* w : hub->Wheels()) {
        RoverPartWheelSpecialPhysics::Wheel* main = w->MainWheel();
        if (!main) continue;
        if (add)
            main->AddModificator(this, _xModifier, _yModifier);
        else
            main->RemoveModificator(this);
    }
}

void RoverPartNitroSpecialPhysics::ActivateNitro() {
    // A second press while a shot runs would restart it: the shot is one per race, so it is refused.
    if (_used || !_canUse || _power < 1 || _firing) return;
    ApplyToWheels(true);
    _timer.SetValue(ShotSeconds);
    _shotEnd = engine::Time::time + ShotSeconds;
    _firing = true;
}

void RoverPartNitroSpecialPhysics::ForceResetNitro() {
    if (!_firing) return;
    _firing = false;
    ApplyToWheels(false);
}

void RoverPartNitroSpecialPhysics::ActivateDeflation() {
    if (_deflating) {
        engine::log::Warning("RoverPartNitroSpecialPhysics.ActivateDeflation: already deflating.");
        return;
    }
    const engine::Vector2 r = randomInsideUnitCircle ? randomInsideUnitCircle() : DefaultInsideUnitCircle();
    _leakForce = engine::Vector2{r.x * LeakForce, r.y * LeakForce};
    _leakAngle = float(std::atan2(_leakForce.y, _leakForce.x) * 57.29577951308232);
    _leakElapsed = 0;
    _deflating = true;
}

void RoverPartNitroSpecialPhysics::DeactivateDeflation() {
    if (!_deflating) {
        engine::log::Warning("RoverPartNitroSpecialPhysics.DeactivateDeflation: no deflation.");
        return;
    }
    _deflating = false;
}

void RoverPartNitroSpecialPhysics::Update() {
    if (_firing) {
        const double now = engine::Time::time;
        if (now < _shotEnd) {
            _timer.SetValue(float(_shotEnd - now));
        } else {
            _timer.SetValue(0);
            _firing = false;
            _used = true;
            ApplyToWheels(false);
        }
    }
    if (_hasLeakParticles) {
        const float target = _deflating ? _leakEmission : 0.f;
        const float maxStep = _leakEmission * float(engine::Time::deltaTime) / PS_EMISSION_CHANGING_DURATION;
        _emission = std::fabs(target - _emission) <= maxStep ? target : _emission + (target > _emission ? maxStep : -maxStep);
    }
}

void RoverPartNitroSpecialPhysics::FixedUpdate() {
    if (!_deflating) return;
    _leakElapsed += float(engine::Time::fixedDeltaTime);
    if (_leakElapsed > LeakSeconds + 1e-4f) {
        _deflating = false;
        return;
    }
    if (_rigidBody && _rigidBody->Alive()) _rigidBody->AddRelativeForce(_leakForce);
}

// ---- exhaust -------------------------------------------------------------------------------------

void RoverPartExhaustSpecialPhysics::OnCreated() {
    RoverPartBaseSpecialPhysics::OnCreated();
    _unsubscribe.push_back(SubscribePartLoss(RPE(), this, &RoverPartExhaustSpecialPhysics::OnPartWasBrokenOrDisconnected));
    _shakeAlive = true;
    _shakeAngle = 8;
    _shakeDuration = 0.1f;
}

void RoverPartExhaustSpecialPhysics::SetupProperties() {
    RoverPhysicsElement* e = RPE();
    _power = e ? GetPartProperty(e->GetElementID(), RoverPartProperties::Power) / PowerScale : 0.f;
}

void RoverPartExhaustSpecialPhysics::Start() {
    RoverPhysicsElement* e = RPE();
    RoverBlackBox* hub = RoverBlackBox::Instance();
    if (!e || e->ElementState != ElementStates::Enabled) return;
    if (hub)
        for (RoverPartWheelSpecialPhysics* w : hub->Wheels())
            if (auto* main = w->MainWheel()) main->AddModificator(this, _power, 1);
    _applied = hub != nullptr;
    _accelerateTemplateRate = _psAccelerateStartEmission;
    _neutralTemplateRate = _psNeutralStartEmission;
}

void RoverPartExhaustSpecialPhysics::Update() {
    InputController* input = InputController::Instance();
    const float h = input ? input->HorizontalForce.Value() : 0.f;
    const bool throttle = h > std::numeric_limits<float>::denorm_min();
    if (throttle != _throttle) {
        _throttle = throttle;
        if (_shakeAlive) {
            _shakeAngle = throttle ? 7.f : 8.f;
            _shakeDuration = throttle ? 0.05f : 0.1f;
        }
    }
    _accelerateRate = std::fabs(h) * _accelerateTemplateRate;
    _neutralRate = (1 - std::fabs(h)) * _neutralTemplateRate;
}

void RoverPartExhaustSpecialPhysics::OnPartWasBrokenOrDisconnected() {
    if (RoverBlackBox* hub = RoverBlackBox::Instance())
        for (RoverPartWheelSpecialPhysics* w : hub->Wheels())
            if (auto* main = w->MainWheel()) main->RemoveModificator(this);
    _applied = false;
    _accelerateTemplateRate = _neutralTemplateRate = 0;
    _accelerateRate = _neutralRate = 0;
    _shakeAlive = false;
}

void RoverPartExhaustSpecialPhysics::OnDestroy() {
    for (auto& f : _unsubscribe) f();
    _unsubscribe.clear();
    _shakeAlive = false;
}

}  // namespace Zelv::Physics
