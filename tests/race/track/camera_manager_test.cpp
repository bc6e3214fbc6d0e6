// The camera rig of the race: blend per camera, the speed zoom's smoothing, the right bound, the
// one-at-a-time shake, and the race camera keeping a moving rover in view.
#include "race/track/CameraManager.h"

#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/render/RenderSystem.h"
#include "engine/services/Preferences.h"
#include "engine/tween/LoopInstall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace Zelv::Track;
using engine::render::CameraBlendStyle;
using Zelv::Flow::GameCameras;

// Each test starts with in-memory preferences and a reset loop, and the render components are
// registered before the manager is asked for. The loop is reset again afterwards, so objects made
// in one test do not reach the next.
class CameraRig : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Preferences::OpenInMemory();
        engine::Loop::Reset();
        engine::render::RegisterRenderComponents();
        manager = CameraManager::Ensure();
    }
    void TearDown() override { engine::Loop::Reset(); }
    CameraManager* manager = nullptr;
};

// The share of the gap closed in one step is the gap divided by 8, capped at one. From 0 to 1 that
// is 1/8, giving 0.125; from 0 to 12 the uncapped share would be 1.5 and overshoot to 18. A
// negative cached value means there is nothing to smooth from.
TEST(CameraSpeedFactor, MovesByAShareThatGrowsWithTheGap) {
    struct Case { float cached, target, expected; } cases[] = {
        {1.0f, 0.2f, 0.92f},  // a gap of 0.8 closes by a tenth of it
        {0.0f, 1.0f, 0.125f},
        {0.5f, 0.5f, 0.5f},
        {0.0f, 8.0f, 8.0f},   // from a gap of 8 on, all of it
        {0.0f, 12.0f, 12.0f},
        {-1.0f, 0.7f, 0.7f},  // not measured yet: starts at the target
    };
    for (const auto& c : cases)
        EXPECT_NEAR(NextSpeedFactor(c.cached, c.target), c.expected, 1e-5f) << c.cached << " -> " << c.target;
}

// BlendFor gives an empty result for None and for a number that stands for no camera, so a caller
// has to test it before reading the style or time.
TEST(CameraBlends, EachCameraHasItsOwnBlend) {
    struct Case { GameCameras camera; CameraBlendStyle style; float time; } cases[] = {
        {GameCameras::RoverConstructor, CameraBlendStyle::Cut, 0},
        {GameCameras::RoverInventory, CameraBlendStyle::EaseInOut, 0.5f},
        {GameCameras::Race, CameraBlendStyle::EaseInOut, 0.5f},
        {GameCameras::RaceFinish, CameraBlendStyle::EaseInOut, 1.75f},
        {GameCameras::Pilot, CameraBlendStyle::EaseInOut, 0.5f},
        {GameCameras::Repair, CameraBlendStyle::EaseInOut, 0.5f},
    };
    for (const auto& c : cases) {
        auto b = BlendFor(c.camera);
        ASSERT_TRUE(b) << int(c.camera);
        EXPECT_EQ(b->style, c.style) << int(c.camera);
        EXPECT_FLOAT_EQ(b->time, c.time) << int(c.camera);
    }
    EXPECT_FALSE(BlendFor(GameCameras::None));
    EXPECT_FALSE(BlendFor(static_cast<GameCameras>(7)));
}

