// Hazards on a small fixture track, run headless with the physics world: the ice wall against
// impacts and the chain saw, the falling bridge across a run and a restart, the falling stones'
// zone.
#include "race/track/FallingHazards.h"
#include "race/track/Geysers.h"
#include "race/track/IceWall.h"
#include "race/track/TrackController.h"
#include "race/track/TrackObjects.h"
#include "tests/race/track/FixtureTrack.h"

#include "core/toolkit/Presets.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Template.h"
#include "engine/kernel/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/tween/LoopInstall.h"
#include "rover/race/RaceServices.h"
#include "rover/race/Register.h"
#include "rover/race/RoverPhysicsElement.h"
#include "rover/race/WheelVariants.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Zelv::Track;
using Zelv::Presets::LayerPresets;
constexpr double kStep = 0.02;

// Ground at y = 0 from x = -150 to 150; the wall at x = 10; a bridge of three segments over the
// ground at x = 20..22, 3 units up; a stones zone around x = 30 with its stone 4 units up; the
// geyser at x = 40; a water pool from x = 48 and an acid pool from x = 58.
const char* kFixture = R"({"name": "T",
  "components": [{"type": "TrackObjectsController"}],
  "children": [
    {"name": "Ground", "layer": 31, "transform": {"position": [0, -1, 0]},
     "components": [{"type": "BoxCollider2D", "fields": {"size": [300, 2]}}]},
    {"name": "Wall", "transform": {"position": [10, 1.5, 0]},
     "components": [{"type": "BoxCollider2D", "fields": {"size": [0.5, 3]}},
                    {"type": "SpriteRenderer"},
                    {"type": "RoverTrackObstacle", "fields": {"_collider": "T/Wall:BoxCollider2D",
                                                              "_spriteRenderer": "T/Wall:SpriteRenderer"}}]},
    {"name": "Bridge", "components": [{"type": "FallingBridgeObst"}],
     "children": [SEGMENT0, SEGMENT1, SEGMENT2]},
    {"name": "Stones", "transform": {"position": [30, 4, 0]},
     "components": [{"type": "BoxCollider2D", "fields": {"size": [4, 4], "offset": [0, -2], "isTrigger": true}},
                    {"type": "FallingStonesObst", "fields": {"_fallingPartRB": "T/Stones/Stone:Rigidbody2D",
                        "_fallingCollider": "T/Stones/Stone:BoxCollider2D", "_fallingPartSR": "T/Stones/Stone:SpriteRenderer"}}],
     "children": [{"name": "Stone",
                   "components": [{"type": "Rigidbody2D", "fields": {"bodyType": "Static"}},
                                  {"type": "BoxCollider2D", "enabled": false, "fields": {"size": [0.4, 0.4]}},
                                  {"type": "SpriteRenderer"}]}]},
    {"name": "Geyser", "transform": {"position": [40, 0, 0]},
     "components": [{"type": "GeyserObst", "fields": {"_pillarHolder": "T/Geyser/Pillar", "_pillarSprite": "T/Geyser/Pillar:SpriteRenderer",
         "_collider": "T/Geyser/Jet:BoxCollider2D", "_effector": "T/Geyser/Jet:AreaEffector2D", "_trigger": "T/Geyser/Jet:BoxCollider2D",
         "_overshootPower": 12, "_timerSleep": 2, "_timerPrepare": 1, "_timerOvershoot": 0.5, "_timerActive": 1.5}}],
     "children": [{"name": "Pillar", "components": [{"type": "SpriteRenderer"}]},
                  {"name": "Jet", "transform": {"position": [0, 2, 0]},
                   "components": [{"type": "BoxCollider2D", "fields": {"size": [1.5, 4], "isTrigger": true}},
                                  {"type": "AreaEffector2D", "fields": {"forceAngle": 90, "forceMagnitude": 5}}]}]},
    POOL_Water, POOL_Acid
  ]})";

