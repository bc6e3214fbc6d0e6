// Every mission's track as shipped: it builds, its finish sits at the mission's length, its lists
// name objects of the right kind, names are unique, and the ground is terrain with a named material.
#include "race/track/TrackObjects.h"
#include "race/track/BackgroundParallax.h"
#include "race/track/FallingHazards.h"
#include "race/track/Fluids.h"
#include "race/track/Geysers.h"
#include "race/track/IceWall.h"

#include "core/toolkit/Presets.h"
#include "engine/base/Paths.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Template.h"
#include "engine/kernel/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/services/Preferences.h"

#include <nlohmann/json.hpp>
#include "tests/race/track/OnMission.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <fstream>
#include <set>

namespace {

using namespace Zelv::Track;

// Visits an object before its children, depth first, through the transforms, so inactive objects
// are reached too. The child count is read again at each step: fn may inspect objects, but
// removing or reordering children would make the walk skip some.
void Walk(engine::GameObject* o, const std::function<void(engine::GameObject*)>& fn) {
    fn(o);
    for (int i = 0; i < o->GetTransform()->ChildCount(); ++i) Walk(o->GetTransform()->GetChild(i)->GetGameObject(), fn);
}

class TrackContent : public ::testing::Test {
protected:
    void SetUp() override {
        // Preferences are kept in memory, so the test neither reads nor changes settings stored on
        // the machine.
        engine::Preferences::OpenInMemory();
        engine::Loop::Reset();
        RegisterTrackComponents();
    }
    void TearDown() override { engine::Loop::Reset(); }
};

TEST_F(TrackContent, EveryMissionHasAFinishableWellFormedTrackAndBackground) {
    std::ifstream in(engine::paths::ContentDir() / "data" / "AllMissions.json");
    const auto missions = nlohmann::json::parse(in)["Items"];
    // A file without "Items" gives a null value here, which counts as empty. The test then stops
    // instead of passing with no mission looked at.
    ASSERT_FALSE(missions.empty());
    for (const auto& m : missions) {
        const std::string id = m["_id"];
        SCOPED_TRACE(id);
        std::string error;
        const std::string address = "Assets/GameData/AAResources/Tracks/" + m["_prefabName"].get<std::string>() + ".prefab";
        // The template is loaded once on its own before it is instantiated, so a failure is
        // reported with the loader's reason and not as a bare null object.
        ASSERT_NE(engine::Templates::Load(address, &error), nullptr) << error;
        const std::string bg =
            "Assets/GameData/AAResources/Tracks/Backgrounds/" + m["_backgroundPrefabName"].get<std::string>() + ".prefab";
        ASSERT_NE(engine::Templates::Load(bg, &error), nullptr) << error;
        {
            // The tiles of a layer follow each other in any order, 2 x bounds apart: every tile
            // spans that width and starts and ends at the layer's one edge height (no step shows
            // where two meet).
            auto* background = engine::InstantiateTemplate(bg);
            auto* container = background->GetComponent<BackgroundContainer>();
            ASSERT_NE(container, nullptr);
            for (const auto& layer : container->_layersTransform) {
                ASSERT_TRUE(layer);
                std::vector<engine::Vector2> ends;
                // Children without a TerrainMesh are passed over, so a layer may hold other things
                // beside its tiles. It still needs at least one tile, as the check after the loop
                // demands.
                for (int i = 0; i < layer->GetTransform()->ChildCount(); ++i)
                    if (auto* mesh = layer->GetTransform()->GetChild(i)->GetGameObject()->GetComponent<TerrainMesh>()) {
                        ASSERT_GE(mesh->points.size(), 2u);
                        // With _boundsSize 20, for example, a tile has to reach 40 units from its
                        // first point to its last.
                        EXPECT_NEAR(mesh->points.back().x - mesh->points.front().x, 2 * container->_boundsSize, 0.01f) << layer->Name();
                        // The vector serves as a plain pair: x is the height at the tile's left
                        // end, y the height at its right end.
                        ends.push_back({mesh->points.front().y, mesh->points.back().y});
                    }
                ASSERT_FALSE(ends.empty()) << layer->Name();
                for (const auto& e : ends) {
                    // Both ends are measured against the first tile's left height. Comparing left
                    // ends only with left ends and right with right would let a step through where
                    // one tile's end meets the next one's start.
                    EXPECT_FLOAT_EQ(e.x, ends.front().x) << layer->Name();
                    EXPECT_FLOAT_EQ(e.y, ends.front().x) << layer->Name();
                }
            }
            // No frame is run in this loop, so the objects are destroyed at once and do not pile
            // up from mission to mission.
            engine::DestroyImmediate(background);
        }

        auto* root = engine::InstantiateTemplate(address);
        ASSERT_NE(root, nullptr);
        auto* track = root->GetComponent<TrackObjectsController>();
        ASSERT_NE(track, nullptr);
        // This has to stop the test, not just report, because the lines below reach through the
        // reference.
        ASSERT_TRUE(track->Finish);
        EXPECT_NE(track->Finish->GetComponent<FinishObst>(), nullptr);
        // The mission's length and the finish come from different files. Up to 5 units apart they
        // count as the same place.
        EXPECT_NEAR(track->Finish->GetTransform()->Position().x, m["_length"].get<float>(), 5.f);
        EXPECT_FALSE(track->CoinsList.empty());
        // The reference is tested before its component, so an entry that did not resolve is
        // reported and does not crash the test.
        for (const auto& c : track->CoinsList) EXPECT_TRUE(c && c->GetComponent<CoinLootObst>());
        // Energy and checkpoints may be absent from a track, and these loops then check nothing.
        // Only the coin list has to hold something.
        for (const auto& e : track->LootEnergyList) EXPECT_TRUE(e && e->GetComponent<EnergyLootObst>());
        for (const auto& c : track->CheckpointsList) EXPECT_TRUE(c && c->GetComponent<CheckpointObst>());

        std::set<std::string> names;
        bool start = false;
        // Starts far below any real position, so a track without a single edge collider fails the
        // ground check at the end.
        float groundEnd = -1e9f;
        Walk(root, [&](engine::GameObject* o) {
            // Template lists name their objects by path, as in "T/C0", so a repeated name could
            // leave it open which object is meant.
            EXPECT_TRUE(names.insert(o->Name()).second) << "repeated name " << o->Name();
            start = start || o->GetComponent<StartObstacle>();
            if (auto* edge = o->GetComponent<engine::EdgeCollider2D>()) {
                EXPECT_TRUE(o->Layer() == 31 || o->Layer() == 30 || o->Layer() == 11) << o->Name();
                // Inside the lambda ASSERT_TRUE leaves only the current call: the next line is
                // kept from a null material, and the walk goes on with the next object.
                ASSERT_TRUE(edge->SharedMaterial()) << o->Name();
                EXPECT_FALSE(edge->SharedMaterial()->name.empty());
                // The farthest point over all edges counts, so the ground may be made of several
                // pieces in any order.
                for (const auto& p : edge->Points()) groundEnd = std::max(groundEnd, p.x);
            }
        });
        EXPECT_TRUE(start);
        // A mission of length 300 needs ground beyond 310, so the rover still has road under it
        // after crossing the finish.
        EXPECT_GT(groundEnd, m["_length"].get<float>() + 10.f);  // ground past the finish
        engine::DestroyImmediate(root);
    }
}

// Each planet's hazards on its later missions, none on its first, and every hazard wired to the
// parts it works through (a reference that does not resolve leaves a wall that never breaks or a
// pool that floats nothing).
TEST_F(TrackContent, LaterMissionsOfEachPlanetCarryItsHazardsWithTheirPartsInPlace) {
    using Zelv::GameObstacles::FluidObject;
    // One counter per kind of hazard. The planet table points at these fields, so a new kind needs
    // a field here, a counting loop below and a term in the sum called all.
    struct Found {
        int walls = 0, geysers = 0, stones = 0, bridges = 0, water = 0, acid = 0;
    };
    const struct {
        const char* planet;
        // A pointer to a member lets the same checks run for every planet: f.*p.kind reads water
        // for the first planet and geysers for the second.
        int Found::*kind;
        int Found::*other;  // a second kind of the planet; the first again when it has one
    } planets[] = {{"l1_", &Found::water, &Found::water}, {"l2_", &Found::geysers, &Found::geysers},
                   {"l3_", &Found::walls, &Found::geysers}, {"l4_", &Found::stones, &Found::bridges},
                   {"l5_", &Found::acid, &Found::acid}};
    std::ifstream in(engine::paths::ContentDir() / "data" / "AllMissions.json");
    const auto missions = nlohmann::json::parse(in)["Items"];
    for (const auto& p : planets) {
        Found planet;
        for (const auto& m : missions) {
            const std::string id = m["_id"];
            // Searching backwards from position 0 can only match at the very start, so this asks
            // whether the id begins with the planet's prefix.
            if (id.rfind(p.planet, 0) != 0) continue;
            SCOPED_TRACE(id);
            auto* root = engine::InstantiateTemplate("Assets/GameData/AAResources/Tracks/" + m["_prefabName"].get<std::string>() + ".prefab");
            ASSERT_NE(root, nullptr);
            Found f;
            // The argument true takes in inactive objects as well, so a hazard that starts
            // switched off is still counted and checked.
            for (auto* w : root->GetComponentsInChildren<RoverTrackObstacle>(true)) {
                ++f.walls;
                EXPECT_TRUE(w->_collider && w->_spriteRenderer && w->_destroyParticleSystem);
                // A missing particle system has already been reported by the line above. The test
                // here only keeps its shards from being read through null.
                if (auto* shards = w->_destroyParticleSystem.Get()) {
                    EXPECT_TRUE(shards->_upperShards && shards->_centerShards);
                }
            }
            for (auto* g : root->GetComponentsInChildren<GeyserObst>(true)) {
                ++f.geysers;
                EXPECT_TRUE(g->_pillarHolder && g->_pillarSprite && g->_collider && g->_effector && g->_trigger);
            }
            for (auto* s : root->GetComponentsInChildren<FallingStonesObst>(true)) {
                ++f.stones;
                EXPECT_TRUE(s->_fallingPartRB && s->_fallingCollider && s->_fallingPartSR);
                // The zone is a collider on the hazard's own object, apart from the collider of
                // the part that falls.
                EXPECT_NE(s->GetGameObject()->GetComponent<engine::Collider2D>(), nullptr);  // the zone
            }
            for (auto* b : root->GetComponentsInChildren<FallingBridgeObst>(true)) {
                ++f.bridges;
                const auto parts = b->GetGameObject()->GetComponentsInChildren<FallingBridgePartObst>(true);
                EXPECT_GE(parts.size(), 4u);
                for (auto* s : parts) {
                    EXPECT_TRUE(s->_rb && s->_collider && s->_sr);
                    // Standing planks are road: on a ground layer, which wheels roll on without impacts.
                    EXPECT_TRUE(Zelv::Presets::LayerHelper::IsTerrainLayer(s->GetGameObject()->Layer())) << s->GetGameObject()->Name();
                }
            }
            for (auto* pool : root->GetComponentsInChildren<FluidObject>(true)) {
                // The flag picks the counter, so each pool counts either as acid or as water and
                // never as both.
                ++(pool->_isAcid ? f.acid : f.water);
                EXPECT_TRUE(pool->_collider && pool->_mr && pool->_buoyancyEffector);
                EXPECT_EQ(pool->GetGameObject()->Layer(), 4);
                EXPECT_EQ(pool->_enableDamage, pool->_isAcid);
            }
            const int all = f.walls + f.geysers + f.stones + f.bridges + f.water + f.acid;
            // The last three characters have to be "_m1" exactly: "l3_m1" is a first mission,
            // while "l3_m11" ends in "m11" and is not. The length test keeps the start of substr
            // from wrapping below zero.
            if (id.size() > 3 && id.substr(id.size() - 3) == "_m1") {
                EXPECT_EQ(all, 0);
            } else {
                // One of the planet's two kinds is enough for a single mission. That both occur is
                // asked only of the planet as a whole, after the loop.
                EXPECT_GT(f.*p.kind + (p.other != p.kind ? f.*p.other : 0), 0);
            }
            // When both pointers name the same field it must be added once. Two geysers on the
            // second planet would otherwise count as 4 against a total of 2.
            EXPECT_EQ(all, f.*p.kind + (p.other != p.kind ? f.*p.other : 0));  // no other planet's hazard
            planet.*p.kind += f.*p.kind;
            if (p.other != p.kind) planet.*p.other += f.*p.other;
            engine::DestroyImmediate(root);
        }
        // The totals also catch a planet whose prefix matches no mission, since they would then
        // still be 0.
        EXPECT_GT(planet.*p.kind, 0) << p.planet;
        EXPECT_GT(planet.*p.other, 0) << p.planet;
    }
}

TEST(TerrainMeshTest, BuildsABodyAndAnEdgeStripUnderTheSurface) {
    engine::Loop::Reset();
    auto* go = engine::GameObject::Create("Ground");
    // The object is switched on only after the points and the depth are set, because the mesh is
    // built from them when the component wakes.
    go->SetActive(false);
    auto* t = go->AddComponent<TerrainMesh>();
    t->points = {{0, 1}, {2, 3}, {4, 0}};
    t->depth = 5;
    go->SetActive(true);
    // The test never added a renderer: TerrainMesh puts it on the object itself.
    auto* r = go->GetComponent<engine::render::MeshRenderer>();
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->mesh->Valid());
    // Three points make two columns, and each column is a quad of two triangles, that is 6
    // indices. Two strips of two columns give 24.
    EXPECT_EQ(r->mesh->indices.size(), 2u * 2u * 6u);  // two strips of two columns
    const auto b = r->mesh->LocalBounds();
    // The bottom is flat and measured from the lowest surface point, 0 - 5 = -5, not from each
    // point separately.
    EXPECT_FLOAT_EQ(b.min.y, -5.f);  // depth below the lowest point
    EXPECT_FLOAT_EQ(b.max.y, 3.f);
    engine::Loop::Reset();
}

}  // namespace

