/*
 * Gives the rover's energy and utility parts their behaviour during a race: capacity, repair
 * points, a timed self-wearing load, a flickering light, optional pieces and collider pairs that
 * ignore each other. SetupProperties turns an element's catalogue values into working state, and
 * for the battery, kit, bomb and lamp the element's broken and cut-off events then end or withdraw
 * what the part provides. Those four keep their unsubscribers in _unsubscribe and run them in
 * OnDestroy, because some handlers hold a plain this. Batteries and the repair kit also work with
 * the shared RoverBlackBox, which may be absent, so it is checked before use.
 */
#include "rover/race/UtilityParts.h"

#include "engine/physics/Collider2D.h"
#include "rover/race/RoverBuilder.h"

#include "core/toolkit/Presets.h"
#include "data/catalogue/CoreData.h"
#include "engine/base/Time.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverPhysicsElement.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace Zelv::Physics {

using Data::RoverPartProperties;
using Presets::PhysicPresets;

namespace {
// Calls fn once, on whichever of the element's broken and cut-off events comes first; returns the
// unsubscriber.
std::function<void()> OnFirstLoss(RoverPhysicsElement* element, std::function<void(RoverPhysicsElement*)> fn) {
    if (!element) return [] {};
    // The flag is shared because both events hold their own copy of the handler; a plain bool
    // would let each copy run fn once.
    auto done = std::make_shared<bool>(false);
    auto once = [done, fn](RoverPhysicsElement* e) {
        if (*done) return;
        *done = true;
        fn(e);
    };
    engine::Ref<RoverPhysicsElement> ref(element);
    auto a = element->PartWasBroken.Add(once);
    auto b = element->PartWasDisabled.Add(once);
    return [ref, a, b] {
        if (auto* e = ref.Get()) {
            e->PartWasBroken.Remove(a);
            e->PartWasDisabled.Remove(b);
        }
    };
}

// Emptying the list makes a second call harmless, since no token is removed twice.
void RunAll(std::vector<std::function<void()>>& fns) {
    for (auto& f : fns) f();
    fns.clear();
}
}  // namespace

// ---- battery ----------------------------------------------------------------------------------

void RoverPartBatterySpecialPhysics::OnCreated() {
    // The call is virtual, so a speed-pack battery also ends its bonus here. The lambda holds a
    // plain this, which is why OnDestroy has to unsubscribe.
    _unsubscribe.push_back(OnFirstLoss(RPE(), [this](RoverPhysicsElement* e) { DisableBattery(e); }));
}

void RoverPartBatterySpecialPhysics::SetupProperties() {
    if (auto* e = RPE()) Capacity.SetValue(GetPartProperty(e->GetElementID(), RoverPartProperties::Capacity));
}

void RoverPartBatterySpecialPhysics::DisableBattery(RoverPhysicsElement*) {
    if (!RPE()) return;
    auto* hub = RoverBlackBox::Instance();
    if (!hub) return;
    const auto batteries = hub->RoverBattery();
    // Only a battery that the hub counts among the rover's own gives up its capacity; one outside
    // that list keeps its value and its objects.
    if (std::find(batteries.begin(), batteries.end(), this) == batteries.end()) return;
    if (hub->MaxEnergy.Value() == 0) return;
    Capacity.SetValue(0);
    for (const auto& o : _objectsToDisableOnBroke)
        if (o) o->SetActive(false);
}

void RoverPartBatterySpecialPhysics::OnDestroy() { RunAll(_unsubscribe); }

// ---- speed-pack battery ------------------------------------------------------------------------

void RoverPartSpeedPackBatterySpecialPhysics::OnEnable() {
    _disposable.Clear();
    _disposable.Add(_isBonusEnergyActive.Subscribe([this](const bool& active) { BonusEnergyChanged(active); }));
}

void RoverPartSpeedPackBatterySpecialPhysics::BonusEnergyChanged(bool active) {
    // Capacity is worked out from the catalogue base each time, not from the current value, so
    // repeated switching cannot compound the bonus. With a bonus of a fifth, a base of 50 becomes
    // 60 and then 50 again.
    if (auto* e = RPE()) {
        const float base = GetPartProperty(e->GetElementID(), RoverPartProperties::Capacity);
        Capacity.SetValue(base * (active ? 1.f + PhysicPresets::SPEED_PACK_BATTERY_CAPACITY_BONUS_MULTIPLIER : 1.f));
    }
    _animatorBonus = active;
    if (auto* a = _batteryGreenEnergyAnimator.Get(); a && a->Controller()) a->SetBool(isBonusEnergyActiveAnimator, active);
}

