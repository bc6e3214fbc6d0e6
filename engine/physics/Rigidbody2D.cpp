/*
 * Ties a Box2D body to its component: settings live in fields, so they outlast the body, and
 * enabling builds a body from them while disabling destroys it. Setters store a value and pass it
 * to the live body if there is one. Colliders belong to the nearest live body at or above them, so
 * creating or destroying a body moves colliders between bodies. Before a step PreStep turns
 * requested moves into velocities; after it PostStep restores velocities, holds frozen axes and
 * writes the pose to the transform. Operations that can end contacts flush the buffered events
 * last, once the body is consistent again.
 */
#include "engine/base/Log.h"
#include "engine/physics/PhysicsInternal.h"

#include <algorithm>
#include <cmath>

namespace engine {

using detail::FromB2;
using detail::PhysicsAccess;
using detail::ToB2;
using detail::World;

namespace {

// Any value other than Kinematic or Static becomes a dynamic body.
b2BodyType ToB2Type(RigidbodyType2D t) {
    switch (t) {
        case RigidbodyType2D::Kinematic: return b2_kinematicBody;
        case RigidbodyType2D::Static: return b2_staticBody;
        default: return b2_dynamicBody;
    }
}

// Counts the ancestors: 0 for a root, 2 for a grandchild. Bodies are ordered by it so that a
// parent's pose is written before those of bodies nested under it.
int DepthOf(const GameObject* go) {
    int d = 0;
    for (const GameObject* o = go->Parent(); o; o = o->Parent()) ++d;
    return d;
}

// Mass, centre and central inertia of the fixtures with density.
b2MassData ShapesMass(const b2Body* body) {
    b2MassData total{0.f, b2Vec2_zero, 0.f};
    b2Vec2 weighted = b2Vec2_zero;
    float inertiaAtOrigin = 0;
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        // Shapes without density add no mass, so a body made only of them yields all zeros.
        if (f->GetDensity() <= 0) continue;
        b2MassData md;
        f->GetMassData(&md);
        total.mass += md.mass;
        weighted += md.mass * md.center;
        // Box2D gives each fixture's inertia about the body origin, so the values can simply be
        // added and moved to the common centre at the end. Two 1 kg points at x = 1 and x = 3 sum
        // to 10; the centre is 2, and 10 - 2 * 4 leaves 2.
        inertiaAtOrigin += md.I;
    }
    if (total.mass > 0) {
        total.center = (1.f / total.mass) * weighted;
        total.I = inertiaAtOrigin - total.mass * b2Dot(total.center, total.center);
    }
    return total;
}

}  // namespace

// Copies the settings and leaves out the body, the collider list and pending moves. A copy thus
// does not share its source's Box2D body and gets its own when enabled.
Rigidbody2D::Rigidbody2D(const Rigidbody2D& o)
    : Component(o), _bodyType(o._bodyType), _simulated(o._simulated), _useAutoMass(o._useAutoMass), _mass(o._mass),
      _customCenter(o._customCenter), _centerOfMass(o._centerOfMass), _customInertia(o._customInertia), _inertia(o._inertia),
      _gravityScale(o._gravityScale), _drag(o._drag), _angularDrag(o._angularDrag), _constraints(o._constraints),
      _sleepMode(o._sleepMode), _continuous(o._continuous), _material(o._material) {}

// Does the teardown of DestroyBody without attaching the colliders elsewhere or dispatching
// events. The collider list is copied first so that Detach may edit the original during the loop.
Rigidbody2D::~Rigidbody2D() {
    if (!_body) return;
    // Normally gone in OnDisable; this is a component that was never disabled.
    for (Collider2D* c : std::vector<Collider2D*>(_colliders)) PhysicsAccess::Detach(c);
    auto& w = World();
    w.world.DestroyBody(_body);
    _body = nullptr;
    auto it = std::find(w.bodies.begin(), w.bodies.end(), this);
    if (it != w.bodies.end()) w.bodies.erase(it);
}

