// The starter rover races the first mission's shipped track headless with the gas held: it
// reaches the finish, picks up coins on the way and leaves a replay that a second run plays back.
#include "core/toolkit/Presets.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/catalogue/RoverPartsManager.h"
#include "engine/base/Log.h"
#include "engine/base/Paths.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Template.h"
#include "engine/kernel/Transform.h"
#include "engine/physics/Physics2D.h"
#include "engine/services/Preferences.h"
#include "race/replay/ReplaySystem.h"
#include "tests/race/replay/StillShadowRover.h"
#include "race/track/FallingHazards.h"
#include "race/track/TrackController.h"
#include "race/track/TrackObjects.h"
#include "rover/race/InputController.h"
#include "rover/race/RaceServices.h"
#include "rover/race/Register.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverBuilder.h"
#include "rover/race/RoverPhysicsElement.h"
#include "rover/race/physics/PhysicsBindings.h"
#include "tests/rover/race/physics/RaceWorld.h"
#include "tests/rover/race/physics/StarterConstruction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

using namespace Zelv::Physics;
using Record = RoverBuilder::Record;
namespace rs = Zelv::ReplaySystem;
// Seconds simulated by one frame. The frame counts in these tests convert with it: 25 frames are
// half a second and 500 are ten seconds.
constexpr double kStep = 0.02;

using race_test::Construction;
using race_test::Starter;

// Drives the starter rover through whole races. Enter builds a new world and refills the pointers
// below, while the data folder lasts for the whole test, so a replay stored in one race can be
// found by the next one in the same test.
class MissionScenario : public race_test::RaceWorldSuite {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("race_scenario_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        engine::paths::SetDataDir(dir);
        rs::ResetReplayHooks();
        auto& h = rs::ReplayHooks();
        h.currentMission = [] { return std::optional<rs::MissionKey>(rs::MissionKey{"l1_m1", 0}); };
        // Describes the same rover that Enter builds, taken from the same starter records, so the
        // names in the record match the names of the parts that are sampled.
        h.construction = [] {
            std::vector<Zelv::Backend::SubclassRoverModelElement> out;
            for (const auto& r : Starter().records) {
                Zelv::Backend::SubclassRoverModelElement e;
                e.ID = r.ElementID;
                e.name = r.ElementName;
                // Whole hundredths, with the rest cut off; the shadow builder divides by 100 again
                // when it places the parts.
                e.position = Zelv::Backend::SubclassPosition{int(r.Position.x * 100), int(r.Position.y * 100)};
                out.push_back(e);
            }
            return out;
        };
        h.gridPosition = [] { return engine::Vector3{0, 0.02f, 0}; };
        h.pilotSkin = [] { return std::map<Zelv::Data::SkinPartClothes, std::string>{}; };
        // Sampling follows the same state that the tests switch, so nothing is recorded until a
        // test sets GAME_RUNING.
        h.gameRunning = [] { return RaceStandIns().states.state == GameModeState::GAME_RUNING; };
        h.replaysOn = [] { return true; };
        h.userActivity = [] { return std::string("Campaign"); };
        // The shadow rover: one still object per recorded part.
        h.buildShadowRover = replaytest::BuildStillShadowRover;
    }
    void TearDown() override {
        // The world is taken down first, while the hooks and the folder are still there for its
        // objects.
        RaceWorldSuite::TearDown();
        rs::ResetReplayHooks();
        std::filesystem::remove_all(dir);
    }

