#pragma once
// The set-up of the interface benchmarks: a 1280x720 software screen made the current renderer,
// the interface and widget components, tweens in the frame loop and one overlay canvas; all of it
// undone (loop, tweens, pointer state, renderer, wallet) when it goes.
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
#include "ui/FlowBridge.h"
#include "ui/widgets/Widgets.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace benchsupport {

class UiBenchScreen {
public:
    // Without a software renderer the benchmark is skipped with an error and Ok() is false.
    explicit UiBenchScreen(benchmark::State& state) {
        engine::DisplayOptions d;
        d.backend = engine::DisplayBackend::Surface;
        d.width = 1280, d.height = 720;
        _display = engine::Display::Open(d);
        if (!_display) {
            state.SkipWithError("no software renderer");
            return;
        }
        engine::render::RenderSystem::SetRenderer(&_display->GetRenderer());
        engine::ui::Screen::SetSizeOverride(engine::Vector2{1280, 720});
        Zelv::UI::EnsureTweensInLoop();
        engine::ui::UiSystem::Install();
        Zelv::UI::RegisterComponents();
        Zelv::UI::RegisterWidgetComponents();
        _canvas = engine::GameObject::Create("Canvas");
        _canvas->AddComponent<engine::ui::RectTransform>();
        _canvas->AddComponent<engine::ui::Canvas>();
        _canvas->AddComponent<engine::ui::GraphicRaycaster>();
    }
    ~UiBenchScreen() {
        if (!_display) return;
        engine::Loop::Reset();
        engine::tween::Tweens::Reset();
        engine::ui::EventSystem::Instance().Reset();
        engine::ui::UiSystem::Uninstall();
        engine::render::RenderSystem::SetRenderer(nullptr);
        Zelv::GameCurrency::CurrencyManager::ClearAllCurrency();
    }
    UiBenchScreen(const UiBenchScreen&) = delete;
    UiBenchScreen& operator=(const UiBenchScreen&) = delete;

    bool Ok() const { return _display != nullptr; }
    engine::GameObject* Canvas() const { return _canvas; }
    // Clears to the sky-blue test background, draws every canvas and presents.
    void Draw() {
        auto& r = _display->GetRenderer();
        r.Clear(engine::Color::Hex(0x5DA9E9));
        engine::ui::UiSystem::DrawAll(r);
        r.Present();
    }

private:
    std::unique_ptr<engine::Display> _display;
    engine::GameObject* _canvas = nullptr;
};

}  // namespace benchsupport
