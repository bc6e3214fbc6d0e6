#pragma once
// Turns the construction handed over by the garage grid into the race rover: one part element per
// placed part, from the part's physics template, joined to its neighbours by fixed joints whose
// strength follows from both parts' durability, with the rover hub on the cockpit. It also places,
// holds, switches off, teleports and clears the built rover.
//
// What the physics layer does for it comes through two hooks, installed by the physics bindings
// (tests install fakes): binding a new part element to the bodies, colliders and joints of its
// template, and making a fixed joint between two bodies at a world point.
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Template.h"
#include "rover/construction/RoverDataModelElement.h"
#include "rover/race/PartPhysics.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace engine {
class Collider2D;
}

namespace Zelv::Physics {

class RoverPhysicsElement;
class RoverBlackBox;

struct FixedJointRequest {
    BodyPtr holder;                   // the body that carries the joint
    engine::GameObject* holderObject = nullptr;
    BodyPtr connected;                // the body it connects to
    engine::GameObject* connectedObject = nullptr;
    engine::Vector2 worldAnchor{0, 0};  // one world point, expressed in each body's own frame
    float breakForce = 0;
    float breakTorque = 0;
};

struct RoverBuildHooks {
    // Fills the element's bodies, colliders, joints and broken pieces from its object's physics
    // components, and routes the physics layer's contacts, triggers and joint breaks to it.
    std::function<void(RoverPhysicsElement&)> bindPart;
    std::function<JointPtr(const FixedJointRequest&)> makeFixedJoint;
    // Holds (true) the x position of the element's main body still, or frees all its constraints.
    std::function<void(RoverPhysicsElement&, bool)> freezePositionX;
    // A template collider as the part logic handles it, and every collider on an object and below.
    std::function<ColliderPtr(engine::Collider2D*)> colliderHandle;
    std::function<std::vector<engine::Collider2D*>(engine::GameObject&)> collidersBelow;
};
RoverBuildHooks& BuildHooks();

class RoverBuilder : public engine::Component {
public:
    using Record = Data::DataItem::RoverDataModelElement;
    static constexpr float DEFAULT_CONNECT_FORCE_COEFF = 400.0f;

    static RoverBuilder* Instance();

    engine::Ref<engine::GameObject> _roverPhysicModelContainer;  // none: the builder's own object
    // The floating damage number each part's spawner shows.
    engine::TemplateRef _damageTextPrototype{"Assets/GameData/AAResources/Fx/DamageNumber.prefab"};

    // The hand-over list of the profile (rebuilt from the saved construction when missing). False,
    // with nothing built, when the construction yields no cockpit to carry the rover hub.
    bool BuildRealRover();
    bool BuildRealRover(const std::vector<Record>& records);
    void SetSpawnPositionRealRover();
    void ClearPhysicsModel();
    void DisablePhysics();
    void EnablePhysics();
    void TurnOffElements();
    void TurnOnElements();
    void TeleportRover(engine::Vector3 position);
    void FreezElements();
    void UnFreezElements();
    std::vector<RoverPhysicsElement*> GetPhysicsElements() const;
    // The lowest point of the built rover's solid colliders; nullopt without any.
    std::optional<float> SolidBottom() const;
    RoverPhysicsElement* Cockpit() const { return _cockpitPhEl.Get(); }
    RoverBlackBox* Hub() const;
    engine::Vector3 GetCenterOfRealRover() const;

    // Break force of a joint between two parts of these durabilities.
    static float JointBreakForce(float durabilityA, float durabilityB);

protected:
    void Awake() override;
    void OnDestroy() override;

    // The rover hub added to the built cockpit and attached to it; nullptr without a cockpit.
    RoverBlackBox* AddBlackBox();
    // The record's join points with the built part each one joins (nullptr: none built by that
    // name); a join point listed twice counts once.
    std::vector<std::pair<engine::Vector3, RoverPhysicsElement*>> GetNeighbourPhysicsElements(const Record& record) const;

private:
    engine::GameObject* Container();
    void InstancePhysicsElements(const std::vector<Record>& records);
    void ConnectPhysicsElements(const std::vector<Record>& records);

    std::vector<engine::Ref<RoverPhysicsElement>> RoverPhysicsModel;
    engine::Ref<RoverPhysicsElement> _cockpitPhEl;
};

}  // namespace Zelv::Physics
