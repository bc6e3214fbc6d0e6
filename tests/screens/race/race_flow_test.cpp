// Races of the first mission through the game-state machine with the interface's stand-ins.
#include "RaceFlowFixture.h"

namespace {

using namespace raceflowtest;

TEST_F(RaceFlowTest, AMissionFromTheGarageFinishesCreditsItsCoinsAndStarsOnceAndReturnsToTheGarage) {
    const int coinsBefore = SavedCoins();
    EnterFromGarage();
    EXPECT_EQ(Windows().screen, Flow::UiScreens::Race);
    // The race entry turns the engine sound on, which follows the rover's wheels and throttle.
    const auto& sounds = Physics::RaceStandIns().sounds.calls;
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "StartEngine"), 1);
    ASSERT_TRUE(Audio::EngineAudioController::Rover);
    Pedals().gas = true;
    Run([] { return false; }, 2);
    const auto heard = Audio::EngineAudioController::Rover();
    ASSERT_TRUE(heard);
    EXPECT_GT(heard->rpm, 0.1f);
    EXPECT_GT(heard->throttle, 0.5f);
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
    // The collected row counts against the coins placed on the track.
    const int placed = int(Track::TrackController::Instance()->Objects()->CoinsList.size());
    EXPECT_GT(placed, 0);
    EXPECT_EQ(record->CoinsAll(), placed);
    EXPECT_EQ(UI::RaceStatsRules::RewardRows(*record)[0].Text, std::to_string(collected) + "/" + std::to_string(placed));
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

// A rover whose cockpit cannot be built is not raced: the player is back in the garage, whether
// the race is entered from the garage or restarted without it, and races once the cockpit builds.
TEST_F(RaceFlowTest, ARoverWithoutABuildableCockpitGoesBackToTheGarage) {
    auto& parts = Data::RoverPartsManager::Instance();
    Data::RoverPartPtr cockpit;
    for (const auto& r : Data::UserProgress::Instance()->ActiveRoverConstruction())
        if (auto item = parts.GetPartByID(r.ID.value_or("")); item && Data::RoverPartsManager::IsCockpit(*item)) cockpit = item;
    ASSERT_TRUE(cockpit);
    const std::string physics = cockpit->RoverPartPhysicsEl;
    auto inGarage = [this] {
        return State() == GameModeState::IN_MAIN_MENU || State() == GameModeState::TO_GAME_SCENE_ON_FIRST_MISSION;
    };

    cockpit->RoverPartPhysicsEl = "Assets/GameData/Missing/NoCockpit.prefab";
    machine->SetGameState(GameModeState::TO_GAME_SCENE_FROM_CONSTRUCTOR);
    EXPECT_TRUE(inGarage()) << engine::EnumToString(State());
    EXPECT_EQ(Windows().screen, Flow::UiScreens::Constructor);
    Run([] { return false; }, 0.2);
    EXPECT_EQ(Physics::RoverBuilder::Instance()->GetPhysicsElements().size(), 0u);  // no hubless parts left behind

    cockpit->RoverPartPhysicsEl = physics;
    EnterFromGarage();
    Physics::RaceServices().states->RequestFail(RaceEndReason::PilotDown);
    ASSERT_TRUE(Run([this] { return State() == GameModeState::FAIL; }, 0.1));
    cockpit->RoverPartPhysicsEl = "Assets/GameData/Missing/NoCockpit.prefab";
    machine->SetGameState(GameModeState::TO_GAME_SCENE_WITH_CONSTRUCTOR_SKIP);
    EXPECT_TRUE(inGarage()) << engine::EnumToString(State());
    EXPECT_EQ(Windows().screen, Flow::UiScreens::Constructor);
    cockpit->RoverPartPhysicsEl = physics;
}

