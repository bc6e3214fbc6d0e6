/*
 * Turns joint components into Box2D joints and keeps the two in step. TryCreate collects the two
 * bodies and their anchors in a Frame and hands it to the subclass's Make, which fills a
 * definition from the stored settings. Setters store the value first, then either write it to the
 * live joint or go through Rebuild. World().joints is the shared list: OnEnable adds to it,
 * OnDisable, Break and the destructor take out, and the functions run around a step walk it to
 * make waiting joints and break overloaded ones. The Box2D joint's user data points back to its
 * component.
 */
#include "engine/physics/Joint2D.h"

#include "engine/base/Log.h"
#include "engine/physics/Effector2D.h"
#include "engine/physics/PhysicsInternal.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace engine {

using detail::FromB2;
using detail::ToB2;
using detail::World;

namespace {
// A missing key leaves the value as it was, so a partial record keeps its defaults; a value of the
// wrong type throws from get.
template <typename T>
void ReadIf(const nlohmann::json& j, const char* key, T& out) {
    if (j.contains(key)) out = j.at(key).get<T>();
}
// contains() is false on anything but an object, so without this check a number or an array would
// pass silently and leave every default in place.
void ExpectObject(const nlohmann::json& j, const char* what) {
    if (!j.is_object()) throw std::runtime_error(std::string(what) + ": expected an object");
}
}  // namespace

// {"motorSpeed": -720} read into a fresh record gives -720 with the default maxMotorTorque of
// 10000.
void from_json(const nlohmann::json& j, JointMotor2D& v) {
    ExpectObject(j, "motor");
    ReadIf(j, "motorSpeed", v.motorSpeed);
    ReadIf(j, "maxMotorTorque", v.maxMotorTorque);
}
void from_json(const nlohmann::json& j, JointAngleLimits2D& v) {
    ExpectObject(j, "limits");
    ReadIf(j, "min", v.min);
    ReadIf(j, "max", v.max);
}
void from_json(const nlohmann::json& j, JointTranslationLimits2D& v) {
    ExpectObject(j, "limits");
    ReadIf(j, "min", v.min);
    ReadIf(j, "max", v.max);
}
void from_json(const nlohmann::json& j, JointSuspension2D& v) {
    ExpectObject(j, "suspension");
    ReadIf(j, "dampingRatio", v.dampingRatio);
    ReadIf(j, "frequency", v.frequency);
    ReadIf(j, "angle", v.angle);
}

// Filled by TryCreate and used for one Make call. The world anchors serve to measure a starting
// distance, the local ones go into the definition, and the transform gives axis directions and
// mirroring.
struct Joint2D::Frame {
    b2Body* a;
    b2Body* b;
    b2Vec2 worldA;  // the anchor in the world
    b2Vec2 worldB;  // the connected anchor in the world
    b2Vec2 localA, localB;
    const Transform* own;

    // A Box2D joint definition of that kind between the two bodies at their local anchors.
    template <typename Def>
    Def Between() const {
        // Body A is the joint's own body and B the connected one, or the ground. Angles and speeds
        // are therefore those of B relative to A, and an axis is fixed in A.
        Def d;
        d.bodyA = a;
        d.bodyB = b;
        d.localAnchorA = localA;
        d.localAnchorB = localB;
        return d;
    }
};

