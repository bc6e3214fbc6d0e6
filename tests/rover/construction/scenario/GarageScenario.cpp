// The garage scenario and the garage pictures, headless.
//
//   rover_garage_scenario save  --data-dir DIR   the starter rover from the default profile on the
//                                               grid; the battery moved; saved; what was saved
//                                               written to DIR/expected.json
//   rover_garage_scenario check --data-dir DIR   a new process: the saved game loaded onto the grid
//                                               and compared with DIR/expected.json (exit 1 on a difference)
//   rover_garage_scenario shot starter|all OUT.png   the starter rover, or one of every part, drawn
//                                               on the grid by the software renderer
#include "data/catalogue/ConfigTables.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/profile/LocalService.h"
#include "data/profile/ServiceDataCatalogue.h"
#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Template.h"
#include "engine/kernel/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/services/Preferences.h"
#include "engine/tween/LoopInstall.h"
#include "engine/window/Display.h"
#include "rover/construction/ConstructorServices.h"
#include "rover/construction/GridMath.h"
#include "rover/construction/RoverConstructor.h"
#include "tests/data/profile/ServiceStart.h"
#include "tests/rover/construction/GarageGrid.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using Zelv::RoverConstructor;
using Zelv::Data::DataItem::RoverModelElement;
namespace C = Zelv::Construction;

namespace {

// Brings up what the garage needs in one object: the loop, tweens, preferences, game tables,
// profile service and grid. The store, data and random source are members because StartService
// works on them and they have to last as long as the game does.
struct Game {
    std::unique_ptr<Zelv::Backend::PreferenceProfileStore> store;
    Zelv::Backend::CatalogueServiceData data;
    // The seed is fixed, so runs draw the same sequence.
    Zelv::Backend::SeededRandom random{11};
    RoverConstructor* grid = nullptr;

    explicit Game(const fs::path& dir) {
        fs::create_directories(dir);
        engine::Loop::Reset();
        engine::tween::InstallInLoop();
        Zelv::RegisterConstructionComponents();
        // The preferences live in the given directory, which is how a save in one process reaches
        // the check in another. They must be open before the service starts on them.
        engine::Preferences::Open(dir / "prefs.db");
        Zelv::Data::GameDataLoader::LoadAll();
        Brantle::Excel2Json::Export::TableHelper::Build();
        service_test::StartService(store, data, random);
        // The grid comes last, after the components are registered and the tables and the service
        // are ready.
        grid = garage_test::OpenGrid();
    }
    // The loop is reset first, while the service and the preferences still exist, and the
    // preferences are closed last. The members are destroyed after this body, so the service is
    // detached before its store and data go.
    ~Game() {
        engine::Loop::Reset();
        Zelv::Data::UserProgress::Install(nullptr);
        Zelv::Backend::LocalService::Reset();
        engine::Preferences::Close(true);
    }
    // Time advances by a fixed 1/60 s per frame whatever the real clock says, so 30 frames are
    // half a second of game time.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Loop::Frame(1.0 / 60);
    }
    // Dragging works in screen positions, so a place on the grid is taken through the grid's
    // transform to world space and then through the camera.
    engine::Vector2 Screen(float x, float y) const {
        const engine::Vector3 w = grid->GetTransform()->TransformPoint({x, y, 0});
        return C::StandInCamera().WorldToScreenPoint({w.x, w.y});
    }
    // Gives the first part with this name, or null when there is none.
    RoverModelElement* Find(const std::string& name) const {
        for (RoverModelElement* p : grid->Parts())
            if (p->Name() == name) return p;
        return nullptr;
    }
    // What the grid holds, as the saved records would read.
    nlohmann::ordered_json Holding() const {
        // Saved() must build its records with the same keys in the same order, because
        // ordered_json compares objects in order. The order of the parts counts too.
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (RoverModelElement* p : grid->Parts()) {
            // Going through the record conversion, instead of reading the transform, makes the
            // values comparable with those in the profile.
            const auto r = Zelv::Data::DataItem::RoverDataModelElement::FromModelElement(*p).ToSubclassRME();
            out.push_back({{"ID", *r.ID}, {"name", *r.name}, {"position", {{"x", r.position->x}, {"y", r.position->y}}}, {"rotation", r.rotation}});
        }
        return out;
    }
};

// The profile's side of the comparison. A missing ID or name becomes an empty string and a missing
// position becomes 0, 0, so an incomplete record can still be written out and compared.
nlohmann::ordered_json Saved() {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& r : Zelv::Data::UserProgress::Instance()->ActiveRoverConstruction())
        out.push_back({{"ID", r.ID.value_or("")}, {"name", r.name.value_or("")},
                       {"position", {{"x", r.position ? r.position->x : 0}, {"y", r.position ? r.position->y : 0}}}, {"rotation", r.rotation}});
    return out;
}

