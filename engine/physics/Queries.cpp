// Ray casts and overlap queries.
#include "engine/physics/PhysicsInternal.h"

#include <algorithm>
#include <cmath>

namespace engine {

using detail::ColliderOf;
using detail::FromB2;
using detail::PhysicsAccess;
using detail::ToB2;
using detail::World;

namespace {

// Checks the cheapest reasons first and reads the layer from the game object, so a layer change
// counts in the next query even before a step refilters the collider. With kDefaultRaycastLayers
// (0xFFFFFFFB) an object on layer 2 shifts out a 0 bit and is rejected, while the overlap default
// of all ones lets it through.
bool Passes(const Collider2D* c, const b2Fixture* f, const QueryFilter2D& filter) {
    if (!c) return false;
    if (((filter.layerMask >> c->GetGameObject()->Layer()) & 1u) == 0) return false;
    if (f->IsSensor()) {
        bool hit = filter.triggers == QueryTriggers::Collide ||
                   (filter.triggers == QueryTriggers::UseGlobal && World().queriesHitTriggers);
        if (!hit) return false;
    }
    return true;
}

// Needs a fixture that has a collider, which both casts ensure by calling Passes first. The
// distance comes from the fraction, so length has to be the clamped ray length that RayInput
// returned, not the caller's distance.
RaycastHit2D MakeHit(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction, float length) {
    RaycastHit2D h;
    h.collider = ColliderOf(f);
    h.rigidbody = h.collider->AttachedRigidbody();
    h.point = FromB2(point);
    h.normal = FromB2(normal);
    h.fraction = fraction;
    h.distance = fraction * length;
    return h;
}

// Relies on Box2D's return values: -1 ignores the fixture and goes on, a fraction cuts the ray
// there. Later reports therefore lie no farther than the stored hit, and overwriting it without a
// comparison leaves the closest one.
struct ClosestCast final : b2RayCastCallback {
    QueryFilter2D filter;
    float length = 0;
    RaycastHit2D hit;
    float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
        if (!Passes(ColliderOf(f), f, filter)) return -1.f;
        hit = MakeHit(f, point, normal, fraction, length);
        return fraction;
    }
};

// Returns 1 after a hit so the ray keeps its full length and farther fixtures are still reported.
// Reports come in tree order, not by distance; CastAll sorts them afterwards.
struct AllCast final : b2RayCastCallback {
    QueryFilter2D filter;
    float length = 0;
    std::vector<RaycastHit2D> hits;
    float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
        Collider2D* c = ColliderOf(f);
        if (!Passes(c, f, filter)) return -1.f;
        for (auto& h : hits)
            if (h.collider == c) {  // several fixtures of one collider: keep the nearest
                if (fraction < h.fraction) h = MakeHit(f, point, normal, fraction, length);
                return 1.f;
            }
        hits.push_back(MakeHit(f, point, normal, fraction, length));
        return 1.f;
    }
};

// Fills the end points and the clamped length, or returns false for a ray that can hit nothing.
// The negated comparisons also reject NaN, and an infinite distance is refused rather than
// clamped. Direction (3, 4) with distance 10 has m = 5, so the end is origin + (6, 8).
bool RayInput(Vector2 origin, Vector2 direction, float distance, b2Vec2& a, b2Vec2& b, float& length) {
    float m = direction.Magnitude();
    if (!(m > 1e-12f) || !(distance > 0) || !std::isfinite(distance)) return false;
    length = std::min(distance, Physics2D::kUnlimitedDistance);
    a = ToB2(origin);
    b = ToB2(origin + direction * (length / m));
    return true;
}

std::vector<RaycastHit2D> CastAll(Vector2 origin, Vector2 direction, float distance, QueryFilter2D filter) {
    b2Vec2 a, b;
    AllCast cast;
    cast.filter = filter;
    if (!RayInput(origin, direction, distance, a, b, cast.length)) return {};
    World().world.RayCast(&cast, a, b);
    // Equal fractions fall back to the instance id, so hits at the same distance come out in an
    // order that does not depend on Box2D's tree.
    std::stable_sort(cast.hits.begin(), cast.hits.end(), [](const RaycastHit2D& x, const RaycastHit2D& y) {
        if (x.fraction != y.fraction) return x.fraction < y.fraction;
        return x.collider->InstanceId() < y.collider->InstanceId();
    });
    return std::move(cast.hits);
}

