/*
 * Turns collider components into Box2D fixtures and keeps them in step with transforms, layers and
 * settings. Attach joins the nearest rigidbody up the hierarchy or makes a static body, then
 * CreateFixtures maps the collider into that body's frame and lets the subclass's BuildShapes hand
 * shapes to a sink. Geometry setters call Rebuild, which replaces the fixtures on the same body;
 * SyncCollider does so only when the placement relative to the body changed. Detach undoes Attach,
 * and FlushEvents runs once a change is complete. Materials are shared by pointer and can be
 * looked up by name.
 */
#include "engine/base/Log.h"
#include "engine/base/Numbers.h"
#include "engine/physics/PhysicsInternal.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace engine {

using detail::FromB2;
using detail::PhysicsAccess;
using detail::ToB2;
using detail::World;

// --- materials

std::shared_ptr<PhysicsMaterial2D> PhysicsMaterial2D::Create(std::string name, float friction, float bounciness) {
    auto m = std::make_shared<PhysicsMaterial2D>();
    m->name = std::move(name);
    // With 0 as the first argument, std::max turns NaN into 0 as well as negative values, because
    // 0 < NaN is false.
    m->friction = std::max(0.f, friction);
    m->bounciness = std::max(0.f, bounciness);
    return m;
}

namespace {
// Built on first call, so static initializers elsewhere can register materials whatever their
// order. std::less<> lets Named search with a string_view without building a string.
std::map<std::string, PhysicsMaterialPtr, std::less<>>& MaterialRegistry() {
    static std::map<std::string, PhysicsMaterialPtr, std::less<>> r;
    return r;
}
const PhysicsMaterialPtr& DefaultMaterial() {
    static const PhysicsMaterialPtr m = PhysicsMaterial2D::Create("Default", 0.4f, 0.f);
    return m;
}
}  // namespace

void PhysicsMaterial2D::Register(std::shared_ptr<PhysicsMaterial2D> material) {
    // std::move is only a cast here; the pointer is emptied inside the assignment, after its name
    // has served as the key. A second material of the same name replaces the first in the map,
    // while colliders holding the first keep it.
    if (material) MaterialRegistry()[material->name] = std::move(material);
}
std::shared_ptr<PhysicsMaterial2D> PhysicsMaterial2D::Named(std::string_view name) {
    auto& r = MaterialRegistry();
    auto it = r.find(name);
    return it == r.end() ? nullptr : it->second;
}
void PhysicsMaterial2D::ClearRegistry() { MaterialRegistry().clear(); }

bool FieldCodec<PhysicsMaterialPtr>::Read(PhysicsMaterialPtr& v, const nlohmann::json& j, FieldReader& r) {
    if (j.is_null()) {
        v = nullptr;
        return true;
    }
    if (j.is_string()) {
        // The name is resolved while reading, so the material must be registered before content
        // that uses it is loaded. An unknown name leaves v null.
        v = PhysicsMaterial2D::Named(j.get<std::string>());
        if (!v) return r.Fail("unknown physics material \"" + j.get<std::string>() + "\""), false;
        return true;
    }
    if (!j.is_object()) return r.Fail("expected material name or record, " + r.Got(j)), false;
    auto m = std::make_shared<PhysicsMaterial2D>();
    for (auto& [key, value] : j.items()) {
        if (key == "name" && value.is_string()) m->name = value.get<std::string>();
        else if ((key == "friction" || key == "bounciness") && value.is_number()) {
            const auto f = numbers::FloatOfJson(value);
            if (!f) return r.Fail("material: \"" + key + "\" is out of range"), false;
            (key == "friction" ? m->friction : m->bounciness) = std::max(0.f, *f);
        } else return r.Fail("material: unexpected \"" + key + "\""), false;
    }
    // Assigned only after every key was accepted, so a bad record leaves the previous material in
    // v.
    v = std::move(m);
    return true;
}

GameObject* Collision2D::GetGameObject() const { return otherCollider ? otherCollider->GetGameObject() : nullptr; }

// --- Collider2D

