/*
 * Gathers values that are fixed at compile time together with small stateless functions that
 * choose among them. The colour functions taking an enumeration cast it to int and pass it to a
 * helper working on the bare number, so the enumerations themselves need not be included. Layer
 * tests likewise come in two levels: constexpr ones on a layer number, and ones on a GameObject
 * that fetch the number first. The layer and tag lists are the exception to compile-time data,
 * being built at run time on first request.
 */
#pragma once
// Shared constants: named colours and the colour rules for rarities, currencies and health,
// uniform scales, physics layers with their tests, object tags, and physics tuning constants.
// Functions taking one of the game's enumerations read it by its fixed value (rarities Common 0,
// Rare 1, Epic 2, Legendary 3; currencies COINS 0, CRYSTALS 1, KEYCARDS 2 ...).
#include "engine/kernel/Math.h"
#include "engine/window/Color.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {
// A forward declaration is enough because this header uses GameObject only through pointers.
class GameObject;
}

namespace Zelv::Presets {

// Two notations are mixed here: Color::Float takes components from 0 to 1, while the braced and
// plain constructors take 0 to 255. Copying numbers from one form to the other changes the colour
// completely.
class ColorPresets {
public:
    // Both limits are shares of full health, not percentages, and are inclusive. The middle limit
    // must stay above the critical one, or GetHPTextColor could never answer the middle colour.
    static constexpr float MIDDLE_HEALTH_PERCENT = 0.4f;
    static constexpr float CRITICAL_HEALTH_PERCENT = 0.2f;

    static constexpr engine::Color NORMAL = engine::Color::Float(1, 1, 1, 1);
    // White with zero alpha rather than transparent black, so a blend between NORMAL and this
    // value changes only the opacity.
    static constexpr engine::Color TRANSPARENT = engine::Color::Float(1, 1, 1, 0);
    static constexpr engine::Color TRANSPARENT_0_5 = engine::Color::Float(1, 1, 1, 0.5f);
    static constexpr engine::Color TRANSPARENT_0_7 = engine::Color::Float(1, 1, 1, 0.7f);
    static constexpr engine::Color TRANSPARENT_0_35 = engine::Color::Float(1, 1, 1, 0.35f);
    static constexpr engine::Color BG_MISSION_NORMAL{88, 108, 123, 255};
    static constexpr engine::Color BG_MISSION_BLACK = engine::Color::Float(0, 0, 0, 0.4f);
    static constexpr engine::Color DIFFICULTY_EASY{158, 218, 98, 255};
    static constexpr engine::Color DIFFICULTY_NORMAL{142, 194, 223, 255};
    static constexpr engine::Color DIFFICULTY_HARD{221, 20, 20, 255};
    // WithAlpha works on the 0 to 255 scale: 0.6 * 255 = 153, and 0.8 * 255 = 204 for the stronger
    // shadows below.
    static constexpr engine::Color RARITY_COMMON = engine::Color(153, 255, 255).WithAlpha(153);         // alpha 0.6
    static constexpr engine::Color RARITY_RARE = engine::Color(255, 204, 255).WithAlpha(153);           // alpha 0.6
    static constexpr engine::Color RARITY_EPIC = engine::Color(247, 185, 0).WithAlpha(153);             // alpha 0.6
    static constexpr engine::Color RARITY_SHADOW_COMMON{37, 118, 253, 255};
    static constexpr engine::Color RARITY_SHADOW_RARE{152, 33, 171, 255};
    static constexpr engine::Color RARITY_SHADOW_EPIC = engine::Color(255, 134, 0).WithAlpha(204);      // alpha 0.8
    static constexpr engine::Color STARROAD_LOCKED_REWARD_COLOR{131, 148, 157, 255};
    static constexpr engine::Color PART_HEALTH_MIDDLE_COLOR{255, 245, 0, 255};
    static constexpr engine::Color PART_HEALTH_CRITICAL_COLOR{255, 0, 31, 255};
    static constexpr engine::Color CURRENCY_SHADOW_COINS = engine::Color(255, 170, 0).WithAlpha(204);      // alpha 0.8
    static constexpr engine::Color CURRENCY_SHADOW_CRYSTALS = engine::Color(219, 86, 190).WithAlpha(204);  // alpha 0.8
    static constexpr engine::Color CURRENCY_SHADOW_KEYCARDS = engine::Color(176, 255, 243).WithAlpha(153); // alpha 0.6

    // (r/255, g/255, b/255) with alpha 1; components outside 0..255 are held at the ends.
    static constexpr engine::Color NormalizeColor(float r, float g, float b) {
        // Expects byte-scale input: (51, 102, 255) becomes (0.2, 0.4, 1). Input already between 0
        // and 1 would come out almost black, since 1 / 255 is about 0.004.
        return engine::Color::Float(r / 255.f, g / 255.f, b / 255.f, 1.f);
    }
    // 0xRRGGBB, opaque.
    static constexpr engine::Color HexColor(std::uint32_t hex) { return engine::Color::Hex(hex & 0xFFFFFFu, false); }

