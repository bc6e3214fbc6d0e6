#pragma once
// The test world of the rover and race scenarios: the shipped catalogue loaded once a suite, and a
// fresh race world a run (loop, race services, physics with the content's layers, the race
// components and bindings, the parts at their first level).
#include "core/toolkit/Presets.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/catalogue/RoverPartsManager.h"
#include "engine/tween/Tweens.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/services/Preferences.h"
#include "rover/race/InputController.h"
#include "rover/race/RaceServices.h"
#include "rover/race/Register.h"
#include "rover/race/physics/PhysicsBindings.h"

#include <gtest/gtest.h>

namespace race_test {

// A suite over the shipped catalogue, with in-memory preferences; each test ends with an empty
// loop and no part values.
class RaceWorldSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        engine::log::SetConsoleEnabled(false);
        engine::Preferences::OpenInMemory();
        Zelv::Data::GameDataLoader::LoadAll();
    }
    static void TearDownTestSuite() {
        Zelv::Data::GameDataLoader::ResetCatalogues();
        engine::Preferences::Close(false);
    }
    void TearDown() override {
        engine::Loop::Reset();
        // Tweens still running when the test ends (a pick-up's flight) go with the world.
        engine::tween::Tweens::Reset();
        Zelv::Physics::SetPartPropertySource({});
    }
};

// A new race world with nothing in it yet; false when the content's layer settings do not load.
// The run waits in the scene (IN_GAME_SCENE) with the input model made.
[[nodiscard]] inline bool ResetRaceWorld() {
    using namespace Zelv::Physics;
    engine::Loop::Reset();
    ResetRaceServices();
    InputController::OnInputPressed.Clear();
    engine::Physics2D::ResetSettings();
    if (!engine::Physics2D::LoadLayerSettingsFromContent()) return false;
    engine::Physics2D::InstallInLoop();
    RegisterRaceComponents();
    InstallPhysicsBindings();
    SetPartPropertySource([](std::string_view id, Zelv::Data::RoverPartProperties p) {
        return Zelv::Data::RoverPartsManager::Instance().GetPropertyValue(id, p, 0);
    });
    RaceStandIns().states.state = GameModeState::IN_GAME_SCENE;
    InputController::Instance();
    return true;
}

// Flat grass 2000 units long, its top at y = -1.5 (where the starter's wheels touch).
inline engine::GameObject* AddFlatGrass() {
    auto* ground = engine::GameObject::Create("Ground");
    ground->SetLayer(Zelv::Presets::LayerPresets::TerrainGrass);
    ground->GetTransform()->SetPosition({500, -2.5f, 0});
    ground->AddComponent<engine::BoxCollider2D>()->SetSize({2000, 2});
    return ground;
}

}  // namespace race_test
