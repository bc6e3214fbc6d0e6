// The reward window over and over with a big chest and a bundle of ten rewards (three currencies,
// seven part cards): the box drops and opens, each reward reveals and counts, a tap every 45
// frames moves on, the summary; opened again once it closes. One loop frame with or without the
// software draw.
#include "bench/support/UiBenchScreen.h"
#include "rewards/RewardWindow.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Zelv::UI;
using namespace Zelv::UI::Windows;
using Zelv::GameCurrency::CurrencyItem;
using Zelv::GameCurrency::CurrencyTypes;

std::shared_ptr<RewardWindowConfig> TenRewards() {
    auto config = std::make_shared<RewardWindowConfig>();
    ChestRewardUIAdapter chest(ChestType::Big);
    for (auto type : {CurrencyTypes::COINS, CurrencyTypes::CRYSTALS, CurrencyTypes::KEYCARDS})
        chest.CurrencyRewards.push_back({CurrencyItem(120, type), 400});
    for (int i = 0; i < 7; ++i) chest.PartRewards.emplace_back("part_" + std::to_string(i), 3, 0, 2, i == 0);
    config->RewardedChests.push_back(std::move(chest));
    return config;
}

void ChestWindow(benchmark::State& state, bool draw) {
    benchsupport::UiBenchScreen screen(state);
    if (!screen.Ok()) return;
    {
        auto* window = UIRewardWindow::Build(screen.Canvas());
        // One opening untimed first: it reads the window's sprite sheets, once a process.
        window->SetWindowConfig(TenRewards());
        window->Open(false);
        for (int f = 1; f <= 3000 && window->GetGameObject()->ActiveSelf(); ++f) {
            if (f % 45 == 0) window->Animation()->OnFullscreenButtonClicked();
            engine::Loop::Frame(1.0 / 60);
            if (draw) screen.Draw();
        }
        int frame = 0, opened = 0;
        for (auto _ : state) {
            if (!window->GetGameObject()->ActiveSelf()) {
                window->SetWindowConfig(TenRewards());
                window->Open(false);
                ++opened;
            } else if (++frame % 45 == 0) {
                window->Animation()->OnFullscreenButtonClicked();
            }
            engine::Loop::Frame(1.0 / 60);
            if (draw) screen.Draw();
        }
        state.counters["windows"] = opened;
    }
}
void BM_ChestRewardWindowFrame(benchmark::State& state) { ChestWindow(state, true); }
void BM_ChestRewardWindowLogic(benchmark::State& state) { ChestWindow(state, false); }
BENCHMARK(BM_ChestRewardWindowFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChestRewardWindowLogic)->Unit(benchmark::kMillisecond);

}  // namespace
