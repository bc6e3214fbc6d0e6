// The tyres' surface effects on the shipped wheel templates: the starter's wheels on each kind of
// ground throw that ground's particles and nothing else, a skid keeps the rover's skid sound alive
// until the tyre grips again, and the rules a surface row applies to speeds and chances.
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Transform.h"
#include "engine/physics/Collider2D.h"
#include "rover/race/RaceServices.h"
#include "rover/race/RoverBuilder.h"
#include "rover/race/RoverPartWheelComponentPhysics.h"
#include "rover/race/RoverPhysicsElement.h"
#include "rover/race/WheelFX.h"
#include "tests/rover/race/physics/RaceWorld.h"
#include "tests/rover/race/physics/StarterConstruction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

namespace {

using namespace Zelv::Physics;
using engine::render::ParticleSystem;
constexpr double kStep = 0.02;

class WheelSurfaceFX : public race_test::RaceWorldSuite {
protected:
    void SetUp() override { ASSERT_TRUE(race_test::ResetRaceWorld()); }

    // The starter on flat ground of the named material; its rear wheel's effect.
    BasicWheelFX* BuildOn(const std::string& material, float friction = 0.7f) {
        auto* ground = race_test::AddFlatGrass();
        ground->GetComponent<engine::BoxCollider2D>()->SetSharedMaterial(engine::PhysicsMaterial2D::Create(material, friction));
        auto* go = engine::GameObject::Create("RoverBuilder");
        auto* builder = go->AddComponent<RoverBuilder>();
        auto* container = engine::GameObject::Create("RoverContainer", go);
        builder->_roverPhysicModelContainer = container;
        builder->BuildRealRover(race_test::Starter().records);
        container->GetTransform()->SetPosition({0, 0.02f, 0});
        BasicWheelFX* fx = nullptr;
        for (auto* e : builder->GetPhysicsElements())
            if (auto* w = e->GetComponent<BasicWheelFX>(); w && !fx) fx = w;
        return fx;
    }
    static void Run(double seconds) {
        for (double t = 0; t < seconds; t += kStep) engine::Loop::Frame(kStep);
    }
    // Spins the wheel forward at the rim speed (m/s) for a few steps.
    static void Spin(BasicWheelFX* fx, float rimSpeed, int steps) {
        auto* tyre = fx->_roverPartWheelComponentPhysics.Get();
        for (int i = 0; i < steps; ++i) {
            // deg/s = rad/s / 0.01745; RPM = deg/s / -6; forward is clockwise.
            tyre->SetRealRPM(rimSpeed / tyre->Radius() / 0.01745f / 6.f);
            engine::Loop::Frame(kStep);
        }
    }
    static std::map<std::string, int> Particles(BasicWheelFX* fx) {
        std::map<std::string, int> out;
        for (ParticleSystem* ps : fx->_particleSystemHolder->AllParticleSystems())
            out[ps->GetGameObject()->Name()] = ps->ParticleCount();
        return out;
    }
};

// Ground material -> the systems its row throws and the skid sound it keeps alive.
struct Ground {
    const char* material;
    std::set<std::string> systems;
    int sound;
};

TEST_F(WheelSurfaceFX, EachGroundThrowsItsOwnParticles) {
    const Ground grounds[] = {
        {"Mud", {"Clods"}, 500},         {"Stone", {"Dust"}, 500},         {"Grass", {"Grass", "Clods"}, 500},
        {"Sand", {"Sand", "Dust"}, 502}, {"Snow", {"Snow"}, 503},          {"Water", {"Spray"}, 501},
        {"Swamp", {"Swamp"}, 501},       {"Acid", {"Acid"}, 504},          {"Quicksand", {"Sand"}, 502},
    };
    for (const Ground& g : grounds) {
        SCOPED_TRACE(g.material);
        ASSERT_TRUE(race_test::ResetRaceWorld());
        BasicWheelFX* fx = BuildOn(g.material);
        ASSERT_NE(fx, nullptr);
        Run(0.6);  // settles on its wheels
        for (auto& [name, n] : Particles(fx)) EXPECT_EQ(n, 0) << name << " before the wheel spins";
        RaceStandIns().sounds.skids.clear();
        Spin(fx, 9, 25);
        for (auto& [name, n] : Particles(fx)) {
            if (g.systems.count(name))
                EXPECT_GT(n, 0) << name;
            else
                EXPECT_EQ(n, 0) << name;
        }
        // Spinning on the spot is a skid, reported with the ground's sound.
        const auto& skids = RaceStandIns().sounds.skids;
        ASSERT_FALSE(skids.empty());
        EXPECT_EQ(std::set<int>(skids.begin(), skids.end()), std::set<int>{g.sound});
        engine::Loop::Reset();
    }
}

TEST_F(WheelSurfaceFX, ASkidSoundsUntilTheTyreGripsAgain) {
    BasicWheelFX* fx = BuildOn("Mud", 1.0f);
    ASSERT_NE(fx, nullptr);
    Run(0.6);
    auto& skids = RaceStandIns().sounds.skids;
    skids.clear();
    Run(0.3);
    EXPECT_TRUE(skids.empty()) << "a standing wheel does not skid";
    EXPECT_TRUE(std::isfinite(fx->SkidFactor));
    Spin(fx, 12, 10);
    EXPECT_FALSE(skids.empty());
    EXPECT_GT(fx->SkidFactor, 1.f);
    // Let go: the ground brings the tyre to its rolling speed and the reports stop.
    Run(4.0);
    skids.clear();
    Run(0.5);
    EXPECT_TRUE(skids.empty()) << skids.size() << " skid reports after the grip returned";
    EXPECT_TRUE(std::isfinite(fx->SkidFactor));
}

TEST(WheelSkidFactor, IsFiniteAndZeroWhileGripping) {
    struct Case {
        float rim, centre, factor;
    } cases[] = {{0, 0, 0}, {-5, 0, 5}, {5, 0, 5}, {0.4f, 0, 0.4f},  // standing, spinning on the spot
                 {-3, 3, 0}, {3, 3, 0},                              // gripping, forward and back
                 {-6, 3, 1}, {0, 4, -1}};                            // spinning, locked
    for (const Case& c : cases) EXPECT_FLOAT_EQ(BasicWheelFX::SkidFactorOf(c.rim, c.centre), c.factor) << c.rim << " " << c.centre;
}

// One row on a bare holder: thresholds, speed bounds and the emission chance.
class SurfaceRow : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Loop::Reset();
        ResetRaceServices();
        mud = engine::PhysicsMaterial2D::Create("Mud", 0.5f);
    }
    void TearDown() override { engine::Loop::Reset(); }
    // A holder whose one row answers for "Mud": particles from rim speed 3, at most speed 8.
    void Make(float probability = 1) {
        auto* go = engine::GameObject::Create("Holder");
        go->SetActive(false);  // the table is read when it wakes
        auto* child = engine::GameObject::Create("Bits", go);
        ps = child->AddComponent<ParticleSystem>();
        ps->playOnAwake = false;
        ps->emission = false;
        ps->maxParticles = 100000;
        holder = go->AddComponent<WheelParticleSystemHolder>();
        WheelParticleFXValues row;
        row._targetMaterial = "Mud";
        row._audioClipsEnum = 502;
        row._targetVelocity = 3;
        row._targetParticleSystems.push_back({"Bits", 8, 2, probability});
        holder->WheelParticleFXValues = {row};
        go->SetActive(true);
    }
    ParticleSystem* ps = nullptr;
    WheelParticleSystemHolder* holder = nullptr;
    engine::PhysicsMaterialPtr mud;
};

