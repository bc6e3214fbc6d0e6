// Propeller: the spin ramp and run-down, the push against speed, energy, the boost sound and the
// finish braking.
#include "SpecialTestSupport.h"

#include "rover/race/Propeller.h"

namespace racetest {
namespace {

class PropellerTest : public SpecialPartTest {
protected:
    void SetUp() override {
        SpecialPartTest::SetUp();
        Track().mode = TrackModeValue::Menu;
        input = InputController::Instance();
        SetValue("part_prop", RoverPartProperties::Power, 4.3f);
        SetValue("part_prop", RoverPartProperties::Consumption, 10);
        prop = AddPart<RoverPartPropellerSpecialPhysics>("Prop", "part_prop", RoverPartCategories::Frame, 10,
                                                         [](RoverPartPropellerSpecialPhysics& p, RoverPhysicsElement& e) { p._roverPhysicsElement = &e; });
        Build();
        engine::Loop::Frame(0.02);  // its first frame: subscriptions
    }
    void Steps(int n, float pedal) {
        input->HorizontalForce.SetValue(pedal);
        for (int i = 0; i < n; ++i) prop->PhysicsStep();
    }
    InputController* input = nullptr;
    RoverPartPropellerSpecialPhysics* prop = nullptr;
};

TEST_F(PropellerTest, SpinRampsUpInOneSecondAndRunsDownInTwo) {
    EXPECT_NEAR(prop->Power(), 100, 1e-3);
    prop->propellerSpeed = 0;  // the first frame's step has already flickered it to -0.01
    Steps(50, 1);
    EXPECT_NEAR(prop->propellerSpeed, 1, 1e-4);
    Steps(100, 0);
    EXPECT_NEAR(prop->propellerSpeed, 0, 1e-4);
    Steps(1, 0);  // a stopped blade flickers between 0 and -0.01
    EXPECT_NEAR(prop->propellerSpeed, -0.01f, 1e-4);
    Steps(1, 0);
    EXPECT_NEAR(prop->propellerSpeed, 0, 1e-4);
    Steps(51, -1);
    EXPECT_NEAR(prop->propellerSpeed, -1, 1e-4);
    EXPECT_NEAR(prop->windStartSpeed, 5, 1e-3);  // blown the other way
}

TEST_F(PropellerTest, PushAgainstSpeedAndEnergy) {
    auto& body = BodyOf(prop->RPE());
    struct Case {
        float spin, pedal, speed, force, spent;
    };
    // The pedal adds pedal × 0.02 to the spin before the push.
    for (const Case& c : {Case{0.98f, 1, 100, 0.8f, 0.2f}, Case{0.98f, 1, 1, 40, 0.2f}, Case{-0.98f, -1, -100, -0.8f, 0.2f},
                          Case{0.49f, 0.5f, 100, 0.4f, 0.1f}}) {
        prop->propellerSpeed = c.spin;
        hub->RealSpeedGlobal.SetValue(c.speed);
        body.force = {0, 0};
        const float before = hub->RealEnergy.Value();
        Steps(1, c.pedal);
        EXPECT_NEAR(body.force.x, c.force, 1e-3) << c.spin << " " << c.speed;
        EXPECT_NEAR(before - hub->RealEnergy.Value(), c.spent, 1e-4) << c.pedal;
    }
    // Lost: the spin drops to 0 and runs down, no push, no spending.
    prop->RPE()->MakePartDisabled(false);
    EXPECT_TRUE(prop->IsBroken());
    body.force = {0, 0};
    const float before = hub->RealEnergy.Value();
    Steps(10, 1);
    EXPECT_EQ(body.force.x, 0.f);
    EXPECT_EQ(hub->RealEnergy.Value(), before);
}

TEST_F(PropellerTest, BoostSoundStopsWithoutEnergyAndComesBack) {
    input->BoostForce.SetValue(1);
    engine::Loop::Frame(0.02);
    EXPECT_EQ(Sounds().boostStarts, 1);
    hub->SpendEnergy(1000);
    Steps(1, 1);
    EXPECT_EQ(Sounds().boostStops, 1);
    engine::Loop::Frame(0.02);
    EXPECT_EQ(Sounds().boostStarts, 1);  // not while empty
    hub->RealEnergy.SetValue(10);
    engine::Loop::Frame(0.02);
    EXPECT_EQ(Sounds().boostStarts, 2);
    input->BoostForce.SetValue(0);
    engine::Loop::Frame(0.02);
    EXPECT_EQ(Sounds().boostStops, 2);
}

TEST_F(PropellerTest, FinishBrakingHoldsAForwardRoverAtZero) {
    auto& body = BodyOf(prop->RPE());
    body.velocity = {6, -1};
    prop->StartAutoBraking(1);
    hub->CurrentAutopilotMode = RoverBlackBox::RoverAutopilotMode::OnFinishBraking;
    prop->PhysicsStep();
    EXPECT_EQ(body.velocity.x, 0.f);  // the start velocity is never above 0
    EXPECT_EQ(body.velocity.y, -1.f);
    body.velocity = {-4, 0};
    prop->StartAutoBraking(1);
    prop->PhysicsStep();
    EXPECT_NEAR(body.velocity.x, -4 * prop->CurrentAcceleration(), 1e-4);
    EXPECT_NEAR(prop->CurrentAcceleration(), 1, 1e-4);  // no distance covered yet
}

}  // namespace
}  // namespace racetest
