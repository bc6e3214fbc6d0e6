/*
 * Turns the records of a construction into a live, jointed rover, and later moves, freezes, hides
 * or removes it as a whole. A build clears the old rover, creates the parts under the container,
 * puts the hub on the cockpit, initializes the parts, joins neighbours and then lets the hub set
 * up its values and the parts. RoverPhysicsModel and the cockpit reference are the shared state:
 * creating parts fills them, clearing empties them, and the other methods read the model through
 * GetPhysicsElements. Part binding, joint making and x freezing go through BuildHooks and are
 * skipped when a hook is not set.
 */
#include "rover/race/RoverBuilder.h"

#include "data/catalogue/RoverPartsManager.h"
#include "engine/base/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/kernel/Template.h"
#include "data/profile/UserProfile.h"
#include "rover/construction/ConstructorServices.h"
#include "rover/construction/RoverConstructor.h"
#include "rover/construction/RoverModelElement.h"
#include "rover/race/PartLooks.h"
#include "rover/race/RaceServices.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverPhysicsElement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zelv::Physics {

namespace {
engine::Ref<RoverBuilder> g_builder;

// Turns a vector about z, counterclockwise for positive degrees: (1, 0) by 90 becomes (0, 1). The
// factor is pi / 180, and z is kept.
engine::Vector3 Rotated(engine::Vector3 v, float degrees) {
    const float r = degrees * 0.017453292f;
    const float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}
}  // namespace

RoverBuildHooks& BuildHooks() {
    static RoverBuildHooks hooks;
    return hooks;
}

// Searches the scene when no builder is registered, so it also works before Awake has run.
RoverBuilder* RoverBuilder::Instance() {
    if (!g_builder) g_builder = engine::FindObjectOfType<RoverBuilder>();
    return g_builder.Get();
}

// The first builder registered stays; a later one does not replace it, and OnDestroy clears the
// reference just for the registered one.
void RoverBuilder::Awake() {
    if (!g_builder) g_builder = this;
}

void RoverBuilder::OnDestroy() {
    if (g_builder.Get() == this) g_builder.Reset();
}

engine::GameObject* RoverBuilder::Container() {
    return _roverPhysicModelContainer ? _roverPhysicModelContainer.Get() : GetGameObject();
}

// The mean of both durabilities times the coefficient: 10 and 30 give 20 times it. For an
// indestructible rover the huge factor puts the limit out of practical reach.
float RoverBuilder::JointBreakForce(float a, float b) {
    const float k = RoverPhysicsElement::IsIndestructible ? 9999999.f : 1.f;
    return k * ((a + b) * 0.5f * DEFAULT_CONNECT_FORCE_COEFF);
}

// The hub sits on the cockpit's own object, so there is none before a build or once the cockpit is
// gone.
RoverBlackBox* RoverBuilder::Hub() const {
    RoverPhysicsElement* c = _cockpitPhEl.Get();
    return c ? c->GetGameObject()->GetComponent<RoverBlackBox>() : nullptr;
}

// If the profile holds no rover, the construction grid is asked to recover first, and the profile
// is then read again. If there is still none, the empty list fails for want of a cockpit.
bool RoverBuilder::BuildRealRover() {
    auto& profile = Construction::BasicUserProfile();
    if (!profile.RoverDataModel.Value())
        if (auto* grid = Zelv::RoverConstructor::Instance()) grid->RecoveryConnectionPoints();
    auto model = profile.RoverDataModel.Value();
    return BuildRealRover(model ? *model : std::vector<Record>{});
}

// The order matters: joints need all parts to exist, and SetupProperties reads the behaviour lists
// that CollectPhysicsModels gathers. On failure the previous rover is gone too, since creating the
// parts clears it first.
bool RoverBuilder::BuildRealRover(const std::vector<Record>& records) {
    InstancePhysicsElements(records);
    RoverPhysicsElement* cockpit = _cockpitPhEl.Get();
    if (!cockpit) {
        // Parts without a hub would lie on the track with nothing to drive them.
        engine::log::Error("RoverBuilder.BuildRealRover: the construction has no cockpit that can be built");
        ClearPhysicsModel();
        return false;
    }
    RoverBlackBox* hub = AddBlackBox();
    const auto model = GetPhysicsElements();
    hub->CollectPhysicsModels(model);
    for (RoverPhysicsElement* e : model) e->Initialize();
    ConnectPhysicsElements(records);
    hub->SetupProperties();
    hub->InitPhysicElements();
    return true;
}

