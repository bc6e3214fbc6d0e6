// The progression drive: every campaign mission in play order, raced headless by the rover a player
// can have when the mission comes up, driven by a simple controller; prints one row a mission
// (mission, rover, race time, energy left) and exits with 1 when a mission is not finished.
//
// What the player has at a mission (one fixed, seeded road through the real profile service):
//  - the default profile, then for every earlier mission its finish through the profile service
//    (a finish counts three stars and pays the first-win and three-star rewards once); coins picked
//    up on the track are left out;
//  - after each finish the free star road's rewards of the stars reached (the paid road is left out);
//  - keycards buy the part pack of the location the next mission is on whenever they cover its
//    price (the pack's card draw comes from the service's generator, seeded with --seed);
//  - the rover: the default garage layout (two wood frames, a cockpit on them, a battery beside the
//    cockpit, a wheel at each end) with, in each slot, the owned part of that slot's size that is
//    best by the catalogue at its level (wheels: power, of which two are owned; batteries:
//    capacity, a two-cell battery lying over the rear wheel; cockpits: health), and the mission's
//    packages in the cells beside the cockpit;
//  - coins and cards then upgrade the rover's parts, one level at a time in the order wheel,
//    battery, cockpit, frame, round after round while any upgrade can be paid.
// The controller holds the gas and lets go while the rover goes faster than the cruise speed
// (11 m/s), while it is in the air (its cockpit a metre higher over the ground than at the start)
// and while the cockpit tilts more than 30 degrees either way (until it is back within 20). Energy
// cells on the track are not counted (the race world's loot credit is not installed): the energy
// left is what the battery alone brings to the finish.
//
//   build/tools/rover_progression_drive [--seed N] [--only <mission>] [--cruise M] [--trace]
#include "core/toolkit/Presets.h"
#include "data/catalogue/ConfigTables.h"
#include "data/catalogue/CoreData.h"
#include "data/catalogue/GameConfig.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/catalogue/GameLocations.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/profile/LocalService.h"
#include "data/profile/ServiceDataCatalogue.h"
#include "data/profile/UserProfile.h"
#include "data/profile/UserProgress.h"
#include "engine/base/EnumNames.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Template.h"
#include "engine/kernel/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/services/Preferences.h"
#include "engine/tween/LoopInstall.h"
#include "engine/tween/Tweens.h"
#include "race/track/TrackController.h"
#include "race/track/TrackObjects.h"
#include "rover/construction/ConstructorServices.h"
#include "rover/construction/RoverConstructor.h"
#include "rover/race/InputController.h"
#include "rover/race/RaceServices.h"
#include "rover/race/Register.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverBuilder.h"
#include "rover/race/RoverPhysicsElement.h"
#include "rover/race/physics/PhysicsBindings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Zelv;
using namespace Zelv::Physics;
using Backend::LocalService;
using Data::RoverPartProperties;

constexpr double kStep = 0.02;          // the race's fixed frame
constexpr double kMaxRaceSeconds = 400;  // a run still going by then has stalled
constexpr double kStallSeconds = 20;     // no metre of progress for this long: stalled
float cruise = 11;  // metres a second the controller holds the rover to
bool trace = false;  // a line a second of each race, the grid's joins and the parts lost

struct Slot {
    const char* name;
    int x, y;  // garage position, hundredths of a cell
};

// The default garage layout and the cells the packages take (beside the cockpit, on the wheels).
constexpr Slot kFrames[] = {{"frame_0", -50, 0}, {"frame_1", 50, 0}};
constexpr Slot kCockpit = {"cockpit", 0, 150};
constexpr Slot kBattery = {"battery", -150, 100};      // a one-cell battery beside the cockpit
constexpr Slot kWideBattery = {"battery", -200, 100};  // a two-cell one over the rear wheel
constexpr Slot kWheels[] = {{"wheel_0", -200, -50}, {"wheel_1", 200, -50}};
constexpr Slot kPackages[] = {{"package_0", 150, 100}, {"package_1", -150, 200}};

