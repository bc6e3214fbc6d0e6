// Day and night by the mission's planet: the race scene's two global lights, the lamps of the rover,
// the sprites that pick their material, and the floating stones.
#include "race/track/Lights.h"
#include "race/track/TrackRaceWorld.h"

#include "core/flow/FlowServices.h"
#include "data/catalogue/GameDataLoader.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Transform.h"
#include "engine/render/Light2D.h"
#include "engine/render/Material.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/services/Preferences.h"
#include "engine/tween/LoopInstall.h"
#include "engine/tween/Tweens.h"
#include "rover/race/RaceServices.h"
#include "rover/race/Register.h"
#include "rover/race/RoverLights.h"

#include "tests/race/track/OnMission.h"

#include <gtest/gtest.h>

namespace {

using namespace Zelv::Track;
using Zelv::Data::BiomeType;

using tracktest::OnMission;

// IsDayBiome is static and asked here without a scene, so the rule is checked apart from the light
// objects. Cave and Halloween are the two dark biomes. A failure prints the biome's number, since
// the rows carry no name.
TEST(DayAndNight, OnlyTheNightBiomesAreDark) {
    const struct {
        BiomeType biome;
        bool day;
    } cases[] = {{BiomeType::Terra, true}, {BiomeType::Sand, true},      {BiomeType::Ice, true},   {BiomeType::Cave, false},
                 {BiomeType::Acid, true},  {BiomeType::Halloween, false}, {BiomeType::Xmas, true}, {BiomeType::Aqua, true}};
    for (const auto& c : cases) EXPECT_EQ(LightController::IsDayBiome(c.biome), c.day) << int(c.biome);
}

// Each campaign planet's mission, as the race world sets up its track: the day light or the night
// light, the rover's lamps, and the sprites' materials follow the planet; an unknown mission is day.
TEST(DayAndNight, TheRaceSceneLightsFollowTheCurrentMissionsPlanet) {
    // The catalogues are loaded once, before the loop, because every row looks up its mission in
    // the same data; preferences are opened in memory for the whole test.
    engine::log::SetConsoleEnabled(false);
    engine::Preferences::OpenInMemory();
    Zelv::Data::GameDataLoader::LoadAll();
    const struct {
        const char* mission;
        // The one night row sits between day rows, so the loop goes from day to night at l4_m2 and
        // back to day at l5_m4. A night state carried over from one row to the next would fail
        // there.
        bool day;
    } cases[] = {{"l1_m1", true}, {"l2_m3", true}, {"l3_m5", true}, {"l4_m2", false}, {"l5_m4", true}, {"no_such_mission", true}};
    // Both materials live outside the loop, so each row can tell them apart by address.
    auto lit = std::make_shared<engine::render::Material>("TestLit", engine::render::MaterialEffect::Lit);
    auto unlit = std::make_shared<engine::render::Material>("TestUnlit", engine::render::MaterialEffect::Unlit);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mission);
        // Each row starts from an empty scene. The race components are registered before
        // InstallTrackWorld and InitTrack, and the mission is set after ResetServices but before
        // InitTrack, which picks the light from it.
        engine::Loop::Reset();
        Zelv::Flow::ResetServices();
        Zelv::Physics::ResetRaceServices();
        Zelv::Physics::RegisterRaceComponents();
        InstallTrackWorld();
        Zelv::Flow::SetPlayerProgress(std::make_unique<OnMission>(c.mission));
        Zelv::Flow::Services().raceWorld->InitTrack();

        auto* lights = LightController::Instance();
        ASSERT_NE(lights, nullptr);
        EXPECT_EQ(lights->_dayGlobalLight->ActiveSelf(), c.day);
        EXPECT_EQ(lights->_nightGlobalLight->ActiveSelf(), !c.day);
        // The same answer is asked for in three places: the track controller's link to this light
        // controller, its own IsDay, and the separate LightController of the Physics namespace
        // that the rover side reads.
        EXPECT_EQ(TrackController::Instance()->_lightController.Get(), lights);
        EXPECT_EQ(TrackController::Instance()->IsDay(), c.day);
        EXPECT_EQ(Zelv::Physics::LightController::IsDay(), c.day);
        // Each comparison adds 0 or 1, so this counts the global lights. A second one left
        // shining, from this scene or from the row before, would make it 2.
        int globals = 0;
        for (auto* l : engine::render::Light2D::All()) globals += l->type == engine::render::LightType::Global;
        EXPECT_EQ(globals, 1);