    // The world of one race: the mission's track, the replay controller, the rover at the start.
    void Enter(bool withTrackController = false, const char* trackName = "track_l1_m1") {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(race_test::ResetRaceWorld());
        // Component types are registered after the reset and before the prefab is instantiated,
        // since its components are looked up right afterwards.
        Zelv::Track::RegisterTrackComponents();
        rs::RegisterReplayComponents();
        const std::string address = std::string("Assets/GameData/AAResources/Tracks/") + trackName + ".prefab";
        // Two ways to the same track: the controller loads the prefab and also keeps checkpoints
        // and coins, or the prefab is instantiated bare for tests that need just the road.
        if (withTrackController) {
            controller = engine::GameObject::Create("TrackController")->AddComponent<Zelv::Track::TrackController>();
            controller->SetTrackPrefab(Zelv::Flow::TemplateHandle(engine::Templates::Load(address), [](const engine::Template*) {}));
            controller->SetTrackMode(Zelv::Physics::TrackModeValue::Level);
            track = controller->Objects();
        } else {
            auto* root = engine::InstantiateTemplate(address);
            ASSERT_NE(root, nullptr);
            track = root->GetComponent<Zelv::Track::TrackObjectsController>();
        }
        ASSERT_NE(track, nullptr);
        replay = engine::GameObject::Create("ReplayController")->AddComponent<rs::ReplayController>();
        auto* go = engine::GameObject::Create("RoverBuilder");
        builder = go->AddComponent<RoverBuilder>();
        auto* container = engine::GameObject::Create("RoverContainer", go);
        builder->_roverPhysicModelContainer = container;
        builder->BuildRealRover(Starter().records);
        // The starting height, 0.52 above zero; Rebuild adds the same amount to the place it is
        // given.
        container->GetTransform()->SetPosition({0, 0.52f, 0});
        collected = 0;
        // With a TrackController the hook is left alone and coins are asked from the controller,
        // so collected stays 0 in that mode.
        if (!withTrackController)
            Zelv::Track::LootObst::OnCollected = [this](Zelv::Track::LootObst& l) {
                // Other kinds of loot also arrive here and are passed over.
                if (dynamic_cast<Zelv::Track::CoinLootObst*>(&l)) ++collected;
            };
    }

    // Builds the starter rover anew in the same container. Pointers to elements taken earlier
    // should be fetched again from the builder, as the tests below do.
    void Rebuild(engine::Vector2 at) {
        auto* container = builder->_roverPhysicModelContainer.Get();
        builder->BuildRealRover(Starter().records);
        container->GetTransform()->SetPosition({at.x, at.y + 0.52f, 0});
    }

    std::vector<rs::RoverShadowBaseItem*> ShadowItems() {
        std::vector<rs::RoverShadowBaseItem*> items;
        for (auto* e : builder->GetPhysicsElements()) {
            auto* item = e->GetGameObject()->GetComponent<rs::RoverShadowBaseItem>();
            // An item that is already on the part is used again, so a second recording does not
            // put two on one object.
            if (!item) item = e->GetGameObject()->AddComponent<rs::RoverShadowBaseItem>();
            // The flag exempts the cockpit from being recorded as broken.
            item->IsCockpit = e == builder->Cockpit();
            items.push_back(item);
        }
        return items;
    }

    // Gas held until the cockpit passes the finish or the time runs out; the seconds it took.
    double DriveToFinish(double limit) {
        for (int i = 0; i < 25; ++i) engine::Loop::Frame(kStep);  // settle on the start platform
        // The state changes only after the half second of settling, so the record starts with the
        // rover at rest on the platform.
        RaceStandIns().states.state = GameModeState::GAME_RUNING;
        // Recording and playback begin at the same frame. This is what makes a stored shadow
        // comparable with the rover driving now.
        replay->StartNewRecord(ShadowItems());
        replay->StartAppPlayers();
        RaceStandIns().pedals.gas = true;
        const float finish = track->Finish->GetTransform()->Position().x;
        double t = 0;
        // A rover that does not arrive gives a result of at least limit, so callers test for less
        // than the limit. The recording is left open; the caller decides whether to store it.
        while (t < limit && builder->Cockpit()->GetTransform()->Position().x < finish) {
            engine::Loop::Frame(kStep);
            t += kStep;
        }
        RaceStandIns().pedals.gas = false;
        return t;
    }

