// The first mission's track objects in real races: objects sleep until the rover comes near,
// the ground markers of the best run and the last failure, the restart's clean track and the
// best distance's celebration.
#include "RaceFlowFixture.h"

#include "engine/physics/Collider2D.h"
#include "engine/render/Camera.h"
#include "race/track/CameraManager.h"
#include "race/track/TrackPointers.h"

#include <set>

namespace {

using namespace raceflowtest;
using Track::TrackController;
using GS = GameModeState;

class TrackObjectsRace : public RaceFlowTest {
protected:
    TrackController* Controller() { return TrackController::Instance(); }
    Track::TrackObjectsController* Objects() { return Controller()->Objects(); }
    std::shared_ptr<Data::UserMission> Mission() { return Data::UserProgress::Instance()->CurrentMission(); }
    // The right edge of what the race camera shows.
    float ViewRight() {
        auto* camera = Track::CameraManager::Instance()->MainCamera();
        return camera->GetTransform()->Position().x + camera->orthographicSize * camera->Aspect();
    }
    // Gas from the waiting race until the rover's x passes `x`; false when it never does.
    bool DriveTo(float x, double limit = 60) {
        Pedals().gas = true;
        const bool reached = Run([&] { return RoverX() > x; }, limit);
        Pedals().gas = false;
        return reached;
    }
    // The run ends in a failure and the results come; then the race starts again without the garage.
    void FailAndRestart() {
        Physics::RaceServices().states->RequestFail(RaceEndReason::PilotDown);
        Run([this] { return Windows().LastOpened(UiWindows::RaceStats) != nullptr; }, 6);
        machine->SetGameState(GS::TO_GAME_SCENE_WITH_CONSTRUCTOR_SKIP);
        ASSERT_EQ(State(), GS::WAITING_RUN);
        Run([] { return false; }, 0.5);
    }
    // Where the ground is under x (the top of the terrain).
    static float GroundAt(float x) {
        const auto hit = engine::Physics2D::Raycast({x, 50}, {0, -1}, 100, engine::QueryFilter2D{(1u << 31) | (1u << 30) | (1u << 11)});
        return hit ? hit.point.y : -1000.f;
    }
};

TEST_F(TrackObjectsRace, ObjectsFarAheadSleepAndWakeOneByOneBeforeTheViewReachesThem) {
    EnterFromGarage();
    auto* objects = Objects();
    ASSERT_GT(objects->_gameObjects.size(), 10u);
    ASSERT_EQ(objects->_gameObjects.size(), objects->_positions.size());
    size_t asleep = 0;
    for (const auto& ref : objects->_gameObjects) asleep += !ref->ActiveSelf();
    EXPECT_GT(asleep, objects->_gameObjects.size() / 2) << "the track far ahead should sleep at the start";

    std::set<const engine::GameObject*> awake;
    for (const auto& ref : objects->_gameObjects)
        if (ref->ActiveSelf()) awake.insert(ref.Get());
    int woken = 0;
    Pedals().gas = true;
    for (double t = 0; t < 20; t += kStep) {
        engine::Loop::Frame(kStep);
        const float viewRight = ViewRight();
        for (size_t i = 0; i < objects->_gameObjects.size(); ++i) {
            auto* go = objects->_gameObjects[i].Get();
            if (!go->ActiveSelf()) {
                // Once awake, an object stays awake while the run goes on.
                EXPECT_FALSE(awake.count(go)) << go->Name() << " went back to sleep";
                continue;
            }
            if (awake.insert(go).second) {
                ++woken;
                EXPECT_GT(objects->_positions[i], viewRight - 1.5f) << go->Name() << " woke inside the view";
            }
        }
    }
    Pedals().gas = false;
    EXPECT_GT(RoverX(), 40.f);
    EXPECT_GT(woken, 3);
}

TEST_F(TrackObjectsRace, TheMarkersStandOnTheGroundAtTheBestRunAndTheLastFailureUntilTheMissionIsWon) {
    // Two runs: a long one that sets the best distance, then a shorter failure, beyond what the
    // track wakes at the start (so the rover has to come by to show either marker).
    EnterFromGarage();
    ASSERT_TRUE(DriveTo(60));
    Run([] { return false; }, 0.3);
    FailAndRestart();
    const float best = Mission()->BestMileagePosition.x;
    ASSERT_GT(best, 55.f);
    ASSERT_TRUE(DriveTo(Controller()->_cullingOffset + 8));
    FailAndRestart();
    ASSERT_FALSE(Mission()->LastMileagePositions.empty());
    const float lastFail = Mission()->LastMileagePositions.back().x;
    ASSERT_LT(lastFail, best - 10);

    auto* bestMarker = Controller()->BestMileagePointer();
    auto* failMarker = Controller()->LastFailPointer();
    ASSERT_NE(bestMarker, nullptr);
    ASSERT_NE(failMarker, nullptr);
    EXPECT_TRUE(bestMarker->WaitingForShow);
    EXPECT_TRUE(failMarker->WaitingForShow);
    EXPECT_FALSE(bestMarker->GetGameObject()->ActiveSelf());  // placed only when the rover comes by
    EXPECT_FALSE(failMarker->GetGameObject()->ActiveSelf());

    ASSERT_TRUE(DriveTo(best + 1));
    for (auto [marker, at] : {std::pair{failMarker, lastFail}, std::pair{bestMarker, best}}) {
        SCOPED_TRACE(marker->Name());
        EXPECT_TRUE(marker->GetGameObject()->ActiveSelf());
        EXPECT_FALSE(marker->WaitingForShow);
        EXPECT_NEAR(marker->PointerPosition.x, at, 0.01f);
        EXPECT_NEAR(marker->GroundPosition().x, at, 0.2f);
        // On the ground, a little in it along the slope; the best marker bobs up to half a unit.
        const float above = marker->GroundPosition().y - GroundAt(marker->GroundPosition().x);
        EXPECT_GT(above, 0.f);
        EXPECT_LT(above, marker == bestMarker ? 0.75f : 0.25f);
        EXPECT_NE(marker->CurrentVisual(), nullptr);  // the biome's look
        EXPECT_TRUE(marker->CurrentVisual() && marker->CurrentVisual()->ActiveSelf());
    }

    // A finish wins the mission: no best-run marker any more, and the finish is no failure to mark.
    ASSERT_TRUE(DriveToFinish());
    Run([this] { return Windows().LastOpened(UiWindows::RaceStats) != nullptr; }, 6);
    ASSERT_TRUE(Mission()->IsCompleted);
    BackToGarage();
    EnterFromGarage();
    EXPECT_FALSE(bestMarker->WaitingForShow);
    EXPECT_FALSE(bestMarker->GetGameObject()->ActiveSelf());
    EXPECT_EQ(failMarker->WaitingForShow, Mission()->LastMileagePositions.back().x < 5);
}

TEST_F(TrackObjectsRace, ARestartPutsEveryObjectOfTheTrackBackAsItStood) {
    EnterFromGarage();
    ASSERT_TRUE(DriveTo(70));
    auto* objects = Objects();
    // What the run took: collected pick-ups and the groups the race end hides.
    std::vector<Track::LootObst*> taken;
    for (auto* loot : Controller()->SpawnedTrack()->GetComponentsInChildren<Track::LootObst>(true))
        if (loot->Collected()) taken.push_back(loot);
    ASSERT_GE(taken.size(), 2u) << "the rover collected nothing on its way";
    Physics::RaceServices().states->RequestFail(RaceEndReason::PilotDown);
    Run([this] { return Windows().LastOpened(UiWindows::RaceStats) != nullptr; }, 6);
    size_t hidden = 0;
    for (const auto& ref : objects->CoinsList)
        if (auto* group = ref->GetComponentInParent<Track::LootObstGroup>(true)) hidden += !group->GetGameObject()->ActiveSelf();
    EXPECT_GT(hidden, 0u) << "the race end hides the coin groups";

    machine->SetGameState(GS::TO_GAME_SCENE_WITH_CONSTRUCTOR_SKIP);
    ASSERT_EQ(State(), GS::WAITING_RUN);
    Run([] { return false; }, 0.5);
    EXPECT_EQ(Controller()->GetCollectedCurrency(TrackController::COINS), 0);
    // Drive over the same stretch again: every pick-up met is whole again, under its own group, in
    // its place, and can be collected again.
    ASSERT_TRUE(DriveTo(8));
    Pedals().gas = false;
    for (auto* loot : taken) {
        auto* go = loot->GetGameObject();
        if (!go->ActiveInHierarchy()) continue;  // not woken yet this run: it wakes as new
        SCOPED_TRACE(loot->Name());
        EXPECT_TRUE(loot->IsActive());
        EXPECT_TRUE(loot->Visual()->ActiveSelf());
        EXPECT_TRUE(loot->_collider->Enabled());
        EXPECT_TRUE(go->GetTransform()->IsChildOf(Controller()->SpawnedTrack()->GetTransform()));
        EXPECT_NEAR(loot->Visual()->GetTransform()->Position().x, loot->DefaultModelPosition.x, 0.01f);
    }
    ASSERT_TRUE(DriveTo(70));
    int again = 0;
    for (auto* loot : taken) again += loot->Collected();
    EXPECT_GE(again, int(taken.size()) / 2) << "the pick-ups of the first run were not there again";
}

TEST_F(TrackObjectsRace, PassingTheBestDistanceCelebratesOnceWithTheNewRecordSound) {
    EnterFromGarage();
    ASSERT_TRUE(DriveTo(30));
    FailAndRestart();
    auto* marker = Controller()->BestMileagePointer();
    ASSERT_NE(marker, nullptr);
    auto* celebration = marker->GetGameObject()->GetComponent<Track::BestMileageAnimation>();
    ASSERT_NE(celebration, nullptr);
    EXPECT_EQ(celebration->MileageText(), std::to_string(int(marker->PointerPosition.x)) + "m");
    // The rover's sounds as one-off sounds are heard from here on.
    Physics::StandInRoverSounds heard;
    auto* sounds = std::exchange(Physics::RaceServices().sounds, &heard);

    ASSERT_TRUE(DriveTo(marker->PointerPosition.x - 3));
    EXPECT_FALSE(celebration->Passed());
    ASSERT_TRUE(DriveTo(marker->PointerPosition.x + 12));
    Run([] { return false; }, 3);
    EXPECT_TRUE(celebration->Passed());
    EXPECT_EQ(std::count(heard.effects.begin(), heard.effects.end(), Track::BestMileageAnimation::NewRecordSound), 1);
    // The marker rose out of sight and faded.
    EXPECT_GT(marker->GroundPosition().y - GroundAt(marker->PointerPosition.x), 4.f);
    Physics::RaceServices().sounds = sounds;
}

}  // namespace
