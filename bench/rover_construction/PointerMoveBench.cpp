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
#include "bench/rover_construction/FortyPartGrid.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

namespace C = Zelv::Construction;

// Times a held part jumping between two points of a filled grid and reads the centre of mass after
// each move. World sets the scene in a fixed order: components are registered before Open, a few
// frames run, then the grid is filled. The benchmark picks the part up before the loop and puts it
// back after it.
struct World : bench_support::GridWorld {
    World() {
        ResetLoop();
        Open();
        for (int i = 0; i < 3; ++i) engine::Loop::Frame(1.0 / 60);
        bench_support::FillToFortyParts(grid);
    }
    engine::Vector2 Screen(float x, float y) const { return C::StandInCamera().WorldToScreenPoint({x, y}); }
};

void BM_PointerMoveWhileDragging(benchmark::State& state) {
    // Static, because the library may call this function again while it settles the iteration
    // count, and the filling is then not repeated.
    static World world;
    auto* grid = world.grid;
    int connected = 0;
    for (auto* p : grid->Parts()) connected += !p->Disconnected();
    auto* dragged = grid->StartDnD(grid->Parts()[4]);  // a wheel
    const engine::Vector2 a = world.Screen(-3.6f, 1.2f), b = world.Screen(3.4f, 2.1f);
    bool flip = false;
    for (auto _ : state) {
        // The flag turns true before its first use, so the targets run a, b, a, b: seven units
        // apart in x, never the same place twice running.
        grid->SetPositionTemporaryElement((flip = !flip) ? a : b);
        benchmark::DoNotOptimize(grid->CenterOfMass().Value());
    }
    state.counters["parts"] = static_cast<double>(grid->Parts().size());
    state.counters["joined"] = connected;
    // Ends the drag, as the next call starts another on the same grid.
    grid->PutOutToStartPosition();
    benchmark::DoNotOptimize(dragged);
}
BENCHMARK(BM_PointerMoveWhileDragging)->Unit(benchmark::kMicrosecond);

}  // namespace
