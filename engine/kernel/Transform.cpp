/*
 * Keeps a local placement and derives the world matrix and rotation from the parent chain on
 * demand. Hierarchy calls go to the owning GameObject, so the tree is stored there and not here.
 * Setters write only local values, converting world input into the parent's space, and then call
 * Changed to mark the subtree stale. World getters call Update, which refreshes stale ancestors
 * before the transform itself.
 */
#include "engine/kernel/Transform.h"

#include "engine/kernel/GameObject.h"

#include <climits>

namespace engine {

Object* RefTraits<Transform>::ObjectOf(Transform* t) { return t->GetGameObject(); }
// o must be a non-null GameObject, the kind ObjectOf returns; the static_cast checks nothing.
Transform* RefTraits<Transform>::FromObject(Object* o) { return static_cast<GameObject*>(o)->GetTransform(); }

Transform* Transform::Parent() const {
    GameObject* p = _gameObject->Parent();
    return p ? p->GetTransform() : nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    _gameObject->SetParent(parent ? parent->GetGameObject() : nullptr, worldPositionStays);
}

int Transform::ChildCount() const { return _gameObject->ChildCount(); }

Transform* Transform::GetChild(int index) const {
    GameObject* c = _gameObject->GetChild(index);
    return c ? c->GetTransform() : nullptr;
}

int Transform::GetSiblingIndex() const { return _gameObject->SiblingIndex(); }
void Transform::SetSiblingIndex(int index) { _gameObject->SetSiblingIndex(index); }
void Transform::SetAsLastSibling() { _gameObject->SetSiblingIndex(INT_MAX); }

Transform* Transform::Root() const {
    const Transform* t = this;
    while (Transform* p = t->Parent()) t = p;
    return const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->Parent())
        if (t == ancestor) return true;
    return false;
}

Transform* Transform::Find(std::string_view path) const {
    GameObject* c = _gameObject->FindChild(path);
    return c ? c->GetTransform() : nullptr;
}

void Transform::SetLocalPosition(const Vector3& p) {
    _localPosition = p;
    Changed();
}

void Transform::SetLocalRotation(const Quaternion& r) {
    _localRotation = r.Normalized();
    Changed();
}

void Transform::SetLocalScale(const Vector3& s) {
    _localScale = s;
    Changed();
}

void Transform::SetLocalPositionAndRotation(const Vector3& p, const Quaternion& r) {
    _localPosition = p;
    _localRotation = r.Normalized();
    Changed();
}

void Transform::ResetLocal() {
    _localPosition = {};
    _localRotation = {};
    _localScale = {1, 1, 1};
    Changed();
}

void Transform::Changed() {
    _dirty = true;
    _hasChanged = true;
    for (GameObject* c : _gameObject->Children()) {
        Transform& ct = c->_transform;
        // Update cleans parents before children, so nothing below a dirty transform has a fresh
        // matrix and the walk can stop here. _hasChanged is tested too because it can be cleared
        // while the matrix is still stale.
        if (ct._dirty && ct._hasChanged) continue;
        ct.Changed();
    }
}

void Transform::Update() const {
    if (!_dirty) return;
    Matrix4x4 local = Matrix4x4::TRS(_localPosition, _localRotation, _localScale);
    if (Transform* p = Parent()) {
        p->Update();
        // Parent on the left: with a parent at x = 5 scaled by 2, local x = 1 lands at 5 + 2 * 1 =
        // 7.
        _world = p->_world * local;
        // Composed apart from the matrix so that scale never enters the rotation; normalizing
        // stops rounding errors from growing with depth.
        _worldRotation = (p->_worldRotation * _localRotation).Normalized();
    } else {
        _world = local;
        _worldRotation = _localRotation;
    }
    _dirty = false;
}

const Matrix4x4& Transform::LocalToWorldMatrix() const {
    Update();
    return _world;
}

Quaternion Transform::Rotation() const {
    Update();
    return _worldRotation;
}

void Transform::SetPosition(const Vector3& p) {
    Transform* parent = Parent();
    _localPosition = parent ? parent->InverseTransformPoint(p) : p;
    Changed();
}

void Transform::SetRotation(const Quaternion& r) {
    Transform* parent = Parent();
    // World rotation is parent * local, so the local one is the parent's inverse * r, in that
    // order.
    _localRotation = (parent ? parent->Rotation().Inverse() * r : r).Normalized();
    Changed();
}

Vector3 Transform::LossyScale() const {
    Vector3 s = _localScale;
    // Multiplies per axis and ignores rotation: under a parent scaled (2, 1, 1), a child turned 90
    // degrees about z still reports (2, 1, 1).
    for (Transform* p = Parent(); p; p = p->Parent()) s = Vector3::Scale(s, p->_localScale);
    return s;
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& r) {
    Transform* parent = Parent();
    if (parent) {
        _localPosition = parent->InverseTransformPoint(p);
        _localRotation = (parent->Rotation().Inverse() * r).Normalized();
    } else {
        _localPosition = p;
        _localRotation = r.Normalized();
    }
    Changed();
}

void Transform::Translate(const Vector3& delta, Space relativeTo) {
    SetPosition(Position() + (relativeTo == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(const Vector3& eulerDeg, Space relativeTo) {
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (relativeTo == Space::Self)
        SetLocalRotation(_localRotation * Quaternion::Euler(eulerDeg));
    else
        SetRotation(Quaternion::Euler(eulerDeg) * Rotation());
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
    Quaternion q = Quaternion::AngleAxis(degrees, axis);
    Vector3 pos = point + q * (Position() - point);
    SetPositionAndRotation(pos, q * Rotation());
}

void Transform::SetUp(const Vector3& dir) {
    if (dir.x == 0 && dir.y == 0) return;
    // Up turned by angle a is (-sin a, cos a), hence the swapped arguments: dir (1, 0) gives -90
    // degrees.
    SetRotation(Quaternion::AboutZ(std::atan2(-dir.x, dir.y) * math::Rad2Deg));
}

void Transform::SetRight(const Vector3& dir) {
    if (dir.x == 0 && dir.y == 0) return;
    SetRotation(Quaternion::AboutZ(std::atan2(dir.y, dir.x) * math::Rad2Deg));
}

}  // namespace engine
