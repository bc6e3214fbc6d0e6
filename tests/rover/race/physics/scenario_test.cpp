// The starter rover built from its hand-over records and raced headless on a flat test terrain.
#include "core/toolkit/Presets.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/catalogue/RoverPartsManager.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Joint2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/ParticleSystem.h"
#include "engine/services/Preferences.h"
#include "rover/construction/RoverModelElement.h"
#include "rover/construction/TrackPoints.h"
#include "rover/race/BatteryGauges.h"
#include "rover/race/InputController.h"
#include "rover/race/RaceServices.h"
#include "rover/race/Register.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverBuilder.h"
#include "rover/race/PilotController.h"
#include "rover/race/Propeller.h"
#include "rover/race/GyroParts.h"
#include "rover/race/Turbines.h"
#include "rover/race/UtilityParts.h"
#include "rover/race/WheelVariants.h"
#include "rover/race/RoverPartWheelSpecialPhysics.h"
#include "rover/race/RoverPhysicsElement.h"
#include "rover/race/physics/PhysicsBindings.h"
#include "tests/rover/race/physics/RaceWorld.h"
#include "tests/rover/race/physics/StarterConstruction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Zelv::Physics;
using Record = RoverBuilder::Record;
using Zelv::Data::RoverPartProperties;
using ES = RoverPhysicsElement::ElementStates;
constexpr double kStep = 0.02;

using race_test::Construction;
using race_test::Starter;

class RaceScenario : public race_test::RaceWorldSuite {
protected:
    void SetUp() override { ResetWorld(); }

    // A new world with flat grass, its top at y = -1.5 (where the starter's wheels touch).
    void ResetWorld() {
        ASSERT_TRUE(race_test::ResetRaceWorld());
        race_test::AddFlatGrass();
    }

    RoverBlackBox* Build(const Construction& c, engine::Vector3 at = {0, 0.02f, 0}, float rotation = 0) {
        auto* go = engine::GameObject::Create("RoverBuilder");
        builder = go->AddComponent<RoverBuilder>();
        auto* container = engine::GameObject::Create("RoverContainer", go);
        builder->_roverPhysicModelContainer = container;
        builder->BuildRealRover(c.records);
        // Where the race puts it (the spawn point), the whole rover moving with its container.
        container->GetTransform()->SetPosition(at);
        container->GetTransform()->SetRotation(engine::Quaternion::Euler(0, 0, rotation));
        return builder->Hub();
    }

    void Run(double seconds, bool gas = false) {
        RaceStandIns().pedals.gas = gas;
        const int steps = static_cast<int>(seconds / kStep + 0.5);
        for (int i = 0; i < steps; ++i) engine::Loop::Frame(kStep);
    }

    RoverPhysicsElement* Part(const std::string& name) const {
        for (auto* e : builder->GetPhysicsElements())
            if (e->Name() == name) return e;
        return nullptr;
    }

    // Every body of the rover: position and angle, in build order.
    std::vector<float> Poses() const {
        std::vector<float> out;
        for (auto* e : builder->GetPhysicsElements())
            for (auto* rb : e->GetGameObject()->GetComponentsInChildren<engine::Rigidbody2D>(true)) {
                out.push_back(rb->Position().x);
                out.push_back(rb->Position().y);
                out.push_back(rb->Rotation());
            }
        return out;
    }

    std::vector<float> ScriptedRun() {
        Build(Starter());
        Run(0.5);
        RaceStandIns().states.state = GameModeState::GAME_RUNING;
        Run(3, true);
        Run(1, false);
        return Poses();
    }

    RoverBuilder* builder = nullptr;
};

TEST_F(RaceScenario, StarterRoverDrivesForwardOnGasAndSpendsEnergy) {
    RoverBlackBox* hub = Build(Starter());
    ASSERT_NE(hub, nullptr);
    ASSERT_EQ(builder->GetPhysicsElements().size(), 6u);
    EXPECT_EQ(hub->GetRoverPhysicsModel().size(), 6u);  // every part is linked to the cockpit
    EXPECT_FLOAT_EQ(hub->MaxEnergy.Value(), 60.f);
    Run(0.5);  // settles on its wheels
    const float startX = hub->CockpitPosition.Value().x;
    RaceStandIns().states.state = GameModeState::GAME_RUNING;
    Run(5, true);
    const float x = hub->CockpitPosition.Value().x;
    EXPECT_GT(x - startX, 5.f);
    EXPECT_LT(hub->RealEnergy.Value(), 60.f);
    EXPECT_NEAR(hub->RealEnergy.Value(), 60.f - 2 * 0.6f * 5, 1.5f);  // two wheels, up to full pedal
    EXPECT_GT(hub->RealSpeedGlobal.Value(), 5.f);
    EXPECT_NEAR(hub->RealMileage.Value(), x, 1e-3);
    EXPECT_GT(hub->RealRPM.Value(), 0.f);
    EXPECT_TRUE(RaceStandIns().states.fails.empty());
    for (auto* e : builder->GetPhysicsElements()) EXPECT_EQ(e->ElementState, ES::Enabled) << e->Name();
    std::printf("[ scenario ] 5 s of gas: %.2f m, %.1f km/h, energy %.2f of %.0f, mileage %.2f m\n", x - startX,
                hub->RealSpeedGlobal.Value(), hub->RealEnergy.Value(), hub->MaxEnergy.Value(), hub->RealMileage.Value());
}

// ---- suspension -----------------------------------------------------------------------------------

class SuspensionScenario : public RaceScenario {
protected:
    static constexpr const char* kWheels[] = {"part_terra_wheel_basic_0", "part_terra_wheel_basic_1"};
    RoverPartWheelSpecialPhysics* Wheel(const char* name) const {
        RoverPhysicsElement* e = Part(name);
        return e ? e->GetGameObject()->GetComponent<RoverPartWheelSpecialPhysics>() : nullptr;
    }
};

TEST_F(SuspensionScenario, ARestingWheelsSpringIsCompressedWithinItsTravelAndDrivesWithoutDamage) {
    Build(Starter());
    Run(1.5);
    for (const char* name : kWheels) {
        SCOPED_TRACE(name);
        RoverPartWheelSpecialPhysics* wheel = Wheel(name);
        ASSERT_TRUE(wheel && wheel->_spring && wheel->_spring->WheelJoint);
        const float ratio = wheel->GetSpringRatio();
        EXPECT_GT(ratio, 50.f);  // the rover's weight compresses it past its built place
        EXPECT_LT(ratio, 99.f);  // and leaves it off the stop
        const float travel = wheel->_spring->WheelJoint->Translation();
        EXPECT_LT(travel, 0.f);
        EXPECT_GE(travel, wheel->_spring->LowerTranslation - 0.01f);
        // Under load the spring is stiffer than at its built place.
        auto* joint = Part(name)->GetGameObject()->GetComponent<engine::WheelJoint2D>();
        EXPECT_NEAR(joint->Suspension().frequency, wheel->_spring->SpringForceCurve->Evaluate(ratio), 0.2f);
        EXPECT_GT(joint->Suspension().frequency, wheel->_spring->SpringForceCurve->Evaluate(50));
        std::printf("[ scenario ] %s at rest: compression %.1f, travel %.3f, %.2f Hz\n", name, ratio, travel, joint->Suspension().frequency);
    }
    RaceStandIns().states.state = GameModeState::GAME_RUNING;
    Run(3, true);
    for (const char* name : kWheels) EXPECT_EQ(Part(name)->Health().Value(), Part(name)->MaxHealth()) << name;
}

TEST_F(SuspensionScenario, AHardLandingWithSpinningWheelsBottomsOutAndDamagesThem) {
    // Onto ice, which leaves the wheels their spin: a garage-sized wheel at top speed turns slower
    // than a landing rover falls, so on grip it would roll at once.
    engine::GameObject::Find("Ground")->GetComponent<engine::BoxCollider2D>()->SetSharedMaterial(engine::PhysicsMaterial2D::Create("Ice", 0));
    Build(Starter(), {0, 6, 0});
    RaceStandIns().states.state = GameModeState::GAME_RUNING;
    RaceStandIns().pedals.gas = true;  // the wheels spin up in the air
    float deepest = 0;
    for (int i = 0; i < 100; ++i) {
        engine::Loop::Frame(kStep);
        for (const char* name : kWheels) deepest = std::max(deepest, Wheel(name)->GetSpringRatio());
    }
    EXPECT_GE(deepest, 99.f);
    // Once landed, the travel is back within its stops.
    for (const char* name : kWheels) EXPECT_GE(Wheel(name)->_spring->WheelJoint->Translation(), Wheel(name)->_spring->LowerTranslation - 0.01f) << name;
    int damaged = 0;
    for (const char* name : kWheels) damaged += Part(name)->Health().Value() < Part(name)->MaxHealth();
    EXPECT_GT(damaged, 0);
    std::printf("[ scenario ] landing from 6 m: deepest compression %.1f, wheel health %d and %d of %d\n", deepest,
                int(Part(kWheels[0])->Health().Value()), int(Part(kWheels[1])->Health().Value()), int(Part(kWheels[0])->MaxHealth()));
}

