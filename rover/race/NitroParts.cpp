/*
 * Both parts work by registering a modifier, keyed by the part itself, on the main wheel of each
 * wheel part the hub lists, and by taking it off again with the same key. The nitro adds its
 * modifier on a press and a timer routine removes it; crossing half health switches its sprites
 * and starts or stops a leak routine, which the emission fader watches. The exhaust adds its
 * modifier in Start and removes it when the part is lost, while Update drives smoke and shake from
 * the horizontal force. Losing the part also cuts a running nitro shot short.
 */
#include "rover/race/NitroParts.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/Transform.h"
#include "engine/tween/Tweens.h"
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

// Draws from the square around the circle and rejects points outside it, which keeps the spread
// even. About 79% of tries pass, and each try takes two draws from the race generator, so the
// number of draws varies.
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
    // Breaking and being cut off lead to the same handler. The returned unsubscriber is run in
    // OnDestroy.
    _unsubscribe.push_back(SubscribePartLoss(RPE(), this, &RoverPartNitroSpecialPhysics::ForceResetNitro));
}

void RoverPartNitroSpecialPhysics::OnDestroy() {
    for (auto& f : _unsubscribe) f();
    _unsubscribe.clear();
    _disposables.Dispose();
    _psShape = nullptr;
    _psEmission = nullptr;
}

void RoverPartNitroSpecialPhysics::SetupProperties() {
    RoverPhysicsElement* e = RPE();
    const float p = e ? GetPartProperty(e->GetElementID(), RoverPartProperties::Power) : 0.f;
    // Converting NaN or infinity to int is undefined, so those count as 0. The fraction is
    // dropped: 7.9 becomes 7, and anything under 1 becomes a nitro that cannot fire.
    _power = std::isfinite(p) ? static_cast<int>(p) : 0;
    // The two curves grow at different rates. A power of 100 gives x = 501.2 * 0.02, about 10, and
    // y = 25.1 * 0.2, about 5.
    _xModifier = float(std::pow(double(_power), 1.35) * 0.02);
    _yModifier = float(std::pow(double(_power), 0.7) * 0.2);
}

