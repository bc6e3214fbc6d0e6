// The world: settings, layer matrix, contact filter and listener, the step and event dispatch.
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/content/TextResources.h"
#include "engine/kernel/Loop.h"
#include "engine/physics/Joint2D.h"
#include "engine/physics/PhysicsInternal.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace detail {

// The three callback objects are members, so they live as long as the Box2D world that calls them.
// All 32 layer masks start full, so every layer collides with every other until told otherwise.
// Contacts reported to the listener during a step only queue events; DispatchAll hands them to
// components once the step is over.
PhysicsWorld::PhysicsWorld() : world(b2Vec2(0.f, -9.81f)) {
    for (auto& m : masks) m = 0xFFFFFFFFu;
    world.SetContactFilter(&filter);
    world.SetContactListener(&listener);
    world.SetDestructionListener(&destruction);
}

PhysicsWorld& World() {
    // Never freed: components may outlive static destruction at exit.
    static PhysicsWorld* w = new PhysicsWorld();
    return *w;
}

// The sign of the parent's 2x2 determinant tells whether the parents flip the plane. A parent
// scaled (-1, 1) gives -1 * 1 - 0 = -1, so true; two flips cancel out and give false.
bool MirroredAbove(const Transform* t) {
    const Transform* parent = t->Parent();
    if (!parent) return false;
    const Matrix4x4& m = parent->LocalToWorldMatrix();
    return m.m[0] * m.m[5] - m.m[1] * m.m[4] < 0;
}

b2Transform PoseOf(const Transform* t) {
    Vector3 p = t->Position();
    if (MirroredAbove(t)) {
        // Under a mirror the rotation does not give the angle seen in the world, so it is read
        // from the matrix's Y axis, which is (-sin, cos) for a plain turn. A child turned 30
        // degrees under a parent scaled (-1, 1) has the Y axis (0.5, 0.87), which gives -30
        // degrees.
        const Matrix4x4& m = t->LocalToWorldMatrix();
        return b2Transform(b2Vec2(p.x, p.y), b2Rot(std::atan2(-m.m[4], m.m[5])));
    }
    return b2Transform(b2Vec2(p.x, p.y), b2Rot(ZAngleRadians(t->Rotation())));
}

float ZAngleRadians(const Quaternion& q) {
    // A turn about z alone has x = y = 0 and half the angle in z and w: 90 degrees is z = w =
    // 0.707, and 2 * atan2 gives 90 back. This skips the Euler conversion in the usual 2D case.
    if (std::fabs(q.x) < 1e-7f && std::fabs(q.y) < 1e-7f) return 2.f * std::atan2(q.z, q.w);
    return q.EulerAngles().z * math::Deg2Rad;
}

bool ContactFilter::ShouldCollide(b2Fixture* fa, b2Fixture* fb) {
    Collider2D* a = ColliderOf(fa);
    Collider2D* b = ColliderOf(fb);
    // Fixtures of one collider never collide with each other, and a fixture without a collider
    // collides with nothing.
    if (!a || !b || a == b) return false;
    PhysicsWorld& w = World();
    int la = PhysicsAccess::Layer(a), lb = PhysicsAccess::Layer(b);
    // Reading one side's mask is enough because all code that writes masks keeps them symmetric.
    // The layer is used as an index unchecked, so it must be 0..31.
    if (((w.masks[la] >> lb) & 1u) == 0) return false;
    if (!w.ignored.empty() && w.ignored.count(MakeKey(a, b))) return false;
    return true;
}

