#pragma once
// The 40-part construction the garage benchmarks drag over: the starter rover on the grid with 34
// wooden frames joined to it, each dropped from the catalogue as the player would.
#include "data/catalogue/ConfigTables.h"
#include "data/catalogue/GameDataLoader.h"
#include "engine/base/Log.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Transform.h"
#include "engine/services/Preferences.h"
#include "engine/tween/LoopInstall.h"
#include "rover/construction/ConstructorServices.h"
#include "rover/construction/RoverConstructor.h"
#include "tests/data/profile/ServiceStart.h"
#include "tests/rover/construction/GarageGrid.h"

#include <memory>

namespace bench_support {

// Drags a part from the catalogue onto the grid at a world point and drops it; one frame follows.
inline void DropOnGrid(Zelv::RoverConstructor* grid, const char* id, float x, float y) {
    auto* p = grid->StartDnDFromCatalogue(id);
    p->GetTransform()->SetLocalPosition({100, 100, 0});
    grid->SetPositionTemporaryElement(Zelv::Construction::StandInCamera().WorldToScreenPoint({x, y}));
    grid->PutInZone();
    engine::Loop::Frame(1.0 / 60);
}

// Two frames under the starter's chassis, two full rows below them and a row on the cockpit's
// roof: 40 parts in all.
inline void FillToFortyParts(Zelv::RoverConstructor* grid) {
    DropOnGrid(grid, "part_terra_frame_wood", -0.5f, -1);
    DropOnGrid(grid, "part_terra_frame_wood", 0.5f, -1);
    for (float y : {-2.f, -3.f})
        for (float x = -5.5f; x < 6; x += 1) DropOnGrid(grid, "part_terra_frame_wood", x, y);
    for (float x = -3.5f; grid->Parts().size() < 40; x += 1) DropOnGrid(grid, "part_terra_frame_wood", x, 3);
}

// The garage world of a benchmark: the catalogue and a fresh profile service over in-memory
// preferences, and the grid with the starter rover. Register further components before Open; after
// it, lay out what the benchmark adds, run a few frames, then FillToFortyParts.
struct GridWorld {
    std::unique_ptr<Zelv::Backend::PreferenceProfileStore> store;
    Zelv::Backend::CatalogueServiceData data;
    Zelv::Backend::SeededRandom random{3};
    Zelv::RoverConstructor* grid = nullptr;

    // The loop reset with tweens, the construction components registered.
    static void ResetLoop() {
        engine::log::SetConsoleEnabled(false);
        engine::Loop::Reset();
        engine::tween::InstallInLoop();
        Zelv::RegisterConstructionComponents();
    }
    void Open() {
        engine::Preferences::OpenInMemory();
        Zelv::Data::GameDataLoader::LoadAll();
        Brantle::Excel2Json::Export::TableHelper::Build();
        service_test::StartService(store, data, random);
        grid = garage_test::OpenGrid();
        grid->ShowConstructor();
    }
};

}  // namespace bench_support
