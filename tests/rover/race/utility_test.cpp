// Batteries, the speed-pack battery, repair kits, cargo bombs and the lamp.
#include "RaceTestSupport.h"

#include "rover/race/RoverPartWheelSpecialPhysics.h"
#include "rover/race/UtilityParts.h"

namespace racetest {
namespace {

// Builds small rovers from a cockpit and one or two utility parts and checks how those parts
// answer to damage, cut-off, pedal values and passing frames. A test writes the part's property
// values, attaches the behaviour, joins the part to the cockpit and builds the hub, in that order;
// then it drives the hub or the part and reads both. The last two tests need no hub: one goes
// through the player's owned parts, the other through a plain set of colliders.
class UtilityTest : public RaceTest {
protected:
    // Adds a behaviour to the part's own object and links it back to the part. The object stays
    // inactive until the link is set, so the behaviour is not switched on without its part.
    template <typename T>
    T* WithBehaviour(RoverPhysicsElement* e) {
        auto* go = e->GetGameObject();
        go->SetActive(false);
        auto* b = go->AddComponent<T>();
        // Behaviours name this link differently, so each name is tried at compile time and
        // assigned where T has it; the battery takes this first one. A T with none of the three is
        // left unlinked without an error.
        if constexpr (requires { b->_roverPhysicsElement; }) b->_roverPhysicsElement = e;
        if constexpr (requires { b->_rpe; }) b->_rpe = e;
        if constexpr (requires { b->RoverPhysicsElementRef; }) b->RoverPhysicsElementRef = e;
        go->SetActive(true);
        return b;
    }
    RoverPhysicsElement* Cockpit() { return MakePart("Cockpit", "part_cockpit", RoverPartCategories::Cockpit, 50); }
};

TEST_F(UtilityTest, BrokenBatteryEmptiesAndHidesItsObjectsAZeroBatteryIsNeverCounted) {
    auto* c = Cockpit();
    auto* full = MakePart("Full", "part_full", RoverPartCategories::Battery);
    auto* zero = MakePart("Zero", "part_zero", RoverPartCategories::Battery);
    SetValue("part_full", RoverPartProperties::Capacity, 80);
    SetValue("part_zero", RoverPartProperties::Capacity, 0);
    auto* fb = WithBehaviour<RoverPartBatterySpecialPhysics>(full);
    auto* zb = WithBehaviour<RoverPartBatterySpecialPhysics>(zero);
    auto* fullMark = engine::GameObject::Create("Glow", full->GetGameObject());
    auto* zeroMark = engine::GameObject::Create("Glow", zero->GetGameObject());
    fb->_objectsToDisableOnBroke.emplace_back(fullMark);
    zb->_objectsToDisableOnBroke.emplace_back(zeroMark);
    Join(c, full);
    Join(c, zero);
    auto* hub = BuildHub(c, {c, full, zero});
    // A battery of capacity 0 is left out of the hub's list, and it does not react to breaking
    // either: its glow stays on after 100 damage.
    EXPECT_EQ(hub->RoverBattery(), std::vector<RoverPartBatterySpecialPhysics*>{fb});
    zero->BringDamageToPart(100);
    EXPECT_TRUE(zeroMark->ActiveSelf());
    full->MakePartDisabled(true);
    full->BringDamageToPart(100);  // broken after the cut-off: disabled once only
    EXPECT_EQ(fb->Capacity.Value(), 0.f);
    EXPECT_FALSE(fullMark->ActiveSelf());
    EXPECT_EQ(hub->MaxEnergy.Value(), 0.f);
}

TEST_F(UtilityTest, SpeedPackBatteryGrowsWhileTheWheelsAccelerateHard) {
    auto* c = Cockpit();
    auto* pack = MakePart("Pack", "part_pack", RoverPartCategories::Battery);
    SetValue("part_pack", RoverPartProperties::Capacity, 50);
    auto* b = WithBehaviour<RoverPartSpeedPackBatterySpecialPhysics>(pack);
    Join(c, pack);
    auto* hub = BuildHub(c, {c, pack});
    struct Step {
        float accelerate;
        bool afterInput;
        float capacity;
    };
    // The steps run in this order on one rover, and the first must come before any input press:
    // hard gas alone leaves 50. After a press 0.9 gives 60, exactly 0.5 drops back to 50, and 0.51
    // gives 60 again.
    for (const Step& s : {Step{0.9f, false, 50}, Step{0.9f, true, 60}, Step{0.5f, true, 50}, Step{0.51f, true, 60}}) {
        if (s.afterInput) InputController::OnInputPressed.Invoke();
        hub->RealAccelerate.SetValue(s.accelerate);
        engine::Loop::Frame(0.02);
        hub->RealAccelerate.SetValue(s.accelerate);  // the hub's own step has no wheels to average
        engine::Loop::Frame(0.02);
        EXPECT_FLOAT_EQ(b->Capacity.Value(), s.capacity) << s.accelerate;
        EXPECT_EQ(b->AnimatorBonusFlag(), s.capacity > 50);
    }
    EXPECT_FLOAT_EQ(hub->MaxEnergy.Value(), 60.f);
}

TEST_F(UtilityTest, RepairKitHoldsTheWholePartOfItsPower) {
    auto* c = Cockpit();
    auto* kit = MakePart("Kit", "part_kit", RoverPartCategories::Frame);
    // The fraction is cut, not rounded: 12.7 gives 12 points, not 13.
    SetValue("part_kit", RoverPartProperties::Power, 12.7f);
    auto* k = WithBehaviour<RoverPartRepairKitSpecialPhysics>(kit);
    Join(c, kit);
    auto* hub = BuildHub(c, {c, kit});
    EXPECT_EQ(k->MaxHP, 12);
    EXPECT_EQ(hub->RepairPoints.Value(), 12);
    c->BringDamageToPart(5);
    // Repair pays one point for one health: 5 are missing, so 12 - 5 = 7 remain.
    hub->Repair(c);
    EXPECT_EQ(hub->RepairPoints.Value(), 7);
    kit->BringDamageToPart(100);
    EXPECT_EQ(hub->RepairPoints.Value(), 0);
}

TEST_F(UtilityTest, CargoBombCountsDownThenWearsOneHealthEveryThreeSeconds) {
    auto* c = Cockpit();
    auto* bomb = MakePart("Bomb", "part_bomb", RoverPartCategories::CargoBox, 2);
    SetValue("part_bomb", RoverPartProperties::Timer, 3);
    auto* b = WithBehaviour<RoverPartCargoBombSpecialPhysics>(bomb);
    Join(c, bomb);
    auto* hub = BuildHub(c, {c, bomb});
    EXPECT_EQ(b->Timer().Value(), 3);
    std::vector<int> shown;
    // Subscribing reports the current value at once, which is the first 3 in the list below.
    b->Timer().Subscribe([&](const int& s) { shown.push_back(s); });
    hub->StartBombTimerIfExists();
    hub->StartBombTimerIfExists();  // one countdown
    // The checks stand at 3.4 s, 6.6 s and 9.8 s. The countdown ends at about 3 s, and the wear
    // takes one health at about 6 s and again at about 9 s.
    engine::Loop::RunFrames(170, 0.02);  // 3.4 s
    EXPECT_EQ(shown, (std::vector<int>{3, 0, 3, 2, 1, 0}));  // the start sets 0, then the countdown shows
    EXPECT_TRUE(b->Wearing());
    EXPECT_EQ(bomb->Health().Value(), 2);
    engine::Loop::RunFrames(160, 0.02);  // a further 3.2 s
    EXPECT_EQ(bomb->Health().Value(), 1);
    hub->StopBombTimerIfExists();  // the wear goes on after the finish
    engine::Loop::RunFrames(160, 0.02);
    EXPECT_EQ(bomb->ElementState, RoverPhysicsElement::ElementStates::Broken);
}

TEST_F(UtilityTest, CargoBombBrokenBeforeItsEndNeverWears) {
    auto* c = Cockpit();
    auto* bomb = MakePart("Bomb", "part_bomb", RoverPartCategories::CargoBox, 5);
    SetValue("part_bomb", RoverPartProperties::Timer, 1);
    auto* b = WithBehaviour<RoverPartCargoBombSpecialPhysics>(bomb);
    Join(c, bomb);
    auto* hub = BuildHub(c, {c, bomb});
    hub->StartBombTimerIfExists();
    engine::Loop::RunFrames(10, 0.02);
    // Cut off 0.2 s into a 1 s countdown. The 6 s that follow would be enough to lose one health
    // at about 4 s, so a health of 5 shows that the countdown stopped.
    bomb->MakePartDisabled(false);
    engine::Loop::RunFrames(300, 0.02);
    EXPECT_FALSE(b->Wearing());
    EXPECT_EQ(bomb->Health().Value(), 5);
}

TEST_F(UtilityTest, LampFlickersForASecondAfterAHit) {
    auto* c = Cockpit();
    auto* lampPart = MakePart("Lamp", "part_lamp", RoverPartCategories::Frame, 20);
    auto* lamp = WithBehaviour<RoverPartLampSpecialPhysics>(lampPart);
    float next = 0;
    // A repeatable sequence in place of chance: 0.125, 0.25 and so on up to exactly 1, then 0 and
    // round again.
    lamp->random = [&] { return next = next >= 1 ? 0.f : next + 0.125f; };
    Join(c, lampPart);
    BuildHub(c, {c, lampPart});
    engine::Loop::RunFrames(30, 0.02);
    EXPECT_EQ(lamp->lightIntensity, 1.f);  // not blinking: untouched
    EXPECT_EQ(lamp->QueueCount(), 25u);
    lampPart->BringDamageToPart(1);
    engine::Loop::RunFrames(10, 0.02);
    EXPECT_TRUE(lamp->enableBlinking);
    EXPECT_EQ(lamp->QueueCount(), 5u);
    const float during = lamp->lightIntensity;
    EXPECT_NE(during, 1.f);
    // With the ten frames before, 1.2 s have passed since the hit, so the second of blinking is
    // over.
    engine::Loop::RunFrames(50, 0.02);
    EXPECT_FALSE(lamp->enableBlinking);
    const float after = lamp->lightIntensity;
    engine::Loop::RunFrames(10, 0.02);
    EXPECT_EQ(lamp->lightIntensity, after);  // it keeps the last value
    lampPart->MakePartDisabled(false);
    EXPECT_FALSE(lamp->lightsEnabled);
}

}  // namespace
}  // namespace racetest

