// A rover with one part of every special kind, raced headless on grass and drawn mid-run by the
// software renderer:   rover_special_parts_shot OUT.png [seconds] [damaged]
// With "damaged" the rover rides the acid cockpit with its roof hit twice and its nitro below half
// health, leaking; with "knock" the pilot's head has just been knocked (stars and hit burst).
// A last argument ground=NAME gives the ground that material ("Water", "Snow", ...), whose
// particles the wheels throw.
#include "core/toolkit/Presets.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/catalogue/RoverPartsManager.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Light2D.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/services/Preferences.h"
#include "engine/tween/LoopInstall.h"
#include "engine/window/Display.h"
#include "race/track/TrackObjects.h"
#include "rover/construction/RoverConstructor.h"
#include "rover/race/Cockpits.h"
#include "rover/race/InputController.h"
#include "rover/race/PilotController.h"
#include "rover/race/RaceServices.h"
#include "rover/race/Register.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverBuilder.h"
#include "rover/race/RoverPhysicsElement.h"
#include "rover/race/WheelFX.h"
#include "rover/race/physics/PhysicsBindings.h"
#include "tests/rover/race/physics/StarterConstruction.h"

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

using namespace Zelv::Physics;
using race_test::Construction;

// Frames along y = 0 from x = -2 to 4, the wheels under them, the other parts stacked on top.
Construction EveryKind(bool damaged) {
    // Frame names count from zero while positions start at -2, so a frame's name is its x plus 2:
    // x = -2 gives frame_0 and x = 4 gives frame_6. The helpers below depend on this offset.
    Construction c;
    for (int x = -2; x <= 4; ++x) c.Add("part_terra_frame_wood", "frame_" + std::to_string(x + 2), float(x), 0);
    // Stops one short of the last frame because each pass joins a frame to its right neighbour:
    // six joints for seven frames, each midway, so frame_0 and frame_1 meet at x = -1.5.
    for (int x = -2; x < 4; ++x) c.Link("frame_" + std::to_string(x + 2), "frame_" + std::to_string(x + 3), x + 0.5f, 0);
    // The list holds frame x positions, not name numbers; -2 resolves to frame_0. Each joint sits
    // half a unit below the frame's centre, wherever the part's own centre is, so the big wheel at
    // x = -3.1 is still joined at (-2, -0.5).
    auto under = [&](const char* id, const char* name, float x, float y, std::initializer_list<int> frames) {
        c.Add(id, name, x, y);
        for (int f : frames) c.Link(name, "frame_" + std::to_string(f + 2), float(f), -0.5f);
    };
    under("part_terra_wheel_big", "big", -3.1f, -0.3f, {-2});
    // Two entries give two joints, so the track hangs from both frame_1 and frame_2.
    under("part_sand_wheel_track", "track", -0.5f, -0.95f, {-1, 0});
    under("part_acid_wheel_multi", "multi", 2, -1, {2});
    under("part_ice_wheel_sticky", "sticky", 3.2f, -1, {3});
    under("part_cave_chain_saw", "saw", 4.6f, -1, {4});
    // Joins a part to one already added, at an explicit joint position. The calls therefore run
    // from the bottom up: exhaust, then turbo, then platform, then crate.
    auto on = [&](const char* id, const char* name, float x, float y, const char* below, float jx, float jy) {
        c.Add(id, name, x, y);
        c.Link(below, name, jx, jy);
    };
    on("part_terra_exhaust", "exhaust", -2, 1, "frame_0", -2, 0.5f);
    on("part_sand_nitro", "nitro", -1, 1, "frame_1", -1, 0.5f);
    on("part_terra_battery_small", "battery", 0, 1, "frame_2", 0, 0.5f);
    // Both cockpits share the name and joints, so only the part id changes. The roof hits in main
    // need the acid one.
    on(damaged ? "part_acid_cockpit" : "part_terra_cockpit_starter", "cockpit", 1, 1, "frame_3", 1, 0.5f);
    on("part_terra_damper", "damper", 2, 1.5f, "frame_4", 2, 0.5f);
    on("part_terra_gyroscope", "gyro", 3, 1, "frame_5", 3, 0.5f);
    on("part_acid_gravity", "gravity", 4, 1, "frame_6", 4, 0.5f);
    on("part_terra_turbo", "turbo", -2, 2, "exhaust", -2, 1.5f);
    on("part_sand_broom", "broom", -1, 2, "nitro", -1, 1.5f);
    on("part_sand_auto_turbo", "autoturbo", 0, 2, "battery", 0, 1.5f);
    on("part_terra_propeller", "propeller", 3, 2, "gyro", 3, 1.5f);
    // Centred between the turbo at x = -2 and the broom at x = -1, with a joint to each; the
    // second is the separate link that follows, since the helper makes only one.
    on("part_ice_gyro_platform", "platform", -1.5f, 3, "turbo", -2, 2.5f);
    c.Link("broom", "platform", -1, 2.5f);
    on("pp_terra_crate", "crate", -1.5f, 4, "platform", -1.5f, 3.5f);
    // The one sideways joint: arm and gravity part are both at y = 1, so they meet at x = 4.5
    // rather than above and below.
    on("part_cave_muscle_arm", "arm", 5, 1, "gravity", 4.5f, 1);
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 means bad usage; setup failures and failed checks at the end give 1.
    if (argc < 2) return std::cerr << "usage: rover_special_parts_shot OUT.png [seconds] [damaged]\n", 2;
    // Text that is not a number reads as 0, which leaves the driving loop with no steps, so the
    // seconds must be given before a mode word or a ground name.
    const double seconds = argc >= 3 ? std::atof(argv[2]) : 1.6;
    const bool damaged = argc >= 4 && std::string(argv[3]) == "damaged";
    const bool knock = argc >= 4 && std::string(argv[3]) == "knock";
    std::string groundMaterial;
    // Scans every argument after the output path, so the ground can follow a mode word or stand in
    // its place. If it is repeated, the last one wins.
    for (int i = 2; i < argc; ++i)
        if (std::string(argv[i]).rfind("ground=", 0) == 0) groundMaterial = std::string(argv[i]).substr(7);
    engine::log::SetConsoleEnabled(true);
    engine::DisplayOptions options;
    options.backend = engine::DisplayBackend::Surface;
    std::string error;
    auto display = engine::Display::Open(options, &error);
    if (!display) return std::cerr << "no display: " << error << "\n", 1;
    engine::render::RenderSystem::SetRenderer(&display->GetRenderer());
    engine::Preferences::OpenInMemory();
    Zelv::Data::GameDataLoader::LoadAll();
    int rc = 0;
    {
        engine::Loop::Reset();
        engine::tween::InstallInLoop();
        ResetRaceServices();
        engine::Physics2D::ResetSettings();
        if (!engine::Physics2D::LoadLayerSettingsFromContent()) return std::cerr << "no layer settings\n", 1;
        engine::Physics2D::InstallInLoop();
        Zelv::RegisterConstructionComponents();
        Zelv::Track::RegisterTrackComponents();
        RegisterRaceComponents();
        InstallPhysicsBindings();
        SetPartPropertySource([](std::string_view id, Zelv::Data::RoverPartProperties p) {
            return Zelv::Data::RoverPartsManager::Instance().GetPropertyValue(id, p, 0);
        });
        // Grass from x = -30 to 200, its top at y = -1.5, drawn by its surface line.
        auto* ground = engine::GameObject::Create("Ground");
        ground->SetLayer(Zelv::Presets::LayerPresets::TerrainGrass);
        // The centre and size give the stated extent: 85 - 115 = -30, 85 + 115 = 200, and the top
        // is -2.5 + 1 = -1.5. Change these together with the drawn surface line below, or the
        // wheels will not meet the visible ground.
        ground->GetTransform()->SetPosition({85, -2.5f, 0});
        auto* groundBox = ground->AddComponent<engine::BoxCollider2D>();
        groundBox->SetSize({230, 2});
        if (!groundMaterial.empty()) groundBox->SetSharedMaterial(engine::PhysicsMaterial2D::Create(groundMaterial, 0.6f));
        auto* look = engine::GameObject::Create("GroundLook");
        // Kept inactive while the component is added and filled, so it becomes active only with
        // its points and depth in place.
        look->SetActive(false);
        auto* mesh = look->AddComponent<Zelv::Track::TerrainMesh>();
        for (float x = -30; x <= 200; x += 2) mesh->points.push_back({x, -1.5f});
        mesh->depth = 6;
        look->SetActive(true);
        RaceStandIns().states.state = GameModeState::IN_GAME_SCENE;
        InputController::Instance();

        auto* go = engine::GameObject::Create("RoverBuilder");
        auto* builder = go->AddComponent<RoverBuilder>();
        builder->_roverPhysicModelContainer = engine::GameObject::Create("RoverContainer", go);
        builder->BuildRealRover(EveryKind(damaged).records);
        RoverBlackBox* hub = builder->Hub();
        if (!hub) return std::cerr << "no rover\n", 1;
        builder->_roverPhysicModelContainer->GetTransform()->SetPosition({0, 0.1f, 0});
        // Parts whose race template has no look yet are drawn with their garage art.
        for (RoverPhysicsElement* e : builder->GetPhysicsElements()) {
            engine::GameObject* o = e->GetGameObject();
            // Inactive children count too, so a part whose sprite is merely switched off gets no
            // garage art.
            if (o->GetComponentInChildren<engine::render::SpriteRenderer>(true)) continue;
            auto* art = engine::GameObject::Create("GarageArt", o);
            art->GetTransform()->SetLocalPosition({0, 0, 0});
            auto* sr = art->AddComponent<engine::render::SpriteRenderer>();
            sr->sprite = engine::render::SpriteRef("Parts/" + e->GetElementID());
            sr->SetSortingLayer("Rover");
            sr->sortingOrder = -3;
        }
        std::cout << builder->GetPhysicsElements().size() << " parts built, " << hub->GetRoverPhysicsModel().size() << " linked\n";

        // Lets the rover settle for 30 x 0.02 = 0.6 s before any damage or pedal input. This time
        // is not part of the requested seconds.
        for (int i = 0; i < 30; ++i) engine::Loop::Frame(0.02);
        if (damaged) {
            auto* roof = hub->RoverCockpitPE()->GetGameObject()->GetComponent<RoverPartAcidCockpitSpecialPhysics>();
            // Without the acid roof component the loop does nothing. The position is read again
            // for each hit because the rover can move during the 0.6 s between them.
            for (int hit = 0; roof && hit < 2; ++hit) {
                const engine::Vector3 p = hub->RoverCockpitPE()->GetTransform()->Position();
                roof->ProcessRoofCollision({0, nullptr, false, {p.x + 0.2f, p.y + 0.9f}, {0, -1}});
                for (int i = 0; i < 30; ++i) engine::Loop::Frame(0.02);
            }
            // Finds the nitro by the name given in EveryKind. The damage is 0.6 of its maximum, so
            // 60 for a maximum of 100, which is more than half.
            for (RoverPhysicsElement* e : builder->GetPhysicsElements())
                if (e->Name() == "nitro") e->BringDamageToPart(float(e->MaxHealth()) * 0.6f);
        }
        if (knock)
            if (auto* pilot = hub->RoverCockpitPE()->GetGameObject()->GetComponentInChildren<PilotController>(true))
                pilot->MakeHit(RaceEndReason::PilotDown);
        // Driving starts only here, after settling and any damage or knock. The pedals are set
        // once and stay held for the whole run.
        RaceStandIns().states.state = GameModeState::GAME_RUNING;
        RaceStandIns().pedals.gas = true;
        RaceStandIns().pedals.boost = true;
        hub->ActivateNitros();
        // Daylight over the lit sprites of the rover and the ground.
        auto* sun = engine::GameObject::Create("Daylight")->AddComponent<engine::render::Light2D>();
        sun->type = engine::render::LightType::Global;
        sun->intensity = 1;
        auto* cam = engine::GameObject::Create("Camera");
        auto* camera = cam->AddComponent<engine::render::Camera>();
        camera->orthographicSize = 7.2f;
        // The sky gradient is painted before the frame is rendered, so a camera that cleared the
        // target would wipe it out.
        camera->clearFlags = engine::render::CameraClear::Nothing;
        // Adding 0.5 rounds to the nearest step, so a quotient landing just under 80 for 1.6 s is
        // not cut to 79.
        const int steps = int(seconds / 0.02 + 0.5);
        for (int i = 0; i < steps; ++i) {
            // The camera follows the cockpit sideways only, at a fixed height, so bounces stay
            // visible. It is placed before the step and thus uses the position from the previous
            // one.
            const engine::Vector3 p = hub->RoverCockpitPE()->GetTransform()->Position();
            cam->GetTransform()->SetPosition({p.x + 0.5f, 1.2f, -10});
            engine::Loop::Frame(0.02);
        }
        auto& r = display->GetRenderer();
        r.FillGradient({0, 0, 1280, 720}, engine::Color::Hex(0x5DA9E9), engine::Color::Hex(0xCDEBFF));
        engine::render::RenderSystem::RenderFrame();
        // A failed save only marks the result; the remaining checks and printed figures still
        // follow.
        if (!r.SaveScreenshot(argv[1])) rc = 1;
        // Every part stays on the rover through the run.
        if (hub->GetRoverPhysicsModel().size() != builder->GetPhysicsElements().size()) rc = 1;
        // Summed after the last step and only printed; it does not affect the exit code.
        int thrown = 0;
        for (auto* holder : engine::FindObjectsOfType<WheelParticleSystemHolder>())
            for (auto* ps : holder->AllParticleSystems()) thrown += ps->ParticleCount();
        std::cout << thrown << " particles thrown by the tyres\n";
        std::cout << "wrote " << argv[1] << " at " << hub->RealSpeedGlobal.Value() << " km/h, " << hub->GetRoverPhysicsModel().size()
                  << " parts linked\n";
        engine::Loop::Reset();
    }
    // Detached while the display that owns the renderer is still alive; the display is destroyed
    // when main returns.
    engine::render::RenderSystem::SetRenderer(nullptr);
    engine::Preferences::Close(false);
    return rc;
}
