// Races headless on a shipped track with the starter rover.
// BM_WholeRace: the rover is built at the start and driven with the gas held to the finish, every
//   part sampled for the replay. "race_s" is the race time of one run; "x_real_time" how many
//   times faster than real time the run is computed; "sub_steps_per_step" how many Box2D steps a
//   physics step took on average (fast wheels cut steps into sub-steps).
// BM_WholeRaceWithHazards: the same race with a water pool, an acid pool, a falling-stones zone and
//   a geyser every 40 units along the track (zones and pools only: nothing blocks the way).
// BM_HardLanding: the rover dropped from a height onto the track, gas held, until it lies broken;
//   "worst_frame_ms" is the slowest frame of the drops, "contacts" the most Box2D contacts (shape
//   pairs with overlapping bounds) of any frame, "broken" the parts lost over all drops.
#include "data/catalogue/GameDataLoader.h"
#include "data/catalogue/RoverPartsManager.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Template.h"
#include "engine/kernel/Transform.h"
#include "engine/physics/Physics2D.h"
#include "engine/services/Preferences.h"
#include "race/replay/ReplaySystem.h"
#include "race/track/TrackObjects.h"
#include "rover/race/InputController.h"
#include "rover/race/RaceServices.h"
#include "rover/race/Register.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverBuilder.h"
#include "rover/race/RoverPhysicsElement.h"
#include "rover/race/StarterRover.h"
#include "rover/race/physics/PhysicsBindings.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

using namespace Zelv::Physics;

void LoadOnce() {
    static bool loaded = [] {
        engine::log::SetConsoleEnabled(false);
        engine::Preferences::OpenInMemory();
        Zelv::Data::GameDataLoader::LoadAll();
        SetPartPropertySource([](std::string_view id, Zelv::Data::RoverPartProperties p) {
            return Zelv::Data::RoverPartsManager::Instance().GetPropertyValue(id, p, 0);
        });
        Zelv::ReplaySystem::ReplayHooks().gameRunning = [] { return RaceStandIns().states.state == GameModeState::GAME_RUNING; };
        return true;
    }();
    (void)loaded;
}

// A fresh world with the mission's track; the track's object controller.
Zelv::Track::TrackObjectsController* LoadTrack(const char* track) {
    engine::Loop::Reset();
    ResetRaceServices();
    InputController::OnInputPressed.Clear();
    engine::Physics2D::ResetSettings();
    engine::Physics2D::LoadLayerSettingsFromContent();
    engine::Physics2D::InstallInLoop();
    RegisterRaceComponents();
    Zelv::Track::RegisterTrackComponents();
    Zelv::ReplaySystem::RegisterReplayComponents();
    InstallPhysicsBindings();
    auto* root = engine::InstantiateTemplate(fmt::format("Assets/GameData/AAResources/Tracks/{}.prefab", track));
    RaceStandIns().states.state = GameModeState::IN_GAME_SCENE;
    InputController::Instance();
    return root->GetComponent<Zelv::Track::TrackObjectsController>();
}

// One race of the mission's track; the race seconds it took to reach the finish. `subSteps` adds
// the Box2D steps the race's physics steps were cut into.
double Race(const char* track, long* subSteps = nullptr, int* hazards = nullptr);

// The hazard strip of BM_WholeRaceWithHazards, on the ground of the loaded track.
int PlaceHazards(float finish) {
    std::string children;
    int i = 0;
    for (float x = 40; x < finish - 20; x += 40, ++i) {
        const auto hit = engine::Physics2D::Raycast({x, 200}, {0, -1});
        if (!hit.collider) continue;
        const std::string name = "H" + std::to_string(i), path = "Hazards/" + name;
        const float y = hit.point.y;
        char pos[64];
        std::snprintf(pos, sizeof pos, "[%.2f, %.2f, 0]", x, y - 1);
        std::string obj;
        switch (i % 4) {
            case 0:
            case 1:
                obj = R"({"name": ")" + name + R"(", "layer": 4, "transform": {"position": )" + pos + R"(}, "components": [
                    {"type": "BoxCollider2D", "fields": {"isTrigger": true, "usedByEffector": true}},
                    {"type": "BuoyancyEffector2D", "fields": {"density": 1.5}}, {"type": "MeshRenderer"},
                    {"type": "FluidObject", "fields": {"_collider": ")" + path + R"(:BoxCollider2D", "_mr": ")" + path +
                      R"(:MeshRenderer", "_buoyancyEffector": ")" + path + R"(:BuoyancyEffector2D", "_width": 8, "_height": 1.2, )" +
                      (i % 4 == 0 ? R"("_enableGoUnder": true, "_goUnderMax": 1)" : R"("_enableDamage": true, "_isAcid": true)") + "}}]}";
                break;
            case 2:
                std::snprintf(pos, sizeof pos, "[%.2f, %.2f, 0]", x, y + 6);
                obj = R"({"name": ")" + name + R"(", "transform": {"position": )" + pos + R"(}, "components": [
                    {"type": "BoxCollider2D", "fields": {"size": [6, 6], "offset": [0, -3], "isTrigger": true}},
                    {"type": "FallingStonesObst", "fields": {"_fallingPartRB": ")" + path + R"(/Stone:Rigidbody2D",
                      "_fallingCollider": ")" + path + R"(/Stone:BoxCollider2D", "_fallingPartSR": ")" + path + R"(/Stone:SpriteRenderer"}}],
                    "children": [{"name": "Stone", "components": [{"type": "Rigidbody2D", "fields": {"bodyType": "Static", "mass": 0.05}},
                      {"type": "BoxCollider2D", "enabled": false, "fields": {"size": [0.3, 0.3]}}, {"type": "SpriteRenderer"}]}]})";
                break;
            default:
                std::snprintf(pos, sizeof pos, "[%.2f, %.2f, 0]", x, y);
                obj = R"({"name": ")" + name + R"(", "transform": {"position": )" + pos + R"(}, "components": [
                    {"type": "GeyserObst", "fields": {"_collider": ")" + path + R"(/Jet:BoxCollider2D", "_effector": ")" + path +
                      R"(/Jet:AreaEffector2D", "_trigger": ")" + path + R"(/Jet:BoxCollider2D", "_overshootPower": 3}}],
                    "children": [{"name": "Jet", "transform": {"position": [0, 2, 0]}, "components": [
                      {"type": "BoxCollider2D", "fields": {"size": [1.5, 4], "isTrigger": true}},
                      {"type": "AreaEffector2D", "fields": {"forceAngle": 90, "forceMagnitude": 2}}]}]})";
        }
        children += (children.empty() ? "" : ",") + obj;
    }
    const auto* tpl = engine::Templates::FromText("Bench/hazards", R"({"name": "Hazards", "children": [)" + children + "]}");
    if (tpl) engine::Instantiate(tpl);
    return tpl ? i : 0;
}

