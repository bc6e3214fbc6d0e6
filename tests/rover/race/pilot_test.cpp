// The pilot: how each hit ends the run (once), the head in a fluid, the rudder and the head torque.
#include "RaceTestSupport.h"

#include "core/toolkit/Presets.h"
#include "rover/race/PilotController.h"
#include "rover/race/UtilityParts.h"

#include "engine/base/Time.h"
#include "engine/render/ParticleSystem.h"

namespace racetest {
namespace {

namespace LP = Zelv::Presets;

// Keeps the last motor state and speed it was given. Switching the motor off leaves the old speed
// in place, so the speed means something only while the motor is on.
struct FakeRudder final : IHingeMotor {
    bool on = false;
    float speed = 0;
    bool Alive() const override { return true; }
    bool MotorOn() const override { return on; }
    void SetMotorOn(bool o) override { on = o; }
    void SetMotorSpeed(float s) override { speed = s; }
};

// A cockpit carrying the pilot, joined to a battery so that the hub has energy to spend. Hits are
// delivered by calling the two helpers directly; the fake body and rudder record how the pilot
// reacts.
class PilotTest : public RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        cockpit = MakePart("Cockpit", "part_cockpit", RoverPartCategories::Cockpit, 50);
        auto* bat = MakePart("Bat", "part_bat", RoverPartCategories::Battery);
        SetValue("part_bat", RoverPartProperties::Capacity, 10);
        // Switched off while its component is added and given its part, so that the component
        // wakes with the field already set. The pilot's object below is built the same way.
        bat->GetGameObject()->SetActive(false);
        bat->GetGameObject()->AddComponent<RoverPartBatterySpecialPhysics>()->_roverPhysicsElement = bat;
        bat->GetGameObject()->SetActive(true);
        auto* pilotObject = engine::GameObject::Create("Pilot", cockpit->GetGameObject());
        pilotObject->SetActive(false);
        pilot = pilotObject->AddComponent<PilotController>();
        auto* head = engine::GameObject::Create("Head", pilotObject);
        head->SetTag("PilotHead");
        head->GetTransform()->SetLocalPosition({0, 1, 0});
        headHelper = head->AddComponent<PilotCollisionHelper>();
        bodyHelper = engine::GameObject::Create("Body", pilotObject)->AddComponent<PilotCollisionHelper>();
        pilot->_head = head;
        headBody = std::make_shared<FakeBody>();
        pilot->_headRB = headBody;
        pilot->rudderJoint = rudder;
        pilotObject->SetActive(true);
        Join(cockpit, bat);
        hub = BuildHub(cockpit, {cockpit, bat});
        engine::Loop::Frame(0.02);  // Start wires the helpers
        RaceStandIns().states.state = GameModeState::GAME_RUNING;
    }
    engine::GameObject* Zone(int layer, float y) {
        auto* z = engine::GameObject::Create("Zone");
        z->SetLayer(layer);
        z->GetTransform()->SetPosition({0, y, 0});
        return z;
    }
    RoverPhysicsElement* cockpit = nullptr;
    PilotController* pilot = nullptr;
    PilotCollisionHelper* headHelper = nullptr;
    PilotCollisionHelper* bodyHelper = nullptr;
    std::shared_ptr<FakeBody> headBody;
    std::shared_ptr<FakeRudder> rudder = std::make_shared<FakeRudder>();
    RoverBlackBox* hub = nullptr;
};

