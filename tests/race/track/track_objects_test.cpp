// Track objects on small fixture tracks: the coin groups' bob wave, the coin's flight into the top
// bar, the energy cell catching a moving rover, signs beyond the best distance, the foreground
// against the camera and the farming generator's chunks.
#include "FixtureTrack.h"

#include "core/toolkit/Presets.h"
#include "data/profile/Wallet.h"
#include "engine/physics/Collider2D.h"
#include "engine/kernel/Transform.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tweens.h"
#include "race/track/CameraManager.h"
#include "rover/race/RaceServices.h"

#include <gtest/gtest.h>

namespace {

using namespace Zelv::Track;
using Zelv::Physics::GameModeState;
using Zelv::Physics::RaceStandIns;
using Zelv::GameCurrency::CurrencyManager;
using Zelv::GameCurrency::CurrencyTypes;

constexpr double kStep = 0.02;

void Frames(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += kStep) engine::Loop::Frame(kStep);
}

engine::GameObject* Find(TrackController* track, const char* path) {
    auto* t = track->SpawnedTrack()->GetTransform()->Find(path);
    return t ? t->GetGameObject() : nullptr;
}

class TrackObjectsTest : public ::testing::Test {
protected:
    void TearDown() override {
        CoinLootObst::CurrencySlot = nullptr;
        BoundToRoverLootObst::RoverTarget = nullptr;
        CurrencyManager::ClearAllCurrency();
        engine::Loop::Reset();
        engine::tween::Tweens::Reset();
        Zelv::Physics::ResetRaceServices();
    }
};

// Four coins in a group bob one after another, a quarter of a second apart; reversed, the last
// of the baked order leads.
TEST_F(TrackObjectsTest, AGroupsCoinsBobOneAfterAnotherInBakedOrderOrReversed) {
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "reversed" : "in order");
        std::string coins, list;
        for (int i = 0; i < 4; ++i) {
            coins += std::string(i ? "," : "") + R"({"name": "C)" + std::to_string(i) + R"(", "transform": {"position": [)" +
                     std::to_string(i) + R"(, 0, 0]}, "components": [{"type": "CoinLootObst"}]})";
            list += std::string(i ? "," : "") + "\"T/G/C" + std::to_string(i) + "\"";
        }
        auto* track = track_test::SpawnFixtureTrack("Test/group", R"({"name": "T", "components": [{"type": "TrackObjectsController",
            "fields": {"CoinsList": [)" + list + R"(]}}], "children": [{"name": "G", "transform": {"position": [10, 2, 0]},
            "components": [{"type": "LootObstGroup", "fields": {"_reverseEnable": )" + (reverse ? "true" : "false") +
                                                                 R"(, "_lootObstacles": [)" + list + "]}}], \"children\": [" + coins + "]}]}");
        ASSERT_NE(track, nullptr);
        auto height = [&](int i) { return Find(track, ("G/C" + std::to_string(i)).c_str())->GetTransform()->Position().y; };
        // Just after each start the coin that starts has left the rest height; the later ones not yet.
        for (int k = 0; k < 4; ++k) {
            Frames(k == 0 ? 0.1 : 0.25);
            for (int i = 0; i < 4; ++i) {
                const int place = reverse ? 3 - i : i;  // when coin i starts, in quarters of a second
                EXPECT_EQ(height(i) > 2.001f, place <= k) << "coin " << i << " after step " << k;
            }
        }
    }
}

// A collected coin flies to the top bar's slot and only there raises the displayed balance by its
// quantity, while the track's counter counts one pick-up; without a slot the count shows it at once.
TEST_F(TrackObjectsTest, ACoinFliesIntoTheTopBarAndOnlyThenShowsItsQuantity) {
    for (bool slot : {true, false}) {
        SCOPED_TRACE(slot ? "with a slot" : "without a slot");
        auto* track = track_test::SpawnFixtureTrack("Test/coin", R"({"name": "T",
            "components": [{"type": "TrackObjectsController", "fields": {"CoinsList": ["T/Coin"]}}],
            "children": [{"name": "Coin", "transform": {"position": [4, 1, 0]},
                          "components": [{"type": "CoinLootObst", "fields": {"Quantity": 5, "VisualModel": "T/Coin/Model"}},
                                         {"type": "CircleCollider2D", "fields": {"isTrigger": true, "radius": 0.3}}],
                          "children": [{"name": "Model"}]}]})");
        ASSERT_NE(track, nullptr);
        auto* camera = CameraManager::Ensure()->MainCamera();
        ASSERT_NE(camera, nullptr);
        if (slot) CoinLootObst::CurrencySlot = [](int) { return std::optional<CoinFlightTarget>(CoinFlightTarget{{10, 10}, {}}); };
        CurrencyManager::AddCurrency({5, CurrencyTypes::COINS}, false);  // what the game mode credits
        auto& coins = CurrencyManager::GetCurrency(CurrencyTypes::COINS);
        const int shown = coins.BarBalance();
        auto* coin = Find(track, "Coin")->GetComponent<CoinLootObst>();
        RaceStandIns().states.state = GameModeState::GAME_RUNING;
        auto* body = engine::GameObject::Create("RoverBody");
        body->SetLayer(Zelv::Presets::LayerPresets::RoverPhysicParts);
        auto* rover = body->AddComponent<engine::BoxCollider2D>();
        coin->OnTriggerEnter2D(rover);
        coin->OnTriggerEnter2D(rover);  // touched again on its way: counted once
        EXPECT_EQ(track->GetCollectedCurrency(TrackController::COINS), 1);
        EXPECT_EQ(RaceStandIns().sounds.effects, std::vector<int>{416});
        if (slot) {
            EXPECT_EQ(coin->GetTransform()->Parent(), camera->GetTransform());
            EXPECT_EQ(coins.BarBalance(), shown);
            Frames(0.3);
            EXPECT_EQ(coins.BarBalance(), shown);
            EXPECT_TRUE(coin->Visual()->ActiveSelf());
            Frames(0.3);
        }
        EXPECT_EQ(coins.BarBalance(), shown + 5);
        EXPECT_FALSE(coin->Visual()->ActiveSelf());
        EXPECT_EQ(coin->GetTransform()->Parent(), track->SpawnedTrack()->GetTransform());  // it goes with its track
        // The next run has it back where it stood.
        track->SetTrackMode(Zelv::Physics::TrackModeValue::Level);
        EXPECT_TRUE(coin->IsActive());
        EXPECT_TRUE(coin->Visual()->ActiveSelf());
        EXPECT_EQ(coin->GetTransform()->LocalPosition(), (engine::Vector3{4, 1, 0}));
        CoinLootObst::CurrencySlot = nullptr;
        RaceStandIns().sounds.effects.clear();
    }
}