// Binds the keys straight to the members, so loaded values do not pass through the setters and
// their checks; Awake examines the mass for that reason. Changing a key changes which content
// entry it reads.
void Rigidbody2D::DeclareFields(Fields<Rigidbody2D>& f) {
    f.Add("bodyType", &Rigidbody2D::_bodyType)
        .Add("simulated", &Rigidbody2D::_simulated)
        .Add("useAutoMass", &Rigidbody2D::_useAutoMass)
        .Add("mass", &Rigidbody2D::_mass)
        .Add("customCenterOfMass", &Rigidbody2D::_customCenter)
        .Add("centerOfMass", &Rigidbody2D::_centerOfMass)
        .Add("customInertia", &Rigidbody2D::_customInertia)
        .Add("inertia", &Rigidbody2D::_inertia)
        .Add("gravityScale", &Rigidbody2D::_gravityScale)
        .Add("drag", &Rigidbody2D::_drag)
        .Add("angularDrag", &Rigidbody2D::_angularDrag)
        .Add("constraints", &Rigidbody2D::_constraints)
        .Add("sleepMode", &Rigidbody2D::_sleepMode)
        .Add("continuous", &Rigidbody2D::_continuous)
        .Add("material", &Rigidbody2D::_material);
}

void Rigidbody2D::Awake() {
    // Written as a negation so NaN is caught along with zero and negative values. ApplyMass would
    // hand a manual mass to Box2D as it stands.
    if (!_useAutoMass && !(_mass > 0)) {
        log::Errorf("Rigidbody2D.Awake: {}: mass {} is not positive; using automatic mass", Name(), _mass);
        _useAutoMass = true;
    }
}

void Rigidbody2D::OnEnable() { CreateBody(); }
void Rigidbody2D::OnDisable() { DestroyBody(); }
void Rigidbody2D::OnDestroy() {}

// A new parent changes the depth, so the body list is marked for sorting again before the
// parents-first order is relied on.
void Rigidbody2D::OnTransformParentChanged() {
    _depth = DepthOf(GetGameObject());
    World().bodiesSorted = false;
}

void Rigidbody2D::CreateBody() {
    if (_body) return;
    auto& w = World();
    // Box2D cannot create bodies while it is stepping. The component then stays enabled without a
    // body, which the other methods allow for by testing _body.
    if (w.world.IsLocked()) {
        log::Errorf("Rigidbody2D.OnEnable: {}: cannot create a body during the physics step", Name());
        return;
    }
    b2BodyDef def;
    def.type = ToB2Type(_bodyType);
    b2Transform pose = detail::PoseOf(GetTransform());
    def.position = pose.p;
    def.angle = pose.q.GetAngle();
    def.enabled = _simulated;
    // Lets RigidbodyOf get from a Box2D body back to this component.
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    _body = w.world.CreateBody(&def);
    // Comes before the colliders are moved over; the mass has to wait for their fixtures and is
    // applied further down.
    ApplySettings();
    _index = static_cast<int>(w.bodies.size());
    w.bodies.push_back(this);
    _depth = DepthOf(GetGameObject());
    w.bodiesSorted = false;
    // Colliders already in the world below this object whose nearest body is now this one.
    for (Collider2D* c : GetGameObject()->GetComponentsInChildren<Collider2D>(false)) {
        if (!c->IsActiveAndEnabled()) continue;
        Rigidbody2D* nearest = nullptr;
        // Walks up from the collider's own object and stops at the first live body. If this body
        // sits between a root body and a collider, the collider moves here; one below a deeper
        // body stays with that body.
        for (GameObject* o = c->GetGameObject(); o && !nearest; o = o->Parent())
            if (auto* rb = o->GetComponent<Rigidbody2D>(); rb && rb->_body) nearest = rb;
        if (nearest == this && c->AttachedRigidbody() != this) PhysicsAccess::Reattach(c);
    }
    // Custom mass, centre and inertia are worked out from the fixtures, so this has to follow the
    // attaching.
    ApplyMass();
    // Moving colliders can end contacts. Their callbacks run here, when the new body is complete
    // and may be used by them.
    detail::FlushEvents();
}

