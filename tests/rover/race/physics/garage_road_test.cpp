// The whole road of the default profile: the garage grid lays out the saved starter rover, hands its
// records over on leaving, and the builder races what it was given.
#include "core/toolkit/Presets.h"
#include "data/catalogue/ConfigTables.h"
#include "data/catalogue/CoreData.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/profile/LocalService.h"
#include "data/profile/ServiceDataCatalogue.h"
#include "data/profile/UserProfile.h"
#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Template.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/services/Preferences.h"
#include "engine/tween/LoopInstall.h"
#include "engine/tween/Tweens.h"
#include "rover/construction/ConstructorServices.h"
#include "rover/construction/RoverConstructor.h"
#include "rover/race/InputController.h"
#include "rover/race/RaceServices.h"
#include "rover/race/Register.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverBuilder.h"
#include "rover/race/RoverPhysicsElement.h"
#include "rover/race/physics/PhysicsBindings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

namespace {

using namespace Zelv::Physics;

// Drives the garage-to-race path in one process: services are reset and installed, a profile is
// loaded through a temporary preference store, the construction grid publishes its records on
// exit, and the rover builder turns them into a physics rover. The hand-over travels through the
// shared RoverDataModel, so the grid must save before the builder runs. Simulated frames then let
// the rover settle and drive under gas. The closing steps clear the global state that other tests
// in the process would see.
TEST(GarageRoad, TheDefaultProfilesStarterRoverIsBuiltFromTheGridAndDrives) {
    engine::log::SetConsoleEnabled(false);
    // The process id keeps test processes running side by side out of each other's database; a
    // leftover directory of the same name is removed first.
    const auto dir = std::filesystem::temp_directory_path() / ("rover-race-garage-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The loop is emptied before the tweens and physics install themselves in it; resetting it
    // later would undo that set-up.
    engine::Loop::Reset();
    engine::Time::Reset();
    engine::tween::Tweens::Reset();
    engine::tween::InstallInLoop();
    Zelv::RegisterConstructionComponents();
    Zelv::Construction::ResetServices();
    ResetRaceServices();
    RegisterRaceComponents();
    InstallPhysicsBindings();
    engine::Physics2D::ResetSettings();
    ASSERT_TRUE(engine::Physics2D::LoadLayerSettingsFromContent());
    engine::Physics2D::InstallInLoop();

    // Must be open before the profile store below is made from Preferences::Store().
    engine::Preferences::Open(dir / "prefs.db");
    Zelv::Data::DataHooks::Reset();
    Zelv::Data::GameDataLoader::LoadAll();
    Brantle::Excel2Json::Export::TableHelper::Reset();
    Brantle::Excel2Json::Export::TableHelper::Build();
    Zelv::Data::UserProgress::Install(nullptr);
    Zelv::Backend::LocalService::Reset();
    Zelv::Backend::CatalogueServiceData data;
    // A fixed seed keeps the service's random choices the same from run to run.
    Zelv::Backend::SeededRandom random{5};
    auto store = std::make_unique<Zelv::Backend::PreferenceProfileStore>(engine::Preferences::Store());
    Zelv::Backend::LocalServiceSetup setup;
    // The service gets plain pointers to data, store and random, which this function owns, so it
    // has to be reset before they go out of scope.
    setup.data = &data;
    setup.store = store.get();
    setup.random = &random;
    Zelv::Backend::LocalService::Setup(setup);
    Zelv::Backend::LocalService::Load();
    // Player progress is read from the service, hence only after Load.
    Zelv::Data::UserProgress::Install(Zelv::Data::UserProgress::CreateFromService());

    {
        auto* grid = engine::InstantiateTemplate("Assets/GameData/AAResources/Garage/RoverConstructor.prefab")->GetComponent<Zelv::RoverConstructor>();
        ASSERT_NE(grid, nullptr);
        grid->SetConstructorWorldPos({0, 0});
        grid->ShowConstructor();
        for (int i = 0; i < 3; ++i) engine::Loop::Frame(1.0 / 60);
        grid->ExitWithSave();
        engine::Loop::Frame(1.0 / 60);
        auto model = Zelv::Construction::BasicUserProfile().RoverDataModel.Value();
        ASSERT_TRUE(model);
        // Two frames, the cockpit, two wheels and the battery.
        ASSERT_EQ(model->size(), 6u);

        auto* ground = engine::GameObject::Create("Ground");
        ground->SetLayer(Zelv::Presets::LayerPresets::TerrainGrass);
        // The box is 2 high and centred at y = -2, so its top lies at y = -1; along x it runs from
        // -500 to 1500.
        ground->GetTransform()->SetPosition({500, -2, 0});
        ground->AddComponent<engine::BoxCollider2D>()->SetSize({2000, 2});
        InputController::Instance();
        auto* go = engine::GameObject::Create("RoverBuilder");
        auto* builder = go->AddComponent<RoverBuilder>();
        auto* container = engine::GameObject::Create("RoverContainer", go);
        builder->_roverPhysicModelContainer = container;
        builder->BuildRealRover();  // the owned levels, through the player progress and the hub's multipliers
        container->GetTransform()->SetPosition({0, 0.1f, 0});
        RoverBlackBox* hub = builder->Hub();
        ASSERT_NE(hub, nullptr);
        EXPECT_EQ(hub->GetRoverPhysicsModel().size(), 6u);  // the grid's joins link every part to the cockpit
        EXPECT_FLOAT_EQ(hub->MaxEnergy.Value(), 60.f);
        // 25 steps of 0.02 s give half a second to settle, so the fall onto the ground does not
        // count as driving.
        for (int i = 0; i < 25; ++i) engine::Loop::Frame(0.02);
        const float start = hub->CockpitPosition.Value().x;
        RaceStandIns().states.state = GameModeState::GAME_RUNING;
        RaceStandIns().pedals.gas = true;
        // 250 steps are 5 s of gas; passing 5 units needs an average above 1 unit per second.
        for (int i = 0; i < 250; ++i) engine::Loop::Frame(0.02);
        EXPECT_GT(hub->CockpitPosition.Value().x - start, 5.f);
        EXPECT_TRUE(RaceStandIns().states.fails.empty());
    }
    engine::Loop::Reset();
    engine::tween::Tweens::Reset();
    Zelv::Construction::ResetServices();
    Zelv::Construction::BasicUserProfile().RoverDataModel.SetValue(nullptr);
    Zelv::Data::UserProgress::Install(nullptr);
    // Done while data, store and random are still alive.
    Zelv::Backend::LocalService::Reset();
    Zelv::Data::GameDataLoader::ResetCatalogues();
    // Closed before the directory holding the database is deleted.
    engine::Preferences::Close(true);
    std::error_code ec;
    // With the error code, a failed removal does not throw and so cannot fail the test.
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
