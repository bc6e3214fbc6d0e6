#include "screens/demo/RaceDemo.h"

#include "core/flow/FlowServices.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/catalogue/GameLocations.h"
#include "screens/ManagerWindows.h"
#include "screens/RaceGauges.h"
#include "data/catalogue/RoverPartsManager.h"
#include "engine/services/Preferences.h"
#include "rover/race/RoverPhysicsElement.h"
#include "core/flow/GameModeManager.h"
#include "core/toolkit/CoreToolkitFile.h"
#include "core/toolkit/TextPresets.h"
#include "engine/base/Log.h"
#include "engine/content/TextResources.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Template.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/reactive/LoopInstall.h"
#include "engine/render/Camera.h"
#include "engine/render/Light2D.h"
#include "engine/render/RenderSystem.h"
#include "engine/tween/LoopInstall.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"
#include "engine/window/Display.h"
#include "race/track/BackgroundParallax.h"
#include "race/track/TrackController.h"
#include "race/track/TrackRaceWorld.h"
#include "rover/construction/RoverConstructor.h"
#include "rover/race/InputController.h"
#include "rover/race/RaceServices.h"
#include "rover/race/Register.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverBuilder.h"
#include "rover/race/StarterRover.h"
#include "rover/race/physics/PhysicsBindings.h"
#include "ui/FlowBridge.h"
#include "ui/UIManager.h"
#include "ui/widgets/Widgets.h"


