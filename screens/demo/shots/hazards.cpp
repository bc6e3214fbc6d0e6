// Writes pictures of every kind of hazard in play into a folder: for each, the race of a mission
// whose track has it, the starter rover set down a little before it and driven with the gas held,
// a picture at each of a few moments (hazard_<kind>_<n>.png), and a line on where the rover is and
// what the hazard is doing.
//
//   build/tools/rover_hazard_shots <folder> [kind]     (kind: water, geyser, wall, stones, bridge, acid)
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"
#include "engine/physics/Physics2D.h"
#include "progression/consent/ConsentWindows.h"
#include "race/track/FallingHazards.h"
#include "race/track/Fluids.h"
#include "race/track/Geysers.h"
#include "race/track/IceWall.h"
#include "race/track/TrackController.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverBuilder.h"
#include "screens/demo/RaceDemo.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace Zelv::Track;

namespace {

// The hazard of that name on the spawned track.
engine::GameObject* FindHazard(const std::string& name) {
    auto* track = TrackController::Instance();
    auto* root = track ? track->SpawnedTrack() : nullptr;
    if (!root) return nullptr;
    for (auto* h : root->GetComponentsInChildren<BaseObst>(true))
        if (h->GetGameObject()->Name() == name) return h->GetGameObject();
    return nullptr;
}

// The hazard's own x: its object's, or its first segment's for a bridge (whose object sits at 0).
float HazardX(engine::GameObject* hazard) {
    if (hazard->GetComponent<FallingBridgeObst>() && hazard->GetTransform()->ChildCount() > 0)
        return hazard->GetTransform()->GetChild(0)->Position().x;
    return hazard->GetTransform()->Position().x;
}

std::string HazardState(engine::GameObject* hazard) {
    char line[160];
    if (auto* wall = hazard->GetComponent<RoverTrackObstacle>()) {
        std::snprintf(line, sizeof line, "wall health %.2f, %s", wall->Health, wall->IsActive() ? "standing" : "broken");
    } else if (auto* stones = hazard->GetComponent<FallingStonesObst>()) {
        std::snprintf(line, sizeof line, "stones zone %s", stones->IsActive() ? "armed" : "spent");
    } else if (hazard->GetComponent<FallingBridgeObst>()) {
        int fallen = 0, all = 0;
        for (auto* s : hazard->GetComponentsInChildren<FallingBridgePartObst>(true)) ++all, fallen += !s->IsActive();
        std::snprintf(line, sizeof line, "bridge: %d of %d segments fallen", fallen, all);
    } else if (auto* geyser = hazard->GetComponent<GeyserObst>()) {
        std::snprintf(line, sizeof line, "geyser state %d", int(geyser->_state));
    } else if (auto* pool = hazard->GetComponent<Zelv::GameObstacles::FluidObject>()) {
        std::snprintf(line, sizeof line, "%s pool, %d colliders inside", pool->_isAcid ? "acid" : "water", pool->_objectsInsideCount);
    } else {
        return "no hazard component";
    }
    return line;
}

struct Hazard {
    const char* kind;
    const char* mission;
    const char* biome;
    const char* object;
    float lead;                  // units before the hazard the rover starts
    std::vector<double> times;  // seconds of driving at which a picture is taken
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: rover_hazard_shots <folder> [kind]\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    Zelv::UI::RegisterConsentWindows();  // the interface template holds the consent windows
    std::filesystem::create_directories(dir);
    // The rover starts far enough back to meet each hazard at its cruising speed (the ice wall is
    // on icy slopes the starter rover climbs only from close by).
    const Hazard hazards[] = {
        {"water", "l1_m2", "terra", "WaterPool_0", 25, {2.6, 3.4, 5}},
        {"geyser", "l2_m2", "sand", "Geyser_0", 25, {2.8, 3.6, 4.6}},
        {"wall", "l3_m2", "ice", "IceWall_0", 12, {1.6, 2.2, 3}},
        {"stones", "l4_m2", "cave", "FallingStones_0", 25, {2.6, 3.2, 3.8}},
        {"bridge", "l4_m3", "cave", "Bridge_1", 25, {3.8, 4.6, 5.5}},
        {"acid", "l5_m2", "acid", "AcidPool_0", 25, {2.6, 3.4, 5}},
    };
    bool ok = true;
    for (const Hazard& h : hazards) {
        if (argc == 3 && std::string(argv[2]) != h.kind) continue;
        std::string error;
        auto demo = Zelv::UI::RaceDemo::Open(1280, 720, &error);
        if (!demo || !demo->LoadRace(h.mission, h.biome, &error)) {
            std::fprintf(stderr, "rover_hazard_shots: %s\n", error.c_str());
            return 1;
        }
        demo->EnterRace();
        demo->SetHudVisible(false);  // the pedals and the speedometer would hide the ground
        engine::GameObject* hazard = FindHazard(h.object);
        auto* builder = Zelv::Physics::RoverBuilder::Instance();
        if (!hazard || !builder) {
            std::fprintf(stderr, "rover_hazard_shots: no %s on %s\n", h.object, h.mission);
            ok = false;
            continue;
        }
        const float hx = HazardX(hazard), x = hx - h.lead;
        const auto hit = engine::Physics2D::Raycast({x, 400}, {0, -1});
        builder->TeleportRover({x, (hit.collider ? hit.point.y : 0.f) + 1.02f, 0});
        demo->Frames(20);
        double driven = 0;
        int n = 0;
        for (double at : h.times) {
            demo->Drive(at - driven);
            driven = at;
            const std::string file = std::string("hazard_") + h.kind + "_" + std::to_string(++n) + ".png";
            const bool wrote = demo->Shot((dir / file).string());
            ok &= wrote;
            const auto p = demo->Hub() ? demo->Hub()->CockpitPosition.Value() : engine::Vector3{0, 0, 0};
            std::printf("%s %s: %.1f s, rover at (%.1f, %.1f), %.1f from the hazard; %s\n", wrote ? "wrote" : "FAILED", file.c_str(), at, p.x,
                        p.y, p.x - hx, HazardState(hazard).c_str());
        }
    }
    return ok ? 0 : 1;
}
