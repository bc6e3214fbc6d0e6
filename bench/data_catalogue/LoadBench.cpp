// Start-up cost of the game data: the five item lists, the game config and the config tables, read
// from the content folder and applied. Target: the whole load under 20 ms.
#include "data/catalogue/ConfigTables.h"
#include "data/catalogue/CoreData.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/catalogue/RoverPartsManager.h"
#include "engine/base/Log.h"
#include "engine/content/TextResources.h"

#include <benchmark/benchmark.h>

using namespace Zelv::Data;

namespace {

void BM_LoadAllGameData(benchmark::State& state) {
    engine::log::SetConsoleEnabled(false);
    for (auto _ : state) {
        GameDataLoader::LoadAll();
        auto text = engine::content::LoadTextResource("TableTool/allInOne");
        auto tables = Brantle::Excel2Json::Export::AllTables::Build(*text);
        benchmark::DoNotOptimize(tables.get());
    }
}
BENCHMARK(BM_LoadAllGameData)->Unit(benchmark::kMillisecond);

void BM_ItemLists(benchmark::State& state) {
    engine::log::SetConsoleEnabled(false);
    for (auto _ : state) {
        GameDataLoader::ResetCatalogues();
        GameDataLoader::LoadItemLists();
    }
}
BENCHMARK(BM_ItemLists)->Unit(benchmark::kMillisecond);

void BM_GameConfigParseAndApply(benchmark::State& state) {
    engine::log::SetConsoleEnabled(false);
    GameDataLoader::ResetCatalogues();
    GameDataLoader::LoadItemLists();
    for (auto _ : state) GameDataLoader::ApplyGameConfig(GameDataLoader::LoadGameConfig());
}
BENCHMARK(BM_GameConfigParseAndApply)->Unit(benchmark::kMillisecond);

void BM_Tables(benchmark::State& state) {
    for (auto _ : state) {
        auto text = engine::content::LoadTextResource("TableTool/allInOne");
        benchmark::DoNotOptimize(Brantle::Excel2Json::Export::AllTables::Build(*text).get());
    }
}
BENCHMARK(BM_Tables)->Unit(benchmark::kMillisecond);

// What every part behaviour reads when a race rover is set up.
void BM_CurrentPropertyValue(benchmark::State& state) {
    engine::log::SetConsoleEnabled(false);
    GameDataLoader::LoadAll();
    MemoryPlayerState player;
    player.Parts["part_terra_wheel_basic"] = {5, 2, false};
    CoreData::SetBasicUserProgress(&player);
    auto& parts = RoverPartsManager::Instance();
    for (auto _ : state)
        benchmark::DoNotOptimize(parts.GetCurrentPropertyValue("part_terra_wheel_basic", RoverPartProperties::Power));
    CoreData::SetBasicUserProgress(nullptr);
}
BENCHMARK(BM_CurrentPropertyValue);

}  // namespace
