/*
 * Implements the handles that end subscriptions and timers, and the containers that own them.
 * Create wraps a function as a one-time action; the containers hold such handles and, once
 * disposed, dispose whatever they are given at once. State is updated before a callback runs,
 * because the callback can come back into the same object.
 */
#include "engine/reactive/Disposable.h"

#include <algorithm>

namespace engine::rx {

namespace {

class ActionDisposable final : public IDisposable {
public:
    explicit ActionDisposable(std::function<void()> action) : _action(std::move(action)) {}
    void Dispose() override {
        if (_disposed) return;
        _disposed = true;
        // Moved to a local so that its captures are freed when this call returns, even if handles
        // remain.
        auto action = std::move(_action);
        _action = nullptr;
        if (action) action();
    }
    bool IsDisposed() const override { return _disposed; }

private:
    std::function<void()> _action;
    bool _disposed = false;
};

}  // namespace

Disposable Disposable::Create(std::function<void()> onDispose) {
    return Disposable(std::make_shared<ActionDisposable>(std::move(onDispose)));
}

Disposable Disposable::Empty() {
    auto d = std::make_shared<ActionDisposable>(nullptr);
    d->Dispose();
    return Disposable(std::move(d));
}

const Disposable& Disposable::AddTo(CompositeDisposable& set) const {
    set.Add(*this);
    return *this;
}

const Disposable& Disposable::AddTo(LifeToken& life) const {
    // The life holds the handle: the usual `Subscribe(...).AddTo(Life())` drops every other copy.
    auto impl = _impl;
    if (!impl) return *this;
    life.OnKill([impl] { impl->Dispose(); });
    return *this;
}

void CompositeDisposable::Add(Disposable d) {
    if (!d) return;
    if (_disposed) {
        d.Dispose();
        return;
    }
    // Forget items that were disposed elsewhere, so a long-lived set does not grow without end.
    if (_items.size() >= 32 && _items.size() == _items.capacity()) {
        // Reached only when the next push would reallocate, so other adds skip the scan.
        _items.erase(std::remove_if(_items.begin(), _items.end(), [](const Disposable& x) { return x.IsDisposed(); }),
                     _items.end());
    }
    _items.push_back(std::move(d));
}

bool CompositeDisposable::Remove(const Disposable& d) {
    auto it = std::find(_items.begin(), _items.end(), d);
    if (it == _items.end()) return false;
    // The copy keeps the item alive past the erase. Disposing comes last because the callback may
    // change the set and invalidate the iterator.
    Disposable item = *it;
    _items.erase(it);
    item.Dispose();
    return true;
}

void CompositeDisposable::Clear() {
    // Items disposed here may add to or clear this set again: take them out first.
    while (!_items.empty()) {
        auto items = std::move(_items);
        _items.clear();
        for (auto& d : items) d.Dispose();
    }
}

void CompositeDisposable::Dispose() {
    // Set first, so an item added by a callback during Clear is disposed instead of stored.
    _disposed = true;
    Clear();
}

void SerialDisposable::Set(Disposable d) {
    if (_disposed) {
        d.Dispose();
        return;
    }
    auto previous = std::move(_current);
    // Stored before the old one is disposed, so a callback that calls Get or Set already meets the
    // new handle.
    _current = std::move(d);
    previous.Dispose();
}

void SerialDisposable::Dispose() {
    _disposed = true;
    auto current = std::move(_current);
    _current = Disposable();
    current.Dispose();
}

}  // namespace engine::rx
