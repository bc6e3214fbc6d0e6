// Wheels: the motor curve, the drive table, energy, the spring, spring damage, finish braking,
// and the wheel body's speeds and ground surfaces.
#include "RaceTestSupport.h"

#include "core/toolkit/Presets.h"
#include "rover/race/RoverPartWheelSpecialPhysics.h"
#include "rover/race/UtilityParts.h"

namespace racetest {
namespace {

using Wheel = RoverPartWheelSpecialPhysics::Wheel;
using Curve = engine::tween::AnimationCurve;
using Keyframe = engine::tween::Keyframe;
using Surface = RoverPartWheelComponentPhysics::GroundSurface;
namespace LP = Zelv::Presets;

// Tests the rover's driven wheel against fake bodies, joints and colliders that record what is
// written to them. The first two tests work on the motor curve alone. The fixture then joins a
// cockpit, a battery and one wheel into a rover; its tests set the fake body's spin, call a wheel
// step or run frames, and read back torque, spin, energy, health or surface. Forward rolling is a
// negative angular velocity: 1 RPM is -6 degrees per second. The last test checks the friction
// data of the ground surfaces, which has to be loaded first.
struct FakeSuspension final : IWheelSuspension {
    float translation = 0, frequency = 0, damping = 0, angle = 0, lower = 0, upper = 0;
    bool Alive() const override { return true; }
    void SetLimits(float l, float u) override { lower = l, upper = u; }
    float Translation() const override { return translation; }
    void SetSpring(float f, float d, float a) override { frequency = f, damping = d, angle = a; }
};

struct FakeHinge final : IHubHinge {
    engine::Vector2 anchor{0, 0.2f};
    bool Alive() const override { return true; }
    engine::Vector2 ConnectedAnchor() const override { return anchor; }
    void SetConnectedAnchor(engine::Vector2 a) override { anchor = a; }
};

TEST(WheelCurve, ModifyCurveScalesAndMirrors) {
    // A default prototype: (back, T), (0, T/3), (fwd, T) with back < 0.
    Wheel w;
    w.MaxWheelMotorTorque = 900;
    w._maxWheelMotorSpeed = 40;
    w._maxWheelMotorBackSpeed = -20;
    w.GenerateDefaultMotorCurveIfEmpty();
    const Curve c = Wheel::ModifyCurve(*w._motorForceCurve, 2, 0.5f);
    // The negative key is dropped; the backward half is the forward one mirrored onto half the range.
    ASSERT_EQ(c.Length(), 3);
    // This is -0.5 x 2 x 40, the scaled forward end mirrored. The second prototype below has no
    // negative key at all, so its -10 can only come from the mirror.
    EXPECT_EQ(c[0].time, -40.f);
    EXPECT_EQ(c[0].value, 450.f);
    EXPECT_EQ(c[1].time, 0.f);
    EXPECT_EQ(c[1].value, 150.f);
    EXPECT_EQ(c[2].time, 80.f);
    EXPECT_EQ(c[2].value, 450.f);
    EXPECT_EQ(Wheel::MaxRPM(c), (engine::Vector2{80, -40}));

    // Tangents: forward keys divide by x; mirrored keys swap in and out and divide by -0.5x.
    const Curve proto{Keyframe{0, 10, 3, 4}, Keyframe{10, 20, 6, 8}};
    // Stretching the speed axis by 2 halves the slopes: 6 and 8 become 3 and 4. In the mirror the
    // divisor is -1, so the last key gives in -8 and out -6. The key at 0 serves both halves with
    // its out tangent 4, as -4 and 2; its in tangent 3 drops out.
    const Curve m = Wheel::ModifyCurve(proto, 2, 1);
    ASSERT_EQ(m.Length(), 3);
    EXPECT_EQ(m[0], (Keyframe{-10, 20, 8 / -1.f, 6 / -1.f}));
    EXPECT_EQ(m[1], (Keyframe{0, 10, 4 / -1.f, 4 / 2.f}));
    EXPECT_EQ(m[2], (Keyframe{20, 20, 3.f, 4.f}));
}

TEST(WheelCurve, ModifiersMultiplyAndReplaceByOwner) {
    Wheel w;
    w._maxWheelMotorSpeed = 10;
    w._maxWheelMotorBackSpeed = -10;
    int a = 0, b = 0;
    w.AddModificator(&a, 2, 1);
    w.AddModificator(&b, 3, 2);
    // 10 x 2 x 3 = 60, and the backward end is half of that, -30, because a modified curve mirrors
    // its forward half.
    EXPECT_EQ(w.MaxWheelRPM(), 60.f);
    EXPECT_EQ(w.MaxWheelBackRPM(), -30.f);
    engine::LogCapture log;
    w.AddModificator(&a, 1, 1);
    EXPECT_TRUE(log.Contains("Wheel.AddModificator: modificator already applied."));
    // The second call for the same owner logs a message and still takes effect: a's 2 becomes 1,
    // so 10 x 1 x 3 = 30.
    EXPECT_EQ(w.MaxWheelRPM(), 30.f);
    w.RemoveModificator(&b);
    w.RemoveModificator(&a);
    EXPECT_EQ(w.MaxWheelRPM(), 10.f);  // no modifier: the prototype's own range
}

class WheelTest : public RaceTest {
protected:
    // The order matters: property values are written before the part's behaviour goes active, each
    // object stays inactive while its behaviour is wired up, and the hub is built last, after the
    // joints.
    void SetUp() override {
        RaceTest::SetUp();
        cockpit = MakePart("Cockpit", "part_cockpit", RoverPartCategories::Cockpit, 50);
        auto* bat = MakePart("Bat", "part_bat", RoverPartCategories::Battery);
        SetValue("part_bat", RoverPartProperties::Capacity, 100);
        bat->GetGameObject()->SetActive(false);
        bat->GetGameObject()->AddComponent<RoverPartBatterySpecialPhysics>()->_roverPhysicsElement = bat;
        bat->GetGameObject()->SetActive(true);

        part = MakePart("Wheel", "part_wheel", RoverPartCategories::Wheel, 10);
        SetValue("part_wheel", RoverPartProperties::MaxSpeed, 160);
        SetValue("part_wheel", RoverPartProperties::Power, 12);
        SetValue("part_wheel", RoverPartProperties::Consumption, 5);
        SetValue("part_wheel", RoverPartProperties::Friction, 2);
        auto* go = part->GetGameObject();
        go->SetActive(false);
        auto* bodyObject = engine::GameObject::Create("Tyre", go);
        wheelBody = std::make_shared<FakeBody>();
        wheelBody->object = bodyObject;
        auto circle = std::make_shared<FakeCollider>();
        circle->radius = 0.5f;
        tyre = bodyObject->AddComponent<RoverPartWheelComponentPhysics>();
        tyre->WheelRigidbody = wheelBody;
        tyre->WheelCollider = circle;
        wheel = go->AddComponent<RoverPartWheelSpecialPhysics>();
        wheel->_roverPhysicsElement = part;
        wheel->_wheel = std::make_shared<Wheel>();
        wheel->_wheel->WheelComponent = tyre;
        wheel->_wheel->_maxWheelMotorSpeed = 160.f / 3.6f;
        wheel->_wheel->_maxWheelMotorBackSpeed = -10;
        wheel->_spring = std::make_shared<RoverPartWheelSpecialPhysics::Spring>();
        wheel->_spring->WheelJoint = suspension;
        wheel->_hub.HubJoint = hinge;
        go->SetActive(true);
        Join(cockpit, part);
        Join(cockpit, bat);
        hub = BuildHub(cockpit, {cockpit, part, bat});
        States().state = GameModeState::GAME_RUNING;
    }
    RoverPhysicsElement* cockpit = nullptr;
    RoverPhysicsElement* part = nullptr;
    RoverPartWheelSpecialPhysics* wheel = nullptr;
    RoverPartWheelComponentPhysics* tyre = nullptr;
    std::shared_ptr<FakeBody> wheelBody;
    std::shared_ptr<FakeSuspension> suspension = std::make_shared<FakeSuspension>();
    std::shared_ptr<FakeHinge> hinge = std::make_shared<FakeHinge>();
    RoverBlackBox* hub = nullptr;
};

// 160 km/h is 44.4 m/s; a tyre of radius 0.5 m rolls 3.14 m per turn, which makes 14.15 turns a
// second or about 849 RPM.
TEST_F(WheelTest, PropertiesScaleTheMotorToTheWheel) {
    // x = 160/160 * 60 / (0.5 * 2 pi): the forward end of 44.4 becomes the RPM of 160 km/h.
    EXPECT_NEAR(wheel->MainWheel()->MaxWheelRPM(), 160.f / 3.6f * 60.f / (0.5f * 6.2831855f), 1e-3);
    // The default curve has a third of the full torque at 0, here 1000 / 3, and Power 12 scales it
    // by 12 / 6 x 0.5 = 1.
    EXPECT_NEAR(wheel->MainWheel()->motorForceCurve().Evaluate(0), 1000.f / 3 * (12.f / 6 * 0.5f), 1e-2);
    EXPECT_FLOAT_EQ(wheelBody->friction, 0.4f);  // 2 / 5
    EXPECT_EQ(wheel->Consumption(), 5.f);
    EXPECT_EQ(suspension->lower, -0.15f);
    EXPECT_EQ(suspension->frequency, 0.f);  // the default curve at 0
    EXPECT_EQ(suspension->angle, 90.f);
}

TEST_F(WheelTest, DriveTable) {
    const float max = wheel->MainWheel()->MaxWheelRPM();
    const float back = wheel->MainWheel()->MaxWheelBackRPM();
    const auto& curve = wheel->MainWheel()->motorForceCurve();
    struct Case {
        const char* what;
        float h, rpm;
        float torque;   // added to the body
        // The fake body does not turn torque into spin, so a case that only adds torque leaves the
        // RPM as it was set.
        float rpmAfter;  // NaN: unchanged
    };
    const float keep = std::numeric_limits<float>::quiet_NaN();
    // The target is the pedal's share of the range end on its side: with 0.5 about 424 RPM forward
    // or -212 backward. So 10 RPM is below the forward target and gets curve torque, while the
    // full 849 is above it and the speed is set to 424 without torque. Turning against the pedal
    // takes the fixed 400, and without a pedal the speed is only held within the two ends.
    const Case cases[] = {
        {"gas while rolling back: braking torque", 1, -5, -400, keep},
        {"gas below target: curve torque", 0.5f, 10, -curve.Evaluate(10), keep},
        {"gas at or above target: set to target", 0.5f, max, 0, max * 0.5f},
        {"brake while rolling forward: braking torque", -1, 5, 400, keep},
        {"brake above target: curve torque", -1, -1, curve.Evaluate(-1), keep},
        {"brake below target: set to target", -0.5f, back, 0, back * 0.5f},
        {"no pedal: clamped to the forward end", 0, max + 50, 0, max},
        {"no pedal: clamped to the backward end", 0, back - 50, 0, back},
        {"no pedal within range: unchanged", 0, 12, 0, 12},
        {"gas from rest (sign of 0 is +): curve", 1, 0, -curve.Evaluate(0), keep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wheelBody->angularVelocity = c.rpm * -6;
        wheelBody->torque = 0;
        wheel->Accelerate(c.h);
        EXPECT_NEAR(wheelBody->torque, c.torque, 1e-2);
        EXPECT_NEAR(tyre->RealRPM(), std::isnan(c.rpmAfter) ? c.rpm : c.rpmAfter, 1e-3);
    }
    // With no motor torque the braking torque is never used.
    wheel->MainWheel()->MaxWheelMotorTorque = 0;
    wheelBody->angularVelocity = 30;  // rolling back
    wheelBody->torque = 0;
    wheel->Accelerate(1);
    // 30 degrees per second is -5 RPM, as in the first case, which got the fixed 400; now the
    // curve's value at -5 is used.
    EXPECT_NEAR(wheelBody->torque, -curve.Evaluate(-5), 1e-2);
}

TEST_F(WheelTest, EnergyIsSpentByThePedalAndNotWithoutEnergy) {
    // The cost goes by the size of the pedal, not its sign: 0.5 x 5 consumption x 0.02 s = 0.05,
    // which leaves 99.95 of 100.
    wheel->Accelerate(-0.5f);
    EXPECT_NEAR(hub->RealEnergy.Value(), 100 - 0.5f * 5 * 0.02f, 1e-5);
    wheel->Accelerate(0);
    EXPECT_NEAR(hub->RealEnergy.Value(), 100 - 0.5f * 5 * 0.02f, 1e-5);
    // More than is left, so the battery is empty. The full pedal that follows is ignored: no
    // torque, and the acceleration stays at the 0 of the call before.
    hub->SpendEnergy(1000);
    wheelBody->torque = 0;
    wheel->Accelerate(1);
    EXPECT_EQ(wheelBody->torque, 0.f);
    EXPECT_EQ(wheel->CurrentAcceleration(), 0.f);  // the last value taken
}

TEST_F(WheelTest, CurrentRPMFractions) {
    const float max = wheel->MainWheel()->MaxWheelRPM();
    // The fraction is of the forward end in both directions and stops at 1. So -max / 4 gives
    // -0.25, although the backward end is only half as far away.
    for (auto [rpm, expected] : {std::pair{max / 2, 0.5f}, std::pair{max * 2, 1.f}, std::pair{-max / 4, -0.25f}}) {
        wheelBody->angularVelocity = rpm * -6;
        EXPECT_NEAR(wheel->CurrentRPM(), expected, 1e-5);
    }
}

TEST_F(WheelTest, SpringRatioAndCurves) {
    wheel->_spring->SpringForceCurve = std::make_shared<Curve>(Curve::Linear(0, 2, 100, 12));
    // The ratio is (0.15 - translation) / 0.3 x 100, held within 0 to 100: 0 gives 50, and -0.3
    // would give 150 but stays at 100. The curve runs from 2 to 12 over that range, so the
    // frequency is 2 + ratio / 10.
    for (auto [translation, ratio] : {std::pair{-0.15f, 100.f}, std::pair{0.15f, 0.f}, std::pair{0.f, 50.f}, std::pair{-0.3f, 100.f}}) {
        suspension->translation = translation;
        wheel->SpringUpdate();
        EXPECT_NEAR(wheel->RealtimeSpringRatio, ratio, 1e-4);
        EXPECT_NEAR(suspension->frequency, 2 + ratio / 10, 1e-4);
    }
}

TEST_F(WheelTest, SpringDamageOnlyWhenBottomedOutAndSpinning) {
    struct Case {
        float translation;
        float spin, roll;  // deg/s and m/s
        bool indestructible;
        int health;
    };
    // Damage needs a ratio of at least 99 and a slip of more than 5. At -0.1467 the ratio is
    // 0.2967 / 0.3 = 98.9 and nothing happens. The spin of 1000 degrees per second counts as 17
    // (17.45 rounded), so a roll of 11 leaves a slip of 6, which is enough.
    const Case cases[] = {
        {-0.1467f, 1000, 0, false, 10},  // ratio 98.9
        {-0.147f, 1000, 0, false, 9},    // ratio 99
        {-0.15f, 1000, 12, false, 10},   // 17 - 12 = 5: not more than 5
        {-0.15f, 1000, 11, false, 9},
        {-0.15f, 1000, 0, true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.translation);
        part->Heal(100);
        RoverPhysicsElement::IsIndestructible = c.indestructible;
        suspension->translation = c.translation;
        wheelBody->angularVelocity = c.spin;
        wheelBody->velocity = {c.roll, 0};
        tyre->OnContactStay({nullptr, LP::LayerPresets::TerrainGrass, nullptr, {}, {}, {}});
        EXPECT_EQ(part->Health().Value(), c.health);
    }
    // The flag is static and would carry over into later tests.
    RoverPhysicsElement::IsIndestructible = false;
    // The bend is still the one from the fourth case: the fifth healed the wheel and took nothing,
    // yet the anchor stays at 0.003.
    EXPECT_NEAR(hinge->anchor.x, 3.f * 0.1f / 100, 1e-6);  // the bent hub at 10% lost
    EXPECT_EQ(hinge->anchor.y, 0.2f);
}

TEST_F(WheelTest, FinishBrakingFromAtLeast900DegreesPerSecond) {
    wheelBody->angularVelocity = -300;  // slower than 900 forward
    hub->SetAutopilotMode(RoverBlackBox::RoverAutopilotMode::OnFinishBraking);
    wheel->PhysicsStep();
    EXPECT_NEAR(wheelBody->angularVelocity, -900.f, 1e-3);
    // The speed shrinks with the cockpit's x: at 5 it is half of 900, which fits a braking
    // distance of 10. At 9.95 almost nothing is left of it and the autopilot mode ends.
    cockpit->GetTransform()->SetPosition({5, 0, 0});
    wheel->PhysicsStep();
    EXPECT_NEAR(wheelBody->angularVelocity, -450.f, 1e-3);
    EXPECT_EQ(hub->CurrentAutopilotMode, RoverBlackBox::RoverAutopilotMode::OnFinishBraking);
    cockpit->GetTransform()->SetPosition({9.95f, 0, 0});
    wheel->PhysicsStep();
    EXPECT_EQ(hub->CurrentAutopilotMode, RoverBlackBox::RoverAutopilotMode::None);
}

TEST_F(WheelTest, AWheelThatDoesNotWorkReportsNothing) {
    wheelBody->angularVelocity = -600;
    wheel->PhysicsStep();
    EXPECT_NE(wheel->RealtimeRPM, 0.f);
    part->MakePartDisabled(false);
    // The step has to clear both readings for a wheel that is off, or the last working values
    // would stay.
    wheel->PhysicsStep();
    EXPECT_EQ(wheel->RealtimeRPM, 0.f);
    EXPECT_EQ(wheel->RealtimeTorque, 0.f);
}

TEST_F(WheelTest, WheelBodySpeedsAreWholeNumbersHalvesToEven) {
    struct Case {
        float angular, expected;
    };
    // Degrees are turned into radians with 0.01745 and then rounded: 100 gives 1.745, so 2. The
    // next two cases aim at 2.5 and 3.5, which go to their even neighbours 2 and 4.
    for (const Case& c : {Case{100, 2}, Case{2.5f / 0.01745f, 2}, Case{3.5f / 0.01745f, 4}, Case{-100, -2}}) {
        wheelBody->angularVelocity = c.angular;
        EXPECT_EQ(tyre->RadianAngularVelocity(), c.expected) << c.angular;
    }
    wheelBody->velocity = {1.5f, 2};  // 2.5
    EXPECT_EQ(tyre->CenterVelocity(), 2.f);
    tyre->SetRealRPM(10);
    EXPECT_EQ(wheelBody->angularVelocity, -60.f);
}

TEST_F(WheelTest, GroundSurfaces) {
    struct Case {
        int layer;
        Surface surface;
    };
    for (const Case& c : {Case{LP::LayerPresets::Water, Surface::Swamp}, Case{LP::LayerPresets::TerrainDust, Surface::Dust},
                          Case{LP::LayerPresets::RoverPhysicFender, Surface::Fender}, Case{LP::LayerPresets::TerrainDirt, Surface::Dirt},
                          Case{LP::LayerPresets::TerrainGrass, Surface::Grass}, Case{0, Surface::Normal}})
        EXPECT_EQ(RoverPartWheelComponentPhysics::GetSurfaceByLayer(c.layer), c.surface);

    // Solid ground, then another rover wheel (kept out), then triggers on top.
    tyre->OnContactStart({nullptr, LP::LayerPresets::TerrainDirt, nullptr, {1, 2}, {0, 1}, {}});
    // Neither its point (9, 9) nor its layer may replace what the dirt contact left.
    tyre->OnContactStay({nullptr, LP::LayerPresets::RoverPhysicWheels, nullptr, {9, 9}, {1, 0}, {}});
    engine::Loop::Frame(0.02);
    EXPECT_EQ(tyre->CollisionSurface.Value(), Surface::Dirt);
    EXPECT_EQ(tyre->CollisionPoint, (engine::Vector3{1, 2, 0}));

    auto* water = engine::GameObject::Create("Water");
    water->SetLayer(LP::LayerPresets::Water);
    auto* dust = engine::GameObject::Create("Dust");
    dust->SetLayer(LP::LayerPresets::TerrainDust);
    auto* decor = engine::GameObject::Create("Decor");
    decor->SetLayer(LP::LayerPresets::TrackDecor);
    // Triggers outrank the solid ground, and the last one entered wins: water, then dust shows
    // Dust. As they are left the surface falls back step by step, to Swamp, to the Dirt still
    // touched, and at last to Normal.
    tyre->OnSurfaceTriggerEnter(water, nullptr);
    tyre->OnSurfaceTriggerEnter(dust, nullptr);
    tyre->OnSurfaceTriggerEnter(decor, nullptr);  // not terrain or fluid
    engine::Loop::Frame(0.02);
    EXPECT_EQ(tyre->CollisionSurface.Value(), Surface::Dust);
    tyre->OnSurfaceTriggerExit(dust);
    engine::Loop::Frame(0.02);
    EXPECT_EQ(tyre->CollisionSurface.Value(), Surface::Swamp);
    tyre->OnSurfaceTriggerExit(water);
    engine::Loop::Frame(0.02);
    EXPECT_EQ(tyre->CollisionSurface.Value(), Surface::Dirt);
    tyre->OnContactEnd();
    engine::Loop::Frame(0.02);
    EXPECT_EQ(tyre->CollisionSurface.Value(), Surface::Normal);
    EXPECT_FALSE(tyre->HasCollision);
}

TEST_F(WheelTest, HubAveragesTheEnabledWheels) {
    wheelBody->angularVelocity = -6 * wheel->MainWheel()->MaxWheelRPM() / 2;
    wheel->Accelerate(0.75f);
    engine::Loop::Frame(0.02);
    EXPECT_NEAR(hub->RealRPM.Value(), 0.5f, 0.05f);
    // This is the only wheel, so the average now runs over none and must come out as 0, not as a
    // division by zero.
    part->MakePartDisabled(false);
    engine::Loop::Frame(0.02);
    EXPECT_EQ(hub->RealRPM.Value(), 0.f);
    EXPECT_EQ(hub->RealAccelerate.Value(), 0.f);
}

}  // namespace
}  // namespace racetest

#include "rover/race/GroundSurfaces.h"

namespace racetest {
namespace {

TEST(GroundSurfacesContent, EveryTrackBiomeHasItsGroundsAndIceIsSlippery) {
    using Zelv::Data::BiomeType;
    using S = RoverPartWheelComponentPhysics::GroundSurface;
    ASSERT_TRUE(GroundSurfaces::Load());
    for (BiomeType b : {BiomeType::Terra, BiomeType::Sand, BiomeType::Ice, BiomeType::Cave, BiomeType::Acid, BiomeType::Aqua})
        for (S s : {S::Normal, S::Grass, S::Dirt, S::Dust, S::Swamp, S::Fender}) {
            auto m = GroundSurfaces::MaterialFor(b, s);
            ASSERT_NE(m, nullptr) << int(b) << " " << int(s);
            EXPECT_GT(m->friction, 0.f);
        }
    EXPECT_LT(GroundSurfaces::MaterialFor(BiomeType::Ice, S::Grass)->friction,
              GroundSurfaces::MaterialFor(BiomeType::Terra, S::Grass)->friction / 2);
    // A biome without a table of its own has no materials; the track keeps its own.
    EXPECT_EQ(GroundSurfaces::MaterialFor(BiomeType::Xmas, S::Grass), nullptr);
    // Registering publishes the biome's materials under their surface names, so a lookup of Grass
    // now gives the one of Ice.
    GroundSurfaces::RegisterFor(BiomeType::Ice);
    ASSERT_NE(engine::PhysicsMaterial2D::Named("Grass"), nullptr);
    EXPECT_EQ(engine::PhysicsMaterial2D::Named("Grass")->friction, GroundSurfaces::MaterialFor(BiomeType::Ice, S::Grass)->friction);
    // The registry is shared, so later tests would otherwise still find the grass of Ice.
    engine::PhysicsMaterial2D::ClearRegistry();
}

}  // namespace
}  // namespace racetest
