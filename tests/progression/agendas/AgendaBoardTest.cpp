// The week's board: building it, its stored form, damaged stored boards, claims, expiry, the
// garage badge and completion.
#include "AgendaFixture.h"

#include <map>

namespace agendatest {
namespace {

using Brantle::PlayerPrefTools;

std::set<std::string> LocationsOf(const AgendaSaveData& d) {
    std::set<std::string> out;
    for (auto* row : d.GetTableAgendas()) out.insert(row->Location);
    return out;
}

TEST_F(AgendaTest, BoardTakesUpToFifteenRowsOfUnlockedLocationsNeverCompletedFirst) {
    struct Case {
        std::set<std::string> unlocked;
        size_t size;
    };
    for (const Case& c : {Case{{"l1", "l2", "l3", "l4"}, 15}, Case{{"l1"}, 15}, Case{{}, 0}}) {
        SCOPED_TRACE(c.size);
        engine::Preferences::DeleteAll();
        locations = c.unlocked;
        auto& board = Restart();
        const auto& d = board.SaveData();
        EXPECT_EQ(d.Agendas.size(), c.size);
        EXPECT_EQ(std::set<int>(d.Agendas.begin(), d.Agendas.end()).size(), c.size);
        for (auto& l : LocationsOf(d)) EXPECT_TRUE(c.unlocked.count(l)) << l;
        EXPECT_EQ(board.GetGiftStates().size(), 6u);
        EXPECT_FLOAT_EQ(board.GetCountDown(), float(kWeek));
        if (c.size == 0) {
            EXPECT_EQ(board.MaxMedals(), 0);
        }
    }
    // Rows done in an earlier week come after every never-done candidate: of the first planet's
    // sixteen rows three were done, so the board ends with two of them.
    engine::Preferences::DeleteAll();
    locations = {"l1"};
    const std::set<int> done{1, 2, 23};
    for (int id : done) PlayerPrefTools::CompleteAgenda(id, true);
    const auto agendas = Restart().SaveData().Agendas;
    ASSERT_EQ(agendas.size(), 15u);
    for (size_t i = 0; i < agendas.size(); ++i) EXPECT_EQ(i >= 13, done.count(agendas[i]) > 0) << i;
}

// Past the opening mission only the first planet is open (the next one opens from the star road),
// and the board was built then or earlier: its fifteen tasks all come from the first planet's
// missions, every one of them a task the race judges, and their medals reach the last gift.
TEST_F(AgendaTest, FirstPlanetAloneFillsAWeekThatReachesEveryGift) {
    for (uint32_t seed = 0; seed < 8; ++seed) {
        SCOPED_TRACE(seed);
        engine::Preferences::DeleteAll();
        AgendasManager::Hooks.seed = seed;
        locations = {"l1"};
        missions = {"l1_m1"};  // the first garage, where the board is built
        opened = false;
        auto& board = Restart();
        const auto& d = board.SaveData();
        ASSERT_EQ(d.Agendas.size(), 15u);
        EXPECT_EQ(std::set<int>(d.Agendas.begin(), d.Agendas.end()).size(), 15u);
        EXPECT_EQ(LocationsOf(d), std::set<std::string>{"l1"});
        std::set<std::string> missionsOnBoard;
        for (auto* row : d.GetTableAgendas()) missionsOnBoard.insert(row->MissionId);
        EXPECT_EQ(missionsOnBoard.size(), 5u);
        const auto gifts = board.GetGiftStates();
        ASSERT_EQ(gifts.size(), 6u);
        EXPECT_GE(board.MaxMedals(), gifts.back().NeedMedals);
        // The opening mission won: the agendas open on the same board, every task there to do.
        missions = {"l1_m1", "l1_m2", "l1_m3", "l1_m4", "l1_m5"};
        opened = true;
        int tasks = 0;
        board.MarkOpen();
        EXPECT_EQ(board.GetNotifierType(tasks), AgendaNotifierType::HasTask);
        EXPECT_EQ(tasks, 15);
    }
}

TEST_F(AgendaTest, GiftSetSkipsOwnedSkinsAndFallsBackWhenEverySetHasOne) {
    struct Case {
        std::vector<std::string> owned;
        std::set<int> sets;
    };
    const Case cases[] = {
        {{}, {1, 2}},
        {{"pilot_desert_pants"}, {2}},
        {{"pilot_frost_helm"}, {1}},
        // one skin of each set: the set with fewer owned skins, so a board is still built
        {{"pilot_desert_pants", "pilot_frost_helm", "pilot_hazmat_chest"}, {1}},
        {{"pilot_desert_pants", "pilot_frost_helm"}, {1, 2}},
    };
    for (const Case& c : cases) {
        skins = c.owned;
        std::set<int> seen;
        for (uint32_t seed = 0; seed < 12; ++seed) {
            engine::Preferences::DeleteAll();
            AgendasManager::Hooks.seed = seed;
            auto& board = Restart();
            EXPECT_FALSE(board.SaveData().Agendas.empty());
            seen.insert(board.SaveData().AdgendaRewardID);
        }
        EXPECT_EQ(seen, c.sets) << c.owned.size();
    }
    // An expired board is replaced even then: the agenda window's reset does not fail every frame.
    auto& board = Board();
    now += kWeek;
    EXPECT_TRUE(board.TryReset());
    EXPECT_FALSE(board.TryReset());
}

TEST_F(AgendaTest, StoredFormIsCompactJsonInFieldOrder) {
    AgendaSaveData d{kStart, {3, 1}, {1}, {1}, {2}, 1};
    EXPECT_EQ(d.ToJson(),
              R"({"StartTimeStamp":1800000000,"Agendas":[3,1],"Complete":[1],"TaskClaims":[1],"GiftClaims":[2],"AdgendaRewardID":1})");
    std::string why;
    EXPECT_EQ(AgendaSaveData::TryGetAgendaSaveData(d.ToJson(), why), d);
    auto sparse = AgendaSaveData::TryGetAgendaSaveData(R"({"StartTimeStamp":5,"Agendas":[2],"AdgendaRewardID":2})", why);
    ASSERT_TRUE(sparse) << why;
    EXPECT_TRUE(sparse->Complete.empty() && sparse->TaskClaims.empty() && sparse->GiftClaims.empty());
}

TEST_F(AgendaTest, DamagedStoredBoardIsDroppedWithALogLineAndRebuilt) {
    const std::string good = AgendaSaveData{kStart - 100, {1, 2}, {1}, {}, {}, 1}.ToJson();
    const char* damaged[] = {
        "{",
        "[1,2]",
        R"({"StartTimeStamp":"soon","Agendas":[1],"AdgendaRewardID":1})",
        R"({"StartTimeStamp":1,"Agendas":["one"],"AdgendaRewardID":1})",
        R"({"StartTimeStamp":1,"Agendas":[999],"AdgendaRewardID":1})",
        R"({"StartTimeStamp":1,"Agendas":[1],"AdgendaRewardID":42})",
        R"({"StartTimeStamp":1,"Agendas":[1],"TaskClaims":[1],"AdgendaRewardID":1})",
        R"({"StartTimeStamp":1,"Agendas":[1],"GiftClaims":[12],"AdgendaRewardID":1})",
        R"({"Agendas":[1],"AdgendaRewardID":1})",
    };
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        engine::Preferences::DeleteAll();
        PlayerPrefTools::CompleteAgenda(3, false);
        engine::Preferences::SetString("unrelated", "kept");
        Store(text);
        engine::LogCapture log;
        auto& board = Restart();
        EXPECT_TRUE(log.ContainsSubstring("the stored agenda board is dropped and rebuilt"));
        EXPECT_EQ(board.SaveData().Agendas.size(), 15u);
        EXPECT_EQ(Stored(), board.SaveData().ToJson());
        EXPECT_EQ(PlayerPrefTools::GetAgendaCompleteTimes(3), 1);
        EXPECT_EQ(engine::Preferences::GetString("unrelated"), "kept");
    }
    Store(good);
    engine::LogCapture log;
    EXPECT_EQ(Restart().SaveData().ToJson(), good);
    EXPECT_FALSE(log.ContainsSubstring("dropped"));
}

TEST_F(AgendaTest, ClaimsPayOnceAndOnlyWhatTheBoardAllows) {
    Store(AgendaSaveData{kStart, {2, 3, 4}, {}, {}, {}, 1}.ToJson());
    auto& board = Restart();
    int updates = 0;
    board.Updated.Add([&] { ++updates; });
    board.ClaimAgendaReward(2);  // not done yet
    board.CompleteAgenda(2);
    board.CompleteAgenda(2);
    EXPECT_EQ(PlayerPrefTools::GetAgendaCompleteTimes(2), 1);
    EXPECT_EQ(board.CurrentMedals(), 0);  // done but not claimed
    board.ClaimAgendaReward(2);
    board.ClaimAgendaReward(2);  // a second tap
    EXPECT_EQ(grants, std::vector<std::string>{"agenda 2"});
    EXPECT_EQ(shown, std::vector<bool>{false});
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(board.CurrentMedals(), Row(2).Medals);
    EXPECT_EQ(board.MaxMedals(), Row(2).Medals + Row(3).Medals + Row(4).Medals);
    EXPECT_EQ(Restart().SaveData().TaskClaims, std::vector<int>{2});

    // A grant that fails leaves the claim open; the next tap pays it.
    auto& again = Board();
    again.CompleteAgenda(3);
    failGrant = true;
    again.ClaimAgendaReward(3);
    EXPECT_TRUE(again.SaveData().CanClaimAgendaReward(3));
    failGrant = false;
    again.ClaimAgendaReward(3);
    EXPECT_EQ(grants.back(), "agenda 3");
    EXPECT_FALSE(again.SaveData().CanClaimAgendaReward(3));
}

TEST_F(AgendaTest, GiftsOpenAtTheirThresholds) {
    // rows 1 to 4 give 10, 20, 25 and 30 medals
    AgendaSaveData d{kStart, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3}, {}, 1};
    Store(d.ToJson());
    auto& board = Restart();
    ASSERT_EQ(board.CurrentMedals(), 55);
    const auto gifts = board.GetGiftStates();
    ASSERT_EQ(gifts.size(), 6u);
    EXPECT_EQ(gifts[0], (AgendaGiftState{1, false, 50}));
    EXPECT_EQ(gifts[5], (AgendaGiftState{6, false, 300}));
    board.ClaimAgendaGift(2);  // 100 medals needed
    board.ClaimAgendaGift(1);
    board.ClaimAgendaGift(1);
    EXPECT_EQ(grants, std::vector<std::string>{"gift 1"});
    EXPECT_EQ(shown, std::vector<bool>{true});
    EXPECT_TRUE(board.GetGiftStates()[0].IsClaim);
}