// The candidates of each slot, all of the slot's cell size.
const std::vector<std::string> kWheelParts = {"part_terra_wheel_basic", "part_ice_wheel_sticky", "part_speedpack_wheel"};
const std::vector<std::string> kBatteryParts = {"part_terra_battery_small", "part_speedpack_battery", "part_sand_battery_large",
                                                "part_ice_battery_cold"};
bool IsWide(const std::string& battery) { return battery == "part_sand_battery_large" || battery == "part_ice_battery_cold"; }
const std::vector<std::string> kCockpitParts = {"part_terra_cockpit_starter", "part_ice_cockpit", "part_acid_cockpit",
                                                "part_speedpack_cockpit"};
const char* const kFramePart = "part_terra_frame_wood";

int OwnedLevel(const std::string& id) {
    auto* p = LocalService::TryGetPartData(id);
    return p ? p->level : -1;
}

int OwnedCount(const std::string& id) {
    auto* p = LocalService::TryGetPartData(id);
    return p ? p->count : 0;
}

// The owned candidate with the highest value of `property` at its level, of which `copies` are owned.
std::string Best(const std::vector<std::string>& candidates, RoverPartProperties property, int copies) {
    std::string best = candidates.front();
    float bestValue = -1;
    for (const auto& id : candidates) {
        if (OwnedCount(id) < copies) continue;
        const float v = Data::RoverPartsManager::Instance().GetPropertyValue(id, property, OwnedLevel(id));
        if (v > bestValue) best = id, bestValue = v;
    }
    return best;
}

struct Rover {
    std::string wheel, battery, cockpit;
    std::vector<std::string> packages;
    std::string Describe() const {
        auto shortName = [](const std::string& id) {
            std::string s = id.rfind("part_", 0) == 0 ? id.substr(5) : id;
            return s + " L" + std::to_string(OwnedLevel(id));
        };
        return shortName(cockpit) + ", " + shortName(wheel) + " x2, " + shortName(battery) + ", " + shortName(kFramePart) + " x2";
    }
};

Rover ChooseRover(const Data::MissionPtr& mission) {
    Rover r;
    r.wheel = Best(kWheelParts, RoverPartProperties::Power, 2);
    r.battery = Best(kBatteryParts, RoverPartProperties::Capacity, 1);
    r.cockpit = Best(kCockpitParts, RoverPartProperties::Health, 1);
    r.packages = mission->PartPackagesIDs;
    return r;
}

// Upgrades the rover's parts a level at a time, in slot order, round after round while any
// upgrade is paid (a refused one changes nothing).
void UpgradeRover(const Rover& r) {
    const std::vector<std::string> order = {r.wheel, r.battery, r.cockpit, kFramePart};
    for (bool any = true; any;) {
        any = false;
        for (const auto& id : order) {
            const int before = OwnedLevel(id);
            try {
                LocalService::ProfileUpgradePart(id);
            } catch (const Backend::ProfileError&) {
                continue;
            }
            any = any || OwnedLevel(id) > before;
        }
    }
}

std::vector<Backend::SubclassRoverModelElement> GarageConstruction(const Rover& r) {
    std::vector<Backend::SubclassRoverModelElement> out;
    int index = 0;
    auto add = [&](const std::string& id, const Slot& s) {
        Backend::SubclassRoverModelElement e;
        e.ID = id;
        e.name = id + "_" + std::to_string(index++);
        e.position = Backend::SubclassPosition{s.x, s.y};
        out.push_back(e);
    };
    for (const auto& s : kFrames) add(kFramePart, s);
    add(r.cockpit, kCockpit);
    add(r.battery, IsWide(r.battery) ? kWideBattery : kBattery);
    for (const auto& s : kWheels) add(r.wheel, s);
    for (size_t i = 0; i < r.packages.size() && i < std::size(kPackages); ++i) add(r.packages[i], kPackages[i]);
    return out;
}

// The pack of the location, if the pack table has one.
std::optional<std::string> PackOfLocation(const std::string& locationId) {
    for (const auto& row : Brantle::Excel2Json::Export::TableHelper::AllTables().partPack.Data)
        if (row.Location == locationId) return row.Name;
    return std::nullopt;
}