void RoverPartNitroSpecialPhysics::Start() {
    _emission = 0;
    if (auto* ps = _ps.Get()) {
        _psShape = &ps->shape;
        _psEmission = &ps->rateOverTime;
        // The template's rate has to be read before it is set to zero below; it is the level the
        // fader later climbs to.
        _maxEmission = _psEmission->Evaluate(0);
        *_psEmission = 0.f;
        ps->emission = true;
    } else {
        _maxEmission = _leakEmission;
    }
    if (_ps || _hasLeakParticles) _coFader = StartRoutine(EmissionFader());
    if (RoverPhysicsElement* e = RPE()) {
        if (!_rigidBody) _rigidBody = e->_partRigidbody2D;
        // Exactly half still counts as healthy: 50 of 100 passes, 49 does not. The check on
        // MaxHealth avoids a division by zero, and the casts avoid an integer division.
        auto flagOf = [e] { return e->MaxHealth() > 0 && float(e->Health().Value()) / float(e->MaxHealth()) >= 0.5f; };
        // Set before subscribing, so the callback compares against the real state. A part that
        // starts below half is merely unusable: with no crossing, no sprite is switched and no
        // leak begins.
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
    // Only a crossing acts. Going from 60% to 55% changes nothing, while 55% to 45% swaps the
    // sprites, ends the shot and starts the leak.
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

void RoverPartNitroSpecialPhysics::ResetNitro() {
    RoverBlackBox* hub = RoverBlackBox::Instance();
    if (!hub) return;
    for (RoverPartWheelSpecialPhysics* w : hub->Wheels())
        if (RoverPartWheelSpecialPhysics::Wheel* main = w->MainWheel()) main->RemoveModificator(this);
}

void RoverPartNitroSpecialPhysics::ActivateNitro() {
    // _used is set only when a shot runs to its end, so a press during a shot passes this guard
    // and reaches the restart below.
    if (_used || !_canUse || _power < 1 || !IsActiveAndEnabled()) return;
    if (RoverBlackBox* hub = RoverBlackBox::Instance())
        for (RoverPartWheelSpecialPhysics* w : hub->Wheels())
            if (RoverPartWheelSpecialPhysics::Wheel* main = w->MainWheel()) main->AddModificator(this, _xModifier, _yModifier);
    _timer.SetValue(ShotSeconds);
    // A press while a shot runs starts the shot again: its 10 s count from this press.
    StopRoutine(_coNitroTimer);
    _coNitroTimer = StartRoutine(NitroTimer());
}

// Counts against a fixed end time instead of summing frame deltas, so no error builds up. A press
// at 20 s ends at 30 s, and at 23.5 s the timer shows 6.5.
engine::Routine RoverPartNitroSpecialPhysics::NitroTimer() {
    const double end = engine::Time::time + ShotSeconds;
    while (engine::Time::time < end) {
        _timer.SetValue(float(end - engine::Time::time));
        co_await engine::NextFrame{};
    }
    _timer.SetValue(0);
    _used = true;
    _coNitroTimer = {};
    ResetNitro();
}

void RoverPartNitroSpecialPhysics::ForceResetNitro() {
    // Without a running shot there is no modifier to take off, so the wheels are left alone.
    if (!_coNitroTimer.IsRunning()) return;
    StopRoutine(_coNitroTimer);
    _coNitroTimer = {};
    ResetNitro();
}

void RoverPartNitroSpecialPhysics::ActivateDeflation() {
    if (_coDeflation.IsRunning()) {
        engine::log::Warning("RoverPartNitroSpecialPhysics.ActivateDeflation: already deflating.");
        return;
    }
    if (IsActiveAndEnabled()) _coDeflation = StartRoutine(Deflation());
}

engine::Routine RoverPartNitroSpecialPhysics::Deflation() {
    const double end = engine::Time::time + LeakSeconds;
    // One draw fixes the push for the whole leak. Its length varies from 0 to LeakForce: a draw of
    // (0, 0.5) gives the force (0, 375), an angle of 90 degrees and an emitter rotation of 0.
    const engine::Vector2 r = randomInsideUnitCircle ? randomInsideUnitCircle() : DefaultInsideUnitCircle();
    _leakForce = engine::Vector2{r.x * LeakForce, r.y * LeakForce};
    _leakAngle = float(std::atan2(_leakForce.y, _leakForce.x) * 57.29577951308232);
    for (;;) {
        // Waiting comes first, so that each push falls in a physics step and its effect does not
        // depend on the frame rate.
        co_await engine::WaitForFixedUpdate{};
        // The small tolerance absorbs rounding in the clock, which could otherwise let one more
        // push through.
        if (engine::Time::time >= end - 1e-6) break;
        if (_rigidBody && _rigidBody->Alive()) _rigidBody->AddRelativeForce(_leakForce);
        // The leak blows out along its push; an emitter sends its particles along its +y.
        if (_ps && _psShape) _psShape->rotation = _leakAngle - 90;
    }
    _coDeflation = {};
}

void RoverPartNitroSpecialPhysics::DeactivateDeflation() {
    // The leak clears its own handle after LeakSeconds, so health that returns to half later than
    // that ends up here.
    if (!_coDeflation.IsRunning()) {
        engine::log::Warning("RoverPartNitroSpecialPhysics.DeactivateDeflation: no deflation.");
        return;
    }
    StopRoutine(_coDeflation);
    _coDeflation = {};
}

// Runs beside the leak and polls its handle, so starting or stopping a leak needs no call to it.
// With a maximum of 20 and a frame of 0.02 s the step is 20 * 0.02 / 0.5 = 0.8, or 25 frames from
// nothing to full.
engine::Routine RoverPartNitroSpecialPhysics::EmissionFader() {
    for (;;) {
        co_await engine::NextFrame{};
        const float target = _coDeflation.IsRunning() ? _maxEmission : 0.f;
        const float maxStep = _maxEmission * float(engine::Time::deltaTime) / PS_EMISSION_CHANGING_DURATION;
        _emission = std::fabs(target - _emission) <= maxStep ? target : _emission + (target > _emission ? maxStep : -maxStep);
        if (_ps && _psEmission) *_psEmission = _emission;
    }
}

// ---- exhaust -------------------------------------------------------------------------------------

void RoverPartExhaustSpecialPhysics::OnCreated() {
    RoverPartBaseSpecialPhysics::OnCreated();
    _unsubscribe.push_back(SubscribePartLoss(RPE(), this, &RoverPartExhaustSpecialPhysics::OnPartWasBrokenOrDisconnected));
    _shakeAlive = true;
    _shakeAngle = 8;
    _shakeDuration = 0.1f;
    if (engine::GameObject* pipe = _pipe.Get()) {
        engine::Transform* t = pipe->GetTransform();
        // The tween swings the z angle back and forth without end. Its lambdas hold a bare
        // Transform pointer, so it must not outlive the pipe; the link ends it with the part.
        _shakePipe = engine::tween::Tweens::To<float>([t] { return t->LocalEulerAngles().z; },
                                                      [t](const float& z) { t->SetLocalRotation(engine::Quaternion::Euler(0, 0, z)); },
                                                      _shakeAngle, _shakeDuration)
                         .SetLoops(-1, engine::tween::LoopType::Yoyo)
                         .SetLink(*this);  // the pipe lives under the part
    }
}

void RoverPartExhaustSpecialPhysics::SetupProperties() {
    RoverPhysicsElement* e = RPE();
    _power = e ? GetPartProperty(e->GetElementID(), RoverPartProperties::Power) / PowerScale : 0.f;
}

void RoverPartExhaustSpecialPhysics::Start() {
    RoverPhysicsElement* e = RPE();
    RoverBlackBox* hub = RoverBlackBox::Instance();
    // A part that is not enabled adds no modifier, and its template rates stay 0, so Update then
    // writes zero smoke.
    if (!e || e->ElementState != ElementStates::Enabled) return;
    if (hub)
        for (RoverPartWheelSpecialPhysics* w : hub->Wheels())
            if (auto* main = w->MainWheel()) main->AddModificator(this, _power, 1);
    _applied = hub != nullptr;
    // Must be read before the first Update, which overwrites the particle systems' rates.
    _accelerateTemplateRate = _psAccelerate ? _psAccelerate->rateOverTime.Evaluate(0) : _psAccelerateStartEmission;
    _neutralTemplateRate = _psNeutral ? _psNeutral->rateOverTime.Evaluate(0) : _psNeutralStartEmission;
}

void RoverPartExhaustSpecialPhysics::Update() {
    InputController* input = InputController::Instance();
    const float h = input ? input->HorizontalForce.Value() : 0.f;
    // Only forward force counts as throttle; braking gives a negative value and keeps the idle
    // shake.
    const bool throttle = h > std::numeric_limits<float>::denorm_min();
    // The tween is retimed only when the throttle changes, not on each frame.
    if (throttle != _throttle) {
        _throttle = throttle;
        if (_shakeAlive) {
            _shakeAngle = throttle ? 7.f : 8.f;
            _shakeDuration = throttle ? 0.05f : 0.1f;
            if (_shakePipe.IsActive()) _shakePipe.ChangeEndValue(_shakeAngle, _shakeDuration);
        }
    }
    // The smoke uses the size of the force, so braking feeds it too: at -0.5 with template rates
    // of 30 and 8 the rates are 15 and 4.
    _accelerateRate = std::fabs(h) * _accelerateTemplateRate;
    _neutralRate = (1 - std::fabs(h)) * _neutralTemplateRate;
    if (auto* ps = _psAccelerate.Get()) ps->rateOverTime = _accelerateRate;
    if (auto* ps = _psNeutral.Get()) ps->rateOverTime = _neutralRate;
}

void RoverPartExhaustSpecialPhysics::OnPartWasBrokenOrDisconnected() {
    if (RoverBlackBox* hub = RoverBlackBox::Instance())
        for (RoverPartWheelSpecialPhysics* w : hub->Wheels())
            if (auto* main = w->MainWheel()) main->RemoveModificator(this);
    _applied = false;
    // Update may still run after the loss. With the templates at 0 its products stay 0, so the
    // smoke cannot come back.
    _accelerateTemplateRate = _neutralTemplateRate = 0;
    _accelerateRate = _neutralRate = 0;
    if (auto* ps = _psAccelerate.Get()) ps->rateOverTime = 0.f;
    if (auto* ps = _psNeutral.Get()) ps->rateOverTime = 0.f;
    // Stops Update from changing the end value of a tween that is about to be killed.
    _shakeAlive = false;
    if (_shakePipe.IsActive()) _shakePipe.Kill();
}

void RoverPartExhaustSpecialPhysics::OnDestroy() {
    for (auto& f : _unsubscribe) f();
    _unsubscribe.clear();
    _shakeAlive = false;
    if (_shakePipe.IsActive()) _shakePipe.Kill();
}

}  // namespace Zelv::Physics