namespace {

using namespace Zelv::Track;

class ParallaxTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Loop::Reset();
        RegisterTrackComponents();
        view = engine::GameObject::Create("Parallax");
        parallax = view->AddComponent<BackgroundParallax>();
        auto* layer = engine::GameObject::Create("Layer", view);
        a = engine::GameObject::Create("A", layer);
        b = engine::GameObject::Create("B", layer);
        a->SetActive(false);
        b->SetActive(false);
        // Half a tile's width is 20, so neighbouring tiles stand 40 apart. Two templates have to
        // fill a row of five, so they are used more than once.
        parallax->Init(nullptr, {{a, b}}, {layer}, 20);
        // Each list holds one factor per layer: how far it slides back against a sideways move of
        // the view, and how far it sinks as the view climbs.
        parallax->SetupProperties({0.5f}, {0.25f});
        // The local variable hides the member of the same name, hence the explicit this.
        this->layer = layer;
    }
    void TearDown() override { engine::Loop::Reset(); }
    // World positions of the first layer's tiles in the order of Tiles(), which is not sorted
    // here, so the comparisons check that order too.
    std::vector<float> TileXs() const {
        std::vector<float> out;
        for (const auto& t : parallax->Tiles()[0]) out.push_back(t->GetTransform()->Position().x);
        return out;
    }
    engine::GameObject *view = nullptr, *layer = nullptr, *a = nullptr, *b = nullptr;
    BackgroundParallax* parallax = nullptr;
};