// Box2D reports contacts per fixture pair, while events are per collider pair. The first contact
// of a pair creates its state and queues Enter; further ones are only added to the list, so that
// EndContact can tell when the last is gone.
void ContactListener::BeginContact(b2Contact* contact) {
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (!a || !b) return;
    PhysicsWorld& w = World();
    PairKey key = MakeKey(a, b);
    auto [it, fresh] = w.pairs.try_emplace(key);
    PairState& pair = it->second;
    pair.contacts.push_back(contact);
    if (!fresh) return;
    const bool aIsLo = a->InstanceId() == key.lo;
    pair.lo = aIsLo ? a : b;
    pair.hi = aIsLo ? b : a;
    pair.loRef = pair.lo;
    pair.hiRef = pair.hi;
    pair.trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    pair.beganStep = w.stepIndex;
    // Relative velocity now, before the solver pushes the bodies apart.
    b2WorldManifold wm;
    contact->GetWorldManifold(&wm);
    b2Body* ba = contact->GetFixtureA()->GetBody();
    b2Body* bb = contact->GetFixtureB()->GetBody();
    // Sensor contacts have no manifold points, so the midpoint between the two centres of mass
    // stands in.
    b2Vec2 point = contact->GetManifold()->pointCount > 0 ? wm.points[0] : 0.5f * (ba->GetWorldCenter() + bb->GetWorldCenter());
    b2Vec2 rel = bb->GetLinearVelocityFromWorldPoint(point) - ba->GetLinearVelocityFromWorldPoint(point);
    // Stored as the hi collider's velocity minus the lo one's, whichever way round Box2D ordered
    // the fixtures. With lo at rest and hi moving left at 3 m/s it is (-3, 0).
    pair.relativeVelocity = aIsLo ? FromB2(rel) : FromB2(-rel);
    w.events.push_back({key, ContactPhase::Enter, pair.loRef, pair.hiRef, pair.trigger, pair.relativeVelocity});
}

void ContactListener::EndContact(b2Contact* contact) {
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (!a || !b) return;
    PhysicsWorld& w = World();
    PairKey key = MakeKey(a, b);
    auto it = w.pairs.find(key);
    if (it == w.pairs.end()) return;
    PairState& pair = it->second;
    auto& cs = pair.contacts;
    cs.erase(std::remove(cs.begin(), cs.end(), contact), cs.end());
    // Exit waits for the last fixture contact, so a collider of several shapes sliding from one to
    // the next does not leave and enter again.
    if (!cs.empty()) return;
    // The event carries all it needs, because the pair is erased before it is dispatched. Its
    // velocity is still the one measured at Enter.
    w.events.push_back({key, ContactPhase::Exit, pair.loRef, pair.hiRef, pair.trigger, pair.relativeVelocity});
    w.pairs.erase(it);
}

namespace {

// Calls the enabled components of one object, unless the object is missing or inactive. Going by
// index, with the size read on every pass, allows for a callback that adds components.
void CallSide(GameObject* go, const Collision2D& c, bool trigger, Collider2D* other, ContactPhase phase) {
    if (!go || !go->ActiveInHierarchy()) return;
    const auto& comps = go->Components();
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* comp = comps[i];
        if (!comp->IsActiveAndEnabled()) continue;
        if (trigger) {
            switch (phase) {
                case ContactPhase::Enter: comp->OnTriggerEnter2D(other); break;
                case ContactPhase::Stay: comp->OnTriggerStay2D(other); break;
                case ContactPhase::Exit: comp->OnTriggerExit2D(other); break;
            }
        } else {
            switch (phase) {
                case ContactPhase::Enter: comp->OnCollisionEnter2D(c); break;
                case ContactPhase::Stay: comp->OnCollisionStay2D(c); break;
                case ContactPhase::Exit: comp->OnCollisionExit2D(c); break;
            }
        }
    }
}

void FillContacts(const PairState* pair, Collider2D* self, std::vector<ContactPoint2D>& out) {
    out.clear();
    if (!pair) return;
    for (b2Contact* contact : pair->contacts) {
        const b2Manifold* m = contact->GetManifold();
        // GetWorldManifold fills in nothing when there are no points, so wm must not be read then.
        if (m->pointCount == 0) continue;
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        // Box2D's normal points from fixture A to B; ours from the other side to this one.
        const bool selfIsA = ColliderOf(contact->GetFixtureA()) == self;
        b2Vec2 n = selfIsA ? -wm.normal : wm.normal;
        for (int i = 0; i < m->pointCount; ++i)
            out.push_back({FromB2(wm.points[i]), FromB2(n), wm.separations[i], m->points[i].normalImpulse, m->points[i].tangentImpulse});
    }
}

}  // namespace