TEST_F(RaceScenario, AMirroredPartRacesWithItsCollidersAndJointsMirrored) {
    // The muscle arm's frame reaches one way from the part's origin and its hinged arm the other.
    struct Shape {
        float x, y, w, h;  // a collider's centre about the part's origin, and its size
    };
    auto build = [&](bool flip) {
        ResetWorld();
        Construction c = Starter();
        c.Add("part_cave_muscle_arm", "part_cave_muscle_arm_0", -2, 2).Flip = flip;  // over the battery
        c.Link("part_terra_cockpit_starter_0", "part_cave_muscle_arm_0", -1, 2);
        Build(c, {0, 20, 0});
        engine::Loop::Frame(kStep);
        RoverPhysicsElement* e = Part("part_cave_muscle_arm_0");
        std::vector<Shape> shapes;
        if (!e) return shapes;
        EXPECT_EQ(e->NearElements.size(), 1u);  // welded to the cockpit
        const engine::Vector3 o = e->GetTransform()->Position();
        for (auto* col : e->GetGameObject()->GetComponentsInChildren<engine::Collider2D>(false)) {
            const engine::Bounds2D b = col->Bounds();
            shapes.push_back({b.center.x - o.x, b.center.y - o.y, b.Size().x, b.Size().y});
        }
        return shapes;
    };
    const std::vector<Shape> plain = build(false), mirrored = build(true);
    ASSERT_GE(plain.size(), 2u);
    ASSERT_EQ(mirrored.size(), plain.size());
    bool offCentre = false;
    for (size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE(i);
        offCentre = offCentre || std::fabs(plain[i].x) > 0.2f;
        EXPECT_NEAR(mirrored[i].x, -plain[i].x, 0.02f);
        EXPECT_NEAR(mirrored[i].y, plain[i].y, 0.02f);
        EXPECT_NEAR(mirrored[i].w, plain[i].w, 0.02f);
        EXPECT_NEAR(mirrored[i].h, plain[i].h, 0.02f);
    }
    EXPECT_TRUE(offCentre);
}

TEST_F(RaceScenario, RoverDroppedOnItsRoofFailsWithPilotDown) {
    Build(Starter(), {0, 2.5f, 0}, 180);
    RaceStandIns().states.state = GameModeState::GAME_RUNING;
    Run(2);
    ASSERT_FALSE(RaceStandIns().states.fails.empty());
    EXPECT_EQ(RaceStandIns().states.fails.front(), RaceEndReason::PilotDown);
}

TEST_F(RaceScenario, CuttingOffThePackageFailsWithMissingCargoOrPackage) {
    Construction c = Starter();
    c.Add("pp_terra_crate", "pp_terra_crate_0", -0.5f, 2);
    c.Link("part_terra_battery_small_0", "pp_terra_crate_0", -0.5f, 1.5f);
    RoverBlackBox* hub = Build(c);
    Run(0.5);
    ASSERT_TRUE(hub->CheckRaceAvalibleByCurrentUserActivity(Zelv::GameModes::UserActivityGameState::Campaign));
    RoverPhysicsElement* crate = Part("pp_terra_crate_0");
    ASSERT_NE(crate, nullptr);
    for (auto& near : crate->NearElements) near.joint->SetBreakForce(0);
    for (auto& near : Part("part_terra_battery_small_0")->NearElements)
        if (near.element.Get() == crate) near.joint->SetBreakForce(0);
    Run(0.1);
    EXPECT_EQ(crate->ElementState, ES::Disabled);
    EXPECT_EQ(RaceStandIns().states.fails, std::vector<RaceEndReason>{RaceEndReason::MissingCargoOrPackage});
    EXPECT_FALSE(hub->CheckRaceAvalibleByCurrentUserActivity(Zelv::GameModes::UserActivityGameState::Campaign));
    Run(1);
    EXPECT_LT(crate->GetTransform()->Position().y, 1.6f);  // it fell off and lies in the world
}

TEST_F(RaceScenario, CrashAtSpeedBreaksJointsAndTheLostPartsStayInTheWorld) {
    auto* wall = engine::GameObject::Create("Wall");
    wall->SetLayer(Zelv::Presets::LayerPresets::TerrainGrass);
    wall->GetTransform()->SetPosition({12, 1, 0});
    wall->AddComponent<engine::BoxCollider2D>()->SetSize({1, 4});
    RoverBlackBox* hub = Build(Starter());
    Run(0.3);
    size_t joints = 0;
    for (auto* e : builder->GetPhysicsElements()) joints += e->NearElements.size();
    RaceStandIns().states.state = GameModeState::GAME_RUNING;
    InputController::OnInputPressed.Invoke();
    for (auto* e : builder->GetPhysicsElements())
        for (auto* rb : e->GetGameObject()->GetComponentsInChildren<engine::Rigidbody2D>(true)) rb->SetVelocity({30, 0});
    Run(1.5);
    std::vector<RoverPhysicsElement*> lost;
    for (auto* e : builder->GetPhysicsElements())
        if (e->ElementState != ES::Enabled) lost.push_back(e);
    ASSERT_FALSE(lost.empty());
    EXPECT_LT(hub->GetRoverPhysicsModel().size(), 6u);
    size_t jointsLeft = 0;
    for (auto* e : builder->GetPhysicsElements()) jointsLeft += e->NearElements.size();
    EXPECT_LT(jointsLeft, joints);
    std::printf("[ scenario ] crash at 30 m/s: %zu of %zu joints left, %zu parts lost\n", jointsLeft, joints, lost.size());
    for (auto* e : lost)
        std::printf("[ scenario ]   %s %s at (%.2f, %.2f)\n", e->Name().c_str(), e->ElementState == ES::Broken ? "broken" : "cut off",
                    e->GetTransform()->Position().x, e->GetTransform()->Position().y);
    for (auto* e : lost) {
        SCOPED_TRACE(e->Name());
        EXPECT_FALSE(e->IsDestroying());
        EXPECT_TRUE(e->GetGameObject()->ActiveInHierarchy());
        const engine::Vector3 p = e->GetTransform()->Position();
        EXPECT_GT(p.y, -1.5f);  // on the ground, not through it
        EXPECT_LT(p.x, 12.f);   // not through the wall
        if (e->ElementState == ES::Broken) {
            // A broken part is shown by its pieces, which fall and come to rest on the ground.
            ASSERT_TRUE(e->brokenPartsParent && e->brokenPartsParent->ActiveSelf());
            for (auto& piece : e->brokenPieces) {
                EXPECT_GT(piece->Position().y, -1.5f);
                EXPECT_LT(piece->Position().y, -0.3f);
                EXPECT_LT(piece->Velocity().Magnitude(), 1.f);
            }
        }
    }
}

TEST_F(RaceScenario, BuilderJoinsNeighboursWithBreakForcesFromDurability) {
    EXPECT_EQ(RoverBuilder::JointBreakForce(70, 70), 28000.f);
    RoverPhysicsElement::IsIndestructible = true;
    EXPECT_EQ(RoverBuilder::JointBreakForce(70, 70), 28000.f * 9999999.f);
    RoverPhysicsElement::IsIndestructible = false;

    Build(Starter());
    // Every join is made on both parts, each with its own joint.
    RoverPhysicsElement* frame = Part("part_terra_frame_wood_1");
    RoverPhysicsElement* cockpit = Part("part_terra_cockpit_starter_0");
    ASSERT_EQ(frame->NearElements.size(), 3u);
    for (auto& near : frame->NearElements) {
        RoverPhysicsElement* n = near.element.Get();
        EXPECT_EQ(near.joint->BreakForce(), RoverBuilder::JointBreakForce(frame->Durability(), n->Durability())) << n->Name();
    }
    EXPECT_EQ(frame->Durability(), 25.f * 7);
    EXPECT_EQ(cockpit->MaxHealth(), 60);
    // The physics origin of a part stands where the grid placed it.
    EXPECT_NEAR(frame->GetTransform()->Position().x - builder->Cockpit()->GetTransform()->Position().x, 0.5f, 1e-4);
}