void Rigidbody2D::DestroyBody() {
    if (!_body) return;
    auto& w = World();
    // Kept as a copy because the same colliders are needed again after they have been detached.
    std::vector<Collider2D*> cols = _colliders;
    for (Collider2D* c : cols) PhysicsAccess::Detach(c);
    // Joints on this body go with it (the destruction listener tells their components).
    w.world.DestroyBody(_body);
    // Cleared before the colliders attach again, so that a search for a live body, such as the one
    // in CreateBody, passes this component by.
    _body = nullptr;
    auto it = std::find(w.bodies.begin(), w.bodies.end(), this);
    if (it != w.bodies.end()) w.bodies.erase(it);
    // Colliders that stay in the world move to the next body up, or become static.
    for (Collider2D* c : cols)
        if (c->Enabled() && c->GetGameObject()->ActiveInHierarchy() && !c->IsDestroying()) PhysicsAccess::Attach(c);
    detail::FlushEvents();
}

void Rigidbody2D::ApplySettings() {
    if (!_body) return;
    _body->SetGravityScale(_gravityScale);
    _body->SetLinearDamping(_drag);
    _body->SetAngularDamping(_angularDrag);
    _body->SetBullet(_continuous);
    // Forbidding sleep also wakes the body in Box2D.
    _body->SetSleepingAllowed(_sleepMode != RigidbodySleepMode2D::NeverSleep);
    if (_sleepMode == RigidbodySleepMode2D::StartAsleep && _sleepMode != RigidbodySleepMode2D::NeverSleep) _body->SetAwake(false);
    const bool fixed = (_constraints & kFreezeRotation) != 0;
    // A change makes Box2D drop the spin and recompute the mass from the shapes, so a caller with
    // custom mass values has to follow up with ApplyMass, as CreateBody does.
    if (_body->IsFixedRotation() != fixed) _body->SetFixedRotation(fixed);
    _frozenPosition = FromB2(_body->GetPosition());
}

// Pushes the mass settings to Box2D and has to be called again after anything that makes Box2D
// recompute them. Other body types are skipped, as they have no mass in Box2D; the fields keep the
// values for a later switch to dynamic.
void Rigidbody2D::ApplyMass() {
    if (!_body || _body->GetType() != b2_dynamicBody) return;
    if (_useAutoMass && !_customCenter && !_customInertia) {
        _body->ResetMassData();
        return;
    }
    b2MassData automatic = ShapesMass(_body);
    b2MassData md;
    // Automatic mass without any dense shape falls back to 1 kg, since a dynamic body needs a
    // positive mass.
    md.mass = _useAutoMass ? (automatic.mass > 0 ? automatic.mass : 1.f) : _mass;
    md.center = _customCenter ? ToB2(_centerOfMass) : automatic.center;
    // Inertia about the centre of mass. Unless it is set by hand it scales with the mass: shapes
    // of 2 kg with inertia 3, overridden to 4 kg, give 6.
    float central;
    if (_customInertia) central = _inertia;
    else if (automatic.mass > 0) central = automatic.I * (md.mass / automatic.mass);
    else central = 0;
    // Box2D asserts a positive inertia whenever one is given: no inertia means no rotation.
    md.I = central > 1e-6f * md.mass ? central + md.mass * b2Dot(md.center, md.center) : 0.f;
    // SetMassData expects the inertia about the body origin and moves it to the centre itself,
    // hence the added mass times squared offset. A central 6 with 4 kg centred at (1, 0) is passed
    // as 10, and Box2D gets back to 6.
    _body->SetMassData(&md);
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
    _bodyType = type;
    if (!_body) return;
    // Box2D resets the mass and drops the body's contacts on a type change; the next two calls
    // restore the custom mass and deliver the resulting events.
    _body->SetType(ToB2Type(type));
    ApplyMass();
    detail::FlushEvents();
}