namespace detail {

// A friend of Joint2D that lets the free functions here reach its private life-cycle methods.
struct JointAccess {
    static bool TryCreate(Joint2D* j) { return j->TryCreate(); }
    static void Break(Joint2D* j, bool event) { j->Break(event); }
    // Drops the pointer without destroying anything, for a joint that Box2D is already taking
    // down.
    static void Forget(Joint2D* j) { j->_joint = nullptr; }
    static void Release(Joint2D* j) { j->DestroyNative(); }
    static bool Pending(const Joint2D* j) { return !j->_joint && !j->_broken; }
    static bool Listed(const Joint2D* j) { return j->_listed; }
};

// Box2D calls this when a destroyed body takes its joints along. Without it _joint would dangle
// and DestroyNative would free the joint twice. With _joint null the component counts as pending
// again, and TryCreate decides what becomes of it.
void DestructionListener::SayGoodbye(b2Joint* joint) {
    if (auto* j = reinterpret_cast<Joint2D*>(joint->GetUserData().pointer)) JointAccess::Forget(j);
}

b2Body* Ground() {
    static b2Body* ground = [] {
        b2BodyDef def;
        return World().world.CreateBody(&def);
    }();
    return ground;
}

// Joints waiting for their bodies are made before the step. A joint queued for destruction holds
// no further step: its constraint goes now, the component itself at the end of the frame (a weld let
// go of in a break handler must not hold on for the rest of the frame's steps).
void CreatePendingJoints(PhysicsWorld& w) {
    for (Joint2D* j : w.joints)
        if (j->IsDestroying() && j->NativeJoint()) JointAccess::Release(j);
    // Goes by index because TryCreate can call Break, which erases from this list and would
    // invalidate an iterator.
    for (size_t i = 0; i < w.joints.size(); ++i)
        if (JointAccess::Pending(w.joints[i])) JointAccess::TryCreate(w.joints[i]);
}

// Box2D keeps the impulse of the last step, and invDt turns it into a force or torque. Call it
// after a step, while lastInvDt still belongs to those impulses.
void CheckJointBreaks(PhysicsWorld& w) {
    if (w.joints.empty()) return;
    // First find them (no callbacks), then break them: a break event may change the joint list.
    static std::vector<Ref<Joint2D>> breaking;
    const float invDt = w.lastInvDt;
    for (Joint2D* j : w.joints) {
        // Written as !(x > 0) so that NaN breaks as well as 0 and negative values. Joints found in
        // w.overloaded break without being measured here.
        bool brk = !(j->BreakForce() > 0) || !(j->BreakTorque() > 0) ||
                   std::find(w.overloaded.begin(), w.overloaded.end(), j) != w.overloaded.end();
        // An infinite limit is skipped. Forces are compared squared: a reaction of (30, 40) N
        // gives 2500, which breaks a limit of 49 (2401) but not one of 50, since the load has to
        // exceed it.
        if (!brk && j->NativeJoint()) {
            b2Joint* n = j->NativeJoint();
            if (j->BreakForce() < Joint2D::kUnbreakable) brk = n->GetReactionForce(invDt).LengthSquared() > j->BreakForce() * j->BreakForce();
            if (!brk && j->BreakTorque() < Joint2D::kUnbreakable) brk = std::fabs(n->GetReactionTorque(invDt)) > j->BreakTorque();
        }
        if (brk) breaking.emplace_back(j);
    }
    // Each joint is tested again here, because the handler of an earlier one may have destroyed,
    // broken or disabled it.
    for (auto& ref : breaking)
        if (Joint2D* j = ref.Get(); j && !j->IsBroken() && JointAccess::Listed(j)) JointAccess::Break(j, true);
    breaking.clear();
    w.overloaded.clear();
}

// Joint2D itself is not registered: its Make is pure virtual, so it cannot be instantiated.
void RegisterJointAndEffectorComponents() {
    RegisterComponent<FixedJoint2D>("FixedJoint2D");
    RegisterComponent<HingeJoint2D>("HingeJoint2D");
    RegisterComponent<WheelJoint2D>("WheelJoint2D");
    RegisterComponent<SliderJoint2D>("SliderJoint2D");
    RegisterComponent<SpringJoint2D>("SpringJoint2D");
    RegisterComponent<DistanceJoint2D>("DistanceJoint2D");
    RegisterComponent<BuoyancyEffector2D>("BuoyancyEffector2D");
    RegisterComponent<AreaEffector2D>("AreaEffector2D");
}

}  // namespace detail

using detail::JointAccess;

// Copies settings only. _joint, _broken and _listed keep their initial values, so the copy makes a
// Box2D joint of its own once enabled; a shared pointer would be destroyed twice.
Joint2D::Joint2D(const Joint2D& o)
    : Component(o), _connectedBody(o._connectedBody), _enableCollision(o._enableCollision), _breakForce(o._breakForce),
      _breakTorque(o._breakTorque), _anchor(o._anchor), _connectedAnchor(o._connectedAnchor), _autoConfigure(o._autoConfigure) {}

// Covers a component that dies while still listed; the list holds plain pointers and would
// otherwise keep a dangling one.
Joint2D::~Joint2D() {
    DestroyNative();
    if (_listed) {
        auto& js = World().joints;
        js.erase(std::remove(js.begin(), js.end(), this), js.end());
    }
}

