// Every ordinary part of the catalogue raced and replayed from its own templates: the physics
// template builds into a rover beside the starter's parts, the shadow template into a shadow rover.
#include "data/catalogue/GameDataLoader.h"
#include "data/catalogue/RoverPartsManager.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Template.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/services/Preferences.h"
#include "core/toolkit/Presets.h"
#include "race/replay/ShadowItems.h"
#include "rover/race/InputController.h"
#include "rover/race/PartLooks.h"
#include "rover/race/RaceServices.h"
#include "rover/race/Register.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverBuilder.h"
#include "rover/race/RoverPhysicsElement.h"
#include "rover/race/physics/PhysicsBindings.h"
#include "rover/shadow/ShadowRover.h"
#include "tests/rover/race/physics/StarterConstruction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>

namespace {

using namespace Zelv::Physics;
using Zelv::Data::RoverPartProperties;
using race_test::Construction;
using race_test::Starter;
namespace rs = Zelv::ReplaySystem;
// Seconds per simulated frame, so frame counts convert directly: 25 frames are 0.5 s and 100
// frames are 2 s.
constexpr double kStep = 0.02;

// Kinds whose templates and behaviours are built apart from the ordinary parts.
const std::set<std::string> kSpecialKinds = {
    "part_terra_damper",     "part_terra_wheel_big",   "part_terra_turbo",       "part_terra_propeller",
    "part_terra_gyroscope",  "part_terra_exhaust",     "part_sand_wheel_track",  "part_sand_broom",
    "part_sand_nitro",       "part_sand_auto_turbo",   "part_cave_muscle_arm",   "part_cave_chain_saw",
    "part_cave_propeller_twin", "part_ice_wheel_sticky", "part_ice_gyro_platform", "part_acid_wheel_multi",
    "part_acid_exhaust_twin", "part_acid_gravity",     "part_speedpack_platform", "part_speedpack_turbine"};

// Holds the loaded catalogue for the whole suite, while the loop, physics settings, race services
// and ground are rebuilt by each SetUp. A test calls Build to make a rover and then looks its
// parts up through Part.
class RoverParts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        engine::log::SetConsoleEnabled(false);
        engine::Preferences::OpenInMemory();
        Zelv::Data::GameDataLoader::LoadAll();
    }
    static void TearDownTestSuite() {
        Zelv::Data::GameDataLoader::ResetCatalogues();
        engine::Preferences::Close(false);
    }
    // Also called by hand for each part inside the test body, so it starts by resetting the loop
    // and the race services and may run repeatedly without a TearDown between. The ASSERT on the
    // layer settings leaves only this function, not the test that called it.
    void SetUp() override {
        engine::Loop::Reset();
        ResetRaceServices();
        InputController::OnInputPressed.Clear();
        engine::Physics2D::ResetSettings();
        ASSERT_TRUE(engine::Physics2D::LoadLayerSettingsFromContent());
        engine::Physics2D::InstallInLoop();
        RegisterRaceComponents();
        rs::RegisterShadowComponents();
        InstallPhysicsBindings();
        SetPartPropertySource([](std::string_view id, RoverPartProperties p) {
            return Zelv::Data::RoverPartsManager::Instance().GetPropertyValue(id, p, 0);
        });
        auto* ground = engine::GameObject::Create("Ground");
        ground->SetLayer(Zelv::Presets::LayerPresets::TerrainGrass);
        ground->GetTransform()->SetPosition({500, -2, 0});
        // The ground is 2000 units long against a drive of about 2 s, so the rover does not run
        // out of track.
        ground->AddComponent<engine::BoxCollider2D>()->SetSize({2000, 2});
        RaceStandIns().states.state = GameModeState::IN_GAME_SCENE;
        InputController::Instance();
    }
    void TearDown() override {
        engine::Loop::Reset();
        SetPartPropertySource({});
    }

    // Replaces `builder`, which Part and the test read afterwards. The container must be assigned
    // before BuildRealRover, and it is lifted to y = 0.02 only once the parts have been built. The
    // caller checks the returned hub for null.
    RoverBlackBox* Build(const Construction& c) {
        auto* go = engine::GameObject::Create("RoverBuilder");
        builder = go->AddComponent<RoverBuilder>();
        auto* container = engine::GameObject::Create("RoverContainer", go);
        builder->_roverPhysicModelContainer = container;
        builder->BuildRealRover(c.records);
        container->GetTransform()->SetPosition({0, 0.02f, 0});
        return builder->Hub();
    }

    // Needs an earlier Build, since `builder` starts out null. The name must match exactly, and an
    // unknown one gives nullptr.
    RoverPhysicsElement* Part(const std::string& name) const {
        for (auto* e : builder->GetPhysicsElements())
            if (e->Name() == name) return e;
        return nullptr;
    }

    RoverBuilder* builder = nullptr;
};