void Rigidbody2D::SetSimulated(bool simulated) {
    if (_simulated == simulated) return;
    _simulated = simulated;
    if (!_body) return;
    if (simulated) {
        // The transform may have moved while the body was off, so the body takes its pose before
        // being enabled; contacts then form at the right place.
        b2Transform pose = detail::PoseOf(GetTransform());
        _body->SetTransform(pose.p, pose.q.GetAngle());
        _body->SetEnabled(true);
        _frozenPosition = FromB2(_body->GetPosition());
    } else {
        // Disabling removes the body from collision and ends its contacts, which the flush below
        // reports.
        _body->SetEnabled(false);
    }
    detail::FlushEvents();
}

// Box2D holds mass 0 for static and kinematic bodies, so those answer with the manual value or the
// sum of their shapes. Automatic mass without a body gives 0.
float Rigidbody2D::Mass() const {
    if (_body && _body->GetType() == b2_dynamicBody) return _body->GetMass();
    if (!_useAutoMass) return _mass;
    return _body ? ShapesMass(_body).mass : 0.f;
}

void Rigidbody2D::SetMass(float mass) {
    // NaN fails the first test and infinity the second; a refused value leaves the old mass and
    // the automatic setting as they were.
    if (!(mass > 0) || !std::isfinite(mass)) {
        log::Errorf("Rigidbody2D.SetMass: {}: mass {} is not positive", Name(), mass);
        return;
    }
    _mass = mass;
    _useAutoMass = false;
    ApplyMass();
}

void Rigidbody2D::SetUseAutoMass(bool automatic) {
    _useAutoMass = automatic;
    ApplyMass();
}

// In body space. As with Mass, Box2D is asked just for dynamic bodies; the others answer from the
// custom value or the shapes.
Vector2 Rigidbody2D::CenterOfMass() const {
    if (_body && _body->GetType() == b2_dynamicBody) return FromB2(_body->GetLocalCenter());
    if (_customCenter) return _centerOfMass;
    return _body ? FromB2(ShapesMass(_body).center) : Vector2{};
}

void Rigidbody2D::SetCenterOfMass(Vector2 local) {
    _centerOfMass = local;
    _customCenter = true;
    ApplyMass();
}

void Rigidbody2D::ResetCenterOfMass() {
    _customCenter = false;
    ApplyMass();
}

Vector2 Rigidbody2D::WorldCenterOfMass() const {
    if (!_body) return Vector2(GetTransform()->Position());
    return FromB2(b2Mul(_body->GetTransform(), ToB2(CenterOfMass())));
}

float Rigidbody2D::Inertia() const {
    // GetInertia is about the body origin, so the offset part is subtracted: 10 with 4 kg centred
    // at (1, 0) reports 6, the value that SetInertia takes.
    if (_body && _body->GetType() == b2_dynamicBody) return _body->GetInertia() - _body->GetMass() * b2Dot(_body->GetLocalCenter(), _body->GetLocalCenter());
    if (_customInertia) return _inertia;
    return _body ? ShapesMass(_body).I : 0.f;
}

// Zero is accepted and means that torque cannot turn the body. Negative values and NaN are ignored
// without a log entry.
void Rigidbody2D::SetInertia(float inertia) {
    if (!(inertia >= 0)) return;
    _inertia = inertia;
    _customInertia = true;
    ApplyMass();
}

void Rigidbody2D::ResetInertia() {
    _customInertia = false;
    ApplyMass();
}

void Rigidbody2D::SetGravityScale(float s) {
    _gravityScale = s;
    if (_body) _body->SetGravityScale(s);
}
void Rigidbody2D::SetDrag(float d) {
    // Negative damping would speed the body up, so it is clamped to 0.
    _drag = std::max(0.f, d);
    if (_body) _body->SetLinearDamping(_drag);
}
void Rigidbody2D::SetAngularDrag(float d) {
    _angularDrag = std::max(0.f, d);
    if (_body) _body->SetAngularDamping(_angularDrag);
}

