#pragma once
// Disposables: handles to things that end once (subscriptions, timers, sets of them).
//
// A Disposable is a shared handle: copies refer to the same thing and disposing through any copy
// disposes it for all. Dropping a handle does NOT dispose: a subscription lives until it is
// disposed, its source ends, or the life it was bound to with AddTo ends.
//
// CompositeDisposable and SerialDisposable own what is put in them and dispose it when they are
// disposed or destroyed, so a component can keep one as a member and never leave a callback that
// points at a dead object.
#include "engine/base/Lifetime.h"

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace engine::rx {

class IDisposable {
public:
    virtual ~IDisposable() = default;
    virtual void Dispose() = 0;
    virtual bool IsDisposed() const { return false; }
};

class CompositeDisposable;

template <typename Owner>
concept HasLife = requires(Owner& o) {
    { o.Life() } -> std::same_as<LifeToken&>;
};

class Disposable {
public:
    Disposable() = default;
    explicit Disposable(std::shared_ptr<IDisposable> impl) : _impl(std::move(impl)) {}

    // Runs onDispose once, on the first Dispose.
    static Disposable Create(std::function<void()> onDispose);
    // A handle that is already disposed.
    static Disposable Empty();

    void Dispose() const {
        if (_impl) _impl->Dispose();
    }
    // True once disposed; an empty handle counts as disposed.
    bool IsDisposed() const { return !_impl || _impl->IsDisposed(); }
    explicit operator bool() const { return static_cast<bool>(_impl); }

    // Hands the subscription to a set that disposes it with the set.
    const Disposable& AddTo(CompositeDisposable& set) const;
    // Disposes it when the life ends (at once when it has already ended).
    const Disposable& AddTo(LifeToken& life) const;
    // Any owner with `LifeToken& Life()` (components).
    template <HasLife Owner>
    const Disposable& AddTo(Owner& owner) const { return AddTo(owner.Life()); }

    friend bool operator==(const Disposable& a, const Disposable& b) { return a._impl == b._impl; }

private:
    std::shared_ptr<IDisposable> _impl;
};

// A set of disposables disposed together. Adding to a disposed set disposes the item at once.
// Disposing from inside one of the items' callbacks, or adding while disposing, is safe.
class CompositeDisposable {
public:
    CompositeDisposable() = default;
    ~CompositeDisposable() { Dispose(); }
    CompositeDisposable(const CompositeDisposable&) = delete;
    CompositeDisposable& operator=(const CompositeDisposable&) = delete;

    void Add(Disposable d);
    // Disposes and forgets one item; false when it is not in the set.
    bool Remove(const Disposable& d);
    // Disposes every item; the set stays usable.
    void Clear();
    // Disposes every item and every item added later.
    void Dispose();
    bool IsDisposed() const { return _disposed; }
    size_t Count() const { return _items.size(); }

private:
    std::vector<Disposable> _items;
    bool _disposed = false;
};

// Holds one disposable; setting another disposes the previous one.
class SerialDisposable {
public:
    SerialDisposable() = default;
    ~SerialDisposable() { Dispose(); }
    SerialDisposable(const SerialDisposable&) = delete;
    SerialDisposable& operator=(const SerialDisposable&) = delete;

    void Set(Disposable d);
    const Disposable& Get() const { return _current; }
    void Dispose();
    bool IsDisposed() const { return _disposed; }

private:
    Disposable _current;
    bool _disposed = false;
};

}  // namespace engine::rx
