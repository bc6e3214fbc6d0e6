// Turbo and auto turbo: the push against speed, energy, the boost sound's pairing, and the flight of
// a cut-off turbine.
#include "SpecialTestSupport.h"

#include "rover/race/Turbines.h"

namespace racetest {
namespace {

// Parts are added first and joined by Build; after that a test sets the input and either steps one
// part by hand or runs whole frames.
class TurbineTest : public SpecialPartTest {
protected:
    void SetUp() override {
        SpecialPartTest::SetUp();
        Track().mode = TrackModeValue::Menu;  // the keyboard does not sample; tests set the input
        input = InputController::Instance();
    }
    // A power setting of 4.3 comes out as Power() 100, and a consumption of 10 costs 10 × 0.02 =
    // 0.2 a step at full boost.
    RoverPartTurboSpecialPhysics* AddTurbo(float power, float consumption = 10) {
        SetValue("part_turbo", RoverPartProperties::Power, power);
        SetValue("part_turbo", RoverPartProperties::Consumption, consumption);
        return AddPart<RoverPartTurboSpecialPhysics>("Turbo", "part_turbo", RoverPartCategories::Frame, 10,
                                                     [](RoverPartTurboSpecialPhysics& t, RoverPhysicsElement& e) { t._roverPhysicsElement = &e; });
    }
    RoverPartAutoTurboSpecialPhysics* AddAutoTurbo(float power, float consumption = 10) {
        SetValue("part_auto", RoverPartProperties::Power, power);
        SetValue("part_auto", RoverPartProperties::Consumption, consumption);
        return AddPart<RoverPartAutoTurboSpecialPhysics>("Auto", "part_auto", RoverPartCategories::Frame, 10,
                                                         [](RoverPartAutoTurboSpecialPhysics& t, RoverPhysicsElement& e) {
                                                             t._roverPhysicsElement = &e;
                                                             // Replaces the random draw so that the direction
                                                             // after a cut-off is predictable: 0.9 gives -1.
                                                             t.random = [] { return 0.9f; };
                                                         });
    }
    InputController* input = nullptr;
};

// The values fit 300 × power × step / speed, with the speed's sign ignored and its size taken as
// at least 2. At 36 that is 600 / 36 = 16.667; at 1 it is 600 / 2 = 300, so the push stays bounded
// near a standstill.
TEST(TurbinePush, AgainstSpeed) {
    struct Case {
        float power, speed, force;
    };
    for (const Case& c : {Case{100, 36, 16.667f}, Case{100, 1, 300}, Case{100, -36, 16.667f}, Case{1, 2, 3}}) {
        EXPECT_NEAR(Turbines::Push(c.power, 0.02f, c.speed), c.force, 1e-3) << c.power << " " << c.speed;
    }
}

TEST_F(TurbineTest, TurboPushesTheSameForAnyBoostAndSpendsByIt) {
    auto* turbo = AddTurbo(4.3f);
    auto* tiny = AddAutoTurbo(0.05f);
    Build();
    EXPECT_EQ(turbo->Power(), 100);
    EXPECT_EQ(tiny->Power(), 1);  // 1.16 truncated
    auto& body = BodyOf(turbo->RPE());
    body.rotation = 90;  // the push is in the turbine's own frame
    struct Case {
        float boost, speed, fx, fy, spent;
    };
    // The order matters for the sound: three boosting cases in a row give a single start, and the
    // closing case at boost 0 gives the single stop. Spending follows the boost, 0.1 × 10 × 0.02 =
    // 0.02, while the push stays whole.
    for (const Case& c : {Case{1, 36, 0, 16.667f, 0.2f}, Case{0.1f, 36, 0, 16.667f, 0.02f}, Case{1, 1, 0, 300, 0.2f}, Case{0, 36, 0, 0, 0}}) {
        input->BoostForce.SetValue(c.boost);
        hub->RealSpeedGlobal.SetValue(c.speed);
        body.force = {0, 0};
        const float before = hub->RealEnergy.Value();
        turbo->PhysicsStep();
        EXPECT_NEAR(body.force.x, c.fx, 1e-2) << c.boost << " " << c.speed;
        EXPECT_NEAR(body.force.y, c.fy, 1e-2) << c.boost << " " << c.speed;
        EXPECT_NEAR(before - hub->RealEnergy.Value(), c.spent, 1e-4) << c.boost;
    }
    EXPECT_EQ(Sounds().boostStarts, 1);  // on while boosting, off at boost 0
    EXPECT_EQ(Sounds().boostStops, 1);
    EXPECT_EQ(turbo->effects.triggers, (std::vector<std::string>{"Impulse", "StopShake"}));

    // Without energy: no push, no spending, effects off.
    input->BoostForce.SetValue(1);
    // Switches the effects on again while there is energy; otherwise the empty step would have
    // nothing to switch off, and comparing starts with stops would prove little.
    turbo->PhysicsStep();
    hub->SpendEnergy(1000);
    body.force = {0, 0};
    turbo->PhysicsStep();
    EXPECT_EQ(body.force.y, 0.f);
    EXPECT_EQ(Sounds().boostStarts, Sounds().boostStops);
}

// However the boost ends, its start must be matched by one stop, and a part lost while idle must
// send no stop at all.
TEST_F(TurbineTest, SoundPairingThroughCutOffAndBreak) {
    struct Case {
        const char* what;
        bool boosting, breakIt;
        int stops;
    };
    for (const Case& c : {Case{"cut off while boosting", true, false, 1}, Case{"cut off while idle", false, false, 0},
                          Case{"broken while boosting", true, true, 1}}) {
        SCOPED_TRACE(c.what);
        auto* turbo = AddTurbo(4.3f);
        Build();
        input->BoostForce.SetValue(c.boosting ? 1.f : 0.f);
        turbo->PhysicsStep();
        // Cleared just before the part is lost, so only stops sent from then on are counted. The
        // further step below must not send another.
        Sounds().boostStops = 0;
        if (c.breakIt)
            turbo->RPE()->BringDamageToPart(100);
        else
            turbo->RPE()->MakePartDisabled(false);
        EXPECT_EQ(Sounds().boostStops, c.stops);
        turbo->PhysicsStep();
        EXPECT_EQ(Sounds().boostStops, c.stops);
        EXPECT_EQ(Sounds().boostStarts, c.boosting ? 1 : 0);
        // A turbine that is cut off keeps its strategy, while a broken one has dropped it.
        EXPECT_EQ(turbo->HasStrategy(), !c.breakIt);
        // Next case on a fresh rover.
        engine::Loop::Reset();
        ResetRaceServices();
        // This is the base SetUp, so the menu mode and the input pointer that TurbineTest adds are
        // set again by hand.
        SpecialPartTest::SetUp();
        Track().mode = TrackModeValue::Menu;
        input = InputController::Instance();
    }
}

TEST_F(TurbineTest, CutOffTurboFliesSpinsAndBreaks) {
    auto* turbo = AddTurbo(4.3f);
    Build();
    auto& body = BodyOf(turbo->RPE());
    turbo->RPE()->MakePartDisabled(false);
    ASSERT_TRUE(turbo->IsCutOff());
    body.force = {0, 0};
    engine::Loop::Frame(0.02);
    // 1200 / 0.4 = 3000, ten times the 300 that an attached turbo of this power gives near a
    // standstill.
    EXPECT_NEAR(body.force.x, 60000 * 0.02f / (2.f / 5), 1e-1);  // its own thrust, boost or not
    EXPECT_EQ(body.rotation, 0.f);
    engine::Loop::RunFrames(30, 0.02);  // past 0.5 s: spinning at 500 degrees a second
    const float r = body.rotation;
    EXPECT_GT(r, 0.f);
    engine::Loop::Frame(0.02);
    // 500 degrees a second over a step of 0.02 s.
    EXPECT_NEAR(body.rotation - r, 10, 1e-3);
    EXPECT_NE(turbo->RPE()->ElementState, RoverPhysicsElement::ElementStates::Broken);
    // Since the cut-off 162 frames have run, 3.24 s, enough for the turbine to break. Breaking
    // drops the strategy and ends the spin, as the last five frames show.
    engine::Loop::RunFrames(130, 0.02);  // 3 s in all
    EXPECT_EQ(turbo->RPE()->ElementState, RoverPhysicsElement::ElementStates::Broken);
    EXPECT_FALSE(turbo->HasStrategy());
    const float stopped = body.rotation;
    engine::Loop::RunFrames(5, 0.02);
    EXPECT_EQ(body.rotation, stopped);
}

// Reversing the pedal from 1 to -1 turns the push and the effect around but keeps the sound
// running, so one start and one stop cover both directions and the release.
TEST_F(TurbineTest, AutoTurboFollowsThePedalAndKicksOnceWhenCutOff) {
    auto* autoTurbo = AddAutoTurbo(4.3f, 10);
    Build();
    auto& body = BodyOf(autoTurbo->RPE());
    hub->RealSpeedGlobal.SetValue(36);
    for (float direction : {1.f, -1.f}) {
        input->HorizontalForceTarget.SetValue(direction);
        body.force = {0, 0};
        const float before = hub->RealEnergy.Value();
        autoTurbo->PhysicsStep();
        EXPECT_NEAR(body.force.x, direction * 16.667f, 1e-2);
        EXPECT_NEAR(before - hub->RealEnergy.Value(), 0.2f, 1e-4);  // the same either way
        EXPECT_EQ(autoTurbo->effects.direction, int(direction));
    }
    input->HorizontalForceTarget.SetValue(0);
    autoTurbo->PhysicsStep();
    EXPECT_EQ(autoTurbo->effects.direction, 0);
    EXPECT_EQ(Sounds().boostStarts, 1);
    EXPECT_EQ(Sounds().boostStops, 1);

    // The kick depends on the mass, so a known one is set: 2 × 250 × 60 × 0.02 / 0.4 = 1500.
    body.mass = 2;
    autoTurbo->RPE()->MakePartDisabled(false);
    EXPECT_EQ(autoTurbo->effects.direction, -1);  // 0.5 - 0.9 < 0
    body.force = {0, 0};
    engine::Loop::RunFrames(3, 0.02);
    EXPECT_NEAR(body.force.x, 2 * 250 * 60 * 0.02f / (2.f / 5), 1e-1);  // one kick only
    // Makes 153 frames since the cut-off, 3.06 s, by when this turbine has broken as the turbo
    // does.
    engine::Loop::RunFrames(150, 0.02);
    EXPECT_EQ(autoTurbo->RPE()->ElementState, RoverPhysicsElement::ElementStates::Broken);
    EXPECT_FALSE(autoTurbo->HasStrategy());
}

}  // namespace
}  // namespace racetest

