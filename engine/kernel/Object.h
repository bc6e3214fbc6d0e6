#pragma once
// Base of everything in the object model (GameObject, Component, Scene) and the weak handle Ref<T>.
// A Ref tests absent once its target has been destroyed (Destroy is deferred to the end of the
// frame, so a Ref stays present until then; IsDestroying() tells a pending destroy).
// Main thread only.
#include <cstdint>
#include <type_traits>
#include <utility>

namespace engine {

class Object;
class Transform;

namespace detail {
struct KernelAccess;

// Shared by an object and every Ref to it; outlives the object while Refs remain.
struct RefBlock {
    Object* target;
    uint32_t refs;
};
}  // namespace detail

class Object {
public:
    Object();
    Object(const Object&);  // a fresh object: new id, no handles
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    int64_t InstanceId() const { return _instanceId; }

private:
    friend class RefBase;
    friend struct detail::KernelAccess;
    detail::RefBlock* Block();
    void ClearRefs();  // every Ref to this object tests absent from now on
    int64_t _instanceId;
    detail::RefBlock* _block = nullptr;
};

// Type-erased weak handle.
class RefBase {
public:
    RefBase() = default;
    explicit RefBase(Object* o) : _b(o ? o->Block() : nullptr) { if (_b) ++_b->refs; }
    RefBase(const RefBase& o) : _b(o._b) { if (_b) ++_b->refs; }
    RefBase(RefBase&& o) noexcept : _b(o._b) { o._b = nullptr; }
    RefBase& operator=(const RefBase& o) {
        if (o._b) ++o._b->refs;
        Release();
        _b = o._b;
        return *this;
    }
    RefBase& operator=(RefBase&& o) noexcept {
        if (this != &o) { Release(); _b = o._b; o._b = nullptr; }
        return *this;
    }
    ~RefBase() { Release(); }

    Object* GetObject() const { return _b ? _b->target : nullptr; }
    // True when the handle was set to something (even if that has been destroyed since).
    bool WasSet() const { return _b != nullptr; }
    void Reset() { Release(); _b = nullptr; }

private:
    void Release() {
        if (_b && --_b->refs == 0 && !_b->target) FreeBlock(std::exchange(_b, nullptr));
    }
    // Out of line: inlined into every copy of a handle, the compiler cannot follow the count and
    // warns of a use after the free.
    static void FreeBlock(detail::RefBlock* b);
    detail::RefBlock* _b = nullptr;
};

// How a Ref<T> reaches its T from the object it watches (Transform: the GameObject's transform).
template <typename T>
struct RefTraits {
    static Object* ObjectOf(T* p) { return p; }
    static T* FromObject(Object* o) { return static_cast<T*>(o); }
};

template <typename T>
class Ref {
public:
    using element_type = T;
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : _ref(p ? RefTraits<T>::ObjectOf(p) : nullptr) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
    Ref(const Ref<U>& o) : Ref(o.Get()) {}

    T* Get() const {
        Object* o = _ref.GetObject();
        return o ? RefTraits<T>::FromObject(o) : nullptr;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return _ref.GetObject() != nullptr; }
    void Reset() { _ref.Reset(); }
    const RefBase& Base() const { return _ref; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

private:
    RefBase _ref;
};

}  // namespace engine
