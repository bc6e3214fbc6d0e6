// A whole race headless: the starter rover is built at the start of a shipped track and driven with
// the gas held to the finish, every part sampled for the replay. "race_s" is the race time of one
// run; "x_real_time" how many times faster than real time the run is computed.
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
#include "rover/race/physics/PhysicsBindings.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace Zelv::Physics;
using Record = RoverBuilder::Record;

std::vector<Record> Starter() {
    struct P { const char* id; const char* name; float x, y; };
    const P parts[] = {{"part_terra_frame_wood", "part_terra_frame_wood_0", -0.5f, 0},
                       {"part_terra_frame_wood", "part_terra_frame_wood_1", 0.5f, 0},
                       {"part_terra_cockpit_starter", "part_terra_cockpit_starter_0", 0.5f, 1},
                       {"part_terra_battery_small", "part_terra_battery_small_0", -0.5f, 1},
                       {"part_terra_wheel_basic", "part_terra_wheel_basic_0", -1.5f, -0.5f},
                       {"part_terra_wheel_basic", "part_terra_wheel_basic_1", 1.5f, -0.5f}};
    std::vector<Record> out;
    for (const P& p : parts) {
        Record r;
        r.ElementID = p.id;
        r.ElementName = p.name;
        r.Position = {p.x, p.y, 0};
        out.push_back(r);
    }
    auto link = [&](int a, int b, float wx, float wy) {
        out[a]._nearElementsNames.push_back(out[b].ElementName);
        out[a]._nearElementsJointPoints.push_back({wx - out[a].Position.x, wy - out[a].Position.y, 0});
        out[b]._nearElementsNames.push_back(out[a].ElementName);
        out[b]._nearElementsJointPoints.push_back({wx - out[b].Position.x, wy - out[b].Position.y, 0});
    };
    link(0, 1, 0, 0);
    link(1, 2, 0.5f, 0.5f);
    link(0, 3, -0.5f, 0.5f);
    link(3, 2, 0, 1);
    link(4, 0, -1, -0.25f);
    link(5, 1, 1, -0.25f);
    return out;
}

// One race of the mission's track; the race seconds it took to reach the finish.
double Race(const char* track) {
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
    auto* root = engine::InstantiateTemplate(std::string("Assets/GameData/AAResources/Tracks/") + track + ".prefab");
    auto* controller = root->GetComponent<Zelv::Track::TrackObjectsController>();
    auto* replay = engine::GameObject::Create("ReplayController")->AddComponent<Zelv::ReplaySystem::ReplayController>();
    RaceStandIns().states.state = GameModeState::IN_GAME_SCENE;
    InputController::Instance();
    auto* go = engine::GameObject::Create("RoverBuilder");
    auto* builder = go->AddComponent<RoverBuilder>();
    auto* container = engine::GameObject::Create("RoverContainer", go);
    builder->_roverPhysicModelContainer = container;
    builder->BuildRealRover(Starter());
    container->GetTransform()->SetPosition({0, 0.52f, 0});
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
    }
    replay->Recorder()->StopRecording();
    return t;
}

void BM_WholeRace(benchmark::State& state) {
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
    double raced = 0, wall = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        raced = Race("track_l1_m5");
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["race_s"] = raced;
    state.counters["x_real_time"] = raced * double(state.iterations()) / wall;
}
BENCHMARK(BM_WholeRace)->Unit(benchmark::kMillisecond);

}  // namespace
