#pragma once
// Shared pieces of the interface tests: a fresh frame loop with the interface components on a
// 1280x720 screen, an overlay canvas built by code, and the comparison against golden images.
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/window/Color.h"
#include "engine/window/Texture.h"
#include "ui/FlowBridge.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace uitest {

// A fresh frame loop with tweens, the interface components registered and a 1280x720 screen.
inline void StartUi() {
    engine::Loop::Reset();
    engine::tween::Tweens::Reset();
    Zelv::UI::EnsureTweensInLoop();
    Zelv::UI::RegisterComponents();
    engine::ui::Screen::SetSizeOverride(engine::Vector2{1280, 720});
}

// A root overlay canvas that takes pointer input.
inline engine::GameObject* MakeCanvas() {
    auto* canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::ui::RectTransform>();
    canvas->AddComponent<engine::ui::Canvas>();
    canvas->AddComponent<engine::ui::GraphicRaycaster>();
    return canvas;
}

// Compares the picture with golden/<name>.png next to the test (writing it, and skipping, when it
// is missing or ROVER_UPDATE_GOLDEN=1); the picture is also kept in <build>/golden_out.
inline void ExpectGolden(const engine::Image& got, const std::string& name) {
    auto out = std::filesystem::path(ROVER_BINARY_DIR) / "golden_out";
    std::filesystem::create_directories(out);
    got.SavePng(out / (name + ".png"));
    auto file = std::filesystem::path(ROVER_TEST_DIR) / "golden" / (name + ".png");
    const char* update = std::getenv("ROVER_UPDATE_GOLDEN");
    if ((update && std::string(update) == "1") || !std::filesystem::exists(file)) {
        std::filesystem::create_directories(file.parent_path());
        ASSERT_TRUE(got.SavePng(file));
        GTEST_SKIP() << "golden image written: " << file;
    }
    auto want = engine::Image::LoadPng(file);
    ASSERT_TRUE(want && want->Width() == got.Width() && want->Height() == got.Height()) << file;
    int different = 0;
    for (int y = 0; y < got.Height(); ++y)
        for (int x = 0; x < got.Width(); ++x) {
            engine::Color a = got.At(x, y), b = want->At(x, y);
            if (std::abs(a.r - b.r) > 40 || std::abs(a.g - b.g) > 40 || std::abs(a.b - b.b) > 40) ++different;
        }
    EXPECT_LE(different, got.Width() * got.Height() / 200) << name << ": " << different << " pixels differ";
}

}  // namespace uitest
