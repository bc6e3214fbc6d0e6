// One pointer move while dragging a part over a 40-part construction: snapping, the overlap test
// with its highlights, the background cell marks, the reachability from the cockpit and the centre
// of mass.
#include "data/catalogue/ConfigTables.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/profile/LocalService.h"
#include "data/profile/ServiceDataCatalogue.h"
#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Template.h"
#include "engine/kernel/Transform.h"
#include "engine/services/Preferences.h"
#include "engine/tween/LoopInstall.h"
#include "rover/construction/ConstructorServices.h"
#include "rover/construction/RoverConstructor.h"
#include "tests/data/profile/ServiceStart.h"
#include "tests/rover/construction/GarageGrid.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

namespace C = Zelv::Construction;

struct World {
    std::unique_ptr<Zelv::Backend::PreferenceProfileStore> store;
    Zelv::Backend::CatalogueServiceData data;
    Zelv::Backend::SeededRandom random{3};
    Zelv::RoverConstructor* grid = nullptr;

    World() {
        engine::log::SetConsoleEnabled(false);
        engine::Loop::Reset();
        engine::tween::InstallInLoop();
        Zelv::RegisterConstructionComponents();
        engine::Preferences::OpenInMemory();
        Zelv::Data::GameDataLoader::LoadAll();
        Brantle::Excel2Json::Export::TableHelper::Build();
        service_test::StartService(store, data, random);
        grid = garage_test::OpenGrid();
        grid->ShowConstructor();
        for (int i = 0; i < 3; ++i) engine::Loop::Frame(1.0 / 60);
        // 34 frames joined to the starter rover: two under its chassis, two full rows below them
        // and a row on the cockpit's roof; 40 parts in all.
        Drop("part_terra_frame_wood", -0.5f, -1);
        Drop("part_terra_frame_wood", 0.5f, -1);
        for (float y : {-2.f, -3.f})
            for (float x = -5.5f; x < 6; x += 1) Drop("part_terra_frame_wood", x, y);
        for (float x = -3.5f; grid->Parts().size() < 40; x += 1) Drop("part_terra_frame_wood", x, 3);
    }
    engine::Vector2 Screen(float x, float y) const { return C::StandInCamera().WorldToScreenPoint({x, y}); }
    void Drop(const char* id, float x, float y) {
        auto* p = grid->StartDnDFromCatalogue(id);
        p->GetTransform()->SetLocalPosition({100, 100, 0});
        grid->SetPositionTemporaryElement(Screen(x, y));
        grid->PutInZone();
        engine::Loop::Frame(1.0 / 60);
    }
};

void BM_PointerMoveWhileDragging(benchmark::State& state) {
    static World world;
    auto* grid = world.grid;
    int connected = 0;
    for (auto* p : grid->Parts()) connected += !p->Disconnected();
    auto* dragged = grid->StartDnD(grid->Parts()[4]);  // a wheel
    const engine::Vector2 a = world.Screen(-3.6f, 1.2f), b = world.Screen(3.4f, 2.1f);
    bool flip = false;
    for (auto _ : state) {
        grid->SetPositionTemporaryElement((flip = !flip) ? a : b);
        benchmark::DoNotOptimize(grid->CenterOfMass().Value());
    }
    state.counters["parts"] = static_cast<double>(grid->Parts().size());
    state.counters["joined"] = connected;
    grid->PutOutToStartPosition();
    benchmark::DoNotOptimize(dragged);
}
BENCHMARK(BM_PointerMoveWhileDragging)->Unit(benchmark::kMicrosecond);

}  // namespace
