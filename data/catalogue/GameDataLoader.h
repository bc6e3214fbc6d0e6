#pragma once
// Filling the catalogues: the five item lists (read by content address), then the game config
// applied to every catalogue in its fixed order.
//
// An item list is a JSON file {"Folder": [...], "Items": [ {...}, ... ]}; each item names its
// authored fields as the data item declares them, every one optional, unknown ones refused:
//   every item    "_id" (required), "_inVersion", "_firstLevel", "_isViewed", "SortPosition"
//   part          "_roverPartModelEl", "_roverPartPhysicsEl", "_roverPartShadowEl" (template addresses),
//                 "_category", "_biome", "_rarity", "_visibility" (member names or numbers),
//                 "_neededGuiController", "_neededMEToolbarComponent" (a number or a list of flag names),
//                 "_mass", "_timer", "_firstAmount", "_friction", "_consumption",
//                 "_health", "_amount", "_power", "_maxSpeed", "_capacity" ({"lvl_0": n, ...}),
//                 "_iconModelElement" (sprite address)
//   location      "_companyMissions", "_deliveryMissions", "_farmingMissions" (mission ids),
//                 "_biome", "_planetColor" ("#RRGGBB[AA]"), "_layersSpeedCoeff", "_layersAltitudeCoeff",
//                 "_missionSprite", "_campaignCoinsReward" {"Price", "CurrencyType"}, "_checkpointView"
//                 {"FenceColor", "PlatformColor", "EdgeColor", "DirtTexture", "DirtAlpha", "PlatformOnlyDirt",
//                 "ShipColor", "StartPlatformColor", "FinishPlatformColor", "FinishFlagColor"},
//                 "_starsForOpen", "_gravity", "_missionsCount"
//   mission       "_length", "_prefabName", "_backgroundPrefabName", "_finishAddReward", "_maxStars", "_difficulty"
//   pilot skin    "SkinClothes", "_parts" [{"Model", "SkinPart"}], "_details" [{"Model", "SkinPart", "Offset": [x, y]}]
//   hint          "_missionApearing", "_frames" (sprite addresses), "_sticker"
// A mission's track template is TracksFolder + PrefabName + TemplateExtension, its background
// BackgroundsFolder + BackgroundPrefabName + TemplateExtension.
#include "data/catalogue/ConstructorHintsManager.h"
#include "data/catalogue/DataErrors.h"
#include "data/catalogue/GameConfig.h"
#include "data/catalogue/GameLocations.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/catalogue/SkinsManager.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Zelv::Data {

// An item list that cannot be read: the message names the list, the item and the field.
class ItemListError : public DataError {
public:
    using DataError::DataError;
};

struct GameDataLoader {
    static constexpr std::string_view AllPartsAddress = "Assets/GameData/AAResources/DataStorage/AllParts.asset";
    static constexpr std::string_view AllLocationsAddress = "Assets/GameData/AAResources/DataStorage/AllLocations.asset";
    static constexpr std::string_view AllMissionsAddress = "Assets/GameData/AAResources/DataStorage/AllMissions.asset";
    static constexpr std::string_view AllPilotSkinsAddress = "Assets/GameData/AAResources/DataStorage/AllPilotSkins.asset";
    static constexpr std::string_view AllConstructorHintsAddress =
        "Assets/GameData/AAResources/DataStorage/AllConstructorHints.asset";
    static constexpr std::string_view GameConfigResource = "Config/game_config";
    static constexpr std::string_view TracksFolder = "Assets/GameData/AAResources/Tracks/";
    static constexpr std::string_view BackgroundsFolder = "Assets/GameData/AAResources/Tracks/Backgrounds/";
    static constexpr std::string_view TemplateExtension = ".prefab";

    // The text behind a content address (the content catalogue); nullopt when it cannot be read.
    static std::optional<std::string> ReadAddressedText(std::string_view address);

    // Empties every catalogue (a second fill then starts from nothing).
    static void ResetCatalogues();

    struct ItemListTexts {
        std::string parts, locations, missions, pilotSkins, constructorHints;
    };
    struct ItemLists {
        DataItem::DataItemCollection<RoverPartDataItem> AllParts;
        DataItem::DataItemCollection<GameLocationDataItem> AllLocations;
        DataItem::DataItemCollection<GameMissionDataItem> AllMissions;
        DataItem::DataItemCollection<RoverPilotSkinDataItem> AllPilotSkins;
        DataItem::DataItemCollection<ConstructorHintDataItem> AllConstructorHints;
    };
    // Reads the five lists' texts. Missions named by a location must be in the missions list.
    // Raises ItemListError naming the list, item and field.
    static ItemLists ReadItemLists(const ItemListTexts& texts);
    // Adds every list's items to its catalogue in list order (the catalogue's duplicate error stops it).
    static void AddItemLists(const ItemLists& lists);
    static void AddItemLists(const ItemListTexts& texts) { AddItemLists(ReadItemLists(texts)); }
    // Reads the five lists from their addresses and adds them.
    static void LoadItemLists();

    // Every catalogue's ApplyGameConfig, in the fixed order: parts, locations, missions, skins, part
    // packs, star road, constructor hints. Stores the config as CoreData's server config first.
    static void ApplyGameConfig(std::shared_ptr<const Backend::SubGameConfig> config);
    // Reads and parses "Config/game_config".
    static std::shared_ptr<const Backend::SubGameConfig> LoadGameConfig();

    // The whole fill: reset, item lists, game config.
    static void LoadAll();
};

}  // namespace Zelv::Data