void PhysicsAccess::DispatchToSide(PhysicsWorld& w, Collider2D* self, Collider2D* other, const PairState* pair, bool selfIsLo,
                                   const PendingEvent& ev) {
    // One record per nesting level (callbacks may cause nested dispatches), reused between steps.
    if (w.collisionDepth >= w.collisionPool.size()) w.collisionPool.push_back(std::make_unique<Collision2D>());
    // The pool holds pointers, so this reference stays valid when a nested dispatch grows the
    // pool. Each way out of the method must lower collisionDepth again, or the record is never
    // reused.
    Collision2D& c = *w.collisionPool[w.collisionDepth++];
    c.collider = self;
    c.otherCollider = other;
    c.rigidbody = self->AttachedRigidbody();
    c.otherRigidbody = other->AttachedRigidbody();
    // Each side gets the other collider's velocity minus its own: the stored value is hi minus lo,
    // so it is negated for hi.
    c.relativeVelocity = selfIsLo ? ev.relativeVelocity : -ev.relativeVelocity;
    c.phase = ev.phase;
    if (ev.phase == ContactPhase::Exit || ev.trigger) c.contacts.clear();
    else FillContacts(pair, self, c.contacts);

    GameObject* own = self->GetGameObject();
    Rigidbody2D* rb = self->AttachedRigidbody();
    // The body's object hears the event too, but only when it is not the collider's own object, or
    // its components would be called twice. The Ref notices if a callback on the first object
    // destroys it.
    Ref<GameObject> bodyObject(rb && rb->GetGameObject() != own ? rb->GetGameObject() : nullptr);
    const Collision2D& local = c;
    Ref<Collider2D> selfRef(self);
    CallSide(own, local, ev.trigger, other, ev.phase);
    if (bodyObject) CallSide(bodyObject.Get(), local, ev.trigger, other, ev.phase);
    // A callback may have destroyed the collider, and its listener list with it, so the list must
    // not be touched.
    if (!selfRef) {
        --w.collisionDepth;
        return;
    }
    auto& ls = self->_listeners;
    for (size_t i = 0; i < ls.size(); ++i) {
        // A listener bound to an owner is skipped once the owner is gone; one without an owner is
        // called regardless.
        if (ls[i].bound && !ls[i].owner.Alive()) continue;
        if (ev.trigger) {
            if (ls[i].trigger) {
                // Called through a copy: a listener that subscribes another may make the list
                // reallocate, which would free the function while it runs.
                auto fn = ls[i].trigger;
                fn(ev.phase, other);
            }
        } else if (ls[i].collision) {
            auto fn = ls[i].collision;
            fn(local);
        }
    }
    // Drop subscriptions whose owner is gone.
    ls.erase(std::remove_if(ls.begin(), ls.end(), [](const Collider2D::Listener& l) { return l.bound && !l.owner.Alive(); }), ls.end());
    --w.collisionDepth;
}

