// Races of the first mission through the game-state machine with the interface's stand-ins.
#include "RaceFlowFixture.h"

namespace {

using namespace raceflowtest;

TEST_F(RaceFlowTest, AMissionFromTheGarageFinishesCreditsItsCoinsAndStarsOnceAndReturnsToTheGarage) {
    const int coinsBefore = SavedCoins();
    EnterFromGarage();
    EXPECT_EQ(Windows().screen, Flow::UiScreens::Race);
    ASSERT_TRUE(DriveToFinish(1.0)) << "stopped at x " << RoverX();
    // With the world stopped, the headline still comes after 0.2 s of real time, then the results.
    Zelv::GameManager::SetTimeScale(0);
    Run([this] { return Windows().LastOpened(UiWindows::RaceStats) != nullptr; }, 5);
    EXPECT_EQ(engine::Time::timeScale, 1.0);  // the results window runs the world again
    ASSERT_NE(Windows().LastOpened(UiWindows::PreFinishWindow), nullptr);
    auto* results = Windows().LastOpened(UiWindows::RaceStats);
    ASSERT_NE(results, nullptr);
    auto record = std::dynamic_pointer_cast<UI::RaceStatsWindowConfig>(results->config);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->EndReason, RaceEndReason::Finish);
    EXPECT_EQ(record->MissionName, "l1_m1");
    const int collected = record->CoinsRewarded;
    EXPECT_GT(collected, 0);
    EXPECT_TRUE(Windows().LastOpened(UiWindows::PreFinishWindow)->closed);
    EXPECT_GT(record->StarsCount, 0);
    EXPECT_FALSE(record->WasCompleted);
    auto mission = Data::UserProgress::Instance()->CurrentMission();
    EXPECT_TRUE(mission->IsCompleted);
    EXPECT_EQ(mission->Stars, record->StarsCount);
    // The run's coins are in the wallet once, and the saved profile holds the same balance.
    // The first win pays 150 coins, three stars 80 more (the mission's rewards in the game config).
    const int afterFirst = SavedCoins();
    EXPECT_EQ(afterFirst, coinsBefore + collected + 150 + (record->StarsCount == 3 ? 80 : 0));
    const auto* saved = Backend::LocalService::FindCurrency("coins");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->count, afterFirst);
    // A first finish keeps no replay; the garage state comes back.
    EXPECT_FALSE(std::filesystem::exists(rs::ReplayController::LocalReplayPath()));
    BackToGarage();
    EXPECT_EQ(State(), GameModeState::IN_MAIN_MENU);
    EXPECT_EQ(Physics::RoverBlackBox::Instance(), nullptr);  // the race rover is gone
}

}  // namespace

namespace {

// A loss goes through FAIL (slow motion, the pilot camera, the run reported once, the headline and
// the results); the restart from there builds a new rover that drives, and reports nothing again.
TEST_F(RaceFlowTest, APilotDownFailsTheRunAndTheRestartRacesANewRover) {
    EnterFromGarage();
    Pedals().gas = true;
    Run([] { return false; }, 3);
    const float reached = RoverX();
    Physics::RaceServices().states->RequestFail(RaceEndReason::PilotDown);
    Run([this] { return State() == GameModeState::FAIL; }, 0.1);
    ASSERT_EQ(State(), GameModeState::FAIL);
    EXPECT_FLOAT_EQ(engine::Time::timeScale, 0.3f);
    const auto& calls = Flow::StandInServices().raceWorld.calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SelectCamera Pilot"), calls.end());
    auto mission = Data::UserProgress::Instance()->CurrentMission();
    const size_t runs = mission->LastMileagePositions.size();
    EXPECT_GE(runs, 1u);
    Run([this] { return Windows().LastOpened(UiWindows::RaceStats) != nullptr; }, 5);
    ASSERT_NE(Windows().LastOpened(UiWindows::PreFinishWindow), nullptr);
    auto* results = Windows().LastOpened(UiWindows::RaceStats);
    ASSERT_NE(results, nullptr);
    auto record = std::dynamic_pointer_cast<UI::RaceStatsWindowConfig>(results->config);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->EndReason, RaceEndReason::PilotDown);
    EXPECT_GE(record->Mileage, static_cast<int>(reached) - 1);

    machine->SetGameState(GameModeState::TO_GAME_SCENE_WITH_CONSTRUCTOR_SKIP);
    ASSERT_EQ(State(), GameModeState::WAITING_RUN);
    EXPECT_EQ(mission->LastMileagePositions.size(), runs);  // the failed run was reported when it ended
    Run([] { return false; }, 0.5);
    ASSERT_NE(Hub(), nullptr);
    EXPECT_LT(RoverX(), 2.f);
    Run([] { return false; }, 3);
    EXPECT_EQ(State(), GameModeState::GAME_RUNING);
    EXPECT_GT(RoverX(), 5.f);
}