// A part hit in the race throws the race's animated number with the health it lost, in the part's
// health colour, instead of the rover's plain rising digits, once the moment that gathers further hits
// (0.15 s) is over.
TEST_F(RaceFlowTest, APartLosingHealthInTheRaceThrowsADamageTextWithTheLoss) {
    EnterFromGarage();
    Physics::RoverPhysicsElement* part = nullptr;
    for (auto* e : Hub()->GetRoverPhysicsModel())
        if (e->Category() != Data::RoverPartCategories::Cockpit && e->MaxHealth() > 10) part = e;
    ASSERT_NE(part, nullptr);
    const int before = part->Health().Value();
    part->BringDamageToPart(6.5f);
    const int lost = before - part->Health().Value();
    ASSERT_GT(lost, 0);
    for (double t = 0; t < 0.2; t += kStep) engine::Loop::Frame(kStep);
    auto texts = engine::FindObjectsOfType<DamageText>();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->Text(), std::to_string(lost));
    EXPECT_EQ(texts[0]->_startColor, Presets::ColorPresets::GetHPTextColor(part->HPPercent()));
    EXPECT_TRUE(engine::FindObjectsOfType<Physics::FloatingDamageNumber>().empty());
    Run([] { return false; }, 2);
    EXPECT_TRUE(engine::FindObjectsOfType<DamageText>().empty()) << "gone after its animation";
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


#include "race/shadow/ShadowRover.h"
#include "rover/race/PilotController.h"
#include "rover/race/PilotSkinner.h"

#include <map>

namespace {

// The recorded local (x, y) of every sample of every item of a replay, by item name.
std::map<std::string, std::vector<engine::Vector2>> RecordedPositions(const rs::ReplayStream& record) {
    std::map<std::string, std::vector<engine::Vector2>> out;
    auto items = rs::ParseStream(record.Stream);
    if (!items) return out;
    for (const auto& item : *items) {
        auto& poses = out[item.name];
        for (const auto& sample : item.samples) {
            engine::Vector2 p{0, 0};
            for (const auto& entry : sample) {
                if (entry.size() < 2 || (entry[0] != 'x' && entry[0] != 'y')) continue;
                int64_t v = 0;
                if (!rs::ParseInt(std::string_view(entry).substr(1), v)) continue;
                (entry[0] == 'x' ? p.x : p.y) = float(v) / 100.f;
            }
            poses.push_back(p);
        }
    }
    return out;
}

std::optional<rs::ReplayStream> StoredReplay() {
    auto text = engine::paths::ReadFile(rs::ReplayController::LocalReplayPath());
    if (!text) return std::nullopt;
    return rs::DecodeFile(*text);
}

// A first finish completes the mission and keeps no replay; a faster finish of the completed mission
// stores its run; the next race from the garage builds the shadow rover of that run out of the parts'
// shadow templates, and every shadow part goes through the recorded poses in step with the physics
// steps of the new run.
TEST_F(RaceFlowTest, AFasterFinishStoresTheReplayAndTheNextRaceDrivesItsShadowInStep) {
    Physics::InstallShadowRoverBuild();
    const auto path = rs::ReplayController::LocalReplayPath();
    auto* clock = TimeManager::Instance();
    ASSERT_NE(clock, nullptr);
    auto results = [this] { return Windows().LastOpened(UiWindows::RaceStats) != nullptr; };

    EnterFromGarage();
    ASSERT_TRUE(DriveToFinish(2.0)) << "stopped at x " << RoverX();
    const float slowTime = clock->RaceTime.Value();
    ASSERT_TRUE(Run(results, 5));
    EXPECT_FALSE(std::filesystem::exists(path));
    BackToGarage();
    ASSERT_EQ(State(), GameModeState::IN_MAIN_MENU);

    Windows().opened.clear();
    EnterFromGarage();
    EXPECT_TRUE(rs::ReplayController::Instance()->Players().empty());
    ASSERT_TRUE(DriveToFinish()) << "stopped at x " << RoverX();
    const float fastTime = clock->RaceTime.Value();
    EXPECT_LT(fastTime, slowTime);
    ASSERT_TRUE(std::filesystem::exists(path));
    const auto record = StoredReplay();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Location, "l1_m1");
    EXPECT_EQ(record->FixedDeltaTime, 200);
    EXPECT_EQ(record->Rover.size(), Data::UserProgress::Instance()->ActiveRoverConstruction().size());
    const auto recorded = RecordedPositions(*record);
    ASSERT_FALSE(recorded.empty());
    // One sample every ten steps of the run: the finish came after about fastTime / 0.2 of them.
    for (const auto& [name, poses] : recorded) EXPECT_NEAR(double(poses.size()), fastTime / 0.2, 2.0) << name;
    ASSERT_TRUE(Run(results, 5));
    BackToGarage();
    ASSERT_EQ(State(), GameModeState::IN_MAIN_MENU);