namespace {

void DispatchEvent(PhysicsWorld& w, const PendingEvent& ev) {
    Collider2D* lo = ev.lo.Get();
    Collider2D* hi = ev.hi.Get();
    // Pending events hold references, not raw pointers. If either collider was destroyed since the
    // event was queued, neither side is told.
    if (!lo || !hi) return;
    const PairState* pair = nullptr;
    if (ev.phase != ContactPhase::Exit) {
        auto it = w.pairs.find(ev.key);
        if (it != w.pairs.end()) pair = &it->second;
    }
    PhysicsAccess::DispatchToSide(w, lo, hi, pair, true, ev);
    if (ev.phase != ContactPhase::Exit) {
        // Looked up again because callbacks on the first side may have ended the contact and
        // erased the pair. Without a pair the second side gets an empty contact list.
        auto it = w.pairs.find(ev.key);
        pair = it != w.pairs.end() ? &it->second : nullptr;
    }
    if (ev.lo.Get() && ev.hi.Get()) PhysicsAccess::DispatchToSide(w, hi, lo, pair, false, ev);
}

// Callbacks may queue more events, for example by destroying a collider in contact. The index loop
// reaches those as well, and each event is copied first because the push may move the array.
void DrainEvents(PhysicsWorld& w) {
    for (size_t i = 0; i < w.events.size(); ++i) {
        PendingEvent ev = w.events[i];
        DispatchEvent(w, ev);
    }
    w.events.clear();
}

// Stay is sent only while at least one side is an awake, non-static body, so resting pairs go
// quiet. Static bodies are left out whatever their awake flag says.
bool PairAwake(const PairState& p) {
    b2Body* a = PhysicsAccess::Body(p.lo);
    b2Body* b = PhysicsAccess::Body(p.hi);
    return (a && a->IsAwake() && a->GetType() != b2_staticBody) || (b && b->IsAwake() && b->GetType() != b2_staticBody);
}

// Sends the queued Enter and Exit events first, then Stay for pairs still touching. Queued as
// (5,9) Enter, (2,7) Enter, (5,9) Exit, they go out as (2,7) Enter, (5,9) Enter, (5,9) Exit. The
// dispatching flag keeps callbacks from starting a second round.
void DispatchAll(PhysicsWorld& w) {
    if (w.dispatching) return;
    w.dispatching = true;
    // Box2D reports in the order of its contact list, which depends on the world's history; the
    // collider ids give the same order on every run (a pair's own enter and exit keep theirs).
    std::stable_sort(w.events.begin(), w.events.end(), [](const PendingEvent& a, const PendingEvent& b) {
        return a.key.lo != b.key.lo ? a.key.lo < b.key.lo : a.key.hi < b.key.hi;
    });
    DrainEvents(w);
    // The keys are copied out before any Stay callback runs, since callbacks may erase pairs from
    // the map. Pairs that began in this step are left out: they have just had their Enter.
    w.stayKeys.clear();
    for (auto& [key, pair] : w.pairs)
        if (pair.beganStep != w.stepIndex && PairAwake(pair)) w.stayKeys.push_back(key);
    // Map order is not stable between runs; ids are.
    std::sort(w.stayKeys.begin(), w.stayKeys.end(), [](const PairKey& a, const PairKey& b) { return a.lo != b.lo ? a.lo < b.lo : a.hi < b.hi; });
    for (const PairKey& key : w.stayKeys) {
        auto it = w.pairs.find(key);
        // An earlier callback in this loop may have ended this contact.
        if (it == w.pairs.end()) continue;
        const PairState& p = it->second;
        PendingEvent ev{key, ContactPhase::Stay, p.loRef, p.hiRef, p.trigger, p.relativeVelocity};
        DispatchEvent(w, ev);
        // Events caused by the callback go out before the next Stay, so no pair gets a Stay after
        // its own Exit.
        DrainEvents(w);
    }
    DrainEvents(w);
    w.dispatching = false;
}

// Puts parents before their nested bodies, so that writing a parent's pose back cannot carry off a
// child already written. Bodies of equal depth keep their order. Returns whether it had to sort.
bool SortBodies(PhysicsWorld& w) {
    if (w.bodiesSorted) return false;
    std::stable_sort(w.bodies.begin(), w.bodies.end(), [](Rigidbody2D* a, Rigidbody2D* b) {
        return PhysicsAccess::Depth(a) < PhysicsAccess::Depth(b);
    });
    w.bodiesSorted = true;
    return true;
}

// Carries transform changes into Box2D: bodies first, then colliders, then joints waiting to be
// created, which thus find the bodies in place. Each listed body must have its Box2D body, as the
// pointer is used unchecked.
void SyncAll(PhysicsWorld& w) {
    SortBodies(w);
    for (Rigidbody2D* rb : w.bodies) {
        Transform* t = rb->GetTransform();
        if (!t->HasChanged()) continue;
        b2Body* body = PhysicsAccess::Body(rb);
        b2Transform pose = PoseOf(t);
        const b2Transform& cur = body->GetTransform();
        // Differences below a micrometre (1e-12 is a squared distance) or a millionth of a radian
        // count as rounding and do not disturb the body.
        if (b2DistanceSquared(pose.p, cur.p) > 1e-12f || std::fabs(pose.q.GetAngle() - body->GetAngle()) > 1e-6f) {
            // Keep the angle continuous (Box2D does not wrap it).
            float angle = body->GetAngle() + std::remainder(pose.q.GetAngle() - body->GetAngle(), 2.f * b2_pi);
            body->SetTransform(pose.p, angle);
            if (body->GetType() != b2_staticBody) body->SetAwake(true);  // a moved sleeper would hang in the air
        }
    }
    for (size_t i = 0; i < w.colliders.size(); ++i) PhysicsAccess::SyncCollider(w.colliders[i]);
    // Cleared only after both passes, so the change flags of the bodies' transforms still stand
    // while the colliders sync.
    for (Rigidbody2D* rb : w.bodies) rb->GetTransform()->SetHasChanged(false);
    CreatePendingJoints(w);
}

// Finds the body that comes closest to Box2D's limits on movement and turning per step. With the
// default limit of 2 m, 150 m/s at dt = 0.02 is 3 m, a fraction of 1.5, so ceil(1.5 / 0.5) = 3
// sub-steps of 1 m. Sleeping, disabled and static bodies do not count.
int SubStepsFor(PhysicsWorld& w, float dt) {
    if (w.maxSubSteps <= 1) return 1;
    float worst = 0;  // fraction of Box2D's per-step limits
    for (Rigidbody2D* rb : w.bodies) {
        b2Body* b = PhysicsAccess::Body(rb);
        if (b->GetType() == b2_staticBody || !b->IsAwake() || !b->IsEnabled()) continue;
        float rot = std::fabs(b->GetAngularVelocity()) * dt / b2_maxRotation;
        float move = b->GetLinearVelocity().Length() * dt / b2_maxTranslation;
        worst = std::max(worst, std::max(rot, move));
    }
    // Within half of a limit: cut the step so each sub-step stays below half.
    int n = worst > 0.5f ? static_cast<int>(std::ceil(worst / 0.5f)) : 1;
    return std::clamp(n, 1, w.maxSubSteps);
}

// Entries match w.bodies by index, so the list must not be changed or reordered before
// ContainDivergence reads them.
void SavePoses(PhysicsWorld& w) {
    w.poses.resize(w.bodies.size());
    for (size_t i = 0; i < w.bodies.size(); ++i) {
        const b2Body* b = PhysicsAccess::Body(w.bodies[i]);
        w.poses[i] = {b->GetPosition(), b->GetLinearVelocity(), b->GetAngle(), b->GetAngularVelocity()};
    }
}

// Box2D moves a body at most b2_maxTranslation and b2_maxRotation per step, plus a few clamped
// position corrections; only a rigid weld's unclamped correction (a joint torn far beyond its
// limits, typically on a hard crash) moves one further. Such a solve feeds on itself and within a
// few steps throws the bodies to astronomic coordinates, where every later step (continuous
// collision most of all) costs seconds. A diverging velocity solve shows as a body driven past half
// of the sub-stepped speed cap (400 m/s at 50 steps a second, five times the fastest rover): the
// sub-steps its speed asks for would let it go ever faster. The bodies either threw are put back
// where they were before the sub-step, and their breakable joints are handed to the joint break
// check. Returns how many.
int ContainDivergence(PhysicsWorld& w, float dt) {
    // dt is the whole step here, not the sub-step: 0.5 * 8 * 2 m / 0.02 s = 400 m/s.
    const float maxSpeed = 0.5f * float(std::max(1, w.maxSubSteps)) * b2_maxTranslation / dt;
    // With Box2D's default constants these come to 2 + 0.02 + 0.8 = 2.82 m and 90 + 32 = 122
    // degrees.
    constexpr float kMaxMove = b2_maxTranslation + 4 * b2_linearSlop + 4 * b2_maxLinearCorrection;
    constexpr float kMaxTurn = b2_maxRotation + 4 * b2_maxAngularCorrection;
    int diverged = 0;
    for (size_t i = 0; i < w.bodies.size() && i < w.poses.size(); ++i) {
        b2Body* b = PhysicsAccess::Body(w.bodies[i]);
        if (b->GetType() != b2_dynamicBody) continue;
        const auto& was = w.poses[i];
        const b2Vec2 p = b->GetPosition();
        const float a = b->GetAngle();
        const bool finite = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(a);
        const float speed = b->GetLinearVelocity().Length();
        // The speed must also have grown in this sub-step, so a body that was already this fast is
        // not put back merely for its speed.
        const bool runaway = speed > maxSpeed && speed > was.v.Length();
        if (finite && !runaway && (p - was.p).LengthSquared() <= kMaxMove * kMaxMove && std::fabs(a - was.a) <= kMaxTurn) continue;
        ++diverged;
        b->SetTransform(was.p, was.a);
        b->SetLinearVelocity(was.v);
        b->SetAngularVelocity(was.w);
        // A joint goes on the list if its force or its torque can break it. It hangs on both of
        // its bodies, so the search keeps it from being listed twice when both diverged.
        for (const b2JointEdge* e = b->GetJointList(); e; e = e->next) {
            auto* j = reinterpret_cast<Joint2D*>(e->joint->GetUserData().pointer);
            if (!j || (j->BreakForce() >= Joint2D::kUnbreakable && j->BreakTorque() >= Joint2D::kUnbreakable)) continue;
            if (std::find(w.overloaded.begin(), w.overloaded.end(), j) == w.overloaded.end()) w.overloaded.push_back(j);
        }
    }
    return diverged;
}

}  // namespace

