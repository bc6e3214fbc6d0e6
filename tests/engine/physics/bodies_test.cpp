// Bodies: mass overrides, units, forces, constraints, transform sync both ways, sub-steps.
#include "PhysicsTestSupport.h"

#include <box2d/b2_body.h>

#include <cmath>

using namespace engine;

namespace {

class PhysicsBodiesTest : public pt::PhysicsTest {};

TEST_F(PhysicsBodiesTest, MassOverrideSurvivesEverythingThatRecomputesMass) {
    struct Case {
        const char* name;
        void (*change)(Rigidbody2D*);
    };
    const Case cases[] = {
        {"kinematic and back", [](Rigidbody2D* rb) { rb->SetBodyType(RigidbodyType2D::Kinematic); rb->SetBodyType(RigidbodyType2D::Dynamic); }},
        {"static and back", [](Rigidbody2D* rb) { rb->SetBodyType(RigidbodyType2D::Static); rb->SetBodyType(RigidbodyType2D::Dynamic); }},
        {"freeze rotation on and off", [](Rigidbody2D* rb) { rb->SetFreezeRotation(true); rb->SetFreezeRotation(false); }},
        {"collider added", [](Rigidbody2D* rb) { rb->GetGameObject()->AddComponent<CircleCollider2D>()->SetRadius(2); }},
        {"collider removed", [](Rigidbody2D* rb) { DestroyImmediate(rb->GetComponent<BoxCollider2D>()); }},
        {"collider resized", [](Rigidbody2D* rb) { rb->GetComponent<BoxCollider2D>()->SetSize({3, 3}); }},
        {"child collider added", [](Rigidbody2D* rb) {
             auto* c = GameObject::Create("Child", rb->GetGameObject());
             c->GetTransform()->SetLocalPosition({2, 0, 0});
             c->AddComponent<BoxCollider2D>();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loop::Reset();
        auto* rb = Box("Part", {0, 0}, {2, 1});
        const float autoInertia = rb->Inertia();  // 2 x 1 box, density 1: m = 2
        rb->SetMass(8);
        rb->SetCenterOfMass({0.25f, 0});
        c.change(rb);
        EXPECT_FLOAT_EQ(rb->Mass(), 8.f);
        EXPECT_NEAR(rb->CenterOfMass().x, 0.25f, 1e-6f);
        if (std::string(c.name).find("collider") == std::string::npos && std::string(c.name).find("child") == std::string::npos)
            EXPECT_NEAR(rb->Inertia(), autoInertia * 4.f, 1e-4f);  // scaled with the mass
        EXPECT_NEAR(rb->NativeBody()->GetMass(), 8.f, 1e-5f);
    }
}

TEST_F(PhysicsBodiesTest, AutomaticMassFollowsDensityAndKinematicCentreComesFromShapes) {
    auto* rb = Box("Part", {1, 1}, {2, 1});
    rb->GetComponent<BoxCollider2D>()->SetDensity(3);
    EXPECT_FLOAT_EQ(rb->Mass(), 6.f);
    rb->SetBodyType(RigidbodyType2D::Kinematic);
    rb->GetComponent<BoxCollider2D>()->SetOffset({1, 0});
    EXPECT_NEAR(rb->WorldCenterOfMass().x, 2.f, 1e-5f);
    EXPECT_NEAR(rb->WorldCenterOfMass().y, 1.f, 1e-5f);
    EXPECT_FLOAT_EQ(rb->Mass(), 6.f);
}

TEST_F(PhysicsBodiesTest, AnglesAreDegreesAtTheBoundary) {
    auto* rb = Box("Wheel", {0, 0});
    rb->SetGravityScale(0);
    rb->SetAngularDrag(0);
    rb->SetAngularVelocity(90);  // a quarter turn per second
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
        Step();
        EXPECT_NEAR(rb->Velocity().x, c.velocity.x, 1e-3f);
        EXPECT_NEAR(rb->Velocity().y, c.velocity.y, 1e-3f);
        EXPECT_NEAR(rb->AngularVelocity(), c.angular, 1e-2f);
    }
}

TEST_F(PhysicsBodiesTest, ConstraintsHoldTheirAxes) {
    Ground();
    auto* rb = Box("Slider", {0, 3});
    rb->SetConstraints(kFreezePositionY);
    rb->SetVelocity({2, 0});
    Step(25);
    EXPECT_NEAR(rb->Position().y, 3.f, 1e-5f);
    EXPECT_NEAR(rb->Position().x, 1.f, 1e-3f);
    rb->SetConstraints(kFreezePositionX | kFreezeRotation);
    rb->AddTorque(50, ForceMode2D::Impulse);
    Step(100);
    EXPECT_NEAR(rb->Position().x, 1.f, 1e-3f);
    EXPECT_NEAR(rb->Position().y, 0.5f, 0.02f);
    EXPECT_NEAR(rb->Rotation(), 0.f, 1e-4f);
}

TEST_F(PhysicsBodiesTest, NeverSleepKeepsTheBodyAwake) {
    Ground();
    auto* sleeper = Box("Sleeper", {-2, 0.5f});
    auto* awake = Box("Awake", {2, 0.5f});
    awake->SetSleepMode(RigidbodySleepMode2D::NeverSleep);
    Step(150);
    EXPECT_FALSE(sleeper->IsAwake());
    EXPECT_TRUE(awake->IsAwake());
}

TEST_F(PhysicsBodiesTest, MovePositionAndRotationArriveInOneStepAndKeepMomentum) {
    auto* kin = Box("Kinematic", {0, 0});
    kin->SetBodyType(RigidbodyType2D::Kinematic);
    kin->MovePosition({1, 2});
    kin->MoveRotation(-30);
    Step();
    EXPECT_NEAR(kin->Position().x, 1.f, 1e-4f);
    EXPECT_NEAR(kin->Position().y, 2.f, 1e-4f);
    EXPECT_NEAR(kin->Rotation(), -30.f, 1e-3f);
    EXPECT_EQ(kin->Velocity(), Vector2(0, 0));
    auto* dyn = Box("Dynamic", {5, 0});
    dyn->SetGravityScale(0);
    dyn->SetAngularDrag(0);
    dyn->SetAngularVelocity(10);
    dyn->MoveRotation(45);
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
    Physics2D::SyncTransforms();
    EXPECT_NEAR(kin->Position().x, 3.f, 1e-5f);
    EXPECT_NEAR(kin->Rotation(), 30.f, 1e-4f);
    EXPECT_EQ(Physics2D::OverlapPoint({3, 4}), kin->GetComponent<BoxCollider2D>());

    // A falling parent with a nested falling child: both write back world poses, z kept.
    auto* parent = Box("Parent", {10, 10});
    auto* child = Make("Child", {12, 10}, parent->GetGameObject());
    auto* childBody = child->AddComponent<Rigidbody2D>();
    child->AddComponent<BoxCollider2D>();
    EXPECT_EQ(child->GetComponent<BoxCollider2D>()->AttachedRigidbody(), childBody);
    childBody->SetGravityScale(0);
    childBody->SetVelocity({1, 0});
    Step(50);  // 1 s
    EXPECT_NEAR(parent->GetTransform()->Position().y, 10.f - 0.5f * 9.81f, 0.1f);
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
    DestroyImmediate(innerBody);
    EXPECT_EQ(c->AttachedRigidbody(), outer);
    DestroyImmediate(outer);
    EXPECT_EQ(c->AttachedRigidbody(), nullptr);
    EXPECT_TRUE(c->HasShapes());
    EXPECT_EQ(Physics2D::OverlapPoint({1, 0}), c);
}

TEST_F(PhysicsBodiesTest, FastSpinIsSubSteppedInsteadOfCapped) {
    struct Case {
        int maxSubSteps;
        float degreesPerSecond;
        float expected;
        int subSteps;
    };
    // Box2D stops a body at a quarter turn per step: 4500 degrees/s at 0.02 s.
    const Case cases[] = {
        {1, 9000, 4500, 1},
        {8, 2000, 2000, 1},
        {8, 9000, 9000, 4},
        {8, 60000, 36000, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degreesPerSecond);
        Loop::Reset();
        Physics2D::SetMaxSubSteps(c.maxSubSteps);
        auto* rb = Box("Wheel", {0, 0});
        rb->SetGravityScale(0);
        rb->SetAngularDrag(0);
        rb->SetAngularVelocity(c.degreesPerSecond);
        Step();
        EXPECT_NEAR(rb->AngularVelocity(), c.expected, 1.f);
        EXPECT_EQ(Physics2D::LastSubSteps(), c.subSteps);
    }
}

}  // namespace