// Moves the battery through the same calls a drag makes, then compares the grid's contents with
// the profile after saving. expected.json is written only when the two agree.
int Save(const fs::path& dir) {
    Game game(dir);
    game.grid->ShowConstructor();
    Game::Frames(3);
    RoverModelElement* battery = game.Find("part_terra_battery_small_0");
    // The comma operator prints the message and then returns 1; the other error exits here work
    // the same way.
    if (!battery) return std::cerr << "no battery on the starter rover\n", 1;
    game.grid->StartDnD(battery);
    // The order matters: StartDnD picks the part up, this moves what is being dragged, and
    // PutInZone drops it there.
    game.grid->SetPositionTemporaryElement(game.Screen(1.6f, 2.1f));
    game.grid->PutInZone();
    Game::Frames(30);
    // Taken before ExitWithSave, while the parts are still on the open grid.
    const auto holding = game.Holding();
    game.grid->ExitWithSave();
    Game::Frames(1);
    const auto saved = Saved();
    if (saved != holding) return std::cerr << "saved " << saved.dump() << "\nbut the grid held " << holding.dump() << "\n", 1;
    std::ofstream(dir / "expected.json") << saved.dump(1) << "\n";
    std::cout << "saved " << saved.size() << " parts; battery at " << saved[3]["position"].dump() << "\n";
    return 0;
}

// Compares twice, first the loaded profile and then the grid built from it, so the message tells
// whether loading or building went wrong.
int Check(const fs::path& dir) {
    std::ifstream in(dir / "expected.json");
    if (!in) return std::cerr << "no expected.json\n", 1;
    const auto expected = nlohmann::ordered_json::parse(in);
    Game game(dir);
    if (Saved() != expected) return std::cerr << "the profile holds " << Saved().dump() << "\n", 1;
    game.grid->ShowConstructor();
    Game::Frames(3);
    const auto holding = game.Holding();
    if (holding != expected) return std::cerr << "the grid holds " << holding.dump() << "\nexpected " << expected.dump() << "\n", 1;
    // The battery is exempt because Save() moved it by hand and it may stand apart; the other
    // parts have to be connected still.
    for (RoverModelElement* p : game.grid->Parts())
        if (p->Name() != "part_terra_battery_small_0" && p->Disconnected())
            return std::cerr << p->Name() << " is cut off after the reload\n", 1;
    std::cout << "the reloaded grid matches the saved construction (" << holding.size() << " parts)\n";
    return 0;
}

// ---- pictures

struct Picture {
    // Pixels per grid unit. Px puts center in the middle of a 1280 by 720 picture and turns y
    // over, as pixels count downwards: with ppu 50 and center 0, 0 the point (1, 2) lands on (690,
    // 260).
    float ppu;
    engine::Vector2 center;
    SDL_FPoint Px(float x, float y) const { return {640 + (x - center.x) * ppu, 360 - (y - center.y) * ppu}; }
};

// Paints the sky, a dark panel 8 pixels wider than the grid on each side, and the cells, brighter
// where a part covers them.
void DrawBackground(engine::Renderer& r, const Picture& pic, const C::Bounds& grid, const C::StandInScreen& marks) {
    r.FillGradient({0, 0, 1280, 720}, engine::Color::Hex(0x5DA9E9), engine::Color::Hex(0xCDEBFF));
    const auto lo = grid.Min(), hi = grid.Max();
    // The top left corner pairs the lowest x with the highest y, because y is turned over.
    SDL_FPoint a = pic.Px(lo.x, hi.y), b = pic.Px(hi.x, lo.y);
    r.FillRect({a.x - 8, a.y - 8, b.x - a.x + 16, b.y - a.y + 16}, engine::Color(38, 50, 56, 150));
    // The 0.01 keeps rounding in the bounds from adding a column: from -13 to 13 there are 26, as
    // 13 is not below 12.99.
    for (float x = lo.x; x < hi.x - 0.01f; x += 1)
        for (float y = lo.y; y < hi.y - 0.01f; y += 1) {
            const engine::Vector2 centre{x + 0.5f, y + 0.5f};
            bool filled = false;
            // A cell counts as filled when its centre lies in a marked polygon, or within 0.6 of a
            // connection point.
            for (const auto& poly : marks.lastPolygons) filled = filled || C::PolygonContains(poly, centre);
            for (const auto& c : marks.lastConnections) filled = filled || engine::Vector2::Distance(c, centre) <= 0.6f;
            // A cell's top edge is y + 1. The inset of 1.5 pixels leaves a gap of 3 between
            // neighbours.
            SDL_FPoint p = pic.Px(x, y + 1);
            r.FillRect({p.x + 1.5f, p.y + 1.5f, pic.ppu - 3, pic.ppu - 3}, engine::Color(255, 255, 255, filled ? 64 : 26));
        }
}