// Delivers events that arose outside a step, such as the Exit of a collider just removed. During a
// step or a dispatch it does nothing, because the queue is emptied there anyway.
void FlushEvents() {
    PhysicsWorld& w = World();
    if (w.stepping || w.dispatching || w.events.empty()) return;
    w.dispatching = true;
    DrainEvents(w);
    w.dispatching = false;
}

// The set holds ids, not pointers, and the collider may be either half of a key, so the whole set
// is searched.
void RemoveIgnoredPairsOf(const Collider2D* c) {
    PhysicsWorld& w = World();
    if (w.ignored.empty()) return;
    const int64_t id = c->InstanceId();
    for (auto it = w.ignored.begin(); it != w.ignored.end();)
        it = (it->lo == id || it->hi == id) ? w.ignored.erase(it) : std::next(it);
}

}  // namespace detail

using detail::PhysicsAccess;
using detail::World;

int Physics2D::InstallInLoop() {
    auto& w = World();
    // Replace rather than trust the old id: Loop::RemoveAllStageHooks may have dropped it.
    if (w.hookId) Loop::RemoveStageHook(w.hookId);
    w.hookId = Loop::AddStageHook(LoopStage::Physics, [] {
        // autoSimulation is read on every call, so switching it takes effect without installing
        // the hook again.
        if (World().autoSimulation) Simulate(static_cast<float>(Time::fixedDeltaTime));
    });
    return w.hookId;
}

