// Joints: breaking, motors, suspension, enable/disable, rebuilds, handles; effectors.
#include "PhysicsTestSupport.h"

#include "engine/physics/Effector2D.h"
#include "engine/kernel/Template.h"
#include "engine/physics/Joint2D.h"

#include <cmath>

using namespace engine;
using pt::ContactProbe;
using pt::Log;

namespace {

class PhysicsJointsTest : public pt::PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Physics2D::InstallInLoop();
    }
    void TearDown() override {
        Physics2D::UninstallFromLoop();
        PhysicsTest::TearDown();
    }
    // A weight hanging from a fixed point by a joint of kind T on the weight.
    template <typename T>
    static T* Hang(float mass, Vector2 at = {0, 5}) {
        auto* w = Box("Weight", at);
        w->SetMass(mass);
        w->GetGameObject()->AddComponent<ContactProbe>("weight");
        return w->GetGameObject()->AddComponent<T>();
    }
};

TEST_F(PhysicsJointsTest, BreakForceAndTorqueDecideAfterEachStep) {
    struct Case {
        const char* name;
        float breakForce;
        float breakTorque;
        Vector2 anchor;  // the hanging point, in the weight's local space
        bool breaks;
    };
    // A 10 kg weight pulls about 98 N; hung 1 m to the side it also twists by about 98 N m.
    const Case cases[] = {
        {"force over", 50, Joint2D::kUnbreakable, {0, 0}, true},
        {"force under", 200, Joint2D::kUnbreakable, {0, 0}, false},
        {"torque over", Joint2D::kUnbreakable, 50, {1, 0}, true},
        {"torque under", Joint2D::kUnbreakable, 200, {1, 0}, false},
        {"force zero", 0, Joint2D::kUnbreakable, {0, 0}, true},
        {"torque zero", Joint2D::kUnbreakable, 0, {0, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loop::Reset();
        Log().clear();
        auto* joint = Hang<FixedJoint2D>(10);
        joint->SetAnchor(c.anchor);
        joint->SetBreakForce(c.breakForce);
        joint->SetBreakTorque(c.breakTorque);
        Ref<Joint2D> handle(joint);
        Loop::RunFrames(10, 0.02);
        EXPECT_EQ(!Log().empty() && Log()[0] == "weight.JointBreak", c.breaks);
        EXPECT_EQ(static_cast<bool>(handle), !c.breaks);
        auto* weight = GameObject::Find("Weight")->GetComponent<Rigidbody2D>();
        EXPECT_EQ(weight->Position().y < 4.9f, c.breaks);
        if (!c.breaks) {
            EXPECT_NEAR(handle->ReactionForce().Magnitude(), 98.1f, 2.f);
        }
    }
}

// Destroys a joint when a joint on its object breaks (a part letting go of its neighbour's weld).
class LetGoOnBreak : public Component {
public:
    Ref<Joint2D> weld;
    void OnJointBreak2D(Joint2D*) override { Destroy(weld.Get()); }
};

// A joint destroyed while a frame runs holds none of the frame's later steps, so what follows a
// break does not depend on how many steps the frame has.
TEST_F(PhysicsJointsTest, AJointDestroyedInABreakHoldsNoLaterStepOfTheFrame) {
    for (int stepsPerFrame : {1, 3}) {
        SCOPED_TRACE(stepsPerFrame);
        Loop::Reset();
        auto* breaking = Hang<FixedJoint2D>(10, {0, 5});
        breaking->SetBreakForce(50);  // about 98 N pull: breaks after the first step
        FixedJoint2D* weld = Hang<FixedJoint2D>(1, {3, 5});
        breaking->GetGameObject()->AddComponent<LetGoOnBreak>()->weld = weld;
        Rigidbody2D* held = weld->GetComponent<Rigidbody2D>();
        Ref<Joint2D> weldRef(weld);
        for (int frame = 0; frame < 3 / stepsPerFrame; ++frame) Loop::Frame(0.02 * stepsPerFrame);
        // Two steps of free fall after the break, either way.
        EXPECT_NEAR(held->Velocity().y, -9.81f * 0.04f, 0.02f);
        EXPECT_FALSE(weldRef);
    }
}

TEST_F(PhysicsJointsTest, ZeroBreakForceBreaksOnANotSimulatedBodyAtTheNextStep) {
    auto* joint = Hang<HingeJoint2D>(1);
    joint->GetComponent<Rigidbody2D>()->SetSimulated(false);
    Loop::Frame(0.02);
    ASSERT_TRUE(joint->Exists());
    joint->SetBreakForce(0);
    Ref<Joint2D> handle(joint);
    Physics2D::Simulate(0.02f);
    EXPECT_EQ(Log(), (std::vector<std::string>{"weight.JointBreak"}));
    EXPECT_TRUE(joint->IsBroken());
    EXPECT_FALSE(joint->Exists());
    Loop::Frame(0.02);  // the component goes at the end of the frame
    EXPECT_FALSE(handle);
}

TEST_F(PhysicsJointsTest, HandlesTestAbsentWhenTheConnectedBodyGoes) {
    auto* base = Box("Base", {0, 0});
    base->SetBodyType(RigidbodyType2D::Static);
    auto* joint = Hang<HingeJoint2D>(1, {0, 2});
    joint->SetConnectedBody(base);
    Loop::Frame(0.02);
    ASSERT_TRUE(joint->Exists());
    Ref<Joint2D> handle(joint);
    EXPECT_EQ(base->AttachedJoints().size(), 1u);
    Destroy(base->GetGameObject());
    Loop::Frame(0.02);  // the base goes at the end of this frame
    EXPECT_FALSE(joint->Exists());
    Loop::Frame(0.02);  // the joint notices, and goes at the end of the next
    EXPECT_FALSE(handle);
    EXPECT_TRUE(Log().empty());  // no break event for that
}

TEST_F(PhysicsJointsTest, DisableKeepsSettingsAndEnableRestoresTheConstraint) {
    auto* joint = Hang<HingeJoint2D>(1);
    joint->SetUseLimits(true);
    joint->SetLimits({-10, 10});
    joint->SetBreakForce(1000);
    Loop::RunFrames(5, 0.02);
    joint->SetEnabled(false);
    EXPECT_FALSE(joint->Exists());
    Loop::RunFrames(30, 0.02);
    auto* weight = joint->GetComponent<Rigidbody2D>();
    EXPECT_LT(weight->Position().y, 4.f);  // fell
    weight->SetPosition({0, 5});
    weight->SetVelocity({});
    joint->SetEnabled(true);
    Loop::RunFrames(25, 0.02);
    EXPECT_TRUE(joint->Exists());
    EXPECT_TRUE(joint->UseLimits());
    EXPECT_FLOAT_EQ(joint->Limits().max, 10.f);
    EXPECT_FLOAT_EQ(joint->BreakForce(), 1000.f);
    // Remade at the pose it had when enabled again: held there.
    EXPECT_NEAR(weight->Position().y, 5.f, 0.05f);
}

TEST_F(PhysicsJointsTest, HingeMotorReachesItsSpeedAndAnchorChangesRebuild) {
    auto* hub = Box("Hub", {0, 0});
    hub->SetBodyType(RigidbodyType2D::Static);
    auto* disc = Make("Disc", {0, 0});
    auto* rb = disc->AddComponent<Rigidbody2D>();
    disc->AddComponent<CircleCollider2D>();
    rb->SetGravityScale(0);
    auto* hinge = disc->AddComponent<HingeJoint2D>();
    hinge->SetConnectedBody(hub);
    hinge->SetUseMotor(true);
    hinge->SetMotor({-360, 1000});
    Loop::RunFrames(20, 0.02);
    EXPECT_NEAR(rb->AngularVelocity(), 360.f, 1.f);  // the disc turns against the hub's frame
    EXPECT_NEAR(std::fabs(hinge->JointSpeed()), 360.f, 1.f);
    // A moved connected anchor moves the disc (hub damage bends the axle).
    hinge->SetConnectedAnchor({0.5f, 0});
    EXPECT_FALSE(hinge->AutoConfigureConnectedAnchor());
    Loop::RunFrames(50, 0.02);
    EXPECT_NEAR(rb->Position().x, 0.5f, 0.02f);
    EXPECT_TRUE(hinge->UseMotor());
}

TEST_F(PhysicsJointsTest, OnAMirroredObjectBodiesAndHingesTurnAsTheyAreDrawn) {
    // A static base carries a disc 1 m to its own right, hinged to it and turned by a motor until a
    // limit stops it 30 degrees on; the same with the base mirrored (scale x -1).
    struct Pose {
        float x, body, drawn, joint;
    };
    auto run = [](bool mirrored) {
        Loop::Reset();
        auto* base = Box("Base", {0, 0});
        base->SetBodyType(RigidbodyType2D::Static);
        if (mirrored) base->GetTransform()->SetLocalScale({-1, 1, 1});
        auto* disc = Make("Disc", {0, 0}, base->GetGameObject());
        disc->GetTransform()->SetLocalPosition({1, 0, 0});
        auto* rb = disc->AddComponent<Rigidbody2D>();
        disc->AddComponent<CircleCollider2D>()->SetRadius(0.3f);
        rb->SetGravityScale(0);
        auto* hinge = disc->AddComponent<HingeJoint2D>();
        hinge->SetConnectedBody(base);
        hinge->SetUseLimits(true);
        hinge->SetLimits({-30, 0});
        hinge->SetUseMotor(true);
        hinge->SetMotor({-90, 1000});
        Loop::RunFrames(60, 0.02);
        const Vector3 up = disc->GetTransform()->TransformVector({0, 1, 0});
        return Pose{rb->Position().x, rb->Rotation(), std::atan2(-up.x, up.y) * math::Rad2Deg, hinge->JointAngle()};
    };
    const Pose plain = run(false), mirrored = run(true);
    EXPECT_NEAR(plain.x, 1.f, 1e-3);
    EXPECT_NEAR(plain.body, 30.f, 0.5f);
    EXPECT_NEAR(plain.drawn, plain.body, 0.1f);
    EXPECT_NEAR(mirrored.x, -1.f, 1e-3);
    EXPECT_NEAR(mirrored.body, -30.f, 0.5f);  // the other way round in the world
    EXPECT_NEAR(mirrored.drawn, mirrored.body, 0.1f);
    EXPECT_NEAR(mirrored.joint, plain.joint, 0.5f);  // the same in the object's own sense
}

TEST_F(PhysicsJointsTest, MotorisedWheelOnSuspensionReachesItsSpeedAndSettles) {
    // A chassis on two sprung, driven wheels on flat ground.
    Ground({0, -0.5f}, {400, 1});
    auto* chassis = Box("Chassis", {0, 1.2f}, {2, 0.4f});
    chassis->SetMass(40);
    std::vector<WheelJoint2D*> joints;
    std::vector<Rigidbody2D*> wheels;
    for (float x : {-0.8f, 0.8f}) {
        auto* w = Make("Wheel", {x, 0.4f});
        auto* wb = w->AddComponent<Rigidbody2D>();
        w->AddComponent<CircleCollider2D>()->SetRadius(0.4f);
        wb->SetMass(5);
        wb->GetComponent<CircleCollider2D>()->SetSharedMaterial(PhysicsMaterial2D::Create("Tyre", 1));
        auto* j = chassis->GetGameObject()->AddComponent<WheelJoint2D>();
        j->SetConnectedBody(wb);
        j->SetAnchor({x, -0.8f});
        j->SetSuspension({0.7f, 4, 90});
        j->SetUseMotor(true);
        j->SetMotor({-720, 300});  // two turns a second, rolling to the right
        joints.push_back(j);
        wheels.push_back(wb);
    }
    Loop::RunFrames(150, 0.02);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(wheels[i]->AngularVelocity(), -720.f, 10.f);
        EXPECT_NEAR(joints[i]->JointSpeed(), -720.f, 10.f);
    }
    // Rolling without slip: 2 turns a second of a 0.4 m wheel.
    EXPECT_NEAR(chassis->Velocity().x, 2 * 2 * math::Pi * 0.4f, 0.3f);
    // The springs carry the chassis: the wheel rides up the axis by the load over the stiffness
    // (Box2D's stiffness for 4 Hz on 40 and 5 kg: about 2800 N/m, 196 N each).
    const float compression = joints[0]->JointTranslation();
    EXPECT_NEAR(compression, 196.f / 2807.f, 0.01f);
    // A stiffer spring compresses less; a new angle remakes the joint.
    for (auto* j : joints) j->SetSuspension({0.7f, 10, 90});
    Loop::RunFrames(100, 0.02);
    EXPECT_NEAR(joints[0]->JointTranslation(), compression * 0.16f, 0.004f);  // (4/10)^2
    joints[0]->SetSuspension({0.7f, 10, 80});
    EXPECT_TRUE(joints[0]->Exists());
}

TEST_F(PhysicsJointsTest, SliderSpringAndDistanceHoldTheirShapes) {
    struct Case {
        const char* name;
        Joint2D* (*make)(GameObject* weight);
        float expectY;  // where the 1 kg weight, hung at y = 5 from the world, comes to rest
        float tolerance;
    };
    const Case cases[] = {
        {"slider with limits", [](GameObject* w) -> Joint2D* {
             auto* s = w->AddComponent<SliderJoint2D>();
             s->SetAngle(90);
             s->SetUseLimits(true);
             s->SetLimits({-0.5f, 0.5f});
             return s;
         }, 4.5f, 0.02f},
        {"distance rope", [](GameObject* w) -> Joint2D* {
             auto* d = w->AddComponent<DistanceJoint2D>();
             d->SetAnchor({0, 0});
             d->SetConnectedAnchor({0, 6});
             d->SetDistance(2);
             return d;
         }, 4.f, 0.02f},
        {"spring 1 Hz", [](GameObject* w) -> Joint2D* {
             auto* s = w->AddComponent<SpringJoint2D>();
             s->SetConnectedAnchor({0, 6});
             s->SetDistance(1);
             s->SetFrequency(1);
             s->SetDampingRatio(1);
             return s;
         }, 5.f - 9.81f / (4 * math::Pi * math::Pi), 0.05f},  // sag = g / w^2
        {"spring 0 Hz is rigid", [](GameObject* w) -> Joint2D* {
             auto* s = w->AddComponent<SpringJoint2D>();
             s->SetConnectedAnchor({0, 6});
             s->SetFrequency(0);
             return s;
         }, 5.f, 0.01f},
        {"wheel axis at 0 Hz is rigid", [](GameObject* w) -> Joint2D* {
             auto* j = w->AddComponent<WheelJoint2D>();
             j->SetSuspension({0.7f, 0, 90});
             return j;
         }, 5.f, 0.01f},
        {"wheel axis limits stop a soft spring", [](GameObject* w) -> Joint2D* {
             auto* j = w->AddComponent<WheelJoint2D>();
             j->SetSuspension({1, 1, 90});  // would sag g / w^2 = 0.25
             j->SetUseLimits(true);
             j->SetLimits({-0.1f, 0.1f});
             return j;
         }, 4.9f, 0.01f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loop::Reset();
        auto* w = Box("Weight", {0, 5});
        w->SetMass(1);
        w->SetFreezeRotation(true);
        c.make(w->GetGameObject());
        Loop::RunFrames(300, 0.02);
        EXPECT_NEAR(w->Position().y, c.expectY, c.tolerance);
    }
}

TEST_F(PhysicsJointsTest, JointsFromATemplateConnectWhenBothBodiesExist) {
    const char* text = R"({
      "name": "Cart", "components": [{"type": "Rigidbody2D", "fields": {"bodyType": "Kinematic"}}, {"type": "BoxCollider2D"}],
      "children": [{"name": "Wheel", "transform": {"position": [1, 0, 0]},
        "components": [
          {"type": "WheelJoint2D", "fields": {"connectedBody": "Cart", "breakForce": 5000,
                                              "motor": {"motorSpeed": 90}, "useMotor": true, "suspension": {"frequency": 5}}},
          {"type": "Rigidbody2D"}, {"type": "CircleCollider2D", "fields": {"radius": 0.3}}]}]
    })";
    std::string error;
    const Template* t = Templates::FromText("Test/cart", text, &error);
    ASSERT_TRUE(t) << error;
    GameObject* cart = Instantiate(t);
    auto* joint = cart->FindChild("Wheel")->GetComponent<WheelJoint2D>();
    Loop::Frame(0.02);
    ASSERT_TRUE(joint->Exists());
    EXPECT_FLOAT_EQ(joint->BreakForce(), 5000.f);
    EXPECT_FLOAT_EQ(joint->Suspension().frequency, 5.f);
    EXPECT_FLOAT_EQ(joint->Suspension().angle, 90.f);
    EXPECT_EQ(joint->ConnectedBody(), cart->GetComponent<Rigidbody2D>());
}

