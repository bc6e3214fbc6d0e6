// The race's trackers: which agendas are watched, when they fail, and what the end of a race
// completes.
#include "AgendaFixture.h"

#include <deque>

namespace agendatest {
namespace {

class TrackerTest : public AgendaTest {
protected:
    void SetUp() override {
        AgendaTest::SetUp();
        RaceAgendaTracker::Inputs.raceTime = [this] { return &clock; };
        RaceAgendaTracker::Inputs.intactPackages = [this] {
            std::vector<RaceAgendaTracker::PackagePart> out;
            for (auto& p : packages) out.push_back({&p, 30});
            return out;
        };
    }
    // Rows 1 to 4 are l1_m1 EnterGame, l1_m2 CompleteMission, l1_m3 FullHealth, l1_m4 TimeMission (60 s).
    AgendasManager& Track(std::vector<int> agendas, const std::string& mission, std::vector<int> complete = {}) {
        Store(AgendaSaveData{kStart, agendas, complete, {}, {}, 1}.ToJson());
        auto& board = Restart();
        board.StartTrackAgendas(mission);
        return board;
    }
    engine::rx::ReactiveProperty<float> clock{0.f};
    std::deque<engine::rx::ReactiveProperty<int>> packages;
};

TEST_F(TrackerTest, TimeTaskFailsOnceTheClockPassesItsLimit) {
    auto& board = Track({4}, "l1_m4");
    ASSERT_EQ(board.CurrentMissionAgendas.size(), 1u);
    auto tracker = board.CurrentMissionAgendas[0];
    EXPECT_EQ(tracker->TaskType(), TaskTypes::TimeMission);
    EXPECT_DOUBLE_EQ(tracker->Timer.Value(), 61.0);
    clock.SetValue(60.9f);
    EXPECT_FALSE(tracker->Failed.Value());
    clock.SetValue(61.f);
    EXPECT_TRUE(tracker->Failed.Value());
    clock.SetValue(0.f);  // a restarted clock reads in time again
    EXPECT_FALSE(tracker->Failed.Value());
    clock.SetValue(70.f);
    board.TerminateTracking(true);
    EXPECT_TRUE(board.SaveData().Complete.empty());
    EXPECT_TRUE(board.CurrentMissionAgendas.empty());
}

TEST_F(TrackerTest, FullHealthTaskFollowsThePackagesHealth) {
    packages.emplace_back(30);
    packages.emplace_back(30);
    auto& board = Track({3}, "l1_m3");
    auto tracker = board.CurrentMissionAgendas.at(0);
    EXPECT_FALSE(tracker->Failed.Value());
    packages[1].SetValue(0);  // broken: still watched
    EXPECT_TRUE(tracker->Failed.Value());
    packages[1].SetValue(30);  // repaired
    EXPECT_FALSE(tracker->Failed.Value());
    board.TerminateTracking(true);
    EXPECT_EQ(board.SaveData().Complete, std::vector<int>{3});

    packages.clear();  // a rover without packages never fails the task
    auto& again = Track({3}, "l1_m3");
    EXPECT_FALSE(again.CurrentMissionAgendas.at(0)->Failed.Value());
}

TEST_F(TrackerTest, OnlyAFinishCompletesAndOnlyOpenAgendasOfTheMissionAreWatched) {
    struct Case {
        const char* name;
        bool open;
        bool finished;
        std::vector<int> complete;
    };
    // The board holds rows of three missions; the race is on l1_m4.
    const Case cases[] = {
        {"finish", true, true, {4}},
        {"abandoned", true, false, {}},
        {"agendas closed", false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened = c.open;
        auto& board = Track({1, 2, 4}, "l1_m4");
        EXPECT_EQ(board.CurrentMissionAgendas.size(), c.open ? 1u : 0u);
        board.TerminateTracking(c.finished);
        EXPECT_EQ(board.SaveData().Complete, c.complete);
    }
    opened = true;
    // An entered mission's task is watched like a finish; a complete agenda is not watched again.
    auto& board = Track({1, 2}, "l1_m1", {2});
    ASSERT_EQ(board.CurrentMissionAgendas.size(), 1u);
    EXPECT_EQ(board.CurrentMissionAgendas[0]->TaskType(), TaskTypes::EnterGame);
    board.TerminateTracking(true);
    EXPECT_EQ(board.SaveData().Complete, (std::vector<int>{2, 1}));
    EXPECT_EQ(Brantle::PlayerPrefTools::GetAgendaCompleteTimes(1), 1);
}

}  // namespace
}  // namespace agendatest
