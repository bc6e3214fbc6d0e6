#pragma once
// The race flow with the game's interface over it: the interface from its template with the results
// windows, the race HUD and the in-race windows in it, at 1280x720. Tests drive the HUD (pointers
// and the back key) and the windows.
#include "RaceFlowFixture.h"
#include "../PointerSupport.h"

#include "core/flow/RaceScreen.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"
#include "progression/consent/ConsentWindows.h"
#include "screens/RaceLayouts.h"
#include "screens/RaceStatsWindow.h"
#include "screens/ResultWindows.h"
#include "ui/FlowBridge.h"
#include "ui/UIManager.h"
#include "ui/widgets/Widgets.h"

namespace raceflowtest {

class RaceScreensOverFlow : public RaceFlowTest {
protected:
    void InstallScreens() override {
        engine::ui::Screen::SetSizeOverride(engine::Vector2{1280, 720});
        engine::ui::UiSystem::Install();
        engine::Input::Reset();
        engine::ui::EventSystem::Instance().Reset();
        UI::RaceScreen::StateBeforePause = GameModeState::GAME_RUNING;
        Flow::RaceScreen::StateBeforePause = GameModeState::GAME_RUNING;
        UI::RegisterConsentWindows();
        UI::RegisterWidgetComponents();
        ASSERT_NE(UI::InstallInterface(), nullptr);
        ASSERT_TRUE(UI::InstallResultWindows(UI::UIManager::Instance()));
        hud = UI::InstallRaceScreensInInterface();
        ASSERT_NE(hud.screen, nullptr);
        // the loading picture of the start-up goes as the flow's first fade takes it away
        auto& services = Flow::Services();
        services.fader->FadeOut(nullptr, Flow::FaderTypeEnum::Default);
        services.fader->FadeIn(nullptr, Flow::FaderTypeEnum::Default);
    }
    void TearDown() override {
        UI::UninstallInterface();
        RaceFlowTest::TearDown();
        engine::ui::EventSystem::Instance().Reset();
        engine::ui::UiSystem::Uninstall();
        engine::Input::Reset();
        engine::ui::Screen::SetSizeOverride(std::nullopt);
        Flow::RaceScreen::HandlesFirstInput = false;
    }

    engine::GameObject* Gas() const { return hud.touch->UiButtonThrottle->GetGameObject(); }
    engine::GameObject* Brake() const { return hud.touch->UiButtonBrake->GetGameObject(); }
    static void Wait(double seconds) {
        for (double t = 0; t < seconds; t += kStep) engine::Loop::Frame(kStep);
    }

    UI::RaceHudParts hud;
};

}  // namespace raceflowtest
