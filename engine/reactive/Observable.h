#pragma once
// Observable streams: Observer, Observable<T> and the operators that build new streams from old.
//
// An Observable<T> is a recipe: each Subscribe runs it afresh and returns the Disposable that ends
// that one subscription. Hot sources (Subject, ReactiveProperty, collections) share one list of
// subscribers; operators (Where, Select, CombineLatest, ...) subscribe to their sources when they are
// subscribed to, and dispose those inner subscriptions when theirs is disposed or completes.
//
// Everything here is main-thread code. Emission is synchronous; an emission made while a source is
// still notifying (a subscriber sets the value it is being told about) is queued and delivered, in
// order, once the current round has reached every subscriber, so no subscriber sees values out of
// order. Disposing or subscribing from inside a notification is safe: a disposed subscriber gets
// nothing more, a new one is not part of the round in progress.
#include "engine/reactive/Disposable.h"

#include <concepts>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine::rx {

// The value of a stream that only says "it happened".
struct Unit {
    friend constexpr bool operator==(Unit, Unit) { return true; }
};

// Two consecutive values of a stream (Pairwise).
template <typename T>
struct Pair {
    T previous;
    T current;
};

template <typename T>
struct Observer {
    std::function<void(const T&)> onNext;
    std::function<void()> onCompleted;

    void Next(const T& v) const {
        if (onNext) onNext(v);
    }
    void Completed() const {
        if (onCompleted) onCompleted();
    }
};

template <typename T>
class Observable;
template <typename T>
class ReadOnlyReactiveProperty;

// Anything that can be observed: an Observable<T>, a Subject, a property...
template <typename S>
concept ObservableSource = requires(const S& s) { s.AsObservable(); };

template <typename S>
using SourceValue = typename std::decay_t<decltype(std::declval<const S&>().AsObservable())>::ValueType;

// The operators, shared by every observable kind (each provides AsObservable()).
template <typename Derived, typename T>
class ObservableOps {
public:
    Observable<T> Where(std::function<bool(const T&)> predicate) const;
    template <typename F>
    auto Select(F selector) const -> Observable<std::decay_t<std::invoke_result_t<F&, const T&>>>;
    // Drops the first `count` values.
    Observable<T> Skip(int count) const;
    // The first `count` values, then completes.
    Observable<T> Take(int count) const;
    Observable<T> First() const { return Take(1); }
    Observable<T> First(std::function<bool(const T&)> predicate) const { return Where(std::move(predicate)).Take(1); }
    // Drops a value equal to the one before it.
    Observable<T> DistinctUntilChanged() const;
    // (previous, current) for every value after the first.
    Observable<Pair<T>> Pairwise() const;
    // `value` first, then the stream.
    Observable<T> StartWith(T value) const;
    Observable<Unit> AsUnit() const;
    // Runs `action` for every value before passing it on.
    Observable<T> Do(std::function<void(const T&)> action) const;
    // selector(a, b) whenever either has a new value, once both have one.
    template <ObservableSource Other, typename F>
    auto CombineLatest(const Other& other, F selector) const;
    // A property that follows the stream, starting at `initial`; it holds its subscription until
    // the last copy goes or Dispose is called.
    ReadOnlyReactiveProperty<T> ToReadOnlyReactiveProperty(T initial) const;

private:
    Observable<T> Src() const { return static_cast<const Derived&>(*this).AsObservable(); }
};

template <typename T>
class Observable : public ObservableOps<Observable<T>, T> {
public:
    using ValueType = T;
    using SubscribeFn = std::function<Disposable(Observer<T>)>;

    // A stream that never emits.
    Observable() = default;
    explicit Observable(SubscribeFn subscribe) : _subscribe(std::make_shared<const SubscribeFn>(std::move(subscribe))) {}

    Disposable Subscribe(Observer<T> observer) const {
        if (!_subscribe) return Disposable::Empty();
        return (*_subscribe)(std::move(observer));
    }
    Disposable Subscribe(std::function<void(const T&)> onNext, std::function<void()> onCompleted = {}) const {
        return Subscribe(Observer<T>{std::move(onNext), std::move(onCompleted)});
    }
    const Observable& AsObservable() const { return *this; }

    // Emits `value` at once, then completes.
    static Observable Return(T value) {
        return Observable([value](Observer<T> o) {
            o.Next(value);
            o.Completed();
            return Disposable::Empty();
        });
    }
    // Completes at once.
    static Observable Empty() {
        return Observable([](Observer<T> o) {
            o.Completed();
            return Disposable::Empty();
        });
    }

private:
    std::shared_ptr<const SubscribeFn> _subscribe;
};

