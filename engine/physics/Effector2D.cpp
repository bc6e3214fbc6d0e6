// Buoyancy and area effectors.
#include "engine/physics/Effector2D.h"

#include "engine/physics/PhysicsInternal.h"

#include <algorithm>
#include <cmath>

namespace engine {

using detail::FromB2;
using detail::ToB2;
using detail::World;

// Keeps the enabled effectors in a list on the physics world and lets each push the bodies in its
// area. ApplyEffectors collects an effector's marked colliders and hands them to its Apply, which
// gets the colliders touching them from InsideOf and filters those with Accepts. Buoyancy then
// works per fixture, from the area and centroid of the part below the surface, while the area
// effector pushes each body once. The working vectors are static and reused between calls, so none
// of this may be re-entered or run on several threads.
void Effector2D::DeclareFields(Fields<Effector2D>& f) {
    f.Add("useColliderMask", &Effector2D::_useColliderMask).Add("colliderMask", &Effector2D::_colliderMask);
}

// Adds itself at most once, however often it is enabled. Effectors act in list order.
void Effector2D::OnEnable() {
    auto& e = World().effectors;
    if (std::find(e.begin(), e.end(), this) == e.end()) e.push_back(this);
}

// The list holds raw pointers that ApplyEffectors dereferences, so a disabled effector must leave
// it. Does nothing when it is not listed.
void Effector2D::OnDisable() {
    auto& e = World().effectors;
    e.erase(std::remove(e.begin(), e.end(), this), e.end());
}

// Rejects colliders without a dynamic body first, so callers may use the attached body unchecked
// afterwards. Each mask bit stands for one layer: mask 5 takes layers 0 and 2, while for layer 1
// (5 >> 1) & 1 is 0.
bool Effector2D::Accepts(const Collider2D* c) const {
    if (!c->AttachedRigidbody() || !c->AttachedRigidbody()->IsDynamic()) return false;
    return !_useColliderMask || ((_colliderMask >> c->GetGameObject()->Layer()) & 1u);
}

namespace detail {

// Apply is protected; this friend of Effector2D lets the free function below call it.
struct EffectorAccess {
    static void Apply(Effector2D* e, const std::vector<Collider2D*>& area, float dt) { e->Apply(area, dt); }
};

void ApplyEffectors(PhysicsWorld& w) {
    if (w.effectors.empty()) return;
    static std::vector<Collider2D*> area;
    // Time covered by all sub-steps together: an inverse sub-step of 120 with 2 sub-steps gives
    // 1/60 s.
    const float dt = 1.f / w.lastInvDt * static_cast<float>(w.lastSubSteps);
    for (size_t i = 0; i < w.effectors.size(); ++i) {
        Effector2D* e = w.effectors[i];
        area.clear();
        for (Collider2D* c : e->GetGameObject()->GetComponents<Collider2D>())
            if (c->UsedByEffector() && c->HasShapes()) area.push_back(c);
        if (!area.empty()) EffectorAccess::Apply(e, area, dt);
    }
}

// Colliders touching any of the area colliders, once each.
void InsideOf(const std::vector<Collider2D*>& area, std::vector<Collider2D*>& out) {
    out.clear();
    auto& w = World();
    for (auto& [key, pair] : w.pairs) {
        for (Collider2D* a : area) {
            Collider2D* other = pair.lo == a ? pair.hi : (pair.hi == a ? pair.lo : nullptr);
            // A collider may touch several area colliders and so appear in several pairs, but is
            // listed once. Area colliders touching one another are left out.
            if (other && std::find(out.begin(), out.end(), other) == out.end() &&
                std::find(area.begin(), area.end(), other) == area.end())
                out.push_back(other);
        }
    }
    // Makes the order independent of how the pairs are iterated. AreaEffector2D draws its random
    // numbers in this order, so it affects the result.
    std::sort(out.begin(), out.end(), [](Collider2D* x, Collider2D* y) { return x->InstanceId() < y->InstanceId(); });
}

// Area and centroid of the part of a convex polygon below y = level.
float ClipBelow(const b2Vec2* v, int n, float level, b2Vec2& centroid) {
    // Each edge adds at most two points, its start and a crossing, so 2n entries are enough.
    b2Vec2 pts[2 * b2_maxPolygonVertices + 2];
    int m = 0;
    for (int i = 0; i < n; ++i) {
        b2Vec2 a = v[i], b = v[(i + 1) % n];
        bool ina = a.y <= level, inb = b.y <= level;
        if (ina) pts[m++] = a;
        if (ina != inb) {
            // The ends lie on different sides of the level here, so b.y - a.y cannot be zero. A
            // square from (0,0) to (2,2) cut at level 1 gets t = 0.5 on both sides, leaving area 2
            // with centroid (1, 0.5).
            float t = (level - a.y) / (b.y - a.y);
            pts[m++] = a + t * (b - a);
        }
    }
    if (m < 3) return 0;
    float area = 0;
    b2Vec2 c(0, 0);
    for (int i = 0; i < m; ++i) {
        b2Vec2 p = pts[i], q = pts[(i + 1) % m];
        float cr = b2Cross(p, q);
        area += cr;
        c += cr * (p + q);
    }
    area *= 0.5f;
    // Too thin a sliver would make the division below blow up. On a zero return the centroid is
    // not written, so callers must test the area first.
    if (std::fabs(area) < 1e-9f) return 0;
    // Dividing by the signed area cancels the sign of the sum, so either winding gives the right
    // centroid.
    centroid = (1.f / (6.f * area)) * c;
    return std::fabs(area);
}

float SubmergedCircle(b2Vec2 center, float r, float level, b2Vec2& centroid) {
    float h = level - (center.y - r);  // depth of the cap below the level
    if (h <= 0) return 0;
    if (h >= 2 * r) {
        centroid = center;
        return b2_pi * r * r;
    }
    // With the dry and fully covered cases gone, d lies strictly between -r and r, which keeps
    // acos and sqrt in range. For r = 1 with the level at the centre, d = 0, the area is about
    // 1.571 and the centroid about 0.424 below the centre.
    float d = r - h;  // signed distance from the centre up to the level
    float area = r * r * std::acos(d / r) - d * std::sqrt(r * r - d * d);
    // Centroid of a circular segment below the chord, measured from the centre.
    float yc = -2.f * std::pow(r * r - d * d, 1.5f) / (3.f * area);
    centroid = b2Vec2(center.x, center.y + yc);
    return area;
}

}  // namespace detail

void BuoyancyEffector2D::DeclareFields(Fields<BuoyancyEffector2D>& f) {
    f.Include<Effector2D>()
        .Add("surfaceLevel", &BuoyancyEffector2D::_surfaceLevel)
        .Add("density", &BuoyancyEffector2D::_density)
        .Add("linearDrag", &BuoyancyEffector2D::_linearDrag)
        .Add("angularDrag", &BuoyancyEffector2D::_angularDrag)
        .Add("flowAngle", &BuoyancyEffector2D::_flowAngle)
        .Add("flowMagnitude", &BuoyancyEffector2D::_flowMagnitude);
}

// The step length goes unused because these are forces, which Box2D integrates itself.
void BuoyancyEffector2D::Apply(const std::vector<Collider2D*>& area, float) {
    static std::vector<Collider2D*> inside;
    detail::InsideOf(area, inside);
    const b2Vec2 gravity = World().world.GetGravity();
    const float rad = _flowAngle * math::Deg2Rad;
    const b2Vec2 flowDir(std::cos(rad), std::sin(rad));
    for (Collider2D* c : inside) {
        if (!Accepts(c) || c->IsTrigger()) continue;
        b2Body* body = c->AttachedRigidbody()->NativeBody();
        const b2Transform& xf = body->GetTransform();
        for (const b2Fixture* f : c->NativeFixtures()) {
            const b2Shape* s = f->GetShape();
            b2Vec2 centroid;
            float a = 0;
            if (s->GetType() == b2Shape::e_polygon) {
                auto* p = static_cast<const b2PolygonShape*>(s);
                b2Vec2 v[b2_maxPolygonVertices];
                // The surface level is a world height, so the vertices are clipped in world space.
                for (int i = 0; i < p->m_count; ++i) v[i] = b2Mul(xf, p->m_vertices[i]);
                a = detail::ClipBelow(v, p->m_count, _surfaceLevel, centroid);
            } else if (s->GetType() == b2Shape::e_circle) {
                auto* ci = static_cast<const b2CircleShape*>(s);
                a = detail::SubmergedCircle(b2Mul(xf, ci->m_p), ci->m_radius, _surfaceLevel, centroid);
            }
            // Edge and chain shapes keep a at 0 and are skipped here, as is anything above the
            // surface; the centroid is unset in these cases.
            if (a <= 0) continue;
            // Archimedes: the weight of the fluid pushed aside, against gravity, at its centroid.
            b2Vec2 force = (-_density * a) * gravity;
            // Drag against the motion relative to the flow, and the flow's push.
            b2Vec2 v = body->GetLinearVelocityFromWorldPoint(centroid);
            force += (-_linearDrag * a) * v;
            force += (_flowMagnitude * a) * flowDir;
            // Acting at the centroid rather than the centre of mass also turns the body, so a
            // tilted one can right itself. The last argument wakes a sleeping body.
            body->ApplyForce(force, centroid, true);
            const float mass = body->GetMass();
            if (mass > 0)
                body->ApplyTorque(-_angularDrag * a * (body->GetInertia() / mass) * body->GetAngularVelocity(), true);
        }
    }
}

void AreaEffector2D::DeclareFields(Fields<AreaEffector2D>& f) {
    f.Include<Effector2D>()
        .Add("forceAngle", &AreaEffector2D::_forceAngle)
        .Add("forceMagnitude", &AreaEffector2D::_forceMagnitude)
        .Add("forceVariation", &AreaEffector2D::_forceVariation)
        .Add("useGlobalAngle", &AreaEffector2D::_useGlobalAngle)
        .Add("drag", &AreaEffector2D::_drag)
        .Add("angularDrag", &AreaEffector2D::_angularDrag);
}

void AreaEffector2D::Apply(const std::vector<Collider2D*>& area, float dt) {
    static std::vector<Collider2D*> inside;
    detail::InsideOf(area, inside);
    float angle = _forceAngle;
    // In local mode the push turns with the object: angle 0 on an object rotated by 90 degrees
    // pushes straight up.
    if (!_useGlobalAngle) angle += detail::ZAngleRadians(GetTransform()->Rotation()) * math::Rad2Deg;
    const float rad = angle * math::Deg2Rad;
    const b2Vec2 dir(std::cos(rad), std::sin(rad));
    std::vector<b2Body*> done;
    for (Collider2D* c : inside) {
        if (!Accepts(c) || c->IsTrigger()) continue;
        b2Body* body = c->AttachedRigidbody()->NativeBody();
        // Without this, a body with three colliders inside would be pushed and slowed three times.
        if (std::find(done.begin(), done.end(), body) != done.end()) continue;  // once per body
        done.push_back(body);
        float magnitude = _forceMagnitude;
        if (_forceVariation != 0) {
            _seed = _seed * 1664525u + 1013904223u;  // deterministic between runs
            // The top 24 bits over 2^24 give a fraction in [0, 1), so magnitude 10 with variation
            // 4 yields 10 up to just under 14.
            magnitude += _forceVariation * (static_cast<float>(_seed >> 8) / 16777216.f);
        }
        body->ApplyForceToCenter(magnitude * dir, true);
        // Dividing by 1 + dt * drag slows the body without ever reversing it, however large the
        // drag: dt 0.02 and drag 5 keep 1 / 1.1, about 91%, of the speed.
        if (_drag > 0) body->SetLinearVelocity((1.f / (1.f + dt * _drag)) * body->GetLinearVelocity());
        if (_angularDrag > 0) body->SetAngularVelocity(body->GetAngularVelocity() / (1.f + dt * _angularDrag));
    }
}

}  // namespace engine