    // Set once in SetUp and not by Enter, unlike the pointers below, which belong to the world
    // entered last.
    std::filesystem::path dir;
    Zelv::Track::TrackObjectsController* track = nullptr;
    rs::ReplayController* replay = nullptr;
    RoverBuilder* builder = nullptr;
    Zelv::Track::TrackController* controller = nullptr;
    int collected = 0;
};

TEST_F(MissionScenario, ACrashPastACheckpointRespawnsThereWithTheStoredRoverState) {
    Enter(true);
    for (int i = 0; i < 25; ++i) engine::Loop::Frame(kStep);
    RaceStandIns().states.state = GameModeState::GAME_RUNING;
    RaceStandIns().pedals.gas = true;
    // at throws if the track has no checkpoint, which ends the test here instead of reading past
    // the list.
    auto* checkpoint = track->CheckpointsList.at(0).Get();
    const float cpx = checkpoint->GetTransform()->Position().x;
    // At most 3000 frames, one minute of driving, so a rover that gets stuck fails the check below
    // instead of hanging the test.
    for (int i = 0; i < 3000 && !controller->HasActiveCheckpoint(); ++i) engine::Loop::Frame(kStep);
    ASSERT_TRUE(controller->HasActiveCheckpoint());
    // A copy, because the drive goes on and the comparisons after the respawn need the values as
    // they were at the checkpoint.
    const auto record = *controller->ActiveCheckpoint();
    EXPECT_GT(record.Energy, 0.f);
    EXPECT_EQ(record.PartsHealth.size(), 6u);
    EXPECT_GT(record.CollectedRaceCoins, 0);
    EXPECT_EQ(controller->GetCollectedCurrency(Zelv::Track::TrackController::COINS), record.CollectedRaceCoins);

    // On to a crash: more coins, less energy, a battered part; then the respawn.
    for (int i = 0; i < 200; ++i) engine::Loop::Frame(kStep);
    // Far more damage than a part can hold. The health comparison after the rebuild then shows
    // that the stored state came back, not the state at the crash.
    builder->GetPhysicsElements()[0]->BringDamageToPart(1e6f);
    RaceStandIns().pedals.gas = false;
    // Includes the coins picked up since the checkpoint, so it may be higher than the number in
    // the record.
    const int pendingBefore = controller->GetCollectedCurrency(Zelv::Track::TrackController::COINS);
    const auto at = controller->GetCheckpointRespawnPosition(4.f);
    // The argument 4 puts the respawn 2 past the checkpoint.
    EXPECT_FLOAT_EQ(at.x, cpx + 2.f);
    Rebuild(at);
    controller->ApplyCheckpointCoins();
    EXPECT_EQ(controller->GetCollectedCurrency(Zelv::Track::TrackController::COINS), record.CollectedRaceCoins);
    // The shown count falls back to the checkpoint's, but the amount to be paid out keeps what was
    // collected before the crash. With 5 coins at the checkpoint and 8 at the crash, the first
    // reads 5 and this one returns 8.
    EXPECT_EQ(controller->GetPendingCurrencyAndReset(Zelv::Track::TrackController::COINS), pendingBefore);  // nothing lost
    EXPECT_FLOAT_EQ(builder->Hub()->RealEnergy.Value(), record.Energy);
    // Parts are matched by name, since the elements are new objects after the rebuild.
    for (auto* e : builder->GetPhysicsElements()) EXPECT_EQ(e->Health().Value(), record.PartsHealth.at(e->Name())) << e->Name();
    // The cockpit sits about half a unit ahead of the container's origin; the tolerance covers the
    // rest.
    EXPECT_NEAR(builder->Cockpit()->GetTransform()->Position().x, cpx + 2.f + 0.5f, 0.6f);
    // The rover goes on from there.
    RaceStandIns().pedals.gas = true;
    for (int i = 0; i < 100; ++i) engine::Loop::Frame(kStep);
    EXPECT_GT(builder->Cockpit()->GetTransform()->Position().x, cpx + 5.f);
}