Collider2D::Collider2D(const Collider2D& o)
    : Component(o), _isTrigger(o._isTrigger), _offset(o._offset), _density(o._density), _material(o._material),
      _usedByEffector(o._usedByEffector) {}

Collider2D::~Collider2D() {
    // The fixtures carry a raw pointer to this collider, so none may outlive it.
    if (_body) Detach();
}

void Collider2D::DeclareFields(Fields<Collider2D>& f) {
    f.Add("isTrigger", &Collider2D::_isTrigger)
        .Add("offset", &Collider2D::_offset)
        .Add("density", &Collider2D::_density)
        .Add("material", &Collider2D::_material)
        .Add("usedByEffector", &Collider2D::_usedByEffector);
}

void Collider2D::OnEnable() {
    Attach();
    detail::FlushEvents();
}

void Collider2D::OnDisable() {
    Detach();
    detail::FlushEvents();
}

void Collider2D::OnDestroy() {
    detail::RemoveIgnoredPairsOf(this);
    _listeners.clear();
}

void Collider2D::OnTransformParentChanged() {
    if (!IsActiveAndEnabled()) return;
    // A new parent can mean another rigidbody, so the body has to be chosen again; Rebuild would
    // keep the old one.
    Detach();
    Attach();
    detail::FlushEvents();
}

void Collider2D::Attach() {
    auto& w = World();
    if (_body) Detach();
    // Box2D does not allow bodies or fixtures to be created during its step. The collider is left
    // without a body, and methods that need one test _body.
    if (w.world.IsLocked()) {
        log::Errorf("Collider2D: {}: cannot add shapes during the physics step", GetGameObject()->Path());
        return;
    }
    Rigidbody2D* rb = nullptr;
    // The search starts at the collider's own object. A Rigidbody2D without a native body is
    // passed over and the search goes on upwards.
    for (GameObject* o = GetGameObject(); o && !rb; o = o->Parent())
        if (auto* r = o->GetComponent<Rigidbody2D>(); r && r->NativeBody()) rb = r;
    if (rb) {
        _attached = rb;
        _body = rb->NativeBody();
        PhysicsAccess::Colliders(rb).push_back(this);
    } else {
        b2BodyDef def;
        def.type = b2_staticBody;
        b2Transform pose = detail::PoseOf(GetTransform());
        def.position = pose.p;
        def.angle = pose.q.GetAngle();
        // _ownBody is set only for a body made here, which Detach must destroy. A rigidbody's body
        // is borrowed through _body alone.
        _ownBody = _body = w.world.CreateBody(&def);
    }
    // The position in the world's list is remembered so that Detach can remove the entry without a
    // search.
    _index = static_cast<int>(w.colliders.size());
    w.colliders.push_back(this);
    _layer = GetGameObject()->Layer();
    CreateFixtures();
    // Box2D recomputes a body's mass when a fixture with density is added, so this must follow
    // CreateFixtures.
    if (_attached) PhysicsAccess::ApplyMass(_attached);
}

void Collider2D::Detach() {
    if (!_body) return;
    auto& w = World();
    // Must come first, since it destroys the fixtures through _body, which is cleared below.
    DestroyFixtures();
    if (_index >= 0 && _index < static_cast<int>(w.colliders.size()) && w.colliders[_index] == this) {
        // The last entry fills the gap: removing B from [A, B, C] gives [A, C], and C's _index
        // becomes 1. When this collider is itself the last, it is assigned to its own slot, which
        // is why _index is reset only afterwards.
        w.colliders[_index] = w.colliders.back();
        w.colliders[_index]->_index = _index;
        w.colliders.pop_back();
    }
    _index = -1;
    if (_attached) {
        auto& list = PhysicsAccess::Colliders(_attached);
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        PhysicsAccess::ApplyMass(_attached);
    }
    if (_ownBody) w.world.DestroyBody(_ownBody);
    _ownBody = nullptr;
    _body = nullptr;
    _attached = nullptr;
}

