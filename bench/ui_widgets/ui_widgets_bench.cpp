// A frame of the top bar under the software renderer while its coins slot counts up every frame
// while accrual particles fly to it: input, tweens, particles and layout (one loop frame) plus the draw.
#include "bench/support/UiBenchScreen.h"
#include "ui/widgets/Layouts.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Zelv::UI;
using Zelv::GameCurrency::CurrencyManager;
using Zelv::GameCurrency::CurrencyTypes;

void TopBarCounting(benchmark::State& state, bool draw, bool bar = true) {
    benchsupport::UiBenchScreen screen(state);
    if (!screen.Ok()) return;
    {
        auto* canvas = screen.Canvas();
        auto& coins = CurrencyManager::GetCurrency(CurrencyTypes::COINS);
        coins.SetBalance(1000000000, false);
        CurrencyTopPanel* top = BuildTopBar(canvas);
        TopPanel::State s;
        s.ShowBackButton = s.ShowStarRoadButton = s.ShowSettingsButton = true;
        top->SetState(s);
        top->GetGameObject()->SetActive(bar);
        CurrencySlot* coinSlot = top->GetCurrencySlotPosition(CurrencyTypes::COINS);
        AccrualParticlesControllerUI* accrual =
            BuildAccrualParticles(canvas, coinSlot ? coinSlot->_currencyIcon.Get()->GetTransform() : top->GetTransform());
        accrual->GetGameObject()->SetActive(bar);
        int frame = 0;
        for (auto _ : state) {
            coins.IncrementVisualBalance(37);  // a new count starts every frame
            // A new accrual every 1.5 s: sprayed for 0.225 s, waiting, then flying to the slot.
            if (frame++ % 90 == 0) accrual->CustomEmit(30, true);
            engine::Loop::Frame(1.0 / 60);
            if (draw) screen.Draw();
        }
        if (auto* slot = top->GetCurrencySlotPosition(CurrencyTypes::COINS)) state.counters["shown"] = double(slot->FormattedCount());
    }
}
// The whole frame: counting, tweens, layout and the draw.
void BM_TopBarCountingFrame(benchmark::State& state) { TopBarCounting(state, true); }
// The same without the draw: what the widgets themselves cost.
void BM_TopBarCountingLogic(benchmark::State& state) { TopBarCounting(state, false); }
// Clearing and presenting the empty 1280x720 frame: the renderer's own share.
void BM_EmptyFrame(benchmark::State& state) { TopBarCounting(state, true, false); }
BENCHMARK(BM_TopBarCountingFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TopBarCountingLogic)->Unit(benchmark::kMillisecond);

}  // namespace