#include "data/catalogue/CoreData.h"
#include "data/catalogue/PlayerState.h"

namespace racetest {
namespace {

TEST_F(UtilityTest, ExtraPieceFollowsTheOwnedPartsExtra) {
    Zelv::Data::MemoryPlayerState player;
    Zelv::Data::CoreData::SetBasicUserProgress(&player);
    struct Case {
        bool owned, extra, enabledOnExtra, active;
    };
    // For an owned part the piece is on when extra and enabledOnExtra are equal, so the third
    // case, with both false, is on. In the last case nothing is owned and the piece stays on as it
    // was.
    for (const Case& c : {Case{true, true, true, true}, Case{true, false, true, false}, Case{true, false, false, true},
                          Case{false, false, true, true}}) {
        player.Parts.clear();
        if (c.owned) player.Parts["part_x"] = {0, 1, c.extra};
        auto* e = MakePart("P", "part_x", RoverPartCategories::Frame);
        auto* pieceObject = engine::GameObject::Create("Piece", e->GetGameObject());
        pieceObject->SetActive(false);
        auto* piece = pieceObject->AddComponent<RoverPartExtraSpecialPhysics>();
        piece->_rpe = e;
        piece->_enabledOnExtra = c.enabledOnExtra;
        pieceObject->SetActive(true);  // a part the player does not own leaves the piece as it is
        e->Initialize();
        EXPECT_EQ(pieceObject->ActiveSelf(), c.active) << c.owned << c.extra << c.enabledOnExtra;
    }
    // The global pointer refers to a local object and has to be cleared before that goes out of
    // scope.
    Zelv::Data::CoreData::SetBasicUserProgress(nullptr);
}

TEST_F(UtilityTest, SelfIgnorableCollidersIgnoreEveryOtherOfTheirList) {
    auto* set = engine::GameObject::Create("Set")->AddComponent<PhysicsSelfIgnorableColliders>();
    std::vector<std::shared_ptr<FakeCollider>> colliders{std::make_shared<FakeCollider>(), std::make_shared<FakeCollider>(),
                                                         std::make_shared<FakeCollider>()};
    colliders[2]->alive = false;  // a missing one is skipped
    // The dead entry and the null pointer are both passed over. Each live collider ends up with
    // one entry, the other live one, and not itself.
    set->SetColliders({colliders[0], colliders[1], colliders[2], nullptr});
    EXPECT_EQ(colliders[0]->ignored, std::vector<IPartCollider*>{colliders[1].get()});
    EXPECT_EQ(colliders[1]->ignored, std::vector<IPartCollider*>{colliders[0].get()});
}

}  // namespace
}  // namespace racetest
