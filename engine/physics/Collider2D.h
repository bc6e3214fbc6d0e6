#pragma once
// Colliders: shapes on an object. A collider belongs to the nearest Rigidbody2D on its object or
// above it; one without any body is static (it gets a static body of its own). Shapes are built in
// the body's frame from the collider's transform, so position, rotation, scale and mirroring below
// the body are baked in; changing the collider's transform (or its fields through the setters)
// rebuilds them at the next step.
//
// Events. Contacts found during a step are buffered and dispatched after it, to the components of
// the collider's object and of its body's object (when that is another object), and to the
// collider's subscribers:
//   OnCollisionEnter2D / OnTriggerEnter2D  the step a pair starts touching,
//   OnCollisionStay2D  / OnTriggerStay2D   every later step while it touches (not while both
//                                          bodies sleep),
//   OnCollisionExit2D  / OnTriggerExit2D   the step it stops, or at once when a collider of the
//                                          pair is disabled, destroyed or leaves the world.
// A pair is one pair of colliders, however many Box2D fixtures they have. A pair with a trigger in
// it raises trigger events and no collision. Callbacks go to enabled components of active objects.
// Box2D makes contacts only when at least one side is a dynamic body.
#include "engine/base/Lifetime.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Math.h"
#include "engine/physics/PhysicsTypes.h"

#include <functional>
#include <span>
#include <vector>

class b2Body;
class b2Fixture;
class b2Shape;

namespace engine {

class Rigidbody2D;
namespace detail {
struct PhysicsAccess;
struct PairState;
}

class Collider2D : public Component {
public:
    Collider2D() = default;
    Collider2D(const Collider2D& o);
    ~Collider2D() override;

    bool IsTrigger() const { return _isTrigger; }
    void SetTrigger(bool trigger);
    Vector2 Offset() const { return _offset; }  // in the collider's local space
    void SetOffset(Vector2 offset);
    float Density() const { return _density; }  // kg/m^2, for automatic mass
    void SetDensity(float density);
    // Own material; none: the body's, else the default (friction 0.4, bounciness 0).
    const PhysicsMaterialPtr& SharedMaterial() const { return _material; }
    void SetSharedMaterial(PhysicsMaterialPtr material);
    // The material in effect (never null).
    PhysicsMaterialPtr Material() const;
    float Friction() const { return Material()->friction; }
    float Bounciness() const { return Material()->bounciness; }
    // Effectors: on an effector's collider it marks the area the effector acts in.
    bool UsedByEffector() const { return _usedByEffector; }
    void SetUsedByEffector(bool used);

    // The body carrying its shapes (nullptr: static, on its own body).
    Rigidbody2D* AttachedRigidbody() const { return _attached; }
    // In the world: enabled, active, with shapes.
    bool HasShapes() const { return !_fixtures.empty(); }
    // World bounds of its shapes (empty bounds at the transform when it has none).
    Bounds2D Bounds() const;
    bool OverlapPoint(Vector2 worldPoint) const;
    // Colliders overlapping this one into the buffer (see Physics2D::OverlapCollider).
    int Overlap(std::span<Collider2D*> results, QueryFilter2D filter = {}) const;
    bool IsTouching(const Collider2D* other) const;
    bool IsTouchingLayers(uint32_t layerMask = 0xFFFFFFFFu) const;

    // Streams of this collider's own events. A subscription bound to an owner ends with the owner's
    // life; Unsubscribe ends it early. Subscribers run after the components' callbacks.
    using CollisionListener = std::function<void(const Collision2D&)>;            // Phase() tells which
    using TriggerListener = std::function<void(ContactPhase, Collider2D* other)>;
    int SubscribeCollisions(CollisionListener listener, Component* owner = nullptr);
    int SubscribeTriggers(TriggerListener listener, Component* owner = nullptr);
    void Unsubscribe(int id);

    // Box2D fixtures while in the world (diagnostics).
    const std::vector<b2Fixture*>& NativeFixtures() const { return _fixtures; }