namespace detail {

// The subscriber list of a hot source. Nodes are removed only between rounds, so a round can walk
// the list by index while subscribers come and go.
template <typename T>
class Broadcast : public std::enable_shared_from_this<Broadcast<T>> {
public:
    struct Node {
        Observer<T> observer;
        uint64_t seen = 0;  // the last version delivered to (or current at the subscription of) this node
        bool dead = false;
    };

    class Subscription final : public IDisposable {
    public:
        Subscription(std::weak_ptr<Broadcast> core, std::weak_ptr<Node> node) : _core(std::move(core)), _node(std::move(node)) {}
        void Dispose() override {
            if (_disposed) return;
            _disposed = true;
            auto core = _core.lock();
            auto node = _node.lock();
            _core.reset();
            _node.reset();
            if (core && node) core->Remove(*node);
        }
        bool IsDisposed() const override { return _disposed || _node.expired(); }

    private:
        std::weak_ptr<Broadcast> _core;
        std::weak_ptr<Node> _node;
        bool _disposed = false;
    };

    virtual ~Broadcast() = default;

    std::pair<Disposable, Node*> Add(Observer<T> observer, uint64_t seen) {
        auto node = std::make_shared<Node>();
        node->observer = std::move(observer);
        node->seen = seen;
        _nodes.push_back(node);
        Disposable d(std::make_shared<Subscription>(this->weak_from_this(), node));
        return {std::move(d), node.get()};
    }

    void Remove(Node& node) {
        if (node.dead) return;
        node.dead = true;
        _hasDead = true;
        Compact();
    }

    // Delivers `value` to every live subscriber that has not seen `version`, in subscription order.
    void Round(const T& value, uint64_t version) {
        ++_depth;
        const size_t n = _nodes.size();
        for (size_t i = 0; i < n; ++i) {
            Node* node = _nodes[i].get();
            if (node->dead || node->seen >= version) continue;
            node->seen = version;
            if (node->observer.onNext) node->observer.onNext(value);
        }
        --_depth;
    }

    // Delivers one value to one subscriber (the current value handed to a new subscriber).
    void Single(Node* node, const T& value) {
        ++_depth;
        if (!node->dead && node->observer.onNext) node->observer.onNext(value);
        --_depth;
    }

    // Tells every subscriber that the stream has ended and forgets them.
    void CompleteAll() {
        ++_depth;
        const size_t n = _nodes.size();
        for (size_t i = 0; i < n; ++i) {
            Node* node = _nodes[i].get();
            if (node->dead) continue;
            node->dead = true;
            if (node->observer.onCompleted) node->observer.onCompleted();
        }
        _hasDead = true;
        --_depth;
    }

    void Compact() {
        while (_depth == 0 && _hasDead) {
            _hasDead = false;
            std::vector<std::shared_ptr<Node>> gone;
            size_t keep = 0;
            for (auto& node : _nodes) {
                if (node->dead)
                    gone.push_back(std::move(node));
                else
                    _nodes[keep++] = std::move(node);
            }
            _nodes.resize(keep);
            // Destroying a callback may dispose other subscriptions of this source: they are only marked.
            ++_depth;
            gone.clear();
            --_depth;
        }
    }

    size_t LiveCount() const {
        size_t n = 0;
        for (auto& node : _nodes)
            if (!node->dead) ++n;
        return n;
    }
    int Depth() const { return _depth; }

private:
    std::vector<std::shared_ptr<Node>> _nodes;
    int _depth = 0;
    bool _hasDead = false;
};

}  // namespace detail

// ---- operators ----------------------------------------------------------------------------------

template <typename D, typename T>
Observable<T> ObservableOps<D, T>::Where(std::function<bool(const T&)> predicate) const {
    auto src = Src();
    return Observable<T>([src, predicate](Observer<T> o) {
        return src.Subscribe(Observer<T>{[predicate, next = o.onNext](const T& v) {
                                             if (predicate(v) && next) next(v);
                                         },
                                         o.onCompleted});
    });
}

template <typename D, typename T>
template <typename F>
auto ObservableOps<D, T>::Select(F selector) const -> Observable<std::decay_t<std::invoke_result_t<F&, const T&>>> {
    using U = std::decay_t<std::invoke_result_t<F&, const T&>>;
    auto src = Src();
    return Observable<U>([src, selector](Observer<U> o) {
        return src.Subscribe(Observer<T>{[selector, next = o.onNext](const T& v) mutable {
                                             if (next) next(selector(v));
                                         },
                                         o.onCompleted});
    });
}