namespace racetest {
namespace {

TEST_F(TurbineTest, BroomPushesWithoutTheDivisionByFiveAndFallsApart) {
    SetValue("part_broom", RoverPartProperties::Power, 4.3f);
    SetValue("part_broom", RoverPartProperties::Consumption, 10);
    auto joint = std::make_shared<FakeJoint>();
    auto* muscleObject = engine::GameObject::Create("Handle");
    auto* muscle = muscleObject->AddComponent<HingeJointMuscle>();
    auto* broom = AddPart<RoverPartTurboBroomSpecialPhysics>("Broom", "part_broom", RoverPartCategories::Frame, 10,
                                                             [&](RoverPartTurboBroomSpecialPhysics& b, RoverPhysicsElement& e) {
                                                                 b._roverPhysicsElement = &e;
                                                                 // The null entry checks that falling apart copes
                                                                 // with a joint that is not set.
                                                                 b._broomJoints = {joint, nullptr};
                                                                 b._broomMuscle = muscle;
                                                             });
    Build();
    engine::Loop::Frame(0.02);
    auto& body = BodyOf(broom->RPE());
    hub->RealSpeedGlobal.SetValue(36);
    input->BoostForce.SetValue(0.5f);
    const float before = hub->RealEnergy.Value();
    broom->PhysicsStep();
    // Half boost still gives the whole push, 600 / 36 = 16.667, but halves the spending to 0.1 for
    // the step.
    EXPECT_NEAR(body.force.x, 300 * 100 * 0.02f / 36, 1e-3);
    EXPECT_NEAR(before - hub->RealEnergy.Value(), 0.5f * 10 * 0.02f, 1e-4);
    EXPECT_TRUE(broom->boostLight);

    // Empty: no push and no spending, even before the broom first became active.
    hub->SpendEnergy(1000);
    body.force = {0, 0};
    broom->PhysicsStep();
    EXPECT_EQ(body.force.x, 0.f);
    EXPECT_FALSE(broom->boostLight);

    // Unlike the two turbos, a cut-off broom counts as broken at once. Its muscle is switched off,
    // and a break force and torque of 0 leave the joint nothing to hold with.
    broom->RPE()->MakePartDisabled(false);
    EXPECT_TRUE(broom->IsBroken());
    EXPECT_FALSE(muscle->_muscleEnabled);
    EXPECT_EQ(joint->breakForce, 0.f);
    EXPECT_EQ(joint->breakTorque, 0.f);
}

}  // namespace
}  // namespace racetest
