// Wheel variants, the damper and the gyro platform.
#include "SpecialTestSupport.h"

#include "engine/render/LineRenderer.h"
#include "rover/construction/TrackPoints.h"
#include "rover/race/GyroParts.h"
#include "rover/race/SpecialPartLooks.h"
#include "rover/race/WheelVariants.h"

#include <cmath>

namespace racetest {
namespace {

// Tests the special wheel kinds, the damper and the gyro platform against fake bodies and joints.
// Helpers put a part together on an inactive object, switch it on, join it to the cockpit and add
// it to the list of parts; Build() comes after all parts are added. A test then sets spins, angles
// or travel on the fakes, calls a step of the part or runs frames, and reads what was written
// back. Body spin is RPM times -6, so forward turning and forward torque are negative.
class WheelVariantTest : public SpecialPartTest {
protected:
    // Makes a wheel part with bodyCount tyres of radius 0.5. Only the first tyre is handed to the
    // behaviour; the others just hang under the same object, so a kind that drives them has to
    // find them itself. The bodies are appended to the caller's list in tyre order. With a count
    // of 0 the main tyre would be null.
    template <typename T>
    T* AddWheelOf(const std::string& name, float power, std::vector<std::shared_ptr<FakeBody>>& bodies, int bodyCount) {
        auto* part = MakePart(name, "part_" + name, RoverPartCategories::Wheel, 10);
        SetValue("part_" + name, RoverPartProperties::MaxSpeed, 160);
        SetValue("part_" + name, RoverPartProperties::Power, power);
        auto* go = part->GetGameObject();
        go->SetActive(false);
        RoverPartWheelComponentPhysics* first = nullptr;
        for (int i = 0; i < bodyCount; ++i) {
            auto* o = engine::GameObject::Create(name + "Tyre" + std::to_string(i), go);
            auto body = std::make_shared<FakeBody>();
            auto circle = std::make_shared<FakeCollider>();
            circle->radius = 0.5f;
            auto* tyre = o->AddComponent<RoverPartWheelComponentPhysics>();
            tyre->WheelRigidbody = body;
            tyre->WheelCollider = circle;
            bodies.push_back(body);
            if (!first) first = tyre;
        }
        auto* w = go->AddComponent<T>();
        w->_roverPhysicsElement = part;
        w->_wheel = std::make_shared<RoverPartWheelSpecialPhysics::Wheel>();
        w->_wheel->WheelComponent = first;
        w->_wheel->_maxWheelMotorSpeed = 160.f / 3.6f;
        w->_wheel->_maxWheelMotorBackSpeed = -10;
        go->SetActive(true);
        Join(cockpit, part);
        parts.push_back(part);
        return w;
    }
};

TEST_F(WheelVariantTest, StickyWheelDrivesEveryBodyOnItsOwn) {
    std::vector<std::shared_ptr<FakeBody>> bodies;
    auto* sticky = AddWheelOf<RoverPartStickyWheelSpecialPhysics>("sticky", 12, bodies, 2);
    Build();
    const auto& curve = sticky->MainWheel()->motorForceCurve();
    EXPECT_FLOAT_EQ(sticky->BreakingMotorTorque(), curve.Evaluate(0));
    const float max = sticky->MainWheel()->MaxWheelRPM();
    bodies[0]->angularVelocity = 10 * -6;          // slow: gets torque
    bodies[1]->angularVelocity = max * -6;         // at the limit: held at the target
    // The target is half the maximum, and each body is compared with it on its own. The first
    // turns at 10 RPM and gets the curve's torque for 10; the second is past the target, so its
    // speed is set to it without torque.
    sticky->Accelerate(0.5f);
    EXPECT_NEAR(bodies[0]->torque, -curve.Evaluate(10), 1e-2);
    EXPECT_EQ(bodies[1]->torque, 0.f);
    EXPECT_NEAR(bodies[1]->angularVelocity, max * 0.5f * -6, 1e-2);  // not copied from the first body
    // No spring damage, whatever the spring.
    const int health = sticky->RPE()->Health().Value();
    sticky->MakeWheelDamage();
    EXPECT_EQ(sticky->RPE()->Health().Value(), health);
}

TEST_F(WheelVariantTest, ChainSawPowerScales) {
    std::vector<std::shared_ptr<FakeBody>> a, b;
    // The saw's Power of 2 counts tenfold for driving and gives 0.03 for damage, so its motor
    // equals that of a plain wheel of Power 20.
    auto* saw = AddWheelOf<RoverPartChainSawSpecialPhysics>("saw", 2, a, 1);
    auto* plain = AddWheelOf<RoverPartWheelSpecialPhysics>("plain", 20, b, 1);
    Build();
    EXPECT_FLOAT_EQ(saw->DamagePower(), 0.03f);
    EXPECT_FLOAT_EQ(saw->Power(), 20);
    EXPECT_NEAR(saw->MainWheel()->motorForceCurve().Evaluate(0), plain->MainWheel()->motorForceCurve().Evaluate(0), 1e-3);
}

// The chain runs round the bar at the saw wheel's speed while the part is on, and stands still,
// keeping where it was, while the wheel stops or the part is cut off or broken.
TEST_F(WheelVariantTest, ChainSawChainRunsWithTheSawWhileItIsOn) {
    std::vector<std::shared_ptr<FakeBody>> bodies;
    auto* saw = AddWheelOf<RoverPartChainSawSpecialPhysics>("saw", 2, bodies, 1);
    // The chain writes its offset into points as _Speed, and look is given the same points, so the
    // wheel's speed reaches the drawn texture by way of them. All four components sit on this one
    // object.
    auto* chainObject = engine::GameObject::Create("Chain", saw->GetGameObject());
    auto* points = chainObject->AddComponent<ChainLine>();
    auto* chain = chainObject->AddComponent<ChainRenderer>();
    chain->_trackLineRenderer = points;
    auto* line = chainObject->AddComponent<engine::render::LineRenderer>();
    line->useWorldSpace = false;
    line->positions = {{-0.2f, 0.2f, 0}, {0.3f, 0.2f, 0}, {0.3f, -0.2f, 0}, {-0.2f, -0.2f, 0}};
    auto* look = chainObject->AddComponent<SpecialPartLook>();
    look->_belt = line;
    look->_beltPoints = points;
    look->beltScroll = 0.25f;
    saw->_chainRenderer = chain;
    Build();
    using S = RoverPhysicsElement::ElementStates;
    struct Case {
        const char* name;
        S state;
        float degreesPerSecond;
        // Running is not the same as moving: a stopped wheel leaves the chain running without
        // movement, while a part that is cut off or broken stops it although the wheel still
        // turns.
        bool running;
    } cases[] = {
        {"forward", S::Enabled, -720, true},    {"wheel stopped", S::Enabled, 0, true}, {"backward", S::Enabled, 360, true},
        {"cut off", S::Disabled, -720, false},  {"broken", S::Broken, -720, false},     {"on again", S::Enabled, -360, true},
    };
    constexpr int frames = 5;
    constexpr float dt = 0.02f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        saw->RPE()->ElementState = c.state;
        bodies[0]->angularVelocity = c.degreesPerSecond;
        // The starting values are read after this frame, because the first of the five measured
        // frames could otherwise still move the chain at the speed of the case before.
        engine::Loop::Frame(dt);  // the saw hands the new speed on
        const float offset = chain->_lineOffset, scroll = line->DrawMaterial().GetTextureOffset("_MainTex").x;
        for (int i = 0; i < frames; ++i) {
            bodies[0]->angularVelocity = c.degreesPerSecond;
            engine::Loop::Frame(dt);
        }
        EXPECT_EQ(saw->chainRunning, c.running);
        EXPECT_EQ(chain->Enabled(), c.running);
        // Five frames of 0.02 s are 0.1 s, and -720 degrees per second are -12.57 radians per
        // second, so the chain moves by -1.257.
        const float moved = c.running ? frames * dt * c.degreesPerSecond * 0.017453292f : 0.f;
        EXPECT_NEAR(chain->_lineOffset - offset, moved, 1e-4f);
        EXPECT_NEAR(points->MaterialFloats["_Speed"], chain->_lineOffset, 1e-6f);
        const float drawn = line->DrawMaterial().GetTextureOffset("_MainTex").x;
        // An offset may wrap at 1, so whole repeats are taken out. A movement of -1.257 x 0.25 =
        // -0.314 can show as a step from 0.1 to 0.786, and 0.686 + 0.314 = 1. The remainder may
        // then lie just under 1 instead of at 0, hence the smaller of off and 1 - off.
        const float off = std::fabs(std::fmod(drawn - scroll - moved * look->beltScroll, 1.f));  // whole repeats aside
        EXPECT_LT(std::min(off, 1 - off), 1e-4f) << "the texture follows the chain";
        EXPECT_EQ(line->PositionCount(), 4) << "the chain keeps its own shape round the bar";
    }
}

// ---- track wheel ----------------------------------------------------------------------------------

class TrackWheelTest : public SpecialPartTest {
protected:
    // A track wheel of a main roller and two others, each a body of radius 0.5.
    RoverPartTrackWheelSpecialPhysics* AddTrack(bool sync) {
        auto* part = MakePart("track", "part_track", RoverPartCategories::Wheel, 10);
        SetValue("part_track", RoverPartProperties::MaxSpeed, 160);
        SetValue("part_track", RoverPartProperties::Power, 12);
        auto* go = part->GetGameObject();
        go->SetActive(false);
        // This wheel's speed range and rollers are fields of the behaviour itself, not of a Wheel
        // object. It is added before the loop, so that the loop can hand it each roller.
        auto* w = go->AddComponent<RoverPartTrackWheelSpecialPhysics>();
        for (int i = 0; i < 3; ++i) {
            auto* o = engine::GameObject::Create("Roller" + std::to_string(i), go);
            auto body = std::make_shared<FakeBody>();
            auto circle = std::make_shared<FakeCollider>();
            circle->radius = 0.5f;
            auto* roller = o->AddComponent<RoverPartWheelComponentPhysics>();
            roller->WheelRigidbody = body;
            roller->WheelCollider = circle;
            bodies.push_back(body);
            rollers.push_back(roller);
            // Roller 0 is the main one, and bodies and rollers keep the same order, so index 0
            // means the main roller in both lists.
            if (i == 0) w->mainWheel = roller; else w->otherRollers.emplace_back(roller);
        }
        w->_roverPhysicsElement = part;
        w->maxWheelMotorSpeed = 160.f / 3.6f;
        w->maxWheelMotorBackSpeed = -10;
        w->_syncWheelsRotationSpeed = sync;
        go->SetActive(true);
        Join(cockpit, part);
        parts.push_back(part);
        return w;
    }
    std::vector<std::shared_ptr<FakeBody>> bodies;
    std::vector<RoverPartWheelComponentPhysics*> rollers;
};

TEST_F(TrackWheelTest, DriveTable) {
    // RPM is angular velocity / -6. `touch`: which of the two other rollers touch the ground.
    struct Case {
        const char* name;
        bool sync;
        float h, mainRPM, otherRPM;
        bool touch;
        float mainTorqueSign;  // -1 forward torque, 0 none
        bool otherTorque;
        int mainEndsAt;  // 0: not checked; +1 / -1: the main roller ends at the forward / backward limit
    };
    // A main roller at rest gets torque under a forward pedal, and one past its target gets none.
    // The others are judged by their own speed, so in the second case they get torque while the
    // main roller is too fast. A pedal against the turn does not brake the main roller with
    // torque: its speed is set to the target, as from -5 RPM straight to the forward limit, and
    // the other two get torque.
    const Case cases[] = {
        {"forward pedal from rest drives every roller", false, 1, 0, 0, true, -1, true, 0},
        {"forward pedal at the target: the others below it still get torque", false, 1, 1e4f, 0, true, 0, true, 0},
        {"coasting above the limit holds the main roller at the limit", false, 0, 1e4f, 0, false, 0, false, 1},
        {"synchronised, none touching: every roller turns as the main one", true, 0, 1e4f, 3, false, 0, false, 1},
        {"forward pedal against a backward turn", false, 1, -5, 0, false, 0, true, 1},
        {"back pedal against a forward turn", false, -1, 5, 0, false, 0, true, -1},
        {"synchronised, back pedal against a forward turn", true, -1, 5, 3, true, 0, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a rover of its own, so the fixture is taken down and set up again inside
        // the test. AddTrack appends to both lists; uncleared, index 0 would still be a roller of
        // the case before.
        TearDown();
        SetUp();
        bodies.clear();
        rollers.clear();
        auto* track = AddTrack(c.sync);
        Build();
        ASSERT_EQ(track->AdditionalWheel().size(), 2u);
        const float limit = track->MainRoller()->MaxWheelRPM(), backLimit = track->MainRoller()->MaxWheelBackRPM();
        ASSERT_GT(limit, 0.f);
        ASSERT_LT(backLimit, 0.f);
        // The target carries the sign of its direction: a full back pedal gives 1 x backLimit,
        // which is negative, and no pedal gives 0.
        const float target = c.h > 0 ? c.h * limit : -c.h * backLimit;
        bodies[0]->angularVelocity = -6 * std::min(c.mainRPM, limit * 3);
        for (int i = 1; i < 3; ++i) {
            bodies[i]->angularVelocity = -6 * c.otherRPM;
            rollers[i]->HasCollision = c.touch;
        }
        track->AccelerateWheels(c.h, target);
        if (c.mainTorqueSign < 0) { EXPECT_LT(bodies[0]->torque, 0.f); }
        if (c.mainTorqueSign == 0) { EXPECT_EQ(bodies[0]->torque, 0.f); }
        for (int i = 1; i < 3; ++i) EXPECT_EQ(bodies[i]->torque != 0.f, c.otherTorque) << i;
        if (c.mainEndsAt) { EXPECT_NEAR(rollers[0]->RealRPM(), c.mainEndsAt > 0 ? limit : backLimit, 1e-3f); }  // in RPM, not degrees
        if (c.sync) {
            for (int i = 1; i < 3; ++i) EXPECT_FLOAT_EQ(bodies[i]->angularVelocity, bodies[0]->angularVelocity) << i;
        }
        EXPECT_EQ(track->H_Force, c.h);
    }
}

TEST_F(TrackWheelTest, WeakestRollerIsTheSlowestTouchingOneAndSetsTheSharedSpeed) {
    auto* track = AddTrack(true);
    Build();
    const float limit = track->MainRoller()->MaxWheelRPM();
    EXPECT_EQ(track->GetWeakestRollerAngularVelocity(), 0.f);  // none touches
    bodies[0]->angularVelocity = -6 * 5;
    bodies[1]->angularVelocity = -6 * 20;
    bodies[2]->angularVelocity = -6 * (limit + 50);  // held within the motor's range
    rollers[1]->HasCollision = rollers[2]->HasCollision = true;
    // The main roller does not touch, so its 5 is left out and 20 is the smallest. The third
    // roller counts as the limit, not as limit + 50, which shows below where it alone touches.
    EXPECT_FLOAT_EQ(track->GetWeakestRollerAngularVelocity(), 20);
    rollers[1]->HasCollision = false;
    EXPECT_FLOAT_EQ(track->GetWeakestRollerAngularVelocity(), limit);
    // The main roller is slower than the weakest touching one: all take the larger speed, its sign.
    rollers[1]->HasCollision = true;
    // The shared speed is the larger of the main roller's 5 and the weakest one's 20, so the third
    // roller, which was faster, comes down to 20 as well.
    track->AccelerateWheels(0, 0);
    for (auto& b : bodies) EXPECT_FLOAT_EQ(b->angularVelocity, -6 * 20);
    EXPECT_FLOAT_EQ(track->WeakestVelocity, 20);
    // The two fields differ in unit: WeakestVelocity is in RPM, MainRollerVelocity in degrees per
    // second and positive for forward, against the sign of the body's own spin.
    EXPECT_FLOAT_EQ(track->MainRollerVelocity, 6 * 20);
}

// ---- big wheel and damper -------------------------------------------------------------------------

struct FakeArm final : ISwingArm {
    float lower = 0, upper = 0, angle = 0;
    bool Alive() const override { return true; }
    void SetLimits(float l, float u) override { lower = l, upper = u; }
    float Angle() const override { return angle; }
};
struct FakePull final : ISpringPull {
    // Starts at -1, so a spring that was not written to can be told from one set to 0.
    float frequency = -1, damping = -1;
    bool Alive() const override { return true; }
    void SetSpring(float f, float d) override { frequency = f, damping = d; }
};
struct FakeSuspension final : IWheelSuspension {
    float lower = 0, upper = 0, translation = 0, frequency = -1, damping = -1, angle = -1;
    bool Alive() const override { return true; }
    void SetLimits(float l, float u) override { lower = l, upper = u; }
    float Translation() const override { return translation; }
    void SetSpring(float f, float d, float a) override { frequency = f, damping = d, angle = a; }
};

TEST_F(WheelVariantTest, BigWheelArmRatioFollowsTheHingeBetweenItsLimits) {
    std::vector<std::shared_ptr<FakeBody>> bodies;
    auto* big = AddWheelOf<RoverPartBigWheelSpecialPhysics>("big", 12, bodies, 1);
    auto arm = std::make_shared<FakeArm>();
    auto pull = std::make_shared<FakePull>();
    big->_hingeSpring.HingeJoint = arm;
    big->_hingeSpring.SpringJoint = pull;
    // These curves run over 0 to 1, as this wheel's ratio does, while those of the plain wheel and
    // the damper run over 0 to 100.
    big->_hingeSpring.SpringForceCurve = engine::tween::AnimationCurve::Linear(0, 2, 1, 10);
    big->_hingeSpring.SpringDampingCurve = engine::tween::AnimationCurve::Linear(0, 0.2f, 1, 1);
    Build();
    EXPECT_EQ(arm->lower, -30.f);
    EXPECT_EQ(arm->upper, 30.f);
    // Set-up takes the curve at 0 and leaves the arm out of it: angle 0 between -30 and 30 is a
    // ratio of 0.5, which would give a frequency of 6.
    EXPECT_FLOAT_EQ(pull->frequency, 2);
    struct Case {
        float lower, upper, angle, ratio;
    } cases[] = {{-30, 30, 0, 0.5f}, {-30, 30, -30, 0}, {-30, 30, 45, 1}, {-30, 30, -50, 0}, {10, 10, 10, 0}};
    // The ratio is (angle - lower) / (upper - lower), held within 0 to 1: angle 0 is 30 / 60 =
    // 0.5, and 45 would be 1.25 but gives 1. Equal limits, as in the last case, would divide by
    // zero and have to give 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lower << ".." << c.upper << " at " << c.angle);
        big->_hingeSpring.LowerAngle = c.lower;
        big->_hingeSpring.UpperAngle = c.upper;
        arm->angle = c.angle;
        EXPECT_FLOAT_EQ(big->GetSpringRatio(), c.ratio);
        big->SpringUpdate();
        EXPECT_FLOAT_EQ(pull->frequency, 2 + 8 * c.ratio);
        EXPECT_FLOAT_EQ(pull->damping, 0.2f + 0.8f * c.ratio);
    }
    // The ratio never reaches the spring damage's threshold.
    const int health = big->RPE()->Health().Value();
    arm->angle = 30;
    big->MakeWheelDamage();
    EXPECT_EQ(big->RPE()->Health().Value(), health);
}

TEST_F(WheelVariantTest, DamperSpringIsItsCurveTimesTheMultiplierAndWithoutJointsDoesNothing) {
    auto suspension = std::make_shared<FakeSuspension>();
    auto* damper = AddPart<RoverPartDamperSpecialPhysics>("damper", "part_damper", RoverPartCategories::Frame, 10,
                                                         [&](RoverPartDamperSpecialPhysics& d, RoverPhysicsElement&) {
                                                             // Keys are time, value, in and out tangent. With
                                                             // flat tangents the curve is not a straight line,
                                                             // but it meets one at 0, 50 and 100, the ratios
                                                             // checked below.
                                                             d.springForceCurve = {{0, 1, 0, 0}, {100, 3, 0, 0}};
                                                             d.springDampingCurve = {{0, 0.5f, 0, 0}, {100, 0.9f, 0, 0}};
                                                             d.spring->WheelJoint = suspension;
                                                         });
    Build();
    EXPECT_FLOAT_EQ(suspension->lower, -0.15f);
    EXPECT_FLOAT_EQ(suspension->frequency, 1);  // set-up: the curve at rest, not multiplied
    EXPECT_FLOAT_EQ(suspension->angle, 90);
    // The wheel's formula: 100 at the lower end of the travel (fully compressed), 0 at the upper.
    struct Case {
        float translation, ratio;
    } cases[] = {{-0.15f, 100}, {-0.3f, 100}, {0, 50}, {0.15f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.translation);
        suspension->translation = c.translation;
        EXPECT_NEAR(damper->GetSpringRatio(), c.ratio, 1e-3f);
        damper->UpdateDamperSpring();
        // The update multiplies the frequency by 10, so it runs from 10 to 30; the damping is
        // taken from its curve as it is.
        EXPECT_NEAR(suspension->frequency, (1 + 2 * c.ratio / 100) * 10, 1e-3f);
        EXPECT_NEAR(suspension->damping, 0.5f + 0.4f * c.ratio / 100, 1e-4f);
    }
    damper->spring->WheelJoint = nullptr;
    damper->UpdateDamperSpring();  // nothing to update, no crash
    EXPECT_EQ(damper->GetSpringRatio(), 0.f);
}

// ---- gyro platform ------------------------------------------------------------------------------

struct MassJoint final : IPartJoint {
    float mass = 0;
    bool alive = true;
    engine::GameObject* connected = nullptr;
    bool Alive() const override { return alive; }
    engine::GameObject* HolderObject() const override { return nullptr; }
    engine::GameObject* ConnectedObject() const override { return connected; }
    float BreakForce() const override { return 1e30f; }
    void SetBreakForce(float) override {}
    void SetBreakTorque(float) override {}
    void SetEnabled(bool) override {}
    void Destroy() override { alive = false; }
    float ConnectedMass() const override { return mass; }
};

TEST_F(SpecialPartTest, GyroPlatformMuscleStrengthFromPowerAndCarriedMass) {
    SetValue("part_gp", RoverPartProperties::Power, 5);
    auto platformBody = std::make_shared<FakeBody>();
    auto otherBody = std::make_shared<FakeBody>();
    auto* load = engine::GameObject::Create("Load");
    auto* load2 = engine::GameObject::Create("Load2");
    std::vector<std::shared_ptr<MassJoint>> held;
    RoverPartGyroplatformSpecialPhysics* gp = AddPart<RoverPartGyroplatformSpecialPhysics>(
        "gp", "part_gp", RoverPartCategories::Gyroscope, 10, [&](RoverPartGyroplatformSpecialPhysics& g, RoverPhysicsElement& e) {
            auto* platform = engine::GameObject::Create("Platform", e.GetGameObject());
            platformBody->object = platform;
            auto* pm = platform->AddComponent<HingeJointMuscle>();
            // The muscle holds the same body as the platform's joints below, which is what ties
            // those joints to it.
            pm->cachedRigidbody2d = platformBody;
            g._platformMuscle = pm;
            g._stickMuscle = engine::GameObject::Create("Stick", e.GetGameObject())->AddComponent<HingeJointMuscle>();
            g._roverPhysicsElement = &e;
            // Two joints on the platform (one load each, 1.5 and 0.5), one joint elsewhere, one twice.
            auto add = [&](BodyPtr body, engine::GameObject* to, float mass) {
                auto* o = engine::GameObject::Create("Sep", e.GetGameObject());
                auto* sj = o->AddComponent<RoverPhysicsElementAdditionalJoint>();
                // The body decides whether a joint counts: the mass of 7 hangs on the other body
                // and is left out, although it is connected to the same object as the first joint.
                sj->rb2d = body;
                auto j = std::make_shared<MassJoint>();
                j->mass = mass;
                j->connected = to;
                sj->assignedJoint2D = j;
                held.push_back(j);
                e.separateJoints.emplace_back(sj);
            };
            add(platformBody, load, 1.5f);
            add(platformBody, load2, 0.5f);
            add(otherBody, load, 7);
            // The first joint is now listed twice but must count once: 1.5 + 0.5 = 2, not 3.5.
            e.separateJoints.push_back(e.separateJoints.front());
        });
    Build();
    gp->RecalculateConnectedMass();
    EXPECT_FLOAT_EQ(gp->Power(), 40);
    EXPECT_FLOAT_EQ(gp->totalConnectedMass, 2);
    // Both platform results fit 40 x (1 + mass / 2), where 40 is eight times the part's Power of
    // 5: a mass of 2 gives 80, and the 0.5 left later gives 50. The stick gets 0.8 of the
    // platform's value, here 64.
    EXPECT_FLOAT_EQ(gp->_platformMuscle->additionalTorqueMultiplier, 80);
    EXPECT_FLOAT_EQ(gp->_stickMuscle->additionalTorqueMultiplier, 64);
    // A broken joint no longer counts; losing the part lets both muscles go for good.
    held[0]->alive = false;
    gp->RecalculateConnectedMass();
    EXPECT_FLOAT_EQ(gp->totalConnectedMass, 0.5f);
    EXPECT_FLOAT_EQ(gp->_platformMuscle->additionalTorqueMultiplier, 50);
    // The event is raised by hand and no damage is dealt, so it is the event alone that makes the
    // platform let go.
    gp->RPE()->PartWasBroken.Invoke(gp->RPE());
    EXPECT_TRUE(gp->IsBroken());
    EXPECT_FALSE(gp->_platformMuscle->_muscleEnabled);
    EXPECT_FALSE(gp->_stickMuscle->_muscleEnabled);
}

}  // namespace
}  // namespace racetest
