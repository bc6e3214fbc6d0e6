// What the race HUD adds to a race frame at 1280x720: one race (a shipped track, its background,
// the starter rover driven with the gas held), its HUD on a canvas of its own (nothing else of the
// interface is drawn), shown and hidden in alternating blocks of frames within the same run. Each
// iteration is one pair of blocks, and its figure the HUD's cost: the mean frame with the HUD less
// the mean frame without it. Pairs alternate which side comes first, so that a machine that grows
// busier or quieter during the run weighs on both sides alike; the counters are medians over the
// pairs, which a few disturbed blocks do not move.
//
//   hud_ms         the HUD's cost a frame (target: at most 2 ms under the software renderer)
//   hud_iqr_ms     the spread of that cost over the pairs (between the quartiles)
//   frame_hud_ms   a frame with the HUD and without it
//   frame_bare_ms
//
// HudCost: whole frames (input, physics, the HUD's per-frame work, tweens, layout and the draw).
// HudCostNullRenderer: the same with nothing drawn, the HUD's own work (its updates, layout and the
// building of what it would draw). HudDrawCost: the frame drawn again by the software renderer
// without stepping anything, the HUD's drawing share.
#include "engine/base/Log.h"
#include "engine/ui/UiSystem.h"
#include "engine/window/Display.h"
#include "engine/window/Renderer.h"
#include "progression/consent/ConsentWindows.h"
#include "rover/race/RaceServices.h"
#include "screens/demo/RaceDemo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using namespace Zelv::UI;
using Clock = std::chrono::steady_clock;

constexpr int kBlockFrames = 10;
// Frames after showing or hiding the HUD that are not timed: the switch itself (enabling, the
// first layout) is no part of a steady frame.
constexpr int kSettleFrames = 2;

std::unique_ptr<RaceDemo> OpenRace(benchmark::State& state, engine::DisplayBackend backend) {
    engine::log::SetConsoleEnabled(false);
    RegisterConsentWindows();
    std::string error;
    auto demo = RaceDemo::Open(1280, 720, &error, false, backend);
    if (!demo || !demo->LoadRace("l1_m5", "terra", &error)) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    demo->EnterRace();
    demo->Drive(1);
    Zelv::Physics::RaceStandIns().pedals.gas = true;
    Zelv::Physics::RaceServices().pedals = &Zelv::Physics::RaceStandIns().pedals;
    return demo;
}

// The q-quantile (0..1) of the values, between neighbours.
double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const double at = q * double(v.size() - 1);
    const size_t i = size_t(at);
    const double f = at - double(i);
    return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
}

// The mean of one block of `step`s in milliseconds, with the HUD shown or hidden.
template <class Step>
double Block(RaceDemo& demo, bool hud, const Step& step) {
    demo.SetHudVisible(hud);
    for (int i = 0; i < kSettleFrames; ++i) demo.Frame();
    const auto start = Clock::now();
    for (int i = 0; i < kBlockFrames; ++i) step();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kBlockFrames;
}

template <class Step>
void Interleaved(benchmark::State& state, RaceDemo& demo, const Step& step) {
    Block(demo, true, step);  // warm-up of both sides
    Block(demo, false, step);
    std::vector<double> with, without, cost;
    bool hudFirst = true;
    for (auto _ : state) {
        const double first = Block(demo, hudFirst, step);
        const double second = Block(demo, !hudFirst, step);
        with.push_back(hudFirst ? first : second);
        without.push_back(hudFirst ? second : first);
        cost.push_back(with.back() - without.back());
        hudFirst = !hudFirst;
    }
    state.counters["hud_ms"] = Quantile(cost, 0.5);
    state.counters["hud_iqr_ms"] = Quantile(cost, 0.75) - Quantile(cost, 0.25);
    state.counters["frame_hud_ms"] = Quantile(with, 0.5);
    state.counters["frame_bare_ms"] = Quantile(without, 0.5);
}

void HudCost(benchmark::State& state, engine::DisplayBackend backend) {
    auto demo = OpenRace(state, backend);
    if (demo) Interleaved(state, *demo, [&] { demo->Frame(); });
}

void BM_HudCost(benchmark::State& state) { HudCost(state, engine::DisplayBackend::Surface); }
void BM_HudCostNullRenderer(benchmark::State& state) { HudCost(state, engine::DisplayBackend::Null); }

void BM_HudDrawCost(benchmark::State& state) {
    auto demo = OpenRace(state, engine::DisplayBackend::Surface);
    if (!demo) return;
    auto& r = demo->GetDisplay().GetRenderer();
    Interleaved(state, *demo, [&] {
        r.Clear(engine::Color::Hex(0x5DA9E9));
        engine::ui::UiSystem::DrawAll(r);
    });
}

BENCHMARK(BM_HudCost)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_HudCostNullRenderer)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_HudDrawCost)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