void Physics2D::UninstallFromLoop() {
    auto& w = World();
    if (w.hookId) Loop::RemoveStageHook(w.hookId);
    w.hookId = 0;
}

Vector2 Physics2D::Gravity() { return detail::FromB2(World().world.GetGravity()); }
void Physics2D::SetGravity(Vector2 g) { World().world.SetGravity(detail::ToB2(g)); }
int Physics2D::VelocityIterations() { return World().velocityIterations; }
void Physics2D::SetVelocityIterations(int n) { World().velocityIterations = std::max(1, n); }
int Physics2D::PositionIterations() { return World().positionIterations; }
void Physics2D::SetPositionIterations(int n) { World().positionIterations = std::max(1, n); }
bool Physics2D::QueriesHitTriggers() { return World().queriesHitTriggers; }
void Physics2D::SetQueriesHitTriggers(bool hit) { World().queriesHitTriggers = hit; }
bool Physics2D::AutoSimulation() { return World().autoSimulation; }
void Physics2D::SetAutoSimulation(bool on) { World().autoSimulation = on; }
int Physics2D::MaxSubSteps() { return World().maxSubSteps; }
// 1 turns sub-stepping off. The number also sets the speed ceiling in ContainDivergence: at dt =
// 0.02, 8 allows 400 m/s and 16 allows 800.
void Physics2D::SetMaxSubSteps(int n) { World().maxSubSteps = std::clamp(n, 1, 64); }
// The number planned for the last step, even if a divergence cut it short.
int Physics2D::LastSubSteps() { return World().lastSubSteps; }
int Physics2D::LastDivergedBodies() { return World().lastDiverged; }
// Counts fixture pairs whose bounding boxes overlap, touching or not; ContactCount counts touching
// collider pairs.
int Physics2D::NativeContactCount() { return World().world.GetContactCount(); }

namespace {
bool ValidLayer(int l) { return l >= 0 && l < Physics2D::kLayerCount; }

// Changing a mask does not affect contacts Box2D already has. Refilter marks them for a new check
// at the next step and lets pairs refused so far be found again.
void RefilterAll() {
    for (Collider2D* c : World().colliders)
        for (b2Fixture* f : c->NativeFixtures()) f->Refilter();
}
}  // namespace

