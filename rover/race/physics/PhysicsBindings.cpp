/*
 * Wraps the engine's bodies, colliders and joints in small handles that the rover's race code
 * works through, and passes collisions, triggers and joint breaks back to that code.
 * InstallPhysicsBindings puts the functions into the build hooks, so it has to run before parts
 * are built through them. BindPartToPhysics then walks a part's objects, puts a relay on each body
 * and stores handles in the part and its behaviours. Joint handles are shared through one table,
 * so the handle a part keeps and the one reported when that joint breaks are the same object.
 */
#include "rover/race/physics/PhysicsBindings.h"

#include "engine/kernel/Template.h"
#include "rover/construction/RoverModelElement.h"
#include "rover/race/physics/PartBindings.h"

#include "core/toolkit/Presets.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Joint2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "rover/construction/TrackPoints.h"
#include "rover/race/Cockpits.h"
#include "rover/race/GyroParts.h"
#include "rover/race/Turbines.h"
#include "rover/race/WheelVariants.h"
#include "rover/race/PilotController.h"
#include "rover/race/RoverBuilder.h"
#include "rover/race/RoverPartWheelSpecialPhysics.h"
#include "rover/race/RoverPhysicsElement.h"

#include <unordered_map>

namespace Zelv::Physics {

using engine::Collider2D;
using engine::Joint2D;
using engine::Rigidbody2D;
using engine::Vector2;

namespace {

// A body behind the IPartBody interface. Each call tests the reference first: once the body is
// gone, writes do nothing and reads give zero, false or null, apart from friction.
class RbHandle final : public IPartBody {
public:
    explicit RbHandle(Rigidbody2D* b) : _b(b) {}
    bool Alive() const override { return static_cast<bool>(_b); }
    engine::GameObject* Object() const override { return _b ? _b->GetGameObject() : nullptr; }
    float Mass() const override { return _b ? _b->Mass() : 0.f; }
    void SetMass(float m) override {
        // A mass of zero or less is ignored and the body keeps the one it has.
        if (_b && m > 0) _b->SetMass(m);
    }
    bool Simulated() const override { return _b && _b->Simulated(); }
    void SetSimulated(bool s) override {
        if (_b) _b->SetSimulated(s);
    }
    bool Kinematic() const override { return _b && _b->IsKinematic(); }
    void SetKinematic(bool k) override {
        // Leaving the kinematic state makes the body dynamic, whatever type it had before it
        // became kinematic.
        if (_b) _b->SetBodyType(k ? engine::RigidbodyType2D::Kinematic : engine::RigidbodyType2D::Dynamic);
    }
    Vector2 Position() const override { return _b ? _b->Position() : Vector2{}; }
    Vector2 Velocity() const override { return _b ? _b->Velocity() : Vector2{}; }
    void SetVelocity(Vector2 v) override {
        if (_b) _b->SetVelocity(v);
    }
    float AngularVelocity() const override { return _b ? _b->AngularVelocity() : 0.f; }
    void SetAngularVelocity(float w) override {
        if (_b) _b->SetAngularVelocity(w);
    }
    void AddTorque(float t) override {
        if (_b) _b->AddTorque(t);
    }
    void AddImpulse(Vector2 i) override {
        // In impulse mode the velocity changes at once by impulse over mass, whatever the length
        // of the step: 10 on a body of mass 5 adds 2.
        if (_b) _b->AddForce(i, engine::ForceMode2D::Impulse);
    }
    void AddAngularImpulse(float i) override {
        if (_b) _b->AddTorque(i, engine::ForceMode2D::Impulse);
    }
    void AddForceAtPosition(Vector2 f, Vector2 p) override {
        if (_b) _b->AddForceAtPosition(f, p);
    }
    void SetFreezeRotation(bool f) override {
        if (_b) _b->SetFreezeRotation(f);
    }
    void SetNeverSleep() override {
        if (_b) _b->SetSleepMode(engine::RigidbodySleepMode2D::NeverSleep);
    }
    void SetFriction(float f) override {
        // The body gets another material instead of a change to its current one, so bodies that
        // share the old material keep their friction.
        if (_b) _b->SetSharedMaterial(engine::PhysicsMaterial2D::Create("WheelGrip", f));
    }
    // 0.4 is the answer both for a lost body and for one without a shared material, so callers
    // cannot tell these cases from a real 0.4.
    float Friction() const override { return _b && _b->SharedMaterial() ? _b->SharedMaterial()->friction : 0.4f; }
    float Rotation() const override { return _b ? _b->Rotation() : 0.f; }
    void MoveRotation(float d) override {
        if (_b) _b->MoveRotation(d);
    }

private:
    engine::Ref<Rigidbody2D> _b;
};

// A collider behind the IPartCollider interface, with the same rule as the body handle: a lost
// collider turns calls into no-ops and reads into null or 0.
class ColHandle final : public IPartCollider {
public:
    explicit ColHandle(Collider2D* c) : _c(c) {}
    bool Alive() const override { return static_cast<bool>(_c); }
    engine::GameObject* Object() const override { return _c ? _c->GetGameObject() : nullptr; }
    void SetEnabled(bool e) override {
        if (_c) _c->SetEnabled(e);
    }
    void IgnoreCollision(IPartCollider& other, bool ignore) override {
        // The engine needs both real colliders, and only another ColHandle carries one. With a
        // different implementation, or when either side is gone, the pair stays as it was.
        auto* o = dynamic_cast<ColHandle*>(&other);
        if (_c && o && o->_c) engine::Physics2D::IgnoreCollision(_c.Get(), o->_c.Get(), ignore);
    }
    // Works for circles only and gives 0 for other shapes. The local radius is multiplied by the
    // larger world scale of the two axes: radius 0.5 at scale (2, -3) gives 0.5 × 3 = 1.5. The
    // absolute values keep a mirrored part's radius positive.
    float Radius() const override {
        auto* circle = dynamic_cast<engine::CircleCollider2D*>(_c.Get());
        if (!circle) return 0;
        const engine::Vector3 s = circle->GetTransform()->LossyScale();
        return circle->Radius() * std::max(std::fabs(s.x), std::fabs(s.y));
    }
    Collider2D* Get() const { return _c.Get(); }

private:
    engine::Ref<Collider2D> _c;
};

// A joint of any kind behind the IPartJoint interface. Create it through JointHandle, not
// directly, or the same joint ends up with two handles that do not compare equal.
class JtHandle final : public IPartJoint {
public:
    explicit JtHandle(Joint2D* j) : _j(j) {}
    // A joint already marked for destruction counts as dead here, even while its object can still
    // be read.
    bool Alive() const override { return _j && !_j->IsBroken() && !_j->IsDestroying(); }
    engine::GameObject* HolderObject() const override { return _j ? _j->GetGameObject() : nullptr; }
    engine::GameObject* ConnectedObject() const override {
        return _j && _j->ConnectedBody() ? _j->ConnectedBody()->GetGameObject() : nullptr;
    }
    float BreakForce() const override { return _j ? _j->BreakForce() : 0.f; }
    void SetBreakForce(float f) override {
        if (_j) _j->SetBreakForce(f);
    }
    void SetBreakTorque(float t) override {
        if (_j) _j->SetBreakTorque(t);
    }
    void SetEnabled(bool e) override {
        if (_j) _j->SetEnabled(e);
    }
    void Destroy() override {
        // A joint already being destroyed is left alone, so Destroy may be called more than once.
        if (_j && !_j->IsDestroying()) engine::Destroy(_j.Get());
    }
    float ConnectedMass() const override { return _j && _j->ConnectedBody() ? _j->ConnectedBody()->Mass() : 0.f; }

private:
    engine::Ref<Joint2D> _j;
};

// The wheel joint is both spring and slider. Which way it compresses depends on the side its
// connected body bears on: a tyre is pushed up its axis by the ground (compression is positive
// along the joint's axis), the top of a damper is pushed down it by its load (negative).
class WheelSpring final : public IWheelSuspension {
public:
    enum class Load { FromConnectedBody, OntoConnectedBody };
    // The sign brings both cases to one convention in which compression reads negative. A tyre
    // pushed 0.1 up the axis gives -1 × 0.1 = -0.1, and a damper pushed down to -0.1 gives 1 ×
    // -0.1 = -0.1.
    WheelSpring(engine::WheelJoint2D* j, Load load) : _j(j), _sign(load == Load::FromConnectedBody ? -1.f : 1.f) {}
    bool Alive() const override { return static_cast<bool>(_j); }
    void SetLimits(float lower, float upper) override {
        if (!_j) return;
        _j->SetLimits(engine::JointTranslationLimits2D{_sign * lower, _sign * upper});
        _j->SetUseLimits(true);
    }
    float Translation() const override { return _j ? _sign * _j->JointTranslation() : 0.f; }
    void SetSpring(float frequency, float damping, float angle) override {
        if (!_j) return;
        engine::JointSuspension2D s = _j->Suspension();
        // The suspension is written back only when one of the three values differs, so callers can
        // pass the current spring values every step without touching the joint.
        if (s.frequency == frequency && s.dampingRatio == damping && s.angle == angle) return;
        s.frequency = frequency;
        s.dampingRatio = damping;
        s.angle = angle;
        _j->SetSuspension(s);
    }

private:
    engine::Ref<engine::WheelJoint2D> _j;
    float _sign;
};

// The big wheel's swing arm. Limits and angle pass through unchanged, without the sign handling of
// WheelSpring, and setting limits also switches them on.
class HingeArm final : public ISwingArm {
public:
    explicit HingeArm(engine::HingeJoint2D* j) : _j(j) {}
    bool Alive() const override { return _j && !_j->IsBroken(); }
    void SetLimits(float lower, float upper) override {
        if (!_j) return;
        _j->SetLimits({lower, upper});
        _j->SetUseLimits(true);
    }
    float Angle() const override { return _j ? _j->JointAngle() : 0.f; }

private:
    engine::Ref<engine::HingeJoint2D> _j;
};

// The spring that pulls on the big wheel's arm. Frequency and damping are compared and written
// separately, so a change of one leaves the other untouched.
class ArmSpring final : public ISpringPull {
public:
    explicit ArmSpring(engine::SpringJoint2D* j) : _j(j) {}
    bool Alive() const override { return _j && !_j->IsBroken(); }
    void SetSpring(float frequency, float damping) override {
        if (!_j) return;
        if (_j->Frequency() != frequency) _j->SetFrequency(frequency);
        if (_j->DampingRatio() != damping) _j->SetDampingRatio(damping);
    }

private:
    engine::Ref<engine::SpringJoint2D> _j;
};

// The motor side of a hinge. Despite its name it wraps every hinge of the pilot's ragdoll, not
// just the one used as the rudder.
class Rudder final : public IHingeMotor {
public:
    explicit Rudder(engine::HingeJoint2D* j) : _j(j) {}
    bool Alive() const override { return static_cast<bool>(_j); }
    bool MotorOn() const override { return _j && _j->UseMotor(); }
    void SetMotorOn(bool on) override {
        if (_j && _j->UseMotor() != on) _j->SetUseMotor(on);
    }
    void SetMotorSpeed(float speed) override {
        if (!_j) return;
        // The whole motor is read first and only its speed is replaced, so its other settings,
        // such as the torque limit, survive the write.
        engine::JointMotor2D m = _j->Motor();
        if (m.motorSpeed == speed) return;
        m.motorSpeed = speed;
        _j->SetMotor(m);
    }

private:
    engine::Ref<engine::HingeJoint2D> _j;
};

// Maps each engine joint to its handle. The entries are weak: the parts that store a handle keep
// it alive, and the table alone does not.
std::unordered_map<const Joint2D*, std::weak_ptr<IPartJoint>>& JointTable() {
    static std::unordered_map<const Joint2D*, std::weak_ptr<IPartJoint>> table;
    return table;
}

// Sends the physics layer's notifications of one body's object to the rover parts on it.
class RaceContactRelay : public engine::Component {
public:
    engine::Ref<RoverPhysicsElement> element;  // none for the pilot's bodies
    // What else on the object listens, found once when the part is bound.
    engine::Ref<RoverPartWheelComponentPhysics> wheel;
    engine::Ref<PilotCollisionHelper> pilotPart;
    engine::Ref<RoverPartAcidCockpitSpecialPhysics> acidRoof;
    engine::Ref<RoverPartIceCockpitSpecialPhysics> iceRoof;