// The starter under the roofed ice cockpit, its battery broken into pieces, the rover moving.
class WholeRoverScenario : public RaceScenario {
protected:
    void SetUp() override {
        RaceScenario::SetUp();
        Construction c = Starter();
        c.Find("part_terra_cockpit_starter_0")->ElementID = "part_ice_cockpit";
        hub = Build(c);
        ASSERT_NE(hub, nullptr);
        Run(0.3);
        RaceStandIns().states.state = GameModeState::GAME_RUNING;
        InputController::OnInputPressed.Invoke();
        battery = Part("part_terra_battery_small_0");
        ASSERT_NE(battery, nullptr);
        battery->BringDamageToPart(1e6f);
        ASSERT_EQ(battery->ElementState, ES::Broken);
        Run(0.1, true);
        for (auto* rb : All()) rb->SetVelocity({3, 1});
    }
    // Every body under the rover's container, the pilot's and the pieces' included.
    std::vector<engine::Rigidbody2D*> All() const {
        return builder->_roverPhysicModelContainer->GetComponentsInChildren<engine::Rigidbody2D>(true);
    }
    RoverBlackBox* hub = nullptr;
    RoverPhysicsElement* battery = nullptr;
};

TEST_F(WholeRoverScenario, DisablePhysicsFreezesEveryBodyAndEnablePhysicsFreesThem) {
    const auto bodies = All();
    ASSERT_GT(bodies.size(), 10u);
    ASSERT_NE(builder->Cockpit()->GetGameObject()->GetComponentInChildren<PilotController>(true), nullptr);
    builder->DisablePhysics();
    const std::vector<float> held = Poses();
    for (auto* rb : bodies) {
        SCOPED_TRACE(rb->GetGameObject()->Name());
        EXPECT_TRUE(rb->IsKinematic());
        EXPECT_FALSE(rb->Simulated());
        EXPECT_EQ(rb->Velocity().Magnitude(), 0.f);
        EXPECT_EQ(rb->AngularVelocity(), 0.f);
    }
    Run(0.5);
    EXPECT_EQ(Poses(), held);
    builder->EnablePhysics();
    for (auto* rb : bodies) {
        SCOPED_TRACE(rb->GetGameObject()->Name());
        EXPECT_FALSE(rb->IsKinematic());
        // The broken battery's own body stays out of the world, as its break left it.
        EXPECT_EQ(rb->Simulated(), rb->GetGameObject() != battery->GetGameObject());
    }
}

TEST_F(WholeRoverScenario, TeleportAndResetPhysicsReachEveryBody) {
    // The bodies of the parts still on the rover; the pilot's are the cockpit's.
    std::vector<engine::Rigidbody2D*> live;
    for (RoverPhysicsElement* e : hub->GetRoverPhysicsModel())
        for (auto* rb : e->GetGameObject()->GetComponentsInChildren<engine::Rigidbody2D>(true)) live.push_back(rb);
    ASSERT_GT(live.size(), 10u);
    hub->ResetPhysics();
    for (auto* rb : live) {
        SCOPED_TRACE(rb->GetGameObject()->Name());
        EXPECT_EQ(rb->Velocity().Magnitude(), 0.f);
        EXPECT_EQ(rb->AngularVelocity(), 0.f);
    }
    // Teleported, every body moves with the rover and comes out at rest, the broken battery's
    // pieces included.
    std::vector<engine::Rigidbody2D*> moved;
    for (auto* rb : All())
        if (rb->Simulated()) moved.push_back(rb);
    std::vector<engine::Vector2> before;
    for (auto* rb : moved) {
        rb->SetVelocity({3, 1});
        before.push_back(rb->Position());
    }
    builder->TeleportRover({40, 2, 0});
    for (size_t i = 0; i < moved.size(); ++i) {
        SCOPED_TRACE(moved[i]->GetGameObject()->Name());
        EXPECT_EQ(moved[i]->Velocity().Magnitude(), 0.f);
        EXPECT_NEAR(moved[i]->Position().x - before[i].x, 40.f, 0.5f);
    }
}

TEST_F(RaceScenario, AfterACheckpointOnlyThePartsStillIntactAreBuilt) {
    auto& track = RaceStandIns().track;
    track.checkpoint = CheckpointSaveData{};
    track.checkpoint->Energy = 20;
    for (const char* name : {"part_terra_frame_wood_0", "part_terra_frame_wood_1", "part_terra_cockpit_starter_0",
                             "part_terra_wheel_basic_0", "part_terra_wheel_basic_1"})
        track.checkpoint->PartsHealth[name] = 9;
    RoverBlackBox* hub = Build(Starter());  // the battery was lost before the checkpoint
    EXPECT_EQ(builder->GetPhysicsElements().size(), 5u);
    EXPECT_EQ(Part("part_terra_battery_small_0"), nullptr);
    EXPECT_EQ(Part("part_terra_wheel_basic_0")->NearElements.size(), 1u);  // no joint towards the battery
    EXPECT_EQ(Part("part_terra_frame_wood_0")->Health().Value(), 9);
    EXPECT_EQ(hub->MaxEnergy.Value(), 0.f);  // no battery left
}

TEST_F(RaceScenario, APartMissingFromTheCatalogueIsLeftOutAndLogged) {
    engine::LogCapture log;
    Construction c = Starter();
    c.Add("part_no_such_thing", "part_no_such_thing_0", -0.5f, 2);
    c.Link("part_terra_battery_small_0", "part_no_such_thing_0", -0.5f, 1.5f);
    Build(c);
    EXPECT_TRUE(log.Contains("RoverConstructor.CanGetRoverPartPE: PartDataItem by id part_no_such_thing is null"));
    EXPECT_EQ(builder->GetPhysicsElements().size(), 6u);
    EXPECT_EQ(Part("part_terra_battery_small_0")->NearElements.size(), 2u);
}

TEST_F(RaceScenario, TheSameScriptedRunGivesTheSamePosesBitForBit) {
    const std::vector<float> first = ScriptedRun();
    ResetWorld();
    const std::vector<float> second = ScriptedRun();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);

    // The same run in another process.
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string out = testing::TempDir() + "rover_race_run.bin";
    std::remove(out.c_str());
    const std::string cmd = "ROVER_RACE_DUMP=" + out + " " + exe +
                            " --gtest_filter=RaceScenario.DumpScriptedRun > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(out, std::ios::binary);
    std::vector<float> other(first.size());
    in.read(reinterpret_cast<char*>(other.data()), std::streamsize(other.size() * sizeof(float)));
    ASSERT_EQ(in.gcount(), std::streamsize(other.size() * sizeof(float)));
    EXPECT_EQ(std::memcmp(first.data(), other.data(), first.size() * sizeof(float)), 0);
}

// Run only from the determinism test, in a process of its own.
TEST_F(RaceScenario, DumpScriptedRun) {
    const char* path = std::getenv("ROVER_RACE_DUMP");
    if (!path) GTEST_SKIP() << "run by TheSameScriptedRunGivesTheSamePosesBitForBit";
    const std::vector<float> poses = ScriptedRun();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(poses.data()), std::streamsize(poses.size() * sizeof(float)));
}

// The starter with one special part on top of its battery, against the plain starter.
struct SpecialRun {
    float distance = 0, energyUsed = 0;
};

class SpecialPartScenario : public RaceScenario {
protected:
    // A new world and the starter rover with the part (none for "") on top of its battery.
    RoverBlackBox* BuildWith(const std::string& extraId) {
        ResetWorld();
        Construction c = Starter();
        if (!extraId.empty()) {
            c.Add(extraId, extraId + "_0", -0.5f, 2);
            c.Link("part_terra_battery_small_0", extraId + "_0", -0.5f, 1.5f);
        }
        return Build(c);
    }

