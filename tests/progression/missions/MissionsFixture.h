/*
 * Builds a running game state before a test and takes it down afterwards. SetUp clears the global
 * engine and data state, loads the catalogues, starts the local service on a preference database
 * in a temporary folder and leaves a root canvas for derived suites to hang their widgets on.
 * Tests then put progress in with Stars and let time pass with Frames or Seconds, which drive the
 * loop by hand. TearDown resets the shared singletons again, so the next test in the process does
 * not inherit them.
 */
#pragma once
// The shipped game on a temporary profile with the localisation and a 1280x720 interface canvas,
// for the missions window, the planet title and the planet carousel.
#include "core/toolkit/TextPresets.h"
#include "data/catalogue/ConfigTables.h"
#include "data/catalogue/CoreData.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/profile/LocalService.h"
#include "data/profile/ServiceDataCatalogue.h"
#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/content/TextResources.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/services/Preferences.h"
#include "engine/tween/LoopInstall.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"
#include "tests/data/profile/ServiceStart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace missions_test {

namespace eui = engine::ui;

class MissionsTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::unique_ptr<Zelv::Backend::PreferenceProfileStore> store;
    Zelv::Backend::CatalogueServiceData data;
    // The fixed seed makes the random sequence handed to the service the same in each run.
    Zelv::Backend::SeededRandom random{5};
    engine::GameObject* canvas = nullptr;

    void SetUp() override {
        engine::log::SetConsoleEnabled(false);
        // The process id and the test name keep parallel processes, and the tests within one
        // process, in separate folders.
        dir = std::filesystem::temp_directory_path() /
              ("missions-test-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier run under the same process id would bring its old
        // preferences along.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::Loop::Reset();
        engine::Time::Reset();
        engine::tween::Tweens::Reset();
        engine::tween::InstallInLoop();
        engine::Preferences::Open(dir / "prefs.db");
        Zelv::Data::DataHooks::Reset();
        Zelv::Data::GameDataLoader::LoadAll();
        Brantle::Excel2Json::Export::TableHelper::Reset();
        Brantle::Excel2Json::Export::TableHelper::Build();
        // Progress and service from before are dropped first, so that StartService begins on the
        // new profile.
        Zelv::Data::UserProgress::Install(nullptr);
        Zelv::Backend::LocalService::Reset();
        service_test::StartService(store, data, random);
        auto texts = engine::content::LoadTextResource("Config/ChineseSimplified");
        ASSERT_TRUE(texts);
        Zelv::Presets::TextPresets::ApplyLocalization(texts, texts);
        eui::Screen::SetSizeOverride(engine::Vector2{1280, 720});
        eui::UiSystem::Install();
        eui::EventSystem::Instance().Reset();
        canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<eui::RectTransform>();
        canvas->AddComponent<eui::Canvas>();
        canvas->AddComponent<eui::GraphicRaycaster>();
    }

    void TearDown() override {
        eui::EventSystem::Instance().Reset();
        eui::UiSystem::Uninstall();
        eui::LayoutRebuilder::Clear();
        eui::Screen::Reset();
        Zelv::Presets::TextPresets::Clear();
        engine::Loop::Reset();
        engine::tween::Tweens::Reset();
        Zelv::Data::UserProgress::Install(nullptr);
        Zelv::Backend::LocalService::Reset();
        // The database is closed before the folder that holds it is deleted.
        engine::Preferences::Close(true);
        // With an error code the removal reports failure without throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    static void Frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) engine::Loop::Frame(dt);
    }
    // Cuts to whole frames and adds two, so a tween lasting exactly s has room to end:
    // Seconds(0.2) runs 12 + 2 = 14 frames, about 0.23 s.
    static void Seconds(double s) { Frames(static_cast<int>(s * 60) + 2); }
    static Zelv::Data::UserProgress& Progress() { return *Zelv::Data::UserProgress::Instance(); }
    // Missions given a progress entry with those stars (an unlocked mission has an entry).
    static void Stars(const std::vector<std::pair<std::string, int32_t>>& stars) {
        std::vector<std::string> ids;
        for (auto& [id, s] : stars) ids.push_back(id);
        // Unlocking comes before the stars, so each star count lands on an entry that exists.
        Progress().UnlockMissions(ids);
        Progress().SetMissionStar(stars);
    }
    static Zelv::Data::LocationPtr Location(const char* id) {
        return Zelv::Data::GameLocationsManager::Instance().GetGameItemByID(id);
    }
};

}  // namespace missions_test