TEST_F(SurfaceRow, ThresholdsSpeedsAndChances) {
    Make();
    auto& skids = RaceStandIns().sounds.skids;
    // No material or one without a row: nothing.
    holder->Emit(nullptr, 50, 50);
    holder->Emit(engine::PhysicsMaterial2D::Create("Chalk", 0.5f), 50, 50);
    EXPECT_TRUE(skids.empty());
    EXPECT_EQ(ps->ParticleCount(), 0);
    // Rim speed 2 below the row's 3: the sound is kept alive (2 > 1.6), no particles.
    holder->Emit(mud, 2, 0);
    EXPECT_EQ(skids, std::vector<int>{502});
    EXPECT_EQ(ps->ParticleCount(), 0);
    // An undefined skid factor fails its test; slow enough for no sound either.
    skids.clear();
    holder->Emit(mud, 1, std::nanf(""));
    EXPECT_TRUE(skids.empty());
    // Far above the maximum: the speed stays within 0.9..1.1 x 8, 2 particles a unit of it.
    for (int i = 0; i < 50; ++i) {
        const int before = ps->ParticleCount();
        holder->Emit(mud, -400, 0);
        const float speed = ps->startSpeed.constant;
        EXPECT_GE(speed, 0.9f * 8 - 1e-4f);
        EXPECT_LE(speed, 1.1f * 8 + 1e-4f);
        EXPECT_EQ(ps->ParticleCount() - before, int(2 * speed));
    }
}

TEST_F(SurfaceRow, ChanceZeroNeverEmits) {
    Make(0);
    for (int i = 0; i < 100; ++i) holder->Emit(mud, 6, 0);
    EXPECT_EQ(ps->ParticleCount(), 0);
}

TEST(WheelEffectCount, ReactivationNeverDrivesTheCountBelowZero) {
    engine::Loop::Reset();
    const int base = BasicWheelFX::CountWheels();
    auto* a = engine::GameObject::Create("A");
    auto* fa = a->AddComponent<BasicWheelFX>();
    auto* b = engine::GameObject::Create("B");
    auto* fb = b->AddComponent<BasicWheelFX>();
    EXPECT_EQ(BasicWheelFX::CountWheels(), base + 2);
    EXPECT_EQ(fb->CurrentWheelIndex(), fa->CurrentWheelIndex() + 1);
    for (int i = 0; i < 3; ++i) {
        a->SetActive(false);
        a->SetActive(true);
    }
    EXPECT_EQ(BasicWheelFX::CountWheels(), base + 2);
    EXPECT_EQ(fa->CurrentWheelIndex(), fb->CurrentWheelIndex() - 1);  // keeps its index
    a->SetActive(false);
    b->SetActive(false);
    engine::Destroy(a);
    engine::Destroy(b);
    engine::Loop::Frame(0);
    EXPECT_EQ(BasicWheelFX::CountWheels(), base);
    engine::Loop::Reset();
    EXPECT_GE(BasicWheelFX::CountWheels(), 0);
}

}  // namespace
