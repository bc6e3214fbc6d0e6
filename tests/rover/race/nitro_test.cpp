// Nitro and exhaust: the wheels' motor modifiers, the timed shot, the health watch and the leak,
// and the exhaust's smoke and pipe shake.
#include "SpecialTestSupport.h"

#include "rover/race/NitroParts.h"

namespace racetest {
namespace {

// Builds a rover with one wheel and checks how nitro and exhaust parts change that wheel's maximum
// RPM and motor force, and when they give the change back. A test adds its parts, calls Build, and
// then runs a first frame, in which the nitro starts watching its health and the exhaust applies
// its modifier. After that it fires, damages or heals and compares the wheel with a base value
// read beforehand. The exhaust tests reuse the same wheel and add the smoke and shake that follow
// the pedal.
class NitroTest : public SpecialPartTest {
protected:
    void SetUp() override {
        SpecialPartTest::SetUp();
        Track().mode = TrackModeValue::Menu;  // the keyboard does not sample; tests set the input
        wheel = AddWheel("Wheel");
    }
    // The Power value is stored under the part's id before the part is added, so it is there when
    // the part reads its properties.
    RoverPartNitroSpecialPhysics* AddNitro(const std::string& name, float power) {
        const std::string id = "part_" + name;
        SetValue(id, RoverPartProperties::Power, power);
        return AddPart<RoverPartNitroSpecialPhysics>(name, id, RoverPartCategories::Frame, 10,
                                                     [](RoverPartNitroSpecialPhysics& n, RoverPhysicsElement& e) {
                                                         n._rpe = &e;
                                                         n._rigidBody = e._partRigidbody2D;
                                                         // A fixed direction in place of a random one makes
                                                         // the leak's force exact enough to compare with
                                                         // numbers.
                                                         n.randomInsideUnitCircle = [] { return engine::Vector2{0, 1}; };
                                                     });
    }
    float MaxRPM() const { return wheel->MainWheel()->MaxWheelRPM(); }
    RoverPartWheelSpecialPhysics* wheel = nullptr;
};

TEST_F(NitroTest, ModifiersFromPower) {
    struct Case {
        float power;
        int truncated;
        float x, y;
    };
    // Power is cut to a whole number before the modifiers are worked out: 10.9 gives the same pair
    // as 10, and 0.5 becomes 0 with both modifiers 0.
    for (const Case& c : {Case{10, 10, 0.448f, 1.002f}, Case{30, 30, 1.97f, 2.16f}, Case{1, 1, 0.02f, 0.2f}, Case{10.9f, 10, 0.448f, 1.002f},
                          Case{0.5f, 0, 0, 0}}) {
        SetValue("part_n", RoverPartProperties::Power, c.power);
        auto* part = MakePart("N", "part_n", RoverPartCategories::Frame);
        // Kept inactive until _rpe is set, so the behaviour does not wake up without its part.
        part->GetGameObject()->SetActive(false);
        auto* n = part->GetGameObject()->AddComponent<RoverPartNitroSpecialPhysics>();
        n->_rpe = part;
        part->GetGameObject()->SetActive(true);
        n->SetupProperties();
        EXPECT_EQ(n->Power(), c.truncated) << c.power;
        EXPECT_NEAR(n->XModifier(), c.x, 5e-3) << c.power;
        EXPECT_NEAR(n->YModifier(), c.y, 5e-3) << c.power;
    }
}

TEST_F(NitroTest, TwoNitrosMultiplyForTenSecondsThenAreUsed) {
    auto* a = AddNitro("NitroA", 10);
    auto* b = AddNitro("NitroB", 30);
    Build();
    engine::Loop::Frame(0.02);  // first frame: health watch
    const float base = MaxRPM();
    const float baseTorque = wheel->MainWheel()->motorForceCurve().Evaluate(0);
    EXPECT_EQ(hub->AvailablesNitro().size(), 2u);
    EXPECT_TRUE(hub->CanUseNitro());

    hub->ActivateNitros();
    // The modifiers multiply rather than add: about 0.448 * 1.97 = 0.88 of the base RPM, while the
    // force below grows by about 1.002 * 2.16 = 2.16.
    EXPECT_NEAR(MaxRPM(), base * a->XModifier() * b->XModifier(), 1e-2);
    EXPECT_NEAR(wheel->MainWheel()->motorForceCurve().Evaluate(0), baseTorque * a->YModifier() * b->YModifier(), 1e-1);
    EXPECT_EQ(a->Timer().Value(), 10.f);
    engine::Loop::RunFrames(250, 0.02);  // 5 s
    EXPECT_NEAR(a->Timer().Value(), 5.f, 0.05);
    EXPECT_FALSE(a->Used());
    // 5.2 s on top of the first 5 s, a little past the end so that rounding in the frame times
    // cannot leave a rest on the timer.
    engine::Loop::RunFrames(260, 0.02);
    EXPECT_EQ(a->Timer().Value(), 0.f);
    EXPECT_TRUE(a->Used());
    EXPECT_TRUE(b->Used());
    EXPECT_NEAR(MaxRPM(), base, 1e-3);
    EXPECT_TRUE(hub->AvailablesNitro().empty());
    hub->ActivateNitros();  // one shot a race
    EXPECT_NEAR(MaxRPM(), base, 1e-3);
}

TEST_F(NitroTest, ASecondPressDuringTheShotStartsItsTenSecondsAgain) {
    auto* n = AddNitro("Nitro", 10);
    Build();
    engine::Loop::Frame(0.02);
    const float base = MaxRPM();
    n->ActivateNitro();
    engine::Loop::RunFrames(250, 0.02);  // 5 s
    n->ActivateNitro();
    EXPECT_EQ(n->Timer().Value(), 10.f);
    EXPECT_NEAR(MaxRPM(), base * n->XModifier(), 1e-2);  // the nitro's one modifier, not a second
    // 6 s into the renewed ten, so about 4 s remain; a timer still counting from the first press
    // would have run out a second ago.
    engine::Loop::RunFrames(300, 0.02);  // 11 s after the first press
    EXPECT_TRUE(n->Firing());
    EXPECT_FALSE(n->Used());
    // 4.2 s more makes 10.2 s since the second press.
    engine::Loop::RunFrames(210, 0.02);
    EXPECT_TRUE(n->Used());
    EXPECT_EQ(n->Timer().Value(), 0.f);
    EXPECT_NEAR(MaxRPM(), base, 1e-3);
}

TEST_F(NitroTest, FallBelowHalfCancelsAndLeaksRepairAllowsAFullShot) {
    auto* n = AddNitro("Nitro", 10);
    Build();
    engine::Loop::Frame(0.02);
    const float base = MaxRPM();
    auto* e = n->RPE();
    auto& body = BodyOf(e);

    n->ActivateNitro();
    engine::Loop::RunFrames(50, 0.02);
    e->BringDamageToPart(6);  // 4 of 10
    EXPECT_FALSE(n->CanUse());
    EXPECT_FALSE(n->Firing());
    // A cancelled shot is not spent, which is what lets the healed part fire again at the end of
    // this test.
    EXPECT_FALSE(n->Used());
    EXPECT_NEAR(MaxRPM(), base, 1e-3);
    EXPECT_TRUE(n->Deflating());
    n->ActivateNitro();
    EXPECT_NEAR(MaxRPM(), base, 1e-3);  // cannot fire below half

    // The leak pushes in the part's own frame for 5 s, and its particles fade in.
    body.rotation = 90;
    // Cleared so that the next frame's push can be read by itself.
    body.force = {0, 0};
    engine::Loop::Frame(0.02);
    // The fixed direction (0, 1) turned by the body's 90 degrees is (-1, 0), so a push of 750
    // lands wholly on negative x.
    EXPECT_NEAR(body.force.x, -750, 1e-2);
    EXPECT_NEAR(body.force.y, 0, 1e-2);
    EXPECT_FLOAT_EQ(n->LeakAngle(), 90);
    engine::Loop::RunFrames(30, 0.02);
    EXPECT_FLOAT_EQ(n->LeakEmission(), n->_leakEmission);
    body.force = {0, 0};
    engine::Loop::RunFrames(250, 0.02);
    EXPECT_FALSE(n->Deflating());
    // A leak of 5 s makes 250 pushes at 0.02 s. 31 frames ran before the force was cleared, so
    // about 220 pushes, or -165000, are left; the tolerance allows two pushes either way.
    EXPECT_NEAR(body.force.x, -750 * (250 - 31 + 1), 750 * 2);  // stopped after 5 s in all
    engine::Loop::RunFrames(30, 0.02);
    EXPECT_EQ(n->LeakEmission(), 0.f);

    e->BringDamageToPart(1);  // a second fall needs a rise first: nothing new
    EXPECT_FALSE(n->Deflating());
    // From 3 to 8 of 10 crosses half upwards. The part then tries to stop the leak, finds none
    // running and logs it, which the next line uses as proof that the crossing was noticed.
    e->Heal(5);  // 8 of 10: usable again; the leak is already over
    EXPECT_TRUE(log.Contains("RoverPartNitroSpecialPhysics.DeactivateDeflation: no deflation."));
    EXPECT_TRUE(n->CanUse());
    n->ActivateNitro();
    EXPECT_EQ(n->Timer().Value(), 10.f);
    EXPECT_NEAR(MaxRPM(), base * n->XModifier(), 1e-2);
}

TEST_F(NitroTest, StartingBelowHalfNeitherFiresNorLeaks) {
    auto* n = AddNitro("Nitro", 10);
    auto* weak = AddNitro("Weak", 0.9f);  // Power below 1 never fires
    Build();
    // Hurt to 3 of 10 before the first frame, so the health watch starts below half and sees no
    // fall; a leak needs the fall itself.
    n->RPE()->BringDamageToPart(7);
    engine::Loop::Frame(0.02);
    EXPECT_FALSE(n->CanUse());
    EXPECT_FALSE(n->Deflating());
    const float base = MaxRPM();
    hub->ActivateNitros();
    EXPECT_NEAR(MaxRPM(), base, 1e-3);
    EXPECT_FALSE(weak->Firing());
    // The damaged nitro is still listed although CanUse is false: the list leaves out parts
    // without Power, not those below half health.
    EXPECT_EQ(hub->AvailablesNitro().size(), 1u);  // the weak one has Power 0
    n->RPE()->Heal(5);
    EXPECT_TRUE(n->CanUse());
    EXPECT_TRUE(log.Contains("RoverPartNitroSpecialPhysics.DeactivateDeflation: no deflation."));
}

TEST_F(NitroTest, CutOffCancelsTheShot) {
    auto* n = AddNitro("Nitro", 10);
    Build();
    engine::Loop::Frame(0.02);
    const float base = MaxRPM();
    n->ActivateNitro();
    n->ActivateNitro();  // a second press while firing does not restart the shot
    n->RPE()->MakePartDisabled(false);
    EXPECT_NEAR(MaxRPM(), base, 1e-3);
    EXPECT_FALSE(n->Used());
    EXPECT_EQ(hub->AvailablesNitro().size(), 0u);  // no longer Enabled
    // The count shows that the shot's entry was taken off the wheel; equal RPM alone would also
    // fit an entry left behind with a factor of 1.
    EXPECT_EQ(wheel->MainWheel()->ModificatorCount(), 1u);  // the wheel's own
}

class ExhaustTest : public NitroTest {
protected:
    RoverPartExhaustSpecialPhysics* AddExhaust(float power) {
        SetValue("part_exhaust", RoverPartProperties::Power, power);
        return AddPart<RoverPartExhaustSpecialPhysics>("Exhaust", "part_exhaust", RoverPartCategories::Frame, 10,
                                                       [](RoverPartExhaustSpecialPhysics& x, RoverPhysicsElement& e) { x._rpe = &e; });
    }
};

// Each pair is the exhaust's Power and the expected RPM factor, which is Power / 28: 56 gives 2
// and 14 gives 0.5.
class ExhaustPowerTest : public ExhaustTest, public ::testing::WithParamInterface<std::pair<float, float>> {};

TEST_P(ExhaustPowerTest, StretchesTheRPMRangeWhileConnected) {
    const auto [power, factor] = GetParam();
    auto* x = AddExhaust(power);
    Build();
    // Read before the first frame, because the modifier is applied in that frame and would already
    // be in the base.
    const float base = MaxRPM();
    const float torque = wheel->MainWheel()->motorForceCurve().Evaluate(0);
    engine::Loop::Frame(0.02);
    EXPECT_TRUE(x->ModifierApplied());
    EXPECT_NEAR(MaxRPM(), base * factor, 1e-3);
    EXPECT_NEAR(wheel->MainWheel()->motorForceCurve().Evaluate(0), torque, 1e-3);
    x->RPE()->BringDamageToPart(100);
    EXPECT_FALSE(x->ModifierApplied());
    EXPECT_NEAR(MaxRPM(), base, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Powers, ExhaustPowerTest,
                         ::testing::Values(std::pair{28.f, 1.f}, std::pair{56.f, 2.f}, std::pair{14.f, 0.5f}));

// Power 56 would double the RPM, so a modifier applied by mistake could not hide the way the
// factor 1 of Power 28 would.
TEST_F(ExhaustTest, CutOffBeforeItsFirstFrameNeverApplies) {
    auto* x = AddExhaust(56);
    Build();
    const float base = MaxRPM();
    x->RPE()->MakePartDisabled(false);
    engine::Loop::Frame(0.02);
    EXPECT_FALSE(x->ModifierApplied());
    EXPECT_NEAR(MaxRPM(), base, 1e-3);
    EXPECT_EQ(x->AccelerateSmokeRate() + x->NeutralSmokeRate(), 0.f);
}

TEST_F(ExhaustTest, SmokeAndShakeFollowThePedal) {
    auto* x = AddExhaust(28);
    Build();
    auto* input = InputController::Instance();
    struct Case {
        float pedal, accelerate, neutral, angle, duration;
    };
    // Smoke goes by the size of the pedal, 30 * |p| accelerating and 8 * (1 - |p|) neutral, so 0.5
    // and -0.5 both give 15 and 4. The shake goes by its sign: only a forward pedal gives 7
    // degrees in 0.05 s, while braking shakes like standing still.
    for (const Case& c : {Case{0, 0, 8, 8, 0.1f}, Case{1, 30, 0, 7, 0.05f}, Case{0.5f, 15, 4, 7, 0.05f}, Case{-0.5f, 15, 4, 8, 0.1f}}) {
        // Set straight on the controller; Menu mode keeps the sampling from overwriting it in the
        // frame below.
        input->HorizontalForce.SetValue(c.pedal);
        engine::Loop::Frame(0.02);
        EXPECT_FLOAT_EQ(x->AccelerateSmokeRate(), c.accelerate) << c.pedal;
        EXPECT_FLOAT_EQ(x->NeutralSmokeRate(), c.neutral) << c.pedal;
        EXPECT_FLOAT_EQ(x->PipeShakeAngle(), c.angle) << c.pedal;
        EXPECT_FLOAT_EQ(x->PipeShakeDuration(), c.duration) << c.pedal;
    }
    x->RPE()->BringDamageToPart(100);
    // Full pedal would give a rate of 30, so the 0 below comes from the broken part and not from
    // an idle pedal.
    input->HorizontalForce.SetValue(1);
    engine::Loop::Frame(0.02);
    EXPECT_EQ(x->AccelerateSmokeRate(), 0.f);
    EXPECT_FALSE(x->PipeShaking());
}

}  // namespace
}  // namespace racetest