// The layer decides whether a zone ends the run, and its height against the pilot gives the
// reason: water at 5 is up, while water at 0, level with the pilot, is already down.
TEST_F(PilotTest, HeadInAFluidOrADeadlyZone) {
    struct Case {
        int layer;
        float zoneY;
        bool body;  // entered by the body, not the head
        std::vector<RaceEndReason> fails;
    };
    const Case cases[] = {
        {LP::LayerPresets::Water, 5, false, {RaceEndReason::CriticalAltitudeUp}},
        {LP::LayerPresets::Water, 0, false, {RaceEndReason::CriticalAltitudeDown}},  // at the pilot's height
        {LP::LayerPresets::DeathTrigger, -3, false, {RaceEndReason::CriticalAltitudeDown}},
        {LP::LayerPresets::TrackDecor, 5, false, {}},
        {LP::LayerPresets::Water, 5, true, {}},  // only the head counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        // A run fails only once, so each case needs a fresh rover. The calls stay balanced: the
        // framework's SetUp comes before the first one here and its TearDown after the last.
        TearDown();
        SetUp();
        pilot->SetPilotIgnoreCollisions(true);  // a roof does not protect the head
        (c.body ? bodyHelper : headHelper)->OnPilotTriggerEnter(Zone(c.layer, c.zoneY));
        EXPECT_EQ(States().fails, c.fails);
    }
}

TEST_F(PilotTest, AHitEndsTheRunOnceAndNotUnderARoof) {
    pilot->SetPilotIgnoreCollisions(true);
    bodyHelper->OnPilotCollisionEnter(LP::LayerPresets::TerrainGrass);
    EXPECT_TRUE(States().fails.empty());
    pilot->SetPilotIgnoreCollisions(false);
    // A contact that outlasts the roof's protection must count without a new enter. The head's hit
    // after it must add neither a second failure nor a second sound.
    bodyHelper->OnPilotCollisionStay(LP::LayerPresets::TerrainGrass);
    headHelper->OnPilotCollisionEnter(LP::LayerPresets::TerrainGrass);
    EXPECT_EQ(States().fails, std::vector<RaceEndReason>{RaceEndReason::PilotDown});
    EXPECT_EQ(Sounds().effects, std::vector<int>{430});
    EXPECT_TRUE(pilot->PilotDown());
}

// After a knock in a running race the stars' speed is restored first, within 0.56 game seconds,
// and the stars go off later, by 1.04. The hit text stays up.
TEST_F(PilotTest, AKnockShowsTheStarsAndTheHitTextAndTimesThemOnGameTime) {
    struct Case {
        RaceEndReason reason;
        GameModeState state;
        bool shown;       // stars and hit text come up
        bool starsStay;   // the stars are never taken away
    };
    const Case cases[] = {
        {RaceEndReason::PilotDown, GameModeState::GAME_RUNING, true, false},
        {RaceEndReason::PilotDown, GameModeState::FUEL_EMPTY, true, true},  // out of energy the stars stay
        {RaceEndReason::CriticalAltitudeDown, GameModeState::GAME_RUNING, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.reason));
        TearDown();
        SetUp();
        auto* stars = engine::GameObject::Create("Stars", pilot->GetGameObject());
        stars->SetActive(false);
        pilot->HeadbangStarsParticles = stars->AddComponent<engine::render::ParticleSystem>();
        pilot->HeadbangStarsParticles->simulationSpeed = 1.5f;
        auto* text = engine::GameObject::Create("HitText", pilot->GetGameObject());
        text->SetActive(false);
        pilot->HeadbangHitTextParticles = text;
        RaceStandIns().states.state = c.state;
        pilot->MakeHit(c.reason);
        EXPECT_EQ(stars->ActiveSelf(), c.shown);
        EXPECT_EQ(text->ActiveSelf(), c.shown);
        // Tells the remembered speed from the current one: the pilot must bring back the 1.5 it
        // found at the hit. Where the stars stay or never came up, this 0.2 must survive.
        pilot->HeadbangStarsParticles->simulationSpeed = 0.2f;  // slowed meanwhile
        engine::Time::timeScale = 0.5;  // slow motion: 0.04 s of game time a frame
        // On unscaled time these 14 frames would be 1.12 s, past the moment when the stars vanish,
        // and the check that they are still up would fail.
        engine::Loop::RunFrames(14, 0.08);  // 0.56 game seconds
        EXPECT_FLOAT_EQ(pilot->HeadbangStarsParticles->simulationSpeed, c.starsStay ? 0.2f : 1.5f);
        EXPECT_EQ(stars->ActiveSelf(), c.shown);
        engine::Loop::RunFrames(12, 0.08);  // past 1 game second
        engine::Time::timeScale = 1;
        EXPECT_EQ(stars->ActiveSelf(), c.shown && c.starsStay);
        // Taking the stars away leaves their speed at the remembered value divided by 0.3, so 1.5
        // becomes 5.
        if (!c.starsStay) { EXPECT_NEAR(pilot->HeadbangStarsParticles->simulationSpeed, 1.5f / 0.3f, 1e-4); }
        EXPECT_EQ(text->ActiveSelf(), c.shown);
    }
}

