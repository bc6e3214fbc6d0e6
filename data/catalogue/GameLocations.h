#pragma once
// The campaign: locations (planets), each holding an ordered list of missions.
#include "data/catalogue/CatalogueEnums.h"
#include "data/catalogue/CompositeResource.h"
#include "data/catalogue/Currency.h"
#include "data/catalogue/DataItems.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Zelv::Data::DataItem {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};
struct Color32 {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Color32&) const = default;
};

class GameMissionDataItem;
using MissionPtr = std::shared_ptr<GameMissionDataItem>;

class GameLocationDataItem : public GameAssetDataItem {
public:
    struct CheckpointViewData {
        Color32 FenceColor, PlatformColor, EdgeColor;
        std::string DirtTexture;  // texture address
        float DirtAlpha = 1;
        bool PlatformOnlyDirt = false;
        Color32 ShipColor, StartPlatformColor, FinishPlatformColor, FinishFlagColor;
    };

    GameLocationDataItem() {
        _localizationPrefixName = "LOCATION_NAME_";
        _localizationPrefixDescription = "LOCATION_SHORT_DESCR_";
        _localizationPrefixFullDescription = "LOCATION_LONG_DESCR_";
    }

    std::vector<MissionPtr> CompanyMissions;  // campaign missions, in play order
    std::vector<MissionPtr> DeliveryMissions;
    std::vector<MissionPtr> FarmingMissions;
    BiomeType Biome = static_cast<BiomeType>(0);
    Color PlanetColor;
    std::vector<float> LayersSpeedCoeff;
    std::vector<float> LayersAltitudeCoeff;
    std::string MissionSprite;  // sprite address
    GameCurrency::CurrencyItem CampaignCoinsReward;
    CheckpointViewData CheckpointView;
    int32_t StarsForOpen = 0;
    float Gravity = 0;
    int32_t MissionsCount = 0;

    // The location just before this one in play order; nullptr for the first.
    std::shared_ptr<GameLocationDataItem> GetPrevLocation() const;
};

class GameMissionDataItem : public GameAssetDataItem {
public:
    GameMissionDataItem() {
        _localizationPrefixName = "MISSION_NAME_";
        _localizationPrefixDescription = "MISSION_SHORT_DESCR_";
        _localizationPrefixFullDescription = "MISSION_LONG_DESCR_";
    }

    float Length = 0;  // metres from start to finish
    std::string PrefabName;
    std::string BackgroundPrefabName;
    int32_t FinishADReward = 0;
    int32_t MaxStars = 0;
    std::vector<std::string> PartPackagesIDs;
    Data::Difficulty Difficulty = Data::Difficulty::Easy;
    CompositeResource FirstWinReward;
    std::string VideoLink;
    std::string CommunityLink;

    std::shared_ptr<GameLocationDataItem> GetLocationConfig() const;
    bool IsCampaignMission() const;
    bool IsDeliveryMission() const;
    bool IsFarmingMission() const;
    // The next campaign mission of the same location.
    bool TryGetHasNextMission(std::string& id) const;
    int32_t GetMissionPackagesTotalHP() const;
};

}  // namespace Zelv::Data::DataItem

namespace Zelv::Data {

using DataItem::GameLocationDataItem;
using DataItem::GameMissionDataItem;
using LocationPtr = std::shared_ptr<GameLocationDataItem>;
using MissionPtr = DataItem::MissionPtr;

class GameLocationsManager : public ItemManager {
public:
    using BiomeType = Data::BiomeType;
    using InGameEvents = Data::InGameEvents;

    static GameLocationsManager& Instance();
    void Reset();

    const OrderedMap<std::string, LocationPtr>& AllGameLocations() const { return _allGameLocations; }
    void ApplyGameConfig(const Backend::SubGameConfig& config) override;

    LocationPtr GetGameItemByID(std::string_view id) const { return ItemManager::GetGameItemByID<GameLocationDataItem>(id); }
    // Locations in play order (ascending sort position, ties in insertion order).
    std::vector<LocationPtr> GetAllSortedLocations() const;
    // The first location whose delivery, campaign or farming list holds the mission; nullptr when none.
    LocationPtr GetLocationByMissionID(std::string_view missionId) const;
    // The mission the campaign offers after `missionId`: the next unlocked one, or the mission itself.
    MissionPtr GetNextMission(std::string_view missionId) const;
    // 1-based place among the location's campaign missions by sort position; 0 when not listed.
    int32_t GetPositionInLocation(std::string_view missionId) const;

private:
    OrderedMap<std::string, LocationPtr> _allGameLocations;
};

class GameMissionsManager : public ItemManager {
public:
    using Difficulty = Data::Difficulty;

    static GameMissionsManager& Instance();
    void Reset();

    const OrderedMap<std::string, MissionPtr>& AllGameMissions() const { return _allGameMissions; }
    void ApplyGameConfig(const Backend::SubGameConfig& config) override;

    MissionPtr GetGameItemByID(std::string_view id) const { return ItemManager::GetGameItemByID<GameMissionDataItem>(id); }
    // The text id without its "m_"; DataError when no such mission exists.
    std::string PickupConfMissionToMission(std::string_view configId) const;

private:
    OrderedMap<std::string, MissionPtr> _allGameMissions;
};

}  // namespace Zelv::Data