// Writes both directions, which ShouldCollide relies on. Ignoring 3 and 5 clears bit 5 in masks[3]
// and bit 3 in masks[5].
void Physics2D::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!ValidLayer(a) || !ValidLayer(b)) {
        log::Errorf("Physics2D.IgnoreLayerCollision: layer out of range 0..31 ({}, {})", a, b);
        return;
    }
    auto& w = World();
    uint32_t before = w.masks[a];
    if (ignore) {
        w.masks[a] &= ~(1u << b);
        w.masks[b] &= ~(1u << a);
    } else {
        w.masks[a] |= 1u << b;
        w.masks[b] |= 1u << a;
    }
    // The masks are symmetric, so a change in a's mask shows a change in b's too. Refiltering goes
    // through every fixture, so it is skipped when nothing changed.
    if (w.masks[a] != before) RefilterAll();
}

bool Physics2D::GetIgnoreLayerCollision(int a, int b) {
    if (!ValidLayer(a) || !ValidLayer(b)) return false;
    return ((World().masks[a] >> b) & 1u) == 0;
}

uint32_t Physics2D::GetLayerCollisionMask(int layer) { return ValidLayer(layer) ? World().masks[layer] : 0u; }

void Physics2D::SetLayerCollisionMask(int layer, uint32_t mask) {
    if (!ValidLayer(layer)) {
        log::Errorf("Physics2D.SetLayerCollisionMask: layer {} is out of range 0..31", layer);
        return;
    }
    // Goes through IgnoreLayerCollision so that the other layers' masks follow. Mask 1 for layer 2
    // leaves it colliding with layer 0 only and clears bit 2 in all the others.
    for (int other = 0; other < kLayerCount; ++other) IgnoreLayerCollision(layer, other, ((mask >> other) & 1u) == 0);
}

// Everything is read into local tables first and applied only once all of it is valid, so a bad
// file leaves the names and masks as they were.
bool Physics2D::LoadLayerSettings(const nlohmann::json& table, std::string* error) {
    auto fail = [&](std::string text) {
        log::Error("Physics2D.LoadLayerSettings: " + text);
        if (error) *error = text;
        return false;
    };
    if (!table.is_object() || !table.contains("layers") || !table["layers"].is_object())
        return fail("expected an object with \"layers\"");
    std::vector<std::pair<int, std::string>> names;
    std::unordered_map<std::string, int> byName;
    for (auto& [name, value] : table["layers"].items()) {
        if (!value.is_number_integer() || !ValidLayer(value.get<int>()))
            return fail("layer \"" + name + "\" needs a number 0..31");
        names.emplace_back(value.get<int>(), name);
        byName[name] = value.get<int>();
    }
    uint32_t masks[kLayerCount] = {};
    if (table.contains("collisions")) {
        const auto& coll = table["collisions"];
        if (!coll.is_object()) return fail("\"collisions\" must be an object");
        for (auto& [name, list] : coll.items()) {
            auto a = byName.find(name);
            if (a == byName.end()) return fail("collisions: unknown layer \"" + name + "\"");
            if (!list.is_array()) return fail("collisions: \"" + name + "\" needs a list of layer names");
            for (const auto& other : list) {
                if (!other.is_string()) return fail("collisions: \"" + name + "\" lists a non-name");
                auto b = byName.find(other.get<std::string>());
                if (b == byName.end()) return fail("collisions: unknown layer \"" + other.get<std::string>() + "\"");
                // Naming a pair from one side is enough. With A = 1 and B = 2, "A": ["B"] sets
                // masks[1] to 4 and masks[2] to 2. Once "collisions" is present, pairs not listed
                // do not collide; without it all do.
                masks[a->second] |= 1u << b->second;
                masks[b->second] |= 1u << a->second;
            }
        }
    } else {
        for (auto& m : masks) m = 0xFFFFFFFFu;
    }
    for (auto& [layer, name] : names) Layers::SetName(layer, name);
    auto& w = World();
    std::copy(std::begin(masks), std::end(masks), w.masks);
    RefilterAll();
    return true;
}

bool Physics2D::LoadLayerSettingsFromContent(std::string* error) {
    auto text = content::LoadTextResource("Config/layers");
    if (!text) {
        log::Error("Physics2D.LoadLayerSettings: Config/layers not found");
        if (error) *error = "Config/layers not found";
        return false;
    }
    // With exceptions turned off, a syntax error comes back as a discarded value.
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded()) {
        log::Error("Physics2D.LoadLayerSettings: Config/layers is not valid JSON");
        if (error) *error = "Config/layers is not valid JSON";
        return false;
    }
    return LoadLayerSettings(j, error);
}