// Until this call FixedUpdate leaves the bonus flag alone, so acceleration before the first input
// earns nothing.
void RoverPartSpeedPackBatterySpecialPhysics::EnablePartPhysicsOnInput() { _bonusRunning = true; }

void RoverPartSpeedPackBatterySpecialPhysics::FixedUpdate() {
    if (!_bonusRunning) return;
    auto* hub = RoverBlackBox::Instance();
    // The comparison is strict, so acceleration exactly at the threshold gives no bonus, and
    // neither does a missing hub. Capacity follows through the subscription made in OnEnable.
    _isBonusEnergyActive.SetValue(hub && hub->RealAccelerate.Value() > PhysicPresets::SPEED_PACK_BATTERY_ACTIVATION_ACCELERATE);
}

void RoverPartSpeedPackBatterySpecialPhysics::StopBonus() {
    // The flag drops while the subscription still exists, so BonusEnergyChanged takes back the
    // bonus and resets the animator. Clearing the subscription first would leave both as they
    // were.
    _isBonusEnergyActive.SetValue(false);
    _disposable.Clear();
    _bonusRunning = false;
}

void RoverPartSpeedPackBatterySpecialPhysics::OnDisable() { StopBonus(); }

void RoverPartSpeedPackBatterySpecialPhysics::DisableBattery(RoverPhysicsElement* element) {
    RoverPartBatterySpecialPhysics::DisableBattery(element);
    StopBonus();
}

// ---- repair kit --------------------------------------------------------------------------------

void RoverPartRepairKitSpecialPhysics::SetupProperties() {
    RoverPhysicsElement* e = RoverPhysicsElementRef.Get();
    // Repair points are whole, so a catalogue power of 12.9 gives 12; without an element the kit
    // holds none.
    MaxHP = e ? static_cast<int>(std::floor(GetPartProperty(e->GetElementID(), RoverPartProperties::Power))) : 0;
    _repairHp.SetValue(MaxHP);
}

void RoverPartRepairKitSpecialPhysics::Initialize() {
    SetupProperties();
    _unsubscribe.push_back(OnFirstLoss(RoverPhysicsElementRef.Get(), [this](RoverPhysicsElement*) {
        // Only what is still unused leaves the rover's total: a kit of 40 that has healed 15 takes
        // away 25 when it is lost.
        if (auto* hub = RoverBlackBox::Instance()) hub->RepairPoints.SetValue(hub->RepairPoints.Value() - _repairHp.Value());
    }));
}

// The kit pays for what Heal reports, not for what was asked: a request for 10 on a part missing 4
// costs 4. Nothing here compares amount with the remainder, so limiting it is up to the caller.
void RoverPartRepairKitSpecialPhysics::Repair(RoverPhysicsElement* part, int amount) {
    if (!part) return;
    _repairHp.SetValue(_repairHp.Value() - part->Heal(amount));
}

void RoverPartRepairKitSpecialPhysics::OnDestroy() { RunAll(_unsubscribe); }

// ---- cargo bomb ---------------------------------------------------------------------------------

void RoverPartCargoBombSpecialPhysics::OnCreated() {
    RoverPhysicsElement* e = _rpe.Get();
    if (!e) return;
    // The element may outlive this behaviour, so the handler holds a Ref and does nothing once the
    // bomb is gone.
    engine::Ref<RoverPartCargoBombSpecialPhysics> self(this);
    auto handler = [self](RoverPhysicsElement*) {
        // Losing the part during the countdown stops it before Wear is started, so the wear never
        // begins.
        if (self && self->_coBombTimer) self->StopRoutine(self->_coBombTimer);
    };
    auto a = e->PartWasDisabled.Add(handler);
    auto b = e->PartWasBroken.Add(handler);
    _unsubscribe.push_back([ref = _rpe, a, b] {
        if (auto* el = ref.Get()) {
            el->PartWasDisabled.Remove(a);
            el->PartWasBroken.Remove(b);
        }
    });
}

void RoverPartCargoBombSpecialPhysics::SetupProperties() {
    if (RoverPhysicsElement* e = _rpe.Get()) _boomAfter = GetPartProperty(e->GetElementID(), RoverPartProperties::Timer);
    // Shows the full time before the start; a time of 7.5 reads 7. Without an element _boomAfter
    // keeps its earlier value.
    _timer.SetValue(static_cast<int>(std::floor(_boomAfter)));
}