TEST_F(ParallaxTest, FiveTilesCycleTheTemplatesAndWrapOneAtATime) {
    ASSERT_EQ(parallax->Tiles().size(), 1u);
    // Five tiles 40 apart are centred on the view at 0, which leaves two on either side.
    EXPECT_EQ(TileXs(), (std::vector<float>{-80, -40, 0, 40, 80}));
    std::vector<std::string> names;
    for (const auto& t : parallax->Tiles()[0]) names.push_back(t->Name().substr(0, 1));
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "A", "B", "A"}));

    // The view moves 82 right, carrying the tiles, which slide back by half of it (world -39 .. 121,
    // mean 41): the view is past mean + 40, so the leftmost tile, and only it, wraps to the right.
    view->GetTransform()->SetPosition({82, 4, 0});
    parallax->LateUpdate();
    auto xs = TileXs();
    // The leftmost tile goes from -39 to -39 + 5 x 40 = 161 and also moves to the end of the list,
    // so Tiles() still runs from left to right.
    EXPECT_EQ(xs, (std::vector<float>{1, 41, 81, 121, 161}));
    EXPECT_FLOAT_EQ(layer->GetTransform()->LocalPosition().y, -1.f);  // saved height - 0.25 x altitude
    // Reset takes the view's present place as the new starting point, so the move already made is
    // not applied a second time.
    parallax->Reset();
    parallax->LateUpdate();  // no movement after a reset
    EXPECT_EQ(TileXs(), xs);
}