    // Epic and Rare have their own shadow colour; every other rarity (Legendary too) the Common one.
    template <typename Rarity>
        requires std::is_enum_v<Rarity>
    static constexpr engine::Color GetShadowColorByPartRarity(Rarity rarityType) {
        // The choice rests on the enumerator's number, so renumbering the rarity enumeration
        // changes colours without a compile error. A plain int is rejected by the constraint and
        // has to go to ShadowColorByRarityValue.
        return ShadowColorByRarityValue(static_cast<int>(rarityType));
    }
    // Coins, crystals and keycards have their own shadow colour; every other currency opaque white.
    template <typename Currency>
        requires std::is_enum_v<Currency>
    static constexpr engine::Color GetShadowColorByCurrency(Currency currencyType) {
        // Depends on enumerator numbers in the same way: inserting a currency before KEYCARDS
        // would shift the colours of those after it.
        return ShadowColorByCurrencyValue(static_cast<int>(currencyType));
    }
    // Health share 0.2 or less: critical; 0.4 or less: middle; otherwise the fallback, else white.
    static constexpr engine::Color GetHPTextColor(float normalizedHP, std::optional<engine::Color> fallback = {}) {
        // The lower limit has to be tested first, because a critical share also satisfies the
        // middle test. For example 0.15 stops here, 0.3 stops at the next line, and 0.5 reaches
        // the fallback. Negative shares count as critical.
        if (normalizedHP <= CRITICAL_HEALTH_PERCENT) return PART_HEALTH_CRITICAL_COLOR;
        if (normalizedHP <= MIDDLE_HEALTH_PERCENT) return PART_HEALTH_MIDDLE_COLOR;
        // The optional separates "no fallback given" from a fallback that happens to be black or
        // fully transparent.
        return fallback ? *fallback : engine::Color::White;
    }
    // Health share 0.2 or less: critical; otherwise the fallback, else black.
    static constexpr engine::Color GetGPBackgroundColor(float normalizedHP, std::optional<engine::Color> fallback = {}) {
        // There is no middle step here: a share of 0.3 yields the fallback, although
        // GetHPTextColor gives the middle colour for the same share.
        if (normalizedHP <= CRITICAL_HEALTH_PERCENT) return PART_HEALTH_CRITICAL_COLOR;
        return fallback ? *fallback : engine::Color::Black;
    }

    // Values outside the known rarities do not fail: 2 gives Epic, 1 gives Rare, and 0, 3 or -1
    // all end at Common.
    static constexpr engine::Color ShadowColorByRarityValue(int rarityValue) {
        if (rarityValue == 2) return RARITY_SHADOW_EPIC;
        if (rarityValue == 1) return RARITY_SHADOW_RARE;
        return RARITY_SHADOW_COMMON;
    }
    // Zero needs its own test here, unlike in the rarity version, because the final return is
    // white and not the colour of value 0.
    static constexpr engine::Color ShadowColorByCurrencyValue(int currencyValue) {
        if (currencyValue == 0) return CURRENCY_SHADOW_COINS;
        if (currencyValue == 1) return CURRENCY_SHADOW_CRYSTALS;
        if (currencyValue == 2) return CURRENCY_SHADOW_KEYCARDS;
        return engine::Color::White;
    }
};

// Uniform scale vectors.
struct ScalePresets {
    // NORMAL leaves a size unchanged, while ZERO collapses all three axes, so a scale of ZERO
    // cannot be undone by dividing.
    static constexpr engine::Vector3 NORMAL{1, 1, 1};
    static constexpr engine::Vector3 ZERO{0, 0, 0};
    static constexpr engine::Vector3 ZOOM_1_2{1.2f, 1.2f, 1.2f};
    static constexpr engine::Vector3 ZOOM_2{2, 2, 2};
    static constexpr engine::Vector3 ZOOM_1_95{1.95f, 1.95f, 1.95f};
    static constexpr engine::Vector3 ZOOM_1_5{1.5f, 1.5f, 1.5f};
    static constexpr engine::Vector3 ZOOM_0_7{0.7f, 0.7f, 0.7f};
    static constexpr engine::Vector3 ZOOM_0_6{0.6f, 0.6f, 0.6f};
    static constexpr engine::Vector3 ZOOM_0_5{0.5f, 0.5f, 0.5f};
    static constexpr engine::Vector3 ZOOM_0_3{0.3f, 0.3f, 0.3f};
    static constexpr engine::Vector3 ZOOM_0_1{0.1f, 0.1f, 0.1f};
};

// Physics and render layers (0..31).
struct LayerPresets {
    // These are layer indices, not bit masks: as a mask, layer 22 would be 1 << 22 = 4194304. The
    // numbering has gaps, such as 3, 10 and 17, so looping from 0 to 31 also meets numbers that
    // have no name here.
    static constexpr int Default = 0;
    static constexpr int TransparentFX = 1;
    static constexpr int IgnoreRaycast = 2;
    static constexpr int Water = 4;
    static constexpr int UI = 5;
    static constexpr int ParallaxBackground = 9;  // drawn by the background's own camera
    static constexpr int TerrainDust = 11;
    static constexpr int RoverPhysicWheelElements = 14;
    static constexpr int RoverPhysicTracks = 16;
    static constexpr int RoverPhysicFender = 18;
    static constexpr int DeathTrigger = 19;
    static constexpr int ConnectionPoint = 20;
    static constexpr int RoverModelElement = 21;
    static constexpr int RoverPhysicParts = 22;
    static constexpr int RoverPhysicWheels = 23;
    static constexpr int GestureScroll = 24;  // the scroll areas of the touch-gesture input
    static constexpr int TrackDecor = 25;
    // A part moved to this layer or to DisabledRoverPhysicParts stops matching IsPhysicPartLayer
    // and IsRoverAndHeroLayer, and matches IsDisabledOrBrokenPartLayer instead.
    static constexpr int BrokenRoverPhysicParts = 26;
    static constexpr int RoverShadowElement = 27;
    static constexpr int DisabledRoverPhysicParts = 28;
    static constexpr int Hero = 29;
    static constexpr int TerrainDirt = 30;
    // The highest index; in a 32-bit mask it occupies the top bit, so shift an unsigned 1 to avoid
    // a negative result.
    static constexpr int TerrainGrass = 31;

