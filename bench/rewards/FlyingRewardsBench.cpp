// Flying rewards: a flight of 50 coins started every 20 frames, so about three flights are in the
// air at once, each taking its component and particles from the pool; one loop frame (routines,
// tweens, layout) with or without the software draw.
#include "bench/support/UiBenchScreen.h"
#include "rewards/UIFx.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Zelv::UI;
using Zelv::GameCurrency::CurrencyManager;
using Zelv::GameCurrency::CurrencyTypes;

void Flights(benchmark::State& state, bool draw) {
    benchsupport::UiBenchScreen screen(state);
    if (!screen.Ok()) return;
    {
        auto* fx = Fx::UIFxManager::Build(screen.Canvas());
        auto& coins = CurrencyManager::GetCurrency(CurrencyTypes::COINS);
        coins.SetBalance(1000000000, false);
        int frame = 0;
        for (auto _ : state) {
            if (frame++ % 20 == 0) {
                std::vector<std::function<void()>> arrivals(50, [&coins] { coins.IncrementVisualBalance(1); });
                fx->GetSequence(fx->Storage.GetCoinsConfig({48, 48}, {640, 360}, 50, fx->TargetOf(CurrencyTypes::COINS),
                                                           std::move(arrivals)))
                    .Play();
            }
            engine::Loop::Frame(1.0 / 60);
            if (draw) screen.Draw();
        }
        state.counters["particles made"] = double(fx->Pool().FreeCount(typeid(Fx::UIFxParticleEntity)) +
                                                  fx->Pool().InUseCount(typeid(Fx::UIFxParticleEntity)));
    }
}
void BM_CoinFlightsFrame(benchmark::State& state) { Flights(state, true); }
void BM_CoinFlightsLogic(benchmark::State& state) { Flights(state, false); }
BENCHMARK(BM_CoinFlightsFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoinFlightsLogic)->Unit(benchmark::kMillisecond);

}  // namespace