void BuyPacks(const std::string& locationId) {
    const auto pack = PackOfLocation(locationId);
    if (!pack) return;
    for (;;) {
        try {
            LocalService::ProfileGetPartPacksReward({*pack}, false);
        } catch (const Backend::ProfileError&) {
            return;
        }
    }
}

void ClaimStarRoad() {
    const int stars = LocalService::CalculateTotalStars();
    const auto& opened = LocalService::ProfileService().opened_stars_rewards;
    for (const auto& [at, text] : LocalService::GetGameConfig()->RewardsRoad) {
        (void)text;
        if (at > stars) continue;
        if (opened && std::find(opened->begin(), opened->end(), at) != opened->end()) continue;
        LocalService::ProfileGetStarroadReward(at);
    }
}

void ResetWorld() {
    engine::Loop::Reset();
    engine::Time::Reset();
    engine::tween::Tweens::Reset();
    engine::tween::InstallInLoop();
    Construction::ResetServices();
    ResetRaceServices();
    InputController::OnInputPressed.Clear();
    engine::Physics2D::ResetSettings();
    engine::Physics2D::LoadLayerSettingsFromContent();
    engine::Physics2D::InstallInLoop();
}

// The saved construction laid out by the garage grid and handed over as the builder's records.
bool LayOutInGarage() {
    auto* root = engine::InstantiateTemplate("Assets/GameData/AAResources/Garage/RoverConstructor.prefab");
    auto* grid = root ? root->GetComponent<RoverConstructor>() : nullptr;
    if (!grid) return false;
    grid->SetConstructorWorldPos({0, 0});
    grid->ShowConstructor();
    for (int i = 0; i < 3; ++i) engine::Loop::Frame(1.0 / 60);
    grid->ExitWithSave();
    engine::Loop::Frame(1.0 / 60);
    engine::Destroy(root);
    engine::Loop::Frame(1.0 / 60);
    auto model = Construction::BasicUserProfile().RoverDataModel.Value();
    if (trace && model)
        for (auto& r : *model) {
            std::printf("  %s (%.2f %.2f):", r.ElementName.c_str(), r.Position.x, r.Position.y);
            for (auto& n : r._nearElementsNames) std::printf(" %s", n.c_str());
            std::printf("\n");
        }
    return model != nullptr;
}

struct Run {
    bool finished = false;
    double seconds = 0;
    float energy = 0, maxEnergy = 0;
    std::string why;  // why it did not finish
};

// The height of the cockpit over the ground below it (a long way when nothing is below).
float Clearance(engine::Transform* cockpit) {
    using Presets::LayerPresets;
    constexpr uint32_t terrain = (1u << LayerPresets::TerrainDust) | (1u << LayerPresets::TerrainDirt) | (1u << LayerPresets::TerrainGrass);
    const auto p = cockpit->Position();
    const auto hit = engine::Physics2D::Raycast({p.x, p.y}, {0, -1}, 50.f, {terrain, engine::QueryTriggers::Ignore});
    return hit ? hit.distance : 50.f;
}

float Tilt(engine::Transform* t) {
    float z = t->EulerAngles().z;
    while (z > 180) z -= 360;
    while (z <= -180) z += 360;
    return z;
}