TEST_F(CameraRig, OneCameraLiveAndABadValueLeavesAllOff) {
    EXPECT_EQ(manager->CurrentCamera(), GameCameras::Race);
    ASSERT_TRUE(manager->SelectCamera(GameCameras::Pilot));
    EXPECT_TRUE(manager->Virtual(GameCameras::Pilot)->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(manager->Virtual(GameCameras::Race)->GetGameObject()->ActiveSelf());
    // The refusal is not a no-op: Pilot was live just before, and the call returns false yet still
    // leaves it switched off.
    EXPECT_FALSE(manager->SelectCamera(static_cast<GameCameras>(9)));
    for (auto c : {GameCameras::RoverConstructor, GameCameras::RoverInventory, GameCameras::Race,
                   GameCameras::RaceFinish, GameCameras::Pilot})
        EXPECT_FALSE(manager->Virtual(c)->GetGameObject()->ActiveSelf()) << int(c);
}

// The right edge lies 25 units past the given length, so 300 gives 325. Corners 0 and 3 form that
// edge, while corner 1 stays left of the track's start at zero.
TEST_F(CameraRig, RightBoundSitsPastTheTrackEnd) {
    manager->SetCameraBounds(300);
    const auto& poly = manager->Virtual(GameCameras::Race)->confiner;
    ASSERT_GE(poly.size(), 4u);
    EXPECT_FLOAT_EQ(poly[0].x, 325);
    EXPECT_FLOAT_EQ(poly[3].x, 325);
    EXPECT_LT(poly[1].x, 0);
    ASSERT_TRUE(manager->_raceCameraBoundsCollider);
    // The polygon is held twice, in the virtual camera's confiner and in the collider, and the two
    // must agree after each change of bounds.
    EXPECT_EQ(manager->_raceCameraBoundsCollider->Paths()[0], poly) << "the bounds' first path holds it";
}

// A shake starts at gain 2 and runs down to zero over 0.7 s. A second explosion during that time
// is dropped: it neither flashes nor restarts the run-down.
TEST_F(CameraRig, OverlappingExplosionsShakeOnceAndOnlyOnTheRaceCamera) {
    int flashes = 0;
    manager->onExplosion = [&] { ++flashes; };
    manager->SelectCamera(GameCameras::Race);
    // Frames of game time: the shake's gain runs down on the lerp clock.
    const auto frames = [](float seconds) {
        // The small tolerance absorbs the rounding of repeated float additions, which could
        // otherwise add a sixteenth frame to the fifteen that make 0.3 s.
        for (float t = 0; t < seconds - 1e-4f; t += 0.02f) engine::Loop::Frame(0.02);
    };
    auto& gain = manager->Virtual(GameCameras::Race)->noise.amplitudeGain;
    manager->ExplosionCamera();
    EXPECT_FLOAT_EQ(gain, 2);
    frames(0.3f);
    // One frame lowers the gain by 2 * 0.02 / 0.7, about 0.057, so the tolerance allows for being
    // a frame off.
    EXPECT_NEAR(gain, 2 * (1 - 0.3f / 0.7f), 0.1f) << "falls linearly";
    manager->ExplosionCamera();  // still shaking
    EXPECT_EQ(flashes, 1);
    // Had the explosion at 0.3 s restarted the shake, it would last until 1.0 s and still be
    // running here.
    frames(0.5f);  // 0.8 s: the shake is over
    EXPECT_FALSE(manager->IsShaking());
    EXPECT_FLOAT_EQ(gain, 0);
    manager->ExplosionCamera();
    EXPECT_EQ(flashes, 2);
    // The second shake must run out first; otherwise it could be what holds back the flash on the
    // other cameras.
    frames(1);
    for (auto c : {GameCameras::RaceFinish, GameCameras::Pilot, GameCameras::RoverConstructor}) {
        manager->SelectCamera(c);
        manager->ExplosionCamera();
        EXPECT_EQ(flashes, 2) << int(c);
    }
}

// The curve maps the speed factor to a size of 6 + 4 * factor, and the factor aims at the absolute
// speed divided by the maximum.
TEST_F(CameraRig, ZoomFollowsTheSpeedAndReportsTheChange) {
    float speed = 0;
    std::vector<float> changes;
    manager->roverSpeed = [&]() -> std::optional<float> { return speed; };
    manager->onFovChanged = [&](float d) { changes.push_back(d); };
    manager->_maxRoverSpeed = 100;
    manager->_cameraFovCurve = engine::tween::AnimationCurve::Linear(0, 6, 1, 10);
    auto* race = manager->Virtual(GameCameras::Race);
    manager->Step(0.016f);
    EXPECT_FLOAT_EQ(race->orthographicSize, 6);
    speed = -100;  // backwards counts the same
    // The target jumps from 0 to 1, but one step closes an eighth of that gap: factor 0.125, size
    // 6 + 4 * 0.125 = 6.5.
    manager->Step(0.016f);
    EXPECT_NEAR(manager->SpeedFactor(), 0.125f, 1e-5f);
    EXPECT_NEAR(race->orthographicSize, 6.5f, 1e-4f);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_NEAR(changes[1], -0.5f, 1e-4f);  // old size minus new
    manager->SelectCamera(GameCameras::Pilot);  // no zoom off the race camera
    manager->Step(0.016f);
    EXPECT_EQ(changes.size(), 2u);
    // An empty speed differs from a speed of zero: zero still drives the zoom towards the resting
    // size, while empty skips the step and reports no change.
    manager->roverSpeed = [] { return std::optional<float>{}; };  // no rover: nothing
    manager->SelectCamera(GameCameras::Race);
    manager->Step(0.016f);
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(CameraRig, RaceCameraKeepsAMovingRoverInView) {
    auto* rover = engine::GameObject::Create("Rover");
    manager->SetCameraTarget(GameCameras::Race, rover->GetTransform());
    manager->SelectCamera(GameCameras::Race);
    manager->SetCameraBounds(200);
    auto* camera = manager->MainCamera();
    ASSERT_NE(camera, nullptr);
    const float dt = 1.f / 60;
    engine::Vector2 p{0, 0};
    // The run covers 200 units, the same length as the bounds, so the checks reach the very end of
    // the track.
    for (int i = 0; i < 60 * 20; ++i) {  // 20 s over hills at 10 units/s
        p.x += 10 * dt;
        p.y = 3 * std::sin(p.x * 0.2f);
        rover->GetTransform()->SetPosition({p.x, p.y, 0});
        // The rover moves first, then the manager and the brain step, and the camera is read last,
        // so both positions belong to the same frame.
        manager->Step(dt);
        manager->Brain()->Step(dt);
        const auto c = camera->GetTransform()->Position();
        const float halfH = camera->orthographicSize, halfW = halfH * camera->Aspect();
        ASSERT_LT(std::fabs(p.x - c.x), halfW * 0.9f) << "frame " << i;
        ASSERT_LT(std::fabs(p.y - c.y), halfH * 0.9f) << "frame " << i;
        // The first two seconds are left out while the camera settles; after that its centre may
        // trail the rover by less than half a unit.
        if (i > 120) { EXPECT_LT(p.x - c.x, 0.5f) << "the view leads the rover"; }
    }
}

}  // namespace

#include "engine/kernel/Template.h"
#include "engine/kernel/Transform.h"
#include "race/track/TrackController.h"
#include "race/track/TrackRaceWorld.h"

namespace {

// Through the track world the race camera's zoom scales the track's foreground: in Level mode the
// scale moves by 0.01 per unit the camera's size shrank (zooming out shrinks it); in the garage the
// foreground keeps its scale.
TEST(TrackForeground, TheZoomScalesTheForegroundOnlyInARace) {
    // This test does not use the fixture, so it does its own setup and clearing. The services are
    // reset before the track world is installed, because the world is fetched from them below.
    engine::Preferences::OpenInMemory();
    engine::Loop::Reset();
    engine::render::RegisterRenderComponents();
    Zelv::Flow::ResetServices();
    InstallTrackWorld();
    // The two objects start at different scales, 1 and 2, which tells an added change apart from a
    // multiplied one.
    const auto* tpl = engine::Templates::FromText("Test/foreground", R"({"name": "T",
        "components": [{"type": "TrackObjectsController", "fields": {
            "_foregroundObjects": ["T/Bush", "T/Rock"], "_foregroundPositions": [[10, 0], [30, 1]]}}],
        "children": [{"name": "Bush", "transform": {"position": [10, 0, 0]}},
                     {"name": "Rock", "transform": {"position": [30, 1, 0], "scale": [2, 2, 1]}}]})");
    ASSERT_NE(tpl, nullptr);
    auto* world = Zelv::Flow::Services().raceWorld;
    world->SetTrackPrefab(Zelv::Flow::TemplateHandle(tpl, [](const engine::Template*) {}));
    world->InitTrack();
    auto* manager = CameraManager::Instance();
    ASSERT_NE(manager, nullptr);
    float speed = 0;
    manager->roverSpeed = [&]() -> std::optional<float> { return speed; };
    manager->_maxRoverSpeed = 100;
    manager->_cameraFovCurve = engine::tween::AnimationCurve::Linear(0, 6, 1, 10);
    manager->SelectCamera(GameCameras::Race);
    auto* root = TrackController::Instance()->SpawnedTrack();
    ASSERT_NE(root, nullptr);
    auto scaleOf = [&](const char* name) { return root->GetTransform()->Find(name)->LocalScale(); };

    auto size = [&] { return manager->Virtual(GameCameras::Race)->orthographicSize; };

    // The first step settles the size at 6 and the second zooms out to 6.5. The check on the size
    // matters: without a real zoom, unchanged scales would prove nothing.
    world->SetTrackMode(Zelv::Flow::TrackMode::Menu);
    manager->Step(0.016f);
    speed = 100;
    manager->Step(0.016f);
    ASSERT_GT(size(), 6.f);  // zoomed out
    EXPECT_EQ(scaleOf("Bush"), (engine::Vector3{1, 1, 1}));
    EXPECT_EQ(scaleOf("Rock"), (engine::Vector3{2, 2, 1}));

    world->SetTrackMode(Zelv::Flow::TrackMode::Level);
    // The starting size is taken as the level begins, so the zoom already made in the garage does
    // not count towards the scale.
    const float atStart = size();
    for (int i = 0; i < 20; ++i) manager->Step(0.016f);
    const float shrank = atStart - size();
    // More than one unit of zoom moves the scale by over 0.01, well clear of the 1e-4 tolerance.
    // Twenty steps take the size from 6.5 to roughly 8.9, so Bush ends near 0.976.
    ASSERT_LT(shrank, -1.f);
    EXPECT_NEAR(scaleOf("Bush").x, 1 + 0.01f * shrank, 1e-4f);
    EXPECT_NEAR(scaleOf("Bush").y, 1 + 0.01f * shrank, 1e-4f);
    // Rock loses the same amount as Bush, not twice as much, since the change is added to its own
    // starting scale; z is left alone.
    EXPECT_NEAR(scaleOf("Rock").x, 2 + 0.01f * shrank, 1e-4f);
    EXPECT_FLOAT_EQ(scaleOf("Rock").z, 1);
    speed = 0;  // slowing down zooms back in and gives the scale back
    // The approach slows as the gap narrows, hence the many steps. The size ends near 6.15, below
    // the 6.5 the level began with, so Bush finishes slightly above its original scale, at about
    // 1.0035.
    for (int i = 0; i < 200; ++i) manager->Step(0.016f);
    EXPECT_NEAR(scaleOf("Bush").x, 1 + 0.01f * (atStart - size()), 1e-4f);
    Zelv::Flow::ResetServices();
    engine::Loop::Reset();
}

}  // namespace

