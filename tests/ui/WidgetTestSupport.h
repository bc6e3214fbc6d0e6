#pragma once
// Shared pieces of the tests of windows built from the widgets: a fresh interface with the widget
// components and an empty wallet, and the 1280x720 software screen the golden images are drawn on.
#include "data/profile/Wallet.h"
#include "engine/kernel/Loop.h"
#include "engine/render/RenderSystem.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"
#include "engine/window/Display.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/widgets/Widgets.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace uitest {

// StartUi with the widget components, no pointer state, no pending layout and an empty wallet.
inline void StartWidgets() {
    StartUi();
    Zelv::UI::RegisterWidgetComponents();
    engine::ui::EventSystem::Instance().Reset();
    engine::ui::LayoutRebuilder::Clear();
    Zelv::GameCurrency::CurrencyManager::ClearAllCurrency();
}

// Undoes StartWidgets: loop, tweens, pointer state, layout, screen size and wallet.
inline void StopWidgets() {
    engine::Loop::Reset();
    engine::tween::Tweens::Reset();
    engine::ui::EventSystem::Instance().Reset();
    engine::ui::LayoutRebuilder::Clear();
    engine::ui::Screen::Reset();
    Zelv::GameCurrency::CurrencyManager::ClearAllCurrency();
}

// A 1280x720 software screen made the current renderer, for pictures of the interface.
class SoftwareScreen {
public:
    ~SoftwareScreen() { Close(); }
    // Opens it; a missing software renderer fails the test with the reason.
    void Open() {
        engine::DisplayOptions d;
        d.backend = engine::DisplayBackend::Surface;
        d.width = 1280, d.height = 720;
        std::string error;
        _display = engine::Display::Open(d, &error);
        ASSERT_TRUE(_display) << error;
        engine::render::RenderSystem::SetRenderer(&_display->GetRenderer());
    }
    // Every canvas drawn over the sky-blue test background, read back.
    engine::Image Draw() {
        if (!_display) {
            ADD_FAILURE() << "the software screen is not open";
            return engine::Image();
        }
        auto& r = _display->GetRenderer();
        r.Clear(engine::Color::Hex(0x5DA9E9));
        engine::ui::UiSystem::DrawAll(r);
        auto image = r.ReadPixels();
        EXPECT_TRUE(image);
        return image ? *image : engine::Image();
    }
    void Close() {
        if (!_display) return;
        engine::render::RenderSystem::SetRenderer(nullptr);
        _display.reset();
    }

private:
    std::unique_ptr<engine::Display> _display;
};

}  // namespace uitest
