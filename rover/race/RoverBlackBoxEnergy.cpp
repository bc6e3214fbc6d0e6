// The hub's energy pool, repair points, refuelling, finish braking and cargo-bomb timers.
#include "rover/race/RaceServices.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverPartWheelSpecialPhysics.h"
#include "rover/race/RoverPhysicsElement.h"
#include "rover/race/UtilityParts.h"

#include <cmath>
#include <deque>
#include <stdexcept>
#include <unordered_map>

namespace Zelv::Physics {

using ElementStates = RoverPhysicsElement::ElementStates;

// Listens to the capacity of every live battery. The old subscriptions are cleared first, so
// calling it again after a battery has been dropped leaves one handler per remaining battery.
void RoverBlackBox::SubscribeBatteries() {
    _batteryCapacityObservable.Clear();
    engine::Ref<RoverBlackBox> self(this);
    for (auto* battery : RoverBattery()) {
        // Each subscription has its own flag, held by pointer so that copies of the handler share
        // it. Without the skip, subscribing would itself start a recount of the pool.
        auto first = std::make_shared<bool>(true);
        _batteryCapacityObservable.Add(battery->Capacity.Subscribe([self, first](const float&) {
            if (*first) {  // the current value, handed over on subscribing
                *first = false;
                return;
            }
            if (!self) return;
            const float max = self->MaxEnergy.Value();
            // MaxEnergy still holds the old sum here, so the pool keeps its filled fraction: at 60
            // of 100, a drop of the total capacity to 80 leaves 48.
            self->CheckBatteriesEnergy(max > 0 ? self->RealEnergy.Value() / max : 0.f);
        }));
    }
}

// Needs the behaviour lists already collected, and runs once per hub because MaxRepairPoints is
// added up rather than reset.
void RoverBlackBox::SetupProperties() {
    SubscribeBatteries();
    CheckBatteriesEnergy(1);
    // A checkpoint's energy replaces the full charge. It has to come after CheckBatteriesEnergy,
    // which would overwrite it.
    if (auto* cp = RaceServices().track->ActiveCheckpoint()) RealEnergy.SetValue(cp->Energy);
    engine::Ref<RoverBlackBox> self(this);
    for (auto* kit : RepairKits()) {
        RoverPhysicsElement* e = kit->RoverPhysicsElementRef.Get();
        if (!e || e->ElementState != ElementStates::Enabled) continue;
        MaxRepairPoints += kit->MaxHP;
        // A change in one kit sums all enabled kits again instead of applying a difference, so a
        // kit that is no longer enabled drops out of the total at the next change.
        _disposables.Add(kit->RemainderHP().Subscribe([self](const int&) {
            if (!self) return;
            int sum = 0;
            for (auto* k : self->RepairKits()) {
                RoverPhysicsElement* ke = k->RoverPhysicsElementRef.Get();
                if (ke && ke->ElementState == ElementStates::Enabled) sum += k->RemainderHP().Value();
            }
            self->RepairPoints.SetValue(sum);
        }));
    }
    RepairPoints.SetValue(MaxRepairPoints);
}

// Recounts the pool from the batteries' capacities and fills it to the given fraction: capacities
// 50 and 30 at 0.5 give a maximum of 80 and 40 in the pool. A battery at or below 0 leaves the
// list for good, so a later rise of its capacity would not count.
void RoverBlackBox::CheckBatteriesEnergy(float fillFraction) {
    const size_t before = _roverBattery.size();
    std::erase_if(_roverBattery, [](const engine::Ref<RoverPartBatterySpecialPhysics>& b) {
        return !b || b->Capacity.Value() <= 0;
    });
    if (_roverBattery.size() != before) SubscribeBatteries();
    float max = 0;
    for (auto* b : RoverBattery()) max += b->Capacity.Value();
    MaxEnergy.SetValue(max);
    RealEnergy.SetValue(max * fillFraction);
    // Spends nothing but runs the empty check, so losing the last battery raises the out-of-fuel
    // event in the states where spending is allowed.
    SpendEnergy(0);
}

void RoverBlackBox::SpendEnergy(float amount) {
    if (EndlessFuel) return;
    const GameModeState state = RaceServices().states->State();
    if (state != GameModeState::GAME_RUNING && state != GameModeState::WAITING_RUN) return;
    RealEnergy.SetValue(RealEnergy.Value() - amount);
    if (RealEnergy.Value() <= 0) EmptyFuelEvent();
}

void RoverBlackBox::EmptyFuelEvent() {
    auto& s = RaceServices();
    s.sounds->StopEngine(true);
    s.sounds->EnableBackgroundPitchEffect();
    s.sounds->PlayAudioEffect(Sounds::TypeSfx, Sounds::OutOfFuel);
    OnFuelEmpty.Invoke(true);
}

// Fills the pool and reverses the engine and pitch changes of EmptyFuelEvent. With no capacity
// left the maximum is 0, and it returns before telling listeners that there is fuel again.
void RoverBlackBox::Refuel(engine::GameObject* collector) {
    const GameModeState state = RaceServices().states->State();
    if (state != GameModeState::GAME_RUNING && state != GameModeState::CONTINUE_WITH_REFUEL) return;
    RealEnergy.SetValue(MaxEnergy.Value());
    if (RealEnergy.Value() <= 0) return;
    OnFuelEmpty.Invoke(false);
    StartChargingFX(collector);
    RaceServices().sounds->StartEngine();
    RaceServices().sounds->DisableBackgroundPitchEffect();
}

// Walks the joined parts breadth first from the collector's part, so each gets its smallest number
// of joints from the start: direct neighbours are played with 0.3, their neighbours with 0.6.
// Parts with no link to the start get no effect.
void RoverBlackBox::StartChargingFX(engine::GameObject* from) {
    RoverPhysicsElement* start = RoverPhysicsElement::ElementOf(from);
    if (!start) return;
    std::unordered_map<RoverPhysicsElement*, int> hops{{start, 0}};
    std::vector<RoverPhysicsElement*> order{start};
    std::deque<RoverPhysicsElement*> queue{start};
    while (!queue.empty()) {
        RoverPhysicsElement* e = queue.front();
        queue.pop_front();
        for (const auto& near : e->NearElements) {
            RoverPhysicsElement* n = near.element.Get();
            // The hop map doubles as the visited set, which ends the walk when parts are joined in
            // a ring.
            if (!n || hops.count(n)) continue;
            hops[n] = hops[e] + 1;
            order.push_back(n);
            queue.push_back(n);
        }
    }
    for (RoverPhysicsElement* e : order) e->PlayChargingFX(float(hops[e]) * 0.3f);
}

// Splits the repair over the kits in proportion to what each has left, rounded down, then hands
// out the rounding rest. With 30 and 10 points left and 15 needed, the shares are 11 and 3, and
// the first kit adds the missing 1.
void RoverBlackBox::Repair(RoverPhysicsElement* part) {
    const auto kits = RepairKits();
    if (kits.empty() || !part) return;
    int pool = 0;
    for (auto* k : kits) pool += k->RemainderHP().Value();
    // Capped by the pool, so no share exceeds what its kit holds. An empty pool makes this 0 or
    // less and returns before the division by the pool.
    const int need = std::min(part->MaxHealth() - part->Health().Value(), pool);
    if (need <= 0 || pool <= 0) return;
    int shares = 0;
    for (auto* k : kits) {
        const int share = static_cast<int>(std::floor(float(k->RemainderHP().Value()) / float(pool) * float(need)));
        shares += share;
        if (share > 0) k->Repair(part, share);
    }
    int left = need - shares;
    for (auto* k : kits) {
        const int amount = std::min(k->RemainderHP().Value(), left);
        if (amount <= 0) break;
        k->Repair(part, amount);
        left -= amount;
    }
}

void RoverBlackBox::RepairAllEvenly() {
    const auto kits = RepairKits();
    if (kits.empty()) return;
    struct Damaged {
        RoverPhysicsElement* part;
        int missing;
    };
    std::vector<Damaged> damaged;
    int total = 0;
    for (RoverPhysicsElement* p : Packages()) {
        const int m = p->MaxHealth() - p->Health().Value();
        if (m <= 0) continue;
        damaged.push_back({p, m});
        total += m;
    }
    if (total <= 0) return;
    // Each kit, in turn, spreads what it can give over the packages in proportion to what each
    // was missing at the start (floor shares), then gives any rest to the packages in order.
    for (auto* kit : kits) {
        // With 10 to give and packages missing 30 and 10, the floor shares are 7 and 2, and the
        // last point goes to the first package that still needs it.
        const int give = std::min(kit->RemainderHP().Value(), total);
        if (give <= 0) continue;
        int given = 0;
        for (const Damaged& d : damaged) {
            // Read afresh because earlier kits may have healed this package, while the proportions
            // keep using the starting values.
            const int still = d.part->MaxHealth() - d.part->Health().Value();
            const int share = std::min(still, static_cast<int>(std::floor(double(give) * double(d.missing) / double(total))));
            if (share <= 0) continue;
            const int before = kit->RemainderHP().Value();
            kit->Repair(d.part, share);
            // Counts what the kit really lost, not the share asked for, so the rest below is
            // worked out from points actually spent.
            given += before - kit->RemainderHP().Value();
        }
        for (const Damaged& d : damaged) {
            const int rest = std::min(give - given, d.part->MaxHealth() - d.part->Health().Value());
            if (rest <= 0) continue;
            const int before = kit->RemainderHP().Value();
            kit->Repair(d.part, rest);
            given += before - kit->RemainderHP().Value();
        }
    }
}

// Setting the current mode again does nothing, so braking is not started twice. Going back to None
// stops the rover dead through ResetPhysics.
void RoverBlackBox::SetAutopilotMode(RoverAutopilotMode mode) {
    if (mode != RoverAutopilotMode::None && mode != RoverAutopilotMode::OnFinishBraking)
        throw std::out_of_range("mode");
    if (mode == CurrentAutopilotMode) return;
    if (mode == RoverAutopilotMode::OnFinishBraking) {
        for (auto* w : Wheels()) w->StartAutoBraking(10);
        // IFinishBrakingPart is not an engine component, so every component of each part is tested
        // by cast.
        for (RoverPhysicsElement* e : GetRoverPhysicsModel())
            for (auto* c : e->GetGameObject()->GetComponents<engine::Component>())
                if (auto* p = dynamic_cast<IFinishBrakingPart*>(c)) p->StartAutoBraking(1);
        CurrentAutopilotMode = RoverAutopilotMode::OnFinishBraking;
    } else {
        ResetPhysics();
        CurrentAutopilotMode = RoverAutopilotMode::None;
    }
}

// Takes away all motion but leaves positions and the simulation state as they are.
void RoverBlackBox::ResetPhysics() {
    for (RoverPhysicsElement* e : GetRoverPhysicsModel())
        for (const BodyPtr& b : e->AllBodies()) {
            b->SetAngularVelocity(0);
            b->SetVelocity({0, 0});
        }
}

// Without live bombs the list is empty and nothing happens.
void RoverBlackBox::StartBombTimerIfExists() {
    for (auto* b : CargoBombs()) b->StartTimer();
}

void RoverBlackBox::StopBombTimerIfExists() {
    for (auto* b : CargoBombs()) b->StopTimer();
}

}  // namespace Zelv::Physics