    struct Named {
        // Not owned: the entries from All() point at string literals, which live as long as the
        // program.
        const char* name;
        int layer;
    };
    // Every named layer, in ascending order.
    static const std::vector<Named>& All();
    // The layer of a name, or -1.
    static int ByName(std::string_view name);
};

// Object tags (each value equals its name).
struct TagPresets {
    // Tags are separate from layers even where the words coincide. LayerPresets::ByName("Hero")
    // finds layer 29, but ByName("Cabin") gives -1 because Cabin is only a tag.
    static constexpr const char* Level = "Level";
    static constexpr const char* Hero = "Hero";
    static constexpr const char* Ice = "Ice";
    static constexpr const char* Lava = "Lava";
    static constexpr const char* BrokenObject = "BrokenObject";
    static constexpr const char* DisabledRoverPhysicParts = "DisabledRoverPhysicParts";
    static constexpr const char* Cabin = "Cabin";
    static constexpr const char* Item = "Item";
    static constexpr const char* SoundActive = "SoundActive";
    static constexpr const char* SoundFree = "SoundFree";

    // Refers to the same vector on each call, so the reference may be kept.
    static const std::vector<std::string>& All();
};

// Plain numbers with no logic attached; being compile-time constants, a changed value takes effect
// only once the code using it is rebuilt.
struct PhysicPresets {
    // The y axis points up, so the downward pull is negative.
    static constexpr engine::Vector2 DefaultGravity{0.f, -9.81f};