TEST_F(ParallaxTest, ClearRemovesTheBackgroundAndASecondOneKeepsItsOwnHeights) {
    parallax->Clear();
    // Clear leaves the removal of the objects to the loop, so the children are counted only after
    // a frame.
    engine::Loop::Frame(0.02);
    EXPECT_FALSE(parallax->IsActive());
    EXPECT_EQ(view->GetTransform()->ChildCount(), 0);
    auto* layer2 = engine::GameObject::Create("Layer2", view);
    layer2->GetTransform()->SetLocalPosition({0, 7, 0});
    auto* tile = engine::GameObject::Create("T", layer2);
    parallax->Init(nullptr, {{tile}}, {layer2}, 20);
    parallax->LateUpdate();
    // The height is saved anew by Init. With the view at altitude 0 the layer keeps its own 7; the
    // first layer's saved height would have put it at 0.
    EXPECT_FLOAT_EQ(layer2->GetTransform()->LocalPosition().y, 7.f);
}

// Under a main camera the background gets a camera of its own drawing into half the screen, and the
// main camera leaves the background's objects to it.
TEST(ParallaxPicture, TheBackgroundIsDrawnAtHalfTheScreensSizeByItsOwnCamera) {
    engine::Loop::Reset();
    RegisterTrackComponents();
    auto* mainGo = engine::GameObject::Create("MainCamera");
    auto* main = mainGo->AddComponent<engine::render::Camera>();
    // A render target of known size stands in for the screen, so the halves can be checked without
    // a window: 1280 x 720 gives 640 x 360.
    main->targetTexture = engine::render::RenderTexture::Create(1280, 720);
    main->orthographicSize = 6;
    auto* view = engine::GameObject::Create("Parallax", mainGo);
    auto* parallax = view->AddComponent<BackgroundParallax>();
    // The main camera has to be known before Init, which makes the background's camera and picture
    // from it.
    parallax->_mainCamera = main;
    auto* bg = engine::GameObject::Create("Background", view);
    auto* layer = engine::GameObject::Create("Layer", bg);
    auto* tile = engine::GameObject::Create("Tile", layer);
    parallax->Init(nullptr, {{tile}}, {layer}, 20);

    const auto& picture = parallax->RenderTexture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), 640);
    EXPECT_EQ(picture->Height(), 360);
    auto* own = parallax->ParallaxCamera();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->targetTexture, picture);
    // The background's camera sees this one layer and the main camera sees it no longer, so no
    // background object is drawn by both.
    EXPECT_EQ(own->cullingMask, 1u << BackgroundParallax::ParallaxLayer);
    EXPECT_EQ(main->cullingMask & (1u << BackgroundParallax::ParallaxLayer), 0u);
    // Cameras draw in order of depth, lowest first, so the picture is finished before the main
    // camera draws.
    EXPECT_LT(own->depth, main->depth);
    // The whole branch under the view changes layer, including the object above the layers and the
    // tiles made by Init. Anything left behind would be seen by the main camera and not by the
    // background's.
    EXPECT_EQ(bg->Layer(), BackgroundParallax::ParallaxLayer);
    for (const auto& t : parallax->Tiles()[0]) EXPECT_EQ(t->Layer(), BackgroundParallax::ParallaxLayer);

    main->orthographicSize = 8;
    // The zoom is copied in LateUpdate, not at the moment it changes, so it is read after this
    // call.
    parallax->LateUpdate();
    EXPECT_FLOAT_EQ(own->orthographicSize, 8.f);  // it follows the zoom

    // the picture is made once: a second background reuses it
    parallax->Clear();
    engine::Loop::Frame(0.02);
    auto* layer2 = engine::GameObject::Create("Layer2", view);
    parallax->Init(nullptr, {{engine::GameObject::Create("T", layer2)}}, {layer2}, 20);
    EXPECT_EQ(parallax->RenderTexture(), picture);
    engine::Loop::Reset();
}

}  // namespace