        auto* lamp = engine::GameObject::Create("Lamp");
        auto* light = lamp->AddComponent<engine::render::Light2D>();
        auto* fx = lamp->AddComponent<Zelv::Physics::RoverLightObjectFX>();
        fx->_light = light;
        // The component was added to an active object before its light was assigned. Switching the
        // object off and on makes it enable again with the field filled in. The rock below needs
        // the same step for its materials and target.
        lamp->SetActive(false);
        lamp->SetActive(true);
        EXPECT_EQ(light->Enabled(), !c.day);

        auto* rock = engine::GameObject::Create("Rock");
        auto* sprite = rock->AddComponent<engine::render::SpriteRenderer>();
        auto* selector = rock->AddComponent<LightMaterialSelector>();
        selector->spriteLitMaterial = engine::render::MaterialRef(lit);
        selector->spriteUnlitMaterial = engine::render::MaterialRef(unlit);
        selector->targetRender = sprite;
        rock->SetActive(false);
        rock->SetActive(true);
        // Day takes the unlit material and night the lit one. The pointers are compared through
        // SharedMaterial, so an equal copy of the material would not pass.
        EXPECT_EQ(sprite->SharedMaterial().get(), c.day ? unlit.get() : lit.get());
    }
    Zelv::Flow::SetPlayerProgress(nullptr);
    Zelv::Flow::ResetServices();
    Zelv::Data::GameDataLoader::ResetCatalogues();
    engine::Loop::Reset();
}

TEST(FloatingStones, AStoneBobsUpByItsDistanceTimesItsDrawAndBackAndRestsWhileInactive) {
    // The tweens are installed into the loop after both resets, so that Loop::Frame also advances
    // them.
    engine::Loop::Reset();
    engine::tween::Tweens::Reset();
    engine::tween::InstallInLoop();
    RegisterLightComponents();
    auto* go = engine::GameObject::Create("Stone");
    // The object stays inactive until the draw, distance, duration and curve are set, so that the
    // bob starts from these values when it is activated.
    go->SetActive(false);
    go->GetTransform()->SetPosition({3, 2, 0});
    auto* stone = go->AddComponent<LevitationStoneTweenController>();
    stone->random = [] { return 1.f; };  // the highest draw: 1.2 x the distance
    stone->_distance = 0.5f;
    stone->_duration = 1;
    stone->_curve.AddKey(0, 0);
    stone->_curve.AddKey(1, 1);
    go->SetActive(true);
    // 50 frames of 0.02 s make one second, the whole _duration. The stone started at y = 2 and
    // rises 0.5 x 1.2 = 0.6, which gives 2.6.
    for (int i = 0; i < 50; ++i) engine::Loop::Frame(0.02);
    EXPECT_NEAR(go->GetTransform()->Position().y, 2.6f, 0.02f);  // at the top after one second
    // 25 more frames are half of the way back. The bounds are wide enough for any reasonable shape
    // of the descent, yet leave out both ends, 2 and 2.6.
    for (int i = 0; i < 25; ++i) engine::Loop::Frame(0.02);
    const float halfway = go->GetTransform()->Position().y;
    EXPECT_GT(halfway, 2.05f);
    EXPECT_LT(halfway, 2.55f);  // on its way back down
    // While inactive the stone must hold the height it had, neither moving on nor jumping back to
    // its start. A tween still running would show within these 0.2 s.
    go->SetActive(false);
    for (int i = 0; i < 10; ++i) engine::Loop::Frame(0.02);
    EXPECT_FLOAT_EQ(go->GetTransform()->Position().y, halfway);
    engine::tween::Tweens::Reset();
    engine::Loop::Reset();
}

}  // namespace
