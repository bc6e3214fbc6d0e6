/*
 * Runs the agenda manager against state the test owns. SetUp points the manager's hooks at the
 * fixture's fields, so a change to the clock, the unlocked sets or the owned skins is seen at the
 * next hook call without installing anything again. Results come back the same way, as the hooks
 * append what was granted and shown to two lists. A test that needs a particular board stores its
 * JSON first and then restarts the manager to have it read.
 */
#pragma once
// The agenda board over the shipped config tables, an in-memory preference store, a clock the test
// moves and a player progress made of plain sets.
#include "core/toolkit/PlayerPrefs.h"
#include "data/catalogue/ConfigTables.h"
#include "engine/base/Log.h"
#include "engine/base/Paths.h"
#include "engine/kernel/Loop.h"
#include "engine/services/Preferences.h"
#include "progression/agendas/AgendaBoard.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace agendatest {

using namespace Zelv::Agenda;
namespace X = Brantle::Excel2Json::Export;

// Seconds in seven days, 7 * 86400; at kStart + kWeek - 1 a board started at kStart has one second
// left.
constexpr int64_t kWeek = 604800;
constexpr int64_t kStart = 1'800'000'000;

class AgendaTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetConsoleEnabled(false);
        engine::Preferences::OpenInMemory();
        engine::Preferences::DeleteAll();
        X::TableHelper::Reset();
        X::TableHelper::SetApplicationRunning(false);
        auto text = engine::paths::ReadFile(std::string(ROVER_CONTENT_DIR) + "/TableTool/allInOne.json");
        ASSERT_TRUE(text);
        X::TableHelper::CreateAllTable(*text, false);
        AgendasManager::ResetForTests();
        auto& h = AgendasManager::Hooks;
        h.now = [this] { return now; };
        h.isLocationUnlocked = [this](std::string_view l) { return locations.count(std::string(l)) > 0; };
        h.isMissionUnlocked = [this](std::string_view m) { return missions.count(std::string(m)) > 0; };
        h.isOpeningMissionCompleted = [this] { return opened; };
        h.ownedPilotSkins = [this] { return skins; };
        // The throw comes before the push, so a failed grant leaves no entry in grants. Entries
        // read like "gift 1" or "agenda 2".
        h.grant = [this](bool gift, int id) {
            if (failGrant) throw std::runtime_error("the profile service is down");
            grants.push_back((gift ? "gift " : "agenda ") + std::to_string(id));
            return std::vector<CompositeResource>{};
        };
        h.showReward = [this](const std::vector<CompositeResource>&, bool gift) { shown.push_back(gift); };
        h.seed = 7;
    }
    void TearDown() override {
        // The hooks capture this fixture, which gtest destroys after each test, so they must not
        // outlive it.
        AgendasManager::ResetForTests();
        RaceAgendaTracker::Inputs = {};
        engine::Loop::Reset();
        X::TableHelper::Reset();
        X::TableHelper::SetApplicationRunning(true);
    }

    AgendasManager& Board() { return *AgendasManager::Instance(); }
    // A new manager, as at the next start of the game.
    AgendasManager& Restart() {
        // Taken by value before the reset, so the new manager keeps the same clock, progress and
        // seed, including a seed the test has just changed.
        AgendasManager::World hooks = AgendasManager::Hooks;
        AgendasManager::ResetForTests();
        AgendasManager::Hooks = hooks;
        return Board();
    }
    static std::string Stored() { return Brantle::StringPlayerPref::Get(Brantle::StringPrefKey::agenda_save_data); }
    static void Store(const std::string& json) { Brantle::StringPlayerPref::Set(Brantle::StringPrefKey::agenda_save_data, json, true); }
    static const X::TableAgenda& Row(int id) { return X::TableHelper::AllTables().FindTableAgendaById(id); }

    int64_t now = kStart;
    std::set<std::string> locations{"l1", "l2", "l3", "l4"};
    std::set<std::string> missions{"l1_m1", "l1_m2", "l1_m3", "l1_m4", "l1_m5", "l2_m1"};
    std::vector<std::string> skins;
    bool opened = true;
    bool failGrant = false;
    std::vector<std::string> grants;
    std::vector<bool> shown;
};

}  // namespace agendatest