TEST_F(AgendaTest, ClaimingEverythingShortensTheWeek) {
    struct Case {
        int64_t elapsed;
        float left;
    };
    // Every gift is claimed already; claiming the last agenda claims everything.
    for (const Case& c : {Case{kWeek - 10, 10}, Case{kWeek - 3 * 86400, 1800}}) {
        AgendaSaveData d{kStart, {2}, {2}, {}, {1, 2, 3, 4, 5, 6}, 1};
        Store(d.ToJson());
        auto& board = Restart();
        now = kStart + c.elapsed;
        board.ClaimAgendaReward(2);
        EXPECT_FLOAT_EQ(board.GetCountDown(), c.left);
        now = kStart;
    }
}

TEST_F(AgendaTest, WeekEndsOnTheNetworkClock) {
    auto& board = Board();
    const auto first = board.SaveData();
    int resets = 0;
    board.OnResetSuccess.Add([&] { ++resets; });
    now += kWeek - 1;
    EXPECT_FLOAT_EQ(board.GetCountDown(), 1);
    EXPECT_FALSE(board.TryReset());
    now += 1;
    EXPECT_FLOAT_EQ(board.GetCountDown(), 0);
    EXPECT_EQ(board.SaveData(), first);  // an expired board stays until it is replaced
    EXPECT_TRUE(board.TryReset());
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(board.SaveData().StartTimeStamp, now);
    EXPECT_FLOAT_EQ(board.GetCountDown(), float(kWeek));

    // A stored board older than a week is replaced when the game starts.
    Store(AgendaSaveData{now - kWeek - 5, {1}, {1}, {1}, {}, 1}.ToJson());
    EXPECT_EQ(Restart().SaveData().StartTimeStamp, now);
}

TEST_F(AgendaTest, BadgeTellsNewThenClaimableThenTasks) {
    Store(AgendaSaveData{kStart, {1, 2, 5, 9}, {9}, {}, {}, 1}.ToJson());
    auto& board = Restart();
    int count = -1;
    opened = false;
    EXPECT_EQ(board.GetNotifierType(count), AgendaNotifierType::None);
    opened = true;
    EXPECT_EQ(board.GetNotifierType(count), AgendaNotifierType::New);
    int updates = 0;
    board.Updated.Add([&] { ++updates; });
    board.MarkOpen();
    board.MarkOpen();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(board.GetNotifierType(count), AgendaNotifierType::CanClaim);
    board.ClaimAgendaReward(9);
    EXPECT_EQ(board.GetNotifierType(count), AgendaNotifierType::HasTask);
    EXPECT_EQ(count, 3);  // l1_m1, l1_m2 and l2_m1 are unlocked; the claimed one is complete
    missions.clear();
    EXPECT_EQ(board.GetNotifierType(count), AgendaNotifierType::None);
    EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace agendatest
