// Frame costs of the tween engine and of observable values.
#include "engine/reactive/Rx.h"
#include "engine/tween/Tweens.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace engine;

namespace {

// Drives the tween engine and observable values with made-up frame times, measuring steady
// updates, creation and completion, a fixed-step replay, and notification of subscribers. The
// tween benchmarks share one global engine, so each resets it before adding its own tweens and
// again at the end. That last reset matters because the tweens and their callbacks refer to local
// variables of the benchmark. The property benchmarks use local objects instead and need no reset.
constexpr double kFrame = 1.0 / 60.0;

// n float tweens that never end (yoyo loops), updated together in one frame.
void BM_TweenFrame_Floats(benchmark::State& state) {
    tween::Tweens::Reset();
    const int n = static_cast<int>(state.range(0));
    // Sized once and never grown: the tweens hold addresses of its elements, which a reallocation
    // would leave dangling.
    std::vector<float> values(size_t(n), 0.f);
    // Durations run from 0.5 s to 0.999 s in 1 ms steps, so the tweens reach their turning points
    // on different frames and not all at once.
    for (int i = 0; i < n; ++i)
        tween::Tweens::To(&values[size_t(i)], 1.f, 0.5 + 0.001 * (i % 500))
            .SetEase(tween::EaseType::InOutSine)
            .SetLoops(-1, tween::LoopType::Yoyo);
    tween::Tweens::UpdateAll(kFrame, kFrame);  // first update starts them all
    for (auto _ : state) {
        tween::Tweens::UpdateAll(kFrame, kFrame);
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["tweens"] = n;
    // n tweens per iteration, divided by time and inverted, gives the time for one tween in one
    // frame.
    state.counters["ns/tween"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    tween::Tweens::Reset();
}
BENCHMARK(BM_TweenFrame_Floats)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same with 3D vector tweens through getter and setter, each with an update callback.
void BM_TweenFrame_Vectors(benchmark::State& state) {
    tween::Tweens::Reset();
    const int n = static_cast<int>(state.range(0));
    std::vector<tween::Vec3> values(static_cast<size_t>(n));
    long updates = 0;
    for (int i = 0; i < n; ++i) {
        // The lambdas copy this pointer, so they stay valid after the loop variable is gone, for
        // as long as the vector lives.
        tween::Vec3* v = &values[size_t(i)];
        tween::Tweens::To<tween::Vec3>([v] { return *v; }, [v](const tween::Vec3& x) { *v = x; }, tween::Vec3{1, 2, 3}, 0.75)
            .SetEase(tween::EaseType::OutBack)
            .SetLoops(-1, tween::LoopType::Restart)
            .OnUpdate([&updates] { ++updates; });
    }
    tween::Tweens::UpdateAll(kFrame, kFrame);
    for (auto _ : state) {
        tween::Tweens::UpdateAll(kFrame, kFrame);
        benchmark::DoNotOptimize(values.data());
    }
    // Makes the count an observable result, so the compiler can't drop the callbacks' work.
    benchmark::DoNotOptimize(updates);
    state.counters["tweens"] = n;
    tween::Tweens::Reset();
}
BENCHMARK(BM_TweenFrame_Vectors)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Sequences of 10 appended steps with callbacks, looping forever.
void BM_TweenFrame_Sequences(benchmark::State& state) {
    tween::Tweens::Reset();
    const int n = static_cast<int>(state.range(0));
    std::vector<float> values(size_t(n), 0.f);
    long calls = 0;
    for (int i = 0; i < n; ++i) {
        auto s = tween::Tweens::NewSequence();
        // Targets alternate 0, 1, 0, 1 and so on, with a callback after each step. Ten steps of
        // 0.1 s make one pass last 1 s, or 60 frames.
        for (int k = 0; k < 10; ++k) {
            s.Append(tween::Tweens::To(&values[size_t(i)], float(k % 2), 0.1).SetEase(tween::EaseType::Linear));
            s.AppendCallback([&calls] { ++calls; });
        }
        s.SetLoops(-1);
    }
    tween::Tweens::UpdateAll(kFrame, kFrame);
    for (auto _ : state) {
        tween::Tweens::UpdateAll(kFrame, kFrame);
        benchmark::DoNotOptimize(values.data());
    }
    benchmark::DoNotOptimize(calls);
    state.counters["sequences"] = n;
    tween::Tweens::Reset();
}
BENCHMARK(BM_TweenFrame_Sequences)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Creating and finishing n short tweens (pooled slots, handles reused).
void BM_TweenCreateAndComplete(benchmark::State& state) {
    tween::Tweens::Reset();
    const int n = static_cast<int>(state.range(0));
    std::vector<float> values(size_t(n), 0.f);
    for (auto _ : state) {
        // Each tween lasts 0.1 s and the update below advances 1 s, so nothing is left over for
        // the next iteration. From the second iteration on the values already stand at 1, but each
        // tween is still created and completed.
        for (int i = 0; i < n; ++i) tween::Tweens::To(&values[size_t(i)], 1.f, 0.1);
        tween::Tweens::UpdateAll(1.0, 1.0);  // all complete and die
    }
    state.counters["tweens"] = n;
    tween::Tweens::Reset();
}
BENCHMARK(BM_TweenCreateAndComplete)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A recorded run replayed: 30 items, each a sequence of 1500 linear steps, one fixed step a step.
void BM_ReplaySequencesFixedStep(benchmark::State& state) {
    constexpr int kItems = 30, kSteps = 1500;
    constexpr double kStep = 0.02;
    std::vector<float> values(kItems, 0.f);
    for (auto _ : state) {
        state.PauseTiming();
        // A finished replay can't be timed again, so each iteration clears the engine and builds
        // its 45,000 step tweens afresh with the timer paused.
        tween::Tweens::Reset();
        for (int item = 0; item < kItems; ++item) {
            auto s = tween::Tweens::NewSequence();
            for (int k = 0; k < kSteps; ++k)
                s.Append(tween::Tweens::To(&values[size_t(item)], float(k), kStep).SetEase(tween::EaseType::Linear));
            // Puts the sequence under UpdateFixed, which the timed loop calls in place of
            // UpdateAll.
            s.SetUpdate(tween::UpdateKind::Fixed);
        }
        state.ResumeTiming();
        // 1,500 updates of 0.02 s cover the full 30 s of each sequence.
        for (int k = 0; k < kSteps; ++k) tween::Tweens::UpdateFixed(kStep);
        benchmark::DoNotOptimize(values.data());
    }
    // Counts fixed updates, each of which moves all 30 items, not single tween steps.
    state.counters["steps/s"] = benchmark::Counter(double(kSteps), benchmark::Counter::kIsIterationInvariantRate);
    tween::Tweens::Reset();
}
BENCHMARK(BM_ReplaySequencesFixedStep)->Unit(benchmark::kMillisecond);

// One observable value with 100 subscribers, changed 100,000 times.
void BM_PropertyChanges_100Subscribers(benchmark::State& state) {
    rx::ReactiveProperty<int> p(0);
    long sum = 0;
    // Declared after p and sum and so destroyed before them, which ends the subscriptions while
    // what they refer to still exists.
    rx::CompositeDisposable subs;
    for (int i = 0; i < 100; ++i) p.Subscribe([&sum](const int& v) { sum += v; }).AddTo(subs);
    int v = 0;
    for (auto _ : state) {
        // v goes up before each call and is not reset between iterations, so no value equals the
        // one before and each call is a real change.
        for (int i = 0; i < 100000; ++i) p.SetValue(++v);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["notifications/s"] =
        benchmark::Counter(100000.0 * 100.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PropertyChanges_100Subscribers)->Unit(benchmark::kMillisecond);

// The same value through an operator chain (Where + Select + DistinctUntilChanged) per subscriber.
void BM_PropertyChanges_100OperatorChains(benchmark::State& state) {
    rx::ReactiveProperty<int> p(0);
    long sum = 0;
    rx::CompositeDisposable subs;
    // Only even values get past Where, so half of the changes reach the sum. 7 stops there; 8
    // becomes 4 and 10 becomes 5, so neighbouring results differ and DistinctUntilChanged does its
    // comparison without dropping them.
    for (int i = 0; i < 100; ++i)
        p.Where([](const int& x) { return (x & 1) == 0; })
            .Select([](const int& x) { return x / 2; })
            .DistinctUntilChanged()
            .Subscribe([&sum](const int& x) { sum += x; })
            .AddTo(subs);
    int v = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100000; ++i) p.SetValue(++v);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PropertyChanges_100OperatorChains)->Unit(benchmark::kMillisecond);

}  // namespace
