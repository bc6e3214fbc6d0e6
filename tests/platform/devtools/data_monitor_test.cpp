// The data monitor: made once by its accessor (the console's command), plain values kept as they
// were at that moment, collections and observables following the player progress, and nothing of
// it left dangling when the progress is replaced.
#include "data/catalogue/ConfigTables.h"
#include "data/catalogue/CoreData.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/catalogue/GameSetting.h"
#include "data/profile/LocalService.h"
#include "data/profile/ServiceDataCatalogue.h"
#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/services/Preferences.h"
#include "engine/services/Settings.h"
#include "platform/devtools/CheatEngine.h"
#include "platform/devtools/DataMonitor.h"

#include <gtest/gtest.h>

namespace {

using namespace Brantle;
using Zelv::Data::UserProgress;

class DataMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetConsoleEnabled(false);
        engine::Preferences::OpenInMemory();
        engine::Settings::Instance().ResetToDefaults();
        // The steps build on each other: the game data is loaded before the tables are built, the
        // service gets its data source before it loads, and the progress is created from the
        // loaded service.
        Zelv::Data::DataHooks::Reset();
        Zelv::Data::GameDataLoader::LoadAll();
        Brantle::Excel2Json::Export::TableHelper::Reset();
        Brantle::Excel2Json::Export::TableHelper::Build();
        Zelv::Backend::LocalService::Reset();
        Zelv::Backend::LocalServiceSetup setup;
        // The service gets the address of a fixture member, which therefore has to live until
        // LocalService::Reset in TearDown.
        setup.data = &serviceData;
        Zelv::Backend::LocalService::Setup(setup);
        Zelv::Backend::LocalService::Load();
        UserProgress::Install(UserProgress::CreateFromService());
    }
    void TearDown() override {
        // HasInstance is asked first because Instance would make a monitor just to destroy it. The
        // monitor goes before the progress it refers to is removed.
        if (DataMonitor::HasInstance()) engine::DestroyImmediate(DataMonitor::Instance()->GetGameObject());
        // Clears the shared instance, so the next test starts without a monitor, as the first test
        // checks.
        DataMonitor::SetInstanceNull();
        UserProgress::Install(nullptr);
        Zelv::Backend::LocalService::Reset();
        engine::Loop::Reset();
        engine::Settings::Instance().ResetToDefaults();
    }
    Zelv::Backend::CatalogueServiceData serviceData;
};

TEST_F(DataMonitorTest, PlainValuesAreASnapshotAndCollectionsStayCurrent) {
    UserProgress& progress = *UserProgress::Instance();
    // Set before the monitor exists: plain values are copied when it is made, so these are the
    // ones it must keep showing.
    progress.PlayerName.SetValue("Ada");
    progress.TtlStars.SetValue(7);
    ASSERT_FALSE(DataMonitor::HasInstance()) << "nothing makes the monitor before it is asked for";

    // The first call creates the monitor and takes the snapshot; the second must return the same
    // object, not a fresh copy of the values.
    DataMonitor* monitor = DataMonitor::Instance();
    EXPECT_EQ(DataMonitor::Instance(), monitor);
    EXPECT_EQ(monitor->ServiceProfile, &Zelv::Backend::LocalService::ProfileService());
    // Compares addresses: the monitor refers to the installed progress itself, not to a copy.
    EXPECT_EQ(monitor->UserProgress, &progress);
    EXPECT_EQ(monitor->PlayerName, "Ada");
    EXPECT_EQ(monitor->TtlStars, 7);
    EXPECT_EQ(monitor->ActiveCompanyMissionID, progress.ActiveCompanyMissionID.Value());
    EXPECT_EQ(monitor->CompanyMissions.Value().size(), progress.CompanyMissions.Value().size());
    EXPECT_EQ(monitor->HintsNotifier, progress.HintsNotifier());
    EXPECT_EQ(monitor->CurrentMission, progress.CurrentMission());
    EXPECT_TRUE(monitor->RoverParts.empty());
    EXPECT_TRUE(monitor->PartCards.empty());
    EXPECT_FALSE(monitor->HasStarPass.has_value());
    EXPECT_EQ(monitor->AgendasManager, nullptr);
    EXPECT_FALSE(monitor->Visible);

    progress.PlayerName.SetValue("Grace");
    progress.TtlStars.SetValue(9);
    // Unlike the name and the stars, this collection is shared with the progress, so a value set
    // now shows up in the monitor without a refresh.
    progress.OpenedHints.SetValue({"hint_a", "hint_b"});
    EXPECT_EQ(monitor->PlayerName, "Ada");
    EXPECT_EQ(monitor->TtlStars, 7);
    EXPECT_EQ(monitor->OpenedHints.Value(), (std::vector<std::string>{"hint_a", "hint_b"}));
    // An optional, so it must hold something before the next line follows it.
    ASSERT_TRUE(monitor->CollectedStars.has_value());
    EXPECT_EQ(monitor->CollectedStars->Value(), progress.CollectedStarsCount());
    EXPECT_TRUE(monitor->ProgressIsCurrent());
}