void Rigidbody2D::SetConstraints(uint32_t c) {
    _constraints = c & kFreezeAll;
    if (!_body) return;
    const bool fixed = (_constraints & kFreezeRotation) != 0;
    if (_body->IsFixedRotation() != fixed) {
        _body->SetFixedRotation(fixed);  // Box2D recomputes the mass here
        // Puts back custom mass, centre and inertia, which the recomputation has just replaced
        // with values from the shapes.
        ApplyMass();
    }
    _frozenPosition = FromB2(_body->GetPosition());
}

void Rigidbody2D::SetFreezeRotation(bool freeze) {
    SetConstraints(freeze ? (_constraints | kFreezeRotation) : (_constraints & ~uint32_t(kFreezeRotation)));
}

// Changes whether the body may sleep, not whether it sleeps now: StartAsleep takes effect when a
// body is created.
void Rigidbody2D::SetSleepMode(RigidbodySleepMode2D mode) {
    _sleepMode = mode;
    if (_body) _body->SetSleepingAllowed(mode != RigidbodySleepMode2D::NeverSleep);
}

bool Rigidbody2D::IsAwake() const { return _body && _body->IsAwake(); }
void Rigidbody2D::WakeUp() {
    if (_body) _body->SetAwake(true);
}
// Box2D also zeroes the velocities and pending forces of a body put to sleep, so waking it does
// not resume its motion.
void Rigidbody2D::Sleep() {
    if (_body) _body->SetAwake(false);
}

void Rigidbody2D::SetContinuous(bool on) {
    _continuous = on;
    if (_body) _body->SetBullet(on);
}

void Rigidbody2D::SetSharedMaterial(PhysicsMaterialPtr material) {
    _material = std::move(material);
    for (Collider2D* c : std::vector<Collider2D*>(_colliders))
        if (!c->SharedMaterial()) {
            // Asked for after _material has changed, so colliders without a material of their own
            // pick up the new one; colliders that have one keep it.
            auto m = c->Material();
            for (b2Fixture* f : c->NativeFixtures()) {
                f->SetFriction(m->friction);
                f->SetRestitution(m->bounciness);
            }
        }
    // Touching contacts keep their mixed friction until refreshed.
    if (_body)
        for (b2ContactEdge* e = _body->GetContactList(); e; e = e->next) e->contact->ResetFriction(), e->contact->ResetRestitution();
}

Vector2 Rigidbody2D::Position() const { return _body ? FromB2(_body->GetPosition()) : Vector2(GetTransform()->Position()); }
// Box2D does not wrap the body angle, so after more than a full turn the result can lie beyond
// 360.
float Rigidbody2D::Rotation() const {
    return _body ? _body->GetAngle() * math::Rad2Deg : detail::ZAngleRadians(GetTransform()->Rotation()) * math::Rad2Deg;
}