// A pool 6 wide on the ground, its surface 0.9 up.
std::string Pool(const char* name, float x, const char* extra) {
    const std::string path = std::string("T/") + name;
    return std::string(R"({"name": ")") + name + R"(", "layer": 4, "transform": {"position": [)" + std::to_string(x) +
           R"(, 0, 0]}, "components": [
        {"type": "BoxCollider2D", "fields": {"isTrigger": true, "usedByEffector": true}},
        {"type": "BuoyancyEffector2D", "fields": {"density": 1.1, "flowAngle": 270}},
        {"type": "MeshRenderer"},
        {"type": "FluidObject", "fields": {"_collider": ")" + path + R"(:BoxCollider2D", "_mr": ")" + path +
           R"(:MeshRenderer", "_buoyancyEffector": ")" + path + R"(:BuoyancyEffector2D", "_width": 6, "_height": 0.6, )" +
           extra + "}}]}";
}

// The middle segment's look is a child of its own (the others draw on their own object).
std::string Segment(int i) {
    const std::string name = "Seg" + std::to_string(i), path = "T/Bridge/" + name;
    const bool look = i == 1;
    return R"({"name": ")" + name + R"(", "transform": {"position": [)" + std::to_string(20 + i) + R"(, 3, 0]},
      "components": [{"type": "Rigidbody2D"}, {"type": "BoxCollider2D", "fields": {"size": [0.95, 0.3]}},
                     )" + (look ? "" : R"({"type": "SpriteRenderer"},)") + R"(
                     {"type": "FallingBridgePartObst", "fields": {"_rb": ")" + path + R"(:Rigidbody2D",
                        "_collider": ")" + path + R"(:BoxCollider2D", "_sr": ")" + path + (look ? "/Look" : "") +
           R"(:SpriteRenderer", "_shakeTime": 0.6}}])" +
           (look ? R"(, "children": [{"name": "Look", "components": [{"type": "SpriteRenderer"}]}])" : "") + "}";
}

std::string FixtureText() {
    std::string s = kFixture;
    for (int i = 0; i < 3; ++i) {
        const std::string key = "SEGMENT" + std::to_string(i);
        s.replace(s.find(key), key.size(), Segment(i));
    }
    const std::pair<const char*, std::string> pools[] = {
        {"POOL_Water", Pool("Water", 48, R"("_enableGoUnder": true, "_goUnderMax": 0.5)")},
        {"POOL_Acid", Pool("Acid", 58, R"("_enableDamage": true, "_isAcid": true, "_damageTimeout": 0.5)")}};
    for (const auto& [key, text] : pools) s.replace(s.find(key), std::strlen(key), text);
    return s;
}

class HazardTrack : public ::testing::Test {
protected:
    void SetUp() override {
        track = track_test::SpawnFixtureTrack("Test/hazards", FixtureText());
        ASSERT_NE(track, nullptr);
    }
    void TearDown() override {
        engine::Loop::Reset();
        Zelv::Physics::ResetRaceServices();
    }
    template <typename T>
    T* Find(const char* path) {
        auto* t = track->SpawnedTrack()->GetTransform()->Find(path);
        return t ? t->GetGameObject()->GetComponent<T>() : nullptr;
    }
    // A rover part: a dynamic box on the rover's parts layer with its part element.
    engine::Rigidbody2D* Part(engine::Vector2 at, engine::Vector2 velocity = {}, float gravity = 1) {
        auto* go = engine::GameObject::Create("Part");
        go->SetLayer(LayerPresets::RoverPhysicParts);
        go->GetTransform()->SetPosition({at.x, at.y, 0});
        auto* rb = go->AddComponent<engine::Rigidbody2D>();
        go->AddComponent<engine::BoxCollider2D>()->SetSize({0.6f, 0.6f});
        go->AddComponent<Zelv::Physics::RoverPhysicsElement>();
        rb->SetGravityScale(gravity);
        rb->SetVelocity(velocity);
        return rb;
    }
    // A new run of the same track (the track resets its objects).
    void Restart() { track->SetTrackMode(Zelv::Physics::TrackModeValue::Level); }
    void Run(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += kStep) engine::Loop::Frame(kStep);
    }
    static engine::Collision2D Hit(engine::Vector2 relativeVelocity, engine::GameObject* from) {
        engine::Collision2D c;
        c.relativeVelocity = relativeVelocity;
        c.contacts.push_back({{10, 1}, {-1, 0}});
        c.otherCollider = from->GetComponent<engine::Collider2D>();
        return c;
    }
    TrackController* track = nullptr;
};

