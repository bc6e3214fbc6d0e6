#pragma once
// The shipped game data (catalogues, game config, tables, default profile and part templates) with
// the profile service on a temporary preferences file, the frame loop with tweens, and a garage grid
// from its template, for the construction tests.
#include "data/catalogue/ConfigTables.h"
#include "data/catalogue/CoreData.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/profile/LocalService.h"
#include "data/profile/ServiceDataCatalogue.h"
#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Template.h"
#include "engine/kernel/Transform.h"
#include "engine/services/Preferences.h"
#include "engine/tween/LoopInstall.h"
#include "engine/tween/Tweens.h"
#include "rover/construction/ConstructorServices.h"
#include "rover/construction/RoverConstructor.h"
#include "tests/data/profile/ServiceStart.h"
#include "tests/rover/construction/GarageGrid.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace garage_test {

using Zelv::RoverConstructor;
using Zelv::Data::DataItem::RoverModelElement;
namespace C = Zelv::Construction;

// Opens the shipped game on a preferences file in dir and builds the player progress.
inline void StartGame(const std::filesystem::path& prefs, Zelv::Backend::CatalogueServiceData& data,
                      std::unique_ptr<Zelv::Backend::PreferenceProfileStore>& store, Zelv::Backend::SeededRandom& random) {
    engine::Preferences::Open(prefs);
    Zelv::Data::DataHooks::Reset();
    Zelv::Data::GameDataLoader::LoadAll();
    Brantle::Excel2Json::Export::TableHelper::Reset();
    Brantle::Excel2Json::Export::TableHelper::Build();
    Zelv::Data::UserProgress::Install(nullptr);
    Zelv::Backend::LocalService::Reset();
    service_test::StartService(store, data, random);
}

inline void StopGame() {
    Zelv::Data::UserProgress::Install(nullptr);
    Zelv::Backend::LocalService::Reset();
    engine::Preferences::Close(true);
}

class GarageTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::unique_ptr<Zelv::Backend::PreferenceProfileStore> store;
    Zelv::Backend::CatalogueServiceData data;
    Zelv::Backend::SeededRandom random{5};
    RoverConstructor* grid = nullptr;

    void SetUp() override {
        engine::log::SetConsoleEnabled(false);
        dir = std::filesystem::temp_directory_path() /
              ("garage-test-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::Loop::Reset();
        engine::Time::Reset();
        engine::tween::Tweens::Reset();
        engine::tween::InstallInLoop();
        Zelv::RegisterConstructionComponents();
        C::ResetServices();
        StartGame(dir / "prefs.db", data, store, random);
        grid = OpenGrid();
    }

    void TearDown() override {
        engine::Loop::Reset();
        engine::tween::Tweens::Reset();
        C::ResetServices();
        StopGame();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    static void Frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) engine::Loop::Frame(dt);
    }
    // Runs frames for that many seconds (tweens finish, routines run).
    static void Seconds(double s) { Frames(static_cast<int>(s * 60) + 2); }

    // A new part of that catalogue id dragged in from the panel with a turn and dropped over a
    // grid-local point.
    RoverModelElement* Place(const std::string& id, float x, float y, int rotation = 0) {
        RoverModelElement* part = grid->StartDnDFromCatalogue(id);
        EXPECT_NE(part, nullptr) << id;
        if (!part) return nullptr;
        part->GetTransform()->SetLocalPosition({100, 100, 0});
        part->GetTransform()->SetRotation(engine::Quaternion::Euler(0, 0, static_cast<float>(rotation)));
        grid->SetPositionTemporaryElement(Screen(x, y));
        grid->PutInZone();
        return part;
    }
    // The screen point over a grid-local point (the stand-in camera).
    engine::Vector2 Screen(float x, float y) const {
        const engine::Vector3 world = grid->GetTransform()->TransformPoint({x, y, 0});
        return C::StandInCamera().WorldToScreenPoint({world.x, world.y});
    }
    RoverModelElement* Find(const std::string& name) const {
        for (RoverModelElement* p : grid->Parts())
            if (p->Name() == name) return p;
        return nullptr;
    }
};

}  // namespace garage_test