RoverBlackBox* RoverBuilder::AddBlackBox() {
    RoverPhysicsElement* cockpit = _cockpitPhEl.Get();
    if (!cockpit) return nullptr;
    auto* hub = cockpit->GetGameObject()->AddComponent<RoverBlackBox>();
    hub->AttachToCockpit(cockpit);
    return hub;
}

// Pairs the record's neighbour names and join points by index, up to the shorter list. A name with
// no live part, such as one left out at a checkpoint, still yields a pair with null, which the
// caller must skip.
std::vector<std::pair<engine::Vector3, RoverPhysicsElement*>> RoverBuilder::GetNeighbourPhysicsElements(const Record& record) const {
    const auto model = GetPhysicsElements();
    std::vector<std::pair<engine::Vector3, RoverPhysicsElement*>> out;
    const auto& names = record.NearElementsNames();
    const auto& points = record.NearElementsJointPoints();
    for (size_t i = 0; i < names.size() && i < points.size(); ++i) {
        const engine::Vector3 p = points[i];
        bool repeated = false;
        for (const auto& [seen, _] : out) repeated = repeated || (seen.x == p.x && seen.y == p.y && seen.z == p.z);
        if (repeated) continue;  // a join point counts once
        RoverPhysicsElement* found = nullptr;
        for (RoverPhysicsElement* e : model)
            if (e->Name() == names[i]) {
                found = e;
                break;
            }
        out.emplace_back(p, found);
    }
    return out;
}

// A record with an unknown id or no physics template is logged and skipped; the build fails later
// just when no cockpit results.
void RoverBuilder::InstancePhysicsElements(const std::vector<Record>& records) {
    ClearPhysicsModel();
    const CheckpointSaveData* checkpoint = RaceServices().track->ActiveCheckpoint();
    engine::GameObject* container = Container();
    auto& parts = Data::RoverPartsManager::Instance();
    for (const Record& r : records) {
        // When resuming from a checkpoint, a part without a saved health entry is not created.
        if (checkpoint && !checkpoint->PartsHealth.count(r.ElementName)) continue;
        auto item = parts.GetPartByID(r.ElementID);
        if (!item) {
            engine::log::Error("RoverConstructor.CanGetRoverPartPE: PartDataItem by id " + r.ElementID + " is null");
            continue;
        }
        const engine::Template* physics = item->RoverPartPhysicsEl.empty() ? nullptr : engine::Templates::Load(item->RoverPartPhysicsEl);
        if (!physics) {
            engine::log::Error("RoverConstructor.CanGetRoverPartPE: rover part: " + r.ElementID + " not have a physic element");
            continue;
        }
        engine::Vector3 center{0, 0, 0};
        if (!item->RoverPartModelEl.empty())
            if (const engine::Template* model = engine::Templates::Load(item->RoverPartModelEl))
                if (auto* me = model->Root()->GetComponent<Data::DataItem::RoverModelElement>()) center = me->CenterOfElement;
        // The model's centre is flipped, then rotated, then added to the grid position. An
        // unflipped centre of (1, 0) at 90 degrees and position (3, 2) lands at (3, 3). The
        // record's own z is ignored.
        const engine::Vector3 local = engine::Vector3{r.Position.x, r.Position.y, 0} + Rotated(Data::DataItem::Flipped(center, r.Flip), float(r.Rotation));
        const engine::Vector3 world = container->GetTransform()->TransformPoint(local);
        engine::GameObject* go = engine::Instantiate(physics, world, engine::Quaternion::Euler(0, 0, float(r.Rotation)), container);
        if (!go) continue;
        Data::DataItem::ApplyFlip(*go->GetTransform(), r.Flip);
        // Joining finds a part's record and its neighbours by this name, so names must be unique
        // within a construction; of two equal ones the first is taken.
        go->SetName(r.ElementName);
        auto* e = go->GetComponent<RoverPhysicsElement>();
        if (!e) {
            engine::log::Error("RoverConstructor.CanGetRoverPartPE: rover part: " + r.ElementID + " not have a physic element");
            // Without this the unusable object would stay under the container.
            engine::Destroy(go);
            continue;
        }
        e->PartDataItem = item;
        PartDamageSpawnerFX* spawner = item->PartCategory == Data::RoverPartCategories::Wheel
                                           ? static_cast<PartDamageSpawnerFX*>(go->AddComponent<WheelPartDamageSpawnerFX>())
                                           : go->AddComponent<DefaultPartDamageSpawnerFX>();
        spawner->Prototype = _damageTextPrototype;
        // Runs after the catalogue item and the damage spawner are in place, so the hook can use
        // both.
        if (BuildHooks().bindPart) BuildHooks().bindPart(*e);
        RoverPhysicsModel.emplace_back(e);
        if (Data::RoverPartsManager::IsCockpit(*item)) _cockpitPhEl = e;
    }
}