    EnterFromGarage();
    const auto& players = rs::ReplayController::Instance()->Players();
    ASSERT_EQ(players.size(), 1u);
    auto* player = players.front().Get();
    ASSERT_TRUE(player && player->IsReady());
    EXPECT_FALSE(player->IsPlaying());  // still until the run starts
    std::map<std::string, rs::RoverShadowBaseItem*> shadow;
    for (auto* item : player->GetGameObject()->GetComponentsInChildren<rs::RoverShadowBaseItem>(true))
        shadow[item->ItemName()] = item;
    for (const auto& [name, poses] : recorded) EXPECT_TRUE(shadow.count(name)) << "no shadow part for " << name;

    Pedals().gas = true;
    int compared = 0, playing = 0;
    for (int frame = 0; frame < int(fastTime / kStep) && State() != GameModeState::FINISH; ++frame) {
        engine::Loop::Frame(kStep);
        if (!player->IsPlaying()) continue;
        // From the frame of the first input on, the shadow moves on by one physics step each step.
        ++playing;
        ASSERT_NEAR(player->PlayTime(), (playing - 1) * kStep, 1e-6) << "frame " << frame;
        const double samples = player->PlayTime() / 0.2 + 1e-6;
        const size_t done = size_t(samples);
        const float t = float(samples - double(done));
        for (const auto& [name, poses] : recorded) {
            auto it = shadow.find(name);
            if (it == shadow.end() || done == 0 || done >= poses.size()) continue;
            const auto want = poses[done - 1] + (poses[done] - poses[done - 1]) * t;
            const auto at = it->second->GetTransform()->LocalPosition();
            ASSERT_NEAR(at.x, want.x, 0.02f) << name << " at sample " << samples;
            ASSERT_NEAR(at.y, want.y, 0.02f) << name << " at sample " << samples;
            ++compared;
        }
    }
    Pedals().gas = false;
    EXPECT_GT(compared, int(recorded.size()) * 100);
}

// The launch after a faster run was stored: no rover builder exists before the first race. That race
// shows the stored run's shadow from the start, standing where the race rover stands (lifted onto
// the start platform, not at the garage grid below it) and its pilot in the outfit worn in that
// run, not the one worn now.
TEST_F(RaceFlowTest, TheFirstRaceAfterALaunchShowsTheShadowOnTheGroundDressedAsRecorded) {
    Physics::InstallShadowRoverBuild();
    auto* progress = Data::UserProgress::Instance();
    using Data::SkinPartClothes;
    const std::map<SkinPartClothes, std::string> recorded{
        {SkinPartClothes::Helm, "pilot_astro_helm"}, {SkinPartClothes::Chest, "pilot_astro_chest"}, {SkinPartClothes::Pants, "pilot_desert_pants"}};
    auto results = [this] { return Windows().LastOpened(UiWindows::RaceStats) != nullptr; };
    EnterFromGarage();
    ASSERT_TRUE(DriveToFinish(2.0));
    ASSERT_TRUE(Run(results, 5));
    BackToGarage();
    progress->PilotSkin.SetValue(recorded);
    EnterFromGarage();
    ASSERT_TRUE(DriveToFinish());
    ASSERT_TRUE(Run(results, 5));
    BackToGarage();
    ASSERT_TRUE(StoredReplay());
    progress->PilotSkin.SetValue({{SkinPartClothes::Helm, "pilot_rookie_helm"}, {SkinPartClothes::Chest, "pilot_rookie_chest"},
                                  {SkinPartClothes::Pants, "pilot_rookie_pants"}});

    // A fresh launch has built no rover yet.
    engine::Destroy(Physics::RoverBuilder::Instance()->GetGameObject());
    engine::Loop::Frame(kStep);
    ASSERT_EQ(Physics::RoverBuilder::Instance(), nullptr);

    EnterFromGarage();
    const auto& players = rs::ReplayController::Instance()->Players();
    ASSERT_EQ(players.size(), 1u);
    auto* player = players.front().Get();
    ASSERT_TRUE(player && player->IsReady());

    // On the ground: the shadow starts where the race rover was placed, above the grid.
    auto* builder = Physics::RoverBuilder::Instance();
    const auto roverAt = Physics::RaceRoverStart(*builder);
    const auto shadowAt = player->GetTransform()->Position();
    EXPECT_NEAR(shadowAt.x, roverAt.x, 0.01f);
    EXPECT_NEAR(shadowAt.y, roverAt.y, 0.01f);
    EXPECT_GT(roverAt.y - RoverConstructor::Instance()->RoverConstructorContainerPosition().y, 0.5f);
    Pedals().gas = true;
    Run([&] { return player->PlayTime() >= 1.0; }, 3);
    Pedals().gas = false;
    const auto* shadowCockpit = player->GetGameObject()->GetComponentsInChildren<Physics::PilotSkinner>(true).front()->GetTransform();
    const auto* roverCockpit = builder->Hub()->Pilot()->GetGameObject()->GetTransform();
    EXPECT_NEAR(shadowCockpit->Position().x, roverCockpit->Position().x, 0.5f);  // the same drive, a frame or two apart
    EXPECT_NEAR(shadowCockpit->Position().y, roverCockpit->Position().y, 0.25f);

    // Dressed as recorded, and it stays so while the player wears other clothes.
    auto skinners = player->GetGameObject()->GetComponentsInChildren<Physics::PilotSkinner>(true);
    ASSERT_EQ(skinners.size(), 1u);
    const struct {
        Data::SkinPartElement slot;
        const char* sprite;
    } slots[] = {{Data::SkinPartElement::Head, "Pilot/astro_Head"}, {Data::SkinPartElement::Torso, "Pilot/astro_Torso"},
                 {Data::SkinPartElement::Leg, "Pilot/desert_Leg"}, {Data::SkinPartElement::Foot, "Pilot/desert_Foot"}};
    for (const auto& c : slots) {
        ASSERT_NE(skinners[0]->Slot(c.slot), nullptr);
        EXPECT_EQ(skinners[0]->Slot(c.slot)->sprite.Address(), c.sprite);
    }
    EXPECT_FALSE(skinners[0]->_detailsActive.empty());  // the astro helm's detail
    for (const auto& [slot, detail] : skinners[0]->_detailsActive)
        EXPECT_EQ(detail->color.a, skinners[0]->Slot(slot)->color.a);  // as translucent as the figure
}

}  // namespace

