// Muscle, gyroscope and gravity part.
#include "SpecialTestSupport.h"

#include "engine/kernel/Loop.h"
#include "engine/physics/Physics2D.h"
#include "rover/race/GyroParts.h"

#include <cmath>

namespace racetest {
namespace {

using Curve = engine::tween::AnimationCurve;

// The result lies in (-180, 180]: 10 - 350 = -340 becomes 20, and 181 becomes -179. The upper end
// is included and the lower one is not, so -90 from 90, a raw -180, comes back as +180.
TEST(MuscleAngles, ShortestDifference) {
    struct Case {
        float to, from, d;
    };
    for (const Case& c : {Case{10, 350, 20}, Case{350, 10, -20}, Case{180, 0, 180}, Case{181, 0, -179}, Case{0, 0, 0}, Case{-90, 90, 180}})
        EXPECT_FLOAT_EQ(HingeJointMuscle::ShortestDifference(c.to, c.from), c.d) << c.to << " " << c.from;
}

class GyroTest : public SpecialPartTest {
protected:
    // The base set-up runs first, so the Menu mode chosen here is the one in force when a test
    // body starts.
    void SetUp() override {
        SpecialPartTest::SetUp();
        Track().mode = TrackModeValue::Menu;
        input = InputController::Instance();
    }
    InputController* input = nullptr;
};

TEST_F(GyroTest, MusclePullsByRotationAndByVelocity) {
    auto* go = engine::GameObject::Create("Arm");
    auto* parent = engine::GameObject::Create("Base");
    auto body = std::make_shared<FakeBody>();
    auto* m = go->AddComponent<HingeJointMuscle>();
    m->cachedRigidbody2d = body;
    m->connectedParentTransform = parent;
    parent->GetTransform()->SetEulerAngles({0, 0, 30});
    body->rotation = 10;
    // Stores the body angle minus the parent angle, 10 - 30 = -20. Later steps add the parent's
    // current angle to it, so it has to be taken before the parent turns.
    m->CalcucateAngle();
    EXPECT_FLOAT_EQ(m->_targetAngle, -20);  // relative to the parent, in (-180, 180]

    parent->GetTransform()->SetEulerAngles({0, 0, 60});  // the target follows the parent to 40
    m->_force = 10;  // closes 0.2 of the difference a step
    m->PhysicsStep();
    EXPECT_NEAR(body->rotation, 10 + 0.2f * 30, 1e-4);
    // The share of the difference would now be 2. Without the cap the body would shoot from 16
    // past the target to 64 instead of stopping at 40.
    m->_force = 100;  // above 1 a step: snaps
    m->PhysicsStep();
    EXPECT_NEAR(body->rotation, 40, 1e-4);

    // The two ways of pulling are tested apart. With the force change off, the angular velocity is
    // what answers to the rotation set in the loop.
    m->useForceChange = false;
    m->useAdditionalVelocityChange = true;
    // This curve gives back the size of the difference unchanged, so the velocity is simply
    // difference times power. At rotation 50 the way to 40 is -10, and -10 x 3 = -30.
    m->additionalTorqueCurve = Curve::Linear(0, 0, 180, 180);
    m->SetPower(3);
    for (auto [rotation, w] : {std::pair{50.f, -30.f}, std::pair{30.f, 30.f}, std::pair{40.f, 0.f}}) {
        body->rotation = rotation;
        m->PhysicsStep();
        EXPECT_NEAR(body->angularVelocity, w, 1e-3) << rotation;
    }
    // The last row left the velocity at 0, so a muscle that still worked would show up here as (40
    // - 100) x 3 = -180.
    m->EnableMuscle(false);
    body->rotation = 100;
    m->PhysicsStep();
    EXPECT_NEAR(body->angularVelocity, 0, 1e-3);
}

TEST_F(GyroTest, GyroscopeTorqueFollowsThePedalAndHoldTime) {
    SetValue("part_gyro", RoverPartProperties::Power, 10);
    auto* gyro = AddPart<RoverPartGyroSpecialPhysics>("Gyro", "part_gyro", RoverPartCategories::Frame, 10,
                                                       [](RoverPartGyroSpecialPhysics& g, RoverPhysicsElement& e) {
                                                           g._roverPhysicsElement = &e;
                                                           g._forceModifier = Curve::Linear(0, 0, 1, 1);
                                                       });
    Build();
    // A catalogue power of 10 becomes 314.7, and the forward speed is 20 times that, 6294. The
    // backward speed is negative and larger in size.
    EXPECT_NEAR(gyro->Power(), 314.7f, 0.1f);
    EXPECT_NEAR(gyro->ForwardSpeed(), 6294, 2);
    EXPECT_NEAR(gyro->BackwardSpeed(), -11771, 4);
    auto& body = BodyOf(gyro->RPE());
    struct Step {
        float h, tap, torque;  // torque = power × h × tap (the modifier is the hold time)
    };
    // The order of the rows matters, since the hold time carries over: two steps at 1 give 0.02
    // and 0.04, the released pedal resets it to 0, and the opposite push starts again at 0.02. The
    // last torque is -0.5 x 314.7 x 0.02 = -3.147.
    for (const Step& s : {Step{1, 0.02f, 314.7f * 0.02f}, Step{1, 0.04f, 314.7f * 0.04f}, Step{0, 0, 0}, Step{-0.5f, 0.02f, -0.5f * 314.7f * 0.02f}}) {
        input->HorizontalForce.SetValue(s.h);
        // Cleared so that the value read after the step comes from that step alone.
        body.torque = 0;
        gyro->PhysicsStep();
        EXPECT_NEAR(gyro->TapTime(), s.tap, 1e-5) << s.h;
        EXPECT_NEAR(body.torque, s.torque, 0.01f) << s.h;
    }
    const float energy = hub->RealEnergy.Value();
    gyro->RPE()->MakePartDisabled(false);
    // The pedal still stands at -0.5 from the last row, so a torque of 0 comes from the part being
    // cut off.
    body.torque = 0;
    gyro->PhysicsStep();
    EXPECT_EQ(body.torque, 0.f);
    EXPECT_EQ(hub->RealEnergy.Value(), energy);  // a gyroscope spends nothing
}

// The indicator keeps its world angle at the end of each frame, mirrored or not, until the part is off.
TEST_F(GyroTest, GyroscopeIndicatorKeepsItsWorldAngle) {
    engine::Transform* indicator = nullptr;
    auto* gyro = AddPart<RoverPartGyroSpecialPhysics>("Gyro", "part_gyro", RoverPartCategories::Frame, 10,
                                                       [&](RoverPartGyroSpecialPhysics& g, RoverPhysicsElement& e) {
                                                           g._roverPhysicsElement = &e;
                                                           indicator = engine::GameObject::Create("Indicator", e.GetGameObject())->GetTransform();
                                                           g._rotationIndicator = indicator;
                                                       });
    Build();
    engine::Transform* element = gyro->RPE()->GetTransform();
    struct Case {
        float angle, scaleX, localAngle;  // local angle of the indicator after the frame
    };
    // The local angle has to cancel the element's turn: 30 needs -30, which is 330. With an x
    // scale of -1 the mirrored parent turns its children the other way, so 40 is cancelled by +40.
    for (const Case& c : {Case{30, 1, 330}, Case{-75, 1, 75}, Case{40, -1, 40}, Case{0, 1, 0}}) {
        element->SetLocalScale({c.scaleX, 1, 1});
        element->SetEulerAngles({0, 0, c.angle});
        engine::Loop::Frame(0.02);
        const float got = indicator->LocalEulerAngles().z;
        // The remainder folds the difference into -180 to 180, so 330 and -30 count as the same
        // angle.
        EXPECT_NEAR(std::remainder(got - c.localAngle, 360.f), 0, 1e-3) << c.angle << " " << c.scaleX;
    }
    element->SetLocalScale({1, 1, 1});
    element->SetEulerAngles({0, 0, 30});
    engine::Loop::Frame(0.02);
    EXPECT_NEAR(indicator->EulerAngles().z, 0, 1e-3);  // the world angle it keeps
    gyro->SetEnabled(false);
    // At 60 a working indicator would need a local angle of 300. With the component off it stays
    // at the 330 set in the last frame.
    element->SetEulerAngles({0, 0, 60});
    engine::Loop::Frame(0.02);
    EXPECT_NEAR(std::remainder(indicator->LocalEulerAngles().z - 330.f, 360.f), 0, 1e-3);  // no longer turned
}

TEST_F(GyroTest, GravityPartHoversWithinReachAndCompensatesFarAway) {
    SetValue("part_grav", RoverPartProperties::Power, 2);
    std::optional<engine::Vector2> ground;
    auto* grav = AddPart<RoverPartGravitySpecialPhysics>("Grav", "part_grav", RoverPartCategories::Frame, 10,
                                                          [&](RoverPartGravitySpecialPhysics& g, RoverPhysicsElement& e) {
                                                              g._rpe = &e;
                                                              // The lambda reads ground by reference when it is
                                                              // called, so each row can move or remove the ground
                                                              // after the part has been built.
                                                              g.groundRay = [&](engine::Vector2, engine::Vector2) { return ground; };
                                                              g._targetSpeedCurve = Curve::Linear(-1, -1, 1, 1);
                                                          });
    Build();
    // Power 2 gives an upward limit of 200, so a usage of 0.3 adds 60 on top of the gravity
    // compensation.
    EXPECT_EQ(grav->MaxForce(), (engine::Vector2{0, 200}));
    auto& body = BodyOf(grav->RPE());
    body.mass = 2;
    const engine::Vector2 g = engine::Physics2D::Gravity();
    struct Case {
        const char* what;
        std::optional<engine::Vector2> hit;
        float vy;
        float compensation;  // times -gravity × mass
        float usageY;
    };
    // At 0.37: target = the point itself, wanted speed 0, at rest: |c| <= 0.1 keeps the usage.
    // Below reach at 0.17: wanted speed up, so the usage moves 0.3 of the way to 1.
    for (const Case& c : {Case{"exactly in reach", engine::Vector2{0, -0.37f}, 0, 1, 0}, Case{"under reach", engine::Vector2{0, -0.17f}, 0, 1, 0.3f},
                          Case{"far, falling", engine::Vector2{0, -3}, -1, 1, 0}, Case{"far, rising", engine::Vector2{0, -3}, 1, 0.5f, 0},
                          Case{"nothing below", std::nullopt, -1, 0, 0}}) {
        SCOPED_TRACE(c.what);
        // 0.5 differs from both 0 and 1, so the rising row shows this value in use. Falling far
        // above the ground gets full compensation, and no ground at all gets none.
        grav->_gravityCompensationValue = 0.5f;
        ground = c.hit;
        body.velocity = {0, c.vy};
        body.force = {0, 0};
        grav->PhysicsStep();
        EXPECT_NEAR(grav->MaxForceUsage().y, c.usageY, 1e-4);
        EXPECT_NEAR(body.force.y, -g.y * 2 * c.compensation + 200 * c.usageY, 1e-3);
        // Each case from rest: the usage and the last velocity back to 0.
        body.velocity = {0, 0};
        ground = std::nullopt;
        grav->PhysicsStep();
    }
    grav->RPE()->BringDamageToPart(100);
    EXPECT_FALSE(grav->particlesOn);
    // These are the conditions of the far, falling row again, so the broken part can be compared
    // with it: full compensation for a mass of 2 and no usage on top.
    ground = engine::Vector2{0, -3};
    body.velocity = {0, -1};
    body.force = {0, 0};
    grav->PhysicsStep();
    EXPECT_NEAR(body.force.y, -g.y * 2, 1e-3);  // hovers on after breaking
}

}  // namespace
}  // namespace racetest
