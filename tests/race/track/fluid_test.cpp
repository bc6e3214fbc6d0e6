// Pools on a small fixture track, run headless: water floats a part and lets it go without drag
// when it leaves, the surface and its sums stay sane, acid bites on a timer that restarts.
#include "race/track/Fluids.h"
#include "race/track/TrackController.h"
#include "race/track/TrackObjects.h"
#include "tests/race/track/FixtureTrack.h"

#include "core/toolkit/Presets.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Template.h"
#include "engine/kernel/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Effector2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "rover/race/PartFX.h"
#include "rover/race/RaceServices.h"
#include "rover/race/Register.h"
#include "rover/race/RoverPhysicsElement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Zelv::GameObstacles::FluidObject;
using Zelv::Physics::RoverPhysicsElement;
constexpr double kStep = 0.02;

// A pool 6 wide with its surface 1.5 above its origin at (0, 0); the second one (x = 20) is acid.
std::string Pool(const char* name, float x, const char* extra) {
    const std::string path = std::string("T/") + name;
    return std::string(R"({"name": ")") + name + R"(", "layer": 4, "transform": {"position": [)" + std::to_string(x) +
           R"(, 0, 0]}, "components": [
        {"type": "BoxCollider2D", "fields": {"isTrigger": true, "usedByEffector": true}},
        {"type": "BuoyancyEffector2D", "fields": {"density": 1.5, "flowAngle": 270}},
        {"type": "MeshRenderer"},
        {"type": "FluidObject", "fields": {"_collider": ")" + path + R"(:BoxCollider2D", "_mr": ")" + path +
           R"(:MeshRenderer", "_buoyancyEffector": ")" + path + R"(:BuoyancyEffector2D", "_width": 6, "_height": 1)" +
           extra + "}}]}";
}

std::string FixtureText() {
    return R"({"name": "T", "components": [{"type": "TrackObjectsController"}], "children": [)" +
           Pool("Water", 0, R"(, "_enableGoUnder": true, "_goUnderSpeed": 1, "_goUnderMax": 0.5)") + "," +
           Pool("Acid", 20, R"(, "_enableDamage": true, "_isAcid": true, "_damageTimeout": 0.5)") + "]}";
}

class FluidTrack : public ::testing::Test {
protected:
    void SetUp() override {
        track = track_test::SpawnFixtureTrack("Test/fluids", FixtureText());
        ASSERT_NE(track, nullptr);
        water = Find("Water");
        acid = Find("Acid");
        ASSERT_TRUE(water && acid);
        engine::Loop::Frame(kStep);
    }
    void TearDown() override {
        engine::Time::timeScale = 1;
        engine::Loop::Reset();
        Zelv::Physics::ResetRaceServices();
    }
    FluidObject* Find(const char* name) {
        auto* t = track->SpawnedTrack()->GetTransform()->Find(name);
        return t ? t->GetGameObject()->GetComponent<FluidObject>() : nullptr;
    }
    RoverPhysicsElement* Part(engine::Vector2 at, float gravity = 1, engine::Vector2 size = {0.6f, 0.6f}) {
        auto* go = engine::GameObject::Create("Part");
        go->SetLayer(Zelv::Presets::LayerPresets::RoverPhysicParts);
        go->GetTransform()->SetPosition({at.x, at.y, 0});
        go->AddComponent<engine::Rigidbody2D>()->SetGravityScale(gravity);
        go->AddComponent<engine::BoxCollider2D>()->SetSize(size);
        return go->AddComponent<RoverPhysicsElement>();
    }
    static engine::Rigidbody2D* Body(RoverPhysicsElement* p) { return p->PartEngineBody(); }
    void Run(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += kStep) engine::Loop::Frame(kStep);
    }
    float Flow(FluidObject* f) { return f->_buoyancyEffector.Get()->FlowMagnitude(); }
    // The pool drawn by a camera that sees it.
    static void Draw(FluidObject* f) {
        auto* mr = f->_mr.Get();
        engine::render::CameraView view;
        const auto p = f->GetTransform()->Position();
        view.center = {p.x, p.y};
        engine::render::DrawList list;
        mr->Emit(view, mr->MakeKey(), list);
    }
    static std::vector<float> Heights(FluidObject* f) {
        std::vector<float> h;
        for (int id : f->_topVertIDS) h.push_back(f->_newVerts[size_t(id)].y);
        return h;
    }

    Zelv::Track::TrackController* track = nullptr;
    FluidObject* water = nullptr;
    FluidObject* acid = nullptr;
};

TEST(FluidSurface, ColumnsRoundHalvesToEven) {
    const struct {
        float width, resolution;
        int columns;
    } cases[] = {{4.25f, 2, 8}, {4.75f, 2, 10}, {4, 2, 8}, {3, 1.5f, 4}};
    for (const auto& c : cases) EXPECT_EQ(FluidObject::Columns(c.width, c.resolution), c.columns) << c.width;
}

TEST_F(FluidTrack, WaterFloatsAPartThatSinksSlowerThanInAirAndLeavesWithoutDrag) {
    auto* part = Part({3, 1.2f});
    auto* air = Part({-10, 1.2f});
    Run(0.5);
    // In the water it is held up; in the air it falls on.
    EXPECT_GT(Body(part)->Velocity().y, Body(air)->Velocity().y + 3);
    Run(4);
    const float y = Body(part)->Position().y;
    EXPECT_GT(y, 0.2f);
    EXPECT_LT(y, 2.5f);
    EXPECT_TRUE(water->_isSmthInside);
    EXPECT_GT(Flow(water), 0);
    EXPECT_TRUE(std::isfinite(Flow(water)));
    EXPECT_EQ(water->_mr.Get()->mesh->indices.size(), 12u * 12u);
    // Out of the pool: no flow left and no more queries.
    Body(part)->SetPosition({10, 3});
    Run(0.1);
    EXPECT_FALSE(water->_isSmthInside);
    EXPECT_EQ(water->_objectsInsideCount, 0);
    EXPECT_EQ(Flow(water), 0);
}

TEST_F(FluidTrack, FlowStaysFiniteAtRestAndWithNothingOfMassInside) {
    // A part floating still (no horizontal speed) is dragged at the maximum at once.
    auto* part = Part({3, 1}, 0);
    Run(0.1);
    EXPECT_EQ(Flow(water), water->_goUnderMax);
    // A collider without a body in the pool adds no mass; the flow stays a number.
    Body(part)->SetPosition({10, 3});
    Run(0.1);
    auto* post = engine::GameObject::Create("Post");
    post->GetTransform()->SetPosition({2, 1, 0});
    post->AddComponent<engine::BoxCollider2D>();
    water->OnTriggerEnter2D(post->GetComponent<engine::Collider2D>());
    Run(0.1);
    EXPECT_TRUE(std::isfinite(Flow(water)));
}

TEST_F(FluidTrack, MoreThanSixtyCollidersAreAllSeen) {
    for (int i = 0; i < 70; ++i) Part({0.3f + 0.08f * float(i), 1}, 0, {0.05f, 0.05f});
    Run(0.1);
    water->UpdateOverlapedPartColliders();
    EXPECT_EQ(water->_objectsInsideCount, 70);
}

TEST_F(FluidTrack, AcidBitesOnATimerThatRestartsOnReEntry) {
    acid->_buoyancyEffector.Get()->SetDensity(0);  // a pool that holds the part where it is
    auto* part = Part({23, 1}, 0);
    int hits = 0;
    // The bare part has no health to lose; it is kept in play to count every bite.
    part->PartWasAcidHitted.Add([&](RoverPhysicsElement* p, float) {
        ++hits;
        p->ElementState = RoverPhysicsElement::ElementStates::Enabled;
    });
    Run(1.2);
    EXPECT_EQ(hits, 2);  // one bite every half second
    // Out part way through an interval, back in: a full interval passes before the next bite.
    Run(0.3);
    Body(part)->SetPosition({30, 1});
    Run(0.2);
    const int before = hits;
    Body(part)->SetPosition({23, 1});
    Run(0.4);
    EXPECT_EQ(hits, before);
    Run(0.3);
    EXPECT_EQ(hits, before + 1);
}

// A part dropping into acid is corroded at once by its speed of entry; a dip in water is not.
TEST_F(FluidTrack, APartFallingIntoAcidIsCorrodedByItsSpeedOfEntry) {
    float power[2] = {0, 0};
    const float xs[2] = {23, 3};
    for (int i = 0; i < 2; ++i) {
        auto* part = Part({xs[i], 4});
        auto* look = engine::GameObject::Create("Look", part->GetGameObject())->AddComponent<engine::render::SpriteRenderer>();
        look->SetSharedMaterial(engine::render::Materials::Get("part_overlay"));
        auto* dirt = part->GetGameObject()->AddComponent<Zelv::Physics::RoverPartDirtFX>();
        dirt->_mainSprite = look;
        Run(1);
        power[i] = look->GetMaterial().GetFloat("_AcidPower");
    }
    EXPECT_GT(power[0], 0.1f);
    EXPECT_EQ(power[1], 0);
}

TEST_F(FluidTrack, TheSurfaceStandsStillWhileTheGameIsPaused) {
    auto heights = [&] {
        Draw(water);
        return Heights(water);
    };
    Run(0.5);
    engine::Time::timeScale = 0;
    const auto paused = heights();
    Run(0.5);
    EXPECT_EQ(heights(), paused);
    engine::Time::timeScale = 1;
    Run(0.5);
    EXPECT_NE(heights(), paused);
}

// The surface is worked out when the pool is drawn: unseen it stays as it was, drawn twice in a
// frame it moves once, and the mesh drawn is the surface worked out.
TEST_F(FluidTrack, TheSurfaceMovesOnlyWhenDrawnAndOnceAFrame) {
    const auto unseen = Heights(water);
    Run(0.5);
    EXPECT_EQ(Heights(water), unseen);
    Draw(water);
    const auto drawn = Heights(water);
    EXPECT_NE(drawn, unseen);
    Draw(water);
    EXPECT_EQ(Heights(water), drawn);
    const auto& mesh = water->_mr.Get()->mesh->vertices;
    for (size_t i = 0; i < water->_topVertIDS.size(); ++i) EXPECT_EQ(mesh[size_t(water->_topVertIDS[i])].y, drawn[i]);
    for (float y : drawn) EXPECT_NEAR(y, 1.5f, 0.2f);  // about the surface level of a pool 1 high
    Run(kStep);
    Draw(water);
    EXPECT_NE(Heights(water), drawn);
}

}  // namespace
