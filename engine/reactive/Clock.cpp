/*
 * Drives timers and per-frame callbacks from one shared list that moves only when Update is
 * called. Schedule and EveryFrame append an entry and return a handle; disposing the handle marks
 * the entry dead, and Compact removes it once no update or other removal is running. That delay
 * lets callbacks add and dispose entries while the list is being walked. The Observable factories
 * at the end wrap those two calls, so each subscription gets its own entry.
 */
#include "engine/reactive/Clock.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace engine::rx {

namespace {

// Deltas are sums of floating-point steps: a timer due "now" within this much is due.
constexpr double kDueEpsilon = 1e-9;
// At most this many periods are emitted for one timer in one update (a huge delta, a tiny period).
constexpr int kMaxCatchUp = 100000;

struct Entry {
    // Seconds until the next tick, counted down by the delta that kind selects.
    double remaining = 0;
    double period = -1;  // < 0: once; 0: every update once due
    TimeKind kind = TimeKind::Scaled;
    bool everyFrame = false;
    std::function<void(int64_t)> tick;
    std::function<void()> frame;
    std::function<void()> done;
    int64_t count = 0;
    bool dead = false;
};

struct ClockState {
    std::vector<std::shared_ptr<Entry>> entries;
    int depth = 0;
    bool hasDead = false;
    int64_t frames = 0;

    void Compact() {
        if (depth > 0 || !hasDead) return;
        // Cleared before the callbacks are destroyed, so a dispose triggered by that destruction
        // sets it again and the last line runs another pass.
        hasDead = false;
        std::vector<std::shared_ptr<Entry>> gone;
        size_t keep = 0;
        for (auto& e : entries) {
            if (e->dead)
                gone.push_back(std::move(e));
            else
                entries[keep++] = std::move(e);
        }
        entries.resize(keep);
        ++depth;  // callbacks destroyed here may dispose other timers
        gone.clear();
        --depth;
        if (hasDead) Compact();
    }
};

ClockState& State() {
    static ClockState s;
    return s;
}

Disposable Register(std::shared_ptr<Entry> e) {
    auto& s = State();
    s.entries.push_back(e);
    // Held weakly: dropping the handle leaves the timer running, and disposing after the entry is
    // gone does nothing.
    std::weak_ptr<Entry> weak = e;
    return Disposable::Create([weak] {
        auto entry = weak.lock();
        if (!entry || entry->dead) return;
        entry->dead = true;
        auto& st = State();
        st.hasDead = true;
        st.Compact();
    });
}

}  // namespace

void Clock::Update(double scaledDelta, double unscaledDelta) {
    auto& s = State();
    ++s.frames;
    scaledDelta = std::max(0.0, scaledDelta);
    unscaledDelta = std::max(0.0, unscaledDelta);
    ++s.depth;
    // Fixed up front, so entries added by callbacks wait for the next update. Such an add can
    // reallocate the vector, hence the shared_ptr copy in the loop.
    const size_t n = s.entries.size();
    for (size_t i = 0; i < n; ++i) {
        std::shared_ptr<Entry> e = s.entries[i];
        if (e->dead) continue;
        if (e->everyFrame) {
            e->frame();
            continue;
        }
        e->remaining -= e->kind == TimeKind::Scaled ? scaledDelta : unscaledDelta;
        int emitted = 0;
        while (!e->dead && e->remaining <= kDueEpsilon) {
            const int64_t c = e->count++;
            if (e->period < 0) {
                // Marked before the callbacks, so disposing the handle inside tick changes nothing
                // and done still follows.
                e->dead = true;
                s.hasDead = true;
                if (e->tick) e->tick(c);
                if (e->done) e->done();
                break;
            }
            if (e->period == 0) {
                e->remaining = 0;
                if (e->tick) e->tick(c);
                break;  // once per update
            }
            // With period 0.5, 0.5 remaining and a delta of 1.2, remaining goes to -0.7, then -0.2
            // (tick 0), then 0.3 (tick 1), and the loop stops.
            e->remaining += e->period;
            if (++emitted >= kMaxCatchUp) e->remaining = std::max(e->remaining, e->period);
            if (e->tick) e->tick(c);
        }
    }
    --s.depth;
    s.Compact();
}

int64_t Clock::FrameCount() { return State().frames; }

size_t Clock::ActiveCount() {
    size_t n = 0;
    for (auto& e : State().entries)
        if (!e->dead) ++n;
    return n;
}

void Clock::Reset() {
    auto& s = State();
    // Inside an update the entries stay listed until it finishes, but the loop skips them.
    for (auto& e : s.entries) e->dead = true;
    s.hasDead = true;
    s.frames = 0;
    s.Compact();
}

Disposable Clock::Schedule(double dueTime, double period, TimeKind kind, std::function<void(int64_t)> tick,
                           std::function<void()> done) {
    auto e = std::make_shared<Entry>();
    e->remaining = std::max(0.0, dueTime);
    e->period = period;
    e->kind = kind;
    e->tick = std::move(tick);
    e->done = std::move(done);
    return Register(std::move(e));
}

Disposable Clock::EveryFrame(std::function<void()> fn) {
    auto e = std::make_shared<Entry>();
    e->everyFrame = true;
    e->frame = std::move(fn);
    return Register(std::move(e));
}

Observable<int64_t> Interval(double period, TimeKind kind) {
    return Timer(period, period, kind);
}

Observable<int64_t> Timer(double dueTime, TimeKind kind) {
    return Observable<int64_t>([dueTime, kind](Observer<int64_t> o) {
        return Clock::Schedule(dueTime, -1, kind, o.onNext, o.onCompleted);
    });
}

Observable<int64_t> Timer(double dueTime, double period, TimeKind kind) {
    // Schedule reads a negative period as one-shot, so it becomes 0 here: a tick every update once
    // due.
    period = std::max(0.0, period);
    return Observable<int64_t>([dueTime, period, kind](Observer<int64_t> o) {
        return Clock::Schedule(dueTime, period, kind, o.onNext, nullptr);
    });
}

Observable<int64_t> EveryUpdate() {
    return Observable<int64_t>([](Observer<int64_t> o) {
        return Clock::EveryFrame([next = o.onNext] {
            if (next) next(Clock::FrameCount());
        });
    });
}

}  // namespace engine::rx
