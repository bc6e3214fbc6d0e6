#pragma once
// Races of the first mission through the game-state machine, headless, with the real rover, track,
// replay and profile service; the interface is the flow's stand-ins unless a fixture installs its own.
// RACE_FLOW_LOG=1 shows the log.
#include "core/flow/FlowServices.h"
#include "core/flow/GameManager.h"
#include "core/flow/GameModeManager.h"
#include "core/flow/PlayerProgressAdapter.h"
#include "core/flow/TimeManager.h"
#include "screens/race/GameModeRaceNormal.h"
#include "screens/race/RaceFlow.h"
#include "core/toolkit/Presets.h"
#include "core/toolkit/TimerManager.h"
#include "data/catalogue/ConfigTables.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/profile/LocalService.h"
#include "data/profile/ServiceDataCatalogue.h"
#include "data/profile/UserProfile.h"
#include "data/profile/UserProgress.h"
#include "data/profile/Wallet.h"
#include "engine/base/Log.h"
#include "engine/base/Paths.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Template.h"
#include "engine/kernel/Transform.h"
#include "engine/physics/Physics2D.h"
#include "engine/services/Preferences.h"
#include "engine/tween/LoopInstall.h"
#include "engine/tween/Tweens.h"
#include "race/audio/EngineAudioController.h"
#include "race/gauges/DamageText.h"
#include "race/replay/ReplaySystem.h"
#include "tests/race/replay/StillShadowRover.h"
#include "race/replay/ShadowItems.h"
#include "race/track/TrackController.h"
#include "race/track/TrackRaceWorld.h"
#include "rover/construction/ConstructorServices.h"
#include "rover/construction/GarageFlow.h"
#include "rover/construction/RoverConstructor.h"
#include "rover/race/PartLooks.h"
#include "rover/race/RaceServices.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverBuilder.h"
#include "rover/race/RoverPhysicsElement.h"
#include "screens/RaceStatsWindowConfig.h"
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <functional>
#include <vector>

namespace Zelv::GameModes {
// The test library finds this by the argument's namespace, so it has to stay beside the enum.
// Failed comparisons then print the state's name.
inline void PrintTo(GameModeState s, std::ostream* os) { *os << engine::EnumToString(s); }
}  // namespace Zelv::GameModes

