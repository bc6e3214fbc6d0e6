#pragma once
// Subscribing a behaviour to its element's break and cut-off events, for the behaviour's lifetime.
#include "engine/kernel/GameObject.h"
#include "rover/race/RoverPhysicsElement.h"

#include <functional>

namespace Zelv::Physics {

// Calls fn on self when the element breaks and when it is cut off (the two events may name
// different handlers); returns the unsubscriber. A destroyed self or element is skipped.
template <typename Self>
std::function<void()> SubscribePartLoss(RoverPhysicsElement* e, Self* self, void (Self::*onBroken)(), void (Self::*onDisabled)()) {
    if (!e) return [] {};
    engine::Ref<Self> ref(self);
    auto broken = e->PartWasBroken.Add([ref, onBroken](RoverPhysicsElement*) {
        if (ref) (ref.Get()->*onBroken)();
    });
    auto disabled = e->PartWasDisabled.Add([ref, onDisabled](RoverPhysicsElement*) {
        if (ref) (ref.Get()->*onDisabled)();
    });
    return [el = engine::Ref<RoverPhysicsElement>(e), broken, disabled] {
        if (auto* x = el.Get()) {
            x->PartWasBroken.Remove(broken);
            x->PartWasDisabled.Remove(disabled);
        }
    };
}

template <typename Self>
std::function<void()> SubscribePartLoss(RoverPhysicsElement* e, Self* self, void (Self::*onLoss)()) {
    return SubscribePartLoss(e, self, onLoss, onLoss);
}

}  // namespace Zelv::Physics