// Settings only; the run-time state (_joint, _broken, _listed) is not declared.
void Joint2D::DeclareFields(Fields<Joint2D>& f) {
    f.Add("connectedBody", &Joint2D::_connectedBody)
        .Add("enableCollision", &Joint2D::_enableCollision)
        .Add("breakForce", &Joint2D::_breakForce)
        .Add("breakTorque", &Joint2D::_breakTorque)
        .Add("anchor", &Joint2D::_anchor)
        .Add("connectedAnchor", &Joint2D::_connectedAnchor)
        .Add("autoConfigureConnectedAnchor", &Joint2D::_autoConfigure);
}

Rigidbody2D* Joint2D::AttachedRigidbody() const { return GetGameObject() ? GetGameObject()->GetComponent<Rigidbody2D>() : nullptr; }

// Listed before the attempt, so that a joint whose bodies are not there yet is tried again by
// CreatePendingJoints. A broken joint stays out for good.
void Joint2D::OnEnable() {
    if (_broken) return;
    if (!_listed) {
        World().joints.push_back(this);
        _listed = true;
    }
    TryCreate();
}

// Taking it off the list matters as much as destroying the joint: while listed it would count as
// pending and be made again.
void Joint2D::OnDisable() {
    DestroyNative();
    if (_listed) {
        auto& js = World().joints;
        js.erase(std::remove(js.begin(), js.end(), this), js.end());
        _listed = false;
    }
}

void Joint2D::OnDestroy() {}

// Both links are cut before the call, the component's pointer and the user data, so neither side
// can reach the other once the joint is gone.
void Joint2D::DestroyNative() {
    if (!_joint) return;
    auto& w = World().world;
    b2Joint* j = _joint;
    _joint = nullptr;
    j->GetUserData().pointer = 0;
    w.DestroyJoint(j);
}

// _broken is set first: a handler that leads back here returns at once, and TryCreate refuses from
// then on. The Box2D joint goes after the event, so handlers can still read its reaction force.
void Joint2D::Break(bool sendEvent) {
    if (_broken) return;
    _broken = true;
    if (sendEvent && GetGameObject() && GetGameObject()->ActiveInHierarchy()) {
        const auto& comps = GetGameObject()->Components();
        // Goes by index and rereads the size, since a handler may add components to this object.
        for (size_t i = 0; i < comps.size(); ++i)
            if (comps[i]->IsActiveAndEnabled()) comps[i]->OnJointBreak2D(this);
    }
    DestroyNative();
    if (_listed) {
        auto& js = World().joints;
        js.erase(std::remove(js.begin(), js.end(), this), js.end());
        _listed = false;
    }
    Destroy(this);
}

// Tells whether the Box2D joint exists afterwards. A false without a break leaves a listed joint
// pending, to be tried again before a later step.
bool Joint2D::TryCreate() {
    if (_joint || _broken || IsDestroying()) return _joint != nullptr;
    auto& w = World();
    // Box2D allows no new bodies or joints during a step, and Ground() may have to make a body
    // too.
    if (w.world.IsLocked()) return false;
    Rigidbody2D* own = AttachedRigidbody();
    if (!own || !own->NativeBody()) return false;
    b2Body* other;
    const Transform* otherTransform = nullptr;
    // A reference that was never set means the ground; one that was set but no longer resolves
    // means the body is gone, and the joint with it.
    if (_connectedBody.Base().WasSet()) {
        Rigidbody2D* cb = _connectedBody.Get();
        if (!cb) {  // the connected body was destroyed: so is the joint
            Break(false);
            return false;
        }
        // The component is there but its Box2D body is not yet: wait rather than break.
        if (!cb->NativeBody()) return false;
        other = cb->NativeBody();
        otherTransform = cb->GetTransform();
    } else {
        other = detail::Ground();
    }
    // Box2D needs two different bodies.
    if (other == own->NativeBody()) {
        log::Errorf("Joint2D: {}: connected to its own body", GetGameObject()->Path());
        return false;
    }
    Frame f;
    f.a = own->NativeBody();
    f.b = other;
    f.own = GetTransform();
    // Goes through the transform because a Box2D body knows no scale. On an object at (5, 0) with
    // scale 2 and its body there, unrotated, anchor (1, 0) lies at (7, 0) in the world, and localA
    // becomes (2, 0).
    Vector3 wa = GetTransform()->TransformPoint(_anchor);
    f.worldA = {wa.x, wa.y};
    // Both anchors start at the same world point. The result is written back to _connectedAnchor,
    // so the getter reports it, and it is taken afresh at every remake while the option is on.
    if (_autoConfigure) {
        f.worldB = f.worldA;
        if (otherTransform) {
            Vector3 l = otherTransform->InverseTransformPoint(wa);
            _connectedAnchor = {l.x, l.y};
        } else {
            _connectedAnchor = {wa.x, wa.y};
        }
    } else if (otherTransform) {
        Vector3 wb = otherTransform->TransformPoint(_connectedAnchor);
        f.worldB = {wb.x, wb.y};
    } else {
        // Without a connected body the connected anchor is a world point already.
        f.worldB = ToB2(_connectedAnchor);
    }
    f.localA = f.a->GetLocalPoint(f.worldA);
    f.localB = f.b->GetLocalPoint(f.worldB);
    _joint = Make(f);
    // The back link that SayGoodbye follows to find the component.
    if (_joint) _joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(this);
    return _joint != nullptr;
}