// An energy cell keeps up with the rover that drives on while the cell closes in on it.
TEST_F(TrackObjectsTest, AnEnergyCellCatchesTheMovingRoverAndThenGoesOut) {
    auto* track = track_test::SpawnFixtureTrack("Test/energy", R"({"name": "T",
        "components": [{"type": "TrackObjectsController", "fields": {"LootEnergyList": ["T/Cell"]}}],
        "children": [{"name": "Cell", "transform": {"position": [6, 2, 0]},
                      "components": [{"type": "EnergyLootObst", "fields": {"VisualModel": "T/Cell/Model"}}],
                      "children": [{"name": "Model"}]}]})");
    ASSERT_NE(track, nullptr);
    auto* rover = engine::GameObject::Create("Hub")->GetTransform();
    rover->SetPosition({3, 1, 0});
    BoundToRoverLootObst::RoverTarget = [rover] { return rover; };
    RaceStandIns().states.state = GameModeState::GAME_RUNING;
    auto* cell = Find(track, "Cell")->GetComponent<EnergyLootObst>();
    auto* body = engine::GameObject::Create("RoverBody");
    body->SetLayer(Zelv::Presets::LayerPresets::RoverPhysicParts);
    cell->OnTriggerEnter2D(body->AddComponent<engine::BoxCollider2D>());
    EXPECT_EQ(RaceStandIns().sounds.effects, std::vector<int>{412});
    float before = 1e9f;
    for (int i = 0; i < 18; ++i) {
        rover->SetPosition(rover->Position() + engine::Vector3{0.1f, 0, 0});
        engine::Loop::Frame(kStep);
        const auto gap = cell->Visual()->GetTransform()->Position() - rover->Position();
        const float d = std::hypot(gap.x, gap.y);
        EXPECT_LE(d, before + 1e-4f);
        before = d;
    }
    Frames(0.1);
    const auto gap = cell->Visual()->GetTransform()->Position() - rover->Position();
    EXPECT_LT(std::hypot(gap.x, gap.y), 0.01f);  // on the rover once its time is up
    Frames(0.3);
    EXPECT_FALSE(cell->Visual()->ActiveSelf());
}

