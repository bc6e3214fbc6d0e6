/*
 * Delivers pushed values and the end of the stream in rounds over a shared core. A push made
 * during a round is queued rather than nested, and Drain works the queue off once the round is
 * over, so values go out in the order they were pushed. Values and subscriptions both carry the
 * core's version count, which tells a round what was pushed before a subscriber joined.
 */
#pragma once
// Subject<T>: a hot stream that code pushes values into (events, button clicks).
// Subscribers get the values pushed after they subscribed; after OnCompleted nothing more is
// delivered and a new subscriber is told at once that the stream has ended.
#include "engine/reactive/Observable.h"

namespace engine::rx {

template <typename T>
class Subject : public ObservableOps<Subject<T>, T> {
public:
    using ValueType = T;

    Subject() : _core(std::make_shared<Core>()) {}
    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;

    void OnNext(const T& value) {
        auto core = _core;  // a subscriber may destroy this subject: the round keeps its core alive
        if (core->completed) return;
        // Numbered before the queue check, so a waiting value keeps its place in time. With
        // version at 4, a push from inside a round becomes 5 and waits; a subscriber who joins
        // meanwhile is registered at 5, level with that value rather than before it.
        const uint64_t version = ++core->version;
        if (core->Depth() > 0) {
            core->queue.push_back({value, version});
            return;
        }
        core->Round(value, version);
        core->Drain();
    }
    void OnNext()
        requires std::same_as<T, Unit>
    {
        OnNext(Unit{});
    }

    void OnCompleted() {
        auto core = _core;
        if (core->completed) return;
        // Set before the end is announced: later pushes are refused at once, while values already
        // queued still go out ahead of the completion entry.
        core->completed = true;
        if (core->Depth() > 0) {
            core->queue.push_back({std::nullopt, 0});
            return;
        }
        core->CompleteAll();
        core->Drain();
    }

    Disposable Subscribe(Observer<T> observer) const { return Subscribe(_core, std::move(observer)); }
    Disposable Subscribe(std::function<void(const T&)> onNext, std::function<void()> onCompleted = {}) const {
        return Subscribe(Observer<T>{std::move(onNext), std::move(onCompleted)});
    }

    Observable<T> AsObservable() const {
        // The observable holds no ownership, so it can't keep the stream alive. Subscribing after
        // the core is gone reports completion immediately.
        std::weak_ptr<Core> weak = _core;
        return Observable<T>([weak](Observer<T> o) {
            auto core = weak.lock();
            if (!core) {
                o.Completed();
                return Disposable::Empty();
            }
            return Subscribe(core, std::move(o));
        });
    }

    bool HasObservers() const { return _core->LiveCount() > 0; }
    size_t ObserverCount() const { return _core->LiveCount(); }
    bool IsCompleted() const { return _core->completed; }

private:
    struct Core : detail::Broadcast<T> {
        struct Pending {
            std::optional<T> value;  // none: completion
            uint64_t version;
        };
        uint64_t version = 0;
        bool completed = false;
        std::deque<Pending> queue;

        void Drain() {
            auto self = this->shared_from_this();
            while (this->Depth() == 0 && !queue.empty()) {
                Pending p = std::move(queue.front());
                queue.pop_front();
                if (p.value)
                    this->Round(*p.value, p.version);
                else
                    this->CompleteAll();
            }
            this->Compact();
        }
    };

    static Disposable Subscribe(const std::shared_ptr<Core>& core, Observer<T> observer) {
        if (core->completed) {
            observer.Completed();
            return Disposable::Empty();
        }
        return core->Add(std::move(observer), core->version).first;
    }

    std::shared_ptr<Core> _core;
};

}  // namespace engine::rx