// Without a live joint this is just an attempt to make one. While the world is locked the old
// joint stays as it is, and the stored settings reach Box2D at a later remake.
void Joint2D::Rebuild() {
    if (!_joint) {
        TryCreate();
        return;
    }
    if (World().world.IsLocked()) return;
    DestroyNative();
    TryCreate();
}

// Tests _listed, not _joint: a joint still waiting for its old body can be made at once with the
// new one.
void Joint2D::SetConnectedBody(Rigidbody2D* body) {
    _connectedBody = body;
    if (_listed) Rebuild();
}
void Joint2D::SetEnableCollision(bool collide) {
    _enableCollision = collide;
    if (_joint) Rebuild();
}
void Joint2D::SetAnchor(Vector2 local) {
    _anchor = local;
    if (_joint) Rebuild();
}
// Auto-configure has to be off before the rebuild, or TryCreate would overwrite the point just
// given.
void Joint2D::SetConnectedAnchor(Vector2 local) {
    _connectedAnchor = local;
    _autoConfigure = false;
    if (_joint) Rebuild();
}
// Takes effect the next time the joint is made.
void Joint2D::SetAutoConfigureConnectedAnchor(bool on) { _autoConfigure = on; }

// An impulse of 2 N s over a step of 0.02 s reads as 100 N. Zero without a joint or for a step
// that is not positive.
Vector2 Joint2D::GetReactionForce(float dt) const { return _joint && dt > 0 ? FromB2(_joint->GetReactionForce(1.f / dt)) : Vector2{}; }
float Joint2D::GetReactionTorque(float dt) const { return _joint && dt > 0 ? _joint->GetReactionTorque(1.f / dt) : 0.f; }
Vector2 Joint2D::ReactionForce() const { return _joint ? FromB2(_joint->GetReactionForce(World().lastInvDt)) : Vector2{}; }
float Joint2D::ReactionTorque() const { return _joint ? _joint->GetReactionTorque(World().lastInvDt) : 0.f; }

// --- kinds

void FixedJoint2D::DeclareFields(Fields<FixedJoint2D>& f) {
    f.Include<Joint2D>().Add("frequency", &FixedJoint2D::_frequency).Add("dampingRatio", &FixedJoint2D::_dampingRatio);
}

// The weld keeps the angle the bodies have at this moment: with A at 10 and B at 40 degrees it
// holds 30. A rebuild takes that angle anew. At frequency 0 the definition's zero stiffness stays,
// which Box2D treats as rigid.
b2Joint* FixedJoint2D::Make(const Frame& f) {
    auto d = f.Between<b2WeldJointDef>();
    d.referenceAngle = f.b->GetAngle() - f.a->GetAngle();
    d.collideConnected = EnableCollision();
    if (_frequency > 0) b2AngularStiffness(d.stiffness, d.damping, _frequency, _dampingRatio, f.a, f.b);
    return World().world.CreateJoint(&d);
}

void FixedJoint2D::SetFrequency(float hz) {
    _frequency = std::max(0.f, hz);
    Rebuild();
}
void FixedJoint2D::SetDampingRatio(float r) {
    _dampingRatio = std::max(0.f, r);
    Rebuild();
}