// Splits at the first slash only, so "a/b/c" is looked up as Art/a/b/c.svg under the content
// directory. An address without a slash, including an empty one, counts as not shipped.
bool ArtExists(const std::string& address) {
    const auto slash = address.find('/');
    return slash != std::string::npos &&
           std::filesystem::exists(std::filesystem::path(ROVER_CONTENT_DIR) / "Art" / address.substr(0, slash) / (address.substr(slash + 1) + ".svg"));
}

// Each ordinary part on the starter rover (a cockpit in place of the starter's): its templates load,
// the part is built and joined to the cockpit, its looks name shipped art, and it settles and drives
// without breaking or leaving the rover.
TEST_F(RoverParts, EveryOrdinaryPartBuildsRacesAndHasAShadow) {
    int checked = 0;
    for (const auto& item : Zelv::Data::RoverPartsManager::Instance().GetAllParts(false)) {
        const std::string id = item->ID();
        if (kSpecialKinds.count(id)) continue;
        SCOPED_TRACE(id);
        // The framework runs SetUp once per test, but this one test covers many parts, so each
        // gets a fresh world here. A failed ASSERT below ends the whole loop, leaving later parts
        // unchecked, whereas a failed EXPECT lets it go on.
        SetUp();
        ASSERT_NE(engine::Templates::Load(item->RoverPartPhysicsEl), nullptr);
        const engine::Template* shadow = engine::Templates::Load(item->RoverPartShadowEl);
        ASSERT_NE(shadow, nullptr);
        EXPECT_FALSE(shadow->Root()->GetComponentsInChildren<rs::RoverShadowBaseItem>(true).empty());

        Construction c = Starter();
        std::string name = id + "_extra";
        // A cockpit takes over the starter's cockpit record under its old name, so the record
        // count stays the same. Other parts add one record, named with "_extra" so as not to clash
        // with a starter part of the same kind, and need a link to the battery to be joined to the
        // rover.
        if (Zelv::Data::RoverPartsManager::IsCockpit(*item)) {
            name = "part_terra_cockpit_starter_0";
            c.Find(name)->ElementID = id;
        } else {
            c.Add(id, name, -0.5f, 2);
            c.Link("part_terra_battery_small_0", name, -0.5f, 1.5f);
        }
        RoverBlackBox* hub = Build(c);
        ASSERT_NE(hub, nullptr);
        ASSERT_EQ(builder->GetPhysicsElements().size(), c.records.size());
        EXPECT_EQ(hub->GetRoverPhysicsModel().size(), c.records.size());  // all joined to the cockpit
        RoverPhysicsElement* part = Part(name);
        ASSERT_NE(part, nullptr);
        EXPECT_GT(part->MaxHealth(), 0);

        // Without this check, a part with no sprite renderer would pass the art loop below, which
        // would have nothing to visit.
        auto* look = part->GetGameObject()->GetComponentInChildren<engine::render::SpriteRenderer>(true);
        ASSERT_NE(look, nullptr);
        for (auto* r : part->GetGameObject()->GetComponentsInChildren<engine::render::SpriteRenderer>(true))
            EXPECT_TRUE(ArtExists(r->sprite.Address())) << r->sprite.Address();

        // Half a second of settling before the run starts and the gas goes down. Damage or a lost
        // part in this phase also shows up in the checks after the drive.
        for (int i = 0; i < 25; ++i) engine::Loop::Frame(kStep);
        RaceStandIns().states.state = GameModeState::GAME_RUNING;
        RaceStandIns().pedals.gas = true;
        for (int i = 0; i < 100; ++i) engine::Loop::Frame(kStep);
        RaceStandIns().pedals = {};
        EXPECT_GT(hub->RoverCockpitPE()->GetTransform()->Position().x, 1.f);
        // The same count as before the drive, so a joint that broke on the way and dropped a part
        // from the hub's model is caught here.
        EXPECT_EQ(hub->GetRoverPhysicsModel().size(), c.records.size());
        EXPECT_EQ(part->ElementState, RoverPhysicsElement::ElementStates::Enabled);
        // A diverging simulation can leave NaN or infinite positions, so the part's own bodies are
        // checked one by one, beyond the cockpit's position.
        for (auto* rb : part->GetGameObject()->GetComponentsInChildren<engine::Rigidbody2D>(true))
            EXPECT_TRUE(std::isfinite(rb->Position().x) && std::isfinite(rb->Position().y));
        EXPECT_TRUE(RaceStandIns().states.fails.empty());
        engine::Loop::Reset();
        ++checked;
    }
    // Guards against an empty pass: if the catalogue came back short or the special list swallowed
    // too many kinds, the loop would otherwise succeed having tested little.
    EXPECT_GE(checked, 24);
}

}  // namespace
