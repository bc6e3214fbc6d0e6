// What the race HUD adds to a race frame at 1280x720: one race (a shipped track, its background,
// the starter rover driven with the gas held), its HUD on a canvas of its own (nothing else of the
// interface is drawn), shown and hidden in alternating blocks of frames within the same run. Each
// iteration is one pair of blocks, and its figure the HUD's cost: the mean frame with the HUD less
// the mean frame without it. Pairs alternate which side comes first, so that a machine that grows
// busier or quieter during the run weighs on both sides alike; the counters are medians over the
// pairs, which a few disturbed blocks do not move.
//
//   hud_ms         the HUD's cost a frame (target: at most 2 ms under the software renderer)
//   frame_hud_ms   a whole frame with the HUD (input, physics, the HUD's per-frame work, tweens,
//   frame_bare_ms  layout and the draw) and without it
//
// Under the Null renderer nothing is drawn: the difference there is the HUD's own work (its
// updates, layout and the building of what it would draw). The interface-only draws give the
// drawing share of the software renderer without the world's.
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

constexpr int kBlockFrames = 20;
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

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The mean frame in milliseconds over one block with the HUD shown or hidden.
double Block(RaceDemo& demo, bool hud) {
    demo.SetHudVisible(hud);
    demo.Frames(kSettleFrames);
    const auto start = Clock::now();
    demo.Frames(kBlockFrames);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kBlockFrames;
}

void HudCost(benchmark::State& state, engine::DisplayBackend backend) {
    auto demo = OpenRace(state, backend);
    if (!demo) return;
    Block(*demo, true);  // warm-up of both sides
    Block(*demo, false);
    std::vector<double> with, without, cost;
    bool hudFirst = true;
    for (auto _ : state) {
        const double first = Block(*demo, hudFirst);
        const double second = Block(*demo, !hudFirst);
        with.push_back(hudFirst ? first : second);
        without.push_back(hudFirst ? second : first);
        cost.push_back(with.back() - without.back());
        hudFirst = !hudFirst;
    }
    state.counters["hud_ms"] = Median(cost);
    state.counters["frame_hud_ms"] = Median(with);
    state.counters["frame_bare_ms"] = Median(without);
}

void BM_HudCostSoftwareRenderer(benchmark::State& state) { HudCost(state, engine::DisplayBackend::Surface); }
void BM_HudCostNullRenderer(benchmark::State& state) { HudCost(state, engine::DisplayBackend::Null); }
BENCHMARK(BM_HudCostSoftwareRenderer)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_HudCostNullRenderer)->Unit(benchmark::kMillisecond)->Iterations(30);

// The interface alone drawn over a cleared frame, with the HUD and without it.
void InterfaceDraw(benchmark::State& state, bool hud) {
    auto demo = OpenRace(state, engine::DisplayBackend::Surface);
    if (!demo) return;
    demo->SetHudVisible(hud);
    demo->Frames(kSettleFrames);
    auto& r = demo->GetDisplay().GetRenderer();
    for (auto _ : state) {
        r.Clear(engine::Color::Hex(0x5DA9E9));
        engine::ui::UiSystem::DrawAll(r);
    }
}
void BM_InterfaceDrawWithHud(benchmark::State& state) { InterfaceDraw(state, true); }
void BM_InterfaceDrawWithoutHud(benchmark::State& state) { InterfaceDraw(state, false); }
BENCHMARK(BM_InterfaceDrawWithHud)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_InterfaceDrawWithoutHud)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