TEST_F(HazardTrack, IceWallLosesHealthInProportionToImpactSpeedAndBreaksOnce) {
    auto* wall = Find<RoverTrackObstacle>("Wall");
    ASSERT_NE(wall, nullptr);
    auto* part = Part({0, 5}, {}, 0)->GetGameObject();
    auto* element = part->GetComponent<Zelv::Physics::RoverPhysicsElement>();
    const struct {
        const char* name;
        float obstacleDamage;
        std::vector<float> speeds;
        float health;
        bool broken;
    } cases[] = {
        {"a part's own damage lets a slow touch pass", element->ObstacleDamage(), {0.3f}, 3 - 0.3f * 10 * element->ObstacleDamage(), false},
        {"full damage, slow hit", 1, {0.05f}, 2.5f, false},
        {"full damage, two hits", 1, {0.15f, 0.15f}, 0, true},
        {"a hard hit of a part", element->ObstacleDamage(), {4}, 3 - 40 * element->ObstacleDamage(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wall->SetDefaultState();
        element->SetObstacleDamage(c.obstacleDamage);
        for (float v : c.speeds) wall->OnCollisionEnter2D(Hit({v, 0}, part));
        EXPECT_NEAR(wall->Health, c.health, 1e-4f);
        EXPECT_EQ(wall->IsBroken(), c.broken);
        EXPECT_EQ(wall->IsActive(), !c.broken);
        EXPECT_EQ(wall->_collider.Get()->Enabled(), !c.broken);
    }
    // A body without a part element does no harm.
    wall->SetDefaultState();
    auto* stray = engine::GameObject::Create("Stray");
    stray->AddComponent<engine::BoxCollider2D>();
    wall->OnCollisionEnter2D(Hit({50, 0}, stray));
    EXPECT_FLOAT_EQ(wall->Health, 3);
}

TEST_F(HazardTrack, ChainSawBreaksTheWallOnItsSixthStepAndTheResetRestoresIt) {
    auto* wall = Find<RoverTrackObstacle>("Wall");
    // The saw finds the wall through the obstacle interface on the collider's object.
    auto* obstacle = wall->GetGameObject()->GetComponent<Zelv::Physics::IRoverTrackObstacle>();
    ASSERT_EQ(obstacle, static_cast<Zelv::Physics::IRoverTrackObstacle*>(wall));
    int steps = 0;
    while (!wall->IsBroken() && steps < 10) {
        obstacle->Damage(0.05f);
        ++steps;
    }
    EXPECT_EQ(steps, 6);
    Run(0.5);
    EXPECT_EQ(wall->_spriteRenderer.Get()->color.a, 0);
    EXPECT_FLOAT_EQ(wall->_spriteRenderer.Get()->GetMaterial().GetFloat("_Fill"), 1);
    Restart();
    EXPECT_FALSE(wall->IsBroken());
    EXPECT_TRUE(wall->IsActive());
    EXPECT_FLOAT_EQ(wall->Health, 3);
    EXPECT_TRUE(wall->_collider.Get()->Enabled());
    EXPECT_EQ(wall->_spriteRenderer.Get()->color.a, 255);
}

TEST_F(HazardTrack, PartsDrivenIntoTheWallBreakItOnlyWhenFast) {
    auto* wall = Find<RoverTrackObstacle>("Wall");
    // A crawl stops at the wall.
    auto* slow = Part({9.2f, 1.5f}, {0.3f, 0}, 0);
    Run(2);
    EXPECT_FALSE(wall->IsBroken());
    EXPECT_LT(slow->Position().x, 10);
    slow->GetGameObject()->SetActive(false);
    // A hard hit breaks it (the hit itself still bounces); then nothing stands in the way.
    auto* fast = Part({5, 1.5f}, {12, 0}, 0);
    Run(1);
    EXPECT_TRUE(wall->IsBroken());
    fast->SetVelocity({4, 0});
    Run(2);
    EXPECT_GT(fast->Position().x, 10.5f);
}

TEST_F(HazardTrack, BridgeSegmentFallsAfterTheRoverCrossesAndStandsAgainAfterARestart) {
    auto* bridge = Find<FallingBridgeObst>("Bridge");
    auto* seg = Find<FallingBridgePartObst>("Bridge/Seg1");
    ASSERT_NE(bridge, nullptr);
    ASSERT_EQ(bridge->_partsList.size(), 3u);
    EXPECT_EQ(seg->_rb.Get()->BodyType(), engine::RigidbodyType2D::Static);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        auto* rover = Part({21, 3.5f});
        Run(0.2);
        EXPECT_TRUE(seg->_isStarted);
        EXPECT_FALSE(seg->_isFalling);
        EXPECT_TRUE(bridge->_isDemolitionClipPlayed);
        // Its look shakes; the body under the rover stays put until it falls.
        EXPECT_NEAR(seg->GetTransform()->Position().x, 21, 1e-4f);
        EXPECT_NEAR(seg->GetTransform()->Position().y, 3, 1e-4f);
        const engine::Vector3 look = seg->_sr.Get()->GetTransform()->LocalPosition();
        EXPECT_GT(std::fabs(look.x) + std::fabs(look.y), 1e-4f);
        rover->GetGameObject()->SetActive(false);
        Run(0.6);
        EXPECT_TRUE(seg->_isFalling);
        Run(1.5);
        // It met the ground and shattered.
        EXPECT_FALSE(seg->_collider.Get()->Enabled());
        EXPECT_FALSE(seg->_sr.Get()->Enabled());
        Restart();
        EXPECT_FALSE(seg->_isStarted);
        EXPECT_FALSE(bridge->_isDemolitionClipPlayed);
        EXPECT_EQ(seg->_rb.Get()->BodyType(), engine::RigidbodyType2D::Static);
        EXPECT_TRUE(seg->_collider.Get()->Enabled());
        const engine::Vector3 p = seg->GetTransform()->Position();
        EXPECT_NEAR(p.x, 21, 1e-4f);
        EXPECT_NEAR(p.y, 3, 1e-4f);
        EXPECT_EQ(seg->_sr.Get()->GetTransform()->LocalPosition().x, 0.f);
        EXPECT_EQ(seg->_sr.Get()->GetTransform()->LocalPosition().y, 0.f);
        Run(0.1);
    }
}

TEST_F(HazardTrack, StonesFallOnlyWhileTheRoverIsInTheZoneAndTheZoneReArms) {
    auto* stones = Find<FallingStonesObst>("Stones");
    ASSERT_NE(stones, nullptr);
    auto* rover = Part({30, 0.4f});
    Run(0.1);
    EXPECT_EQ(stones->CyclesStarted(), 1);
    Run(2.9);
    // The stone dropped at 1.8 s and shattered on the rover.
    EXPECT_FALSE(stones->_fallingCollider.Get()->Enabled());
    Run(2.5);
    EXPECT_EQ(stones->CyclesStarted(), 2);
    // Out of the zone: the running cycle ends, no new one starts.
    rover->SetPosition({40, 0.4f});
    Run(12);
    EXPECT_EQ(stones->CyclesStarted(), 2);
    EXPECT_EQ(stones->_rpeCount, 0);
    // A reset while the rover stands inside keeps it counted and the ceiling going; it leaves and
    // comes back: the count never goes below zero and the zone arms again.
    rover->SetPosition({30, 0.4f});
    Run(0.1);
    EXPECT_EQ(stones->CyclesStarted(), 3);
    Restart();
    EXPECT_EQ(stones->_rpeCount, 1);
    EXPECT_EQ(stones->CyclesStarted(), 4);
    rover->SetPosition({40, 0.4f});
    Run(0.2);
    EXPECT_EQ(stones->_rpeCount, 0);
    EXPECT_FALSE(stones->_isLoopActive);
    rover->SetPosition({30, 0.4f});
    Run(0.1);
    EXPECT_EQ(stones->CyclesStarted(), 5);
    EXPECT_TRUE(stones->_isLoopActive);
}

TEST_F(HazardTrack, GeyserThrowsTheRoverAtItsEruptionAndRestartsWithTheTrack) {
    auto* geyser = Find<GeyserObst>("Geyser");
    ASSERT_NE(geyser, nullptr);
    using GS = GeyserObst::GeyserStates;
    auto* rover = Part({40, 0.3f});
    auto highest = [&](double seconds) {
        float top = rover->Position().y;
        for (double t = 0; t < seconds - 1e-9; t += kStep) {
            engine::Loop::Frame(kStep);
            top = std::max(top, rover->Position().y);
        }
        return top;
    };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(geyser->_state, GS::Sleep);
        EXPECT_LT(highest(2.9), 0.5f);  // sleeping and bubbling: nothing lifts it
        EXPECT_GT(highest(1.5), 3.f);   // the eruption kicks it up
        EXPECT_EQ(geyser->_pillarSprite.Get()->color.a, 255);
        Run(2);
        // Half way through the next cycle the track restarts: the geyser starts over asleep.
        Restart();
        rover->SetPosition({40, 0.3f});
        rover->SetVelocity({});
    }
}