    // Settles, then drives `seconds` with the given buttons; `fire` runs once the run has started.
    SpecialRun Drive(const std::string& extraId, bool gas, bool boost, float seconds, const std::function<void(RoverBlackBox*)>& fire = {}) {
        RoverBlackBox* hub = BuildWith(extraId);
        EXPECT_NE(hub, nullptr);
        if (!hub) return {};
        EXPECT_EQ(hub->GetRoverPhysicsModel().size(), Starter().records.size() + (extraId.empty() ? 0 : 1));
        Run(0.5);
        RaceStandIns().states.state = GameModeState::GAME_RUNING;
        const float x0 = hub->RoverCockpitPE()->GetTransform()->Position().x;
        const float e0 = hub->RealEnergy.Value();
        RaceStandIns().pedals.gas = gas;
        RaceStandIns().pedals.boost = boost;
        engine::Loop::Frame(kStep);
        if (fire) fire(hub);
        for (int i = 1; i < int(seconds / kStep + 0.5); ++i) engine::Loop::Frame(kStep);
        RaceStandIns().pedals = {};
        return {hub->RoverCockpitPE()->GetTransform()->Position().x - x0, e0 - hub->RealEnergy.Value()};
    }
};

TEST_F(SpecialPartScenario, TurboPushesTheRoverAndSpendsEnergyWhileBoosting) {
    const SpecialRun plain = Drive("", false, true, 2);
    const SpecialRun turbo = Drive("part_terra_turbo", false, true, 2);
    EXPECT_LT(std::fabs(plain.distance), 0.3f);  // the plain starter has nothing that boosts
    EXPECT_GT(turbo.distance, 2.f);
    EXPECT_GT(turbo.energyUsed, plain.energyUsed + 0.5f);
    const float consumption = Zelv::Data::RoverPartsManager::Instance().GetPropertyValue("part_terra_turbo", RoverPartProperties::Consumption, 0);
    EXPECT_NEAR(turbo.energyUsed - plain.energyUsed, consumption * 2, consumption * 0.2f);  // full boost for 2 s
}

TEST_F(SpecialPartScenario, AutoTurboFollowsThePedal) {
    const SpecialRun plain = Drive("", true, false, 2);
    const SpecialRun autoTurbo = Drive("part_sand_auto_turbo", true, false, 2);
    EXPECT_GT(autoTurbo.distance, plain.distance + 1.f);
    EXPECT_GT(autoTurbo.energyUsed, plain.energyUsed);
}

TEST_F(SpecialPartScenario, NitroAndExhaustLetTheWheelsTurnFaster) {
    const SpecialRun plain = Drive("", true, false, 4);
    const SpecialRun nitro = Drive("part_sand_nitro", true, false, 4, [](RoverBlackBox* hub) {
        EXPECT_EQ(hub->AvailablesNitro().size(), 1u);
        hub->ActivateNitros();
    });
    const SpecialRun exhaust = Drive("part_terra_exhaust", true, false, 4);
    const float nitroPower = Zelv::Data::RoverPartsManager::Instance().GetPropertyValue("part_sand_nitro", RoverPartProperties::Power, 0);
    const float exhaustPower = Zelv::Data::RoverPartsManager::Instance().GetPropertyValue("part_terra_exhaust", RoverPartProperties::Power, 0);
    if (std::pow(int(nitroPower), 1.35) * 0.02 > 1) {
        EXPECT_GT(nitro.distance, plain.distance + 0.5f) << nitroPower;
    }
    // The exhaust stretches the wheels' RPM range by Power / 28: above 28 faster, below it slower.
    if (exhaustPower > 28) {
        EXPECT_GT(exhaust.distance, plain.distance + 0.5f) << exhaustPower;
    }
    if (exhaustPower < 28) {
        EXPECT_LT(exhaust.distance, plain.distance - 0.5f) << exhaustPower;
    }
    // Neither spends energy of its own: the wheels spend by the pedal alone.
    EXPECT_NEAR(nitro.energyUsed, plain.energyUsed, 0.3f);
    EXPECT_NEAR(exhaust.energyUsed, plain.energyUsed, 0.3f);
}