void RoverPartCargoBombSpecialPhysics::StartTimer() {
    // _started is never reset, so the countdown runs at most once, even after StopTimer.
    if (_started) return;
    _started = true;
    _timer.SetValue(0);
    _coBombTimer = StartRoutine(Countdown(_boomAfter));
}

void RoverPartCargoBombSpecialPhysics::StopTimer() {
    if (_coBombTimer) StopRoutine(_coBombTimer);
    _coBombTimer = {};
}

engine::Routine RoverPartCargoBombSpecialPhysics::Countdown(float boomAfter) {
    const double boomAt = engine::Time::time + boomAfter;
    // The end is a fixed moment, so uneven frames add no drift. From 5 seconds the display starts
    // at 5, shows 4 as soon as time moves on, and stays at 0 through the last second.
    while (engine::Time::time <= boomAt) {
        _timer.SetValue(static_cast<int>(std::floor(boomAt - engine::Time::time)));
        co_await engine::NextFrame{};
    }
    // The wear runs as a routine of its own: stopping the countdown at the finish leaves it going.
    engine::RoutineHandle wear = StartRoutine(Wear());
    co_await wear;
}

engine::Routine RoverPartCargoBombSpecialPhysics::Wear() {
    _wearing = true;
    double accumulator = 0;
    for (;;) {
        RoverPhysicsElement* e = _rpe.Get();
        // This is the loop's only way out: the wear lasts until health reaches zero or the element
        // is gone.
        if (!e || e->Health().Value() <= 0) break;
        accumulator += engine::Time::deltaTime;
        if (accumulator >= PhysicPresets::TOLV_BOMB_DAMAGE_PERIOD) {
            e->BringDamageToPart(1);
            // Time beyond the period is dropped, not carried over, so two hits are never closer
            // than a full period. At 3 seconds a hit, 4 health lasts slightly over 12 seconds.
            accumulator = 0;
        }
        co_await engine::NextFrame{};
    }
    _wearing = false;
}

void RoverPartCargoBombSpecialPhysics::OnDestroy() { RunAll(_unsubscribe); }

// ---- lamp --------------------------------------------------------------------------------------

void RoverPartLampSpecialPhysics::Start() {
    enableBlinking = false;
    // Keeps the calm window length, because a hit overwrites smoothing and it has to be put back
    // afterwards.
    _startSmoothing = smoothing;
    smoothQueue.clear();
    if (!random) {
        // The fixed seed makes the flicker repeat from run to run. The generator sits behind a
        // shared pointer so that copies of the function continue one sequence.
        auto engine = std::make_shared<std::minstd_rand>(12345u);
        random = [engine] { return std::uniform_real_distribution<float>(0.f, 1.f)(*engine); };
    }
    if (RoverPhysicsElement* e = _roverPhysicsElement.Get()) {
        engine::Ref<RoverPartLampSpecialPhysics> self(this);
        auto off = [self](RoverPhysicsElement*) {
            if (self) self->DisableLamp();
        };
        auto a = e->PartWasBroken.Add(off);
        auto b = e->PartWasDisabled.Add(off);
        _unsubscribe.push_back([ref = _roverPhysicsElement, a, b] {
            if (auto* el = ref.Get()) {
                el->PartWasBroken.Remove(a);
                el->PartWasDisabled.Remove(b);
            }
        });
    }
}

void RoverPartLampSpecialPhysics::OnEnable() {
    RoverPhysicsElement* e = _roverPhysicsElement.Get();
    // A token of 0 means not subscribed, so enabling twice does not add a second Damaged handler.
    if (!e || _damagedToken) return;
    engine::Ref<RoverPartLampSpecialPhysics> self(this);
    _damagedToken = e->Damaged.Add([self](RoverPhysicsElement*, int) {
        if (self) self->OnDamaged();
    });
}

void RoverPartLampSpecialPhysics::OnDisable() {
    if (RoverPhysicsElement* e = _roverPhysicsElement.Get()) e->Damaged.Remove(_damagedToken);
    _damagedToken = 0;
}