TEST_F(DataMonitorTest, AReplacedProgressLeavesTheSharedValuesReadable) {
    DataMonitor* monitor = DataMonitor::Instance();
    // Set after the monitor was made, so the value can only reach it through the shared
    // collection.
    UserProgress::Instance()->SeemedParts.SetValue({"wheel_1"});
    // Installs a new progress in place of the one the monitor was made from. The monitor isn't
    // moved to the new one: it reports that it is out of date and goes on showing the old
    // collection, which it must keep alive itself.
    UserProgress::Install(UserProgress::CreateFromService());
    EXPECT_FALSE(monitor->ProgressIsCurrent());
    EXPECT_EQ(monitor->SeemedParts.Value(), std::vector<std::string>{"wheel_1"});
    UserProgress::Install(nullptr);
    // With no progress installed the answer is also false, and asking must not touch the old one.
    EXPECT_FALSE(monitor->ProgressIsCurrent());
    EXPECT_EQ(monitor->SeemedParts.Value(), std::vector<std::string>{"wheel_1"});
}

TEST_F(DataMonitorTest, TheConsoleCommandShowsAndHidesIt) {
    engine::Settings::Json secrets = engine::Settings::Json::object();
    secrets["password"] = engine::Settings::MakeDeveloperSecret("Tr0ub4dor&3", "salt-console", 10);
    ASSERT_TRUE(engine::Settings::Instance().Set("developerConsoleSecrets", secrets));
    Zelv::Data::GameSetting::Reset();
    bool cheat = false;
    // The callbacks refer to a local variable, so GameSetting has to be reset before this function
    // ends.
    Zelv::Data::GameSetting::SetCheatStore([&] { return cheat; }, [&](bool v) { cheat = v; });
    engine::Time::realtimeSinceStartup = 100;
    CheatEngine* console = CheatEngine::CreateInstance(engine::GameObject::Create("CheatEngine"));

    // Before a login every line is taken as a password attempt, so the command has no effect
    // beyond a failed try.
    console->MessageInput(std::string(CheatEngine::DATA_MONITOR));  // before the login: a wrong password
    EXPECT_FALSE(DataMonitor::HasInstance());
    // Moves the clock on by 100 s, so that a wait after the failed attempt cannot block the right
    // password.
    engine::Time::realtimeSinceStartup = 200;
    console->MessageInput("Tr0ub4dor&3");
    ASSERT_TRUE(console->IsPass);
    console->MessageInput(std::string(CheatEngine::DATA_MONITOR));
    ASSERT_TRUE(DataMonitor::HasInstance());
    EXPECT_TRUE(DataMonitor::Instance()->Visible);
    // The same command again hides the monitor but keeps it: the instance is still there to be
    // asked.
    console->MessageInput(std::string(CheatEngine::DATA_MONITOR));
    EXPECT_FALSE(DataMonitor::Instance()->Visible);

    // This test made its own console, so it ends it here, while the cheat variable still exists,
    // and puts back the clock, which the fixture leaves alone.
    engine::DestroyImmediate(console->GetGameObject());
    Zelv::Data::GameSetting::Reset();
    engine::Time::realtimeSinceStartup = 0;
}

}  // namespace