    // The int constants divide as integers when both operands are int: WHEEL_POWER_CONST /
    // WHEEL_FRICTION_CONST is 6 / 5 = 1, not 1.2. Convert one side to float where the fraction
    // matters.
    static constexpr int WHEEL_MAX_SPEED_CONST_1 = 160;
    static constexpr int WHEEL_MAX_SPEED_CONST_2 = 60;
    static constexpr int WHEEL_POWER_CONST = 6;
    static constexpr int WHEEL_FRICTION_CONST = 5;
    // The sign is part of the value: a factor of -0.5 turns 100 into -50, reversing as well as
    // halving.
    static constexpr float MAX_SPEED_BACK_MODIFIER = -0.5f;
    static constexpr float TURBINE_POWER_CONST = 0.043f;
    static constexpr int CHAINSAW_POWER_DAMAGE_CONST = 15;
    static constexpr int CHAINSAW_POWER_WHEEL_CONST = 10;
    static constexpr int GYROPLATFORM_POWER_CONST = 8;
    static constexpr int GYRO_POWER_CONST_1 = 25;
    static constexpr float GYRO_POWER_CONST_2 = 1.1f;
    static constexpr float GYRO_FORWARD_MODIFIER = 0.05f;
    // Opposite in sign to GYRO_FORWARD_MODIFIER and far larger in size, so the two cannot be
    // swapped or merged into one magnitude.
    static constexpr float GYRO_BACKWARD_MODIFIER = -1.87f;
    static constexpr int DURABILITY_MODIFIER = 7;
    static constexpr int MASS_MODIFIER = 5;
    static constexpr float NITRO_RPM_CONST_1 = 0.02f;
    static constexpr float NITRO_RPM_CONST_2 = 1.35f;
    static constexpr float NITRO_TORQ_CONST_1 = 0.2f;
    static constexpr float NITRO_TORQ_CONST_2 = 0.7f;
    static constexpr float NITRO_DURATION = 10.f;
    static constexpr float NITRO_DEFLATE_DURATION = 5.f;
    static constexpr int NITRO_RANDOM_DIRECTION_FORCE = 750;
    static constexpr float REPAIR_KIT_VALID_SPEED = 10.f;
    static constexpr float EXHAUST_POWER_CONST = 28.f;
    static constexpr float MAX_TOLV_SPEED_SUPER_CONST = 1500.f;
    static constexpr float TOLV_BOMB_DAMAGE_PERIOD = 3.f;
    // Still below 2^24 = 16777216, up to which a float represents whole numbers exactly.
    static constexpr float TOLV_WHEEL_DAMAGE_CONST = 9999999.f;
    static constexpr float SPEED_PACK_BATTERY_ACTIVATION_ACCELERATE = 0.5f;
    static constexpr float SPEED_PACK_BATTERY_CAPACITY_BONUS_MULTIPLIER = 0.2f;
    static constexpr float SPEED_PACK_PLATFORM_FORCE = 100.f;
    static constexpr float SPEED_PACK_GRAVITY_HEIGHT = 0.37f;
    static constexpr float DAMAGE_TEXT_MULT = 9.f;
    static constexpr float DAMAGE_TEXT_POWER = 0.4f;
    static constexpr int DAMAGE_TO_PUBLISH = 10;
    static constexpr float COMBINE_TIME = 0.15f;
    static constexpr float DAMAGE_TEXT_START_TORQUE = 0.005f;
};

// Layer tests; each reads the layer of the given object (nullptr: false).
class LayerHelper {
public:
    // Matches layers 22, 23, 14, 16 and 29. Fenders (18), model elements (21) and broken or
    // disabled parts (26, 28) do not match, so this is not a test for everything with Rover in its
    // name.
    static constexpr bool IsRoverAndHeroLayer(int layer) {
        return layer == LayerPresets::RoverPhysicParts || layer == LayerPresets::RoverPhysicWheels ||
               layer == LayerPresets::RoverPhysicWheelElements || layer == LayerPresets::RoverPhysicTracks ||
               layer == LayerPresets::Hero;
    }
    // Dust counts as terrain along with dirt and grass, while Water does not; callers that want
    // both use IsTerrainOrFluidLayer.
    static constexpr bool IsTerrainLayer(int layer) {
        return layer == LayerPresets::TerrainGrass || layer == LayerPresets::TerrainDirt ||
               layer == LayerPresets::TerrainDust;
    }
    // Looks at the layer alone. Lava exists here as a tag, so an object tagged Lava matches only
    // if its layer is Water.
    static constexpr bool IsFluidLayer(int layer) { return layer == LayerPresets::Water; }
    // Built from the two narrower tests, so a layer added to either is picked up here as well.
    static constexpr bool IsTerrainOrFluidLayer(int layer) { return IsTerrainLayer(layer) || IsFluidLayer(layer); }
    // Narrower than IsRoverAndHeroLayer: wheels on layer 23 pass that test but fail this one.
    static constexpr bool IsPhysicPartLayer(int layer) { return layer == LayerPresets::RoverPhysicParts; }
    static constexpr bool IsDisabledOrBrokenPartLayer(int layer) {
        return layer == LayerPresets::BrokenRoverPhysicParts || layer == LayerPresets::DisabledRoverPhysicParts;
    }
    static constexpr bool IsTrackDecorLayer(int layer) { return layer == LayerPresets::TrackDecor; }
    static constexpr bool IsDeathTriggerLayer(int layer) { return layer == LayerPresets::DeathTrigger; }

    // The object versions read the layer at the moment of the call, so an answer kept from before
    // ChangeLayerRecursive may no longer hold.
    static bool IsRoverAndHero(const engine::GameObject* target);
    static bool IsTerrain(const engine::GameObject* target);
    static bool IsTerrainOrFluid(const engine::GameObject* target);
    static bool IsFluid(const engine::GameObject* target);
    static bool IsPhysicPart(const engine::GameObject* target);
    static bool IsDisabledOrBrokenPart(const engine::GameObject* target);
    static bool IsTrackDecor(const engine::GameObject* target);
    static bool IsDeathTrigger(const engine::GameObject* target);

    // Sets the layer of the object and of every descendant, depth first, children in order.
    static void ChangeLayerRecursive(engine::GameObject* target, int layer);
};

}  // namespace Zelv::Presets
