// Writes the pictures of the race screens into a folder: the HUD mid-race on the green hills and on
// the dunes, the pause window, the checkpoint offer, repair mode and a planet's race-end headline;
// then each biome's first mission in progress twice, two seconds apart (race_<biome>_1.png and
// _2.png), where the background layers have moved with the camera, each at its own pace.
#include "core/flow/GameModeManager.h"
#include "data/profile/Wallet.h"
#include "engine/base/Log.h"
#include "progression/consent/ConsentWindows.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverPhysicsElement.h"
#include "screens/demo/RaceDemo.h"
#include "ui/UIManager.h"

#include <cstdio>
#include <filesystem>

using namespace Zelv::UI;
using GS = Zelv::GameModes::GameModeState;

namespace {
bool Write(RaceDemo& demo, const std::filesystem::path& dir, const char* name) {
    const auto path = (dir / name).string();
    const bool ok = demo.Shot(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
    return ok;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: rover_race_shots <folder>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    RegisterConsentWindows();  // the interface template holds the consent windows
    std::filesystem::create_directories(dir);
    bool ok = true;
    struct Race {
        const char* mission;
        const char* biome;
        const char* file;
    };
    for (const Race r : {Race{"l1_m2", "terra", "hud_terra.png"}, Race{"l2_m1", "sand", "hud_sand.png"}}) {
        std::string error;
        auto demo = RaceDemo::Open(1280, 720, &error);
        if (!demo || !demo->LoadRace(r.mission, r.biome, &error)) {
            std::fprintf(stderr, "rover_race_shots: %s\n", error.c_str());
            return 1;
        }
        const bool terra = std::string(r.biome) == "terra";
        if (auto* hub = demo->Hub(); hub && terra) {
            // repair points as a kit on board would give them (the HUD shows its repair button)
            hub->MaxRepairPoints = 20;
            hub->RepairPoints.SetValue(20);
        }
        demo->EnterRace();
        demo->Drive(4);
        ok &= Write(*demo, dir, r.file);
        if (!terra) continue;
        // pause, then a fail offered a respawn, then repair mode
        auto* gm = Zelv::GameModes::GameModeManager::Instance();
        for (int i = 0; i < 120 && demo->Hud().screen->Shaking(); ++i) demo->Frame();  // the HUD at rest
        demo->Hud().screen->PauseRace();
        demo->Frames(30);
        ok &= Write(*demo, dir, "pause.png");
        gm->SetGameState(GS::CONTINUE_GAME);
        demo->Frames(30);
        Zelv::GameCurrency::CurrencyManager::GetCurrency(Zelv::GameCurrency::CurrencyTypes::CRYSTALS).SetBalance(12, true);
        auto record = std::make_shared<RaceStatsWindowConfig>();
        record->EndReason = Zelv::GameModes::RaceEndReason::PilotDown;
        demo->Manager()->OpenWindow(Zelv::Flow::UiWindows::ContinueFromCheckPoint, record);
        demo->Frames(int(4.6 * 60));
        ok &= Write(*demo, dir, "checkpoint.png");
        demo->Manager()->CloseAllWindows();
        demo->Frames(20);
        // repair mode as the HUD's button asks for it, with a damaged cockpit tapped
        demo->Frames(60);
        auto* hub = demo->Hub();
        Zelv::Physics::RoverPhysicsElement* cockpit = hub ? hub->RoverCockpitPE() : nullptr;
        if (cockpit) cockpit->BringDamageToPart(7);
        gm->SetGameState(GS::REPAIRING);
        demo->Frames(50);
        if (auto* w = dynamic_cast<RepairWindow*>(demo->Manager()->GetWindowByType(Zelv::Flow::UiWindows::Repair)); w && cockpit) w->TapPart(cockpit);
        demo->Frames(5);
        ok &= Write(*demo, dir, "repair.png");
        // the headline of a planet's last mission: bars, the band behind the header and the particles
        gm->SetGameState(GS::REPAIRED);  // out of repair mode as a pedal leaves it
        demo->Manager()->CloseAllWindows();
        demo->Frames(20);
        auto planet = std::make_shared<RaceStatsWindowConfig>();
        planet->EndReason = Zelv::GameModes::RaceEndReason::Finish;
        planet->IsLastMissionOnPlanet = true;
        demo->Manager()->OpenWindow(Zelv::Flow::UiWindows::PreFinishWindow, planet);
        demo->Frames(int(2.7 * 60));
        ok &= Write(*demo, dir, "headline.png");
    }
    const Race biomes[] = {{"l1_m1", "terra", "race_terra"}, {"l2_m1", "sand", "race_sand"}, {"l3_m1", "ice", "race_ice"},
                           {"l4_m1", "cave", "race_cave"}, {"l5_m1", "acid", "race_acid"}};
    for (const Race& r : biomes) {
        std::string error;
        auto demo = RaceDemo::Open(1280, 720, &error);
        if (!demo || !demo->LoadRace(r.mission, r.biome, &error)) {
            std::fprintf(stderr, "rover_race_shots: %s\n", error.c_str());
            return 1;
        }
        demo->EnterRace();
        demo->Drive(3);
        ok &= Write(*demo, dir, (std::string(r.file) + "_1.png").c_str());
        demo->Drive(2);
        ok &= Write(*demo, dir, (std::string(r.file) + "_2.png").c_str());
    }
    return ok ? 0 : 1;
}