void HingeJoint2D::DeclareFields(Fields<HingeJoint2D>& f) {
    f.Include<Joint2D>()
        .Add("useMotor", &HingeJoint2D::_useMotor)
        .Add("motor", &HingeJoint2D::_motor)
        .Add("useLimits", &HingeJoint2D::_useLimits)
        .Add("limits", &HingeJoint2D::_limits);
}

namespace {
// +1, or -1 on a mirrored object, whose own turns go the other way round in the world.
float TurnSense(const Transform* t) {
    // The sign of the determinant of the matrix's 2D part. A pure rotation gives 1, a scale of
    // (-1, 1) gives -1, and mirroring both axes gives +1 again, as that is a half turn.
    const Matrix4x4& m = t->LocalToWorldMatrix();
    return m.m[0] * m.m[5] - m.m[1] * m.m[4] < 0 ? -1.f : 1.f;
}
// The limits in the world's sense, in radians, lower first.
std::pair<float, float> WorldLimits(const JointAngleLimits2D& l, float sense) {
    // Mirroring negates both ends and so swaps them: -30..90 degrees becomes -90..30. Box2D needs
    // the lower limit first.
    const float lo = std::min(l.min, l.max) * math::Deg2Rad, hi = std::max(l.min, l.max) * math::Deg2Rad;
    return sense > 0 ? std::pair{lo, hi} : std::pair{-hi, -lo};
}
}  // namespace

// The reference angle makes the present pose angle 0, from which the limits count.
b2Joint* HingeJoint2D::Make(const Frame& f) {
    auto d = f.Between<b2RevoluteJointDef>();
    const float sense = TurnSense(f.own);
    d.referenceAngle = f.b->GetAngle() - f.a->GetAngle();
    d.collideConnected = EnableCollision();
    d.enableMotor = _useMotor;
    // 90 degrees/s becomes 1.571 rad/s, or -1.571 on a mirrored object.
    d.motorSpeed = sense * _motor.motorSpeed * math::Deg2Rad;
    d.maxMotorTorque = std::max(0.f, _motor.maxMotorTorque);
    d.enableLimit = _useLimits;
    std::tie(d.lowerAngle, d.upperAngle) = WorldLimits(_limits, sense);
    return World().world.CreateJoint(&d);
}

namespace {
// Unchecked casts: they hold because a subclass applies just the one that matches the joint type
// its own Make creates.
b2RevoluteJoint* Revolute(b2Joint* j) { return static_cast<b2RevoluteJoint*>(j); }
b2WheelJoint* Wheel(b2Joint* j) { return static_cast<b2WheelJoint*>(j); }
b2PrismaticJoint* Prismatic(b2Joint* j) { return static_cast<b2PrismaticJoint*>(j); }
b2DistanceJoint* DistanceOf(b2Joint* j) { return static_cast<b2DistanceJoint*>(j); }
}  // namespace

// Both bodies are woken so that the change also acts on a pair at rest; a sleeping body is not
// moved by the step.
void HingeJoint2D::SetUseMotor(bool on) {
    _useMotor = on;
    if (_joint) Revolute(_joint)->EnableMotor(on), _joint->GetBodyA()->SetAwake(true), _joint->GetBodyB()->SetAwake(true);
}
void HingeJoint2D::SetMotor(const JointMotor2D& m) {
    _motor = m;
    if (!_joint) return;
    // The sense is read from the transform as it is now, so an object mirrored since the joint was
    // made keeps its old motor direction until this call or a remake.
    Revolute(_joint)->SetMotorSpeed(TurnSense(GetTransform()) * m.motorSpeed * math::Deg2Rad);
    Revolute(_joint)->SetMaxMotorTorque(std::max(0.f, m.maxMotorTorque));
    _joint->GetBodyA()->SetAwake(true);
    _joint->GetBodyB()->SetAwake(true);
}
void HingeJoint2D::SetUseLimits(bool on) {
    _useLimits = on;
    if (_joint) Revolute(_joint)->EnableLimit(on);
}
void HingeJoint2D::SetLimits(const JointAngleLimits2D& l) {
    _limits = l;
    if (!_joint) return;
    const auto [lo, hi] = WorldLimits(l, TurnSense(GetTransform()));
    Revolute(_joint)->SetLimits(lo, hi);
}
// The sense turns Box2D's angle back into the object's own: 0.5 rad on a mirrored object reads as
// about -28.6 degrees.
float HingeJoint2D::JointAngle() const {
    return _joint ? TurnSense(GetTransform()) * Revolute(_joint)->GetJointAngle() * math::Rad2Deg : 0.f;
}
float HingeJoint2D::JointSpeed() const {
    return _joint ? TurnSense(GetTransform()) * Revolute(_joint)->GetJointSpeed() * math::Rad2Deg : 0.f;
}