void Physics2D::IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore) {
    if (!a || !b || a == b) return;
    auto& w = World();
    auto key = detail::MakeKey(a, b);
    // True only if the set really changed, so repeated calls cost no refiltering. The key is the
    // same for (a, b) and (b, a).
    bool changed = ignore ? w.ignored.insert(key).second : w.ignored.erase(key) > 0;
    if (!changed) return;
    // Refilter only one side: Box2D re-runs the filter on every contact of the fixture.
    for (b2Fixture* f : a->NativeFixtures()) f->Refilter();
}

bool Physics2D::GetIgnoreCollision(const Collider2D* a, const Collider2D* b) {
    if (!a || !b) return false;
    return World().ignored.count(detail::MakeKey(a, b)) > 0;
}

void Physics2D::SyncTransforms() {
    auto& w = World();
    // Box2D bodies must not be moved while the world is stepping. Event callbacks run after that,
    // so they may call this.
    if (w.stepping) return;
    detail::SyncAll(w);
}

// One step: transforms in, sub-steps, poses out, then joint breaks, effectors and events. User
// callbacks for contacts come last, when the world is unlocked and all poses are written back.
void Physics2D::Simulate(float dt) {
    auto& w = World();
    if (w.stepping || w.dispatching) {
        log::Error("Physics2D.Simulate: called during a physics step");
        return;
    }
    // Written this way round so that NaN is turned away along with zero and negative values.
    if (!(dt > 0)) return;
    w.stepping = true;
    ++w.stepIndex;
    detail::SyncAll(w);
    for (Rigidbody2D* rb : w.bodies) PhysicsAccess::PreStep(rb, dt);
    // Counted after PreStep, so velocities set there are included.
    const int n = detail::SubStepsFor(w, dt);
    w.lastSubSteps = n;
    const float h = dt / static_cast<float>(n);
    // Box2D normally clears forces after each Step, so they would act in the first sub-step only.
    // 10 N over 0.02 s in 4 sub-steps should give 0.2 N s, but would give 0.05.
    if (n > 1) w.world.SetAutoClearForces(false);
    w.lastDiverged = 0;
    for (int i = 0; i < n; ++i) {
        detail::SavePoses(w);
        w.world.Step(h, w.velocityIterations, w.positionIterations);
        // The rest of a diverged step is not solved: the overloaded joints break first.
        if ((w.lastDiverged = detail::ContainDivergence(w, dt)) > 0) break;
    }
    if (n > 1) {
        // Done by hand now, also after an early break, or the forces would act again in the next
        // step.
        w.world.ClearForces();
        w.world.SetAutoClearForces(true);
    }
    // Box2D gets joint reaction forces from impulses times the inverse time step, and the step
    // last solved was h: 200 for h = 0.005, not the 50 of a whole 0.02 s step.
    w.lastInvDt = 1.f / h;
    // SyncAll has sorted the list, so parents write their transforms before nested bodies do.
    for (Rigidbody2D* rb : w.bodies) PhysicsAccess::PostStep(rb);
    w.stepping = false;
    detail::CheckJointBreaks(w);
    detail::ApplyEffectors(w);
    detail::DispatchAll(w);
}

// Restores the settings only: bodies, layer names and the loop hook stay.
void Physics2D::ResetSettings() {
    auto& w = World();
    w.world.SetGravity(b2Vec2(0.f, -9.81f));
    w.velocityIterations = 8;
    w.positionIterations = 3;
    w.queriesHitTriggers = true;
    w.autoSimulation = true;
    w.maxSubSteps = 8;
    w.lastSubSteps = 1;
    w.lastDiverged = 0;
    for (auto& m : w.masks) m = 0xFFFFFFFFu;
    w.ignored.clear();
    // Needed because both the masks and the ignored pairs may have changed under existing
    // contacts.
    RefilterAll();
}

int Physics2D::BodyCount() { return World().world.GetBodyCount(); }
int Physics2D::ContactCount() { return static_cast<int>(World().pairs.size()); }

}  // namespace engine