namespace {

TEST_F(CameraRig, GarageZoomRunsASecondAndTheToggleBlanksAndRestoresEveryCamera) {
    // The garage moves are timed by tweens, which need installing here because the fixture's setup
    // does not do it.
    engine::tween::InstallInLoop();
    auto* garage = manager->Virtual(GameCameras::RoverConstructor);
    garage->orthographicSize = 5;
    const struct {
        bool out;
        float end;
    } moves[] = {{true, 6}, {false, 5}};
    for (const auto& m : moves) {
        SCOPED_TRACE(m.out);
        bool done = false;
        if (m.out) manager->MoveOutConstructorCamera([&] { done = true; });
        else manager->MoveInConstructorCamera([&] { done = true; });
        // Thirty frames are half a second, where the callback must not have run yet; the forty
        // that follow pass the full second.
        for (int i = 0; i < 30; ++i) engine::Loop::Frame(1.0 / 60);
        EXPECT_FALSE(done);
        EXPECT_GT(garage->orthographicSize, 5.2f);  // half way either way
        EXPECT_LT(garage->orthographicSize, 5.8f);
        for (int i = 0; i < 40; ++i) engine::Loop::Frame(1.0 / 60);
        EXPECT_TRUE(done);
        EXPECT_NEAR(garage->orthographicSize, m.end, 1e-3f);
    }
    // The last move went from 6 to 5, so the reset gives 6 and not the 5 set at the start of the
    // test.
    manager->ResetFovAfterMoveoutOnConstructor();  // the size before the last move
    EXPECT_NEAR(garage->orthographicSize, 6, 1e-3f);

    // The main camera and a camera under it (one off) recorded when the scene starts.
    auto* main = manager->MainCamera();
    auto* childGo = engine::GameObject::Create("Overlay", main->GetGameObject());
    auto* child = childGo->AddComponent<engine::render::Camera>();
    child->cullingMask = 0x30;
    childGo->SetActive(false);
    main->cullingMask = 0xff;
    // The masks are set before Start because those recorded values are what the second toggle puts
    // back. Each camera gets its own mask again, including the inactive child.
    manager->Start();
    manager->ToggleMainCamera();
    EXPECT_EQ(main->cullingMask, 0u);
    EXPECT_EQ(child->cullingMask, 0u);
    manager->ToggleMainCamera();
    EXPECT_EQ(main->cullingMask, 0xffu);
    EXPECT_EQ(child->cullingMask, 0x30u);
}

}  // namespace
