// Part element: damage, breaking, cut-off, joint breaks, heal and acid.
#include "RaceTestSupport.h"

#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"

#include "core/toolkit/Presets.h"

namespace racetest {
namespace {

using ES = RoverPhysicsElement::ElementStates;
namespace Layers = Zelv::Presets;

// Rover() stores what it builds in these fields, so a test that loops over cases can call it again
// after a reset and keep using the same names. The pointers always refer to the most recent rover;
// a pointer copied from an earlier one must not be used after the reset.
class ElementTest : public RaceTest {
protected:
    // A cockpit with a hub and one more part joined to it.
    void Rover(RoverPartCategories category = RoverPartCategories::Frame, float health = 10) {
        cockpit = MakePart("Cockpit", "part_cockpit", RoverPartCategories::Cockpit, 50);
        part = MakePart("Part", "part_x", category, health);
        // The join has to come before the hub is built. At set-up the hub drops parts it cannot
        // reach from the cockpit, and the tested part would then start out Disabled.
        Join(cockpit, part);
        hub = BuildHub(cockpit, {cockpit, part});
    }
    RoverPhysicsElement* cockpit = nullptr;
    RoverPhysicsElement* part = nullptr;
    RoverBlackBox* hub = nullptr;
};

// Damage is the impact speed rounded up and capped at the health left: 7.5 deals 8 and leaves 2,
// while 30 against 12 health deals 12. Against something on the broken or disabled layer the speed
// counts for 0.15 of its value, so 10 gives 1.5 and then 2. The hit sound belongs to hits the part
// survives; a hit that takes the last point breaks the part without it.
TEST_F(ElementTest, CollisionDamageTable) {
    struct Case {
        float health, speed;
        int otherLayer;
        int dealt, left;
        bool hitSound;
        ES state;
    };
    const Case cases[] = {
        {10, 7.5f, 0, 8, 2, true, ES::Enabled},
        {12, 30, 0, 12, 0, false, ES::Broken},
        {10, 10, Layers::LayerPresets::BrokenRoverPhysicParts, 2, 8, true, ES::Enabled},   // ceil(1.5)
        {10, 10, Layers::LayerPresets::DisabledRoverPhysicParts, 2, 8, true, ES::Enabled},
        {10, 10, 0, 10, 0, false, ES::Broken},                                             // equal: no hit sound
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "health " << c.health << " speed " << c.speed << " layer " << c.otherLayer);
        // Each row expects exactly 0 or 1 hit sounds, so the loop and the services are reset
        // before the next rover is made. Hits left over from an earlier row would spoil the count.
        engine::Loop::Reset();
        ResetRaceServices();
        Rover(RoverPartCategories::Frame, c.health);
        std::vector<int> dealt;
        part->Damaged.Add([&](RoverPhysicsElement*, int d) { dealt.push_back(d); });
        part->OnPartCollisionEnter({nullptr, c.otherLayer, {c.speed, 0}, engine::Vector2{1, 1}, {0, 1}});
        // Comparing the whole list also shows that Damaged fired once, and with the capped amount
        // instead of the raw speed.
        EXPECT_EQ(dealt, std::vector<int>{c.dealt});
        EXPECT_EQ(part->Health().Value(), c.left);
        EXPECT_EQ(Sounds().hits.size(), c.hitSound ? 1u : 0u);
        EXPECT_EQ(part->ElementState, c.state);
    }
}

// A speed of 50 would break a part with 10 health if it counted, so an untouched 10 shows that the
// collision was ignored. Terrain depends on the category: wheels are spared on grass, dirt and
// dust, while the frame at the end hits the same grass at 3 and drops from 10 to 7.
TEST_F(ElementTest, CollisionsThatDealNoDamage) {
    struct Case {
        const char* what;
        RoverPartCategories category;
        int otherLayer;
    };
    const Case cases[] = {
        {"track decor", RoverPartCategories::Frame, Layers::LayerPresets::TrackDecor},
        {"wheel on grass", RoverPartCategories::Wheel, Layers::LayerPresets::TerrainGrass},
        {"wheel on dirt", RoverPartCategories::Wheel, Layers::LayerPresets::TerrainDirt},
        {"wheel on dust", RoverPartCategories::Wheel, Layers::LayerPresets::TerrainDust},
        {"own rover part", RoverPartCategories::Frame, Layers::LayerPresets::RoverPhysicParts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Loop::Reset();
        Rover(c.category);
        part->OnPartCollisionEnter({nullptr, c.otherLayer, {50, 0}, {}, {}});
        EXPECT_EQ(part->Health().Value(), 10);
    }
    // A frame on terrain does take damage.
    engine::Loop::Reset();
    Rover(RoverPartCategories::Frame);
    part->OnPartCollisionEnter({nullptr, Layers::LayerPresets::TerrainGrass, {3, 0}, {}, {}});
    EXPECT_EQ(part->Health().Value(), 7);
}

TEST_F(ElementTest, NoHubOrIndestructibleMeansNoDamage) {
    auto* lone = MakePart("Lone", "part_x", RoverPartCategories::Frame);
    // No hub sets this part up, so the test calls Initialize itself to give it its health before
    // the hit. The hit of 5 would leave 5 if a part without a hub could be damaged.
    lone->Initialize();
    lone->OnPartCollisionEnter({nullptr, 0, {5, 0}, {}, {}});
    EXPECT_EQ(lone->Health().Value(), 10);
    Rover();
    // This is a static switch, so it covers the whole rover and not just this part. The part now
    // has a hub, which leaves the switch as the reason for the unchanged health.
    RoverPhysicsElement::IsIndestructible = true;
    part->OnPartCollisionEnter({nullptr, 0, {5, 0}, {}, {}});
    EXPECT_EQ(part->Health().Value(), 10);
}

TEST_F(ElementTest, BreakHidesItsSpritesAndEnablesItsCollidersTheChargingGlowWaitsItsDelay) {
    auto* e = MakePart("Frame", "part_frame", RoverPartCategories::Frame);
    auto* sprite = engine::GameObject::Create("Look", e->GetGameObject())->AddComponent<engine::render::SpriteRenderer>();
    auto* glow = engine::GameObject::Create("Glow", e->GetGameObject())->AddComponent<engine::render::ParticleSystem>();
    // The glow must start out silent, or the check made before the delay has run out would see
    // emission that PlayChargingFX did not start.
    glow->Stop(true);
    auto spare = std::make_shared<FakeCollider>();
    // Switched off first, so that finding it enabled at the end can only be the work of the break.
    spare->enabled = false;
    e->_spritesToHideOnBroke = {sprite};
    e->collidersToEnableOnBroke = {spare};
    e->_chargingFXParticle = glow;
    e->Initialize();
    e->PlayChargingFX(0.5f);
    // 20 frames of 0.02 s make 0.4 s, still short of the 0.5 s delay. The 10 frames after the
    // check bring the total to 0.6 s, which is past it.
    engine::Loop::RunFrames(20, 0.02);
    EXPECT_FALSE(glow->IsEmitting());
    engine::Loop::RunFrames(10, 0.02);
    EXPECT_TRUE(glow->IsEmitting());
    EXPECT_TRUE(sprite->Enabled());
    e->BringDamageToPart(100);
    EXPECT_FALSE(sprite->Enabled());
    EXPECT_TRUE(spare->enabled);
}

TEST_F(ElementTest, DebugClicksActOnlyInADeveloperBuildWithTheirSwitchOn) {
    auto* e = MakePart("Frame", "part_frame", RoverPartCategories::Frame);
    e->Initialize();
    e->OnPartClicked();  // no switch on
    EXPECT_EQ(e->ElementState, RoverPhysicsElement::ElementStates::Enabled);
    RoverPhysicsElement::DestructionMode = true;
    e->OnPartClicked();
    // The switch is static, so it is put back right after the click; left on, it would still be on
    // for later clicks in the same process.
    RoverPhysicsElement::DestructionMode = false;
    // The expected state is chosen by the same constant that the click depends on, so the test
    // fits both kinds of build.
    EXPECT_EQ(e->ElementState, RoverPhysicsElement::DeveloperBuild ? RoverPhysicsElement::ElementStates::Broken
                                                                    : RoverPhysicsElement::ElementStates::Enabled);
}

TEST_F(ElementTest, PropertiesFromTheCatalogueAndTheCheckpoint) {
    SetValue("part_x", RoverPartProperties::Health, 19.9f);
    auto* e = MakePart("Frame_1", "part_x", RoverPartCategories::Frame, 19.9f);
    SetValue("part_x", RoverPartProperties::Mass, 10);
    e->bodies[0]->SetMass(3);  // the template mass
    e->Initialize();
    // Health drops the fraction, 19.9 to 19, while Durability still works from the full value:
    // 19.9 x 7 = 139.3, where 19 x 7 would be 133.
    EXPECT_EQ(e->MaxHealth(), 19);
    EXPECT_EQ(e->Health().Value(), 19);
    EXPECT_NEAR(e->Durability(), 139.3f, 1e-4);
    EXPECT_FLOAT_EQ(e->Mass(), 6.f);  // 10 / 5 x 3
    // The broken pieces weigh their share too.
    auto* withPieces = MakePart("Frame_3", "part_x", RoverPartCategories::Frame, 19.9f);
    SetValue("part_x", RoverPartProperties::Mass, 10);
    auto piece = std::make_shared<FakeBody>();
    piece->mass = 0.5f;
    withPieces->brokenPieces = {piece};
    withPieces->bodies[0]->SetMass(3);
    withPieces->Initialize();
    // The catalogue mass of 10 divided by 5 gives a factor of 2, applied to bodies and pieces
    // alike. The piece goes from 0.5 to 1, the body from 3 to 6, and Mass() is their sum, 7.
    EXPECT_FLOAT_EQ(piece->mass, 1.f);
    EXPECT_FLOAT_EQ(withPieces->Mass(), 7.f);

    Track().checkpoint = CheckpointSaveData{};
    // Saved health is looked up by object name and not by part id. Both parts are part_x, but only
    // Frame_1 has an entry; Frame_2 finds none and starts at its full 19.
    Track().checkpoint->PartsHealth["Frame_1"] = 7;
    auto* other = MakePart("Frame_2", "part_x", RoverPartCategories::Frame, 19.9f);
    // A second Initialize reads the health afresh, so the entry added since the first call
    // replaces the earlier 19.
    e->Initialize();
    other->Initialize();
    EXPECT_EQ(e->Health().Value(), 7);
    EXPECT_EQ(other->Health().Value(), 19);
}

TEST_F(ElementTest, BreakingReleasesJointsOnBothSidesAndShowsPieces) {
    Rover();
    // Both joints are fetched before the break, because the break empties NearElements and a later
    // lookup would have nothing to return.
    auto mine = JointBetween(part, cockpit), theirs = JointBetween(cockpit, part);
    auto* pieces = engine::GameObject::Create("Pieces", part->GetGameObject());
    // Hidden at first, so that the active state checked later shows the break switching the pieces
    // on.
    pieces->SetActive(false);
    part->brokenPartsParent = pieces;
    std::vector<std::shared_ptr<FakeBody>> bodies;
    // The pieces lie to the right, above and to the left, which gives three different outward
    // directions to check.
    for (engine::Vector2 p : {engine::Vector2{1, 0}, engine::Vector2{0, 1}, engine::Vector2{-1, 0}}) {
        auto b = std::make_shared<FakeBody>();
        b->position = p;
        bodies.push_back(b);
        part->brokenPieces.push_back(b);
        part->brokenPieceColliders.push_back(std::make_shared<FakeCollider>());
    }
    int brokenEvents = 0;
    part->PartWasBroken.Add([&](RoverPhysicsElement*) { ++brokenEvents; });
    part->BringDamageToPart(100);

    EXPECT_EQ(part->ElementState, ES::Broken);
    EXPECT_EQ(brokenEvents, 1);
    // Setting the break force to 0 releases a joint. It has to happen to the joint the part holds
    // and to the one the cockpit holds towards it, or one side would keep them together.
    EXPECT_EQ(mine->breakForce, 0);
    EXPECT_EQ(theirs->breakForce, 0);
    EXPECT_TRUE(part->NearElements.empty());
    EXPECT_FALSE(part->_partRigidbody2D->Simulated());
    EXPECT_EQ(part->GetGameObject()->Layer(), Layers::LayerPresets::BrokenRoverPhysicParts);
    EXPECT_TRUE(pieces->ActiveSelf());
    EXPECT_FALSE(static_cast<FakeCollider*>(part->PartMainCollider.get())->enabled);
    for (auto& b : bodies) {
        // Each piece gets a push of size 3 along its own direction, and a positive dot product
        // with its position means that it points away from the centre. The upward force of 5 is
        // the same for all three.
        EXPECT_NEAR(b->impulse.Magnitude(), 3.f, 1e-5);
        EXPECT_GT(b->impulse.x * b->position.x + b->impulse.y * b->position.y, 0);  // outward
        EXPECT_EQ(b->force.y, 5.f);
    }
    // A break plays effect 530 and no other; a cut-off is expected to play 531 instead.
    EXPECT_EQ(Sounds().effects, std::vector<int>{530});

    // A broken part does not break again.
    part->BringDamageToPart(100);
    EXPECT_EQ(brokenEvents, 1);
}

// A package counts as lost whether it breaks or is only cut off, and the run fails once either
// way. A cargo box lost in the same two ways reports no failure.
TEST_F(ElementTest, LostPackageFailsTheRunButALostCargoBoxDoesNot) {
    struct Case {
        RoverPartCategories category;
        bool cutOff;
        size_t fails;
    };
    for (const Case& c : {Case{RoverPartCategories::Package, false, 1}, Case{RoverPartCategories::Package, true, 1},
                          Case{RoverPartCategories::CargoBox, false, 0}, Case{RoverPartCategories::CargoBox, true, 0}}) {
        engine::Loop::Reset();
        ResetRaceServices();
        Rover(c.category);
        if (c.cutOff)
            part->MakePartDisabled(true);
        else
            part->BringDamageToPart(50);
        // ASSERT and not EXPECT, because the next line reads the first entry and must not run when
        // the list is empty.
        ASSERT_EQ(States().fails.size(), c.fails);
        if (c.fails) { EXPECT_EQ(States().fails[0], RaceEndReason::MissingCargoOrPackage); }
    }
}

// The layer, sound and vibration belong to the change into Disabled and not to the call itself,
// which is why repeating the call leaves a single sound in the list.
TEST_F(ElementTest, CutOffEffectsByState) {
    Rover();
    part->MakePartDisabled(true);
    EXPECT_EQ(part->ElementState, ES::Disabled);
    EXPECT_EQ(part->GetGameObject()->Layer(), Layers::LayerPresets::DisabledRoverPhysicParts);
    EXPECT_EQ(Sounds().effects, std::vector<int>{531});
    EXPECT_EQ(Effects().vibrations, std::vector<Zelv::Vibration::VibrationTypes>{Zelv::Vibration::VibrationTypes::MediumImpact});
    // Already disabled: no effect again.
    part->MakePartDisabled(true);
    EXPECT_EQ(Sounds().effects.size(), 1u);
    // A disabled part still takes damage and breaks at 0.
    part->BringDamageToPart(10);
    EXPECT_EQ(part->ElementState, ES::Broken);
}

// Heal returns the points it really restored and not the points asked for: after 6 damage the
// health is 4, so Heal(10) returns 6 and stops at the maximum of 10. Refused values leave the
// health alone and write a log line.
TEST_F(ElementTest, NegativeDamageAndNonPositiveHealAreRefused) {
    Rover();
    part->BringDamageToPart(-1);
    EXPECT_EQ(part->Health().Value(), 10);
    EXPECT_TRUE(log.Contains("RoverPhysicsElement.BringDamageToPart: damage value is less than zero."));
    EXPECT_EQ(part->Heal(0), 0);
    EXPECT_TRUE(log.Contains("RoverPhysicsElement.Heal: heal value is less or equal zero."));
    EXPECT_EQ(part->Heal(5), 0);  // at full health
    part->BringDamageToPart(6);
    EXPECT_EQ(part->Heal(10), 6);
    EXPECT_EQ(part->Health().Value(), 10);
}

TEST_F(ElementTest, AcidOnlyOnEnabledParts) {
    Rover(RoverPartCategories::Frame, 12);
    // Ordinary damage comes first so that the health left and the maximum differ. The reported
    // 0.25 is 3 of the maximum 12; measured against the 6 points left it would be 0.5.
    part->BringDamageToPart(6);
    std::vector<float> fractions;
    part->PartWasAcidHitted.Add([&](RoverPhysicsElement*, float f) { fractions.push_back(f); });
    part->BringAcidDamage(3, {});
    EXPECT_EQ(fractions, std::vector<float>{0.25f});
    part->MakePartDisabled(false);
    part->BringAcidDamage(3, {});
    // The first dose took the health from 6 to 3. The second would have brought it to 0, but the
    // part was Disabled by then.
    EXPECT_EQ(part->Health().Value(), 3);
}

// A plain part joined to a neighbour that attaches through a separate joint body: the joint's
// connected body is that child body, and the break must still find the neighbour, drop the joints
// on both sides and tell the hub.
TEST_F(ElementTest, JointBreakFindsANeighbourWithSeparateJointBodies) {
    cockpit = MakePart("Cockpit", "part_cockpit", RoverPartCategories::Cockpit, 50);
    part = MakePart("Part", "part_x", RoverPartCategories::Frame);
    auto* arm = engine::GameObject::Create("Arm", cockpit->GetGameObject());
    cockpit->_separateJointBodies = true;

    auto toArm = std::make_shared<FakeJoint>();  // carried by the part, connected to the arm body
    toArm->holder = part->GetGameObject();
    toArm->connected = arm;
    auto fromArm = std::make_shared<FakeJoint>();  // carried by the arm, connected to the part
    fromArm->holder = arm;
    fromArm->connected = part->GetGameObject();
    // Each entry pairs a joint with the element at its far end. Both sides are filled in, because
    // the hub drops a part at set-up when only one side lists the link.
    part->NearElements.push_back({toArm, cockpit});
    cockpit->NearElements.push_back({fromArm, part});
    hub = BuildHub(cockpit, {cockpit, part});
    // Both parts must be in the model before the break, or the final size of 1 would prove
    // nothing.
    ASSERT_EQ(hub->GetRoverPhysicsModel().size(), 2u);

    std::vector<std::string> told;
    for (auto* e : {cockpit, part}) e->OnJointBreak.Add([&](RoverPhysicsElement* x) { told.push_back(x->Name()); });
    toArm->alive = false;  // the engine destroyed it
    part->OnPartJointBreak(toArm);

    // The neighbour raises its event before the part does, and the exact list also shows that each
    // raises it once.
    EXPECT_EQ(told, (std::vector<std::string>{"Cockpit", "Part"}));
    EXPECT_TRUE(part->NearElements.empty());
    EXPECT_TRUE(cockpit->NearElements.empty());
    // Only toArm was marked dead by the test, so the handler itself must have destroyed the joint
    // running the other way.
    EXPECT_FALSE(fromArm->alive);
    EXPECT_EQ(part->ElementState, ES::Disabled);  // cut off by the hub
    EXPECT_EQ(hub->GetRoverPhysicsModel().size(), 1u);
}

TEST_F(ElementTest, JointTowardsADestroyedNeighbourLeavesTheTable) {
    Rover();
    auto j = JointBetween(part, cockpit);
    j->connected = nullptr;  // its body is gone
    // With no connected body there is nothing to lead to the neighbour, yet the entry must still
    // go. The lookup afterwards returns null because the table no longer holds the joint.
    part->OnPartJointBreak(j);
    EXPECT_EQ(JointBetween(part, cockpit), nullptr);
}

TEST_F(ElementTest, NearestSeparateJointFirstOfEqualWins) {
    auto* e = MakePart("P", "part_x", RoverPartCategories::Frame);
    std::vector<RoverPhysicsElementAdditionalJoint*> sj;
    for (engine::Vector2 p : {engine::Vector2{1, 0}, engine::Vector2{-1, 0}, engine::Vector2{0, 3}}) {
        auto* go = engine::GameObject::Create("J", e->GetGameObject());
        auto* j = go->AddComponent<RoverPhysicsElementAdditionalJoint>();
        j->jointPivot = p;
        e->separateJoints.emplace_back(j);
        sj.push_back(j);
    }
    // From (0, 0) the pivots lie 1, 1 and 3 away, and the tie goes to the one added first. From
    // (-0.9, 0) the second is only 0.1 away. From (0, 2) the third is 1 away and the other two
    // about 2.24.
    EXPECT_EQ(e->NearestSeparateJoint({0, 0}), sj[0]);
    EXPECT_EQ(e->NearestSeparateJoint({-0.9f, 0}), sj[1]);
    EXPECT_EQ(e->NearestSeparateJoint({0, 2}), sj[2]);
}

}  // namespace
}  // namespace racetest
