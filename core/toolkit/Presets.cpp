/*
 * Holds the name tables for layers and tags and the layer operations that need a real GameObject.
 * The object tests share one path: LayerOf turns the pointer into a number, and the matching
 * constexpr test in LayerHelper decides. The tables are built on first use and then shared by
 * reference, and ByName searches the layer table.
 */
#include "core/toolkit/Presets.h"

#include "engine/kernel/GameObject.h"

namespace Zelv::Presets {

const std::vector<LayerPresets::Named>& LayerPresets::All() {
    // A constant added to LayerPresets must also be entered here by hand, or ByName will not find
    // it.
    static const std::vector<Named> all = {
        {"Default", Default},
        {"TransparentFX", TransparentFX},
        {"IgnoreRaycast", IgnoreRaycast},
        {"Water", Water},
        {"UI", UI},
        {"ParallaxBackground", ParallaxBackground},
        {"TerrainDust", TerrainDust},
        {"RoverPhysicWheelElements", RoverPhysicWheelElements},
        {"RoverPhysicTracks", RoverPhysicTracks},
        {"RoverPhysicFender", RoverPhysicFender},
        {"DeathTrigger", DeathTrigger},
        {"ConnectionPoint", ConnectionPoint},
        {"RoverModelElement", RoverModelElement},
        {"RoverPhysicParts", RoverPhysicParts},
        {"RoverPhysicWheels", RoverPhysicWheels},
        {"GestureScroll", GestureScroll},
        {"TrackDecor", TrackDecor},
        {"BrokenRoverPhysicParts", BrokenRoverPhysicParts},
        {"RoverShadowElement", RoverShadowElement},
        {"DisabledRoverPhysicParts", DisabledRoverPhysicParts},
        {"Hero", Hero},
        {"TerrainDirt", TerrainDirt},
        {"TerrainGrass", TerrainGrass},
    };
    return all;
}

int LayerPresets::ByName(std::string_view name) {
    // Compares the text exactly, including case: "Water" gives 4, while "water" runs through the
    // table and gives -1.
    for (const auto& n : All())
        if (name == n.name) return n.layer;
    return -1;
}

const std::vector<std::string>& TagPresets::All() {
    static const std::vector<std::string> all = {Level, Hero,  Ice,  Lava,        BrokenObject, DisabledRoverPhysicParts,
                                                 Cabin, Item, SoundActive, SoundFree};
    return all;
}

namespace {
// The -1 for a null target matches none of the layer constants, which is why the tests below need
// no null check of their own.
int LayerOf(const engine::GameObject* target) { return target ? target->Layer() : -1; }
}  // namespace

bool LayerHelper::IsRoverAndHero(const engine::GameObject* target) { return IsRoverAndHeroLayer(LayerOf(target)); }
bool LayerHelper::IsTerrain(const engine::GameObject* target) { return IsTerrainLayer(LayerOf(target)); }
bool LayerHelper::IsTerrainOrFluid(const engine::GameObject* target) { return IsTerrainOrFluidLayer(LayerOf(target)); }
bool LayerHelper::IsFluid(const engine::GameObject* target) { return IsFluidLayer(LayerOf(target)); }
bool LayerHelper::IsPhysicPart(const engine::GameObject* target) { return IsPhysicPartLayer(LayerOf(target)); }
bool LayerHelper::IsDisabledOrBrokenPart(const engine::GameObject* target) {
    return IsDisabledOrBrokenPartLayer(LayerOf(target));
}
bool LayerHelper::IsTrackDecor(const engine::GameObject* target) { return IsTrackDecorLayer(LayerOf(target)); }
bool LayerHelper::IsDeathTrigger(const engine::GameObject* target) { return IsDeathTriggerLayer(LayerOf(target)); }

void LayerHelper::ChangeLayerRecursive(engine::GameObject* target, int layer) {
    if (!target) return;
    // Overwrites whatever layer the object had, so descendants that used different layers lose
    // that difference and a caller wanting them back must record them first.
    target->SetLayer(layer);
    for (engine::GameObject* child : target->Children()) ChangeLayerRecursive(child, layer);
}

}  // namespace Zelv::Presets