TEST_F(HazardTrack, IceBlockDrawsItsViewOnlyWhenItsFramingChanges) {
    auto* go = engine::GameObject::Create("IceBlock");
    go->GetTransform()->SetPosition({12, 1, 0});
    auto* sr = go->AddComponent<engine::render::SpriteRenderer>();
    auto* camGo = engine::GameObject::Create("IceCamera", go);
    auto* camera = camGo->AddComponent<engine::render::Camera>();
    auto* block = go->AddComponent<IceBlockObstacle>();
    block->_sr = sr;
    block->_camera = camera;
    Run(0.2);
    EXPECT_EQ(block->Renders(), 1);
    EXPECT_FALSE(camera->Enabled());
    EXPECT_NE(sr->GetMaterial().GetTexture("_CameraTex"), nullptr);
    go->GetTransform()->SetPosition({13, 1, 0});
    Run(0.2);
    EXPECT_EQ(block->Renders(), 2);
    EXPECT_NEAR(camera->GetTransform()->Position().x, 13, 1e-4f);
}

TEST_F(HazardTrack, BushHandleSpringsBackAndSnapsHomeFromFarAway) {
    auto* go = engine::GameObject::Create("Bush");
    go->GetTransform()->SetPosition({5, 2, 0});
    auto* rb = go->AddComponent<engine::Rigidbody2D>();
    rb->SetBodyType(engine::RigidbodyType2D::Kinematic);
    auto* bush = go->AddComponent<BushesBoneController>();
    bush->_rb = rb;
    Run(0.04);
    const struct {
        float away;
        float after;  // distance from the start one step later
    } cases[] = {{2.5f, 0}, {1, 0.98f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.away);
        rb->SetPosition({5 + c.away, 2});
        engine::Loop::Frame(kStep);
        EXPECT_NEAR(rb->Position().x - 5, c.after, 1e-3f);
        rb->SetPosition({5, 2});
        engine::Loop::Frame(kStep);
    }
}