namespace {

// The collider's local space in its body's frame, as a 2D affine map.
void LocalToBody(const Collider2D* c, b2Body* body, float out[6]) {
    const Matrix4x4& m = c->GetTransform()->LocalToWorldMatrix();
    b2Vec2 o(m.m[12], m.m[13]), ex(m.m[0], m.m[1]), ey(m.m[4], m.m[5]);
    const b2Transform& xf = body->GetTransform();
    // The origin is shifted and turned back by the body's pose, the axes only turned. For a body
    // at (3, 0) turned 90 degrees and a collider at (3, 2), the origin becomes (2, 0). Scale stays
    // in the axes, because Box2D bodies have none and the shapes must carry it.
    b2Vec2 lo = b2MulT(xf, o), lx = b2MulT(xf.q, ex), ly = b2MulT(xf.q, ey);
    out[0] = lx.x, out[1] = lx.y, out[2] = ly.x, out[3] = ly.y, out[4] = lo.x, out[5] = lo.y;
}

Matrix4x4 ToMatrix(const float a[6]) {
    Matrix4x4 m;
    m.m[0] = a[0], m.m[1] = a[1], m.m[4] = a[2], m.m[5] = a[3], m.m[12] = a[4], m.m[13] = a[5];
    return m;
}

b2Vec2 Apply(const Matrix4x4& m, Vector2 p) { return {m.m[0] * p.x + m.m[4] * p.y + m.m[12], m.m[1] * p.x + m.m[5] * p.y + m.m[13]}; }
// A negative determinant means the winding is flipped. Scale (-1, 1) gives -1, but (-1, -1) gives
// 1, which is just a half turn.
bool Mirrored(const Matrix4x4& m) { return m.m[0] * m.m[5] - m.m[1] * m.m[4] < 0; }
float MaxScale(const Matrix4x4& m) {
    return std::max(std::sqrt(m.m[0] * m.m[0] + m.m[1] * m.m[1]), std::sqrt(m.m[4] * m.m[4] + m.m[5] * m.m[5]));
}

}  // namespace

void Collider2D::CreateFixtures() {
    // Kept in _toBody so that SyncCollider can later tell whether the fixtures still fit.
    LocalToBody(this, _body, _toBody);
    struct Sink final : ShapeSink {
        Collider2D* self;
        b2FixtureDef def;
        void Add(const b2Shape& shape) override {
            def.shape = &shape;
            // CreateFixture clones the shape, so BuildShapes may pass one from its stack. The same
            // def serves each shape of the collider.
            self->_fixtures.push_back(self->_body->CreateFixture(&def));
        }
    } sink;
    sink.self = this;
    auto material = Material();
    // Only a rigidbody's fixtures carry density; the collider's own static body has no mass.
    sink.def.density = _attached ? std::max(0.f, _density) : 0.f;
    sink.def.friction = material->friction;
    sink.def.restitution = material->bounciness;
    sink.def.isSensor = _isTrigger;
    sink.def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    BuildShapes(ToMatrix(_toBody), sink);
}

void Collider2D::DestroyFixtures() {
    for (b2Fixture* f : _fixtures) _body->DestroyFixture(f);  // touching contacts end here (exit events)
    _fixtures.clear();
}

void Collider2D::Rebuild() {
    // Not attached: the setter has stored its value, and the next Attach builds from it.
    if (!_body) return;
    if (World().world.IsLocked()) return;
    DestroyFixtures();
    CreateFixtures();
    if (_attached) PhysicsAccess::ApplyMass(_attached);
    detail::FlushEvents();
}