// --- effectors

TEST_F(PhysicsJointsTest, BuoyancyFloatsABoxAtTheDepthItsDensityGives) {
    struct Case {
        float density;  // box density against water of density 2
        float submerged;
    };
    const Case cases[] = {{0.5f, 0.25f}, {1.f, 0.5f}, {1.5f, 0.75f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.density);
        Loop::Reset();
        auto* water = Ground({0, -5}, {20, 10}, 4);  // surface at y = 0
        water->SetTrigger(true);
        water->SetUsedByEffector(true);
        auto* fx = water->GetGameObject()->AddComponent<BuoyancyEffector2D>();
        fx->SetSurfaceLevel(0);
        fx->SetDensity(2);
        fx->SetLinearDrag(2);
        auto* box = Box("Crate", {0, 1}, {1, 1});
        box->GetComponent<BoxCollider2D>()->SetDensity(c.density);
        Loop::RunFrames(500, 0.02);
        const float bottom = box->Position().y - 0.5f;
        EXPECT_NEAR(-bottom, c.submerged, 0.02f);
        EXPECT_NEAR(box->Velocity().y, 0.f, 0.05f);
    }
}

TEST_F(PhysicsJointsTest, BuoyancyFlowAndAreaEffectorPushTheBodiesInside) {
    Physics2D::SetGravity({0, 0});
    auto* stream = Ground({0, 0}, {10, 10});
    stream->SetTrigger(true);
    stream->SetUsedByEffector(true);
    auto* fx = stream->GetGameObject()->AddComponent<BuoyancyEffector2D>();
    fx->SetSurfaceLevel(100);
    fx->SetLinearDrag(0);
    fx->SetFlowAngle(90);
    fx->SetFlowMagnitude(5);
    auto* fan = Ground({30, 0}, {10, 10});
    fan->SetTrigger(true);
    fan->SetUsedByEffector(true);
    auto* area = fan->GetGameObject()->AddComponent<AreaEffector2D>();
    area->SetForceAngle(180);
    area->SetForceMagnitude(10);
    area->SetUseGlobalAngle(true);
    auto* a = Box("A", {0, 0});
    auto* b = Box("B", {30, 0});
    auto* outside = Box("Outside", {60, 0});
    Loop::RunFrames(50, 0.02);
    EXPECT_GT(a->Velocity().y, 1.f);     // carried up by the flow
    EXPECT_LT(b->Velocity().x, -1.f);    // pushed left
    EXPECT_EQ(outside->Velocity(), Vector2(0, 0));
    // A mask that leaves the layer out stops the push.
    area->SetColliderMask(0);
    Loop::Frame(0.02);  // the push of the last step still lands
    const float vx = b->Velocity().x;
    Loop::RunFrames(10, 0.02);
    EXPECT_NEAR(b->Velocity().x, vx, 1e-4f);
}

}  // namespace
