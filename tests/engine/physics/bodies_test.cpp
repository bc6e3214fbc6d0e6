// Bodies: mass overrides, units, forces, constraints, transform sync both ways, sub-steps.
#include "PhysicsTestSupport.h"

#include <box2d/b2_body.h>

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {

class PhysicsBodiesTest : public pt::PhysicsTest {};

// Each row sets mass and centre by hand, then makes a change after which Box2D would work out mass
// data from the shapes again. The overrides must be back in force afterwards, both in the wrapper
// and in the native body.
TEST_F(PhysicsBodiesTest, MassOverrideSurvivesEverythingThatRecomputesMass) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; all they need
        // comes through the body.
        void (*change)(Rigidbody2D*);
        bool sameShapes;  // the automatic inertia (scaled by the mass ratio) is still the first one
    };
    const Case cases[] = {
        {"kinematic and back", [](Rigidbody2D* rb) { rb->SetBodyType(RigidbodyType2D::Kinematic); rb->SetBodyType(RigidbodyType2D::Dynamic); }, true},
        {"static and back", [](Rigidbody2D* rb) { rb->SetBodyType(RigidbodyType2D::Static); rb->SetBodyType(RigidbodyType2D::Dynamic); }, true},
        {"freeze rotation on and off", [](Rigidbody2D* rb) { rb->SetFreezeRotation(true); rb->SetFreezeRotation(false); }, true},
        {"collider added", [](Rigidbody2D* rb) { rb->GetGameObject()->AddComponent<CircleCollider2D>()->SetRadius(2); }, false},
        {"collider removed", [](Rigidbody2D* rb) { DestroyImmediate(rb->GetComponent<BoxCollider2D>()); }, false},
        {"collider resized", [](Rigidbody2D* rb) { rb->GetComponent<BoxCollider2D>()->SetSize({3, 3}); }, false},
        {"child collider added", [](Rigidbody2D* rb) {
             auto* c = GameObject::Create("Child", rb->GetGameObject());
             c->GetTransform()->SetLocalPosition({2, 0, 0});
             c->AddComponent<BoxCollider2D>();
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loop::Reset();
        auto* rb = Box("Part", {0, 0}, {2, 1});
        // For a box the inertia is m(w² + h²)/12, here 2 × 5/12 = 0.833. It is read before the
        // override, because SetMass changes it.
        const float autoInertia = rb->Inertia();  // 2 x 1 box, density 1: m = 2
        rb->SetMass(8);
        rb->SetCenterOfMass({0.25f, 0});
        c.change(rb);
        EXPECT_FLOAT_EQ(rb->Mass(), 8.f);
        EXPECT_NEAR(rb->CenterOfMass().x, 0.25f, 1e-6f);
        // The mass goes from 2 to 8, a ratio of 4, so the inertia becomes 3.333. Rows that add,
        // remove or resize a collider have a different automatic inertia to scale, so this number
        // does not apply to them.
        if (c.sameShapes) {
            EXPECT_NEAR(rb->Inertia(), autoInertia * 4.f, 1e-4f);  // scaled with the mass
        }
        EXPECT_NEAR(rb->NativeBody()->GetMass(), 8.f, 1e-5f);
    }
}

TEST_F(PhysicsBodiesTest, AutomaticMassFollowsDensityAndKinematicCentreComesFromShapes) {
    auto* rb = Box("Part", {1, 1}, {2, 1});
    // Area 2 times density 3 gives mass 6, with no explicit recomputation asked for.
    rb->GetComponent<BoxCollider2D>()->SetDensity(3);
    EXPECT_FLOAT_EQ(rb->Mass(), 6.f);
    // Box2D gives a kinematic body no mass and puts its centre at the body origin, so the wrapper
    // has to supply both values itself. The origin (1, 1) plus the collider offset (1, 0) gives
    // the centre (2, 1), and the mass still reads 6.
    rb->SetBodyType(RigidbodyType2D::Kinematic);
    rb->GetComponent<BoxCollider2D>()->SetOffset({1, 0});
    EXPECT_NEAR(rb->WorldCenterOfMass().x, 2.f, 1e-5f);
    EXPECT_NEAR(rb->WorldCenterOfMass().y, 1.f, 1e-5f);
    EXPECT_FLOAT_EQ(rb->Mass(), 6.f);
}

TEST_F(PhysicsBodiesTest, AnglesAreDegreesAtTheBoundary) {
    auto* rb = Box("Wheel", {0, 0});
    // Gravity and drag are off so that the spin stays constant and the angle after one second is
    // simply the speed.
    rb->SetGravityScale(0);
    rb->SetAngularDrag(0);
    rb->SetAngularVelocity(90);  // a quarter turn per second
    // Box2D works in radians, so 90 degrees per second must arrive there as π/2.
    EXPECT_NEAR(rb->NativeBody()->GetAngularVelocity(), math::Pi / 2, 1e-5f);
    Step(50);
    EXPECT_NEAR(rb->Rotation(), 90.f, 0.05f);
    EXPECT_NEAR(rb->GetTransform()->EulerAngles().z, 90.f, 0.05f);
    EXPECT_NEAR(rb->AngularVelocity(), 90.f, 1e-3f);
}

TEST_F(PhysicsBodiesTest, ForcesImpulsesAndTorque) {
    struct Case {
        const char* name;
        void (*push)(Rigidbody2D*);
        Vector2 velocity;  // after one step, mass 2
        float angular;     // degrees/s
    };
    // A force acts for one step: 100 × 0.02 / 2 = 1 m/s. An impulse skips the time factor: 4 / 2 =
    // 2 m/s. The inertia is 2 × 5/12, so the impulse (2, 0) applied 0.5 above the centre has
    // moment -1 and gives -1.2 rad/s, about -68.8 degrees/s.
    const Case cases[] = {
        {"force", [](Rigidbody2D* r) { r->AddForce({100, 0}); }, {1, 0}, 0},
        {"impulse", [](Rigidbody2D* r) { r->AddForce({4, 0}, ForceMode2D::Impulse); }, {2, 0}, 0},
        {"relative force on a body turned 90", [](Rigidbody2D* r) { r->SetRotation(90); r->AddRelativeForce({100, 0}); }, {0, 1}, 0},
        {"impulse at a point above the centre", [](Rigidbody2D* r) { r->AddForceAtPosition({2, 0}, {0, 0.5f}, ForceMode2D::Impulse); },
         {1, 0}, -1.f / (2.f * 5.f / 12.f) * math::Rad2Deg},
        {"angular impulse", [](Rigidbody2D* r) { r->AddTorque(1, ForceMode2D::Impulse); }, {0, 0}, 1.f / (2.f * 5.f / 12.f) * math::Rad2Deg},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loop::Reset();
        auto* rb = Box("Body", {0, 0}, {2, 1});
        rb->SetGravityScale(0);
        rb->SetAngularDrag(0);
        c.push(rb);
        // Exactly one step, since the expected force row contains a single 0.02 s of acceleration.
        Step();
        EXPECT_NEAR(rb->Velocity().x, c.velocity.x, 1e-3f);
        EXPECT_NEAR(rb->Velocity().y, c.velocity.y, 1e-3f);
        EXPECT_NEAR(rb->AngularVelocity(), c.angular, 1e-2f);
    }
}

TEST_F(PhysicsBodiesTest, ConstraintsHoldTheirAxes) {
    Ground();
    auto* rb = Box("Slider", {0, 3});
    // Gravity stays on, so a Y that holds at 3 comes from the constraint. Along x the box is free
    // and covers 2 m/s × 0.5 s = 1 m.
    rb->SetConstraints(kFreezePositionY);
    rb->SetVelocity({2, 0});
    Step(25);
    EXPECT_NEAR(rb->Position().y, 3.f, 1e-5f);
    EXPECT_NEAR(rb->Position().x, 1.f, 1e-3f);
    // The new mask replaces the old one, so Y is released while X and rotation lock. The box still
    // had 2 m/s along x, which must no longer move it, and the large torque impulse must not turn
    // it.
    rb->SetConstraints(kFreezePositionX | kFreezeRotation);
    rb->AddTorque(50, ForceMode2D::Impulse);
    Step(100);
    EXPECT_NEAR(rb->Position().x, 1.f, 1e-3f);
    // Half the box height above the ground, whose top is at y = 0.
    EXPECT_NEAR(rb->Position().y, 0.5f, 0.02f);
    EXPECT_NEAR(rb->Rotation(), 0.f, 1e-4f);
}

TEST_F(PhysicsBodiesTest, NeverSleepKeepsTheBodyAwake) {
    Ground();
    auto* sleeper = Box("Sleeper", {-2, 0.5f});
    auto* awake = Box("Awake", {2, 0.5f});
    awake->SetSleepMode(RigidbodySleepMode2D::NeverSleep);
    // Three seconds at rest, well beyond the half second after which Box2D lets a still body
    // sleep.
    Step(150);
    EXPECT_FALSE(sleeper->IsAwake());
    EXPECT_TRUE(awake->IsAwake());
    // Code lifting a sleeping body by its transform wakes it: it falls back instead of hanging.
    sleeper->GetTransform()->SetPosition({-2, 3, 0});
    // A drop of 2.5 m takes about 0.71 s, so two seconds leave time to settle.
    Step(100);
    EXPECT_NEAR(sleeper->Position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsBodiesTest, MovePositionAndRotationArriveInOneStepAndKeepMomentum) {
    auto* kin = Box("Kinematic", {0, 0});
    kin->SetBodyType(RigidbodyType2D::Kinematic);
    // Both moves are only requests here; the next step carries them out.
    kin->MovePosition({1, 2});
    kin->MoveRotation(-30);
    Step();
    EXPECT_NEAR(kin->Position().x, 1.f, 1e-4f);
    EXPECT_NEAR(kin->Position().y, 2.f, 1e-4f);
    EXPECT_NEAR(kin->Rotation(), -30.f, 1e-3f);
    // The speed needed to cover the distance in one step must not remain on the body, or it would
    // drift on afterwards.
    EXPECT_EQ(kin->Velocity(), Vector2(0, 0));
    auto* dyn = Box("Dynamic", {5, 0});
    dyn->SetGravityScale(0);
    dyn->SetAngularDrag(0);
    dyn->SetAngularVelocity(10);
    dyn->MoveRotation(45);
    // The angle must land on 45, not on 45.2, which adding the body's own 10 degrees/s for 0.02 s
    // would give. That spin is set aside for the move and is still there afterwards.
    Step();
    EXPECT_NEAR(dyn->Rotation(), 45.f, 1e-3f);
    EXPECT_NEAR(dyn->AngularVelocity(), 10.f, 1e-3f);
}

TEST_F(PhysicsBodiesTest, TransformAndBodyStayInStepThroughTheHierarchy) {
    // Code moves a kinematic body by its transform: the body follows at the next sync.
    auto* kin = Box("Kinematic", {0, 0});
    kin->SetBodyType(RigidbodyType2D::Kinematic);
    kin->GetTransform()->SetPosition({3, 4, 1});
    kin->GetTransform()->SetRotation(Quaternion::AboutZ(30));
    // No step runs here, so the explicit sync alone has to bring the body and the queries to the
    // new pose.
    Physics2D::SyncTransforms();
    EXPECT_NEAR(kin->Position().x, 3.f, 1e-5f);
    EXPECT_NEAR(kin->Rotation(), 30.f, 1e-4f);
    EXPECT_EQ(Physics2D::OverlapPoint({3, 4}), kin->GetComponent<BoxCollider2D>());

    // A falling parent with a nested falling child: both write back world poses, z kept.
    auto* parent = Box("Parent", {10, 10});
    // Make sets a world position, so the child starts at (12, 10) although its parent is at (10,
    // 10).
    auto* child = Make("Child", {12, 10}, parent->GetGameObject());
    auto* childBody = child->AddComponent<Rigidbody2D>();
    child->AddComponent<BoxCollider2D>();
    // A collider belongs to the nearest body going up from its own object, here the child's and
    // not the parent's.
    EXPECT_EQ(child->GetComponent<BoxCollider2D>()->AttachedRigidbody(), childBody);
    childBody->SetGravityScale(0);
    childBody->SetVelocity({1, 0});
    Step(50);  // 1 s
    // The tolerance covers the integration: Box2D updates velocity before position, so 50 steps
    // fall about 5.00 m where the formula gives 4.905.
    EXPECT_NEAR(parent->GetTransform()->Position().y, 10.f - 0.5f * 9.81f, 0.1f);
    // The child moves at its own 1 m/s from x = 12, and with no gravity keeps y = 10 while its
    // parent falls away.
    EXPECT_NEAR(child->GetTransform()->Position().x, 13.f, 1e-3f);
    EXPECT_NEAR(child->GetTransform()->Position().y, 10.f, 1e-3f);
    EXPECT_NEAR(childBody->Position().x, 13.f, 1e-3f);
    // The child's body did not jump back when the parent's transform moved under it.
    Step();
    EXPECT_NEAR(childBody->Position().y, 10.f, 1e-3f);
    EXPECT_FLOAT_EQ(kin->GetTransform()->Position().z, 1.f);
}

TEST_F(PhysicsBodiesTest, RemovingABodyHandsItsCollidersToTheNextBodyUpOrMakesThemStatic) {
    auto* outer = Box("Outer", {0, 0});
    auto* inner = Make("Inner", {1, 0}, outer->GetGameObject());
    auto* innerBody = inner->AddComponent<Rigidbody2D>();
    auto* c = inner->AddComponent<CircleCollider2D>();
    EXPECT_EQ(c->AttachedRigidbody(), innerBody);
    // Immediate destruction is needed because the next line already expects the collider to have a
    // new owner.
    DestroyImmediate(innerBody);
    EXPECT_EQ(c->AttachedRigidbody(), outer);
    DestroyImmediate(outer);
    EXPECT_EQ(c->AttachedRigidbody(), nullptr);
    EXPECT_TRUE(c->HasShapes());
    // The outer box ends at x = 0.5, so the circle is the one collider that can answer at this
    // point.
    EXPECT_EQ(Physics2D::OverlapPoint({1, 0}), c);
}

// Splitting a step lowers the movement per sub-step below Box2D's limit, so the speed survives
// until the allowed number of sub-steps runs out.
TEST_F(PhysicsBodiesTest, FastSpinAndSpeedAreSubSteppedInsteadOfCapped) {
    struct Case {
        int maxSubSteps;
        bool linear;   // a speed in m/s, else a spin in degrees/s
        float value;
        float expected;
        // 9000 degrees/s is 180 degrees per step, or 45 in each of four sub-steps. 60000 is 1200
        // per step, still 150 in each of eight, so Box2D cuts it to 90: 8 × 90 / 0.02 = 36000. 150
        // m/s is 3 m per step, or 1 m in each of three.
        int subSteps;
    };
    // Box2D stops a body at a quarter turn and 2 m per step: 4500 degrees/s and 100 m/s at 0.02 s.
    const Case cases[] = {
        {1, false, 9000, 4500, 1},
        {8, false, 2000, 2000, 1},
        {8, false, 9000, 9000, 4},
        {8, false, 60000, 36000, 8},
        {1, true, 150, 100, 1},
        {8, true, 150, 150, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Loop::Reset();
        Physics2D::SetMaxSubSteps(c.maxSubSteps);
        auto* rb = Box("Wheel", {0, 0});
        rb->SetGravityScale(0);
        rb->SetAngularDrag(0);
        if (c.linear) rb->SetVelocity({c.value, 0});
        else rb->SetAngularVelocity(c.value);
        Step();
        EXPECT_NEAR(c.linear ? rb->Velocity().x : rb->AngularVelocity(), c.expected, 1.f);
        EXPECT_EQ(Physics2D::LastSubSteps(), c.subSteps);
    }
}

}  // namespace

namespace {

// Tags each note with the frame number, so that a callback can be matched to the Update of the
// same frame.
class UpdateNoter : public Component {
public:
    void Update() override { pt::Log().push_back("Update@" + std::to_string(Time::frameCount)); }
    void OnCollisionEnter2D(const Collision2D&) override { pt::Log().push_back("Enter@" + std::to_string(Time::frameCount)); }
};

TEST_F(PhysicsBodiesTest, LoopStepsByTheScaledFixedStepAndCallsBackBeforeUpdate) {
    Physics2D::InstallInLoop();
    Time::timeScale = 0.5;
    Time::fixedDeltaTime = 0.01;  // the game's 0.02 s times the time scale
    auto* ball = Box("Ball", {0, 10});
    Loop::RunFrames(50, 0.02);  // 1 s real, 0.5 s of game time: 50 steps of 0.01
    EXPECT_NEAR(ball->Velocity().y, -9.81f * 0.5f, 0.05f);

    Loop::Reset();
    Time::fixedDeltaTime = 0.02;
    Ground();
    // The gap of 0.02 m is small enough for the contact to begin within the five frames run below.
    auto* box = Box("Box", {0, 0.52f});
    box->GetGameObject()->AddComponent<UpdateNoter>();
    Loop::RunFrames(5, 0.02);
    // The frame whose fixed step made the contact calls back before its own Update.
    auto enter = std::find_if(pt::Log().begin(), pt::Log().end(), [](const std::string& e) { return e.rfind("Enter@", 0) == 0; });
    // Stops here if no contact was made, because the iterator is read next.
    ASSERT_NE(enter, pt::Log().end());
    // Skips the six characters of "Enter@" to leave the frame number.
    const std::string frame = enter->substr(6);
    ASSERT_NE(enter + 1, pt::Log().end());
    EXPECT_EQ(*(enter + 1), "Update@" + frame);
    Physics2D::UninstallFromLoop();
}

}  // namespace