#include "race/track/TrackController.h"
#include "rover/race/Cockpits.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverPhysicsElement.h"

namespace {

TEST(TrackControllerTest, AStrayPlatformKeepsTheActiveCheckpointAndPickUpsStayPendingAcrossRuns) {
    engine::Loop::Reset();
    Zelv::Track::RegisterTrackComponents();
    // Both C0 and Stray are checkpoints, but the controller's list names only C0. That alone makes
    // the other a stray.
    const auto* tpl = engine::Templates::FromText("Test/track", R"({"name": "T",
        "components": [{"type": "TrackObjectsController", "fields": {"CheckpointsList": ["T/C0"], "Finish": "T/F"}}],
        "children": [{"name": "C0", "transform": {"position": [50, 2, 0]}, "components": [{"type": "CheckpointObst"}]},
                     {"name": "Stray", "components": [{"type": "CheckpointObst"}]},
                     {"name": "Coin", "components": [{"type": "CoinLootObst", "fields": {"Quantity": 2}}]},
                     {"name": "F", "components": [{"type": "FinishObst"}]}]})");
    ASSERT_NE(tpl, nullptr);
    auto* track = engine::GameObject::Create("Track")->AddComponent<TrackController>();
    // The handle's release function does nothing, as the test has no loaded resource to give back.
    track->SetTrackPrefab(Zelv::Flow::TemplateHandle(tpl, [](const engine::Template*) {}));
    track->SetTrackMode(Zelv::Physics::TrackModeValue::Level);
    auto* root = track->SpawnedTrack();
    ASSERT_NE(root, nullptr);
    // Before any checkpoint is reached the answer is the origin, and the argument of 4 adds
    // nothing to it.
    EXPECT_EQ(track->GetCheckpointRespawnPosition(4), (engine::Vector2{0, 0}));
    EXPECT_EQ(track->ActiveCheckpointMileage(), 0.f);

