// One pointer move while a part is dragged over a 40-part construction on the garage screen: the
// event system's drag, the grid's snapping and overlap test, and the backdrop's cell lighting.
#include "data/catalogue/ConfigTables.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/profile/ServiceDataCatalogue.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Template.h"
#include "engine/kernel/Transform.h"
#include "engine/services/Preferences.h"
#include "engine/tween/LoopInstall.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"
#include "rover/construction/ConstructorServices.h"
#include "rover/construction/RoverConstructor.h"
#include "screens/garage/GarageScreen.h"
#include "tests/data/profile/ServiceStart.h"
#include "tests/rover/construction/GarageGrid.h"
#include "ui/FlowBridge.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

namespace C = Zelv::Construction;
namespace eui = engine::ui;

struct World {
    std::unique_ptr<Zelv::Backend::PreferenceProfileStore> store;
    Zelv::Backend::CatalogueServiceData data;
    Zelv::Backend::SeededRandom random{3};
    Zelv::RoverConstructor* grid = nullptr;
    Zelv::Garage::RoverConstructorScreen* screen = nullptr;

    World() {
        engine::log::SetConsoleEnabled(false);
        engine::Loop::Reset();
        engine::tween::InstallInLoop();
        Zelv::RegisterConstructionComponents();
        Zelv::UI::RegisterComponents();
        Zelv::Garage::RegisterGarageComponents();
        eui::Screen::SetSizeOverride(engine::Vector2{1280, 720});
        eui::UiSystem::Install();
        engine::Preferences::OpenInMemory();
        Zelv::Data::GameDataLoader::LoadAll();
        Brantle::Excel2Json::Export::TableHelper::Build();
        service_test::StartService(store, data, random);
        grid = garage_test::OpenGrid();
        grid->ShowConstructor();
        auto* canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<eui::RectTransform>();
        canvas->AddComponent<eui::Canvas>();
        canvas->AddComponent<eui::GraphicRaycaster>();
        screen = engine::InstantiateTemplate(Zelv::Garage::GARAGE_SCREEN_ADDRESS, canvas)->GetComponent<Zelv::Garage::RoverConstructorScreen>();
        screen->Open(true);
        for (int i = 0; i < 3; ++i) engine::Loop::Frame(1.0 / 60);
        // 34 frames joined to the starter rover: two under its chassis, two full rows below them
        // and a row on the cockpit's roof; 40 parts in all.
        Drop("part_terra_frame_wood", -0.5f, -1);
        Drop("part_terra_frame_wood", 0.5f, -1);
        for (float y : {-2.f, -3.f})
            for (float x = -5.5f; x < 6; x += 1) Drop("part_terra_frame_wood", x, y);
        for (float x = -3.5f; grid->Parts().size() < 40; x += 1) Drop("part_terra_frame_wood", x, 3);
    }
    // The interface point (y up) over a world point.
    engine::Vector2 Ui(float x, float y) const {
        return Zelv::Garage::InterfacePoint(C::StandInCamera().WorldToScreenPoint({x, y}));
    }
    void Drop(const char* id, float x, float y) {
        auto* p = grid->StartDnDFromCatalogue(id);
        p->GetTransform()->SetLocalPosition({100, 100, 0});
        grid->SetPositionTemporaryElement(C::StandInCamera().WorldToScreenPoint({x, y}));
        grid->PutInZone();
        engine::Loop::Frame(1.0 / 60);
    }
};

void BM_GarageDragPointerMove(benchmark::State& state) {
    static World world;
    auto& events = eui::EventSystem::Instance();
    const double placed = static_cast<double>(world.grid->Parts().size());
    auto* wheel = world.grid->Parts()[4];
    const auto b = wheel->PolygonWorldBounds();
    const engine::Vector2 start = world.Ui(b.center.x, b.center.y);
    events.PointerDown(0, start);
    events.PointerMove(0, start + engine::Vector2{20, 20});  // past the drag threshold: the wheel is picked up
    const engine::Vector2 a = world.Ui(-3.6f, 1.2f), c = world.Ui(3.4f, 2.1f);
    bool flip = false;
    for (auto _ : state) {
        events.PointerMove(0, (flip = !flip) ? a : c);
        benchmark::DoNotOptimize(world.screen->Backdrop()->LitCount());
    }
    state.counters["parts"] = placed;
    state.counters["dragging"] = world.grid->DraggableElement() != nullptr;
    state.counters["cells"] = world.screen->Backdrop()->CellCount();
    // Back where it was, so a later run starts from the same construction.
    events.PointerMove(0, start);
    events.PointerUp(0, start);
    for (int i = 0; i < 60; ++i) engine::Loop::Frame(1.0 / 60);
}
BENCHMARK(BM_GarageDragPointerMove)->Unit(benchmark::kMicrosecond);

}  // namespace
