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
#include "bench/rover_construction/FortyPartGrid.h"
#include "ui/FlowBridge.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

namespace C = Zelv::Construction;
namespace eui = engine::ui;

struct World : bench_support::GridWorld {
    Zelv::Garage::RoverConstructorScreen* screen = nullptr;

    World() {
        ResetLoop();
        Zelv::UI::RegisterComponents();
        Zelv::Garage::RegisterGarageComponents();
        eui::Screen::SetSizeOverride(engine::Vector2{1280, 720});
        eui::UiSystem::Install();
        Open();
        auto* canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<eui::RectTransform>();
        canvas->AddComponent<eui::Canvas>();
        canvas->AddComponent<eui::GraphicRaycaster>();
        screen = engine::InstantiateTemplate(Zelv::Garage::GARAGE_SCREEN_ADDRESS, canvas)->GetComponent<Zelv::Garage::RoverConstructorScreen>();
        screen->Open(true);
        for (int i = 0; i < 3; ++i) engine::Loop::Frame(1.0 / 60);
        bench_support::FillToFortyParts(grid);
    }
    // The interface point (y up) over a world point.
    engine::Vector2 Ui(float x, float y) const {
        return Zelv::Garage::InterfacePoint(C::StandInCamera().WorldToScreenPoint({x, y}));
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
        benchmark::DoNotOptimize(world.screen->BackgroundWindow()->LitCount());
    }
    state.counters["parts"] = placed;
    state.counters["dragging"] = world.grid->DraggableElement() != nullptr;
    state.counters["cells"] = world.screen->BackgroundWindow()->CellCount();
    // Back where it was, so a later run starts from the same construction.
    events.PointerMove(0, start);
    events.PointerUp(0, start);
    for (int i = 0; i < 60; ++i) engine::Loop::Frame(1.0 / 60);
}
BENCHMARK(BM_GarageDragPointerMove)->Unit(benchmark::kMicrosecond);

}  // namespace