    // Looks up the listeners on this object; those it lacks stay null and are skipped by the
    // callbacks. Call it again when a listening component is added later, since the callbacks use
    // only what was found here.
    void FindListeners() {
        wheel = GetComponent<RoverPartWheelComponentPhysics>();
        pilotPart = GetComponent<PilotCollisionHelper>();
        acidRoof = GetComponent<RoverPartAcidCockpitSpecialPhysics>();
        iceRoof = GetComponent<RoverPartIceCockpitSpecialPhysics>();
    }

    void OnCollisionEnter2D(const engine::Collision2D& c) override { Collision(c, engine::ContactPhase::Enter); }
    void OnCollisionStay2D(const engine::Collision2D& c) override { Collision(c, engine::ContactPhase::Stay); }
    void OnCollisionExit2D(const engine::Collision2D& c) override { Collision(c, engine::ContactPhase::Exit); }
    void OnTriggerEnter2D(Collider2D* other) override {
        if (!other) return;
        if (auto* e = element.Get()) e->OnPartTriggerEnter(other->GetGameObject());
        // The wheel also gets the surface's material on entering; on leaving, the object alone is
        // passed. The pilot is told about entering only.
        if (auto* w = wheel.Get()) w->OnSurfaceTriggerEnter(other->GetGameObject(), other->Material());
        if (auto* p = pilotPart.Get()) p->OnPilotTriggerEnter(other->GetGameObject());
    }
    void OnTriggerExit2D(Collider2D* other) override {
        if (!other) return;
        if (auto* e = element.Get()) e->OnPartTriggerExit(other->GetGameObject());
        if (auto* w = wheel.Get()) w->OnSurfaceTriggerExit(other->GetGameObject());
    }
    void OnJointBreak2D(Joint2D* joint) override {
        // The lookup returns the handle the part stored when it was bound, so listeners can find
        // the broken joint by comparing pointers. The ice roof hears of it before the part does.
        const JointPtr handle = JointHandle(joint);
        if (auto* ice = iceRoof.Get()) ice->OnCockpitJointBreak(handle);
        if (auto* e = element.Get()) e->OnPartJointBreak(handle);
    }

private:
    void Collision(const engine::Collision2D& c, engine::ContactPhase phase) {
        engine::GameObject* other = c.GetGameObject();
        const int layer = other ? other->Layer() : 0;
        // Stays empty when the collision carries no contact, so that a missing point is not
        // mistaken for one at the origin. Otherwise the first contact alone supplies point and
        // normal.
        std::optional<Vector2> point;
        Vector2 normal{0, 0};
        if (c.ContactCount() > 0) {
            point = c.GetContact(0).point;
            normal = c.GetContact(0).normal;
        }
        // The part hears only of the start of a collision, while the wheel below follows all three
        // phases.
        if (phase == engine::ContactPhase::Enter)
            if (auto* e = element.Get()) e->OnPartCollisionEnter({other, layer, c.RelativeVelocity(), point, normal});
        if (auto* w = wheel.Get()) {
            if (phase == engine::ContactPhase::Exit) {
                w->OnContactEnd();
            } else {
                // Unlike the part, the wheel gets a plain point, so a collision without contacts
                // reaches it as (0, 0) with a zero normal.
                WheelContact wc{other, layer, c.GetOtherCollider() ? c.GetOtherCollider()->Material() : nullptr,
                                point.value_or(Vector2{}), normal, c.RelativeVelocity()};
                if (phase == engine::ContactPhase::Enter)
                    w->OnContactStart(wc);
                else
                    w->OnContactStay(wc);
            }
        }
        // Only the first moment of a hit on the roof's own object counts, and only with a contact
        // point, because the point is dereferenced below. If the other side has no body, the roof
        // gets a null handle and "not kinematic".
        if (auto* acid = acidRoof.Get())
            if (phase == engine::ContactPhase::Enter && point && acid->_roofCollider && acid->_roofCollider->Object() == c.GetCollider()->GetGameObject()) {
                Rigidbody2D* rb = c.GetOtherRigidbody();
                acid->ProcessRoofCollision({layer, BodyHandle(rb), rb && rb->IsKinematic(), *point, normal});
            }
        if (auto* p = pilotPart.Get()) {
            if (phase == engine::ContactPhase::Enter) p->OnPilotCollisionEnter(layer);
            if (phase == engine::ContactPhase::Stay) p->OnPilotCollisionStay(layer);
        }
    }
};

// Walks up the parents starting with the object itself, so an object counts as being under itself.
// A null object gives false.
bool Under(const engine::GameObject* o, const engine::GameObject* ancestor) {
    for (; o; o = o->Parent())
        if (o == ancestor) return true;
    return false;
}

// Joins two objects at one world point. All checks come before the joint is added, so a refused
// request returns null and leaves nothing on the holder. The body connected is the one found on
// connectedObject; the request's handles are only checked for their type.
JointPtr MakeFixedJoint(const FixedJointRequest& request) {
    auto* holder = dynamic_cast<RbHandle*>(request.holder.get());
    auto* connected = dynamic_cast<RbHandle*>(request.connected.get());
    if (!request.holderObject || !request.connectedObject || !holder || !connected) return nullptr;
    auto* connectedBody = request.connectedObject->GetComponent<Rigidbody2D>();
    if (!connectedBody) return nullptr;
    auto* joint = request.holderObject->AddComponent<engine::FixedJoint2D>();
    // The one world point in each body's own frame (the connected side included).
    const engine::Vector3 w{request.worldAnchor.x, request.worldAnchor.y, 0};
    // Both anchors describe the same world point, so the joint starts without pulling the bodies
    // together. For unrotated, unscaled objects at (2, 1) and (5, 1), the world point (3, 1)
    // becomes (1, 0) and (-2, 0).
    const engine::Vector3 a = request.holderObject->GetTransform()->InverseTransformPoint(w);
    const engine::Vector3 b = request.connectedObject->GetTransform()->InverseTransformPoint(w);
    joint->SetConnectedBody(connectedBody);
    joint->SetAnchor({a.x, a.y});
    joint->SetConnectedAnchor({b.x, b.y});
    joint->SetBreakForce(request.breakForce);
    joint->SetBreakTorque(request.breakTorque);
    return JointHandle(joint);
}

}  // namespace

// Null in gives null out, so callers can test the handle itself. Each call makes a new handle, so
// two handles of one body differ as pointers; compare their objects instead.
BodyPtr BodyHandle(Rigidbody2D* body) { return body ? std::make_shared<RbHandle>(body) : nullptr; }
ColliderPtr ColliderHandle(Collider2D* collider) { return collider ? std::make_shared<ColHandle>(collider) : nullptr; }

// Returns the live handle of a joint if somebody still holds one, otherwise makes and records a
// new one. An expired entry falls through the lookup and is overwritten.
JointPtr JointHandle(Joint2D* joint) {
    if (!joint) return nullptr;
    auto& table = JointTable();
    if (auto it = table.find(joint); it != table.end())
        if (auto live = it->second.lock()) return live;
    // Expired entries are swept only once the table has grown past 4096, which spares ordinary
    // calls the full pass. Live handles stay, whatever the size.
    if (table.size() > 4096)
        std::erase_if(table, [](const auto& kv) { return kv.second.expired(); });
    auto handle = std::make_shared<JtHandle>(joint);
    table[joint] = handle;
    return handle;
}

// Fills the part's handle lists from its objects, inactive ones included. The order matters: the
// part's colliders have to be known before the pilot is told to ignore them, and relays find their
// listeners as they are attached.
void BindPartToPhysics(RoverPhysicsElement& e) {
    engine::GameObject* root = e.GetGameObject();
    engine::GameObject* pieces = e.brokenPartsParent.Get();
    constexpr int hero = Presets::LayerPresets::Hero;
    // The layer alone tells the pilot's objects from the part's, so a pilot body on another layer
    // would be listed among the part's bodies.
    auto isPilot = [hero](const engine::GameObject* o) { return o->Layer() == hero; };

    e.bodies.clear();
    e.brokenPieces.clear();
    e.brokenPieceColliders.clear();
    for (Rigidbody2D* rb : root->GetComponentsInChildren<Rigidbody2D>(true)) {
        engine::GameObject* o = rb->GetGameObject();
        auto* relay = o->GetComponent<RaceContactRelay>();
        // An existing relay is reused; a second one on the same object would report each contact
        // twice.
        if (!relay) relay = o->AddComponent<RaceContactRelay>();
        relay->FindListeners();
        // Pilot bodies leave before the element is set, so their relay serves the pilot's own
        // listeners and their hits are not reported as hits on the part.
        if (isPilot(o)) continue;
        relay->element = &e;
        if (pieces && Under(o, pieces)) {
            e.brokenPieces.push_back(BodyHandle(rb));
            // Pushed even when the piece has no collider, as a null handle, so that both lists
            // keep the same index for the same piece.
            e.brokenPieceColliders.push_back(ColliderHandle(o->GetComponent<Collider2D>()));
            continue;
        }
        e.bodies.push_back(BodyHandle(rb));
    }
    // Joints of the template on bodies without their own relay still report to the part.
    for (Joint2D* j : root->GetComponentsInChildren<Joint2D>(true)) {
        engine::GameObject* o = j->GetGameObject();
        if (!o->GetComponent<RaceContactRelay>()) {
            auto* relay = o->AddComponent<RaceContactRelay>();
            relay->element = &e;
            relay->FindListeners();
        }
        // Wheel joints stay out because they are driven as suspension through WheelSpring, and the
        // pilot's joints go into the pilot's own lists further down.
        if (!isPilot(o) && !dynamic_cast<engine::WheelJoint2D*>(j)) e.PartJoints.push_back(JointHandle(j));
    }
    Rigidbody2D* own = root->GetComponent<Rigidbody2D>();
    e.PartMainCollider = nullptr;
    e.PartAdditionalColliders.clear();
    // Component order decides: the first collider on the root that is not a trigger becomes the
    // main one and the rest are additional. Triggers are in neither.
    for (Collider2D* c : root->GetComponents<Collider2D>()) {
        if (c->IsTrigger()) continue;
        if (!e.PartMainCollider)
            e.PartMainCollider = ColliderHandle(c);
        else
            e.PartAdditionalColliders.push_back(ColliderHandle(c));
    }
    // A part without a body of its own uses the nearest one above it, provided it has a solid
    // collider. Otherwise the main body stays null.
    if (!own && e.PartMainCollider) own = e.PartMainCollider->Object()->GetComponentInParent<Rigidbody2D>(true);
    e._partRigidbody2D = BodyHandle(own);

    for (auto* w : root->GetComponentsInChildren<RoverPartWheelComponentPhysics>(true)) {
        engine::GameObject* o = w->GetGameObject();
        w->WheelRigidbody = BodyHandle(o->GetComponent<Rigidbody2D>());
        w->WheelCollider = ColliderHandle(o->GetComponent<engine::CircleCollider2D>());
        // Kept awake so that a wheel standing still goes on being simulated.
        if (w->WheelRigidbody) w->WheelRigidbody->SetNeverSleep();
    }
    if (auto* wheel = root->GetComponent<RoverPartWheelSpecialPhysics>()) {
        if (wheel->_UseSpring) {
            // Created only when missing, so spring settings prepared earlier are kept and just the
            // joint is filled in.
            if (!wheel->_spring) wheel->_spring = std::make_shared<RoverPartWheelSpecialPhysics::Spring>();
            if (auto* wj = root->GetComponentInChildren<engine::WheelJoint2D>(true))
                wheel->_spring->WheelJoint = std::make_shared<WheelSpring>(wj, WheelSpring::Load::FromConnectedBody);
        }
    }
    // Takes the first hinge and the first spring joint found in the part. Each is optional, and a
    // missing one leaves its field as it was.
    if (auto* big = root->GetComponent<RoverPartBigWheelSpecialPhysics>()) {
        if (auto* h = root->GetComponentInChildren<engine::HingeJoint2D>(true)) big->_hingeSpring.HingeJoint = std::make_shared<HingeArm>(h);
        if (auto* s = root->GetComponentInChildren<engine::SpringJoint2D>(true)) big->_hingeSpring.SpringJoint = std::make_shared<ArmSpring>(s);
    }
    if (auto* damper = root->GetComponent<RoverPartDamperSpecialPhysics>()) {
        // The load sits on top of the damper's connected body, hence the opposite sign to the
        // wheel's spring. The spring object itself exists from construction, so no check for it is
        // needed.
        if (auto* wj = root->GetComponentInChildren<engine::WheelJoint2D>(true))
            damper->spring->WheelJoint = std::make_shared<WheelSpring>(wj, WheelSpring::Load::OntoConnectedBody);
    }
    for (auto* muscle : root->GetComponentsInChildren<HingeJointMuscle>(true))
        muscle->cachedRigidbody2d = BodyHandle(muscle->GetGameObject()->GetComponentInParent<Rigidbody2D>(true));
    if (auto* broom = root->GetComponent<RoverPartTurboBroomSpecialPhysics>()) {
        // The joints that hold the broom's pieces together: those below its own object.
        broom->_broomJoints.clear();
        for (Joint2D* j : root->GetComponentsInChildren<Joint2D>(true))
            if (j->GetGameObject() != root) broom->_broomJoints.push_back(JointHandle(j));
    }
    for (const auto& sj : e.separateJoints) {
        if (!sj) continue;
        sj->rb2d = BodyHandle(sj->GetGameObject()->GetComponentInParent<Rigidbody2D>(true));
        // Without a pivot object the joint's own position is used. The point is stored in world
        // coordinates as it is now and does not follow the object afterwards.
        engine::GameObject* pivot = sj->jointPivotTransform ? sj->jointPivotTransform.Get() : sj->GetGameObject();
        const engine::Vector3 p = pivot->GetTransform()->Position();
        sj->jointPivot = {p.x, p.y};
    }
    e.collidersToEnableOnBroke.clear();
    // Empty entries are dropped, so positions in the handle list need not match those in the
    // source list.
    for (const auto& c : e._collidersToEnableOnBroke)
        if (c) e.collidersToEnableOnBroke.push_back(ColliderHandle(c.Get()));
    for (auto* roofed : root->GetComponents<RoofedCockpit>()) {
        if (roofed->_roofObject) roofed->_roofCollider = ColliderHandle(roofed->_roofObject->GetComponent<Collider2D>());
        // These joints are also in PartJoints, and the shared table gives both lists the same
        // handles, so a break can be recognised in either.
        for (Joint2D* j : root->GetComponents<Joint2D>())
            if (j->GetGameObject() == root && !dynamic_cast<engine::WheelJoint2D*>(j)) roofed->roofJoints.push_back(JointHandle(j));
        if (auto* pilot = roofed->_pilotController.Get())
            if (pilot->_head) roofed->_headCollider = ColliderHandle(pilot->_head->GetComponent<Collider2D>());
        // The ice cockpit keeps its own pieces, in two lists paired by index like those of the
        // part.
        if (auto* ice = dynamic_cast<RoverPartIceCockpitSpecialPhysics*>(roofed))
            if (auto* parent = ice->_brokenPartsParent.Get())
                for (Rigidbody2D* rb : parent->GetComponentsInChildren<Rigidbody2D>(true)) {
                    ice->brokenPieces.push_back(BodyHandle(rb));
                    ice->brokenPieceColliders.push_back(ColliderHandle(rb->GetGameObject()->GetComponent<Collider2D>()));
                }
    }
    if (auto* pilot = root->GetComponentInChildren<PilotController>(true)) {
        pilot->rbList.clear();
        pilot->_colliders.clear();
        for (Rigidbody2D* rb : pilot->GetGameObject()->GetComponentsInChildren<Rigidbody2D>(true)) {
            pilot->rbList.push_back(BodyHandle(rb));
            // All colliders of each pilot body are taken, triggers included, unlike the part's own
            // colliders above.
            for (Collider2D* c : rb->GetGameObject()->GetComponents<Collider2D>()) pilot->_colliders.push_back(ColliderHandle(c));
        }
        if (pilot->_head) pilot->_headRB = BodyHandle(pilot->_head->GetComponent<Rigidbody2D>());
        // The ragdoll's hinges: the first is the rudder; all are skeleton motors and break apart
        // when the cockpit is destroyed.
        pilot->_skeletalMotorJoints.clear();
        pilot->_jointForBroken.clear();
        for (engine::HingeJoint2D* h : pilot->GetGameObject()->GetComponentsInChildren<engine::HingeJoint2D>(true)) {
            auto motor = std::make_shared<Rudder>(h);
            // A rudder that is already set is kept; otherwise the first hinge fills it and shares
            // its motor object with the skeleton list.
            if (!pilot->rudderJoint) pilot->rudderJoint = motor;
            pilot->_skeletalMotorJoints.push_back(motor);
            // The same hinge gets a second handle here: the motor wrapper drives it, the joint
            // handle breaks it.
            pilot->_jointForBroken.push_back(JointHandle(h));
        }
        pilot->_jointForCatapult.clear();
        for (engine::FixedJoint2D* f : pilot->GetGameObject()->GetComponentsInChildren<engine::FixedJoint2D>(true))
            pilot->_jointForCatapult.push_back(JointHandle(f));
        // The pilot never collides with its own cockpit.
        for (const auto& pc : pilot->_colliders) {
            // Collisions are switched off pair by pair: 3 pilot colliders against a main and 2
            // additional ones make 3 × 3 = 9 pairs.
            if (e.PartMainCollider) pc->IgnoreCollision(*e.PartMainCollider, true);
            for (const auto& ac : e.PartAdditionalColliders) pc->IgnoreCollision(*ac, true);
        }
    }
    // Does nothing for a part without a wheel behaviour.
    BindWheelHub(e);
}

void InstallPhysicsBindings() {
    engine::RegisterComponent<RaceContactRelay>("RaceContactRelay", [](engine::Fields<RaceContactRelay>& f) {
        f.Add("element", &RaceContactRelay::element);
    });
    BuildHooks().bindPart = [](RoverPhysicsElement& e) { BindPartToPhysics(e); };
    BuildHooks().makeFixedJoint = MakeFixedJoint;
    BuildHooks().freezePositionX = FreezeElementX;
    BuildHooks().colliderHandle = [](engine::Collider2D* c) { return ColliderHandle(c); };
    // The garage weighs each part by its race template's own body (once loaded, a template is kept).
    Data::DataItem::RaceTemplateMassSource() = [](const std::string& address) -> std::optional<float> {
        const engine::Template* t = engine::Templates::Load(address);
        // The cast only allows the component lookups below; the template is read and not changed.
        auto* root = t ? const_cast<engine::GameObject*>(t->Root()) : nullptr;
        if (!root) return std::nullopt;
        // The root's own body comes first, then the first one below it. A missing template or body
        // gives no value instead of 0, so the caller can tell "unknown" from a weight.
        Rigidbody2D* rb = root->GetComponent<Rigidbody2D>();
        if (!rb) rb = root->GetComponentInChildren<Rigidbody2D>(true);
        return rb ? std::optional<float>(rb->Mass()) : std::nullopt;
    };
    BuildHooks().collidersBelow = [](engine::GameObject& o) { return o.GetComponentsInChildren<Collider2D>(true); };
    TransformGroundCaster::Raycast() = [](Vector2 origin, Vector2 direction, float distance, uint32_t mask) -> std::optional<GroundHit> {
        const engine::RaycastHit2D hit = engine::Physics2D::Raycast(origin, direction, distance, {mask});
        // Tested before the collider is read, since a miss has none. Trigger hits are returned
        // with a flag, which leaves it to the caster whether they count as ground.
        if (!hit) return std::nullopt;
        return GroundHit{hit.point, hit.collider->IsTrigger()};
    };
}

}  // namespace Zelv::Physics
