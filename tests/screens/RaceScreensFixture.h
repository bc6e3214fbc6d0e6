#pragma once
// A race under the race screens: the rover test fixture's hub, the interface manager with the race
// HUD and windows built by code, the game-state machine with its race-mode stand-in, and the flow's
// window calls served by that manager.
#include "../rover/race/RaceTestSupport.h"
#include "../ui/UiTestSupport.h"
#include "PointerSupport.h"

#include "core/flow/FlowServices.h"
#include "core/toolkit/CoreToolkitFile.h"
#include "core/toolkit/TextPresets.h"
#include "engine/content/TextResources.h"
#include "core/flow/GameManager.h"
#include "core/flow/GameMode.h"
#include "core/flow/GameModeManager.h"
#include "data/profile/Wallet.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiSystem.h"
#include "engine/window/Input.h"
#include "rover/race/InputController.h"
#include "screens/ManagerWindows.h"
#include "screens/RaceLayouts.h"
#include "ui/UIManager.h"

namespace screentest {

using namespace Zelv::UI;
using Zelv::GameModes::GameModeManager;
using Zelv::GameModes::GameModeState;
using Zelv::GameModes::RaceEndReason;
using GS = GameModeState;

class RaceScreensTest : public racetest::RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        uitest::StartUi();
        engine::ui::UiSystem::Install();
        engine::Input::Reset();
        engine::ui::EventSystem::Instance().Reset();
        Zelv::Flow::ResetServices();
        Zelv::GameCurrency::CurrencyManager::ClearAllCurrency();
        RaceScreen::StateBeforePause = GS::GAME_RUNING;
        if (auto texts = engine::content::LoadTextResource(Zelv::Paths::ChineseSimplified_json))
            Zelv::Presets::TextPresets::ApplyLocalization(*texts, *texts);
        auto* root = engine::GameObject::Create("Interface");
        manager = root->AddComponent<UIManager>();
        manager->_topPanel = engine::GameObject::Create("TopPanel", root)->AddComponent<TopPanel>();
        canvas = uitest::MakeCanvas();
        canvas->SetParent(root);
        manager->_rootRaycaster = canvas->GetComponent<engine::ui::GraphicRaycaster>();
        manager->_parentCanvas = canvas->GetComponent<engine::ui::Canvas>();
        auto* busy = engine::GameObject::Create("Busy", root);
        busy->SetActive(false);
        manager->_blockScreenIcon = busy;
        hud = InstallRaceScreens(*manager, canvas);
        windows.manager = manager;
        Zelv::Flow::Services().windows = &windows;
        // the view in front of the camera: nothing of the track is on screen unless a test says so
        RaceView::worldToViewport = [this](engine::Vector3 p) -> std::optional<engine::Vector3> {
            return engine::Vector3{(p.x - cameraX) / 20.f + 0.5f, 0.5f, 0};
        };
        RepairWindow::isCameraMovingByBlending = {};
        RepairWindow::partAtScreenPoint = {};
    }
    void TearDown() override {
        RaceView::worldToViewport = {};
        Zelv::Flow::Services().windows = nullptr;
        Zelv::Flow::ResetServices();
        engine::Loop::Reset();
        engine::tween::Tweens::Reset();
        engine::ui::EventSystem::Instance().Reset();
        engine::ui::UiSystem::Uninstall();
        engine::Input::Reset();
        Zelv::GameCurrency::CurrencyManager::ClearAllCurrency();
        RaceTest::TearDown();
    }

    static void Frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) engine::Loop::Frame(dt);
    }
    static void Seconds(double s) { Frames(int(s * 60 + 0.5)); }
    static GS State() { return GameModeManager::Instance()->State(); }
    static void SetState(GS s) { GameModeManager::Instance()->SetGameState(s); }
    // Into the race as from the garage: the race mode waits for the run and sets the HUD.
    static void EnterRaceScene() {
        SetState(GS::TO_GAME_SCENE_FROM_CONSTRUCTOR);
        Seconds(0.5);
    }

    static engine::Vector2 Centre(engine::GameObject* o) { return hands::Centre(o); }
    static void Down(int id, engine::GameObject* o) { hands::Down(id, o); }
    static void Up(int id, engine::GameObject* o) { hands::Up(id, o); }
    static void Click(engine::GameObject* o, int id = 0) { hands::Click(o, id); }
    static void PressBack() { hands::PressBack(); }

    // A cockpit with a repair kit of `kitPower` points (none at 0) and the hub over them.
    Zelv::Physics::RoverBlackBox* SimpleRover(float kitPower = 0, std::vector<Zelv::Physics::RoverPhysicsElement*>* partsOut = nullptr);

    UIManager* manager = nullptr;
    engine::GameObject* canvas = nullptr;
    RaceHudParts hud;
    ManagerWindows windows;
    float cameraX = 0;
};

}  // namespace screentest