void WheelJoint2D::DeclareFields(Fields<WheelJoint2D>& f) {
    f.Include<Joint2D>()
        .Add("useMotor", &WheelJoint2D::_useMotor)
        .Add("motor", &WheelJoint2D::_motor)
        .Add("suspension", &WheelJoint2D::_suspension)
        .Add("useLimits", &WheelJoint2D::_useLimits)
        .Add("limits", &WheelJoint2D::_limits);
}

// The axis goes from the object's space to the world and from there into body A's space. At 90
// degrees it is local up; on an object turned a quarter counter-clockwise that points along world
// -x.
b2Joint* WheelJoint2D::Make(const Frame& f) {
    auto d = f.Between<b2WheelJointDef>();
    const float rad = _suspension.angle * math::Deg2Rad;
    Vector3 axis = f.own->TransformVector({std::cos(rad), std::sin(rad), 0});
    b2Vec2 worldAxis(axis.x, axis.y);
    // Normalize returns the former length, which is near 0 when the object's scale flattens the
    // axis; world up then takes its place.
    if (worldAxis.Normalize() < b2_epsilon) worldAxis = b2Vec2(0, 1);
    d.localAxisA = f.a->GetLocalVector(worldAxis);
    d.collideConnected = EnableCollision();
    d.enableMotor = _useMotor;
    d.motorSpeed = _motor.motorSpeed * math::Deg2Rad;
    d.maxMotorTorque = std::max(0.f, _motor.maxMotorTorque);
    // Turns frequency and damping ratio into spring constants using the bodies' masses. A 1 kg
    // wheel against a static body at 2 Hz and 0.7 gets a stiffness of about 158 N/m and a damping
    // of about 17.6 N s/m.
    b2LinearStiffness(d.stiffness, d.damping, _suspension.frequency, _suspension.dampingRatio, f.a, f.b);
    // At 0 Hz the axis is rigid (Box2D would let the wheel slide freely along it).
    const bool rigid = !(_suspension.frequency > 0);
    // Rigidity is done with a limit of 0..0, which is why it overrides _useLimits and the stored
    // range.
    d.enableLimit = rigid || _useLimits;
    d.lowerTranslation = rigid ? 0 : std::min(_limits.min, _limits.max);
    d.upperTranslation = rigid ? 0 : std::max(_limits.min, _limits.max);
    return World().world.CreateJoint(&d);
}

// The same rule as in Make, applied to the live joint; the two have to agree, or a remake would
// change the wheel's behaviour.
void WheelJoint2D::ApplyLimits() {
    if (!_joint) return;
    const bool rigid = !(_suspension.frequency > 0);
    Wheel(_joint)->EnableLimit(rigid || _useLimits);
    if (rigid) Wheel(_joint)->SetLimits(0, 0);
    else Wheel(_joint)->SetLimits(std::min(_limits.min, _limits.max), std::max(_limits.min, _limits.max));
}

// The limits come along because a frequency going to or from 0 switches between the rigid axis and
// the stored range.
void WheelJoint2D::ApplySuspension() {
    if (!_joint) return;
    ApplyLimits();
    float stiffness, damping;
    b2LinearStiffness(stiffness, damping, _suspension.frequency, _suspension.dampingRatio, _joint->GetBodyA(), _joint->GetBodyB());
    Wheel(_joint)->SetStiffness(stiffness);
    Wheel(_joint)->SetDamping(damping);
}