// Half-to-even at the finish, the ceiling of the furthest x otherwise.
TEST(RaceFlowMileage, FinishRoundsHalfToEvenAndAFailTakesTheCeiling) {
    EXPECT_EQ(GameModes::GameModeRaceNormal::FinishMileage(212.5f), 212);
    EXPECT_EQ(GameModes::GameModeRaceNormal::FinishMileage(213.5f), 214);
    EXPECT_EQ(GameModes::GameModeRaceNormal::FailMileage(30.01f), 31);
    EXPECT_EQ(GameModes::GameModeRaceNormal::FailMileage(30.f), 30);
}

}  // namespace

namespace {

int OpenedCount(const Flow::StandInWindows& w, UiWindows id) { return int(std::count(w.opened.begin(), w.opened.end(), id)); }

// Past a checkpoint a loss offers the respawn; accepting rebuilds the rover there, refusing ends the
// run at once; the next run's loss after a restart gets its headline again.
TEST_F(RaceFlowTest, TheCheckpointOfferRespawnsOrEndsTheRunAndARestartForgetsIt) {
    EnterFromGarage();
    Pedals().gas = true;
    auto* track = Track::TrackController::Instance();
    ASSERT_TRUE(Run([track] { return track->HasActiveCheckpoint(); }, 60)) << "stopped at x " << RoverX();
    const float checkpointX = track->Objects()->CheckpointsList.at(0)->GetTransform()->Position().x;
    auto mission = Data::UserProgress::Instance()->CurrentMission();
    const size_t runs = mission->LastMileagePositions.size();

    Physics::RaceServices().states->RequestFail(RaceEndReason::PilotDown);
    Run([this] { return State() == GameModeState::WAITING_CHECKPOINT; }, 0.1);
    ASSERT_EQ(State(), GameModeState::WAITING_CHECKPOINT);
    EXPECT_NE(Windows().LastOpened(UiWindows::ContinueFromCheckPoint), nullptr);
    EXPECT_EQ(mission->LastMileagePositions.size(), runs);  // an offer reports nothing
    // Accepted: the rover stands again just past the checkpoint.
    Pedals().gas = false;
    machine->SetGameState(GameModeState::CLOSE_CHECKPOINT);
    machine->SetGameState(GameModeState::IN_GAME_SCENE);
    ASSERT_EQ(State(), GameModeState::WAITING_RUN);
    Run([] { return false; }, 0.5);
    EXPECT_NEAR(RoverX(), checkpointX + 6, 2.f);
    EXPECT_TRUE(track->HasActiveCheckpoint());  // kept for a further respawn

    // Refused: the checkpoint goes and the run ends with the results at once.
    Physics::RaceServices().states->RequestFail(RaceEndReason::PilotDown);
    Run([this] { return State() == GameModeState::WAITING_CHECKPOINT; }, 0.1);
    ASSERT_EQ(State(), GameModeState::WAITING_CHECKPOINT);
    const int headlines = OpenedCount(Windows(), UiWindows::PreFinishWindow);
    Flow::Services().raceWorld->ResetCheckpoint();
    machine->SetGameState(GameModeState::CLOSE_CHECKPOINT);
    machine->SetGameState(GameModeState::FAIL, std::make_shared<GameModes::FailStateContext>(RaceEndReason::PilotDown, true));
    ASSERT_EQ(State(), GameModeState::FAIL);
    Run([this] { return Windows().LastOpened(UiWindows::RaceStats) != nullptr; }, 0.1);
    EXPECT_NE(Windows().LastOpened(UiWindows::RaceStats), nullptr);
    EXPECT_EQ(OpenedCount(Windows(), UiWindows::PreFinishWindow), headlines);
    EXPECT_EQ(mission->LastMileagePositions.size(), runs + 1);

    // A restart and a loss before any checkpoint: the headline comes first again.
    machine->SetGameState(GameModeState::TO_GAME_SCENE_WITH_CONSTRUCTOR_SKIP);
    ASSERT_EQ(State(), GameModeState::WAITING_RUN);
    Pedals().gas = true;
    Run([] { return false; }, 2);
    ASSERT_EQ(State(), GameModeState::GAME_RUNING);
    Physics::RaceServices().states->RequestFail(RaceEndReason::PilotDown);
    Run([this] { return State() == GameModeState::FAIL; }, 0.1);
    ASSERT_EQ(State(), GameModeState::FAIL);
    Run([&] { return OpenedCount(Windows(), UiWindows::PreFinishWindow) > headlines; }, 3);
    EXPECT_EQ(OpenedCount(Windows(), UiWindows::PreFinishWindow), headlines + 1);
}

}  // namespace