    root->GetTransform()->Find("Coin")->GetGameObject()->GetComponent<CoinLootObst>()->Collect();
    track->CheckpointReached(*root->GetTransform()->Find("C0")->GetGameObject()->GetComponent<CheckpointObst>());
    ASSERT_TRUE(track->HasActiveCheckpoint());
    EXPECT_EQ(track->ActiveCheckpoint()->CollectedRaceCoins, 1);  // one pick-up, whatever its quantity
    // The stray is not in the list, so reaching it must neither move the active index nor write a
    // new record over the one from C0.
    track->CheckpointReached(*root->GetTransform()->Find("Stray")->GetGameObject()->GetComponent<CheckpointObst>());
    EXPECT_EQ(track->ActiveCheckpointIndex(), 0);
    EXPECT_EQ(track->ActiveCheckpoint()->CollectedRaceCoins, 1);
    // The rover comes back ahead of the checkpoint by half the length passed in: 50 + 4 / 2 = 52,
    // at the checkpoint's own height of 2.
    EXPECT_EQ(track->GetCheckpointRespawnPosition(4), (engine::Vector2{52, 2}));
    EXPECT_EQ(track->ActiveCheckpointMileage(), 50.f);

    // A new run: the shown count starts again, the pending count waits for the hand-over.
    track->SetTrackMode(Zelv::Physics::TrackModeValue::Level);
    EXPECT_EQ(track->GetCollectedCurrency(TrackController::COINS), 0);
    EXPECT_TRUE(root->GetTransform()->Find("Coin")->GetGameObject()->ActiveSelf());  // back for the new run
    // Asking hands the amount over and empties it in one step, so the same coin cannot be paid
    // twice: first 1, then 0.
    EXPECT_EQ(track->GetPendingCurrencyAndReset(TrackController::COINS), 1);
    EXPECT_EQ(track->GetPendingCurrencyAndReset(TrackController::COINS), 0);
    engine::Loop::Reset();
}