void WheelJoint2D::SetUseMotor(bool on) {
    _useMotor = on;
    if (_joint) Wheel(_joint)->EnableMotor(on), _joint->GetBodyA()->SetAwake(true), _joint->GetBodyB()->SetAwake(true);
}
void WheelJoint2D::SetMotor(const JointMotor2D& m) {
    _motor = m;
    if (!_joint) return;
    Wheel(_joint)->SetMotorSpeed(m.motorSpeed * math::Deg2Rad);
    Wheel(_joint)->SetMaxMotorTorque(std::max(0.f, m.maxMotorTorque));
    _joint->GetBodyA()->SetAwake(true);
    _joint->GetBodyB()->SetAwake(true);
}
void WheelJoint2D::SetSuspension(const JointSuspension2D& s) {
    // Compared before the new settings overwrite the old angle.
    const bool turned = s.angle != _suspension.angle;
    _suspension = s;
    if (turned) Rebuild();
    else ApplySuspension();
}
void WheelJoint2D::SetUseLimits(bool on) {
    _useLimits = on;
    ApplyLimits();
}
void WheelJoint2D::SetLimits(const JointTranslationLimits2D& l) {
    _limits = l;
    ApplyLimits();
}
float WheelJoint2D::JointTranslation() const { return _joint ? Wheel(_joint)->GetJointTranslation() : 0.f; }
float WheelJoint2D::JointSpeed() const { return _joint ? Wheel(_joint)->GetJointAngularSpeed() * math::Rad2Deg : 0.f; }

void SliderJoint2D::DeclareFields(Fields<SliderJoint2D>& f) {
    f.Include<Joint2D>()
        .Add("angle", &SliderJoint2D::_angle)
        .Add("useMotor", &SliderJoint2D::_useMotor)
        .Add("motor", &SliderJoint2D::_motor)
        .Add("useLimits", &SliderJoint2D::_useLimits)
        .Add("limits", &SliderJoint2D::_limits);
}

// The axis is found as for the wheel, with world x as the fallback. The reference angle fixes the
// bodies' present relative rotation, since a slider lets them shift but not turn.
b2Joint* SliderJoint2D::Make(const Frame& f) {
    auto d = f.Between<b2PrismaticJointDef>();
    const float rad = _angle * math::Deg2Rad;
    Vector3 axis = f.own->TransformVector({std::cos(rad), std::sin(rad), 0});
    b2Vec2 worldAxis(axis.x, axis.y);
    if (worldAxis.Normalize() < b2_epsilon) worldAxis = b2Vec2(1, 0);
    d.localAxisA = f.a->GetLocalVector(worldAxis);
    d.referenceAngle = f.b->GetAngle() - f.a->GetAngle();
    d.collideConnected = EnableCollision();
    d.enableMotor = _useMotor;
    // No degree conversion: for a slider the motor record holds m/s, and its maxMotorTorque is
    // used as a force.
    d.motorSpeed = _motor.motorSpeed;
    d.maxMotorForce = std::max(0.f, _motor.maxMotorTorque);
    d.enableLimit = _useLimits;
    d.lowerTranslation = std::min(_limits.min, _limits.max);
    d.upperTranslation = std::max(_limits.min, _limits.max);
    return World().world.CreateJoint(&d);
}

// The axis is part of the definition, so a new one needs a remake. With auto-configure on, the
// anchors then meet again and the translation restarts from 0.
void SliderJoint2D::SetAngle(float degrees) {
    _angle = degrees;
    Rebuild();
}
void SliderJoint2D::SetUseMotor(bool on) {
    _useMotor = on;
    if (_joint) Prismatic(_joint)->EnableMotor(on);
}
void SliderJoint2D::SetMotor(const JointMotor2D& m) {
    _motor = m;
    if (!_joint) return;
    Prismatic(_joint)->SetMotorSpeed(m.motorSpeed);
    Prismatic(_joint)->SetMaxMotorForce(std::max(0.f, m.maxMotorTorque));
}
void SliderJoint2D::SetUseLimits(bool on) {
    _useLimits = on;
    if (_joint) Prismatic(_joint)->EnableLimit(on);
}
// Sorted as in Make, so limits given in reverse order work: 2..-1 becomes -1..2.
void SliderJoint2D::SetLimits(const JointTranslationLimits2D& l) {
    _limits = l;
    if (_joint) Prismatic(_joint)->SetLimits(std::min(l.min, l.max), std::max(l.min, l.max));
}
float SliderJoint2D::JointTranslation() const { return _joint ? Prismatic(_joint)->GetJointTranslation() : 0.f; }
float SliderJoint2D::JointSpeed() const { return _joint ? Prismatic(_joint)->GetJointSpeed() : 0.f; }