#include "race/track/CameraManager.h"

namespace {

// A part breaking off the racing rover shakes the race camera once, however many break together;
// with the pilot camera live after a loss nothing shakes.
TEST_F(RaceFlowTest, APartBreakingOffShakesTheRaceCameraOnce) {
    auto* camera = Track::CameraManager::Instance();
    ASSERT_NE(camera, nullptr);
    int flashes = 0;
    camera->onExplosion = [&] { ++flashes; };
    EnterFromGarage();
    Pedals().gas = true;
    Run([] { return false; }, 1);
    ASSERT_EQ(State(), GameModeState::GAME_RUNING);
    ASSERT_EQ(camera->CurrentCamera(), Flow::GameCameras::Race);
    std::vector<Physics::RoverPhysicsElement*> parts;
    for (auto* e : Physics::RoverBuilder::Instance()->GetPhysicsElements())
        if (e->Name() != Hub()->Name() && e->GetElementID() != "pp_terra_crate") parts.push_back(e);
    ASSERT_GE(parts.size(), 2u);
    EXPECT_FALSE(camera->IsShaking());
    parts[0]->BringDamageToPart(1e6f);
    parts[1]->BringDamageToPart(1e6f);
    engine::Loop::Frame(kStep);
    EXPECT_TRUE(camera->IsShaking());
    EXPECT_EQ(flashes, 1);
    EXPECT_EQ(Physics::RaceStandIns().effects.shakes, 0);  // not the stand-in's any more
    Run([&] { return !camera->IsShaking(); }, 2);
    EXPECT_FALSE(camera->IsShaking());

    Physics::RaceServices().states->RequestFail(RaceEndReason::PilotDown);
    Run([this] { return State() == GameModeState::FAIL; }, 0.1);
    ASSERT_EQ(camera->CurrentCamera(), Flow::GameCameras::Pilot);
    Physics::RaceServices().effects->ExplosionCamera();
    EXPECT_FALSE(camera->IsShaking());
    EXPECT_EQ(flashes, 1);
    camera->onExplosion = nullptr;
}

}  // namespace