// Exact overlap of two shapes (Box2D's own test counts polygons within their 1 cm skin as
// overlapping; here shapes overlap when they touch or cross).
bool ShapesOverlap(const b2Shape* a, int ca, const b2Transform& xa, const b2Shape* b, int cb, const b2Transform& xb) {
    b2DistanceInput in;
    in.proxyA.Set(a, ca);
    in.proxyB.Set(b, cb);
    // Polygons and edges carry a skin as their radius, which is dropped here; a circle's radius is
    // its real size and stays.
    if (a->GetType() != b2Shape::e_circle) in.proxyA.m_radius = 0;
    if (b->GetType() != b2Shape::e_circle) in.proxyB.m_radius = 0;
    in.transformA = xa;
    in.transformB = xb;
    in.useRadii = true;
    b2SimplexCache cache;
    // b2Distance reads the cache to warm-start its search, so the count has to be zero before a
    // first call.
    cache.count = 0;
    b2DistanceOutput out;
    b2Distance(&out, &cache, &in);
    // With radii in use, overlapping shapes give distance 0; the small tolerance, about a
    // micrometre, lets shapes that just touch count despite rounding.
    return out.distance < 10.f * b2_epsilon;
}

// Collects colliders whose shapes overlap `shape` (children of a chain each tested).
struct ShapeQuery final : b2QueryCallback {
    const b2Shape* shape = nullptr;
    b2Transform xf;
    QueryFilter2D filter;
    std::span<Collider2D*> out;
    int count = 0;
    uint32_t stamp = 0;
    const Collider2D* self = nullptr;
    const b2Body* selfBody = nullptr;
    bool ReportFixture(b2Fixture* f) override {
        // Returning false ends the Box2D query, so a full buffer stops the search.
        if (count >= static_cast<int>(out.size())) return false;
        Collider2D* c = ColliderOf(f);
        // A collider with several fixtures is reported once for each. The stamp is set only on a
        // real overlap, so a fixture that misses does not hide a sibling that hits.
        if (!c || c == self || PhysicsAccess::QueryStamp(c) == stamp) return true;
        // Siblings on the same body are skipped just when the collider belongs to a Rigidbody2D.
        if (selfBody && f->GetBody() == selfBody && self->AttachedRigidbody()) return true;
        if (!Passes(c, f, filter)) return true;
        const b2Shape* s = f->GetShape();
        for (int child = 0; child < s->GetChildCount(); ++child)
            for (int qc = 0; qc < shape->GetChildCount(); ++qc)
                if (ShapesOverlap(shape, qc, xf, s, child, f->GetBody()->GetTransform())) {
                    PhysicsAccess::QueryStamp(c) = stamp;
                    out[static_cast<size_t>(count++)] = c;
                    return count < static_cast<int>(out.size());
                }
        return true;
    }
};

// Asks the broad phase once per child of the query shape and lets ShapeQuery do the exact test. A
// caller with several shapes passes the same stamp and the count so far as `already`, so results
// append without repeats.
int QueryShape(const b2Shape& shape, const b2Transform& xf, std::span<Collider2D*> out, QueryFilter2D filter, uint32_t stamp,
               const Collider2D* self = nullptr, const b2Body* selfBody = nullptr, int already = 0) {
    ShapeQuery q;
    q.shape = &shape;
    q.xf = xf;
    q.filter = filter;
    q.out = out;
    q.count = already;
    q.stamp = stamp;
    q.self = self;
    q.selfBody = selfBody;
    for (int child = 0; child < shape.GetChildCount() && q.count < static_cast<int>(out.size()); ++child) {
        b2AABB box;
        shape.ComputeAABB(&box, xf, child);
        World().world.QueryAABB(&q, box);
    }
    return q.count;
}

// Gives each query a number of its own, so marking a collider as found needs no set and no
// clearing afterwards. After 0xFFFFFFFF the counter wraps to 0; stamps are then zeroed and
// counting resumes at 1, so an old mark cannot match.
uint32_t NextStamp() {
    auto& w = World();
    if (++w.queryStamp == 0) {  // wrapped: clear every stamp
        for (Collider2D* c : w.colliders) PhysicsAccess::QueryStamp(c) = 0;
        w.queryStamp = 1;
    }
    return w.queryStamp;
}

// Narrows the broad phase's candidates with TestPoint on the real shape. Box2D answers false there
// for edges and chains, which have no inside, so a point query does not find them.
struct PointQuery final : b2QueryCallback {
    b2Vec2 p;
    QueryFilter2D filter;
    std::span<Collider2D*> out;
    int count = 0;
    uint32_t stamp = 0;
    bool ReportFixture(b2Fixture* f) override {
        if (count >= static_cast<int>(out.size())) return false;
        Collider2D* c = ColliderOf(f);
        if (!c || PhysicsAccess::QueryStamp(c) == stamp || !Passes(c, f, filter)) return true;
        if (!f->TestPoint(p)) return true;
        PhysicsAccess::QueryStamp(c) = stamp;
        out[static_cast<size_t>(count++)] = c;
        return count < static_cast<int>(out.size());
    }
};

}  // namespace