// With no best distance yet every sign beyond the start stays hidden and out of activation; the
// signs at or before the best distance show.
TEST_F(TrackObjectsTest, SignsBeyondTheBestDistanceStayHidden) {
    auto* track = track_test::SpawnFixtureTrack("Test/signs", R"({"name": "T",
        "components": [{"type": "TrackObjectsController", "fields": {"TooltipsList": ["T/Near", "T/Far"]}}],
        "children": [{"name": "Near", "transform": {"position": [0, 0, 0]}, "components": [{"type": "TooltipObst", "fields": {"_signObj": "T/Near/Sign"}}],
                      "children": [{"name": "Sign"}]},
                     {"name": "Far", "transform": {"position": [30, 0, 0]}, "components": [{"type": "TooltipObst", "fields": {"_signObj": "T/Far/Sign"}}],
                      "children": [{"name": "Sign"}]}]})");
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(Find(track, "Near/Sign")->ActiveSelf());
    EXPECT_FALSE(Find(track, "Far/Sign")->ActiveSelf());
    EXPECT_TRUE(track->AlreadyCullingObjects().count(Find(track, "Far")));
    EXPECT_FALSE(track->AlreadyCullingObjects().count(Find(track, "Near")));
}

// Foreground decoration slides against the camera: up to 5 units either way, in line with the
// camera at its baked place; zooming out in a race shrinks it.
TEST_F(TrackObjectsTest, TheForegroundSlidesAgainstTheCameraAndShrinksWhenTheCameraZoomsOut) {
    auto* track = track_test::SpawnFixtureTrack("Test/foreground", R"({"name": "T",
        "components": [{"type": "TrackObjectsController", "fields": {"_foregroundObjects": ["T/Rock"], "_foregroundPositions": [[40, -1]]}}],
        "children": [{"name": "Rock", "transform": {"position": [40, -1, 0]}}]})");
    ASSERT_NE(track, nullptr);
    auto* camera = CameraManager::Ensure()->MainCamera();
    auto* rock = Find(track, "Rock")->GetTransform();
    const struct {
        float cameraX, rockX;
    } cases[] = {{40, 40}, {30, 42.5f}, {20, 45}, {0, 45}, {50, 37.5f}, {70, 35}};
    for (const auto& c : cases) {
        auto p = camera->GetTransform()->Position();
        camera->GetTransform()->SetPosition({c.cameraX, p.y, p.z});
        track->MoveForeground();
        EXPECT_NEAR(rock->LocalPosition().x, c.rockX, 1e-4f) << "camera at " << c.cameraX;
        EXPECT_EQ(rock->LocalPosition().y, -1.f);
    }
    track->ScaleObjectsByFov(-10);  // the race camera grew by 10
    EXPECT_NEAR(rock->LocalScale().x, 0.9f, 1e-5f);
    track->SetTrackMode(Zelv::Physics::TrackModeValue::Menu);
    track->ScaleObjectsByFov(-10);
    EXPECT_NEAR(rock->LocalScale().x, 0.9f, 1e-5f);  // only in a race
}

// The farming activity's generator has a random source of its own: it extends the track with
// chunks, each where the last one ended (overlapping by 0.1), their objects woken beyond their
// own place on the longer track.
TEST_F(TrackObjectsTest, TheFarmingGeneratorExtendsTheTrackWithChunksAheadOfTheRover) {
    auto* track = track_test::SpawnFixtureTrack("Test/farm", R"({"name": "T",
        "components": [{"type": "TrackObjectsController", "fields": {"ChunkLength": 50}}]})");
    ASSERT_NE(track, nullptr);
    std::vector<const engine::Template*> chunks;
    for (int i = 0; i < 2; ++i) {
        chunks.push_back(engine::Templates::FromText("Test/chunk" + std::to_string(i), R"({"name": "Chunk", "components": [
            {"type": "TrackObjectsController", "fields": {"ChunkLength": 20, "_gameObjects": ["Chunk/Coin"], "_positions": [3],
             "CoinsList": ["Chunk/Coin"]}}], "children": [{"name": "Coin", "active": false, "components": [{"type": "CoinLootObst"}]}]})"));
        ASSERT_NE(chunks.back(), nullptr);
    }
    auto* objects = track->Objects();
    objects->GeneratorChunksList = {{0, chunks}, {1, chunks}};
    track->_generatorDifficaltyList = {0};
    EXPECT_FLOAT_EQ(track->GeneratorRightBorder(), 50);
    track->SpawnNextChunk();
    track->SpawnNextChunk();
    track->SpawnNextChunk();
    EXPECT_EQ(track->SpawnedChunkCount(), 3);
    EXPECT_NEAR(track->GeneratorRightBorder(), 50 + 3 * (20 - 0.1f), 1e-3f);
    ASSERT_EQ(objects->_positions.size(), 3u);
    EXPECT_NEAR(objects->_positions[0], 49.9f + 3, 1e-3f);
    EXPECT_NEAR(objects->_positions[2], 50 + 2 * 19.9f - 0.1f + 3, 1e-3f);
    EXPECT_EQ(objects->CoinsList.size(), 3u);
}

}  // namespace
