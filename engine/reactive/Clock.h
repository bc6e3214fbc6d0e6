#pragma once
// Streams driven by the engine clock: intervals, timers, one value a frame, and watches of a value
// that report it whenever it differs from the last report.
//
// They advance only when Clock::Update is called: the frame loop calls it once a frame with the
// frame's scaled and unscaled deltas (see engine/reactive/LoopInstall.h); tests call it directly.
// A timer started during an update begins counting at the next one. A delta that covers several
// periods emits once for each period (the remainder carries over), so counts do not drift.
#include "engine/reactive/Observable.h"

#include <cstdint>
#include <functional>

namespace engine::rx {

// Scaled time stops at time scale 0; unscaled time runs on.
enum class TimeKind { Scaled, Unscaled };

class Clock {
public:
    // Advances every timer and runs every per-frame watch once.
    static void Update(double scaledDelta, double unscaledDelta);
    // Number of Update calls so far.
    static int64_t FrameCount();
    // Timers and watches currently alive.
    static size_t ActiveCount();
    // Drops every timer and watch without completing them (tests).
    static void Reset();

    // Low level: calls tick(n) at dueTime and then every period (period < 0: once, then done());
    // period 0 means once a frame after the due time.
    static Disposable Schedule(double dueTime, double period, TimeKind kind, std::function<void(int64_t)> tick,
                               std::function<void()> done);
    // Calls fn once every update.
    static Disposable EveryFrame(std::function<void()> fn);
};

// 0, 1, 2... every `period` seconds, the first after one period.
Observable<int64_t> Interval(double period, TimeKind kind = TimeKind::Scaled);
// 0 once, `dueTime` seconds after subscription, then completes.
Observable<int64_t> Timer(double dueTime, TimeKind kind = TimeKind::Scaled);
// 0 after `dueTime`, then 1, 2... every `period` seconds.
Observable<int64_t> Timer(double dueTime, double period, TimeKind kind = TimeKind::Scaled);
// The update count, once every update.
Observable<int64_t> EveryUpdate();

// The getter's value at once, then at every update where it differs from the last one reported.
template <typename T>
Observable<T> EveryValueChanged(std::function<T()> getter) {
    return Observable<T>([getter](Observer<T> o) {
        auto last = std::make_shared<T>(getter());
        o.Next(*last);
        return Clock::EveryFrame([getter, last, next = o.onNext] {
            T now = getter();
            if (now == *last) return;
            *last = now;
            if (next) next(now);
        });
    });
}

// The same, ending (and completing) once the watched life has ended.
template <typename T>
Observable<T> EveryValueChanged(LifeWatch watch, std::function<T()> getter) {
    return Observable<T>([watch, getter](Observer<T> o) -> Disposable {
        if (!watch.Alive()) {
            o.Completed();
            return Disposable::Empty();
        }
        auto last = std::make_shared<T>(getter());
        o.Next(*last);
        auto self = std::make_shared<Disposable>();
        *self = Clock::EveryFrame([watch, getter, last, o, self] {
            if (!watch.Alive()) {
                auto d = *self;
                d.Dispose();
                o.Completed();
                return;
            }
            T now = getter();
            if (now == *last) return;
            *last = now;
            o.Next(now);
        });
        // The frame callback holds `self`; disposing clears it so nothing keeps the other alive.
        return Disposable::Create([self] {
            auto d = *self;
            *self = Disposable();
            d.Dispose();
        });
    });
}

}  // namespace engine::rx