namespace Zelv::UI {

using GS = GameModes::GameModeState;

std::unique_ptr<RaceDemo> RaceDemo::Open(int width, int height, std::string* error, bool withInterface, engine::DisplayBackend backend) {
    engine::DisplayOptions d;
    d.backend = backend;
    d.width = width, d.height = height;
    auto display = engine::Display::Open(d, error);
    // Nothing global has changed yet, so a failed display needs no clean-up. Once the demo object
    // exists, an early return runs its destructor, which undoes the installs.
    if (!display) return nullptr;
    std::unique_ptr<RaceDemo> demo(new RaceDemo());
    demo->_display = std::move(display);
    // The loop is emptied before the reactive, tween and physics systems attach themselves to it
    // below.
    engine::Loop::Reset();
    engine::ui::Screen::SetSizeOverride(engine::Vector2{float(width), float(height)});
    demo->_display->InstallRenderHook();
    engine::render::RenderSystem::Install(*demo->_display);
    engine::ui::UiSystem::Install();
    engine::rx::InstallInLoop();
    engine::tween::InstallInLoop();
    engine::RegisterPhysicsComponents();
    engine::Physics2D::ResetSettings();
    engine::Physics2D::LoadLayerSettingsFromContent();
    engine::Physics2D::InstallInLoop();
    // A function-local static runs its initialiser once per process, so a second demo reuses the
    // catalogue and the preferences already loaded. What must be fresh for each demo, such as the
    // race services, stays outside the lambda.
    static bool loaded = [] {
        engine::Preferences::OpenInMemory();
        Data::GameDataLoader::LoadAll();
        Physics::SetPartPropertySource([](std::string_view id, Data::RoverPartProperties p) {
            return Data::RoverPartsManager::Instance().GetPropertyValue(id, p, 0);
        });
        return true;
    }();
    (void)loaded;
    Physics::ResetRaceServices();
    RegisterConstructionComponents();
    Physics::RegisterRaceComponents();
    Physics::InstallPhysicsBindings();
    Track::InstallTrackWorld();
    RegisterWidgetComponents();
    // The same text table goes in for both arguments. When the resource does not load, no
    // localization is applied and opening carries on.
    if (auto texts = engine::content::LoadTextResource(Paths::ChineseSimplified_json)) Presets::TextPresets::ApplyLocalization(*texts, *texts);
    if (!withInterface) {
        auto* root = engine::GameObject::Create("Interface");
        auto* canvas = engine::GameObject::Create("Canvas", root);
        canvas->AddComponent<engine::ui::RectTransform>();
        canvas->AddComponent<engine::ui::Canvas>();
        auto* scaler = canvas->AddComponent<engine::ui::CanvasScaler>();
        scaler->uiScaleMode = engine::ui::ScaleMode::ScaleWithScreenSize;
        // A demo opened at 1280 by 720 matches this reference size exactly, so its layout units
        // are pixels.
        scaler->referenceResolution = {1280, 720};
        canvas->AddComponent<engine::ui::GraphicRaycaster>();
        demo->_manager = root->AddComponent<UIManager>();
        demo->_manager->_parentCanvas = canvas->GetComponent<engine::ui::Canvas>();
        demo->_manager->_rootRaycaster = canvas->GetComponent<engine::ui::GraphicRaycaster>();
        demo->_canvas = canvas;
        demo->_hud = InstallRaceScreens(*demo->_manager, canvas);
        demo->_windows = std::make_unique<ManagerWindows>();
        demo->_windows->manager = demo->_manager;
        Flow::Services().windows = demo->_windows.get();
        demo->Frames(10);
        return demo;
    }
    if (!InstallInterface()) {
        if (error) *error = "the interface cannot be built";
        return nullptr;
    }
    demo->_manager = UIManager::Instance();
    demo->_canvas = demo->_manager->OverlayCanvas()->GetGameObject();
    demo->_hud = InstallRaceScreensInInterface();
    // the loading picture that covers the screen from start-up goes away
    auto& services = Flow::Services();
    services.fader->FadeOut(nullptr, Flow::FaderTypeEnum::Default);
    services.fader->FadeIn(nullptr, Flow::FaderTypeEnum::Default);
    // 90 frames are 1.5 seconds of game time, spent here so that the caller's first picture comes
    // after the fade.
    demo->Frames(90);
    return demo;
}

RaceDemo::~RaceDemo() {
    if (_windows && Flow::Services().windows == _windows.get()) Flow::Services().windows = &Flow::StandInServices().windows;
    UninstallInterface();
    engine::Loop::Reset();
    engine::ui::UiSystem::Uninstall();
    engine::render::RenderSystem::Uninstall();
    engine::ui::Screen::SetSizeOverride(std::nullopt);
}

Physics::RoverBlackBox* RaceDemo::Hub() const { return Physics::RoverBlackBox::Instance(); }

// The track template is loaded before anything else changes, so a missing track returns false with
// the reason and leaves the world as it was. Mission "l1_m2" gives "track_l1_m2.prefab". An
// interface must already be open, since the race world is reached through the flow services.
bool RaceDemo::LoadRace(const std::string& mission, const std::string& biome, std::string* error) {
    const std::string trackAddress = "Assets/GameData/AAResources/Tracks/track_" + mission + ".prefab";
    std::string why;
    const engine::Template* track = engine::Templates::Load(trackAddress, &why);
    if (!track) {
        if (error) *error = why;
        return false;
    }
    // the demo plays without a player's campaign: the label takes the mission's place from the catalogue
    Zelv::UI::ProgressViewUI::positionInLocation = [mission] {
        // The mission name is captured by value because this callback is kept in a static member
        // and is called after LoadRace has returned.
        return int(Zelv::Data::GameLocationsManager::Instance().GetPositionInLocation(mission));
    };
    // daylight over the lit sprites of the track and the rover (the game's scene carries its own)
    if (!engine::GameObject::Find("DemoSun")) {
        auto* sun = engine::GameObject::Create("DemoSun")->AddComponent<engine::render::Light2D>();
        sun->type = engine::render::LightType::Global;
        sun->intensity = 1;
    }
    auto& world = *Flow::Services().raceWorld;
    world.InitTrack();
    // The handle's release function does nothing: this code hands over the template pointer
    // without asking for it to be unloaded.
    world.SetTrackPrefab(Flow::TemplateHandle(track, [](const engine::Template*) {}));
    world.SetTrackMode(Flow::TrackMode::Level);
    // the camera follows the rover; the background moves with it
    _camera = engine::render::Camera::Main() ? engine::render::Camera::Main()->GetGameObject() : nullptr;
    auto* parallax = world.BackgroundParallax();
    if (_camera) {
        parallax->SetParent(_camera, false);
        // Frame keeps the camera at z -10, so a local z of 10 puts the background at world z 0.
        parallax->GetTransform()->SetLocalPosition({0, 0, 10});
        if (auto* p = parallax->GetComponent<Track::BackgroundParallax>()) {
            auto* cam = _camera->GetComponent<engine::render::Camera>();
            // The size is read from the camera at each call rather than copied once, so a change
            // of zoom reaches the parallax.
            p->orthographicSize = [cam] { return cam->orthographicSize; };
        }
    }
    engine::InstantiateTemplate("Assets/GameData/AAResources/Tracks/Backgrounds/bg_" + biome + ".prefab", parallax);
    world.SetupParallaxProperties({0.9f, 0.75f, 0.55f, 0.35f}, {0, 0, 0, 0});
    auto& states = Physics::RaceStandIns().states;
    states.state = GS::IN_GAME_SCENE;
    Physics::InputController::Instance();
    Physics::BuildRoverAt(Physics::StarterRoverRecords(), {0, 1.02f, 0});
    return true;
}

void RaceDemo::EnterRace() {
    auto* gm = GameModes::GameModeManager::Instance();
    gm->SetGameState(GS::TO_GAME_SCENE_FROM_CONSTRUCTOR);
    Physics::RaceStandIns().states.state = gm->State();
    Frames(40);
}

// The camera is placed before the loop advances, so it uses the cockpit position left by the
// previous frame. With the cockpit at (10, 2) it stands at (14, 3.5), which leaves more of the
// track visible ahead of the rover. Without a rover or a camera the loop still advances. The step
// is fixed at 1/60 s, so game time does not depend on how long drawing takes.
void RaceDemo::Frame() {
    if (auto* hub = Hub(); hub && _camera) {
        const auto p = hub->CockpitPosition.Value();
        _camera->GetTransform()->SetPosition({p.x + 4.f, p.y + 1.5f, -10.f});
    }
    Physics::RaceStandIns().states.state = GameModes::GameModeManager::Instance()->State();
    engine::Loop::Frame(1.0 / 60);
}

void RaceDemo::Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
}

void RaceDemo::Drive(double seconds) {
    Physics::RaceStandIns().pedals.gas = true;
    auto* touch = TouchInput::Instance();
    auto* previous = Physics::RaceServices().pedals;
    Physics::RaceServices().pedals = &Physics::RaceStandIns().pedals;  // the gas held as a finger would
    Frames(int(seconds * 60));
    Physics::RaceStandIns().pedals.gas = false;
    // The pedals go back to the touch input if one existed when the drive began, otherwise to
    // whatever was installed before.
    Physics::RaceServices().pedals = touch ? static_cast<Physics::ITouchPedals*>(touch) : previous;
}

// The request is only fulfilled by drawing a frame, so every picture also moves the game on by
// 1/60 s. No result after that frame counts as a failure.
bool RaceDemo::Shot(const std::string& path) {
    _display->RequestScreenshot(path);
    Frame();
    return _display->LastScreenshotResult().value_or(false);
}

void RaceDemo::SetHudVisible(bool visible) {
    // Does nothing while no HUD screen is installed.
    if (_hud.screen) _hud.screen->GetGameObject()->SetActive(visible);
}

}  // namespace Zelv::UI