// The record keeps whether the ice cockpit's roof was already broken, so the rebuilt rover comes
// back without it; the background goes with the scene's track.
TEST(TrackControllerTest, TheRecordKeepsTheIceRoofAndTheTeardownClearsTheBackground) {
    // Both states are tried, since a record that always said the same would pass with only one of
    // them.
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "roof broken" : "roof standing");
        engine::Loop::Reset();
        Zelv::Track::RegisterTrackComponents();
        const auto* tpl = engine::Templates::FromText("Test/track", R"({"name": "T",
            "components": [{"type": "TrackObjectsController", "fields": {"CheckpointsList": ["T/C0"]}}],
            "children": [{"name": "C0", "components": [{"type": "CheckpointObst"}]}]})");
        ASSERT_NE(tpl, nullptr);
        auto* track = engine::GameObject::Create("Track")->AddComponent<TrackController>();
        track->SetTrackPrefab(Zelv::Flow::TemplateHandle(tpl, [](const engine::Template*) {}));
        track->SetTrackMode(Zelv::Physics::TrackModeValue::Level);
        auto* hub = engine::GameObject::Create("Rover")->AddComponent<Zelv::Physics::RoverBlackBox>();
        auto* cockpit = engine::GameObject::Create("Cockpit", hub->GetGameObject());
        auto* ice = cockpit->AddComponent<Zelv::Physics::RoverPartIceCockpitSpecialPhysics>();
        hub->AttachToCockpit(cockpit->AddComponent<Zelv::Physics::RoverPhysicsElement>());
        if (broken) ice->SetDisabledState();
        // The record is taken in this call, so the rover, its cockpit and the state of the roof
        // all have to be in place before it. The controller finds the rover by itself; nothing
        // here hands it over.
        track->CheckpointReached(*track->SpawnedTrack()->GetTransform()->Find("C0")->GetGameObject()->GetComponent<CheckpointObst>());
        ASSERT_TRUE(track->HasActiveCheckpoint());
        EXPECT_EQ(track->ActiveCheckpoint()->IceCockpitRoofBroken, broken);

        auto* parallax = engine::GameObject::Create("Parallax")->AddComponent<BackgroundParallax>();
        auto* layer = engine::GameObject::Create("Layer", parallax->GetGameObject());
        parallax->Init(nullptr, {{engine::GameObject::Create("Tile", layer)}}, {layer}, 20);
        ASSERT_TRUE(parallax->IsActive());
        // The parallax object was never given to the controller, so the controller has to find it
        // when it goes. The frame after this carries out both the teardown and the removal of the
        // layers.
        engine::Destroy(track->GetGameObject());
        engine::Loop::Frame(0.02);
        EXPECT_FALSE(parallax->IsActive());
        EXPECT_EQ(parallax->GetTransform()->ChildCount(), 0);
    }
    engine::Loop::Reset();
}

}  // namespace

#include "race/track/TrackRaceWorld.h"