// Makes a joint from each part to each neighbour its record lists, so two parts that list each
// other get one joint from either side. The resulting NearElements are also the links that the
// hub's charging effect follows.
void RoverBuilder::ConnectPhysicsElements(const std::vector<Record>& records) {
    for (RoverPhysicsElement* e : GetPhysicsElements()) {
        const Record* record = nullptr;
        for (const Record& r : records)
            if (r.ElementName == e->Name()) {
                record = &r;
                break;
            }
        e->NearElements.clear();
        if (!record) continue;
        for (const auto& [p, n] : GetNeighbourPhysicsElements(*record)) {
            if (!n || n == e) continue;
            FixedJointRequest request;
            const engine::Vector3 np = n->GetTransform()->Position();
            // A part with separate joint bodies holds the joint on the one nearest the neighbour,
            // anchored at its pivot. Otherwise its main body holds it, anchored at the recorded
            // join point turned from local to world space.
            RoverPhysicsElementAdditionalJoint* mine = e->SeparateJointBodies() ? e->NearestSeparateJoint({np.x, np.y}) : nullptr;
            if (mine) {
                request.holder = mine->rb2d;
                request.holderObject = mine->GetGameObject();
                request.worldAnchor = mine->jointPivot;
            } else {
                request.holder = e->_partRigidbody2D;
                request.holderObject = e->GetGameObject();
                const engine::Vector3 w = e->GetTransform()->TransformPoint(p);
                request.worldAnchor = {w.x, w.y};
            }
            // The neighbour's body is picked by its distance to the anchor, so the anchor must be
            // settled first.
            RoverPhysicsElementAdditionalJoint* theirs = n->SeparateJointBodies() ? n->NearestSeparateJoint(request.worldAnchor) : nullptr;
            request.connected = theirs ? theirs->rb2d : n->_partRigidbody2D;
            request.connectedObject = theirs ? theirs->GetGameObject() : n->GetGameObject();
            request.breakForce = JointBreakForce(e->Durability(), n->Durability());
            // The largest float as torque limit leaves the breaking to force in practice.
            request.breakTorque = std::numeric_limits<float>::max();
            JointPtr joint = BuildHooks().makeFixedJoint ? BuildHooks().makeFixedJoint(request) : nullptr;
            // With no joint made, the pair is not recorded as neighbours either.
            if (!joint) continue;
            if (mine) mine->assignedJoint2D = joint;
            e->NearElements.push_back({joint, n});
        }
    }
}

void RoverBuilder::SetSpawnPositionRealRover() {
    if (auto* grid = Zelv::RoverConstructor::Instance())
        Container()->GetTransform()->SetPosition(grid->RoverConstructorContainerPosition());
}

// Leaves out parts destroyed since the build and returns a new list, so changes to the model do
// not disturb a caller's loop.
std::vector<RoverPhysicsElement*> RoverBuilder::GetPhysicsElements() const {
    std::vector<RoverPhysicsElement*> out;
    for (const auto& r : RoverPhysicsModel)
        if (RoverPhysicsElement* e = r.Get()) out.push_back(e);
    return out;
}