// Sees bodies where Box2D has them, so objects moved by code need SyncTransforms first. Box2D
// reports no hit for a circle or polygon that already contains the origin.
RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, QueryFilter2D filter) {
    b2Vec2 a, b;
    ClosestCast cast;
    cast.filter = filter;
    if (!RayInput(origin, direction, distance, a, b, cast.length)) return {};
    World().world.RayCast(&cast, a, b);
    return cast.hit;
}

std::vector<RaycastHit2D> Physics2D::RaycastAll(Vector2 origin, Vector2 direction, float distance, QueryFilter2D filter) {
    return CastAll(origin, direction, distance, filter);
}

int Physics2D::RaycastNonAlloc(Vector2 origin, Vector2 direction, std::span<RaycastHit2D> results, float distance,
                               QueryFilter2D filter) {
    // All hits are collected and sorted before the copy, because the nearest ones are known only
    // at the end. Five hits and a buffer of three give the three nearest and a return value of 3.
    auto hits = CastAll(origin, direction, distance, filter);
    const size_t n = std::min(hits.size(), results.size());
    std::copy_n(hits.begin(), n, results.begin());
    return static_cast<int>(n);
}

int Physics2D::OverlapPoint(Vector2 point, std::span<Collider2D*> results, QueryFilter2D filter) {
    if (results.empty()) return 0;
    PointQuery q;
    q.p = ToB2(point);
    q.filter = filter;
    q.out = results;
    q.stamp = NextStamp();
    b2AABB box;
    // The broad phase takes a box, so the point is widened by 0.1 mm each way; TestPoint still
    // decides on the point itself.
    box.lowerBound = q.p - b2Vec2(1e-4f, 1e-4f);
    box.upperBound = q.p + b2Vec2(1e-4f, 1e-4f);
    World().world.QueryAABB(&q, box);
    return q.count;
}

// Runs the buffer version with one slot, so it returns whichever match is reported first, not the
// nearest or topmost.
Collider2D* Physics2D::OverlapPoint(Vector2 point, QueryFilter2D filter) {
    Collider2D* one[1] = {nullptr};
    return OverlapPoint(point, one, filter) ? one[0] : nullptr;
}

// A zero, negative or NaN radius finds nothing. The circle stays at its local origin and the
// transform carries the centre.
int Physics2D::OverlapCircle(Vector2 center, float radius, std::span<Collider2D*> results, QueryFilter2D filter) {
    if (results.empty() || !(radius > 0)) return 0;
    b2CircleShape shape;
    shape.m_radius = radius;
    return QueryShape(shape, b2Transform(ToB2(center), b2Rot(0)), results, filter, NextStamp());
}

Collider2D* Physics2D::OverlapCircle(Vector2 center, float radius, QueryFilter2D filter) {
    Collider2D* one[1] = {nullptr};
    return OverlapCircle(center, radius, one, filter) ? one[0] : nullptr;
}

int Physics2D::OverlapBox(Vector2 center, Vector2 size, float angle, std::span<Collider2D*> results, QueryFilter2D filter) {
    if (results.empty() || !(size.x > 0) || !(size.y > 0)) return 0;
    b2PolygonShape shape;
    // SetAsBox takes half sizes: a size of (4, 2) becomes 2 and 1.
    shape.SetAsBox(size.x * 0.5f, size.y * 0.5f);
    return QueryShape(shape, b2Transform(ToB2(center), b2Rot(angle * math::Deg2Rad)), results, filter, NextStamp());
}

Collider2D* Physics2D::OverlapBox(Vector2 center, Vector2 size, float angle, QueryFilter2D filter) {
    Collider2D* one[1] = {nullptr};
    return OverlapBox(center, size, angle, one, filter) ? one[0] : nullptr;
}

int Physics2D::OverlapCollider(const Collider2D* collider, std::span<Collider2D*> results, QueryFilter2D filter) {
    if (!collider || results.empty()) return 0;
    const b2Body* body = PhysicsAccess::Body(collider);
    if (!body) return 0;
    // One stamp covers all fixtures of the collider, so a neighbour touching two of them is listed
    // once.
    uint32_t stamp = NextStamp();
    int count = 0;
    for (const b2Fixture* f : collider->NativeFixtures()) {
        count = QueryShape(*f->GetShape(), body->GetTransform(), results, filter, stamp, collider, body, count);
        if (count >= static_cast<int>(results.size())) break;
    }
    return count;
}

int Collider2D::Overlap(std::span<Collider2D*> results, QueryFilter2D filter) const {
    return Physics2D::OverlapCollider(this, results, filter);
}

}  // namespace engine
