// Shared colours and their rules, layers and their tests, the layer and tag set-up content.
#include "core/toolkit/LayerSetup.h"
#include "core/toolkit/Presets.h"
#include "data/catalogue/CatalogueEnums.h"
#include "data/catalogue/Currency.h"

#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Zelv::Presets;

using Zelv::Data::RarityType;
using Zelv::GameCurrency::CurrencyTypes;

TEST(ColorPresets, HealthColoursAtTheirBoundaries) {
    // Differs from the white and black defaults, so a result equal to it shows that the argument
    // was used.
    const engine::Color fallback{10, 20, 30, 255};
    EXPECT_EQ(ColorPresets::GetHPTextColor(0.4f), ColorPresets::PART_HEALTH_MIDDLE_COLOR);
    EXPECT_EQ(ColorPresets::GetHPTextColor(0.2f), ColorPresets::PART_HEALTH_CRITICAL_COLOR);
    EXPECT_EQ(ColorPresets::GetHPTextColor(0.0f), ColorPresets::PART_HEALTH_CRITICAL_COLOR);
    EXPECT_EQ(ColorPresets::GetHPTextColor(0.41f), engine::Color::White);
    EXPECT_EQ(ColorPresets::GetHPTextColor(0.41f, fallback), fallback);
    EXPECT_EQ(ColorPresets::GetGPBackgroundColor(0.41f), engine::Color::Black);
    EXPECT_EQ(ColorPresets::GetGPBackgroundColor(0.3f, fallback), fallback) << "the background has no middle colour";
    EXPECT_EQ(ColorPresets::GetGPBackgroundColor(0.2f, fallback), ColorPresets::PART_HEALTH_CRITICAL_COLOR);
}

TEST(ColorPresets, NamedColoursAndRules) {
    // The number is split into bytes from the top: FF gives red 255, 80 gives green 128, 00 gives
    // blue 0. Alpha is not part of the input and becomes 255.
    EXPECT_EQ(ColorPresets::HexColor(0xFF8000), (engine::Color{255, 128, 0, 255}));
    // The channels are passed in the range 0 to 255, not 0 to 1.
    EXPECT_EQ(ColorPresets::NormalizeColor(88, 108, 123), ColorPresets::BG_MISSION_NORMAL);
    // Transparent is white with zero alpha, so a fade from it to opaque white changes nothing but
    // the alpha.
    EXPECT_EQ(ColorPresets::TRANSPARENT, (engine::Color{255, 255, 255, 0}));
    // Alpha is kept as a byte: 102 is 0.4 of 255, and the 153 of the common rarity below is 0.6 of
    // it.
    EXPECT_EQ(ColorPresets::BG_MISSION_BLACK, (engine::Color{0, 0, 0, 102}));
    EXPECT_EQ(ColorPresets::RARITY_COMMON, (engine::Color{153, 255, 255, 153}));
    EXPECT_EQ(ColorPresets::PART_HEALTH_CRITICAL_COLOR, (engine::Color{255, 0, 31, 255}));

    EXPECT_EQ(ColorPresets::GetShadowColorByPartRarity(RarityType::Epic), ColorPresets::RARITY_SHADOW_EPIC);
    EXPECT_EQ(ColorPresets::GetShadowColorByPartRarity(RarityType::Rare), ColorPresets::RARITY_SHADOW_RARE);
    // Legendary shares the shadow of the common rarity, so a caller gets a usable colour for it
    // too.
    EXPECT_EQ(ColorPresets::GetShadowColorByPartRarity(RarityType::Legendary), ColorPresets::RARITY_SHADOW_COMMON);
    EXPECT_EQ(ColorPresets::GetShadowColorByCurrency(CurrencyTypes::KEYCARDS), ColorPresets::CURRENCY_SHADOW_KEYCARDS);
    // This currency gets plain white instead of a shadow preset.
    EXPECT_EQ(ColorPresets::GetShadowColorByCurrency(CurrencyTypes::XMAS_BELL), engine::Color::White);
}

// Each row gives the answer of all eight helpers for one layer, so a helper that accepts a layer
// too many fails just as one that misses a layer.
TEST(LayerHelper, LayerTestsByTable) {
    struct Row {
        int layer;
        // The rows are filled by position, so the order of these flags must match the columns of
        // the table; swapping two would still compile.
        bool roverAndHero, terrain, terrainOrFluid, fluid, physicPart, disabledOrBroken, decor, death;
    };
    // Some neighbours differ on purpose: the fender is no part of the rover group,
    // RoverPhysicParts alone counts as a physic part, and water passes the terrain-or-fluid test
    // but not the terrain test.
    const Row rows[] = {
        {LayerPresets::RoverPhysicParts, true, false, false, false, true, false, false, false},
        {LayerPresets::RoverPhysicWheels, true, false, false, false, false, false, false, false},
        {LayerPresets::RoverPhysicWheelElements, true, false, false, false, false, false, false, false},
        {LayerPresets::RoverPhysicTracks, true, false, false, false, false, false, false, false},
        {LayerPresets::Hero, true, false, false, false, false, false, false, false},
        {LayerPresets::RoverPhysicFender, false, false, false, false, false, false, false, false},
        {LayerPresets::TerrainGrass, false, true, true, false, false, false, false, false},
        {LayerPresets::TerrainDirt, false, true, true, false, false, false, false, false},
        {LayerPresets::TerrainDust, false, true, true, false, false, false, false, false},
        {LayerPresets::Water, false, false, true, true, false, false, false, false},
        {LayerPresets::BrokenRoverPhysicParts, false, false, false, false, false, true, false, false},
        {LayerPresets::DisabledRoverPhysicParts, false, false, false, false, false, true, false, false},
        {LayerPresets::TrackDecor, false, false, false, false, false, false, true, false},
        {LayerPresets::DeathTrigger, false, false, false, false, false, false, false, true},
        {LayerPresets::Default, false, false, false, false, false, false, false, false},
    };
    engine::Loop::Reset();
    // One object is enough, as the helpers judge it by the layer it has at the moment of the call.
    engine::GameObject* go = engine::GameObject::Create("probe");
    for (const auto& r : rows) {
        go->SetLayer(r.layer);
        EXPECT_EQ(LayerHelper::IsRoverAndHero(go), r.roverAndHero) << r.layer;
        EXPECT_EQ(LayerHelper::IsTerrain(go), r.terrain) << r.layer;
        EXPECT_EQ(LayerHelper::IsTerrainOrFluid(go), r.terrainOrFluid) << r.layer;
        EXPECT_EQ(LayerHelper::IsFluid(go), r.fluid) << r.layer;
        EXPECT_EQ(LayerHelper::IsPhysicPart(go), r.physicPart) << r.layer;
        EXPECT_EQ(LayerHelper::IsDisabledOrBrokenPart(go), r.disabledOrBroken) << r.layer;
        EXPECT_EQ(LayerHelper::IsTrackDecor(go), r.decor) << r.layer;
        EXPECT_EQ(LayerHelper::IsDeathTrigger(go), r.death) << r.layer;
    }
    // A null object is a permitted argument here and simply belongs to no group.
    EXPECT_FALSE(LayerHelper::IsRoverAndHero(nullptr));
    engine::Loop::Reset();
}