bool detail::PhysicsAccess::SyncCollider(Collider2D* c) {
    Transform* t = c->GetTransform();
    const int layer = c->GetGameObject()->Layer();
    // Checked before the early return below, because a layer change does not mark the transform.
    // Refilter makes Box2D judge existing contacts again under the new layer.
    if (layer != c->_layer) {
        c->_layer = layer;
        for (b2Fixture* f : c->_fixtures) f->Refilter();
    }
    const bool bodyMoved = c->_attached && c->_attached->GetTransform()->HasChanged();
    if (!t->HasChanged() && !bodyMoved) return false;
    if (c->_ownBody) {
        b2Transform pose = PoseOf(t);
        const b2Transform& cur = c->_ownBody->GetTransform();
        // Skips SetTransform for mere rounding noise. The first limit applies to a squared
        // distance, so 1e-12 stands for 1e-6 units.
        if (b2DistanceSquared(pose.p, cur.p) > 1e-12f || std::fabs(pose.q.GetAngle() - c->_ownBody->GetAngle()) > 1e-6f)
            c->_ownBody->SetTransform(pose.p, pose.q.GetAngle());
    }
    float now[6];
    // Measured after the own body was moved, since the result is relative to it. Moving or turning
    // a collider with its own body therefore leaves the map the same, and only a change such as
    // scale shows up.
    LocalToBody(c, c->_body, now);
    t->SetHasChanged(false);
    bool same = true;
    // A child carried along by its rigidbody keeps the same six numbers and needs no rebuild, so
    // its contacts survive.
    for (int i = 0; i < 6 && same; ++i) same = std::fabs(now[i] - c->_toBody[i]) <= 1e-5f;
    if (same) return false;
    c->Rebuild();
    return true;
}

void Collider2D::SetTrigger(bool trigger) {
    if (_isTrigger == trigger) return;
    _isTrigger = trigger;
    Rebuild();
}
void Collider2D::SetOffset(Vector2 offset) {
    _offset = offset;
    Rebuild();
}
void Collider2D::SetDensity(float density) {
    _density = std::max(0.f, density);
    if (_attached) {
        // Changed in place to keep contacts. Box2D's SetDensity leaves the body's mass alone, so
        // ApplyMass must follow. Without a rigidbody the value is only stored.
        for (b2Fixture* f : _fixtures) f->SetDensity(_density);
        PhysicsAccess::ApplyMass(_attached);
    }
}
void Collider2D::SetSharedMaterial(PhysicsMaterialPtr material) {
    _material = std::move(material);
    auto m = Material();
    for (b2Fixture* f : _fixtures) {
        f->SetFriction(m->friction);
        f->SetRestitution(m->bounciness);
    }
    // A Box2D contact stores friction and restitution mixed when it was created, so existing
    // contacts would keep the old values without this reset.
    if (_body)
        for (b2ContactEdge* e = _body->GetContactList(); e; e = e->next) e->contact->ResetFriction(), e->contact->ResetRestitution();
}
// The collider's own material wins, then the rigidbody's, then the shared default, so callers need
// no null check.
PhysicsMaterialPtr Collider2D::Material() const {
    if (_material) return _material;
    if (_attached && _attached->SharedMaterial()) return _attached->SharedMaterial();
    return DefaultMaterial();
}
void Collider2D::SetUsedByEffector(bool used) { _usedByEffector = used; }

Bounds2D Collider2D::Bounds() const {
    // Without fixtures the result is a box of zero size at the transform's position.
    if (_fixtures.empty()) {
        Vector3 p = GetTransform()->Position();
        return {{p.x, p.y}, {0, 0}};
    }
    b2Vec2 lo(b2_maxFloat, b2_maxFloat), hi(-b2_maxFloat, -b2_maxFloat);
    // The body's pose is used, so a transform moved since the last sync does not show here yet.
    const b2Transform& xf = _body->GetTransform();
    auto add = [&](b2Vec2 p) {
        lo = b2Min(lo, p);
        hi = b2Max(hi, p);
    };
    for (const b2Fixture* f : _fixtures) {
        const b2Shape* s = f->GetShape();
        switch (s->GetType()) {
            case b2Shape::e_circle: {
                auto* c = static_cast<const b2CircleShape*>(s);
                b2Vec2 p = b2Mul(xf, c->m_p);
                // A circle has no vertices to add, so the two opposite corners of its square stand
                // in; rotation does not matter to them.
                add(p - b2Vec2(c->m_radius, c->m_radius));
                add(p + b2Vec2(c->m_radius, c->m_radius));
                break;
            }
            case b2Shape::e_polygon: {
                auto* p = static_cast<const b2PolygonShape*>(s);
                for (int i = 0; i < p->m_count; ++i) add(b2Mul(xf, p->m_vertices[i]));
                break;
            }
            case b2Shape::e_edge: {
                auto* e = static_cast<const b2EdgeShape*>(s);
                add(b2Mul(xf, e->m_vertex1));
                add(b2Mul(xf, e->m_vertex2));
                break;
            }
            case b2Shape::e_chain: {
                auto* ch = static_cast<const b2ChainShape*>(s);
                for (int i = 0; i < ch->m_count; ++i) add(b2Mul(xf, ch->m_vertices[i]));
                break;
            }
            default: break;
        }
    }
    // The second value is half the size: lo (0, 0) and hi (4, 2) give centre (2, 1) and extents
    // (2, 1).
    return {FromB2(0.5f * (lo + hi)), FromB2(0.5f * (hi - lo))};
}