// The rock bridge of a cave mission is road: the starter rover driven across it at full gas meets
// its planks as ground (no impact counted, no part damaged) and the planks give way behind it.
TEST_F(MissionScenario, TheStarterRoverCrossesTheRockBridgeUnharmedByItsPlanks) {
    Enter(false, "track_l4_m3");
    Zelv::Track::TrackController::ApplyMissionGravity("l4_m3");
    auto planks = track->GetGameObject()->GetComponentsInChildren<Zelv::Track::FallingBridgePartObst>(true);
    ASSERT_GE(planks.size(), 4u);
    // From left to right, the order in which the rover meets them: front is the first plank
    // touched and back the last.
    std::sort(planks.begin(), planks.end(),
              [](auto* a, auto* b) { return a->GetTransform()->Position().x < b->GetTransform()->Position().x; });
    const engine::Vector3 first = planks.front()->GetTransform()->Position();
    const float end = planks.back()->GetTransform()->Position().x + 0.5f;
    // On the ground a little before the bridge.
    engine::Loop::Frame(kStep);
    const float x0 = first.x - 12;
    // Straight down from a height of 50, to learn how high the ground is 12 units before the first
    // plank.
    const auto ground = engine::Physics2D::Raycast({x0, 50}, {0, -1});
    ASSERT_NE(ground.collider, nullptr);
    // Must come before the listeners below are added, because it replaces the elements they are
    // attached to.
    Rebuild({x0, ground.point.y + 0.1f});

    int plankImpacts = 0, damage = 0;
    for (auto* e : builder->GetPhysicsElements()) {
        e->OnCollisionEnterRPE.Add([&](const PartContact& c) {
            // A contact may have no other object, hence the null test. The search goes up through
            // the parents, so a collider on a child of a plank counts too.
            if (c.other && c.other->GetComponentInParent<Zelv::Track::FallingBridgePartObst>(true)) ++plankImpacts;
        });
        e->Damaged.Add([&](RoverPhysicsElement*, int dealt) { damage += dealt; });
    }
    for (int i = 0; i < 25; ++i) engine::Loop::Frame(kStep);  // settles on the ground
    // Settling must cost nothing by itself, so that a count after the drive can be blamed on the
    // drive.
    EXPECT_EQ(plankImpacts + damage, 0);
    RaceStandIns().states.state = GameModeState::GAME_RUNING;
    RaceStandIns().pedals.gas = true;
    auto* cockpit = builder->Cockpit()->GetTransform();
    float lowest = 1e9f;  // the cockpit's lowest over the bridge
    // Thirty seconds at most. The goal is 3 units past the last plank, which gets the rest of the
    // rover off the bridge as well.
    for (int i = 0; i < 1500 && cockpit->Position().x < end + 3; ++i) {
        engine::Loop::Frame(kStep);
        const engine::Vector3 c = cockpit->Position();
        // Heights count only between the first plank and the end, so the ground on either side
        // does not affect the result.
        if (c.x > first.x && c.x < end) lowest = std::min(lowest, c.y);
    }
    ASSERT_GT(cockpit->Position().x, end + 3) << "stopped at x " << cockpit->Position().x;
    EXPECT_GT(lowest, first.y);  // carried by the planks, not down in the hollow
    int crossed = 0;
    for (auto* p : planks) crossed += p->_isStarted;
    // Two planks may stay untouched, as a wheel can pass over one without meeting it.
    EXPECT_GE(crossed, int(planks.size()) - 2);  // touched by the wheels from one end to the other
    EXPECT_EQ(plankImpacts, 0);
    EXPECT_EQ(damage, 0);
    // A second view of the same claim, read from the parts themselves instead of from the Damaged
    // event.
    for (auto* e : builder->GetPhysicsElements()) EXPECT_EQ(e->Health().Value(), e->MaxHealth()) << e->Name();
    // Behind it the planks fall into the hollow and shatter.
    RaceStandIns().pedals.gas = false;
    // Three seconds without gas, time for the first plank to drop and break; a broken plank shows
    // as a collider that is switched off.
    for (int i = 0; i < 150; ++i) engine::Loop::Frame(kStep);
    EXPECT_TRUE(planks.front()->_isFalling);
    EXPECT_FALSE(planks.front()->_collider.Get()->Enabled());
}