// The tree is root with children a and c, and b below a. The grandchild b shows that the walk goes
// deeper than the direct children.
TEST(LayerHelper, ChangeLayerRecursiveReachesEveryDescendant) {
    engine::Loop::Reset();
    engine::GameObject* root = engine::GameObject::Create("root");
    engine::GameObject* a = engine::GameObject::Create("a", root);
    engine::GameObject* b = engine::GameObject::Create("b", a);
    engine::GameObject* c = engine::GameObject::Create("c", root);
    c->SetActive(false);  // inactive children too
    LayerHelper::ChangeLayerRecursive(root, LayerPresets::BrokenRoverPhysicParts);
    // The root itself is in the list, since it has to change along with its descendants.
    for (auto* o : {root, a, b, c}) EXPECT_EQ(o->Layer(), LayerPresets::BrokenRoverPhysicParts) << o->Name();
    engine::Loop::Reset();
}

TEST(LayerSetup, ShippedSetupAgreesWithThePresets) {
    auto setup = LayerSetup::Load();
    // Stops the test here, because everything below dereferences the optional.
    ASSERT_TRUE(setup.has_value());
    // The layer number is the index into names, so a name moved to another slot in the set-up
    // fails even if the spelling is right.
    for (const auto& named : LayerPresets::All()) EXPECT_EQ(setup->names[static_cast<size_t>(named.layer)], named.name);
    // The loop above finds each preset in the set-up; equal counts then rule out a named layer in
    // the set-up that has no preset.
    int namedCount = 0;
    for (const auto& n : setup->names) namedCount += n.empty() ? 0 : 1;
    EXPECT_EQ(namedCount, static_cast<int>(LayerPresets::All().size()));
    for (const auto& tag : TagPresets::All())
        EXPECT_NE(std::find(setup->tags.begin(), setup->tags.end(), tag), setup->tags.end()) << tag;
    // The rover collides with the ground and the world but not with itself or its pilot.
    EXPECT_TRUE(setup->Collides(LayerPresets::RoverPhysicWheels, LayerPresets::TerrainGrass));
    EXPECT_TRUE(setup->Collides(LayerPresets::Hero, LayerPresets::DeathTrigger));
    EXPECT_FALSE(setup->Collides(LayerPresets::RoverPhysicParts, LayerPresets::RoverPhysicWheels));
    EXPECT_FALSE(setup->Collides(LayerPresets::Hero, LayerPresets::RoverPhysicParts));
    EXPECT_FALSE(setup->Collides(LayerPresets::UI, LayerPresets::Default));
    // All 32 by 32 pairs are compared in both orders, as a pair of colliding objects may be asked
    // about from either side.
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b) EXPECT_EQ(setup->Collides(a, b), setup->Collides(b, a));
}

// Each text breaks one rule: the top level is no object, layer 32 lies beyond the last slot 31,
// two names claim layer 1, and a collision names an undeclared layer. Each refusal returns an
// empty optional and logs one line, which makes four.
TEST(LayerSetup, MalformedSetupIsRefusedWithAReason) {
    engine::LogCapture logs;
    EXPECT_FALSE(LayerSetup::Parse("[]").has_value());
    EXPECT_FALSE(LayerSetup::Parse(R"({"layers":{"A":32}})").has_value());
    EXPECT_FALSE(LayerSetup::Parse(R"({"layers":{"A":1,"B":1}})").has_value());
    EXPECT_FALSE(LayerSetup::Parse(R"({"layers":{"A":1},"collisions":{"A":["Nope"]}})").has_value());
    EXPECT_EQ(logs.Lines().size(), 4u);
    // The pair is listed under A only, yet asking for layer 3 against 1 succeeds, so Parse enters
    // it in both directions. A layer does not collide with itself unless that is listed, hence the
    // false for 1 against 1.
    auto ok = LayerSetup::Parse(R"({"layers":{"A":1,"B":3},"collisions":{"A":["B"]}})");
    ASSERT_TRUE(ok.has_value());
    EXPECT_TRUE(ok->Collides(3, 1));
    EXPECT_FALSE(ok->Collides(1, 1));
}
