// Flying rewards: a flight of 50 coins started every 20 frames, so about three flights are in the
// air at once, each taking its component and particles from the pool; one loop frame (routines,
// tweens, layout) with or without the software draw.
#include "data/profile/Wallet.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/render/RenderSystem.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"
#include "engine/window/Display.h"
#include "rewards/UIFx.h"
#include "ui/FlowBridge.h"
#include "ui/widgets/Widgets.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Zelv::UI;
using Zelv::GameCurrency::CurrencyManager;
using Zelv::GameCurrency::CurrencyTypes;

void Flights(benchmark::State& state, bool draw) {
    engine::DisplayOptions d;
    d.backend = engine::DisplayBackend::Surface;
    d.width = 1280, d.height = 720;
    auto display = engine::Display::Open(d);
    if (!display) {
        state.SkipWithError("no software renderer");
        return;
    }
    engine::render::RenderSystem::SetRenderer(&display->GetRenderer());
    engine::ui::Screen::SetSizeOverride(engine::Vector2{1280, 720});
    EnsureTweensInLoop();
    engine::ui::UiSystem::Install();
    RegisterComponents();
    RegisterWidgetComponents();
    {
        auto* canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<engine::ui::RectTransform>();
        canvas->AddComponent<engine::ui::Canvas>();
        canvas->AddComponent<engine::ui::GraphicRaycaster>();
        auto* fx = Fx::UIFxManager::Build(canvas);
        auto& coins = CurrencyManager::GetCurrency(CurrencyTypes::COINS);
        coins.SetBalance(1000000000, false);
        auto& r = display->GetRenderer();
        int frame = 0;
        for (auto _ : state) {
            if (frame++ % 20 == 0) {
                std::vector<std::function<void()>> arrivals(50, [&coins] { coins.IncrementVisualBalance(1); });
                fx->GetSequence(fx->Storage.GetCoinsConfig({48, 48}, {640, 360}, 50, fx->TargetOf(CurrencyTypes::COINS),
                                                           std::move(arrivals)))
                    .Play();
            }
            engine::Loop::Frame(1.0 / 60);
            if (!draw) continue;
            r.Clear(engine::Color::Hex(0x5DA9E9));
            engine::ui::UiSystem::DrawAll(r);
            r.Present();
        }
        state.counters["particles made"] = double(fx->Pool().FreeCount(typeid(Fx::UIFxParticleEntity)) +
                                                  fx->Pool().InUseCount(typeid(Fx::UIFxParticleEntity)));
    }
    engine::Loop::Reset();
    engine::tween::Tweens::Reset();
    engine::ui::EventSystem::Instance().Reset();
    engine::ui::UiSystem::Uninstall();
    engine::render::RenderSystem::SetRenderer(nullptr);
    CurrencyManager::ClearAllCurrency();
}
void BM_CoinFlightsFrame(benchmark::State& state) { Flights(state, true); }
void BM_CoinFlightsLogic(benchmark::State& state) { Flights(state, false); }
BENCHMARK(BM_CoinFlightsFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoinFlightsLogic)->Unit(benchmark::kMillisecond);

}  // namespace