TEST_F(MissionScenario, StarterRoverFinishesTheFirstMissionAndItsShadowFollowsNextTime) {
    Enter();
    // Fuel is used up as in a real race, so the rover has to reach the finish on what it starts
    // with.
    RoverBlackBox::EndlessFuel = false;
    const double t = DriveToFinish(240);
    std::fprintf(stderr, "finish after %.1f s, %d coins, x %.1f\n", t, collected, builder->Cockpit()->GetTransform()->Position().x);
    ASSERT_LT(t, 240) << "stopped at x " << builder->Cockpit()->GetTransform()->Position().x;
    EXPECT_GT(collected, 0);
    // Writes the file into the data folder, which the next Enter leaves in place.
    replay->StopRecording(true);
    ASSERT_TRUE(std::filesystem::exists(rs::ReplayController::LocalReplayPath()));

    // The second race: the shadow is built from the file and moves with the physics steps.
    Enter();
    bool ready = false;
    replay->InitNewPlayers([&] { ready = true; });
    ASSERT_TRUE(ready);
    ASSERT_EQ(replay->Players().size(), 1u);
    auto* player = replay->Players()[0].Get();
    ASSERT_TRUE(player->IsReady());
    // The builder hook names the objects after the recorded parts and puts them under the player,
    // so the cockpit can be found by its element name.
    auto* shadowCockpit = player->GetTransform()->Find("part_terra_cockpit_starter_0");
    ASSERT_NE(shadowCockpit, nullptr);
    // The settling time and the gas are the same as in the recorded run, so both cockpits are
    // compared after the same ten seconds. The returned time is of no interest here.
    DriveToFinish(10);  // ten seconds of the same input
    const float real = builder->Cockpit()->GetTransform()->Position().x;
    const float shadow = shadowCockpit->Position().x;
    EXPECT_NEAR(shadow, real, 1.5f);  // the same rover, the same input: side by side
    // Two cockpits standing still at the start would also be close together; this shows that the
    // shadow has moved.
    EXPECT_GT(shadow, 5.f);
}

}  // namespace

#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/window/Display.h"
#include "race/track/BackgroundParallax.h"