bool Collider2D::OverlapPoint(Vector2 p) const {
    // Box2D's edge and chain shapes have no inside, so for edge and chain colliders this is false
    // at any point.
    for (const b2Fixture* f : _fixtures)
        if (f->TestPoint(ToB2(p))) return true;
    return false;
}

bool Collider2D::IsTouching(const Collider2D* other) const {
    if (!other) return false;
    return World().pairs.count(detail::MakeKey(this, other)) > 0;
}

bool Collider2D::IsTouchingLayers(uint32_t mask) const {
    if (!_body) return false;
    for (b2ContactEdge* e = _body->GetContactList(); e; e = e->next) {
        b2Contact* c = e->contact;
        // Box2D creates a contact as soon as the enlarged bounding boxes overlap, so its presence
        // alone does not mean touching.
        if (!c->IsTouching()) continue;
        Collider2D* a = detail::ColliderOf(c->GetFixtureA());
        Collider2D* b = detail::ColliderOf(c->GetFixtureB());
        // The list belongs to the whole body, so it also holds contacts of other colliders on the
        // same rigidbody. For those other stays null and they are skipped.
        Collider2D* other = a == this ? b : (b == this ? a : nullptr);
        // Bit n of the mask stands for layer n: layer 8 matches when mask & 256 is set.
        if (other && ((mask >> other->GetGameObject()->Layer()) & 1u)) return true;
    }
    return false;
}

namespace {
int NextListenerId() {
    // One counter serves all colliders and both kinds of listener. Ids start at 1, so 0 can mean
    // no subscription.
    static int id = 0;
    return ++id;
}
}  // namespace

int Collider2D::SubscribeCollisions(CollisionListener listener, Component* owner) {
    int id = NextListenerId();
    // The last value records that there was an owner at all, which an empty LifeWatch alone could
    // not tell from a listener without one.
    _listeners.push_back({id, std::move(listener), {}, owner ? owner->Life().Watch() : LifeWatch{}, owner != nullptr});
    return id;
}

int Collider2D::SubscribeTriggers(TriggerListener listener, Component* owner) {
    int id = NextListenerId();
    _listeners.push_back({id, {}, std::move(listener), owner ? owner->Life().Watch() : LifeWatch{}, owner != nullptr});
    return id;
}

void Collider2D::Unsubscribe(int id) {
    // The entry is blanked rather than erased, so the others keep their places in the vector.
    // Setting bound beside an empty watch keeps it distinct from a live listener without an owner.
    for (auto& l : _listeners)
        if (l.id == id) l.bound = true, l.owner = LifeWatch{}, l.collision = {}, l.trigger = {};
}

// --- shapes

void BoxCollider2D::DeclareFields(Fields<BoxCollider2D>& f) { f.Include<Collider2D>().Add("size", &BoxCollider2D::_size); }

void BoxCollider2D::SetSize(Vector2 size) {
    _size = size;
    Rebuild();
}