TEST_F(HazardTrack, TwoRunsOfTheSameInputOverTheHazardsEndBitForBitEqual) {
    // A part driven along the whole track, through the wall, over the bridge, under the stones,
    // across the geyser and through both pools; each run in a process of its own, as a new race is.
    auto driveOnce = [&] {
        auto* rover = Part({0, 0.3f});
        for (int i = 0; i < 1500; ++i) {
            if (rover->Velocity().x < 5) rover->AddForce({3, 0});
            engine::Loop::Frame(kStep);
        }
        std::vector<float> out{rover->Position().x, rover->Position().y, rover->Velocity().x, rover->Velocity().y};
        for (auto* rb : track->SpawnedTrack()->GetComponentsInChildren<engine::Rigidbody2D>(true)) {
            out.push_back(rb->Position().x);
            out.push_back(rb->Position().y);
        }
        return out;
    };
    // The run in a child process; its figures come back through a pipe.
    auto drive = [&] {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const auto out = driveOnce();
            const size_t n = out.size();
            [[maybe_unused]] auto w1 = ::write(fds[1], &n, sizeof n);
            [[maybe_unused]] auto w2 = ::write(fds[1], out.data(), n * sizeof(float));
            ::_exit(0);
        }
        ::close(fds[1]);
        size_t n = 0;
        std::vector<float> out;
        if (::read(fds[0], &n, sizeof n) == sizeof n && n < 4096) {
            out.resize(n);
            size_t got = 0;
            while (got < n * sizeof(float)) {
                const auto r = ::read(fds[0], reinterpret_cast<char*>(out.data()) + got, n * sizeof(float) - got);
                if (r <= 0) break;
                got += size_t(r);
            }
        }
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return out;
    };
    const auto first = drive();
    const auto second = drive();
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
    EXPECT_GT(first[0], 42.f);  // it got past every hazard
    EXPECT_GT(first[0], 64.f);  // the pools too
    EXPECT_LT(first[0], 150.f);
}

}  // namespace
