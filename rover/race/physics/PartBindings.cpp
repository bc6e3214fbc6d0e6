/*
 * Gives a wheel part the engine hinge that holds its hub, wrapped as an IHubHinge, and locks or
 * unlocks a part's main body along x. The hinge is recognised by the wheel component on its
 * connected body, so the order or names of the part's hinges do not matter.
 */
#include "rover/race/physics/PartBindings.h"

#include "engine/kernel/GameObject.h"
#include "engine/physics/Joint2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "rover/race/RoverPartWheelComponentPhysics.h"
#include "rover/race/RoverPartWheelSpecialPhysics.h"
#include "rover/race/RoverPhysicsElement.h"

namespace Zelv::Physics {

namespace {
class HubHinge final : public IHubHinge {
public:
    explicit HubHinge(engine::HingeJoint2D* j) : _j(j) {}
    bool Alive() const override { return _j && !_j->IsBroken() && !_j->IsDestroying(); }
    engine::Vector2 ConnectedAnchor() const override { return _j ? _j->ConnectedAnchor() : engine::Vector2{}; }
    void SetConnectedAnchor(engine::Vector2 anchor) override {
        if (!_j) return;
        const engine::Vector2 now = _j->ConnectedAnchor();
        // An unchanged anchor ends the call here, so repeating the same value writes nothing to
        // the joint.
        if (now.x == anchor.x && now.y == anchor.y) return;
        // Switched off before the write, so that an automatically worked out anchor does not
        // replace the given one.
        _j->SetAutoConfigureConnectedAnchor(false);
        _j->SetConnectedAnchor(anchor);
    }

private:
    engine::Ref<engine::HingeJoint2D> _j;
};
}  // namespace

void BindWheelHub(RoverPhysicsElement& e) {
    auto* wheel = e.GetGameObject()->GetComponent<RoverPartWheelSpecialPhysics>();
    if (!wheel) return;
    for (auto* h : e.GetGameObject()->GetComponentsInChildren<engine::HingeJoint2D>(true)) {
        engine::Rigidbody2D* connected = h->ConnectedBody();
        if (connected && connected->GetGameObject()->GetComponent<RoverPartWheelComponentPhysics>()) {
            wheel->_hub.HubJoint = std::make_shared<HubHinge>(h);
            return;
        }
    }
}

void FreezeElementX(RoverPhysicsElement& e, bool freeze) {
    auto* rb = e._partRigidbody2D ? e._partRigidbody2D->Object() : nullptr;
    auto* body = rb ? rb->GetComponent<engine::Rigidbody2D>() : nullptr;
    if (!body) return;
    // Freezing adds one flag to those already set; freeing clears them all, so other constraints
    // have to be set again afterwards.
    body->SetConstraints(freeze ? (body->Constraints() | engine::kFreezePositionX) : engine::kConstraintsNone);
}

}  // namespace Zelv::Physics
