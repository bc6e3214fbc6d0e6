// The whole first load, headless: from Boot (first scene) to IN_MAIN_MENU, with the content of the
// tree, consent already given, no time server (device clock). Frames are 1/60 s of game time and
// run back to back; the figure is the processor time of the start-up, not the game time it spans.
#include "core/flow/Boot.h"
#include "core/flow/FlowServices.h"
#include "core/flow/GameManager.h"
#include "core/flow/GameModeManager.h"
#include "core/flow/NTP.h"
#include "core/toolkit/EventCenter.h"
#include "core/toolkit/TextPresets.h"
#include "data/catalogue/ConfigTables.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/profile/LocalService.h"
#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "engine/base/MainThreadQueue.h"
#include "engine/base/Paths.h"
#include "engine/content/Assets.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Template.h"
#include "engine/services/Preferences.h"
#include "engine/services/Settings.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

namespace {

using Zelv::GameModes::GameModeState;


GameModeState State() {
    for (auto* m : engine::FindObjectsOfType<Zelv::GameModes::GameModeManager>()) return m->State();
    return GameModeState::NONE;
}

bool InMenu() {
    auto s = State();
    return s == GameModeState::IN_MAIN_MENU || s == GameModeState::TO_GAME_SCENE_ON_FIRST_MISSION;
}

void FirstLoad(benchmark::State& state, bool fileStore) {
    engine::log::SetConsoleEnabled(false);
    const auto dir = std::filesystem::temp_directory_path() / ("core-flow-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    engine::paths::SetDataDir(dir);
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Zelv::Flow::ResetWorld();
        std::filesystem::remove(dir / "prefs.db");
        if (fileStore)
            engine::Preferences::Open(dir / "prefs.db");
        else
            engine::Preferences::OpenInMemory();
        engine::Preferences::SetInt("GDPRAccepted", 1);
        engine::Preferences::Save();
        state.ResumeTiming();

        Zelv::Flow::Boot();
        int n = 0;
        while (!InMenu() && n < 10000) {
            engine::Loop::Frame(1.0 / 60);
            ++n;
        }
        if (!InMenu()) state.SkipWithError("the first load did not reach the main menu");
        frames += n;
        // Outside the figure: let the menu queue's fades end, so that no flow is left running.
        state.PauseTiming();
        for (int i = 0; i < 120; ++i) engine::Loop::Frame(1.0 / 60);
        state.ResumeTiming();
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    Zelv::Flow::ResetWorld();
    engine::Preferences::Close();
    std::filesystem::remove_all(dir);
}

void BM_FirstLoadToMainMenu_FileStore(benchmark::State& state) { FirstLoad(state, true); }
void BM_FirstLoadToMainMenu_MemoryStore(benchmark::State& state) { FirstLoad(state, false); }

}  // namespace

BENCHMARK(BM_FirstLoadToMainMenu_FileStore)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FirstLoadToMainMenu_MemoryStore)->Unit(benchmark::kMillisecond)->MinTime(2.0);