namespace {
// The rotation about z of a Box2D rotation, without trigonometry.
Quaternion FromRot(const b2Rot& q) {
    // Half-angle formulas: a quarter turn has c = 0 and s = 1, giving w = z = 0.7071. The clamp
    // keeps rounding from putting a negative number under the root, and the sign of s picks the
    // direction.
    float w = std::sqrt(std::max(0.f, 0.5f * (1.f + q.c)));
    float z = std::sqrt(std::max(0.f, 0.5f * (1.f - q.c)));
    return {0, 0, q.s < 0 ? -z : z, w};
}

// True when the rotation has no tilt out of the plane, which the direct path in WriteBack needs.
bool ZOnly(const Quaternion& q) { return std::fabs(q.x) < 1e-7f && std::fabs(q.y) < 1e-7f; }

// Moves the transform to the body's pose while keeping its z and any tilt. Planar hierarchies get
// local values directly; the rest go through the slower world-space setter.
void WriteBack(Rigidbody2D* rb, b2Body* body) {
    Transform* t = rb->GetTransform();
    const b2Transform& xf = body->GetTransform();
    Transform* parent = t->Parent();
    const Vector3& lp = t->LocalPosition();
    bool done = false;
    if (ZOnly(t->LocalRotation())) {
        // The common case, planar all the way up: local values straight from the body, keeping
        // the local z, without inverting the parent's matrix.
        if (!parent) {
            t->SetLocalPositionAndRotation({xf.p.x, xf.p.y, lp.z}, FromRot(xf.q));
            done = true;
        } else {
            const Matrix4x4& m = parent->LocalToWorldMatrix();
            const Quaternion pq = parent->Rotation();
            // The 2x2 part of the parent's matrix, with a and b as its first row; a negative
            // determinant means mirroring. With an x scale of -1, a is -1 and d is 1, so a body at
            // 30 degrees gets a local angle of -30.
            const float a = m.m[0], b = m.m[4], c = m.m[1], d = m.m[5];
            const float det = a * d - b * c;
            // The parent must not tilt or mix z into the plane, and a nearly flat scale is
            // excluded because the code below divides by the determinant.
            if (ZOnly(pq) && m.m[2] == 0 && m.m[6] == 0 && m.m[8] == 0 && m.m[9] == 0 && std::fabs(det) > 1e-12f) {
                const float dx = xf.p.x - m.m[12], dy = xf.p.y - m.m[13];
                // Under a mirrored parent a local turn shows the other way round: the local angle
                // is the parent's drawn angle less the body's (see PoseOf).
                const Quaternion local = det < 0 ? Quaternion::AboutZ((std::atan2(-b, d) - body->GetAngle()) * math::Rad2Deg)
                                                 : pq.Conjugate() * FromRot(xf.q);
                // Multiplies the offset by the inverse of the 2x2 part. Under a parent at (10, 0)
                // with scale 2 the determinant is 4, and a body at (14, 6) gets the local position
                // (2, 3).
                t->SetLocalPositionAndRotation({(d * dx - b * dy) / det, (a * dy - c * dx) / det, lp.z}, local);
                done = true;
            }
        }
    }
    if (!done) {
        // A tilted object or parent keeps its world x and y angles and its world z; the body
        // supplies the rest.
        Vector3 pos = t->Position();
        Vector3 e = t->Rotation().EulerAngles();
        t->SetPositionAndRotation({xf.p.x, xf.p.y, pos.z}, Quaternion::Euler(e.x, e.y, body->GetAngle() * math::Rad2Deg));
    }
    // Clears the flags this write has raised, on the colliders' objects too, so the next sync does
    // not take the pose for a change made by code.
    t->SetHasChanged(false);
    for (Collider2D* col : PhysicsAccess::Colliders(rb)) col->GetTransform()->SetHasChanged(false);
}
}  // namespace

// Places the body at once, without sweeping through what lies between. The transform is written
// immediately, so code reading it before the next step sees the new position.
void Rigidbody2D::SetPosition(Vector2 position) {
    if (!_body) {
        Vector3 p = GetTransform()->Position();
        GetTransform()->SetPosition({position.x, position.y, p.z});
        return;
    }
    _body->SetTransform(ToB2(position), _body->GetAngle());
    if (_body->GetType() != b2_staticBody) _body->SetAwake(true);
    // Moves the hold point too, so frozen axes stay at the new place.
    _frozenPosition = position;
    WriteBack(this, _body);
}

void Rigidbody2D::SetRotation(float degrees) {
    if (!_body) {
        // Without a body the transform's whole rotation is replaced by a turn about z, tilt
        // included.
        GetTransform()->SetRotation(Quaternion::AboutZ(degrees));
        return;
    }
    _body->SetTransform(_body->GetPosition(), degrees * math::Deg2Rad);
    if (_body->GetType() != b2_staticBody) _body->SetAwake(true);
    WriteBack(this, _body);
}