// The lowest edge of the colliders that are not triggers. Empty when there is no such collider,
// which callers must tell apart from a height of 0.
std::optional<float> RoverBuilder::SolidBottom() const {
    std::optional<float> bottom;
    for (auto* e : GetPhysicsElements())
        for (auto* c : e->GetGameObject()->GetComponentsInChildren<engine::Collider2D>())
            if (!c->IsTrigger()) bottom = std::min(bottom.value_or(c->Bounds().Min().y), c->Bounds().Min().y);
    return bottom;
}

// Speeds are zeroed as well, so the rover does not resume its old motion when EnablePhysics brings
// it back.
void RoverBuilder::DisablePhysics() {
    for (RoverPhysicsElement* e : GetPhysicsElements())
        for (const BodyPtr& b : e->AllBodies()) {
            b->SetKinematic(true);
            b->SetVelocity({0, 0});
            b->SetAngularVelocity(0);
            b->SetSimulated(false);
        }
}

// The broken part's body is recognised by its object, so its separate joint bodies on other
// objects do return to the simulation.
void RoverBuilder::EnablePhysics() {
    for (RoverPhysicsElement* e : GetPhysicsElements())
        for (const BodyPtr& b : e->AllBodies()) {
            b->SetKinematic(false);
            // A broken part's own body left the simulation when it broke and stays out of it.
            if (e->ElementState == RoverPhysicsElement::ElementStates::Broken && e->_partRigidbody2D && b->Object() == e->_partRigidbody2D->Object())
                continue;
            b->SetSimulated(true);
        }
}

// Any replay is stopped before the parts it may be moving go inactive. The parts stay in the model
// for TurnOnElements.
void RoverBuilder::TurnOffElements() {
    if (RaceServices().stopReplayPlayer) RaceServices().stopReplayPlayer();
    for (RoverPhysicsElement* e : GetPhysicsElements()) e->GetGameObject()->SetActive(false);
}

void RoverBuilder::TurnOnElements() {
    for (RoverPhysicsElement* e : GetPhysicsElements()) e->GetGameObject()->SetActive(true);
}

// The container is moved with its parts out of the simulation, and the rover arrives at rest. The
// position is the container's, not the cockpit's.
void RoverBuilder::TeleportRover(engine::Vector3 position) {
    DisablePhysics();
    Container()->GetTransform()->SetPosition(position);
    EnablePhysics();
}

void RoverBuilder::FreezElements() {
    if (!BuildHooks().freezePositionX) return;
    for (RoverPhysicsElement* e : GetPhysicsElements()) BuildHooks().freezePositionX(*e, true);
}

void RoverBuilder::UnFreezElements() {
    if (!BuildHooks().freezePositionX) return;
    for (RoverPhysicsElement* e : GetPhysicsElements()) BuildHooks().freezePositionX(*e, false);
}

// The plain mean of the parts' positions in the container's space, not weighted by mass: x of 2
// and 6 give 4. The early return avoids dividing by zero.
engine::Vector3 RoverBuilder::GetCenterOfRealRover() const {
    const auto model = GetPhysicsElements();
    if (model.empty()) return {0, 0, 0};
    engine::Vector3 sum{0, 0, 0};
    for (RoverPhysicsElement* e : model) sum = sum + e->GetTransform()->LocalPosition();
    return sum / float(model.size());
}

void RoverBuilder::ClearPhysicsModel() {
    DisablePhysics();
    engine::GameObject* container = Container();
    // Resets a separate container's pose, from which the next build places its parts. When the
    // builder's own object serves as container, it is not moved.
    if (container != GetGameObject()) {
        container->GetTransform()->SetLocalRotation(engine::Quaternion::Identity());
        container->GetTransform()->SetLocalPosition({8, 4.5f, 0});
    }
    // Loops over a copy, since destroying a child can change the list. Everything under the
    // container goes, not just the parts in the model.
    for (engine::GameObject* child : std::vector<engine::GameObject*>(container->Children())) engine::Destroy(child);
    RoverPhysicsModel.clear();
    _cockpitPhEl.Reset();
}

}  // namespace Zelv::Physics
