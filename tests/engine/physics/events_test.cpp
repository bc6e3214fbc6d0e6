// Contact and trigger events: order over steps, ends by disable/destroy, layers and ignored pairs.
#include "PhysicsTestSupport.h"

#include "engine/kernel/Template.h"

using namespace engine;
using pt::ContactProbe;
using pt::Log;

namespace {

class PhysicsEventsTest : public pt::PhysicsTest {};

// Copies the log without the entries that contain the text. "Stay" also removes "TriggerStay",
// which leaves the entries whose number does not depend on how many steps a contact lasted.
std::vector<std::string> Without(const std::string& what) {
    std::vector<std::string> out;
    for (auto& e : Log())
        if (e.find(what) == std::string::npos) out.push_back(e);
    return out;
}

// Follows one landing through the log and the probe: who is told, in which order, and what the
// contact says from the box's side.
TEST_F(PhysicsEventsTest, BoxLandingGivesOneEnterThenStaysToBothSidesWithContactData) {
    auto* ground = Ground();
    auto mud = PhysicsMaterial2D::Create("Mud", 0.9f);
    ground->SetSharedMaterial(mud);
    ground->GetGameObject()->AddComponent<ContactProbe>("ground");
    auto* box = Box("Box", {0, 0.6f});
    auto* probe = box->GetGameObject()->AddComponent<ContactProbe>("box");
    // At 0.06 m per step the box closes its gap of 0.1 within a few steps, leaving enough of the
    // ten for several Stays.
    box->SetVelocity({0, -3});
    Step(10);
    // Guards the fixed indexes used below.
    ASSERT_GE(Log().size(), 6u);
    // Both sides, the older collider first.
    EXPECT_EQ(Log()[0], "ground.Enter:Box");
    EXPECT_EQ(Log()[1], "box.Enter:Ground");
    for (size_t i = 2; i < Log().size(); ++i) EXPECT_NE(Log()[i].find(".Stay:"), std::string::npos) << Log()[i];
    // Taken before the solver: the other side (ground) minus the box, about +3 up.
    EXPECT_NEAR(probe->lastRelativeVelocity.y, 3.f, 0.5f);
    ASSERT_FALSE(probe->lastContacts.empty());
    EXPECT_NEAR(probe->lastContacts[0].normal.y, 1.f, 1e-4f);  // from the ground towards the box
    EXPECT_NEAR(probe->lastContacts[0].point.y, 0.f, 0.02f);
    EXPECT_GT(probe->lastContacts[0].normalImpulse, 0.f);
    EXPECT_EQ(probe->lastOtherMaterial, mud);  // the ground's material, as the wheels read it
}

struct EndCase {
    const char* name;
    void (*end)(Rigidbody2D* box);
    // False where the box's own object is inactive or destroyed by the time the contact ends, so
    // that only the ground can be told.
    bool boxGetsExit;  // the ending side still hears about it
};

TEST_F(PhysicsEventsTest, EveryWayOfEndingAContactSendsOneExit) {
    const EndCase cases[] = {
        {"lifted", [](Rigidbody2D* b) { b->SetPosition({0, 5}); }, true},
        {"collider disabled", [](Rigidbody2D* b) { b->GetComponent<BoxCollider2D>()->SetEnabled(false); }, true},
        {"object deactivated", [](Rigidbody2D* b) { b->GetGameObject()->SetActive(false); }, false},
        {"object destroyed now", [](Rigidbody2D* b) { DestroyImmediate(b->GetGameObject()); }, false},
        {"not simulated", [](Rigidbody2D* b) { b->SetSimulated(false); }, true},
        {"layer change", [](Rigidbody2D* b) { b->GetGameObject()->SetLayer(5); }, true},
        {"pair ignored", [](Rigidbody2D* b) {
             Physics2D::IgnoreCollision(b->GetComponent<BoxCollider2D>(), GameObject::Find("Ground")->GetComponent<BoxCollider2D>());
         }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loop::Reset();
        Physics2D::ResetSettings();
        // Comes after ResetSettings, which would clear it. Only the layer change row depends on
        // it: moving the box to layer 5 then separates it from the ground on layer 0.
        Physics2D::IgnoreLayerCollision(5, 0);
        Ground()->GetGameObject()->AddComponent<ContactProbe>("ground");
        auto* box = Box("Box", {0, 0.5f});
        box->GetGameObject()->AddComponent<ContactProbe>("box");
        Step(3);
        // Drops the Enter and the Stays, so that the comparison below sees only what the ending
        // caused.
        Log().clear();
        c.end(box);
        // More than one step, so that a second Exit or a late Stay would show up as an extra
        // entry. The lifted box falls only about 2 cm in this time and cannot land again.
        Step(3);
        std::vector<std::string> expected = {"ground.Exit:Box"};
        if (c.boxGetsExit) expected.push_back("box.Exit:Ground");
        EXPECT_EQ(Log(), expected);
        EXPECT_EQ(Physics2D::ContactCount(), 0);
    }
}

TEST_F(PhysicsEventsTest, DeferredDestroyEndsTheContactAtTheEndOfTheFrame) {
    Physics2D::InstallInLoop();
    Ground()->GetGameObject()->AddComponent<ContactProbe>("ground");
    auto* box = Box("Box", {0, 0.5f});
    Loop::RunFrames(3, 0.02);
    Log().clear();
    // Only marks the object for destruction, unlike DestroyImmediate in the cases above.
    Destroy(box->GetGameObject());
    Loop::Frame(0.02);  // the step of this frame still sees the box; the destroy ends it after
    // The Exit arrives within the same frame without waiting for another step, and the ground
    // alone has a probe to hear it.
    EXPECT_EQ(Log(), (std::vector<std::string>{"ground.Stay:Box", "ground.Exit:Box"}));
    Physics2D::UninstallFromLoop();
}

TEST_F(PhysicsEventsTest, ReEnabledColliderEntersAgain) {
    Ground()->GetGameObject()->AddComponent<ContactProbe>("ground");
    auto* box = Box("Box", {0, 0.5f});
    Step(2);
    auto* collider = box->GetComponent<BoxCollider2D>();
    collider->SetEnabled(false);
    Step();
    // Removes the first contact together with its Exit, so that the Enter below can only come from
    // enabling the collider again.
    Log().clear();
    collider->SetEnabled(true);
    // The box fell only a few millimetres while its collider was off, so the first step makes the
    // contact and the second continues it.
    Step(2);
    EXPECT_EQ(Log(), (std::vector<std::string>{"ground.Enter:Box", "ground.Stay:Box"}));
}

TEST_F(PhysicsEventsTest, TriggersReportEnterStayExitAndNoCollision) {
    auto* zone = Ground({0, 0}, {2, 2});
    zone->SetTrigger(true);
    zone->GetGameObject()->SetName("Zone");
    zone->GetGameObject()->AddComponent<ContactProbe>("zone");
    auto* ball = Make("Ball", {0, 3});
    auto* rb = ball->AddComponent<Rigidbody2D>();
    ball->AddComponent<CircleCollider2D>()->SetRadius(0.25f);
    ball->AddComponent<ContactProbe>("ball");
    rb->SetGravityScale(0);
    // Moves 0.2 m per step, so the ball cannot skip the zone, which is 2 m high. It covers 12 m in
    // all and ends near y = -9.
    rb->SetVelocity({0, -10});
    Step(60);  // through the zone and out below
    auto log = Without("Stay");
    // The exact list also rules out collision callbacks, which would appear as plain "Enter" or
    // "Exit" entries.
    EXPECT_EQ(log, (std::vector<std::string>{"zone.TriggerEnter:Ball", "ball.TriggerEnter:Zone", "zone.TriggerExit:Ball",
                                             "ball.TriggerExit:Zone"}));
    EXPECT_NE(std::find(Log().begin(), Log().end(), "zone.TriggerStay:Ball"), Log().end());
    EXPECT_LT(rb->Position().y, -1.f);  // not stopped
}

TEST_F(PhysicsEventsTest, EventsReachTheBodyObjectAndTheColliderSubscribers) {
    Ground();
    auto* box = Box("Body", {0, 2});
    box->GetGameObject()->AddComponent<ContactProbe>("body");
    // The foot has a collider but no body of its own, so it belongs to the box's body. Its lowest
    // point is at 0.7 and that of the box at 1.5, so the foot lands first.
    auto* child = Make("Foot", {0, 1.f}, box->GetGameObject());
    child->AddComponent<ContactProbe>("foot");
    auto* foot = child->AddComponent<CircleCollider2D>();
    foot->SetRadius(0.3f);
    std::vector<ContactPhase> phases;
    auto* listener = child->AddComponent<ContactProbe>("listener");
    // The listener is passed as the owner of the subscription. The lambda holds a reference to
    // phases, which outlives the steps below.
    foot->SubscribeCollisions([&](const Collision2D& c) { phases.push_back(c.Phase()); }, listener);
    Step(80);
    ASSERT_GE(phases.size(), 2u);
    EXPECT_EQ(phases[0], ContactPhase::Enter);
    EXPECT_EQ(phases[1], ContactPhase::Stay);
    EXPECT_NE(std::find(Log().begin(), Log().end(), "foot.Enter:Ground"), Log().end());
    // The object that carries the body is told as well, although it is the child's collider that
    // touched.
    EXPECT_NE(std::find(Log().begin(), Log().end(), "body.Enter:Ground"), Log().end());
    // The subscription ends with its owner.
    const size_t before = phases.size();
    DestroyImmediate(listener);
    Step(3);
    EXPECT_EQ(phases.size(), before);
}

TEST_F(PhysicsEventsTest, ContentLayerMatrixDecidesWhoCollides) {
    // Loaded once for all rows. The loop below resets only the world and not the settings, because
    // that would drop this table.
    ASSERT_TRUE(Physics2D::LoadLayerSettingsFromContent());
    struct Case {
        const char* a;
        const char* b;
        bool collide;
    };
    const Case cases[] = {
        {"Default", "Default", true},
        {"RoverPhysicParts", "TerrainGrass", true},
        {"TerrainGrass", "RoverPhysicParts", true},  // listed under one side only is enough
        {"RoverPhysicParts", "RoverPhysicWheels", false},
        {"RoverPhysicParts", "Hero", false},
        {"UI", "Default", false},
        {"ConnectionPoint", "RoverModelElement", true},
        {"ConnectionPoint", "ConnectionPoint", false},
        {"Hero", "DeathTrigger", true},
        {"TerrainGrass", "TerrainDirt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const int la = Layers::NameToLayer(c.a), lb = Layers::NameToLayer(c.b);
        ASSERT_GE(la, 0);
        ASSERT_GE(lb, 0);
        // Checks the table first; the steps below then check that the simulation obeys it.
        EXPECT_EQ(Physics2D::GetIgnoreLayerCollision(la, lb), !c.collide);
        Loop::Reset();
        Ground({0, -0.5f}, {20, 1}, lb);
        auto* box = Box("Box", {0, 0.5f}, {1, 1}, la);
        // In 0.6 s an unsupported box falls about 1.8 m to y = -1.3 while a supported one stays at
        // 0.5, so the limit of 0.3 separates them clearly.
        Step(30);
        EXPECT_EQ(Physics2D::ContactCount(), c.collide ? 1 : 0);
        EXPECT_EQ(box->Position().y > 0.3f, c.collide) << box->Position().y;
    }
}

TEST_F(PhysicsEventsTest, LayerTableErrorsChangeNothing) {
    // A marker: it would be lost if a failed load cleared the table before finding the error.
    Physics2D::IgnoreLayerCollision(3, 4);
    struct Case {
        const char* json;
        const char* error;
    };
    const Case cases[] = {
        {R"([])", "expected an object with \"layers\""},
        {R"({"layers": {"A": 40}})", "layer \"A\" needs a number 0..31"},
        {R"({"layers": {"A": 1}, "collisions": {"B": []}})", "collisions: unknown layer \"B\""},
        {R"({"layers": {"A": 1}, "collisions": {"A": ["C"]}})", "collisions: unknown layer \"C\""},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Physics2D::LoadLayerSettings(nlohmann::json::parse(c.json), &error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(Physics2D::GetIgnoreLayerCollision(3, 4));
        // Layer 1 is the one named in the later rows, with a list that does not include itself, so
        // a half-applied table could show here.
        EXPECT_FALSE(Physics2D::GetIgnoreLayerCollision(1, 1));
    }
}

TEST_F(PhysicsEventsTest, LayerChangeAtRunTimeRefiltersAndChildrenFollowTheirOwnLayers) {
    Physics2D::IgnoreLayerCollision(26, 0);
    Ground()->GetGameObject()->AddComponent<ContactProbe>("ground");
    auto* body = Box("Part", {0, 0.5f});
    auto* child = Make("Piece", {2, 0.5f}, body->GetGameObject());
    child->AddComponent<BoxCollider2D>();
    Step(3);
    // One contact for each of the two boxes, both resting on the ground under the same body.
    EXPECT_EQ(Physics2D::ContactCount(), 2);
    Log().clear();
    // Broken part: the object and its children move to a layer that ignores the ground.
    body->GetGameObject()->SetLayer(26);
    // Set separately, since a child does not take over the layer of its parent.
    child->SetLayer(26);
    Step();
    EXPECT_EQ(Without("Stay"), (std::vector<std::string>{"ground.Exit:Part", "ground.Exit:Piece"}));
    // With the step above this makes 0.42 s of fall, about 0.9 m, enough to bring the centre below
    // the surface.
    Step(20);
    EXPECT_LT(body->Position().y, 0.f);  // falls through
    // Back on a colliding layer: the pair is made again.
    body->SetPosition({0, 3});
    // Clears the speed gained while falling, so that the drop starts from rest.
    body->SetVelocity({});
    body->GetGameObject()->SetLayer(0);
    child->SetLayer(0);
    Step(60);
    EXPECT_NEAR(body->Position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsEventsTest, IgnoredPairStopsOnlyThatPairAndCanBeLifted) {
    auto* ground = Ground();
    auto* a = Box("A", {-2, 0.5f});
    auto* b = Box("B", {2, 0.5f});
    // Lets both contacts form first, so that ignoring the pair has to end one that already exists.
    Step(2);
    auto* ca = a->GetComponent<BoxCollider2D>();
    Physics2D::IgnoreCollision(ca, ground);
    // Asked with the colliders swapped, because the pair has no order.
    EXPECT_TRUE(Physics2D::GetIgnoreCollision(ground, ca));
    Step(20);
    EXPECT_LT(a->Position().y, 0.f);
    EXPECT_NEAR(b->Position().y, 0.5f, 0.02f);
    // The last argument false lifts the ignore again, after which the box must land from y = 2.
    Physics2D::IgnoreCollision(ca, ground, false);
    a->SetPosition({-2, 2});
    a->SetVelocity({});
    Step(60);
    EXPECT_NEAR(a->Position().y, 0.5f, 0.05f);
    // Gone with the collider.
    DestroyImmediate(a->GetGameObject());
    EXPECT_FALSE(Physics2D::GetIgnoreCollision(ground, b->GetComponent<BoxCollider2D>()));
}

// Runs the path from text to simulated objects: parse the template, instantiate it, read the
// fields back, then let the crate fall.
TEST_F(PhysicsEventsTest, TemplateBuildsBodiesAndCollidersFromFields) {
    // The mass of 12 applies because automatic mass is off; a unit box would otherwise weigh 1 at
    // density 1. The constraints value 4 is read back below as frozen rotation. The material is
    // written out in place here, whereas a plain string is looked up by name.
    const char* text = R"({
      "name": "Crate", "layer": 0, "transform": {"position": [0, 3, 0]},
      "components": [
        {"type": "Rigidbody2D", "fields": {"useAutoMass": false, "mass": 12, "drag": 0.5, "constraints": 4}},
        {"type": "BoxCollider2D", "fields": {"size": [1, 1], "material": {"name": "Wood", "friction": 0.7}}}
      ],
      "children": [ {"name": "Lid", "transform": {"position": [0, 0.6, 0]},
                     "components": [{"type": "PolygonCollider2D", "fields": {"paths": [[[-0.5, 0], [0.5, 0], [0, 0.3]]], "isTrigger": true}}]} ]
    })";
    std::string error;
    const Template* t = Templates::FromText("Test/crate", text, &error);
    ASSERT_TRUE(t) << error;
    Ground();
    GameObject* crate = Instantiate(t);
    auto* rb = crate->GetComponent<Rigidbody2D>();
    ASSERT_TRUE(rb);
    EXPECT_FLOAT_EQ(rb->Mass(), 12.f);
    EXPECT_TRUE(rb->FreezeRotation());
    EXPECT_FLOAT_EQ(crate->GetComponent<BoxCollider2D>()->Friction(), 0.7f);
    auto* lid = crate->FindChild("Lid")->GetComponent<PolygonCollider2D>();
    // The lid has no body, so its trigger joins that of the crate and moves with it.
    EXPECT_EQ(lid->AttachedRigidbody(), rb);
    EXPECT_TRUE(lid->IsTrigger());
    Step(100);
    EXPECT_NEAR(crate->GetTransform()->Position().y, 0.5f, 0.05f);
    // The crate rests at 0.5 and the lid sits 0.6 above it in local space.
    EXPECT_NEAR(crate->FindChild("Lid")->GetTransform()->Position().y, 1.1f, 0.05f);

    // An unknown material name fails the whole template at parse time, before anything can be
    // instantiated from it.
    EXPECT_FALSE(Templates::FromText("Test/bad", R"({"name": "X", "components": [{"type": "BoxCollider2D", "fields": {"material": "Nope"}}]})", &error));
    EXPECT_NE(error.find("unknown physics material \"Nope\""), std::string::npos) << error;
}

}  // namespace