template <typename D, typename T>
Observable<T> ObservableOps<D, T>::Skip(int count) const {
    auto src = Src();
    return Observable<T>([src, count](Observer<T> o) {
        auto left = std::make_shared<int>(count);
        return src.Subscribe(Observer<T>{[left, next = o.onNext](const T& v) {
                                             if (*left > 0) {
                                                 --*left;
                                                 return;
                                             }
                                             if (next) next(v);
                                         },
                                         o.onCompleted});
    });
}

template <typename D, typename T>
Observable<T> ObservableOps<D, T>::Take(int count) const {
    auto src = Src();
    return Observable<T>([src, count](Observer<T> o) -> Disposable {
        if (count <= 0) {
            o.Completed();
            return Disposable::Empty();
        }
        struct State {
            int left;
            bool done = false;
            Disposable upstream;
        };
        auto st = std::make_shared<State>(State{count});
        Disposable up = src.Subscribe(Observer<T>{[st, o](const T& v) {
                                                      if (st->done) return;
                                                      if (--st->left == 0) st->done = true;
                                                      o.Next(v);
                                                      if (st->left == 0) {
                                                          o.Completed();
                                                          st->upstream.Dispose();
                                                      }
                                                  },
                                                  [st, o] {
                                                      if (st->done) return;
                                                      st->done = true;
                                                      o.Completed();
                                                  }});
        st->upstream = up;
        if (st->done) up.Dispose();  // the source emitted enough while subscribing
        return Disposable::Create([st] {
            st->done = true;
            st->upstream.Dispose();
        });
    });
}

template <typename D, typename T>
Observable<T> ObservableOps<D, T>::DistinctUntilChanged() const {
    static_assert(std::equality_comparable<T>, "DistinctUntilChanged needs operator==");
    auto src = Src();
    return Observable<T>([src](Observer<T> o) {
        auto last = std::make_shared<std::optional<T>>();
        return src.Subscribe(Observer<T>{[last, next = o.onNext](const T& v) {
                                             if (*last && **last == v) return;
                                             *last = v;
                                             if (next) next(v);
                                         },
                                         o.onCompleted});
    });
}

template <typename D, typename T>
Observable<Pair<T>> ObservableOps<D, T>::Pairwise() const {
    auto src = Src();
    return Observable<Pair<T>>([src](Observer<Pair<T>> o) {
        auto prev = std::make_shared<std::optional<T>>();
        return src.Subscribe(Observer<T>{[prev, next = o.onNext](const T& v) {
                                             if (*prev) {
                                                 Pair<T> p{**prev, v};
                                                 *prev = v;
                                                 if (next) next(p);
                                             } else {
                                                 *prev = v;
                                             }
                                         },
                                         o.onCompleted});
    });
}

template <typename D, typename T>
Observable<T> ObservableOps<D, T>::StartWith(T value) const {
    auto src = Src();
    return Observable<T>([src, value](Observer<T> o) {
        o.Next(value);
        return src.Subscribe(std::move(o));
    });
}

template <typename D, typename T>
Observable<Unit> ObservableOps<D, T>::AsUnit() const {
    return Select([](const T&) { return Unit{}; });
}

template <typename D, typename T>
Observable<T> ObservableOps<D, T>::Do(std::function<void(const T&)> action) const {
    auto src = Src();
    return Observable<T>([src, action](Observer<T> o) {
        return src.Subscribe(Observer<T>{[action, next = o.onNext](const T& v) {
                                             if (action) action(v);
                                             if (next) next(v);
                                         },
                                         o.onCompleted});
    });
}

// ---- combining streams --------------------------------------------------------------------------

namespace detail {

template <typename... Ts, size_t... I>
Observable<std::tuple<Ts...>> CombineLatestImpl(std::tuple<Observable<Ts>...> sources, std::index_sequence<I...>) {
    using Tuple = std::tuple<Ts...>;
    return Observable<Tuple>([sources](Observer<Tuple> o) -> Disposable {
        struct State {
            std::tuple<std::optional<Ts>...> values;
            size_t completed = 0;
            bool done = false;
            std::vector<Disposable> upstream;
        };
        auto st = std::make_shared<State>();
        auto emit = [st, o] {
            if (st->done) return;
            if ((std::get<I>(st->values).has_value() && ...)) o.Next(Tuple(*std::get<I>(st->values)...));
        };
        auto complete = [st, o] {
            if (st->done) return;
            if (++st->completed == sizeof...(Ts)) {
                st->done = true;
                o.Completed();
            }
        };
        (st->upstream.push_back(std::get<I>(sources).Subscribe(Observer<Ts>{[st, emit](const Ts& v) {
                                                                                std::get<I>(st->values) = v;
                                                                                emit();
                                                                            },
                                                                            complete})),
         ...);
        return Disposable::Create([st] {
            st->done = true;
            auto up = std::move(st->upstream);
            for (auto& d : up) d.Dispose();
        });
    });
}

}  // namespace detail

