// Rover hub: multipliers, cut-off and controls, the broken cockpit, telemetry, stuck check,
// availability, energy, repair and finish braking.
#include "RaceTestSupport.h"

#include "data/catalogue/CoreData.h"
#include "rover/race/UtilityParts.h"

#include <stdexcept>

namespace racetest {
namespace {

using ES = RoverPhysicsElement::ElementStates;
using Controls = RoverBlackBox::GUI_ROVER_CONTROLLERS;
// Casts a control to the integer form that MakePart takes and GuiRoverControllers holds, so that
// several can be joined with |.
constexpr int32_t Flag(Controls c) { return static_cast<int32_t>(c); }

// The helpers only make parts. A test still has to join them to the cockpit and then build the
// hub, in that order, because the hub works out links and totals at set-up.
class HubTest : public RaceTest {
protected:
    RoverPhysicsElement* Cockpit() {
        return MakePart("Cockpit", "part_cockpit", RoverPartCategories::Cockpit, 50, Flag(Controls::Gas) | Flag(Controls::Brake));
    }
    // A battery part (its behaviour set up before it wakes).
    RoverPhysicsElement* Battery(const std::string& name, float capacity) {
        // The name goes into the part id, so each battery has a catalogue entry of its own and two
        // of them can differ in capacity.
        auto* e = MakePart(name, "part_battery_" + name, RoverPartCategories::Battery);
        SetValue("part_battery_" + name, RoverPartProperties::Capacity, capacity);
        auto* go = e->GetGameObject();
        // Adding the component to an active object would wake it at once, before it has its
        // element. The object is therefore switched off until the field is set.
        go->SetActive(false);
        auto* b = go->AddComponent<RoverPartBatterySpecialPhysics>();
        b->_roverPhysicsElement = e;
        go->SetActive(true);
        return e;
    }
    RoverPhysicsElement* Kit(const std::string& name, float power) {
        auto* e = MakePart(name, "part_kit_" + name, RoverPartCategories::Frame);
        // The power becomes the kit's stock of repair points: kits of 30 and 10 give the hub 40 in
        // total.
        SetValue("part_kit_" + name, RoverPartProperties::Power, power);
        auto* go = e->GetGameObject();
        // The same order as for the battery: the element reference must be in place before the
        // object is switched on again.
        go->SetActive(false);
        go->AddComponent<RoverPartRepairKitSpecialPhysics>()->RoverPhysicsElementRef = e;
        go->SetActive(true);
        return e;
    }
    static RoverPartRepairKitSpecialPhysics* KitOf(RoverPhysicsElement* e) {
        return e->GetGameObject()->GetComponent<RoverPartRepairKitSpecialPhysics>();
    }
};

// The multiplier starts at 1 and adds the modifiers that apply to every category (None) or to the
// one asked for. Wheel gets 1 + 0.1 + 0.25 = 1.35, while Frame and None get 1.1. Mass has no
// modifier here and stays at 1.
TEST_F(HubTest, PropertyMultipliersSumByCategory) {
    auto* c = Cockpit();
    auto* a = MakePart("A", "part_a", RoverPartCategories::Frame);
    auto* b = MakePart("B", "part_b", RoverPartCategories::Frame);
    table.modifiers["part_a"] = {RoverPartCategories::None, {{RoverPartProperties::Power, 0.1f}}};
    table.modifiers["part_b"] = {RoverPartCategories::Wheel, {{RoverPartProperties::Power, 0.25f}}};
    Join(c, a);
    Join(c, b);
    auto* hub = BuildHub(c, {c, a, b});
    struct Case {
        RoverPartProperties property;
        RoverPartCategories category;
        float expected;
    };
    for (const Case& k : {Case{RoverPartProperties::Power, RoverPartCategories::Wheel, 1.35f},
                          Case{RoverPartProperties::Power, RoverPartCategories::Frame, 1.1f},
                          Case{RoverPartProperties::Power, RoverPartCategories::None, 1.1f},
                          Case{RoverPartProperties::Mass, RoverPartCategories::Wheel, 1.f}})
        EXPECT_NEAR(hub->GetPropertyMultiplier(k.property, k.category), k.expected, 1e-6);
    // Building the hub also makes it the one that the data hooks hand out.
    EXPECT_EQ(Zelv::Data::DataHooks::RoverHub(), hub);
}

TEST_F(HubTest, PartsNotLinkedToTheCockpitFallAwayAtSetUpWithTheirControls) {
    auto* c = Cockpit();
    auto* linked = MakePart("Linked", "part_a", RoverPartCategories::Frame);
    auto* apart = MakePart("Apart", "part_b", RoverPartCategories::Turbine, 10, Flag(Controls::Boost));
    auto* oneSided = MakePart("OneSided", "part_c", RoverPartCategories::Frame, 10, Flag(Controls::Nitro));
    Join(c, linked);
    // A link counts only when both sides list it. Linked names OneSided, but OneSided names
    // nobody, so it is dropped just like Apart, which has no link at all.
    linked->NearElements.push_back({std::make_shared<FakeJoint>(), oneSided});  // only one side lists it
    auto* hub = BuildHub(c, {c, linked, apart, oneSided});
    EXPECT_EQ(hub->GetRoverPhysicsModel(), (std::vector<RoverPhysicsElement*>{c, linked}));
    EXPECT_EQ(apart->ElementState, ES::Disabled);
    EXPECT_EQ(oneSided->ElementState, ES::Disabled);
    // Boost and Nitro came with the two dropped parts, so the cockpit's own Gas and Brake are what
    // remains.
    EXPECT_EQ(hub->GuiRoverControllers.Value(), Flag(Controls::Gas) | Flag(Controls::Brake));
    // Dropping parts at set-up causes no shake, unlike losing one later, but the cut-off sound
    // still plays once for each of the two.
    EXPECT_EQ(Effects().shakes, 0);
    EXPECT_EQ(Sounds().effects, (std::vector<int>{531, 531}));
}

TEST_F(HubTest, LosingTheOnlyNitroToABrokenJointRemovesItsControl) {
    auto* c = Cockpit();
    auto* frame = MakePart("Frame", "part_a", RoverPartCategories::Frame);
    auto* nitro = MakePart("Nitro", "part_n", RoverPartCategories::Engine, 10, Flag(Controls::Nitro));
    Join(c, frame);
    Join(frame, nitro);
    auto* hub = BuildHub(c, {c, frame, nitro});
    // Checked before the break as well, so that the missing flag afterwards is known to be a
    // change. Nitro reaches the cockpit only through Frame.
    EXPECT_TRUE(hub->GuiRoverControllers.Value() & Flag(Controls::Nitro));
    auto j = JointBetween(frame, nitro);
    j->alive = false;
    frame->OnPartJointBreak(j);
    // No other part carries this flag, so cutting off the nitro clears its bit from the mask.
    EXPECT_FALSE(hub->GuiRoverControllers.Value() & Flag(Controls::Nitro));
    EXPECT_EQ(nitro->ElementState, ES::Disabled);
    EXPECT_EQ(Effects().shakes, 1);  // the second raise finds nothing new
}

TEST_F(HubTest, BrokenCockpitCatapultsAndFailsOtherPartsOnlyLeave) {
    auto* c = Cockpit();
    auto* frame = MakePart("Frame", "part_a", RoverPartCategories::Frame);
    Join(c, frame);
    auto* hub = BuildHub(c, {c, frame});
    // Losing a frame takes it out of the model and shakes once, but the run goes on. Losing the
    // cockpit is what ends it, with PilotDown reported a single time.
    frame->BringDamageToPart(100);
    EXPECT_TRUE(States().fails.empty());
    EXPECT_EQ(hub->GetRoverPhysicsModel(), std::vector<RoverPhysicsElement*>{c});
    EXPECT_EQ(Effects().shakes, 1);
    c->BringDamageToPart(100);
    EXPECT_EQ(States().fails, std::vector<RaceEndReason>{RaceEndReason::PilotDown});
}

TEST_F(HubTest, PartsAreFrozenUntilTheFirstPedalInput) {
    // Counts the calls instead of setting a flag, so that the test can tell one release from two.
    struct Probe : RoverPartBaseSpecialPhysics {
        int frozen = 0, released = 0;
        void DisablePartPhysicsUntilInput() override { ++frozen; }
        void EnablePartPhysicsOnInput() override { ++released; }
    };
    auto* c = Cockpit();
    // The probe is added before the hub is built, because the freeze happens during set-up and
    // would miss a part added later.
    auto* probe = c->GetGameObject()->AddComponent<Probe>();
    auto* hub = BuildHub(c, {c});
    EXPECT_EQ(probe->frozen, 1);
    EXPECT_TRUE(hub->IsPartsPhysicsDisabled());
    InputController::OnInputPressed.Invoke();
    // The second press is there on purpose: the hub releases the parts on the first one and must
    // not do it again, so released stays at 1.
    InputController::OnInputPressed.Invoke();
    EXPECT_EQ(probe->released, 1);
    EXPECT_FALSE(hub->IsPartsPhysicsDisabled());
}

TEST_F(HubTest, TelemetryMileageSpeedAndStuck) {
    auto* c = Cockpit();
    auto* hub = BuildHub(c, {c});
    States().state = GameModeState::GAME_RUNING;
    auto* t = c->GetTransform();
    // Left of the start: mileage 0, speed negative.
    t->SetPosition({-1, 0, 0});
    engine::Loop::Frame(0.02);
    t->SetPosition({-2, 0, 0});
    engine::Loop::Frame(0.02);
    EXPECT_EQ(hub->RealMileage.Value(), 0.f);
    EXPECT_LT(hub->RealSpeedGlobal.Value(), 0.f);

    std::vector<bool> stuck;
    hub->OnRoverStuck.Add([&](bool s) { stuck.push_back(s); });
    // Below 10 m: "not stuck" every frame.
    engine::Loop::RunFrames(3, 0.02);
    EXPECT_EQ(stuck, (std::vector<bool>{false, false, false}));
    stuck.clear();
    // Past the 10 m mark the event is raised on a change and no longer on every frame, so the
    // frame at 20 m adds nothing to the cleared list.
    t->SetPosition({20, 3, 0});
    engine::Loop::Frame(0.02);
    EXPECT_EQ(hub->RealMileage.Value(), 20.f);
    EXPECT_EQ(hub->MaxMileage.Value(), 20.f);
    EXPECT_EQ(hub->Altitude.Value(), 3.f);
    // Standing still for more than 2 s: stuck once.
    engine::Loop::RunFrames(120, 0.02);
    // 120 frames of 0.02 s are 2.4 s, and the list still holds one entry: a rover that stays stuck
    // is not reported again.
    EXPECT_EQ(stuck, std::vector<bool>{true});
    // Moving 1 m does not free it; more than 1.5 m does.
    t->SetPosition({21, 3, 0});
    engine::Loop::RunFrames(5, 0.02);
    EXPECT_EQ(stuck, std::vector<bool>{true});
    // The distance counts from the spot where the rover got stuck: 21.6 is 1.6 m away from 20,
    // though only 0.6 m from its last position.
    t->SetPosition({21.6f, 3, 0});
    engine::Loop::Frame(0.02);
    EXPECT_EQ(stuck, (std::vector<bool>{true, false}));
    // Driving back to 15 must not lower the maximum, which stays at the furthest point reached.
    t->SetPosition({15, 3, 0});
    engine::Loop::Frame(0.02);
    EXPECT_EQ(hub->MaxMileage.Value(), 21.6f);
}

// Campaign needs a package on board and Delivery a cargo box, and neither stands in for the other.
// Farming accepts all three rovers, including the one that carries nothing.
TEST_F(HubTest, RaceAvailabilityByActivity) {
    using Zelv::GameModes::UserActivityGameState;
    struct Case {
        RoverPartCategories extra;
        bool campaign, delivery;
    };
    for (const Case& k : {Case{RoverPartCategories::Frame, false, false}, Case{RoverPartCategories::Package, true, false},
                          Case{RoverPartCategories::CargoBox, false, true}}) {
        engine::Loop::Reset();
        auto* c = Cockpit();
        auto* p = MakePart("P", "part_p", k.extra);
        Join(c, p);
        auto* hub = BuildHub(c, {c, p});
        EXPECT_EQ(hub->CheckRaceAvalibleByCurrentUserActivity(UserActivityGameState::Campaign), k.campaign);
        EXPECT_EQ(hub->CheckRaceAvalibleByCurrentUserActivity(UserActivityGameState::Delivery), k.delivery);
        EXPECT_TRUE(hub->CheckRaceAvalibleByCurrentUserActivity(UserActivityGameState::Farming));
    }
}

TEST_F(HubTest, LostBatteryShrinksEnergyInProportion) {
    auto* c = Cockpit();
    auto* big = Battery("Big", 100);
    auto* small = Battery("Small", 50);
    Join(c, big);
    Join(c, small);
    auto* hub = BuildHub(c, {c, big, small});
    States().state = GameModeState::GAME_RUNING;
    EXPECT_EQ(hub->MaxEnergy.Value(), 150.f);
    EXPECT_EQ(hub->RealEnergy.Value(), 150.f);
    // Spending 90 of 150 leaves 60, or 40 percent. Losing the small battery keeps that share and
    // not the points: 60 x 100 / 150 = 40.
    hub->SpendEnergy(90);
    small->BringDamageToPart(100);
    EXPECT_FLOAT_EQ(hub->MaxEnergy.Value(), 100.f);
    EXPECT_FLOAT_EQ(hub->RealEnergy.Value(), 40.f);
    std::vector<bool> empty;
    hub->OnFuelEmpty.Add([&](bool e) { empty.push_back(e); });
    // With the last battery gone both values fall to 0. That reports empty fuel once and makes the
    // two sound calls in the order checked below.
    big->BringDamageToPart(100);
    EXPECT_EQ(hub->MaxEnergy.Value(), 0.f);
    EXPECT_EQ(hub->RealEnergy.Value(), 0.f);
    EXPECT_EQ(empty, std::vector<bool>{true});
    EXPECT_EQ(Sounds().calls, (std::vector<std::string>{"StopEngine smooth", "EnablePitch"}));
}

TEST_F(HubTest, SpendingAndRefuellingByState) {
    auto* c = Cockpit();
    auto* bat = Battery("Bat", 100);
    Join(c, bat);
    auto* hub = BuildHub(c, {c, bat});
    struct Case {
        GameModeState state;
        bool spends, refuels;
    };
    for (const Case& k : {Case{GameModeState::GAME_RUNING, true, true}, Case{GameModeState::WAITING_RUN, true, false},
                          Case{GameModeState::CONTINUE_WITH_REFUEL, false, true}, Case{GameModeState::PAUSE, false, false}}) {
        SCOPED_TRACE(static_cast<int>(k.state));
        // Each row starts from a full 100. The state is set to running for this, because some of
        // the tested states refuse to refuel.
        States().state = GameModeState::GAME_RUNING;
        hub->Refuel(nullptr);
        States().state = k.state;
        hub->SpendEnergy(30);
        EXPECT_EQ(hub->RealEnergy.Value(), k.spends ? 70.f : 100.f);
        States().state = GameModeState::GAME_RUNING;
        // Spends a little more in a state that allows it, so that there is room to refuel in each
        // row. The energy is now 60 or 90, and a refused refuel can be told from one that fills up
        // to 100.
        hub->SpendEnergy(10);
        const float before = hub->RealEnergy.Value();
        States().state = k.state;
        std::vector<bool> events;
        auto token = hub->OnFuelEmpty.Add([&](bool e) { events.push_back(e); });
        hub->Refuel(bat->GetGameObject());
        EXPECT_EQ(hub->RealEnergy.Value(), k.refuels ? 100.f : before);
        EXPECT_EQ(events, k.refuels ? std::vector<bool>{false} : std::vector<bool>{});
        // The hub outlives the row but the events list does not. The handler holds a reference to
        // that list, so it has to be removed before the list is destroyed.
        hub->OnFuelEmpty.Remove(token);
    }
    States().state = GameModeState::GAME_RUNING;
    hub->Refuel(nullptr);
    // Static switch: with it on, even the running state spends nothing, and the 50 asked for
    // leaves the full 100.
    RoverBlackBox::EndlessFuel = true;
    hub->SpendEnergy(50);
    EXPECT_EQ(hub->RealEnergy.Value(), 100.f);
}

TEST_F(HubTest, CheckpointEnergyAtStart) {
    // The checkpoint is put in place before the parts and the hub exist, because its values are
    // read while they are being set up.
    Track().checkpoint = CheckpointSaveData{};
    Track().checkpoint->Energy = 33;
    Track().checkpoint->PartsHealth = {{"Cockpit", 50}, {"Bat", 10}};
    auto* c = Cockpit();
    auto* bat = Battery("Bat", 100);
    Join(c, bat);
    auto* hub = BuildHub(c, {c, bat});
    // The saved 33 replaces a full charge, while the maximum still comes from the battery's
    // capacity.
    EXPECT_EQ(hub->RealEnergy.Value(), 33.f);
    EXPECT_EQ(hub->MaxEnergy.Value(), 100.f);
}

TEST_F(HubTest, RepairDrawsFromTheKitsInTwoPasses) {
    auto* c = Cockpit();
    auto* a = Kit("KitA", 30);
    auto* b = Kit("KitB", 10);
    auto* p = MakePart("Target", "part_t", RoverPartCategories::Frame, 40);
    for (auto* e : {a, b, p}) Join(c, e);
    auto* hub = BuildHub(c, {c, a, b, p});
    EXPECT_EQ(hub->RepairPoints.Value(), 40);
    EXPECT_TRUE(hub->IsRepairAvailable());

    std::vector<int> heals;
    p->Health().Subscribe([&](const int& h) { heals.push_back(h); });
    // Drops whatever was recorded on subscribing, so the list starts with the damage: 40 - 25 =
    // 15.
    heals.clear();
    p->BringDamageToPart(25);
    // In the first pass each kit gives a share of the 25 missing points according to its stock,
    // rounded down: 25 x 30 / 40 = 18 and 25 x 10 / 40 = 6. The second pass takes the 1 lost to
    // rounding from the first kit, so the kits end at 30 - 19 = 11 and 10 - 6 = 4.
    hub->Repair(p);
    EXPECT_EQ(heals, (std::vector<int>{15, 33, 39, 40}));  // 18 + 6, then 1 more from the first kit
    EXPECT_EQ(KitOf(a)->RemainderHP().Value(), 11);
    EXPECT_EQ(KitOf(b)->RemainderHP().Value(), 4);
    EXPECT_EQ(hub->RepairPoints.Value(), 15);

    hub->Repair(p);  // undamaged
    EXPECT_EQ(KitOf(a)->RemainderHP().Value(), 11);
    EXPECT_EQ(KitOf(b)->RemainderHP().Value(), 4);

    // A lost kit takes what it had left off the points; the pool still counts it.
    b->BringDamageToPart(100);
    EXPECT_EQ(hub->RepairPoints.Value(), 11);
    p->BringDamageToPart(20);
    hub->Repair(p);
    // The damage left 20 health, and the repair adds the 11 from the first kit and the 4 still in
    // the lost one: 20 + 15 = 35, not the full 40.
    EXPECT_EQ(p->Health().Value(), 35);
}

TEST_F(HubTest, RepairAllEvenlyHealsDamagedPackagesWithinKitsAndHealth) {
    auto* c = Cockpit();
    auto* kit = Kit("Kit", 12);
    auto* p1 = MakePart("P1", "part_p1", RoverPartCategories::Package, 20);
    auto* p2 = MakePart("P2", "part_p2", RoverPartCategories::Package, 20);
    for (auto* e : {kit, p1, p2}) Join(c, e);
    auto* hub = BuildHub(c, {c, kit, p1, p2});
    p1->BringDamageToPart(10);
    p2->BringDamageToPart(5);
    // 12 points cannot cover 15 missing ones, so they are split by damage: 12 x 10 / 15 = 8 and 12
    // x 5 / 15 = 4. The packages end at 18 and 19 and the kit at 0.
    hub->RepairAllEvenly();
    EXPECT_EQ(p1->Health().Value() + p2->Health().Value(), 40 - 15 + 12);
    EXPECT_EQ(KitOf(kit)->RemainderHP().Value(), 0);
    EXPECT_EQ(p1->Health().Value(), 18);  // 8 of 12 in proportion 10:5
    EXPECT_EQ(p2->Health().Value(), 19);
    hub->RepairAllEvenly();  // the kit is empty: nothing changes
    EXPECT_EQ(p1->Health().Value(), 18);
}

TEST_F(HubTest, AutopilotModes) {
    auto* c = Cockpit();
    auto* hub = BuildHub(c, {c});
    auto* body = static_cast<FakeBody*>(c->_partRigidbody2D.get());
    body->velocity = {3, 4};
    body->angularVelocity = 90;
    hub->SetAutopilotMode(RoverBlackBox::RoverAutopilotMode::OnFinishBraking);
    // Asking for the mode that is already set leaves it as it is.
    hub->SetAutopilotMode(RoverBlackBox::RoverAutopilotMode::OnFinishBraking);
    EXPECT_EQ(hub->CurrentAutopilotMode, RoverBlackBox::RoverAutopilotMode::OnFinishBraking);
    // Going from finish braking back to None stops the cockpit body: its speed of 5, from 3 and 4,
    // and its spin of 90 both become 0.
    hub->SetAutopilotMode(RoverBlackBox::RoverAutopilotMode::None);
    EXPECT_EQ(body->velocity.Magnitude(), 0.f);
    EXPECT_EQ(body->angularVelocity, 0.f);
    // A value with no mode behind it is refused with an exception instead of being stored or
    // ignored.
    EXPECT_THROW(hub->SetAutopilotMode(static_cast<RoverBlackBox::RoverAutopilotMode>(7)), std::out_of_range);
}

}  // namespace
}  // namespace racetest