    static void DeclareFields(Fields<Collider2D>& f);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnTransformParentChanged() override;

protected:
    // Shapes in body space; `toBody` maps the collider's local space (with the offset not applied).
    struct ShapeSink {
        virtual ~ShapeSink() = default;
        virtual void Add(const b2Shape& shape) = 0;
    };
    virtual void BuildShapes(const Matrix4x4& toBody, ShapeSink& sink) const = 0;
    // Rebuilds the shapes (fields changed).
    void Rebuild();

private:
    friend struct detail::PhysicsAccess;
    friend struct detail::PairState;
    void Attach();  // finds its body and creates the fixtures
    void Detach();  // destroys the fixtures (and its own static body)
    void CreateFixtures();
    void DestroyFixtures();

    bool _isTrigger = false;
    Vector2 _offset;
    float _density = 1.f;
    PhysicsMaterialPtr _material;
    bool _usedByEffector = false;

    Rigidbody2D* _attached = nullptr;
    b2Body* _body = nullptr;    // the body carrying the fixtures
    b2Body* _ownBody = nullptr; // own static body when there is no Rigidbody2D
    std::vector<b2Fixture*> _fixtures;
    int _layer = 0;             // layer the fixtures were filtered with
    int _index = -1;            // in the world's collider list
    mutable uint32_t _queryStamp = 0;  // dedupe in queries
    float _toBody[6] = {};      // the local-to-body map the fixtures were built with
    struct Listener {
        int id;
        CollisionListener collision;
        TriggerListener trigger;
        LifeWatch owner;
        bool bound;
    };
    std::vector<Listener> _listeners;
};

class BoxCollider2D : public Collider2D {
public:
    Vector2 Size() const { return _size; }
    void SetSize(Vector2 size);
    static void DeclareFields(Fields<BoxCollider2D>& f);

protected:
    void BuildShapes(const Matrix4x4& toBody, ShapeSink& sink) const override;

private:
    Vector2 _size{1, 1};
};

class CircleCollider2D : public Collider2D {
public:
    float Radius() const { return _radius; }
    void SetRadius(float radius);
    static void DeclareFields(Fields<CircleCollider2D>& f);

protected:
    // A circle under non-uniform scale takes the larger scale.
    void BuildShapes(const Matrix4x4& toBody, ShapeSink& sink) const override;

private:
    float _radius = 0.5f;
};

// One or more closed outlines (convex or not, either winding). Each is split into convex pieces of
// at most 8 vertices; an outline that crosses itself or has no area builds nothing (logged).
class PolygonCollider2D : public Collider2D {
public:
    const std::vector<std::vector<Vector2>>& Paths() const { return _paths; }
    int PathCount() const { return static_cast<int>(_paths.size()); }
    void SetPaths(std::vector<std::vector<Vector2>> paths);
    void SetPoints(std::vector<Vector2> outline) { SetPaths({std::move(outline)}); }
    // The convex pieces of the outlines in local space (what the shapes are made of).
    const std::vector<std::vector<Vector2>>& ConvexPieces() const;
    static void DeclareFields(Fields<PolygonCollider2D>& f);

protected:
    void BuildShapes(const Matrix4x4& toBody, ShapeSink& sink) const override;

private:
    std::vector<std::vector<Vector2>> _paths;
    mutable std::vector<std::vector<Vector2>> _pieces;
    mutable bool _piecesValid = false;
};

// An open line of two-sided segments.
class EdgeCollider2D : public Collider2D {
public:
    const std::vector<Vector2>& Points() const { return _points; }
    void SetPoints(std::vector<Vector2> points);
    static void DeclareFields(Fields<EdgeCollider2D>& f);

protected:
    void BuildShapes(const Matrix4x4& toBody, ShapeSink& sink) const override;

private:
    std::vector<Vector2> _points{{-0.5f, 0}, {0.5f, 0}};
};

// Terrain: a Box2D chain, smooth over its joints, one-sided. An open chain drawn left to right is
// solid below it (things above it collide); a loop drawn counter-clockwise is solid inside.
class ChainCollider2D : public Collider2D {
public:
    const std::vector<Vector2>& Points() const { return _points; }
    void SetPoints(std::vector<Vector2> points);
    bool Loop() const { return _loop; }
    void SetLoop(bool loop);
    static void DeclareFields(Fields<ChainCollider2D>& f);

protected:
    void BuildShapes(const Matrix4x4& toBody, ShapeSink& sink) const override;

private:
    std::vector<Vector2> _points;
    bool _loop = false;
};

// Registers the physics components under their type names (content refers to them).
void RegisterPhysicsComponents();

}  // namespace engine
