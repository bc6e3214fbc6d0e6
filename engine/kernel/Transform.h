#pragma once
// The placement of a GameObject: local position, rotation and scale relative to the parent,
// and the world values composed through the hierarchy (cached, recomputed when something above
// changed). Every GameObject owns exactly one Transform (GameObject::GetTransform()).
#include "engine/kernel/Math.h"
#include "engine/kernel/Object.h"

#include <string_view>

namespace engine {

class GameObject;

enum class Space { World, Self };

class Transform {
public:
    GameObject* GetGameObject() const { return _gameObject; }

    // --- hierarchy (same as the GameObject's)
    Transform* Parent() const;
    // worldPositionStays: keep the world position, rotation and scale under the new parent.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int ChildCount() const;
    Transform* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    Transform* Root() const;
    bool IsChildOf(const Transform* ancestor) const;  // true for itself too
    // A descendant by "Child/Grandchild" path (inactive ones too); nullptr when missing.
    Transform* Find(std::string_view path) const;

    // --- local values
    const Vector3& LocalPosition() const { return _localPosition; }
    void SetLocalPosition(const Vector3& p);
    const Quaternion& LocalRotation() const { return _localRotation; }
    void SetLocalRotation(const Quaternion& r);
    Vector3 LocalEulerAngles() const { return _localRotation.EulerAngles(); }
    void SetLocalEulerAngles(const Vector3& deg) { SetLocalRotation(Quaternion::Euler(deg)); }
    const Vector3& LocalScale() const { return _localScale; }
    void SetLocalScale(const Vector3& s);
    void SetLocalPositionAndRotation(const Vector3& p, const Quaternion& r);
    // Position 0, no rotation, scale 1.
    void ResetLocal();

    // --- world values
    Vector3 Position() const { return LocalToWorldMatrix().Translation(); }
    void SetPosition(const Vector3& p);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& r);
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(const Vector3& deg) { SetRotation(Quaternion::Euler(deg)); }
    // World scale as far as a scale can describe it (exact without rotated non-uniform parents).
    Vector3 LossyScale() const;
    void SetPositionAndRotation(const Vector3& p, const Quaternion& r);

    void Translate(const Vector3& delta, Space relativeTo = Space::Self);
    void Rotate(const Vector3& eulerDeg, Space relativeTo = Space::Self);
    // Turns about a world axis through a world point, moving and rotating.
    void RotateAround(const Vector3& point, const Vector3& axis, float degrees);

    // Directions of the local axes in the world.
    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }
    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    // Turns about z so that the local up axis points along dir (2D).
    void SetUp(const Vector3& dir);
    void SetRight(const Vector3& dir);

    // --- conversion between local and world space
    Vector3 TransformPoint(const Vector3& local) const { return LocalToWorldMatrix().MultiplyPoint(local); }
    Vector3 InverseTransformPoint(const Vector3& world) const { return WorldToLocalMatrix().MultiplyPoint(world); }
    Vector3 TransformDirection(const Vector3& d) const { return Rotation() * d; }  // rotation only
    Vector3 InverseTransformDirection(const Vector3& d) const { return Rotation().Inverse() * d; }
    Vector3 TransformVector(const Vector3& v) const { return LocalToWorldMatrix().MultiplyVector(v); }  // with scale
    Vector3 InverseTransformVector(const Vector3& v) const { return WorldToLocalMatrix().MultiplyVector(v); }
    const Matrix4x4& LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }

    // Set whenever this transform or one above it changes; cleared by whoever consumes it (physics sync).
    bool HasChanged() const { return _hasChanged; }
    void SetHasChanged(bool v) { _hasChanged = v; }

    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

private:
    friend class GameObject;
    friend struct detail::KernelAccess;
    explicit Transform(GameObject* go) : _gameObject(go) {}
    void Changed();  // marks this and the subtree dirty
    void Update() const;

    GameObject* _gameObject;
    Vector3 _localPosition;
    Quaternion _localRotation;
    Vector3 _localScale{1, 1, 1};
    mutable Matrix4x4 _world;
    mutable Quaternion _worldRotation;
    mutable bool _dirty = true;
    bool _hasChanged = true;
};

// Ref<Transform> watches the transform's object.
template <>
struct RefTraits<Transform> {
    static Object* ObjectOf(Transform* t);
    static Transform* FromObject(Object* o);
};

}  // namespace engine