// The motor turns against the pedal, at 150 for a full press, so -0.5 gives 75; a full boost makes
// it 1000. A pedal at 0 switches the motor off. The head's torque follows the pedal alone,
// whatever the boost.
TEST_F(PilotTest, RudderFollowsBoostOverPedalAndIsReleasedWithoutEnergy) {
    auto* input = InputController::Instance();
    struct Case {
        float pedal, boost;
        bool on;
        float speed;
    };
    for (const Case& c : {Case{1, 0, true, -150}, Case{1, 1, true, -1000}, Case{-0.5f, 0, true, 75}, Case{0, 0, false, 0}}) {
        input->HorizontalForce.SetValue(c.pedal);
        input->BoostForce.SetValue(c.boost);
        headBody->torque = 0;
        engine::Loop::Frame(0.02);
        EXPECT_EQ(rudder->on, c.on) << c.pedal << " " << c.boost;
        if (c.on) { EXPECT_FLOAT_EQ(rudder->speed, c.speed); }
        EXPECT_FLOAT_EQ(headBody->torque, 300 * c.pedal);
    }
    input->HorizontalForce.SetValue(1);
    // The input matches the first case, pedal 1 without boost, so only the missing energy can
    // explain a motor that is off.
    hub->SpendEnergy(100);
    headBody->torque = 0;
    engine::Loop::Frame(0.02);
    EXPECT_FALSE(rudder->on);
    EXPECT_FLOAT_EQ(headBody->torque, 300.f);  // the head still turns
}

// Counter-clockwise is positive: from straight up to up-left is 45, to up-right -45. Length plays
// no part, and a zero vector gives exactly 0 instead of an undefined angle.
TEST_F(PilotTest, SignedTiltAngle) {
    EXPECT_NEAR(PilotController::SignedAngle({0, 1}, {0, 2}), 0, 1e-4);
    EXPECT_NEAR(PilotController::SignedAngle({0, 1}, {-1, 1}), 45, 1e-3);
    EXPECT_NEAR(PilotController::SignedAngle({0, 1}, {1, 1}), -45, 1e-3);
    EXPECT_EQ(PilotController::SignedAngle({0, 0}, {1, 1}), 0);
}

// Breaking the cockpit releases the seat joint, throws the listed bodies and counts as the pilot
// going down. A ground hit after that, as a thrown pilot may well have, must not add a second
// failure.
TEST_F(PilotTest, LosingTheCockpitCatapultsThePilotAndFailsOnce) {
    auto body = std::make_shared<FakeBody>();
    pilot->rbList = {body};
    auto seat = std::make_shared<FakeJoint>();
    pilot->_jointForCatapult = {seat};
    cockpit->BringDamageToPart(1000);
    EXPECT_FALSE(seat->alive);
    EXPECT_NEAR(body->impulse.y, 1000, 1e-3);  // along the pilot's up
    EXPECT_EQ(States().fails, std::vector<RaceEndReason>{RaceEndReason::PilotDown});
    bodyHelper->OnPilotCollisionEnter(LP::LayerPresets::TerrainGrass);
    EXPECT_EQ(States().fails.size(), 1u);
}

}  // namespace
}  // namespace racetest