Vector2 Rigidbody2D::Velocity() const { return _body ? FromB2(_body->GetLinearVelocity()) : Vector2{}; }
// Velocity has no field behind it: without a body the call is dropped, not kept for later.
void Rigidbody2D::SetVelocity(Vector2 v) {
    if (_body) _body->SetLinearVelocity(ToB2(v));
}
float Rigidbody2D::AngularVelocity() const { return _body ? _body->GetAngularVelocity() * math::Rad2Deg : 0.f; }
void Rigidbody2D::SetAngularVelocity(float dps) {
    if (_body) _body->SetAngularVelocity(dps * math::Deg2Rad);
}

// Records the target for PreStep to act on, so a second call before the step replaces the first.
// It can be combined with MoveRotation.
void Rigidbody2D::MovePosition(Vector2 position) {
    _moving = _movePosition = true;
    _moveTarget = position;
}

void Rigidbody2D::MoveRotation(float degrees) {
    _moving = _moveRotation = true;
    _moveAngle = degrees;
}

// Affects dynamic bodies and wakes them. An impulse changes the velocity now, a force acts over
// the step: on 2 kg, 10 as an impulse adds 5 m/s, while 10 as a force adds 0.1 m/s in 0.02 s.
void Rigidbody2D::AddForce(Vector2 force, ForceMode2D mode) {
    if (!_body || _body->GetType() != b2_dynamicBody) return;
    if (mode == ForceMode2D::Impulse) _body->ApplyLinearImpulseToCenter(ToB2(force), true);
    else _body->ApplyForceToCenter(ToB2(force), true);
}

void Rigidbody2D::AddRelativeForce(Vector2 localForce, ForceMode2D mode) {
    if (!_body) return;
    AddForce(FromB2(_body->GetWorldVector(ToB2(localForce))), mode);
}

// Force and point are in world space; a line of action that misses the centre of mass also turns
// the body.
void Rigidbody2D::AddForceAtPosition(Vector2 force, Vector2 point, ForceMode2D mode) {
    if (!_body || _body->GetType() != b2_dynamicBody) return;
    if (mode == ForceMode2D::Impulse) _body->ApplyLinearImpulse(ToB2(force), ToB2(point), true);
    else _body->ApplyForce(ToB2(force), ToB2(point), true);
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
    if (!_body || _body->GetType() != b2_dynamicBody) return;
    if (mode == ForceMode2D::Impulse) _body->ApplyAngularImpulse(torque, true);
    else _body->ApplyTorque(torque, true);
}

// World point to local point. GetRelativePoint goes the other way, and GetVector and
// GetRelativeVector do the same for directions, which ignore the position.
Vector2 Rigidbody2D::GetPoint(Vector2 p) const {
    if (!_body) return Vector2(GetTransform()->InverseTransformPoint(p));
    return FromB2(_body->GetLocalPoint(ToB2(p)));
}
Vector2 Rigidbody2D::GetRelativePoint(Vector2 p) const {
    if (!_body) return Vector2(GetTransform()->TransformPoint(p));
    return FromB2(_body->GetWorldPoint(ToB2(p)));
}
Vector2 Rigidbody2D::GetVector(Vector2 v) const { return _body ? FromB2(_body->GetLocalVector(ToB2(v))) : v; }
Vector2 Rigidbody2D::GetRelativeVector(Vector2 v) const { return _body ? FromB2(_body->GetWorldVector(ToB2(v))) : v; }
// Adds the part due to spin: at 2 rad/s, a point 3 m to the right of the centre moves up 6 m/s
// faster than the centre.
Vector2 Rigidbody2D::GetPointVelocity(Vector2 p) const {
    return _body ? FromB2(_body->GetLinearVelocityFromWorldPoint(ToB2(p))) : Vector2{};
}