// A nitro damaged below half its health leaks with a push in a chance direction: the race draws it
// from its own seeded generator, so two runs of the same input end the same to the bit.
TEST_F(SpecialPartScenario, TwoRunsWithADamagedNitroEndBitForBitEqual) {
    auto run = [&](bool damaged) {
        EXPECT_NE(BuildWith("part_sand_nitro"), nullptr);
        Run(0.5);
        RaceStandIns().states.state = GameModeState::GAME_RUNING;
        RoverPhysicsElement* nitro = Part("part_sand_nitro_0");
        EXPECT_NE(nitro, nullptr);
        if (nitro && damaged) nitro->BringDamageToPart(float(nitro->MaxHealth()) * 0.6f);
        Run(2, true);
        return Poses();
    };
    const std::vector<float> first = run(true), second = run(true), intact = run(false);
    ASSERT_EQ(first.size(), second.size());
    ASSERT_EQ(first.size(), intact.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
    EXPECT_NE(std::memcmp(first.data(), intact.data(), first.size() * sizeof(float)), 0);  // the leak pushed
}

TEST_F(SpecialPartScenario, GyroscopeTurnsTheRoverInTheAirWithThePedalAndSpendsNothingOfItsOwn) {
    // In the air, against the same rover without it (whose wheels alone turn it a little).
    auto spinInTheAir = [&](const std::string& extra) {
        ResetWorld();
        Construction c = Starter();
        if (!extra.empty()) {
            c.Add(extra, extra + "_0", -0.5f, 2);
            c.Link("part_terra_battery_small_0", extra + "_0", -0.5f, 1.5f);
        }
        RoverBlackBox* hub = Build(c, {0, 8, 0});
        RaceStandIns().states.state = GameModeState::GAME_RUNING;
        const float e0 = hub->RealEnergy.Value();
        Run(0.6, true);
        RaceStandIns().pedals = {};
        float z = hub->RoverCockpitPE()->GetTransform()->EulerAngles().z;
        if (z > 180) z -= 360;
        return std::pair{z, e0 - hub->RealEnergy.Value()};
    };
    const auto [plainTurn, plainEnergy] = spinInTheAir("");
    const auto [gyroTurn, gyroEnergy] = spinInTheAir("part_terra_gyroscope");
    EXPECT_GT(gyroTurn, plainTurn + 2.f);  // gas turns it counter-clockwise
    EXPECT_NEAR(gyroEnergy, plainEnergy, 0.05f);
    // Its template's indicator dial stays upright in the world while the part turns with the rover.
    auto* gyro = Part("part_terra_gyroscope_0")->GetGameObject()->GetComponent<RoverPartGyroSpecialPhysics>();
    ASSERT_NE(gyro->_rotationIndicator.Get(), nullptr);
    auto signedZ = [](const engine::Transform* t) {
        const float z = t->EulerAngles().z;
        return z > 180 ? z - 360 : z;
    };
    EXPECT_GT(std::fabs(signedZ(gyro->GetTransform())), 2.f);
    EXPECT_NEAR(signedZ(gyro->_rotationIndicator.Get()), 0.f, 0.1f);
}

TEST_F(SpecialPartScenario, GravityPartCarriesItsOwnWeight) {
    // Dropped alone: it settles hovering over the ground instead of lying on it.
    ResetWorld();
    Construction c = Starter();
    c.Add("part_acid_gravity", "part_acid_gravity_0", -0.5f, 2);
    c.Link("part_terra_battery_small_0", "part_acid_gravity_0", -0.5f, 1.5f);
    RoverBlackBox* hub = Build(c);
    ASSERT_NE(hub, nullptr);
    const float e0 = hub->RealEnergy.Value();
    Run(1);
    EXPECT_EQ(hub->GetRoverPhysicsModel().size(), c.records.size());
    EXPECT_EQ(hub->RealEnergy.Value(), e0);
}

TEST_F(SpecialPartScenario, PropellerPushesWithThePedalAndSpendsEnergy) {
    const SpecialRun plain = Drive("", true, false, 2);
    float spin = 0;
    const SpecialRun prop = Drive("part_terra_propeller", true, false, 2);
    for (RoverPhysicsElement* e : RoverBlackBox::Instance()->GetRoverPhysicsModel())
        if (auto* p = e->GetGameObject()->GetComponent<RoverPartPropellerSpecialPhysics>()) spin = p->propellerSpeed;
    // The pedal ramps up over the run: the blade spins forwards and the propeller spends on top of the
    // wheels. (Its push at the first level's Power is a small share of the wheels' drive.)
    EXPECT_GT(spin, 0.5f);
    EXPECT_GT(prop.energyUsed, plain.energyUsed + 0.1f);
    EXPECT_GT(prop.distance, 2.f);
}

// ---- wheel variants and the other special parts on the starter ----------------------------------

float Catalogue(const std::string& id, RoverPartProperties p) {
    return Zelv::Data::RoverPartsManager::Instance().GetPropertyValue(id, p, 0);
}

// The starter with its two basic wheels replaced: `wheels` are (id, x, y) of the new ones, each
// joined to the frame beside it where the starter's wheel was, or to both frames above it.
Construction WithWheels(const std::vector<std::tuple<std::string, float, float>>& wheels) {
    Construction c = Starter();
    std::erase_if(c.records, [](const Record& r) { return r.ElementID == "part_terra_wheel_basic"; });
    for (auto& r : c.records) {
        std::erase_if(r._nearElementsNames, [](const std::string& n) { return n.rfind("part_terra_wheel_basic", 0) == 0; });
        r._nearElementsJointPoints.resize(r._nearElementsNames.size());
    }
    int i = 0;
    for (const auto& [id, x, y] : wheels) {
        const std::string name = id + "_" + std::to_string(i++);
        c.Add(id, name, x, y);
        if (x < -0.5f) c.Link(name, "part_terra_frame_wood_0", -1, 0);
        if (x > 0.5f) c.Link(name, "part_terra_frame_wood_1", 1, 0);
        if (std::fabs(x) <= 0.5f) {
            c.Link(name, "part_terra_frame_wood_0", -0.5f, -0.5f);
            c.Link(name, "part_terra_frame_wood_1", 0.5f, -0.5f);
        }
    }
    return c;
}

class WheelVariantScenario : public RaceScenario {
protected:
    struct Drive {
        float distance = 0, energyUsed = 0;
        RoverBlackBox* hub = nullptr;
    };
    // Settles, then `seconds` of gas; `level` keeps the frames from turning.
    Drive GasRun(const Construction& c, float seconds, engine::Vector3 at = {0, 0.02f, 0}, bool level = false) {
        ResetWorld();
        RoverBlackBox* hub = Build(c, at);
        EXPECT_NE(hub, nullptr);
        if (!hub) return {};
        if (level)
            for (auto* e : builder->GetPhysicsElements())
                if (e->GetElementID() == "part_terra_frame_wood")
                    e->GetGameObject()->GetComponent<engine::Rigidbody2D>()->SetConstraints(engine::kFreezeRotation);
        EXPECT_EQ(hub->GetRoverPhysicsModel().size(), c.records.size());
        Run(0.8);
        RaceStandIns().states.state = GameModeState::GAME_RUNING;
        const float x0 = hub->RoverCockpitPE()->GetTransform()->Position().x;
        const float e0 = hub->RealEnergy.Value();
        Run(seconds, true);
        RaceStandIns().pedals = {};
        return {hub->RoverCockpitPE()->GetTransform()->Position().x - x0, e0 - hub->RealEnergy.Value(), hub};
    }
    template <typename T>
    T* Behaviour(const std::string& partName) {
        RoverPhysicsElement* e = Part(partName);
        return e ? e->GetGameObject()->GetComponent<T>() : nullptr;
    }
};

TEST_F(WheelVariantScenario, TrackWheelDrivesItsRollersAsOneAndSpendsItsConsumption) {
    const Drive plain = GasRun(Starter(), 3);
    // Under both frames; the frames are kept from turning, so that the belt's rollers are looked at
    // on the ground (at full gas the belt stands the starter on its tail).
    const Drive track = GasRun(WithWheels({{"part_sand_wheel_track", 0, -1.5f}}), 3, {0, 1.02f, 0}, true);
    auto* tw = Behaviour<RoverPartTrackWheelSpecialPhysics>("part_sand_wheel_track_0");
    ASSERT_NE(tw, nullptr);
    ASSERT_EQ(tw->AdditionalWheel().size(), 2u);
    EXPECT_GT(track.distance, 2.f);
    // Synchronised: every roller turns as the driven one.
    const float w = tw->MainRoller()->WheelComponent->WheelRigidbody->AngularVelocity();
    EXPECT_LT(w, -10.f);
    for (auto* r : tw->AdditionalWheel()) EXPECT_NEAR(r->WheelRigidbody->AngularVelocity(), w, std::fabs(w) * 0.01f);
    // One wheel part spends up to its consumption a second, by the pedal held (which ramps up).
    const float c = Catalogue("part_sand_wheel_track", RoverPartProperties::Consumption);
    EXPECT_GT(track.energyUsed, c * 3 * 0.6f);
    EXPECT_LE(track.energyUsed, c * 3 + 1e-3f);
    EXPECT_GT(plain.energyUsed, 0.f);
    // The belt follows the rollers.
    ASSERT_TRUE(tw->_trackLineRenderer);
    EXPECT_GE(tw->_trackLineRenderer->Positions.size(), 8u);
    EXPECT_NE(tw->TextureOffsetX, 0.f);
    std::printf("[ scenario ] track wheel: %.2f m for %.2f energy; starter %.2f m for %.2f\n", track.distance, track.energyUsed,
                plain.distance, plain.energyUsed);
}

TEST_F(WheelVariantScenario, TrackWheelCoastsAndBrakesAgainstItsTurnInRPM) {
    GasRun(WithWheels({{"part_sand_wheel_track", 0, -1.5f}}), 2, {0, 1.02f, 0}, true);
    auto* tw = Behaviour<RoverPartTrackWheelSpecialPhysics>("part_sand_wheel_track_0");
    ASSERT_NE(tw, nullptr);
    const auto* roller = tw->MainRoller();
    // Coasting, once the pedal has fallen back to 0: the rollers keep turning forward, within the
    // motor's range.
    Run(0.6);
    EXPECT_GT(tw->MainRollerVelocity, 0.f);
    EXPECT_LE(tw->MainRollerVelocity, roller->MaxWheelRPM() * 6 + 1e-2f);
    // The first step of the back pedal against the forward turn sets the roller to the backward
    // limit: RPM times 6 in degrees a second (unsynchronised, so that the readout is the roller's own).
    tw->_syncWheelsRotationSpeed = false;
    RaceStandIns().pedals.brake = true;
    for (int i = 0; i < 25 && tw->MainRollerVelocity >= 0; ++i) engine::Loop::Frame(kStep);
    EXPECT_NEAR(tw->MainRollerVelocity, roller->MaxWheelBackRPM() * 6, 1e-2f);
    RaceStandIns().pedals = {};
}

TEST_F(RaceScenario, AGroundCasterOverTheTrackFindsTheGroundThroughItsMask) {
    using Zelv::Presets::LayerPresets;
    auto* trigger = engine::GameObject::Create("Trigger");
    trigger->SetLayer(LayerPresets::TerrainGrass);
    trigger->GetTransform()->SetPosition({20, 0, 0});
    auto* box = trigger->AddComponent<engine::BoxCollider2D>();
    box->SetSize({1, 1});
    box->SetTrigger(true);
    struct Case {
        const char* name;
        float x;
        uint32_t mask;
        float expectedY;  // of the hit point after one step at full smoothing
    } cases[] = {
        {"the grass under it", 0, 1u << LayerPresets::TerrainGrass, -1.5f},
        {"a layer the ground is not on: the full cast length", 0, 1u << LayerPresets::Hero, 2 - 5.f},
        {"a trigger in the way: it stays where it was", 20, 1u << LayerPresets::TerrainGrass, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* o = engine::GameObject::Create("Caster");
        o->GetTransform()->SetPosition({c.x, 2, 0});
        auto* target = engine::GameObject::Create("Target", o);
        target->GetTransform()->SetPosition({c.x, -3, 0});
        auto* hit = engine::GameObject::Create("Hit", o);
        hit->GetTransform()->SetPosition({c.x, 7, 0});
        auto* caster = o->AddComponent<TransformGroundCaster>();
        caster->_raycastMask = c.mask;
        caster->_targetPoint = target->GetTransform();
        caster->_hitPoint = hit->GetTransform();
        caster->_maxCastDistance = 5;
        caster->_smoothFactor = 50;
        engine::Loop::Frame(kStep);
        EXPECT_NEAR(hit->GetTransform()->Position().y, c.expectedY, 1e-4f);
        EXPECT_NEAR(hit->GetTransform()->Position().x, c.x, 1e-4f);
        engine::Destroy(o);
    }
}

TEST_F(WheelVariantScenario, BigWheelsSwingOnTheirArmsAndTakeNoSpringDamage) {
    const Drive plain = GasRun(Starter(), 3);
    const Drive big = GasRun(WithWheels({{"part_terra_wheel_big", -2.5f, -1}, {"part_terra_wheel_big", 2.5f, -1}}), 3, {0, 1.02f, 0});
    auto* bw = Behaviour<RoverPartBigWheelSpecialPhysics>("part_terra_wheel_big_0");
    ASSERT_NE(bw, nullptr);
    ASSERT_TRUE(bw->_hingeSpring.HingeJoint && bw->_hingeSpring.SpringJoint);
    const float ratio = bw->GetSpringRatio();
    EXPECT_GT(ratio, 0.f);  // the rover's weight swings the arm off its lower limit
    EXPECT_LT(ratio, 1.f);
    EXPECT_GT(big.distance, plain.distance * 0.75f);  // they drive the rover about as far as the starter's
    EXPECT_EQ(Part("part_terra_wheel_big_0")->Health().Value(), Part("part_terra_wheel_big_0")->MaxHealth());
    std::printf("[ scenario ] big wheels: %.2f m, arm at %.2f; starter %.2f m\n", big.distance, ratio, plain.distance);
}

TEST_F(WheelVariantScenario, MultiWheelDrivesItsRollersAndHidesThemWhenBroken) {
    const Drive plain = GasRun(Starter(), 3);
    const Drive multi = GasRun(WithWheels({{"part_acid_wheel_multi", -2, -0.5f}, {"part_acid_wheel_multi", 2, -0.5f}}), 3);
    EXPECT_GT(multi.distance, 2.f);
    EXPECT_GT(multi.energyUsed, 0.f);
    auto* mw = Behaviour<RoverPartAcidWheelMultiSpecialPhysics>("part_acid_wheel_multi_0");
    ASSERT_NE(mw, nullptr);
    ASSERT_TRUE(mw->RollersObject);
    EXPECT_TRUE(mw->RollersObject->ActiveSelf());
    Part("part_acid_wheel_multi_0")->BringDamageToPart(1e6f);
    Run(0.1);
    EXPECT_FALSE(mw->RollersObject->ActiveSelf());
    EXPECT_TRUE(Behaviour<RoverPartAcidWheelMultiSpecialPhysics>("part_acid_wheel_multi_1")->RollersObject->ActiveSelf());
    std::printf("[ scenario ] multi wheels: %.2f m; starter %.2f m\n", multi.distance, plain.distance);
}

TEST_F(WheelVariantScenario, StickyWheelsDriveEachBodyAndSpendTheirConsumption) {
    const Drive plain = GasRun(Starter(), 3);
    const Drive sticky = GasRun(WithWheels({{"part_ice_wheel_sticky", -2, -0.5f}, {"part_ice_wheel_sticky", 2, -0.5f}}), 3);
    EXPECT_GT(sticky.distance, 2.f);
    const float c = Catalogue("part_ice_wheel_sticky", RoverPartProperties::Consumption);
    EXPECT_GT(sticky.energyUsed, 2 * c * 3 * 0.6f);  // two wheels, the pedal ramping up
    EXPECT_LE(sticky.energyUsed, 2 * c * 3 + 1e-3f);
    for (const char* name : {"part_ice_wheel_sticky_0", "part_ice_wheel_sticky_1"})
        EXPECT_EQ(Part(name)->Health().Value(), Part(name)->MaxHealth()) << name;
    std::printf("[ scenario ] sticky wheels: %.2f m for %.2f energy; starter %.2f m for %.2f\n", sticky.distance, sticky.energyUsed,
                plain.distance, plain.energyUsed);
}

// A wall that counts the damage it takes.
class CountingObstacle : public engine::Component, public IRoverTrackObstacle {
public:
    void Damage(float d) override {
        total += d;
        ++hits;
    }
    float total = 0;
    int hits = 0;
};

TEST_F(WheelVariantScenario, ChainSawWearsDownAnObstacleItTouchesEveryStep) {
    auto wallAt = [](float x) {
        auto* wall = engine::GameObject::Create("Wall");
        wall->GetTransform()->SetPosition({x, 0, 0});
        wall->AddComponent<engine::BoxCollider2D>()->SetSize({0.5f, 2});
        return wall->AddComponent<CountingObstacle>();
    };
    Construction saw = WithWheels({{"part_terra_wheel_basic", -2, -0.5f}, {"part_cave_chain_saw", 2.5f, -0.5f}});
    ResetWorld();
    CountingObstacle* wall = wallAt(4);
    RoverBlackBox* hub = Build(saw);
    ASSERT_NE(hub, nullptr);
    Run(0.5);
    RaceStandIns().states.state = GameModeState::GAME_RUNING;
    Run(4, true);
    const float power = Catalogue("part_cave_chain_saw", RoverPartProperties::Power);
    auto* sawPart = Behaviour<RoverPartChainSawSpecialPhysics>("part_cave_chain_saw_1");
    ASSERT_NE(sawPart, nullptr);
    EXPECT_FLOAT_EQ(sawPart->DamagePower(), power * 15 / 1000);
    ASSERT_GT(wall->hits, 10);
    EXPECT_NEAR(wall->total, wall->hits * power * 15 / 1000, 1e-3f);
    std::printf("[ scenario ] chain saw: %d steps of contact, %.3f damage\n", wall->hits, wall->total);
    // The plain starter only bumps into it: no cutting.
    ResetWorld();
    CountingObstacle* other = wallAt(4);
    Build(Starter());
    Run(0.5);
    RaceStandIns().states.state = GameModeState::GAME_RUNING;
    Run(4, true);
    EXPECT_EQ(other->hits, 0);
}

TEST_F(WheelVariantScenario, DamperSpringsUnderItsLoadWithTenTimesItsCurve) {
    // A damper under the battery, a crate on it.
    Construction c = Starter();
    c.Add("part_terra_damper", "part_terra_damper_0", -0.5f, 2.5f);
    c.Link("part_terra_battery_small_0", "part_terra_damper_0", -0.5f, 1.5f);
    c.Add("pp_terra_crate", "pp_terra_crate_0", -0.5f, 4);
    c.Link("part_terra_damper_0", "pp_terra_crate_0", -0.5f, 3.5f);
    ResetWorld();
    RoverBlackBox* hub = Build(c);
    ASSERT_NE(hub, nullptr);
    auto* damper = Behaviour<RoverPartDamperSpecialPhysics>("part_terra_damper_0");
    ASSERT_NE(damper, nullptr);
    ASSERT_TRUE(damper->spring->WheelJoint);
    Run(1.5);
    EXPECT_EQ(hub->GetRoverPhysicsModel().size(), c.records.size());
    const float ratio = damper->GetSpringRatio();
    EXPECT_GT(ratio, 50.f);  // the crate presses it down past the middle
    EXPECT_LT(ratio, 100.f);
    auto* joint = Part("part_terra_damper_0")->GetGameObject()->GetComponent<engine::WheelJoint2D>();
    ASSERT_NE(joint, nullptr);
    EXPECT_NEAR(joint->Suspension().frequency, damper->spring->SpringForceCurve->Evaluate(ratio) * 10, 0.3f);
    // The crate rides on the damper's top, not on its bottom.
    EXPECT_GT(Part("pp_terra_crate_0")->GetTransform()->Position().y, Part("part_terra_damper_0")->GetTransform()->Position().y + 0.9f);
    std::printf("[ scenario ] damper under a crate: ratio %.1f, %.2f Hz\n", ratio, joint->Suspension().frequency);
}

class OtherSpecialScenario : public SpecialPartScenario {};

TEST_F(OtherSpecialScenario, BroomAndSpeedPackTurbinePushWithBoostAndSpendTheirConsumption) {
    const SpecialRun plain = Drive("", false, true, 2);
    for (const char* id : {"part_sand_broom", "part_speedpack_turbine"}) {
        SCOPED_TRACE(id);
        const SpecialRun run = Drive(id, false, true, 2);
        EXPECT_GT(run.distance, plain.distance + 1.f);
        const float c = Catalogue(id, RoverPartProperties::Consumption);
        EXPECT_NEAR(run.energyUsed - plain.energyUsed, c * 2, c * 0.2f);
    }
}

TEST_F(OtherSpecialScenario, TwinPropellerPushesWithThePedal) {
    const SpecialRun plain = Drive("", true, false, 2);
    const SpecialRun prop = Drive("part_cave_propeller_twin", true, false, 2);
    EXPECT_GT(prop.energyUsed, plain.energyUsed + 0.1f);
    EXPECT_GT(prop.distance, 2.f);
}

TEST_F(OtherSpecialScenario, GyroPlatformHoldsItsPlatformLevelWithStrengthFromItsLoad) {
    for (const char* id : {"part_ice_gyro_platform", "part_speedpack_platform"}) {
        SCOPED_TRACE(id);
        ResetWorld();
        Construction c = Starter();
        c.Add(id, std::string(id) + "_0", 0, 2);
        c.Link("part_terra_battery_small_0", std::string(id) + "_0", -0.5f, 1.5f);
        c.Link("part_terra_cockpit_starter_0", std::string(id) + "_0", 0.5f, 1.5f);
        c.Add("pp_terra_crate", "pp_terra_crate_0", -0.5f, 3);
        c.Link(std::string(id) + "_0", "pp_terra_crate_0", -0.5f, 2.5f);
        RoverBlackBox* hub = Build(c, {0, 0.02f, 0}, 8);  // built on a slope of 8 degrees
        ASSERT_NE(hub, nullptr);
        RoverPhysicsElement* e = Part(std::string(id) + "_0");
        auto* gp = e->GetGameObject()->GetComponent<RoverPartGyroplatformSpecialPhysics>();
        ASSERT_NE(gp, nullptr);
        const float crate = Part("pp_terra_crate_0")->_partRigidbody2D->Mass();
        EXPECT_NEAR(gp->totalConnectedMass, crate, 1e-3f);
        const float power = Catalogue(id, RoverPartProperties::Power) * 8;
        EXPECT_NEAR(gp->_platformMuscle->additionalTorqueMultiplier, power + 20 * crate, 1e-3f);
        EXPECT_NEAR(gp->_stickMuscle->additionalTorqueMultiplier, power * 0.6f + 20 * crate, 1e-3f);
        Run(1);
        RaceStandIns().states.state = GameModeState::GAME_RUNING;
        Run(2, true);
        EXPECT_EQ(hub->GetRoverPhysicsModel().size(), c.records.size());
        // Cutting the crate off leaves the platform nothing to carry.
        for (auto& near : Part("pp_terra_crate_0")->NearElements) near.joint->SetBreakForce(0);
        for (auto& near : e->NearElements)
            if (near.element.Get() == Part("pp_terra_crate_0")) near.joint->SetBreakForce(0);
        Run(0.1);
        EXPECT_NEAR(gp->totalConnectedMass, 0, 1e-3f);
        EXPECT_NEAR(gp->_platformMuscle->additionalTorqueMultiplier, power, 1e-3f);
    }
}

TEST_F(OtherSpecialScenario, MuscleArmHoldsItsBuildAngleUnderALoad) {
    // The arm's sag under a crate at its end, with its muscle and without.
    auto sag = [&](bool muscleOn) {
        ResetWorld();
        Construction c = Starter();
        c.Add("part_cave_muscle_arm", "part_cave_muscle_arm_0", 1.5f, 1);
        c.Link("part_terra_cockpit_starter_0", "part_cave_muscle_arm_0", 1, 1);
        c.Add("pp_terra_crate", "pp_terra_crate_0", 3, 1);
        c.Link("part_cave_muscle_arm_0", "pp_terra_crate_0", 2.5f, 1);
        RoverBlackBox* hub = Build(c, {0, 0.5f, 0});
        EXPECT_EQ(hub->GetRoverPhysicsModel().size(), c.records.size());
        RoverPhysicsElement* arm = Part("part_cave_muscle_arm_0");
        auto* muscle = arm->GetGameObject()->GetComponentInChildren<HingeJointMuscle>(true);
        EXPECT_TRUE(muscle && muscle->MuscleRigidbody());
        if (!muscle || !muscle->MuscleRigidbody()) return 0.f;
        muscle->EnableMuscle(muscleOn);
        Run(1);
        return std::fabs(HingeJointMuscle::ShortestDifference(muscle->MuscleRigidbody()->Rotation(), arm->_partRigidbody2D->Rotation()));
    };
    const float held = sag(true), limp = sag(false);
    // A crate many times the arm's own mass: the muscle cannot hold it level, but well above the limp arm.
    EXPECT_LT(held, limp - 8.f);
    EXPECT_GT(limp, 20.f);
    std::printf("[ scenario ] muscle arm under a crate: %.1f degrees with its muscle, %.1f without\n", held, limp);
}

}  // namespace

// A hard landing tears joints far past their limits in one step; the parts that come off must stay
// where the crash left them, and the steps after it cost what a step costs (few shape pairs for the
// broad phase, no bodies thrown to astronomic coordinates for continuous collision to chase).
TEST_F(RaceScenario, AHardLandingBreaksPartsOffWithoutThrowingThemAcrossTheWorld) {
    int broken = 0, contained = 0;
    for (float height : {15.f, 30.f, 60.f, 120.f}) {
        SCOPED_TRACE(height);
        ResetWorld();
        Build(Starter(), {0, height, 0});
        Run(0.06);
        RaceStandIns().states.state = GameModeState::GAME_RUNING;
        RaceStandIns().pedals.gas = true;
        int worstContacts = 0;
        float farthest = 0;
        for (int i = 0; i < 300; ++i) {
            engine::Loop::Frame(kStep);
            contained += engine::Physics2D::LastDivergedBodies();
            worstContacts = std::max(worstContacts, engine::Physics2D::NativeContactCount());
            for (auto* e : builder->GetPhysicsElements())
                for (auto* rb : e->GetGameObject()->GetComponentsInChildren<engine::Rigidbody2D>(true))
                    farthest = std::max({farthest, std::fabs(rb->Position().x), std::fabs(rb->Position().y)});
        }
        EXPECT_LT(farthest, height + 150.f);
        EXPECT_LT(worstContacts, 40);
        for (auto* e : builder->GetPhysicsElements()) broken += e->ElementState != ES::Enabled;
    }
    EXPECT_GT(broken, 0);     // the landings do break the rover up
    EXPECT_GT(contained, 0);  // through the torn joints' diverging solve
}

// ---- the pilot's knock and the ragdoll, the turbo's flame and smoke, the damaged nitro's leak ----

namespace {

engine::render::ParticleSystem* Emitter(RoverPhysicsElement* e, const char* name) {
    for (auto* ps : e->GetGameObject()->GetComponentsInChildren<engine::render::ParticleSystem>(true))
        if (ps->GetGameObject()->Name() == name) return ps;
    return nullptr;
}

struct TimeScale {
    explicit TimeScale(double s) { engine::Time::timeScale = s; }
    ~TimeScale() { engine::Time::timeScale = 1; }
};

}  // namespace

TEST_F(RaceScenario, AHardKnockBangsThePilotsHeadWithStarsTimedInGameTime) {
    Build(Starter(), {0, 2.5f, 0}, 180);  // lands on its roof: the pilot's head hits the ground
    PilotController* pilot = builder->Cockpit()->GetGameObject()->GetComponentInChildren<PilotController>(true);
    ASSERT_NE(pilot, nullptr);
    auto* stars = pilot->HeadbangStarsParticles.Get();
    ASSERT_NE(stars, nullptr);
    ASSERT_NE(pilot->HeadbangHitTextParticles.Get(), nullptr);
    EXPECT_FALSE(stars->GetGameObject()->ActiveSelf());
    EXPECT_EQ(RaceStandIns().effects.pilotCameraTarget, pilot->_heroBody->GetTransform());
    RaceStandIns().states.state = GameModeState::GAME_RUNING;
    // Slow motion: the knock's timers run on game time, here at half the real pace.
    const TimeScale slow(0.5);
    int frames = 0;
    while (!pilot->PilotDown() && frames++ < 200) engine::Loop::Frame(kStep);
    ASSERT_TRUE(pilot->PilotDown());
    EXPECT_EQ(RaceStandIns().states.fails, std::vector<RaceEndReason>{RaceEndReason::PilotDown});
    EXPECT_TRUE(stars->GetGameObject()->ActiveSelf());
    EXPECT_TRUE(pilot->HeadbangHitTextParticles->ActiveSelf());
    EXPECT_FLOAT_EQ(stars->simulationSpeed, 1);
    Run(1.6);  // 0.8 s of game time: the first delay is over, the second not yet
    EXPECT_TRUE(stars->GetGameObject()->ActiveSelf());
    EXPECT_GT(stars->ParticleCount(), 0);
    Run(0.6);  // 1.1 s of game time
    EXPECT_FALSE(stars->GetGameObject()->ActiveSelf());
    EXPECT_NEAR(stars->simulationSpeed, 1 / pilot->slowMoCoefficeint, 1e-4);
    EXPECT_TRUE(pilot->HeadbangHitTextParticles->ActiveSelf());
}

TEST_F(RaceScenario, ADestroyedCockpitBreaksTheRagdollAtItsJointsAndThrowsThePilotOut) {
    RoverBlackBox* hub = Build(Starter());
    Run(0.5);
    RaceStandIns().states.state = GameModeState::GAME_RUNING;
    PilotController* pilot = builder->Cockpit()->GetGameObject()->GetComponentInChildren<PilotController>(true);
    ASSERT_NE(pilot, nullptr);
    ASSERT_FALSE(pilot->_jointForBroken.empty());
    ASSERT_FALSE(pilot->_jointForCatapult.empty());
    auto* head = pilot->_head.Get();
    auto* body = pilot->_heroBody.Get();
    const float headY = head->GetTransform()->Position().y, bodyY = body->GetTransform()->Position().y;
    hub->RoverCockpitPE()->BringDamageToPart(std::numeric_limits<float>::max());
    Run(0.3);
    EXPECT_TRUE(pilot->PilotDown());
    // Neither the seat nor the neck holds: head and body fly out as loose pieces.
    EXPECT_TRUE(pilot->GetGameObject()->GetComponentsInChildren<engine::Joint2D>(true).empty());
    for (const auto& j : pilot->_jointForBroken) EXPECT_FALSE(j->Alive());
    EXPECT_GT(head->GetTransform()->Position().y, headY + 0.5f);
    EXPECT_GT(body->GetTransform()->Position().y, bodyY + 0.5f);
}

TEST_F(SpecialPartScenario, ATurbosFlameAndSmokeFollowItsStrategy) {
    ASSERT_NE(BuildWith("part_terra_turbo"), nullptr);
    Run(0.5);
    RaceStandIns().states.state = GameModeState::GAME_RUNING;
    RoverPhysicsElement* turbo = Part("part_terra_turbo_0");
    ASSERT_NE(turbo, nullptr);
    auto* flame = Emitter(turbo, "Flame");
    auto* smoke = Emitter(turbo, "Smoke");
    ASSERT_TRUE(flame && smoke);
    Run(0.5);
    EXPECT_EQ(flame->ParticleCount(), 0);  // connected and idle: no flame, a wisp of smoke
    EXPECT_TRUE(smoke->IsEmitting());
    EXPECT_GT(smoke->ParticleCount(), 0);
    RaceStandIns().pedals.boost = true;
    Run(0.2);
    EXPECT_GT(flame->ParticleCount(), 5);  // one puff a physics step while it pushes
    RaceStandIns().pedals = {};
    Run(0.5);
    EXPECT_EQ(flame->ParticleCount(), 0);
    // Cut off, it flies on its own flame whatever the input, then breaks and its smoke stops.
    turbo->MakePartDisabled(false);
    Run(0.2);
    EXPECT_GT(flame->ParticleCount(), 5);
    Run(3);
    EXPECT_EQ(turbo->ElementState, ES::Broken);
    EXPECT_FALSE(smoke->IsEmitting());
}

TEST_F(SpecialPartScenario, ADamagedNitroLooksDentedAndLeaksFromItsPipe) {
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged);
        ASSERT_NE(BuildWith("part_sand_nitro"), nullptr);
        Run(0.5);
        RoverPhysicsElement* nitro = Part("part_sand_nitro_0");
        ASSERT_NE(nitro, nullptr);
        auto* leak = Emitter(nitro, "Leak");
        ASSERT_NE(leak, nullptr);
        if (damaged) nitro->BringDamageToPart(float(nitro->MaxHealth()) * 0.6f);
        Run(1);
        auto* look = nitro->GetGameObject()->FindChild("Look");
        auto* dented = nitro->GetGameObject()->FindChild("BrokenLook");
        ASSERT_TRUE(look && dented);
        EXPECT_EQ(dented->ActiveSelf(), damaged);
        EXPECT_EQ(look->ActiveSelf(), !damaged);
        EXPECT_EQ(leak->ParticleCount() > 0, damaged);
        Run(5.5);  // the leak lasts 5 s and its particles fade out
        EXPECT_EQ(leak->ParticleCount(), 0);
    }
}

