// Pick-ups on a spawned track: what the run's counter and the game mode hear of each kind, and
// which game states let the rover collect.
#include "race/track/TrackController.h"
#include "race/track/TrackObjects.h"

#include "core/toolkit/Presets.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Template.h"
#include "engine/kernel/Transform.h"
#include "engine/physics/Collider2D.h"
#include "rover/race/RaceServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Zelv::Track;
using Zelv::Physics::GameModeState;
using Zelv::Physics::RaceStandIns;

// The defaulted comparison lets a test compare a whole list of reports at once, so a missing,
// extra or reordered report fails too.
struct Report {
    std::string lootClass;
    int quantity;
    bool operator==(const Report&) const = default;
};

// Spawns a small track with three pick-ups and records what OnGetSomeLoot reports. The tests call
// OnTriggerEnter2D themselves with the rover's collider, so no frame has to run and no body has to
// move.
class PickUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Loop::Reset();
        Zelv::Physics::ResetRaceServices();
        // The component types are registered before the template text that names them is read and
        // spawned.
        RegisterTrackComponents();
        // CoinsList names the coin and the candy but not the energy, so the track has two coins to
        // collect out of three pick-ups.
        const auto* tpl = engine::Templates::FromText("Test/pickups", R"({"name": "T",
            "components": [{"type": "TrackObjectsController", "fields": {"CoinsList": ["T/Coin", "T/Candy"]}}],
            "children": [{"name": "Coin", "components": [{"type": "CoinLootObst", "fields": {"Quantity": 3}}]},
                         {"name": "Candy", "components": [{"type": "HalloweenCandyLootObst", "fields": {"Quantity": 2}}]},
                         {"name": "Energy", "components": [{"type": "EnergyLootObst", "fields": {"Quantity": 1}}]}]})");
        ASSERT_NE(tpl, nullptr);
        track = engine::GameObject::Create("Track")->AddComponent<TrackController>();
        // The handle's deleter does nothing, because the fixture only borrows the template it got
        // from Templates.
        track->SetTrackPrefab(Zelv::Flow::TemplateHandle(tpl, [](const engine::Template*) {}));
        track->SetTrackMode(Zelv::Physics::TrackModeValue::Level);
        ASSERT_NE(track->SpawnedTrack(), nullptr);
        auto* body = engine::GameObject::Create("RoverBody");
        body->SetLayer(Zelv::Presets::LayerPresets::RoverPhysicParts);
        rover = body->AddComponent<engine::BoxCollider2D>();
        // The callback is static and captures this fixture, so TearDown clears it before the
        // fixture goes away. The class name is copied into a string, as the view need not outlive
        // the call.
        TrackController::OnGetSomeLoot = [this](engine::GameObject*, std::string_view lootClass, int quantity) {
            reports.push_back({std::string(lootClass), quantity});
        };
    }
    void TearDown() override {
        TrackController::OnGetSomeLoot = nullptr;
        engine::Loop::Reset();
        Zelv::Physics::ResetRaceServices();
    }
    // The name must be a child of the spawned track that carries a LootObst; a wrong one is a null
    // dereference, not a failed check.
    LootObst* Loot(const char* name) {
        return track->SpawnedTrack()->GetTransform()->Find(name)->GetGameObject()->GetComponent<LootObst>();
    }
    int Counted() const { return track->GetCollectedCurrency(TrackController::COINS); }

    TrackController* track = nullptr;
    engine::Collider2D* rover = nullptr;
    std::vector<Report> reports;
};

TEST_F(PickUpTest, EachCoinCountsOnceOnTheTrackWhileTheGameModeHearsItsQuantity) {
    RaceStandIns().states.state = GameModeState::GAME_RUNING;
    // The counter goes up by one for a coin or a candy whatever its Quantity, and not at all for
    // energy, while the report carries the Quantity itself.
    const struct {
        const char* name;
        int counted;
        Report report;
    } cases[] = {
        {"Coin", 1, {"CoinLootObst", 3}},
        {"Candy", 1, {"HalloweenCandyLootObst", 2}},
        {"Energy", 0, {"EnergyLootObst", 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter keeps growing from row to row, so each row checks the difference; the
        // reports are cleared instead.
        const int before = Counted();
        reports.clear();
        Loot(c.name)->OnTriggerEnter2D(rover);
        EXPECT_TRUE(Loot(c.name)->Collected());
        EXPECT_EQ(Counted() - before, c.counted);
        EXPECT_EQ(reports, std::vector<Report>{c.report});
    }
    // Every coin placed is collected: the results read "2/2" whatever the quantities.
    EXPECT_EQ(Counted(), int(track->Objects()->CoinsList.size()));
    // Coin and candy give 1 + 1 = 2 here, where adding their quantities would give 3 + 2 = 5.
    EXPECT_EQ(track->GetPendingCurrencyAndReset(TrackController::COINS), 2);
}

TEST_F(PickUpTest, OnlyARunUnderWayCollectsAndAPickUpLeftAloneStaysForLater) {
    // One coin is offered to the rover in all these states in turn. It has to stay active and
    // uncollected each time, or the next state would have nothing to test.
    for (auto state : {GameModeState::IN_GAME_SCENE, GameModeState::WAITING_RUN, GameModeState::PAUSE,
                       GameModeState::WAITING_CHECKPOINT, GameModeState::CLOSE_CHECKPOINT, GameModeState::FINISH,
                       GameModeState::FAIL}) {
        SCOPED_TRACE(static_cast<int>(state));
        RaceStandIns().states.state = state;
        Loot("Coin")->OnTriggerEnter2D(rover);
        EXPECT_FALSE(Loot("Coin")->Collected());
        EXPECT_TRUE(Loot("Coin")->GetGameObject()->ActiveSelf());
    }
    EXPECT_EQ(Counted(), 0);
    EXPECT_TRUE(reports.empty());

    // Nothing is reset in between: the coin refused above is now taken, and it counts and reports
    // exactly once.
    RaceStandIns().states.state = GameModeState::GAME_RUNING;
    Loot("Coin")->OnTriggerEnter2D(rover);
    EXPECT_TRUE(Loot("Coin")->Collected());
    EXPECT_EQ(Counted(), 1);
    EXPECT_EQ(reports, (std::vector<Report>{{"CoinLootObst", 3}}));
}

}  // namespace
