/*
 * Defines the catalogue enumerations as lists of name and number pairs, each handed to
 * ROVER_NAMED_ENUM with int32_t as the underlying type. The numbers are not dense: part categories
 * jump from 7 to 1000 and biomes from 6 to 998, so they cannot serve as array indexes or loop
 * bounds. Where a list has None it is 0, except in SkinPartElement, where None is -1 and 0 means
 * Arm. The two flag lists use powers of two starting at 2, so values combine without clashing:
 * Rotate 4 with D_n_D 16 gives 20.
 */
#pragma once
// Enumerations shared by the catalogues. Their values are data (game config, saved records, tables)
// and are fixed. The managers expose them under their own names too
// (RoverPartsManager::RarityType, GameLocationsManager::BiomeType, ...).
#include "engine/base/EnumNames.h"

#include <cstdint>

namespace Zelv::Data {

// Each X(name, value) entry is one member, and the macro passed as X decides what the entry turns
// into. The list macros are not undefined at the end of the header, so their names stay visible to
// a file that includes it.
#define ZELV_RARITY_TYPE(X) X(Common, 0) X(Rare, 1) X(Epic, 2) X(Legendary, 3)
// Common is 0, so a zero-initialised RarityType already reads as a real rarity, not as unset.
// BiomeType, RoverPartProperties and RoverPartVisibility have no member at 0, so there a zero
// value has no name.
ROVER_NAMED_ENUM(RarityType, int32_t, ZELV_RARITY_TYPE)

#define ZELV_ROVER_PART_CATEGORIES(X)                                                              \
    X(None, 0) X(Wheel, 1) X(Engine, 2) X(Battery, 3) X(Turbine, 4) X(Frame, 5) X(Exhaust, 6)      \
    X(Gyroscope, 7) X(Cockpit, 1000) X(CargoBox, 2000) X(Package, 3000)
ROVER_NAMED_ENUM(RoverPartCategories, int32_t, ZELV_ROVER_PART_CATEGORIES)

#define ZELV_ROVER_PART_PROPERTIES(X)                                                              \
    X(Mass, 1) X(Health, 2) X(Power, 3) X(Consumption, 4) X(MaxSpeed, 5) X(Friction, 6)            \
    X(Capacity, 7) X(Amount, 8) X(Timer, 9) X(ToolbarComponent, 10)
ROVER_NAMED_ENUM(RoverPartProperties, int32_t, ZELV_ROVER_PART_PROPERTIES)

#define ZELV_ROVER_PART_VISIBILITY(X) X(Visible, 1) X(Hidden, 2) X(StarterPack, 3) X(Xmas, 4) X(Halloween, 5)
ROVER_NAMED_ENUM(RoverPartVisibility, int32_t, ZELV_ROVER_PART_VISIBILITY)

#define ZELV_BIOME_TYPE(X)                                                                         \
    X(Terra, 1) X(Sand, 2) X(Ice, 3) X(Cave, 4) X(Acid, 5) X(Aqua, 6) X(Xmas, 998) X(Halloween, 999) \
    X(InDevelop, 1000) X(Speed, 1001)
ROVER_NAMED_ENUM(BiomeType, int32_t, ZELV_BIOME_TYPE)

#define ZELV_IN_GAME_EVENTS(X) X(None, 0) X(halloween_2020, 1) X(xmas_2020, 2)
ROVER_NAMED_ENUM(InGameEvents, int32_t, ZELV_IN_GAME_EVENTS)

#define ZELV_MISSION_DIFFICULTY(X) X(Easy, 0) X(Normal, 1) X(Hard, 2)
ROVER_NAMED_ENUM(Difficulty, int32_t, ZELV_MISSION_DIFFICULTY)

// Garage actions offered for a part (flags; the construction grid's ModelElementToolbarComponents).
#define ZELV_MODEL_ELEMENT_TOOLBAR_COMPONENTS(X) X(None, 0) X(Delete, 2) X(Rotate, 4) X(HorizontalFlip, 8) X(D_n_D, 16)
ROVER_NAMED_ENUM(ModelElementToolbarComponents, int32_t, ZELV_MODEL_ELEMENT_TOOLBAR_COMPONENTS)

// Race controls a part needs (flags; the rover hub's GUI_ROVER_CONTROLLERS).
#define ZELV_GUI_ROVER_CONTROLLERS(X) X(None, 0) X(Gas, 2) X(Brake, 4) X(Boost, 8) X(Repair, 16) X(Nitro, 32) X(BombTimer, 64)
ROVER_NAMED_ENUM(GUI_ROVER_CONTROLLERS, int32_t, ZELV_GUI_ROVER_CONTROLLERS)

#define ZELV_SKIN_PART_CLOTHES(X) X(None, 0) X(Helm, 1) X(Chest, 2) X(Pants, 3)
ROVER_NAMED_ENUM(SkinPartClothes, int32_t, ZELV_SKIN_PART_CLOTHES)

#define ZELV_SKIN_PART_ELEMENT(X)                                                                  \
    X(None, -1) X(Arm, 0) X(Ass, 1) X(BackArm, 2) X(BackFoot, 3) X(BackForearm, 4) X(BackLeg, 5)   \
    X(Belly, 6) X(Foot, 7) X(ForeArm, 8) X(Head, 9) X(Leg, 10) X(Neck, 11) X(Torso, 12)
ROVER_NAMED_ENUM(SkinPartElement, int32_t, ZELV_SKIN_PART_ELEMENT)

}  // namespace Zelv::Data