namespace detail {

void PhysicsAccess::PreStep(Rigidbody2D* rb, float dt) {
    b2Body* b = rb->_body;
    // A requested move stays pending while the body is disabled.
    if (!b->IsEnabled()) return;
    if (rb->_constraints & kFreezePosition) {
        b2Vec2 v = b->GetLinearVelocity();
        if (rb->_constraints & kFreezePositionX) v.x = 0;
        if (rb->_constraints & kFreezePositionY) v.y = 0;
        b->SetLinearVelocity(v);
        // Remembered before the solve so that PostStep can undo whatever contacts do to a frozen
        // axis.
        rb->_frozenPosition = FromB2(b->GetPosition());
    }
    if (!rb->_moving) return;
    // Saved before the move overwrites them; PostStep gives them back to dynamic bodies.
    rb->_savedVelocity = FromB2(b->GetLinearVelocity());
    rb->_savedAngular = b->GetAngularVelocity();
    if (b->GetType() == b2_staticBody) {
        // Static bodies do not move by velocity: place them.
        b2Vec2 p = rb->_movePosition ? ToB2(rb->_moveTarget) : b->GetPosition();
        float a = rb->_moveRotation ? rb->_moveAngle * math::Deg2Rad : b->GetAngle();
        b->SetTransform(p, a);
        WriteBack(rb, b);
        rb->_moving = rb->_movePosition = rb->_moveRotation = false;
        return;
    }
    // The speed that covers the distance in exactly this step: 1 m in 0.02 s is 50 m/s. Going by
    // velocity lets contacts act on the way, so a dynamic body may stop short. dt must not be
    // zero.
    if (rb->_movePosition) b->SetLinearVelocity((1.f / dt) * (ToB2(rb->_moveTarget) - b->GetPosition()));
    if (rb->_moveRotation) {
        float target = rb->_moveAngle * math::Deg2Rad;
        // Takes the shorter way round: from 350 to 10 degrees the turn is +20, not -340.
        float delta = std::remainder(target - b->GetAngle(), 2.f * b2_pi);
        b->SetAngularVelocity(delta / dt);
    }
    // A sleeping body would not be moved by the solver, even with a move requested.
    b->SetAwake(true);
}

void PhysicsAccess::PostStep(Rigidbody2D* rb) {
    b2Body* b = rb->_body;
    if (!b->IsEnabled()) return;
    if (rb->_moving) {
        const bool kinematic = b->GetType() == b2_kinematicBody;
        // The move's velocity was a means to reach the target. Kinematic bodies stop, because they
        // would otherwise drift on; dynamic ones continue with their earlier velocity.
        if (rb->_movePosition) b->SetLinearVelocity(kinematic ? b2Vec2_zero : ToB2(rb->_savedVelocity));
        if (rb->_moveRotation) b->SetAngularVelocity(kinematic ? 0.f : rb->_savedAngular);
        rb->_moving = rb->_movePosition = rb->_moveRotation = false;
    }
    if (rb->_constraints & kFreezePosition) {
        b2Vec2 p = b->GetPosition(), v = b->GetLinearVelocity();
        if (rb->_constraints & kFreezePositionX) p.x = rb->_frozenPosition.x, v.x = 0;
        if (rb->_constraints & kFreezePositionY) p.y = rb->_frozenPosition.y, v.y = 0;
        // Skipped when the frozen axes did not move, since SetTransform also updates the broad
        // phase.
        if (p != b->GetPosition()) b->SetTransform(p, b->GetAngle());
        b->SetLinearVelocity(v);
    }
    // Static and sleeping bodies leave their transforms untouched, which spares resting objects
    // the write.
    if (b->GetType() != b2_staticBody && b->IsAwake()) WriteBack(rb, b);
}

}  // namespace detail

// Builds the list from Box2D's own joint edges, so a joint appears for both bodies it connects.
// Joints whose user data is null are left out.
std::vector<Joint2D*> Rigidbody2D::AttachedJoints() const {
    std::vector<Joint2D*> out;
    if (!_body) return out;
    for (const b2JointEdge* e = _body->GetJointList(); e; e = e->next)
        if (auto* j = reinterpret_cast<Joint2D*>(e->joint->GetUserData().pointer)) out.push_back(j);
    return out;
}

}  // namespace engine
