#pragma once
// Observable values.
//
// ReactiveProperty<T> holds a value and tells its subscribers when it changes:
//   - SetValue publishes only when the new value differs (operator==; types without one always
//     publish);
//   - a new subscriber is handed the current value at once;
//   - SetValueAndForceNotify publishes even an equal value; values changed in place through
//     MutableValue() (lists, maps) are published by ForceNotify();
//   - a value set while the property is still notifying an earlier one is delivered after that
//     round has reached every subscriber; Value() already returns it.
// ReadOnlyReactiveProperty<T> is a view that can read and subscribe but not set; it shares the
// property's state, so it stays valid after the property itself is gone. A derived one follows a
// stream (ToReadOnlyReactiveProperty) and holds that subscription until its last copy goes.
#include "engine/reactive/Observable.h"

#include <concepts>

namespace engine::rx {

namespace detail {

template <typename T>
class PropertyState : public Broadcast<T> {
public:
    explicit PropertyState(T initial) : _value(std::move(initial)) {}
    ~PropertyState() override { source.Dispose(); }

    // The newest value, including one set during a round and not delivered yet.
    const T& Latest() const {
        for (auto it = _queue.rbegin(); it != _queue.rend(); ++it)
            if (it->value) return *it->value;
        return _value;
    }
    T& LatestMutable() {
        for (auto it = _queue.rbegin(); it != _queue.rend(); ++it)
            if (it->value) return *it->value;
        return _value;
    }

    void Set(T v, bool force) {
        if (_completed) {
            // An ended property keeps its value but tells no one.
            LatestMutable() = std::move(v);
            return;
        }
        if constexpr (std::equality_comparable<T>) {
            if (!force && Latest() == v) return;
        }
        const uint64_t version = ++_version;
        if (this->Depth() > 0) {
            _queue.push_back({std::move(v), version});
            return;
        }
        _value = std::move(v);
        auto self = this->shared_from_this();
        this->Round(_value, version);
        Drain();
    }

    // Publishes the newest value again (after an in-place change).
    void PublishCurrent() {
        if (_completed) return;
        const uint64_t version = ++_version;
        if (this->Depth() > 0) {
            _queue.push_back({Latest(), version});
            return;
        }
        auto self = this->shared_from_this();
        this->Round(_value, version);
        Drain();
    }

    void Complete() {
        if (_completed) return;
        _completed = true;
        if (this->Depth() > 0) {
            _queue.push_back({std::nullopt, 0});
            return;
        }
        auto self = this->shared_from_this();
        this->CompleteAll();
        Drain();
    }

    Disposable Subscribe(Observer<T> observer) {
        if (_completed) {
            observer.Completed();
            return Disposable::Empty();
        }
        auto self = this->shared_from_this();
        auto [d, node] = this->Add(std::move(observer), _version);
        // The current value, delivered as a one-subscriber round: a value the subscriber sets in
        // reply is queued behind it rather than delivered inside it.
        this->Single(node, Latest());
        Drain();
        return d;
    }

    bool Completed() const { return _completed; }

    Disposable source;  // the upstream of a derived property

private:
    struct Pending {
        std::optional<T> value;  // none: completion
        uint64_t version;
    };

    void Drain() {
        while (this->Depth() == 0 && !_queue.empty()) {
            Pending p = std::move(_queue.front());
            _queue.pop_front();
            if (p.value) {
                _value = std::move(*p.value);
                this->Round(_value, p.version);
            } else {
                this->CompleteAll();
            }
        }
        this->Compact();
    }

    T _value;
    uint64_t _version = 0;
    bool _completed = false;
    std::deque<Pending> _queue;
};

}  // namespace detail

template <typename T>
class ReadOnlyReactiveProperty : public ObservableOps<ReadOnlyReactiveProperty<T>, T> {
public:
    using ValueType = T;

    // A property that never changes.
    explicit ReadOnlyReactiveProperty(T constant = T{})
        : _state(std::make_shared<detail::PropertyState<T>>(std::move(constant))) {}

    const T& Value() const { return _state->Latest(); }
    Disposable Subscribe(Observer<T> observer) const { return _state->Subscribe(std::move(observer)); }
    Disposable Subscribe(std::function<void(const T&)> onNext, std::function<void()> onCompleted = {}) const {
        return Subscribe(Observer<T>{std::move(onNext), std::move(onCompleted)});
    }
    Observable<T> AsObservable() const {
        auto st = _state;
        return Observable<T>([st](Observer<T> o) { return st->Subscribe(std::move(o)); });
    }
    bool HasObservers() const { return _state->LiveCount() > 0; }
    // Ends a derived property's subscription to its stream.
    void Dispose() { _state->source.Dispose(); }

private:
    template <typename>
    friend class ReactiveProperty;
    template <typename, typename>
    friend class ObservableOps;
    explicit ReadOnlyReactiveProperty(std::shared_ptr<detail::PropertyState<T>> st) : _state(std::move(st)) {}
    std::shared_ptr<detail::PropertyState<T>> _state;
};

template <typename T>
class ReactiveProperty : public ObservableOps<ReactiveProperty<T>, T> {
public:
    using ValueType = T;

    ReactiveProperty() : ReactiveProperty(T{}) {}
    explicit ReactiveProperty(T initial) : _state(std::make_shared<detail::PropertyState<T>>(std::move(initial))) {}
    ReactiveProperty(const ReactiveProperty&) = delete;
    ReactiveProperty& operator=(const ReactiveProperty&) = delete;

    const T& Value() const { return _state->Latest(); }
    void SetValue(T value) { _state->Set(std::move(value), false); }
    void SetValueAndForceNotify(T value) { _state->Set(std::move(value), true); }
    // For changes made in place; publish them with ForceNotify().
    T& MutableValue() { return _state->LatestMutable(); }
    void ForceNotify() { _state->PublishCurrent(); }

    Disposable Subscribe(Observer<T> observer) const { return _state->Subscribe(std::move(observer)); }
    Disposable Subscribe(std::function<void(const T&)> onNext, std::function<void()> onCompleted = {}) const {
        return Subscribe(Observer<T>{std::move(onNext), std::move(onCompleted)});
    }
    Observable<T> AsObservable() const {
        auto st = _state;
        return Observable<T>([st](Observer<T> o) { return st->Subscribe(std::move(o)); });
    }
    ReadOnlyReactiveProperty<T> ReadOnly() const { return ReadOnlyReactiveProperty<T>(_state); }
    operator ReadOnlyReactiveProperty<T>() const { return ReadOnly(); }

    bool HasObservers() const { return _state->LiveCount() > 0; }
    size_t ObserverCount() const { return _state->LiveCount(); }
    // Completes every subscriber; later sets change the value silently.
    void Dispose() { _state->Complete(); }
    bool IsDisposed() const { return _state->Completed(); }

private:
    std::shared_ptr<detail::PropertyState<T>> _state;
};

template <typename D, typename T>
ReadOnlyReactiveProperty<T> ObservableOps<D, T>::ToReadOnlyReactiveProperty(T initial) const {
    auto st = std::make_shared<detail::PropertyState<T>>(std::move(initial));
    std::weak_ptr<detail::PropertyState<T>> weak = st;
    st->source = Src().Subscribe(
        [weak](const T& v) {
            if (auto s = weak.lock()) s->Set(v, false);
        },
        [weak] {
            if (auto s = weak.lock()) s->Complete();
        });
    return ReadOnlyReactiveProperty<T>(st);
}

}  // namespace engine::rx