Run Race(const Data::MissionPtr& mission) {
    Run run;
    Track::TrackController::ApplyMissionGravity(mission->ID());
    auto* track = engine::InstantiateTemplate("Assets/GameData/AAResources/Tracks/" + mission->PrefabName + ".prefab");
    auto* objects = track ? track->GetComponent<Track::TrackObjectsController>() : nullptr;
    if (!objects || !objects->Finish) return run.why = "no track", run;
    RaceStandIns().states.state = GameModeState::IN_GAME_SCENE;
    InputController::Instance();

    auto* go = engine::GameObject::Create("RoverBuilder");
    auto* builder = go->AddComponent<RoverBuilder>();
    auto* container = engine::GameObject::Create("RoverContainer", go);
    builder->_roverPhysicModelContainer = container;
    builder->BuildRealRover();  // the saved construction at the owned levels
    // Stood on the start platform as the race does: lifted until its lowest part clears the ground.
    if (const auto bottom = builder->SolidBottom(); bottom && *bottom < 0.05f) container->GetTransform()->SetPosition({0, 0.05f - *bottom, 0});
    RoverBlackBox* hub = builder->Hub();
    if (!hub || !builder->Cockpit()) return run.why = "no rover", run;
    if (!hub->CheckRaceAvalibleByCurrentUserActivity(GameModes::UserActivityGameState::Campaign)) return run.why = "packages missing", run;
    run.maxEnergy = hub->MaxEnergy.Value();
    for (int i = 0; i < 150; ++i) engine::Loop::Frame(kStep);  // settles on the start platform before the first input

    if (trace)
        for (auto* e : builder->GetPhysicsElements()) {
            const auto p = e->GetTransform()->Position();
            std::printf("    %s at (%.2f %.2f) %.0f deg\n", e->GetGameObject()->Name().c_str(), p.x, p.y, e->GetTransform()->EulerAngles().z);
        }
    RaceStandIns().states.state = GameModeState::GAME_RUNING;
    auto* cockpit = builder->Cockpit()->GetTransform();
    const float finish = objects->Finish->GetTransform()->Position().x;
    float best = cockpit->Position().x;
    double bestAt = 0;
    bool gas = true;
    const float standing = Clearance(cockpit);
    float speed = 0, lastX = cockpit->Position().x;  // metres a second along the track
    while (run.seconds < kMaxRaceSeconds) {
        const float tilt = std::fabs(Tilt(cockpit));
        if (tilt > 30) gas = false;
        else if (tilt < 20) gas = true;
        const bool airborne = Clearance(cockpit) > standing + 1;
        const bool fast = speed > cruise;
        RaceStandIns().pedals.gas = gas && !airborne && !fast;
        engine::Loop::Frame(kStep);
        run.seconds += kStep;
        const float x = cockpit->Position().x;
        speed = float((x - lastX) / kStep);
        lastX = x;
        if (trace && std::fmod(run.seconds + 1e-6, 1.0) < kStep)
            std::printf("    t %5.1f x %7.1f y %5.1f clear %5.1f of %4.1f tilt %6.1f energy %5.1f gas %d\n", run.seconds, x, cockpit->Position().y, Clearance(cockpit), standing, Tilt(cockpit),
                        hub->RealEnergy.Value(), int(gas));
        if (x >= finish) {
            run.finished = true;
            break;
        }
        if (!RaceStandIns().states.fails.empty()) {
            run.why = engine::EnumToString(RaceStandIns().states.fails.front());
            break;
        }
        if (x > best + 1) best = x, bestAt = run.seconds;
        if (run.seconds - bestAt > kStallSeconds) {
            run.why = hub->RealEnergy.Value() <= 0 ? "out of energy" : "stalled";
            break;
        }
    }
    if (!run.finished && run.why.empty()) run.why = "too slow";
    if (!run.finished) run.why += " at x " + std::to_string(int(best)) + " of " + std::to_string(int(finish));
    run.energy = hub->RealEnergy.Value();
    if (trace)
        for (auto* e : builder->GetPhysicsElements())
            if (e->ElementState != RoverPhysicsElement::ElementStates::Enabled)
                std::printf("    lost %s (state %d)\n", e->GetGameObject()->Name().c_str(), int(e->ElementState));
    RaceStandIns().pedals.gas = false;
    return run;
}