double Race(const char* track, long* subSteps, int* hazards) {
    auto* controller = LoadTrack(track);
    if (hazards) {
        engine::Loop::Frame(0.02);  // the track's colliders in the world, for the ground probes
        *hazards = PlaceHazards(controller->Finish->GetTransform()->Position().x);
    }
    auto* replay = engine::GameObject::Create("ReplayController")->AddComponent<Zelv::ReplaySystem::ReplayController>();
    RoverBuilder* builder = BuildRoverAt(StarterRoverRecords(), {0, 1.02f, 0});
    for (int i = 0; i < 25; ++i) engine::Loop::Frame(0.02);
    RaceStandIns().states.state = GameModeState::GAME_RUNING;
    std::vector<Zelv::ReplaySystem::RoverShadowBaseItem*> items;
    for (auto* e : builder->GetPhysicsElements()) items.push_back(e->GetGameObject()->AddComponent<Zelv::ReplaySystem::RoverShadowBaseItem>());
    replay->StartNewRecord(items);
    RaceStandIns().pedals.gas = true;
    const float finish = controller->Finish->GetTransform()->Position().x;
    double t = 0;
    while (t < 300 && builder->Cockpit()->GetTransform()->Position().x < finish) {
        engine::Loop::Frame(0.02);
        t += 0.02;
        if (subSteps) *subSteps += engine::Physics2D::LastSubSteps();
    }
    replay->Recorder()->StopRecording();
    return t;
}

void BM_WholeRace(benchmark::State& state) {
    LoadOnce();
    double raced = 0, wall = 0;
    long subSteps = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        subSteps = 0;
        raced = Race("track_l1_m5", &subSteps);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["race_s"] = raced;
    state.counters["sub_steps_per_step"] = double(subSteps) / (raced / 0.02);
    state.counters["x_real_time"] = raced * double(state.iterations()) / wall;
}
BENCHMARK(BM_WholeRace)->Unit(benchmark::kMillisecond);

void BM_WholeRaceWithHazards(benchmark::State& state) {
    LoadOnce();
    double raced = 0, wall = 0;
    int hazards = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        raced = Race("track_l1_m5", nullptr, &hazards);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["race_s"] = raced;
    state.counters["x_real_time"] = raced * double(state.iterations()) / wall;
    state.counters["hazards"] = hazards;
}
BENCHMARK(BM_WholeRaceWithHazards)->Unit(benchmark::kMillisecond);

void BM_HardLanding(benchmark::State& state) {
    LoadOnce();
    double worst = 0;
    int contacts = 0, broken = 0;
    for (auto _ : state) {
        broken = 0;
        for (float height : {10.f, 30.f, 60.f, 120.f})
            for (float x : {20.f, 60.f, 150.f}) {
                LoadTrack("track_l1_m5");
                RoverBuilder* builder = BuildRoverAt(StarterRoverRecords(), {x, height, 0});
                for (int i = 0; i < 3; ++i) engine::Loop::Frame(0.02);
                RaceStandIns().states.state = GameModeState::GAME_RUNING;
                RaceStandIns().pedals.gas = true;
                for (int i = 0; i < 300; ++i) {
                    const auto start = std::chrono::steady_clock::now();
                    engine::Loop::Frame(0.02);
                    worst = std::max(worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
                    contacts = std::max(contacts, engine::Physics2D::NativeContactCount());
                }
                for (auto* e : builder->GetPhysicsElements()) broken += e->ElementState != RoverPhysicsElement::ElementStates::Enabled;
            }
    }
    state.counters["worst_frame_ms"] = worst * 1000;
    state.counters["contacts"] = contacts;
    state.counters["broken"] = broken;
}
BENCHMARK(BM_HardLanding)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