TEST_F(RaceScenario, TurningThePartsOffStopsTheReplayAndHidesEveryPart) {
    Build(Starter());
    int stops = 0;
    RaceServices().stopReplayPlayer = [&stops] { ++stops; };
    const auto parts = builder->GetPhysicsElements();
    ASSERT_FALSE(parts.empty());
    builder->TurnOffElements();
    EXPECT_EQ(stops, 1);
    for (auto* e : parts) EXPECT_FALSE(e->GetGameObject()->ActiveSelf()) << e->Name();
    builder->TurnOnElements();
    for (auto* e : parts) EXPECT_TRUE(e->GetGameObject()->ActiveSelf()) << e->Name();
    RaceServices().stopReplayPlayer = {};
}

TEST_F(RaceScenario, SelfIgnorableCollidersNeverMeetEachOtherButMeetTheRest) {
    auto* part = engine::GameObject::Create("Part");
    part->SetActive(false);
    auto* a = part->AddComponent<engine::BoxCollider2D>();
    auto* b = engine::GameObject::Create("Child", part)->AddComponent<engine::CircleCollider2D>();
    auto* set = part->AddComponent<PhysicsSelfIgnorableColliders>();
    set->InitChildrenColliders();
    ASSERT_EQ(set->selfIgnorableColliders.size(), 2u);
    auto* other = engine::GameObject::Create("Other")->AddComponent<engine::BoxCollider2D>();
    part->SetActive(true);  // made: the pairs of the list ignore each other
    EXPECT_TRUE(engine::Physics2D::GetIgnoreCollision(a, b));
    EXPECT_TRUE(engine::Physics2D::GetIgnoreCollision(b, a));
    EXPECT_FALSE(engine::Physics2D::GetIgnoreCollision(a, other));
}

