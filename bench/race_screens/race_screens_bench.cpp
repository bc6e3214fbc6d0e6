// What the race HUD adds to a race frame at 1280x720 under the software renderer: the same race
// (a shipped track, its background, the starter rover driven with the gas held) drawn with the HUD
// open and with it hidden, the HUD on a canvas of its own (nothing else of the interface is drawn). Each iteration is one whole frame: input, physics, the HUD's per-frame
// work, tweens, layout and the draw. The HUD's cost is the difference of the two.
#include "engine/base/Log.h"
#include "engine/ui/UiSystem.h"
#include "engine/window/Display.h"
#include "engine/window/Renderer.h"
#include "progression/consent/ConsentWindows.h"
#include "rover/race/RaceServices.h"
#include "screens/demo/RaceDemo.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Zelv::UI;

// draw: false runs whole frames; true draws only the interface over a cleared frame (the HUD's
// drawing share, without the world's).
void RaceFrame(benchmark::State& state, bool hud, bool interfaceOnly = false) {
    engine::log::SetConsoleEnabled(false);
    RegisterConsentWindows();
    std::string error;
    auto demo = RaceDemo::Open(1280, 720, &error, false);
    if (!demo || !demo->LoadRace("l1_m5", "terra", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    demo->EnterRace();
    demo->Drive(1);
    demo->SetHudVisible(hud);
    Zelv::Physics::RaceStandIns().pedals.gas = true;
    Zelv::Physics::RaceServices().pedals = &Zelv::Physics::RaceStandIns().pedals;
    auto& r = demo->GetDisplay().GetRenderer();
    for (auto _ : state) {
        if (!interfaceOnly) {
            demo->Frame();
            continue;
        }
        r.Clear(engine::Color::Hex(0x5DA9E9));
        engine::ui::UiSystem::DrawAll(r);
    }
}
void BM_RaceFrameWithHud(benchmark::State& state) { RaceFrame(state, true); }
void BM_RaceFrameWithoutHud(benchmark::State& state) { RaceFrame(state, false); }
void BM_InterfaceDrawWithHud(benchmark::State& state) { RaceFrame(state, true, true); }
void BM_InterfaceDrawWithoutHud(benchmark::State& state) { RaceFrame(state, false, true); }
BENCHMARK(BM_RaceFrameWithHud)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_RaceFrameWithoutHud)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_InterfaceDrawWithHud)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_InterfaceDrawWithoutHud)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