void Usage() {
    std::puts("rover_progression_drive [--seed N] [--only <mission>] [--cruise M] [--trace]\n"
              "Races every campaign mission in play order with the rover a player can own and upgrade by then\n"
              "(see the head of tools/progression_drive/main.cpp for the rule); prints mission, rover, race time\n"
              "and energy left. Exit status 1 when a mission is not finished with energy to spare.\n"
              "  --seed N     the profile service's generator (part pack draws); 1 unless given\n"
              "  --only ID    races that mission only (the road before it is still travelled)\n"
              "  --cruise M   the controller's cruise speed in metres a second; 11 unless given\n"
              "  --trace      a line a second of each race, the grid's joins and the parts lost");
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t seed = 1;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) seed = std::strtoull(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
        else if (!std::strcmp(argv[i], "--cruise") && i + 1 < argc) cruise = std::strtof(argv[++i], nullptr);
        else if (!std::strcmp(argv[i], "--trace")) trace = true;
        else {
            Usage();
            return !std::strcmp(argv[i], "--help") ? 0 : 2;
        }
    }

    engine::log::SetConsoleEnabled(false);
    engine::Preferences::OpenInMemory();
    RegisterConstructionComponents();
    RegisterRaceComponents();
    InstallPhysicsBindings();
    Track::RegisterTrackComponents();
    Data::DataHooks::Reset();
    Data::GameDataLoader::LoadAll();
    Brantle::Excel2Json::Export::TableHelper::Reset();
    Brantle::Excel2Json::Export::TableHelper::Build();
    Data::UserProgress::Install(nullptr);
    LocalService::Reset();
    Backend::CatalogueServiceData data;
    Backend::SeededRandom random{seed};
    auto store = std::make_unique<Backend::PreferenceProfileStore>(engine::Preferences::Store());
    Backend::LocalServiceSetup setup;
    setup.data = &data;
    setup.store = store.get();
    setup.random = &random;
    LocalService::Setup(setup);
    LocalService::Load();

    std::printf("%-6s | %-78s | %8s | %s\n", "mission", "rover", "time s", "energy left");
    int failed = 0;
    for (const auto& location : Data::GameLocationsManager::Instance().GetAllSortedLocations()) {
        for (const auto& mission : location->CompanyMissions) {
            LocalService::ProfileChangeCompanyMission(mission->ID());
            BuyPacks(location->ID());
            Rover rover = ChooseRover(mission);
            UpgradeRover(rover);
            rover = ChooseRover(mission);
            LocalService::ProfileSaveRoverConstruction(GarageConstruction(rover));

            if (only.empty() || only == mission->ID()) {
                ResetWorld();
                Data::UserProgress::Install(Data::UserProgress::CreateFromService());
                Run run;
                if (!LayOutInGarage()) run.why = "the garage refused the construction";
                else run = Race(mission);
                const bool ok = run.finished && run.energy > 0;
                failed += !ok;
                char energy[64];
                std::snprintf(energy, sizeof energy, "%.1f of %.0f", run.energy, run.maxEnergy);
                std::printf("%-7s | %-78s | %8.1f | %s%s%s\n", mission->ID().c_str(), rover.Describe().c_str(), run.seconds, energy,
                            ok ? "" : "  NOT FINISHED: ", run.why.c_str());
                std::fflush(stdout);
                engine::Loop::Reset();
                engine::Physics2D::SetGravity(Presets::PhysicPresets::DefaultGravity);
            }
            // A finish: three stars, the first-win and three-star rewards, then the star road.
            LocalService::ProfileFinishCompanyMission(mission->ID(), {60000}, {}, {mission->Length, 0}, {mission->Length, 0});
            ClaimStarRoad();
        }
    }
    const auto coins = LocalService::Balance(GameCurrency::CurrencyTypes::COINS);
    const auto keycards = LocalService::Balance(GameCurrency::CurrencyTypes::KEYCARDS);
    std::printf("after the campaign: %d stars, %d coins, %d keycards\n", LocalService::CalculateTotalStars(), coins, keycards);
    if (trace)
        for (auto& p : *LocalService::ProfileService().rover_parts) std::printf("  %s L%d x%d cards %d\n", p.ID->c_str(), p.level, p.count, LocalService::GetCardInfo(*p.ID).count);

    engine::Loop::Reset();
    engine::tween::Tweens::Reset();
    Construction::ResetServices();
    Data::UserProgress::Install(nullptr);
    LocalService::Reset();
    Data::GameDataLoader::ResetCatalogues();
    return failed ? 1 : 0;
}