void BoxCollider2D::BuildShapes(const Matrix4x4& m, ShapeSink& sink) const {
    const Vector2 h = _size * 0.5f, o = Offset();
    // Each corner goes through the full map, so a skewing parent yields a parallelogram rather
    // than a wrong box. Size 2 x 1 without offset or scaling gives corners from (-1, -0.5) to (1,
    // 0.5).
    b2Vec2 v[4] = {Apply(m, o + Vector2{-h.x, -h.y}), Apply(m, o + Vector2{h.x, -h.y}), Apply(m, o + Vector2{h.x, h.y}),
                   Apply(m, o + Vector2{-h.x, h.y})};
    b2PolygonShape shape;
    if (detail::MakePolygon(v, 4, shape)) sink.Add(shape);
    else log::Errorf("BoxCollider2D: {}: size {} x {} is too small for a shape", GetGameObject()->Path(), _size.x, _size.y);
}

void CircleCollider2D::DeclareFields(Fields<CircleCollider2D>& f) { f.Include<Collider2D>().Add("radius", &CircleCollider2D::_radius); }

void CircleCollider2D::SetRadius(float radius) {
    _radius = radius;
    Rebuild();
}

void CircleCollider2D::BuildShapes(const Matrix4x4& m, ShapeSink& sink) const {
    // A Box2D circle cannot become an ellipse, so the larger axis scale is used: radius 0.5 under
    // scale (2, 3) becomes 1.5.
    const float r = _radius * MaxScale(m);
    // Written as a negation so that a NaN radius is refused too.
    if (!(r > b2_linearSlop)) {
        log::Errorf("CircleCollider2D: {}: radius {} is too small for a shape", GetGameObject()->Path(), _radius);
        return;
    }
    b2CircleShape shape;
    shape.m_p = Apply(m, Offset());
    shape.m_radius = r;
    sink.Add(shape);
}

void PolygonCollider2D::DeclareFields(Fields<PolygonCollider2D>& f) { f.Include<Collider2D>().Add("paths", &PolygonCollider2D::_paths); }

void PolygonCollider2D::SetPaths(std::vector<std::vector<Vector2>> paths) {
    _paths = std::move(paths);
    // Must be cleared before Rebuild, which reads ConvexPieces through BuildShapes and would
    // otherwise use the old outline.
    _piecesValid = false;
    Rebuild();
}

const std::vector<std::vector<Vector2>>& PolygonCollider2D::ConvexPieces() const {
    // Pieces are cached in local space, before offset and scale, so moving or scaling the collider
    // does not repeat the decomposition.
    if (_piecesValid) return _pieces;
    _pieces.clear();
    std::vector<std::vector<Vector2>> pieces;
    for (size_t i = 0; i < _paths.size(); ++i) {
        if (!detail::DecomposePolygon(_paths[i], pieces, b2_maxPolygonVertices)) {
            log::Errorf("PolygonCollider2D: {}: outline {} crosses itself or has no area", GetGameObject() ? GetGameObject()->Path() : "", i);
            // A bad outline is dropped and the others still count. As the result is cached, the
            // error is not logged again on each rebuild.
            continue;
        }
        for (auto& p : pieces) _pieces.push_back(std::move(p));
    }
    _piecesValid = true;
    return _pieces;
}

void PolygonCollider2D::BuildShapes(const Matrix4x4& m, ShapeSink& sink) const {
    const Vector2 o = Offset();
    b2Vec2 v[b2_maxPolygonVertices];
    for (const auto& piece : ConvexPieces()) {
        const int n = static_cast<int>(piece.size());
        // v cannot overflow as long as DecomposePolygon keeps to the vertex limit that
        // ConvexPieces passes to it.
        for (int i = 0; i < n; ++i) v[i] = Apply(m, piece[static_cast<size_t>(i)] + o);
        b2PolygonShape shape;
        if (detail::MakePolygon(v, n, shape)) sink.Add(shape);
    }
}

void EdgeCollider2D::DeclareFields(Fields<EdgeCollider2D>& f) { f.Include<Collider2D>().Add("points", &EdgeCollider2D::_points); }

void EdgeCollider2D::SetPoints(std::vector<Vector2> points) {
    _points = std::move(points);
    Rebuild();
}

