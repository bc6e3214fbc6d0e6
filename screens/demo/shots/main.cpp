// Writes the pictures of the race screens into a folder: the HUD mid-race on the green hills and on
// the dunes, the pause window, the checkpoint offer, repair mode and a planet's race-end headline;
// then each biome's first mission in progress twice, two seconds apart (race_<biome>_1.png and
// _2.png), where the background layers have moved with the camera, each at its own pace.
#include "core/flow/GameModeManager.h"
#include "data/profile/Wallet.h"
#include "engine/base/Log.h"
#include "progression/consent/ConsentWindows.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/PartFX.h"
#include "rover/race/RoverPhysicsElement.h"
#include "core/toolkit/Presets.h"
#include "engine/kernel/Transform.h"
#include "engine/render/SpriteRenderer.h"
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
// The rover's wear: hit parts smoking and sparking on the hills, the parts muddy after a dip in a
// pool, and frosted over after a long run on the ice planet.
bool WeatheredRovers(const std::filesystem::path& dir) {
    using Zelv::Physics::RoverPartDirtFX;
    using Zelv::Physics::RoverPhysicsElement;
    bool ok = true;
    struct Shot {
        const char* mission;
        const char* biome;
        Zelv::Data::BiomeType type;
        const char* file;
    };
    for (const Shot s : {Shot{"l1_m1", "terra", Zelv::Data::BiomeType::Terra, "rover_damaged.png"},
                         Shot{"l1_m1", "terra", Zelv::Data::BiomeType::Terra, "rover_muddy.png"},
                         Shot{"l3_m1", "ice", Zelv::Data::BiomeType::Ice, "rover_frosted.png"},
                         Shot{"l5_m1", "acid", Zelv::Data::BiomeType::Acid, "rover_corroded.png"}}) {
        RoverPartDirtFX::BiomeSource() = [type = s.type] { return type; };
        std::string error;
        auto demo = RaceDemo::Open(1280, 720, &error);
        if (!demo || !demo->LoadRace(s.mission, s.biome, &error)) {
            std::fprintf(stderr, "rover_race_shots: %s\n", error.c_str());
            return false;
        }
        demo->EnterRace();
        demo->Drive(2);
        auto* hub = demo->Hub();
        if (!hub) return false;
        const std::string file = s.file;
        if (file == "rover_damaged.png") {
            // The frames and the battery down to a third: smoke and sparks; the last hit flashes.
            for (RoverPhysicsElement* e : hub->GetRoverPhysicsModel()) {
                const auto c = e->Category();
                if (c == Zelv::Data::RoverPartCategories::Frame || c == Zelv::Data::RoverPartCategories::Battery)
                    e->BringDamageToPart(float(e->MaxHealth()) * 0.68f);
            }
            demo->Drive(1.5);
        } else if (file == "rover_muddy.png") {
            // A muddy pool up to the rover's middle, seen by the parts' fluid cameras for a few frames.
            auto* pool = engine::GameObject::Create("Pool");
            pool->SetLayer(Zelv::Presets::LayerPresets::Water);
            auto* surface = pool->AddComponent<engine::render::SpriteRenderer>();
            surface->sprite = engine::render::SpriteRef(std::string("Fx/square"));
            surface->SetSortingLayer("Effects");
            surface->color = engine::Color(92, 70, 40, 200);
            const float side = surface->GetSprite() ? surface->GetSprite()->Size().x : 1;
            const auto at = hub->CockpitPosition.Value();
            pool->GetTransform()->SetLocalScale({9 / side, 2.6f / side, 1});
            pool->GetTransform()->SetPosition({at.x + 0.6f, at.y - 1.8f, 0});
            for (RoverPhysicsElement* e : hub->GetRoverPhysicsModel()) e->OnPartTriggerEnter(pool);
            demo->Frames(3);
            for (RoverPhysicsElement* e : hub->GetRoverPhysicsModel()) e->OnPartTriggerExit(pool);
            engine::Destroy(pool);
            demo->Drive(1);
        } else if (file == "rover_corroded.png") {
            // Each part dipped into acid at its lower left corner, fast enough to eat well in.
            for (RoverPhysicsElement* e : hub->GetRoverPhysicsModel())
                if (auto* dirt = hub->DirtOf(e); dirt && dirt->_mainSprite) {
                    const auto b = dirt->_mainSprite->GetBounds();
                    dirt->AcidPart({b.min.x + 0.1f, b.min.y + 0.1f}, 11);
                }
            demo->Drive(0.5);
        } else {
            // Two and a half minutes into the run: the frost nearly full.
            for (RoverPhysicsElement* e : hub->GetRoverPhysicsModel())
                if (auto* dirt = hub->DirtOf(e)) dirt->_spawnTime -= 150;
            demo->Drive(0.5);
        }
        ok &= Write(*demo, dir, s.file);
    }
    RoverPartDirtFX::BiomeSource() = {};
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
    ok &= WeatheredRovers(dir);
    return ok ? 0 : 1;
}