int Shot(const std::string& what, const fs::path& out) {
    // The process id keeps simultaneous runs apart, and the folder is emptied first in case an
    // earlier process with the same id left one.
    const fs::path dir = fs::temp_directory_path() / ("garage-shot-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    engine::DisplayOptions options;
    options.backend = engine::DisplayBackend::Surface;
    std::string error;
    auto display = engine::Display::Open(options, &error);
    if (!display) return std::cerr << "no display: " << error << "\n", 1;
    engine::render::RenderSystem::SetRenderer(&display->GetRenderer());
    int rc = 0;
    {
        // The block ends the game while the renderer and the folder are still there; both are
        // given up after it.
        Game game(dir);
        Picture pic{50, {0, 0}};
        if (what == "starter") {
            game.grid->ShowConstructor();
            Game::Frames(3);
        } else {
            // One of every part, shelved row by row on a grid large enough to hold them all.
            game.grid->_gridBoundsSize = {26, 14, 0};
            // Half the size to the left and below centres the grid on the origin: x runs from -13
            // to 13 and y from -7 to 7. The size and offset are set before ShowConstructor opens
            // the grid.
            game.grid->_gridOffset = {-13, -7};
            game.grid->SetConstructorWorldPos({0, 0});
            game.grid->ShowConstructor();
            Game::Frames(3);
            game.grid->SceneClear();
            Game::Frames(1);
            // At 46 pixels a unit the grid takes 1196 by 644 and fits the picture; at 50 it would
            // be 1300 wide and run over.
            pic = {46, {0, 0}};
            float x = -13, top = 7, rowHeight = 0;
            for (const auto& part : Zelv::Data::RoverPartsManager::Instance().GetAllParts(false)) {
                RoverModelElement* p = game.grid->StartDnDFromCatalogue(part->ID());
                if (!p) return std::cerr << "no model for " << part->ID() << "\n", 1;
                const auto size = p->SizeInGridCells();
                // A part that would pass the right edge starts a new row. At x 11 a part 3 wide
                // would reach 14, so x goes back to -13 and top drops by the tallest part of the
                // row just filled.
                if (x + size.x > 13) x = -13, top -= rowHeight, rowHeight = 0;
                // Positions are part centres, hence the half sizes: a 2 by 1 part at the start of
                // the first row sits at (-12, 6.5).
                p->GetTransform()->SetLocalPosition({x + size.x * 0.5f, top - size.y * 0.5f, 0});
                p->SetDragState(false);
                x += size.x;
                rowHeight = std::max(rowHeight, static_cast<float>(size.y));
            }
            Game::Frames(2);
            game.grid->MarkCrossingCells();
        }
        auto* cam = engine::GameObject::Create("GarageCamera");
        cam->GetTransform()->SetPosition({pic.center.x, pic.center.y, -10});
        auto* camera = cam->AddComponent<engine::render::Camera>();
        // An orthographic size is half the view's height in world units. 360 / ppu makes the
        // camera's scale equal to Px, so parts line up with the painted cells.
        camera->orthographicSize = 360.f / pic.ppu;
        // The background is painted before the camera renders, and clearing would wipe it out.
        camera->clearFlags = engine::render::CameraClear::Nothing;
        Game::Frames(12);  // the drag scale tweens settle
        auto& r = display->GetRenderer();
        DrawBackground(r, pic, game.grid->WorldGridBounds(), C::StandInGarageScreen());
        engine::render::RenderSystem::RenderFrame();
        if (what == "starter") {
            const auto com = game.grid->CenterOfMass().Value();
            const SDL_FPoint p = pic.Px(com.x, com.y);
            // The smaller light disc over the dark one leaves a rim of 3 pixels.
            r.FillCircle(p, 9, engine::Color(38, 50, 56));
            r.FillCircle(p, 6, engine::Color::Hex(0xF2C14E));
        }
        if (!r.SaveScreenshot(out.string())) rc = 1;
        std::cout << "wrote " << out << " (" << game.grid->Parts().size() << " parts)\n";
    }
    // Detached while the display that owns the renderer is still open.
    engine::render::RenderSystem::SetRenderer(nullptr);
    fs::remove_all(dir);
    return rc;
}

}  // namespace

// Exits with 0 on success, 1 when a run fails and 2 for arguments it can't read. The shot mode is
// tested first because it has no --data-dir in second place.
int main(int argc, char** argv) {
    engine::log::SetConsoleEnabled(true);
    if (argc >= 4 && std::string(argv[1]) == "shot") return Shot(argv[2], argv[3]);
    if (argc >= 4 && std::string(argv[2]) == "--data-dir") {
        const std::string mode = argv[1];
        if (mode == "save") return Save(argv[3]);
        if (mode == "check") return Check(argv[3]);
    }
    std::cerr << "usage: rover_garage_scenario save|check --data-dir DIR | shot starter|all OUT.png\n";
    return 2;
}
