/*
 * Gives each shop test a temporary directory and starts the game's data layers on it, from
 * preferences and catalogues through tables and progress to the profile service. Tables, services,
 * event bus and offer managers are shared by the whole process, so SetUp and TearDown both clear
 * them. The offers read the time through ShopServices, which is bound to the fixture's clock, so a
 * test moves time by changing that number. Derived fixtures must run this SetUp before their own
 * and this TearDown after it.
 */
#pragma once
// The shipped game on a preferences file of its own (catalogues, tables, the profile service and the
// player progress), the shop's clock in the test's hands, and the offer managers made afresh.
#include "core/toolkit/EventCenter.h"
#include "core/toolkit/PlayerPrefs.h"
#include "data/catalogue/ConfigTables.h"
#include "data/catalogue/CoreData.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/profile/LocalService.h"
#include "data/profile/ServiceDataCatalogue.h"
#include "data/profile/UserProgress.h"
#include "data/profile/Wallet.h"
#include "engine/base/Log.h"
#include "engine/base/Paths.h"
#include "engine/content/TextResources.h"
#include "engine/kernel/Loop.h"
#include "engine/services/Preferences.h"
#include "rewards/shop/ShopOffers.h"
#include "tests/data/profile/ServiceStart.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

namespace shop_test {

using namespace Zelv::UI;
using Zelv::Backend::LocalService;
using Zelv::GameCurrency::CurrencyItem;
using Zelv::GameCurrency::CurrencyManager;
using Zelv::GameCurrency::CurrencyTypes;
namespace Tables = Brantle::Excel2Json::Export;

// Where the test clock starts, in seconds; adding 86400 moves it on by a day.
constexpr double kStart = 1'800'000'000;

// The old tables, progress and service state are dropped before the service starts last, over
// catalogues that are already loaded.
inline void StartGame(const std::filesystem::path& prefs, Zelv::Backend::CatalogueServiceData& data,
                      std::unique_ptr<Zelv::Backend::PreferenceProfileStore>& store, Zelv::Backend::SeededRandom& random) {
    engine::Preferences::Open(prefs);
    Zelv::Data::DataHooks::Reset();
    Zelv::Data::GameDataLoader::LoadAll();
    Tables::TableHelper::Reset();
    Tables::TableHelper::Build();
    Zelv::Data::UserProgress::Install(nullptr);
    LocalService::Reset();
    service_test::StartService(store, data, random);
}

// The next Instance() call makes a new manager, so no offer state passes from one test to another.
inline void ForgetManagers() {
    AdSalesManager::SetInstanceNull();
    DailySalesManager::SetInstanceNull();
}

class ShopWorld : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetConsoleEnabled(false);
        std::string pattern = (std::filesystem::temp_directory_path() / "rover-shop-XXXXXX").string();
        // mkdtemp writes the unique name over the X's in its argument, which is why it is given a
        // writable string.
        root = ::mkdtemp(pattern.data());
        engine::paths::SetDataDir(root);
        engine::Loop::Reset();
        Brantle::Event::EventCenter::ResetForTests();
        StartGame(root / "prefs.db", data, store, random);
        ShopServices::Get() = {};
        // The lambda holds this fixture's address, so TearDown has to replace the services before
        // the fixture is gone.
        ShopServices::Get().now = [this] { return now; };
        ForgetManagers();
    }
    void TearDown() override {
        ForgetManagers();
        ShopServices::Get() = {};
        Zelv::Data::UserProgress::Install(nullptr);
        LocalService::Reset();
        engine::Loop::Reset();
        Brantle::Event::EventCenter::ResetForTests();
        Tables::TableHelper::Reset();
        engine::Preferences::Close(false);
        std::error_code ec;
        // With an error code the removal does not throw, so a file that cannot be deleted does not
        // fail the test.
        std::filesystem::remove_all(root, ec);
    }

    // The shipped tables with rows changed in place (ids and names kept, so the indexes still fit).
    static void ChangeTables(const std::function<void(nlohmann::json&)>& change) {
        // Only the parsed copy is changed, and the global tables are rebuilt from it; the shipped
        // resource stays as it is. Call this before the shop reads its rows.
        auto tables = nlohmann::json::parse(*engine::content::LoadTextResource("TableTool/allInOne"));
        change(tables);
        Tables::TableHelper::CreateAllTable(tables.dump(), false);
    }
    // Saved reads the profile and Wallet reads the running balance; a correct purchase moves both
    // by the same amount.
    static int Saved(CurrencyTypes t) { return LocalService::Balance(t); }
    static int Wallet(CurrencyTypes t) { return CurrencyManager::GetCurrency(t).RealBalance(); }
    static std::string Pref(Brantle::StringPrefKey key) { return Brantle::StringPlayerPref::Get(key); }

    std::filesystem::path root;
    std::unique_ptr<Zelv::Backend::PreferenceProfileStore> store;
    Zelv::Backend::CatalogueServiceData data;
    // A fixed seed, so random draws repeat from run to run.
    Zelv::Backend::SeededRandom random{7};
    double now = kStart;
};

}  // namespace shop_test