void RoverPartLampSpecialPhysics::Update() {
    RoverPhysicsElement* e = _roverPhysicsElement.Get();
    if (!e || e->ElementState != RoverPhysicsElement::ElementStates::Enabled) return;
    // Trims to one below the window so that the next draw fills it exactly. When a hit cuts
    // smoothing from 25 to 5, a full queue loses 21 values and then gains one. A negative
    // smoothing counts as 0, as the cast to size_t would otherwise make it huge; the queue then
    // holds just the newest draw.
    while (!smoothQueue.empty() && smoothQueue.size() >= size_t(std::max(smoothing, 0))) {
        lastSum -= smoothQueue.front();
        smoothQueue.pop_front();
    }
    const float r = minIntensity + (maxIntensity - minIntensity) * random();
    smoothQueue.push_back(r);
    lastSum += r;
    // Draws go on while the lamp is calm, so a hit finds values already queued to average. Draws
    // of 0.2, 0.4, 0.9, 0.1 and 0.4 sum to 2.0 and give an intensity of 0.4.
    if (enableBlinking) {
        lightIntensity = lastSum / float(smoothQueue.size());
        for (auto* light : {roverLight.Get(), bgLight.Get()})
            if (light) light->intensity = lightIntensity;
    }
}

engine::Routine LampBlinkOff(RoverPartLampSpecialPhysics* lamp, float delay, int generation, int* current, int* smoothing,
                             int startSmoothing) {
    co_await engine::WaitForSeconds(delay);
    lamp->enableBlinking = false;
    *smoothing = startSmoothing;
}

void RoverPartLampSpecialPhysics::OnDamaged() {
    RoverPhysicsElement* e = _roverPhysicsElement.Get();
    if (!e || e->ElementState != RoverPhysicsElement::ElementStates::Enabled) return;
    // A shorter window averages fewer draws, so the light swings more visibly than it would with
    // the calm setting.
    smoothing = hitSmoothing;
    enableBlinking = true;
    const int generation = ++_hitGeneration;
    StartRoutine(LampBlinkOff(this, hitDelay, generation, &_hitGeneration, &smoothing, _startSmoothing));
}

void RoverPartLampSpecialPhysics::DisableLamp() {
    smoothQueue.clear();
    // lastSum must always equal the total of the queue, so the two are reset together; a leftover
    // sum would skew later means.
    lastSum = 0;
    if (_roverPhysicsElement && RoverBlackBox::Instance()) {
        lightsEnabled = false;
        for (auto* light : {roverLight.Get(), bgLight.Get()})
            if (light) light->SetEnabled(false);
    }
    enableBlinking = false;
}

void RoverPartLampSpecialPhysics::OnDestroy() { RunAll(_unsubscribe); }

// ---- extra piece ---------------------------------------------------------------------------------

void RoverPartExtraSpecialPhysics::SetupProperties() {
    RoverPhysicsElement* e = _rpe.Get();
    auto* progress = Data::CoreData::BasicUserProgress();
    if (!e || !progress) return;
    const auto owned = progress->OwnedPart(e->GetElementID());
    // The piece is active when the two flags agree: one marked false disappears once the owned
    // part has its extra. If the player has no record of the part, the object stays as it is.
    if (owned) GetGameObject()->SetActive(owned->Extra == _enabledOnExtra);
}

// ---- self-ignoring colliders ---------------------------------------------------------------------

void PhysicsSelfIgnorableColliders::OnCreated() {
    _colliders.clear();
    // An empty reference or a missing hook leaves a null entry, which keeps positions in line with
    // the template list; IgnorePairs skips it.
    for (const auto& c : selfIgnorableColliders)
        _colliders.push_back(c && BuildHooks().colliderHandle ? BuildHooks().colliderHandle(c.Get()) : nullptr);
    IgnorePairs();
}

void PhysicsSelfIgnorableColliders::SetColliders(std::vector<ColliderPtr> colliders) {
    // Pairs from the previous list stay ignored, since nothing here turns their collisions back
    // on.
    _colliders = std::move(colliders);
    IgnorePairs();
}

void PhysicsSelfIgnorableColliders::IgnorePairs() {
    for (size_t i = 0; i < _colliders.size(); ++i)
        for (size_t k = 0; k < _colliders.size(); ++k) {
            // A collider is not paired with itself. The others are set in both orders, so three
            // live colliders make six calls.
            if (i == k) continue;
            auto& a = _colliders[i];
            auto& b = _colliders[k];
            if (a && b && a->Alive() && b->Alive()) a->IgnoreCollision(*b, true);
        }
}

void PhysicsSelfIgnorableColliders::InitChildrenColliders() {
    // Only the template list changes; the handles in _colliders stay until OnCreated builds them
    // again. Without the hook the list ends up empty.
    selfIgnorableColliders.clear();
    if (BuildHooks().collidersBelow)
        for (engine::Collider2D* c : BuildHooks().collidersBelow(*GetGameObject())) selfIgnorableColliders.emplace_back(c);
}

}  // namespace Zelv::Physics