namespace raceflowtest {

using namespace Zelv;
using GameModes::GameModeManager;
using GameModes::GameModeState;
using GameModes::RaceEndReason;
using Flow::UiWindows;
namespace rs = Zelv::ReplaySystem;
// Simulated seconds per frame, so 50 frames make one second.
constexpr double kStep = 0.02;

class RaceFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The variable only has to exist: any value, even 0, turns the log on.
        engine::log::SetConsoleEnabled(std::getenv("RACE_FLOW_LOG") != nullptr);
        // The process id keeps test programs running side by side apart. Tests within one process
        // share the path, so it is emptied first.
        dir = std::filesystem::temp_directory_path() / ("race-flow-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::paths::SetDataDir(dir);
        // The loop is reset ahead of the InstallInLoop calls below, which would otherwise lose
        // what they add.
        engine::Loop::Reset();
        engine::Time::Reset();
        engine::tween::Tweens::Reset();
        engine::tween::InstallInLoop();
        Flow::ResetServices();
        Physics::ResetRaceServices();
        Construction::ResetServices();
        RegisterConstructionComponents();
        engine::Physics2D::ResetSettings();
        ASSERT_TRUE(engine::Physics2D::LoadLayerSettingsFromContent());
        engine::Physics2D::InstallInLoop();

        engine::Preferences::Open(dir / "prefs.db");
        Data::DataHooks::Reset();
        Data::GameDataLoader::LoadAll();
        Brantle::Excel2Json::Export::TableHelper::Reset();
        Brantle::Excel2Json::Export::TableHelper::Build();
        Data::UserProgress::Install(nullptr);
        Backend::LocalService::Reset();
        // Built on the open preferences, so Preferences::Open has to come first.
        store = std::make_unique<Backend::PreferenceProfileStore>(engine::Preferences::Store());
        Backend::LocalServiceSetup setup;
        // The setup holds plain pointers to the fixture's members, which therefore have to outlive
        // the service. TearDown resets the service while they still exist.
        setup.data = &data;
        setup.store = store.get();
        setup.random = &random;
        Backend::LocalService::Setup(setup);
        Backend::LocalService::Load();
        Flow::SetPlayerProgress(Flow::MakePlayerProgressFromService());

        InstallGarageInFlow();
        Zelv::RaceFlow::InstallRaceFlow();
        Track::InstallTrackWorld();
        auto& world = *Flow::Services().raceWorld;
        // The handle gets a deleter that does nothing, so dropping it does not free the template.
        world.SetTrackPrefab(Flow::TemplateHandle(engine::Templates::Load("Assets/GameData/AAResources/Tracks/track_l1_m1.prefab"),
                                                  [](const engine::Template*) {}));
        world.InitTrack();
        rs::ResetReplayHooks();
        // The shadow rover: one still object per recorded part.
        rs::ReplayHooks().buildShadowRover = replaytest::BuildStillShadowRover;
        InstallScreens();
        // A failed assertion inside InstallScreens returns only from that function, so SetUp has
        // to check for it and stop by itself.
        if (HasFatalFailure()) return;
        machine = GameModeManager::Instance();
        ASSERT_NE(machine, nullptr);
        mode = dynamic_cast<GameModes::GameModeRaceNormal*>(machine->GetGameMode(GameModes::GameModeId::RACE_NORMAL));
        ASSERT_NE(mode, nullptr);
        auto construction = Data::UserProgress::Instance()->ActiveRoverConstruction();
        // The rover is changed and saved before the state change below, because the grid lays out
        // the saved one.
        ArrangeRover(construction);
        Data::UserProgress::Instance()->SaveCompanyRoverConstruction(construction);
        machine->SetGameState(GameModeState::TO_MAIN_MENU_FROM_FAIL);  // what the results window asks for the garage
        for (int i = 0; i < 3; ++i) engine::Loop::Frame(1.0 / 60);  // the grid lays out the saved rover
        ASSERT_TRUE(State() == GameModeState::IN_MAIN_MENU || State() == GameModeState::TO_GAME_SCENE_ON_FIRST_MISSION);
    }
    // What the game puts over the race before the state machine starts (nothing: the flow's stand-ins).
    virtual void InstallScreens() {}
    // The saved rover: the player puts the mission's cargo crate beside the cockpit, across from the
    // battery.
    virtual void ArrangeRover(std::vector<Backend::SubclassRoverModelElement>& construction) {
        // Appended to whatever the profile already holds. An override that does not call this one
        // leaves the crate out.
        Backend::SubclassRoverModelElement crate;
        crate.ID = "pp_terra_crate";
        crate.name = "pp_terra_crate_0";
        crate.position = Backend::SubclassPosition{150, 100};
        construction.push_back(crate);
    }
    void TearDown() override {
        // The loop goes first, so that its hooks are gone before the services below are reset.
        engine::Loop::Reset();
        engine::tween::Tweens::Reset();
        rs::ResetReplayHooks();
        // A static pointer, cleared so that it does not outlast the rover of this test.
        Audio::EngineAudioController::Rover = nullptr;
        Flow::ResetServices();
        Physics::ResetRaceServices();
        Construction::ResetServices();
        Construction::BasicUserProfile().RoverDataModel.SetValue(nullptr);
        Data::UserProgress::Install(nullptr);
        Backend::LocalService::Reset();
        Data::GameDataLoader::ResetCatalogues();
        // Closed before the directory that holds its database is removed.
        engine::Preferences::Close(true);
        // With an error code, a failed removal is not thrown and does not fail the test.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    GameModeState State() const { return machine->State(); }
    Flow::StandInWindows& Windows() { return Flow::StandInServices().windows; }
    Physics::StandInPedals& Pedals() { return Physics::RaceStandIns().pedals; }
    Physics::RoverBlackBox* Hub() { return Physics::RoverBlackBox::Instance(); }
    // Follows Hub() without a check, so it may be called only while a rover exists.
    float RoverX() { return Hub()->GetGameObject()->GetTransform()->Position().x; }

    bool Run(const std::function<bool()>& until, double seconds) {
        // The condition is tested after each frame, not before the first, and once more when the
        // time is up, so it should have no side effects. A condition that is always false makes a
        // plain wait: 0.5 seconds is about 25 frames.
        for (double t = 0; t < seconds; t += kStep) {
            engine::Loop::Frame(kStep);
            if (until()) return true;
        }
        return until();
    }
    // From the garage state into a waiting race, standing on the start platform.
    void EnterFromGarage() {
        machine->SetGameState(GameModeState::TO_GAME_SCENE_FROM_CONSTRUCTOR);
        // Checked before a frame has run: the change of state has to happen within SetGameState.
        ASSERT_EQ(State(), GameModeState::WAITING_RUN);
        ASSERT_NE(Hub(), nullptr);
        // Half a second without input lets the rover settle on the platform.
        Run([] { return false; }, 0.5);
    }
    // The first input starts the run; gas held to the finish (with `brakeAfter3s` seconds of brake
    // after the first three seconds).
    bool DriveToFinish(double brakeAfter3s = 0, double limit = 200) {
        Pedals().gas = true;
        if (brakeAfter3s > 0) {
            Run([] { return false; }, 3);
            // Gas is released before the brake goes on, so the two are not held together.
            Pedals().gas = false;
            Pedals().brake = true;
            Run([] { return false; }, brakeAfter3s);
            Pedals().brake = false;
            Pedals().gas = true;
        }
        // The limit is in simulated seconds and starts after the braking, so the default of 200
        // allows about 10000 frames more.
        const bool finished = Run([this] { return State() == GameModeState::FINISH; }, limit);
        // Released on a timeout as well, so that the gas does not carry over into what the test
        // does next.
        Pedals().gas = false;
        return finished;
    }
    // Back to the garage from the results window.
    void BackToGarage() {
        machine->SetGameState(GameModeState::TO_MAIN_MENU_FROM_FAIL);
        Run([] { return false; }, 0.2);
    }
    int SavedCoins() { return GameCurrency::CurrencyManager::GetCurrency(GameCurrency::CurrencyTypes::COINS).RealBalance(); }

    std::filesystem::path dir;
    Backend::CatalogueServiceData data;
    // The fixed seed gives each test the same sequence of draws, since the fixture is built anew
    // for each one.
    Backend::SeededRandom random{5};
    std::unique_ptr<Backend::PreferenceProfileStore> store;
    // Set near the end of SetUp. State() follows it unchecked, so it cannot be used from
    // InstallScreens.
    GameModeManager* machine = nullptr;
    GameModes::GameModeRaceNormal* mode = nullptr;
};

}  // namespace raceflowtest
