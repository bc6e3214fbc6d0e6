#pragma once
// Values the physics components share: materials, contacts, collisions, ray hits, query filters.
// Units: metres, seconds, degrees at the API (Box2D's radians stay inside engine/physics).
#include "engine/kernel/Fields.h"
#include "engine/kernel/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Collider2D;
class Rigidbody2D;
class GameObject;

// Friction and bounciness with identity: colliders and bodies share a material by pointer, and a
// contact tells which material the other side uses (compare the pointers).
struct PhysicsMaterial2D {
    std::string name;
    float friction = 0.4f;
    float bounciness = 0.f;

    static std::shared_ptr<PhysicsMaterial2D> Create(std::string name, float friction, float bounciness = 0.f);
    // Named materials that content refers to by name ("Ice"). Register replaces one of that name.
    static void Register(std::shared_ptr<PhysicsMaterial2D> material);
    static std::shared_ptr<PhysicsMaterial2D> Named(std::string_view name);  // nullptr when unknown
    static void ClearRegistry();
};
using PhysicsMaterialPtr = std::shared_ptr<PhysicsMaterial2D>;

// A world-space box: centre and half sizes.
struct Bounds2D {
    Vector2 center;
    Vector2 extents;
    Vector2 Min() const { return center - extents; }
    Vector2 Max() const { return center + extents; }
    Vector2 Size() const { return extents * 2.f; }
    bool Contains(Vector2 p) const {
        return p.x >= center.x - extents.x && p.x <= center.x + extents.x && p.y >= center.y - extents.y &&
               p.y <= center.y + extents.y;
    }
};

struct ContactPoint2D {
    Vector2 point;           // world
    Vector2 normal;          // unit, pointing from the other collider towards this one
    float separation = 0;    // negative when penetrating
    float normalImpulse = 0;   // of the last step (N s)
    float tangentImpulse = 0;
};

enum class ContactPhase : uint8_t { Enter, Stay, Exit };

// One collision as seen from one side. Pointers are valid during the callback.
class Collision2D {
public:
    Collider2D* GetCollider() const { return collider; }            // this side
    Collider2D* GetOtherCollider() const { return otherCollider; }
    Rigidbody2D* GetRigidbody() const { return rigidbody; }         // nullptr: a collider without a body
    Rigidbody2D* GetOtherRigidbody() const { return otherRigidbody; }
    GameObject* GetGameObject() const;                              // the other collider's object
    // Velocity of the other side minus this side at the first contact point, taken when the contact
    // began (before the solver separated them). The same value in every event of the contact.
    Vector2 RelativeVelocity() const { return relativeVelocity; }
    int ContactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint2D& GetContact(int i) const { return contacts[static_cast<size_t>(i)]; }
    const std::vector<ContactPoint2D>& Contacts() const { return contacts; }
    ContactPhase Phase() const { return phase; }

    Collider2D* collider = nullptr;
    Collider2D* otherCollider = nullptr;
    Rigidbody2D* rigidbody = nullptr;
    Rigidbody2D* otherRigidbody = nullptr;
    Vector2 relativeVelocity;
    ContactPhase phase = ContactPhase::Enter;
    std::vector<ContactPoint2D> contacts;  // empty on exit
};

struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Rigidbody2D* rigidbody = nullptr;
    Vector2 point;
    Vector2 normal;
    float distance = 0;
    float fraction = 0;  // of the cast length
    explicit operator bool() const { return collider != nullptr; }
};

enum class QueryTriggers : uint8_t { UseGlobal, Collide, Ignore };

// What a query sees: colliders on the mask's layers, triggers or not (UseGlobal: the
// Physics2D::QueriesHitTriggers setting).
struct QueryFilter2D {
    uint32_t layerMask = 0xFFFFFFFFu;
    QueryTriggers triggers = QueryTriggers::UseGlobal;
};

// A material field in content: a registered name ("Ice"), or a record
// {"name": "Mud", "friction": 0.8, "bounciness": 0} made once per loaded template.
template <>
struct FieldCodec<PhysicsMaterialPtr> {
    static bool Read(PhysicsMaterialPtr& v, const nlohmann::json& j, FieldReader& r);
    static void Copy(const PhysicsMaterialPtr& src, PhysicsMaterialPtr& dst, const FieldRemap&) { dst = src; }
};

}  // namespace engine