void SpringJoint2D::DeclareFields(Fields<SpringJoint2D>& f) {
    f.Include<Joint2D>()
        .Add("distance", &SpringJoint2D::_distance)
        .Add("autoConfigureDistance", &SpringJoint2D::_autoDistance)
        .Add("frequency", &SpringJoint2D::_frequency)
        .Add("dampingRatio", &SpringJoint2D::_dampingRatio);
}

// A measured distance is stored in _distance, where the getter finds it. If the connected anchor
// was auto-configured too, the anchors coincide and the distance is 0; b2_linearSlop then keeps
// the length above zero.
b2Joint* SpringJoint2D::Make(const Frame& f) {
    auto d = f.Between<b2DistanceJointDef>();
    if (_autoDistance) _distance = b2Distance(f.worldA, f.worldB);
    d.length = std::max(_distance, b2_linearSlop);
    // A spring has no hard stops; at 0 Hz it is rigid (Box2D would leave it slack).
    d.minLength = _frequency > 0 ? 0.f : d.length;
    d.maxLength = _frequency > 0 ? b2_maxFloat : d.length;
    d.collideConnected = EnableCollision();
    b2LinearStiffness(d.stiffness, d.damping, _frequency, _dampingRatio, f.a, f.b);
    return World().world.CreateJoint(&d);
}

// Recomputes the constants from the bodies' present masses. The length range is not touched, so
// this suits changes that leave the spring on the same side of 0 Hz.
void SpringJoint2D::ApplySpring() {
    if (!_joint) return;
    float stiffness, damping;
    b2LinearStiffness(stiffness, damping, _frequency, _dampingRatio, _joint->GetBodyA(), _joint->GetBodyB());
    DistanceOf(_joint)->SetStiffness(stiffness);
    DistanceOf(_joint)->SetDamping(damping);
}
void SpringJoint2D::SetDistance(float d) {
    _distance = std::max(0.f, d);
    // An explicit length ends the measuring; otherwise the next remake would replace it.
    _autoDistance = false;
    if (_joint) DistanceOf(_joint)->SetLength(std::max(_distance, b2_linearSlop));
}
void SpringJoint2D::SetFrequency(float hz) {
    const bool wasRigid = !(_frequency > 0);
    _frequency = std::max(0.f, hz);
    // Make sets the length range by whether the frequency is above 0, so crossing that line needs
    // a remake: 0 to 2 Hz rebuilds, 1 to 3 Hz just retunes the spring.
    if (wasRigid != !(_frequency > 0)) Rebuild();
    else ApplySpring();
}
void SpringJoint2D::SetDampingRatio(float r) {
    _dampingRatio = std::max(0.f, r);
    ApplySpring();
}

void DistanceJoint2D::DeclareFields(Fields<DistanceJoint2D>& f) {
    f.Include<Joint2D>()
        .Add("distance", &DistanceJoint2D::_distance)
        .Add("autoConfigureDistance", &DistanceJoint2D::_autoDistance)
        .Add("maxDistanceOnly", &DistanceJoint2D::_maxDistanceOnly);
}

// With a distance of 3 the length is held at 3..3, or with maxDistanceOnly at 0..3, like a rope
// that may go slack. Zero stiffness leaves the work to these stops alone.
b2Joint* DistanceJoint2D::Make(const Frame& f) {
    auto d = f.Between<b2DistanceJointDef>();
    if (_autoDistance) _distance = b2Distance(f.worldA, f.worldB);
    d.length = std::max(_distance, b2_linearSlop);
    d.minLength = _maxDistanceOnly ? 0.f : d.length;
    d.maxLength = d.length;
    d.stiffness = 0;
    d.damping = 0;
    d.collideConnected = EnableCollision();
    return World().world.CreateJoint(&d);
}

// The remake sets length, minimum and maximum together.
void DistanceJoint2D::SetDistance(float d) {
    _distance = std::max(0.f, d);
    _autoDistance = false;
    Rebuild();
}
// With the automatic distance still on, the remake also measures it again from where the anchors
// are now.
void DistanceJoint2D::SetMaxDistanceOnly(bool on) {
    _maxDistanceOnly = on;
    Rebuild();
}

}  // namespace engine