void EdgeCollider2D::BuildShapes(const Matrix4x4& m, ShapeSink& sink) const {
    const Vector2 o = Offset();
    // Written as i + 1 < size because size() - 1 would wrap around for an empty list. Four points
    // give three edges.
    for (size_t i = 0; i + 1 < _points.size(); ++i) {
        b2Vec2 a = Apply(m, _points[i] + o), b = Apply(m, _points[i + 1] + o);
        // Compared after mapping, so a segment shrunk to almost nothing by scale is left out. Both
        // sides are squared to avoid a root.
        if (b2DistanceSquared(a, b) <= b2_linearSlop * b2_linearSlop) continue;
        b2EdgeShape shape;
        shape.SetTwoSided(a, b);
        sink.Add(shape);
    }
}

void ChainCollider2D::DeclareFields(Fields<ChainCollider2D>& f) {
    f.Include<Collider2D>().Add("points", &ChainCollider2D::_points).Add("loop", &ChainCollider2D::_loop);
}

void ChainCollider2D::SetPoints(std::vector<Vector2> points) {
    _points = std::move(points);
    Rebuild();
}

void ChainCollider2D::SetLoop(bool loop) {
    _loop = loop;
    Rebuild();
}

void ChainCollider2D::BuildShapes(const Matrix4x4& m, ShapeSink& sink) const {
    const Vector2 o = Offset();
    std::vector<b2Vec2> v;
    v.reserve(_points.size());
    for (const Vector2& p : _points) {
        b2Vec2 q = Apply(m, p + o);
        // Box2D's chains require neighbouring vertices to be more than b2_linearSlop apart, so
        // near duplicates are dropped after scaling.
        if (v.empty() || b2DistanceSquared(q, v.back()) > b2_linearSlop * b2_linearSlop) v.push_back(q);
    }
    // CreateLoop closes the outline itself, so a repeated first point must go: a square given as
    // five points becomes four.
    if (_loop)
        while (v.size() > 1 && b2DistanceSquared(v.front(), v.back()) <= b2_linearSlop * b2_linearSlop) v.pop_back();
    // Box2D's chains collide on the right of their direction; ours as the header says.
    if (_points.empty()) return;  // nothing authored yet
    bool reverse = !_loop;
    // Mirroring swaps left and right, so the choice flips: an open chain is normally reversed, but
    // under scale (-1, 1) it keeps its order.
    if (Mirrored(m)) reverse = !reverse;
    if (reverse) std::reverse(v.begin(), v.end());
    b2ChainShape shape;
    if (_loop) {
        if (v.size() < 3) {
            log::Errorf("ChainCollider2D: {}: a loop needs 3 distinct points", GetGameObject()->Path());
            return;
        }
        shape.CreateLoop(v.data(), static_cast<int32>(v.size()));
    } else {
        if (v.size() < 2) {
            log::Errorf("ChainCollider2D: {}: a chain needs 2 distinct points", GetGameObject()->Path());
            return;
        }
        // Box2D wants a neighbour beyond each end to smooth collisions there. Each end is extended
        // in a straight line: for (0, 0), (1, 0) these are (-1, 0) and (2, 0).
        b2Vec2 prev = v.front() + (v.front() - v[1]);
        b2Vec2 next = v.back() + (v.back() - v[v.size() - 2]);
        shape.CreateChain(v.data(), static_cast<int32>(v.size()), prev, next);
    }
    sink.Add(shape);
}

// Object files refer to components by these names, so changing one breaks stored content that uses
// it.
void RegisterPhysicsComponents() {
    RegisterComponent<Rigidbody2D>("Rigidbody2D");
    RegisterComponent<BoxCollider2D>("BoxCollider2D");
    RegisterComponent<CircleCollider2D>("CircleCollider2D");
    RegisterComponent<PolygonCollider2D>("PolygonCollider2D");
    RegisterComponent<EdgeCollider2D>("EdgeCollider2D");
    RegisterComponent<ChainCollider2D>("ChainCollider2D");
    detail::RegisterJointAndEffectorComponents();
}

namespace {
// The comma expression lets a void call initialize a variable, so registration runs during static
// initialization.
const bool registered = (RegisterPhysicsComponents(), true);
}

}  // namespace engine
