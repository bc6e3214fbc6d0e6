#pragma once
// Inside the physics module only: the one world and what the components share.
#include "engine/kernel/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {
class Joint2D;
class Effector2D;
}

namespace engine::detail {

inline b2Vec2 ToB2(Vector2 v) { return {v.x, v.y}; }
inline Vector2 FromB2(b2Vec2 v) { return {v.x, v.y}; }

// Two colliders by instance id, the lower first (stable order between runs).
struct PairKey {
    int64_t lo = 0, hi = 0;
    friend bool operator==(const PairKey&, const PairKey&) = default;
};
struct PairKeyHash {
    size_t operator()(const PairKey& k) const noexcept {
        return std::hash<int64_t>()(k.lo * 1000003 ^ k.hi);
    }
};
inline PairKey MakeKey(const Collider2D* a, const Collider2D* b) {
    int64_t x = a->InstanceId(), y = b->InstanceId();
    return x < y ? PairKey{x, y} : PairKey{y, x};
}

// A touching pair of colliders (lo: the collider with the lower id).
struct PairState {
    Collider2D* lo = nullptr;
    Collider2D* hi = nullptr;
    Ref<Collider2D> loRef, hiRef;
    bool trigger = false;
    Vector2 relativeVelocity;  // hi minus lo, when the pair began
    int64_t beganStep = 0;
    std::vector<b2Contact*> contacts;  // touching Box2D contacts of the pair
};

struct PendingEvent {
    PairKey key;
    ContactPhase phase;
    Ref<Collider2D> lo, hi;
    bool trigger;
    Vector2 relativeVelocity;
};

class ContactFilter final : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
};
class ContactListener final : public b2ContactListener {
public:
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
};
class DestructionListener final : public b2DestructionListener {
public:
    void SayGoodbye(b2Joint* joint) override;
    void SayGoodbye(b2Fixture*) override {}
};

struct PhysicsWorld {
    PhysicsWorld();
    b2World world;
    ContactFilter filter;
    ContactListener listener;
    DestructionListener destruction;

    // settings
    int velocityIterations = 8;
    int positionIterations = 3;
    bool queriesHitTriggers = true;
    bool autoSimulation = true;
    int maxSubSteps = 8;
    int lastSubSteps = 1;
    uint32_t masks[32];
    std::unordered_set<PairKey, PairKeyHash> ignored;

    // contents
    std::vector<Rigidbody2D*> bodies;  // with a Box2D body
    bool bodiesSorted = true;
    std::vector<Collider2D*> colliders;  // with fixtures
    std::vector<Joint2D*> joints;        // enabled joints
    std::vector<Effector2D*> effectors;

    // events
    std::unordered_map<PairKey, PairState, PairKeyHash> pairs;
    std::vector<PendingEvent> events;
    std::vector<PairKey> stayKeys;
    std::vector<std::unique_ptr<Collision2D>> collisionPool;  // reused for dispatch
    size_t collisionDepth = 0;
    bool stepping = false;
    bool dispatching = false;
    int64_t stepIndex = 0;
    uint32_t queryStamp = 0;
    float lastInvDt = 50.f;
    // A sub-step whose solve diverged: the bodies it threw, put back, and their breakable joints,
    // which break after the step like any overloaded joint.
    struct BodyPose {
        b2Vec2 p, v;
        float a, w;
    };
    std::vector<BodyPose> poses;  // per body, before the current sub-step
    std::vector<Joint2D*> overloaded;
    int lastDiverged = 0;
    int hookId = 0;
};

PhysicsWorld& World();

// Everything the physics files need of each other's private parts.
struct PhysicsAccess {
    static b2Body*& Body(Rigidbody2D* rb) { return rb->_body; }
    static std::vector<Collider2D*>& Colliders(Rigidbody2D* rb) { return rb->_colliders; }
    static int& Layer(Collider2D* c) { return c->_layer; }
    static uint32_t& QueryStamp(const Collider2D* c) { return c->_queryStamp; }
    static b2Body* Body(const Collider2D* c) { return c->_body; }
    static void Rebuild(Collider2D* c) { c->Rebuild(); }
    static void Reattach(Collider2D* c) { c->Detach(); c->Attach(); }
    static void Detach(Collider2D* c) { c->Detach(); }
    static void Attach(Collider2D* c) { c->Attach(); }
    static void ApplyMass(Rigidbody2D* rb) { rb->ApplyMass(); }
    static bool SyncCollider(Collider2D* c);  // true when rebuilt
    static void PreStep(Rigidbody2D* rb, float dt);
    static void PostStep(Rigidbody2D* rb);
    static int& Depth(Rigidbody2D* rb) { return rb->_depth; }
    static void DispatchToSide(PhysicsWorld& w, Collider2D* self, Collider2D* other, const PairState* pair, bool selfIsLo,
                               const PendingEvent& ev);
    static std::vector<Collider2D::Listener>& Listeners(Collider2D* c) { return c->_listeners; }
};

// The collider a fixture belongs to.
inline Collider2D* ColliderOf(const b2Fixture* f) { return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer); }
inline Rigidbody2D* RigidbodyOf(const b2Body* b) { return reinterpret_cast<Rigidbody2D*>(const_cast<b2Body*>(b)->GetUserData().pointer); }

// Pose of a transform as Box2D sees it: position and the rotation about z. Below a mirrored parent
// the rotation is the one the object is drawn at (its world y axis), which turns the other way
// from its own rotation; the mirroring itself stays in the shapes.
b2Transform PoseOf(const Transform* t);
// Whether the parent's world matrix mirrors (negative determinant in the plane).
bool MirroredAbove(const Transform* t);
float ZAngleRadians(const Quaternion& q);

// Dispatches buffered contact events (nothing while a dispatch is already running: that one
// reaches the new events too).
void FlushEvents();
void RemoveIgnoredPairsOf(const Collider2D* c);

// The joint and effector passes (Joint2D.cpp, Effector2D.cpp).
void CheckJointBreaks(PhysicsWorld& w);
void ApplyEffectors(PhysicsWorld& w);
void RegisterJointAndEffectorComponents();
void CreatePendingJoints(PhysicsWorld& w);

// Convex pieces of a closed outline; false (pieces empty) when the outline is not simple or has no
// area.
bool DecomposePolygon(const std::vector<Vector2>& outline, std::vector<std::vector<Vector2>>& pieces, int maxVertices);
// A valid Box2D polygon from the points (convex hull), or false when it would be degenerate.
bool MakePolygon(const b2Vec2* points, int count, b2PolygonShape& out);

}  // namespace engine::detail