namespace {

// The flow's race world with the track half installed: the template handed over by the resource
// step is spawned by the scene's track controller; a new one replaces the spawned track; the
// background goes under the parallax object; other calls reach the world installed before.
TEST(TrackRaceWorldTest, TheFlowsTrackCallsReachTheTrackAndTheRestGoesOn) {
    engine::Loop::Reset();
    Zelv::Flow::ResetServices();
    // The track's world is put over the one that ResetServices leaves, so the pointer has to be
    // fetched after this call.
    InstallTrackWorld();
    auto* world = Zelv::Flow::Services().raceWorld;
    // The two templates differ only in names and ChunkLength, so a length of 10 or 20 tells which
    // one is spawned.
    const auto* first = engine::Templates::FromText("Test/first", R"({"name": "First",
        "components": [{"type": "TrackObjectsController", "fields": {"ChunkLength": 10}}]})");
    const auto* second = engine::Templates::FromText("Test/second", R"({"name": "Second",
        "components": [{"type": "TrackObjectsController", "fields": {"ChunkLength": 20}}]})");
    auto hold = [](const engine::Template* t) { return Zelv::Flow::TemplateHandle(t, [](const engine::Template*) {}); };

    world->SetTrackPrefab(hold(first));  // before the controller exists: kept for it
    world->InitTrack();
    auto* track = TrackController::Instance();
    ASSERT_NE(track, nullptr);
    ASSERT_NE(track->Objects(), nullptr);
    EXPECT_FLOAT_EQ(track->Objects()->ChunkLength, 10.f);
    EXPECT_EQ(track->CurrentTrackMode(), Zelv::Physics::TrackModeValue::Menu);

    // The track pointer stays in use after this: the new template replaces the spawned objects,
    // while the controller itself remains.
    world->SetTrackPrefab(hold(second));
    world->SetTrackMode(Zelv::Flow::TrackMode::Level);
    EXPECT_FLOAT_EQ(track->Objects()->ChunkLength, 20.f);
    EXPECT_EQ(track->CurrentTrackMode(), Zelv::Physics::TrackModeValue::Level);

    auto* parallax = world->BackgroundParallax();
    ASSERT_NE(parallax, nullptr);
    EXPECT_NE(parallax->GetComponent<BackgroundParallax>(), nullptr);
    // Asking again has to give the same object and not make a second one, or the background would
    // end up split between two.
    EXPECT_EQ(world->BackgroundParallax(), parallax);

    world->SetSnapshot(Zelv::Flow::SnapshotTypes::Pause);
    const auto& calls = Zelv::Flow::StandInServices().raceWorld.calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetSnapshot Pause"), calls.end());
    Zelv::Flow::ResetServices();
    engine::Loop::Reset();
}

}  // namespace

#include "data/catalogue/GameDataLoader.h"
#include "engine/base/Log.h"
#include "engine/physics/Physics2D.h"

namespace {

using tracktest::OnMission;

// Each location's track is raced under the location's own gravity, from the track's set-up until
// the scene's controller goes; a mission no location holds keeps the default.
TEST(TrackRaceWorldTest, ATrackPullsWithItsLocationsGravityUntilItsControllerGoes) {
    engine::log::SetConsoleEnabled(false);
    engine::Preferences::OpenInMemory();
    // The catalogues are loaded once for all cases and cleared at the end, since they tell which
    // location holds a mission and what its gravity is.
    Zelv::Data::GameDataLoader::LoadAll();
    const struct {
        const char* mission;
        float gravity;
    } cases[] = {{"l1_m1", -9.81f}, {"l2_m3", -8.6f}, {"l3_m5", -7.4f}, {"l4_m2", -9.2f}, {"l5_m4", -11.2f}, {"no_such_mission", -9.81f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mission);
        engine::Loop::Reset();
        Zelv::Flow::ResetServices();
        // Gravity is global to the physics, so it goes back to the default before every case. The
        // unknown mission would otherwise pass or fail by the value the case before it left.
        engine::Physics2D::ResetSettings();
        InstallTrackWorld();
        // The mission has to be set before InitTrack, which looks up the location and applies its
        // gravity while it sets the track up.
        Zelv::Flow::SetPlayerProgress(std::make_unique<OnMission>(c.mission));
        Zelv::Flow::Services().raceWorld->InitTrack();
        EXPECT_FLOAT_EQ(engine::Physics2D::Gravity().y, c.gravity);
        EXPECT_FLOAT_EQ(engine::Physics2D::Gravity().x, 0.f);
        // The teardown must restore the default, for example from -11.2 back to -9.81. The cases
        // that already race at -9.81 cannot show this; the other four do.
        engine::Destroy(TrackController::Instance()->GetGameObject());
        engine::Loop::Frame(0.02);
        EXPECT_FLOAT_EQ(engine::Physics2D::Gravity().y, -9.81f);
    }
    // Drops the progress object of the last case, which would otherwise outlive this test and name
    // a mission to the next one.
    Zelv::Flow::SetPlayerProgress(nullptr);
    Zelv::Flow::ResetServices();
    Zelv::Data::GameDataLoader::ResetCatalogues();
    engine::Loop::Reset();
}

}  // namespace