namespace {

// A race in progress on each biome, drawn by the software renderer: the track, the background with
// its layers shifted by the parallax, the rover (drawn as plain blocks until its parts have art).
// The images are kept in <build>/race_screens/ for a look; the sky at the top of the view must be
// the biome's own.
TEST_F(MissionScenario, EachBiomeDrawsItsTrackAndBackground) {
    namespace fs = std::filesystem;
    const fs::path out = fs::path(ROVER_BINARY_DIR) / "race_screens";
    fs::create_directories(out);
    const struct {
        const char* track;
        const char* background;
        // Colour expected near the top edge of the picture, as red, green and blue bytes.
        uint32_t skyTop;
    } biomes[] = {{"track_l1_m1", "bg_terra", 0x5DA9E9}, {"track_l2_m1", "bg_sand", 0xF6B26B}, {"track_l3_m1", "bg_cave", 0x1E1A2E},
                  {"track_l4_m1", "bg_ice", 0x9CC9F5},   {"track_l5_m1", "bg_acid", 0x2B1F3A}};
    for (const auto& b : biomes) {
        SCOPED_TRACE(b.track);
        // Enter is called without arguments, so the pass starts on the first mission's track and
        // swaps it below when another biome is due.
        Enter();
        engine::DisplayOptions o;
        o.backend = engine::DisplayBackend::Surface;
        o.width = 640, o.height = 360;
        auto display = engine::Display::Open(o);
        ASSERT_NE(display, nullptr);
        engine::render::RenderSystem::SetRenderer(&display->GetRenderer());
        // The mission's own track in place of the first mission's.
        if (std::string(b.track) != "track_l1_m1") {
            engine::Destroy(track->GetGameObject());
            auto* root = engine::InstantiateTemplate(std::string("Assets/GameData/AAResources/Tracks/") + b.track + ".prefab");
            ASSERT_NE(root, nullptr);
            // The old pointer refers to the destroyed track, so it is replaced as well.
            track = root->GetComponent<Zelv::Track::TrackObjectsController>();
        }
        auto* cam = engine::GameObject::Create("MainCamera");
        auto* camera = cam->AddComponent<engine::render::Camera>();
        camera->orthographicSize = 6;
        // A child of the camera, so the background travels with the view and the parallax only has
        // to shift its layers.
        auto* parallaxObject = engine::GameObject::Create("BackgroundParallax", cam);
        auto* parallax = parallaxObject->AddComponent<Zelv::Track::BackgroundParallax>();
        parallax->SetupProperties({0.8f, 0.5f}, {0.3f, 0.15f});
        // Asks the camera at the time of use, so a later change of its size would be followed.
        parallax->orthographicSize = [camera] { return camera->orthographicSize; };
        engine::InstantiateTemplate(std::string("Assets/GameData/AAResources/Tracks/Backgrounds/") + b.background + ".prefab",
                                    parallaxObject);
        for (auto* e : builder->GetPhysicsElements()) {
            auto* block = engine::GameObject::Create("Look", e->GetGameObject());
            block->GetTransform()->SetLocalScale({12, 12, 1});  // the 8-pixel square at one unit
            auto* r = block->AddComponent<engine::render::SpriteRenderer>();
            r->sprite = engine::render::SpriteRef("Fx/square");
            r->SetSortingLayer("Rover");
            r->color = e == builder->Cockpit() ? engine::Color::Hex(0xE8554E) : engine::Color::Hex(0x3D8BFF);
        }
        for (int i = 0; i < 25; ++i) engine::Loop::Frame(kStep);
        RaceStandIns().states.state = GameModeState::GAME_RUNING;
        RaceStandIns().pedals.gas = true;
        for (int i = 0; i < 400; ++i) {
            const auto p = builder->Cockpit()->GetTransform()->Position();
            // Placed before the frame runs, 3 ahead of the cockpit and 1.5 above it, so the view
            // uses the place the cockpit had after the previous frame.
            cam->GetTransform()->SetPosition({p.x + 3, p.y + 1.5f, -10});
            engine::Loop::Frame(kStep);
        }
        auto& renderer = display->GetRenderer();
        renderer.Clear(engine::Color::Black);
        engine::render::RenderSystem::RenderFrame();
        auto image = renderer.ReadPixels();
        ASSERT_TRUE(image);
        image->SavePng(out / (std::string(b.background) + ".png"));
        // Middle column of the 640 pixels and the third row from the top, where the sky is
        // expected.
        const auto sky = image->At(320, 2);
        const auto want = engine::Color::Hex(b.skyTop);
        // Each channel may be off by 40, which separates one biome's sky from another without
        // asking for an exact shade.
        EXPECT_NEAR(sky.r, want.r, 40);
        EXPECT_NEAR(sky.g, want.g, 40);
        EXPECT_NEAR(sky.b, want.b, 40);
        // The renderer belongs to the display, which is destroyed at the end of this pass; the
        // render system must let go of it first.
        engine::render::RenderSystem::SetRenderer(nullptr);
        engine::Loop::Reset();
    }
}

}  // namespace