TEST_F(RaceScenario, TheBatteryShowsTheRoversChargeOnItsCellsAndHidesItWhenLost) {
    RoverBlackBox* hub = Build(Starter());
    Run(0.3);
    RoverPhysicsElement* battery = Part("part_terra_battery_small_0");
    ASSERT_NE(battery, nullptr);
    engine::GameObject* gauge = battery->GetGameObject()->FindChild("Gauge");
    ASSERT_NE(gauge, nullptr);
    auto* view = gauge->GetComponent<Zelv::BatteryViewRover>();
    ASSERT_NE(view, nullptr);
    const auto& cells = view->Segments();
    ASSERT_EQ(cells.size(), 3u);
    auto alpha = [&](size_t i) { return int(cells[i]->GetComponent<engine::render::SpriteRenderer>()->color.a); };
    for (size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(alpha(i), 255) << i;
    RaceStandIns().states.state = GameModeState::GAME_RUNING;
    hub->SpendEnergy(hub->RealEnergy.Value() - hub->MaxEnergy.Value() * 0.5f);  // half: the first cell full, the middle one blinking
    Run(0.1);
    ASSERT_NEAR(hub->RealEnergy.Value() / hub->MaxEnergy.Value(), 0.5f, 0.01f);
    EXPECT_EQ(alpha(0), 255);
    EXPECT_EQ(alpha(2), 0);
    EXPECT_TRUE(static_cast<Zelv::PingPongAnimation*>(cells[1])->Blinking());
    battery->BringDamageToPart(1000);
    EXPECT_FALSE(gauge->ActiveSelf());
}

TEST_F(RaceScenario, TheGarageReadsAPartsMassFromItsRaceTemplatesBody) {
    auto& parts = Zelv::Data::RoverPartsManager::Instance();
    struct Case {
        const char* id;
        float mass;  // of the body in content/parts/physics/<id>.json
    };
    for (const Case& c : {Case{"part_terra_battery_small", 10}, Case{"part_sand_battery_large", 16}}) {
        auto item = parts.GetPartByID(c.id);
        ASSERT_TRUE(item) << c.id;
        const std::optional<float> mass = Zelv::Data::DataItem::RaceTemplateMassSource()(item->RoverPartPhysicsEl);
        ASSERT_TRUE(mass) << c.id;
        EXPECT_FLOAT_EQ(*mass, c.mass) << c.id;
    }
    EXPECT_FALSE(Zelv::Data::DataItem::RaceTemplateMassSource()("Assets/none.prefab"));
}