// A tuple of the latest value of every source, each time one of them emits, once all have emitted.
// Completes when all sources have completed.
template <ObservableSource... S>
    requires(sizeof...(S) >= 2)
auto CombineLatest(const S&... sources) {
    return detail::CombineLatestImpl(std::make_tuple(Observable<SourceValue<S>>(sources.AsObservable())...),
                                     std::index_sequence_for<S...>{});
}

// selector(latest values...) each time one of the sources emits, once all have emitted.
template <typename F, ObservableSource... S>
    requires(!ObservableSource<F> && sizeof...(S) >= 2)
auto CombineLatest(F selector, const S&... sources) {
    return CombineLatest(sources...).Select([selector](const auto& t) { return std::apply(selector, t); });
}

// The latest value of every source, as a list in source order, once all have emitted.
template <typename T>
Observable<std::vector<T>> CombineLatest(std::vector<Observable<T>> sources) {
    return Observable<std::vector<T>>([sources](Observer<std::vector<T>> o) -> Disposable {
        if (sources.empty()) {
            o.Completed();
            return Disposable::Empty();
        }
        struct State {
            std::vector<std::optional<T>> values;
            size_t have = 0;
            size_t completed = 0;
            bool done = false;
            std::vector<Disposable> upstream;
        };
        auto st = std::make_shared<State>();
        st->values.resize(sources.size());
        for (size_t i = 0; i < sources.size(); ++i) {
            st->upstream.push_back(sources[i].Subscribe(Observer<T>{[st, o, i](const T& v) {
                                                                        if (st->done) return;
                                                                        if (!st->values[i]) ++st->have;
                                                                        st->values[i] = v;
                                                                        if (st->have < st->values.size()) return;
                                                                        std::vector<T> all;
                                                                        all.reserve(st->values.size());
                                                                        for (auto& x : st->values) all.push_back(*x);
                                                                        o.Next(all);
                                                                    },
                                                                    [st, o] {
                                                                        if (st->done) return;
                                                                        if (++st->completed == st->values.size()) {
                                                                            st->done = true;
                                                                            o.Completed();
                                                                        }
                                                                    }}));
        }
        return Disposable::Create([st] {
            st->done = true;
            auto up = std::move(st->upstream);
            for (auto& d : up) d.Dispose();
        });
    });
}

// Every value of every source, as it comes. Completes when all sources have completed.
template <typename T>
Observable<T> Merge(std::vector<Observable<T>> sources) {
    return Observable<T>([sources](Observer<T> o) -> Disposable {
        if (sources.empty()) {
            o.Completed();
            return Disposable::Empty();
        }
        struct State {
            size_t left;
            bool done = false;
            std::vector<Disposable> upstream;
        };
        auto st = std::make_shared<State>(State{sources.size()});
        for (auto& s : sources) {
            st->upstream.push_back(s.Subscribe(Observer<T>{[st, o](const T& v) {
                                                               if (!st->done) o.Next(v);
                                                           },
                                                           [st, o] {
                                                               if (st->done) return;
                                                               if (--st->left == 0) {
                                                                   st->done = true;
                                                                   o.Completed();
                                                               }
                                                           }}));
        }
        return Disposable::Create([st] {
            st->done = true;
            auto up = std::move(st->upstream);
            for (auto& d : up) d.Dispose();
        });
    });
}

template <ObservableSource First, ObservableSource... Rest>
    requires(std::same_as<SourceValue<First>, SourceValue<Rest>> && ...)
Observable<SourceValue<First>> Merge(const First& first, const Rest&... rest) {
    using T = SourceValue<First>;
    return Merge(std::vector<Observable<T>>{Observable<T>(first.AsObservable()), Observable<T>(rest.AsObservable())...});
}

template <typename D, typename T>
template <ObservableSource Other, typename F>
auto ObservableOps<D, T>::CombineLatest(const Other& other, F selector) const {
    return ::engine::rx::CombineLatest(Src(), Observable<SourceValue<Other>>(other.AsObservable()))
        .Select([selector](const auto& t) { return std::apply(selector, t); });
}

}  // namespace engine::rx
