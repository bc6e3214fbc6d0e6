#pragma once
// The catalogue of rover parts: classification, stats per level, level prices, extra values and
// modifier values. The single source of part stats for the rest of the game.
#include "data/catalogue/CatalogueEnums.h"
#include "data/catalogue/CompositeResource.h"
#include "data/catalogue/Currency.h"
#include "data/catalogue/DataItems.h"
#include "data/catalogue/LevelTable.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Zelv::Backend {
struct SubPartsExtraConfig;
}

namespace Zelv::Data::DataItem {

class RoverPartDataItem : public GameAssetDataItem {
public:
    RoverPartDataItem() {
        _localizationPrefixName = "PART_NAME_";
        _localizationPrefixDescription = "PART_SHORT_DESCR_";
        _localizationPrefixFullDescription = "PART_LONG_DESCR_";
    }

    // Template addresses: the part on the garage grid, in the race rover, on the shadow rover.
    std::string RoverPartModelEl;
    std::string RoverPartPhysicsEl;
    std::string RoverPartShadowEl;
    RoverPartCategories PartCategory = RoverPartCategories::None;
    BiomeType Biome = static_cast<BiomeType>(0);
    RarityType Rarity = RarityType::Common;
    int32_t NeededGuiController = 0;       // GUI_ROVER_CONTROLLERS flags
    int32_t NeededMEToolbarComponent = 0;  // ModelElementToolbarComponents flags
    int32_t Mass = 0;
    int32_t Timer = 0;
    LevelTable Health;
    int32_t FirstAmount = 0;
    LevelTable Amount;  // copies added when the part reaches a level
    LevelTable Power;
    float Consumption = 0;
    LevelTable Maxspeed;
    int32_t Friction = 0;
    RoverPartVisibility Visibility = RoverPartVisibility::Visible;
    LevelTable Capacity;
    std::string IconModelElement;  // sprite address
};

}  // namespace Zelv::Data::DataItem

namespace Zelv::Data {

using DataItem::RoverPartDataItem;
using RoverPartPtr = std::shared_ptr<RoverPartDataItem>;

// What a part's extra (unlocked at maximum level) sets.
struct RoverPartValues {
    std::optional<GameCurrency::CurrencyItem> Price;
    int32_t Mass = 0, Health = 0, Power = 0, Consumption = 0, MaxSpeed = 0, Friction = 0, Capacity = 0, Amount = 0;

    // Raises DataError for a value whose whole part is out of the integer range (`id` names the part).
    static RoverPartValues FromConfig(const Backend::SubPartsExtraConfig& c, std::string_view id = {});
    // The field of a property (Mass to Amount); 0 for the others.
    int32_t GetValue(RoverPartProperties p) const;
};

// How much a part changes a property of the whole rover.
struct RoverPartModifiers {
    RoverPartCategories Category = RoverPartCategories::None;  // None: every category
    float Mass = 0, Health = 0, Power = 0, Consumption = 0, MaxSpeed = 0, Friction = 0, Capacity = 0, Amount = 0;
    double IncrementPerLevel = 0;

    static RoverPartModifiers FromConfig(const Backend::SubPartsExtraConfig& c);
    float GetValue(RoverPartProperties p) const;
};

using PriceTable = OrderedMap<std::string, CompositeResource>;  // level key -> price bundle

class RoverPartsManager : public ItemManager {
public:
    using RarityType = Data::RarityType;
    using RoverPartCategories = Data::RoverPartCategories;
    using RoverPartProperties = Data::RoverPartProperties;
    using RoverPartVisibility = Data::RoverPartVisibility;

    static constexpr std::string_view PrefixRoverPart = "part_";
    static constexpr std::string_view PrefixLevel = Data::PrefixLevel;

    static RoverPartsManager& Instance();
    // Empties the catalogue and everything the game config gave it.
    void Reset();

    const std::vector<RoverPartProperties> PropertisOrdered{
        RoverPartProperties::MaxSpeed, RoverPartProperties::Power,       RoverPartProperties::Timer,
        RoverPartProperties::ToolbarComponent, RoverPartProperties::Capacity, RoverPartProperties::Consumption,
        RoverPartProperties::Friction, RoverPartProperties::Health,      RoverPartProperties::Mass};
    const std::vector<RoverPartProperties> HiddenPropertiesList{RoverPartProperties::Amount};

    OrderedMap<RarityType, PriceTable> PriceByRarity;
    OrderedMap<std::string, std::vector<RoverPartProperties>> AvailablePartProperties;
    OrderedMap<RarityType, GameCurrency::CurrencyItem> CoinsCompensation;
    OrderedMap<std::string, RoverPartValues> AllRoverPartsExtra;
    OrderedMap<std::string, RoverPartModifiers> AllRoverPartsModifierValues;
    OrderedMap<std::string, std::vector<RoverPartProperties>> ExtraPartProperties;
    OrderedMap<std::string, std::vector<RoverPartProperties>> PartModifiers;

    // A new map of the parts in insertion order.
    OrderedMap<std::string, RoverPartPtr> AllRoverParts() const;

    void ApplyGameConfig(const Backend::SubGameConfig& config) override;

    // ---- lookups
    RoverPartPtr GetGameItemByID(std::string_view id) const { return ItemManager::GetGameItemByID<RoverPartDataItem>(id); }
    RoverPartPtr GetPartByID(std::string_view id) const;  // nullptr when absent
    std::vector<RoverPartPtr> GetAllParts(bool excludeNonAvailable) const;
    int32_t GetAllPartsCount() const;
    std::vector<RoverPartPtr> GetAllPartsByBiome(BiomeType biome) const;
    std::vector<RoverPartPtr> GetAllPartsByCategories(const std::vector<RoverPartCategories>& categories) const;
    static bool IsCockpit(const RoverPartDataItem& part) { return part.PartCategory == RoverPartCategories::Cockpit; }
    static bool IsPackage(const RoverPartDataItem& part) { return part.PartCategory == RoverPartCategories::Package; }
    // "part_" + the card id without its first two characters; DataError when no such part exists.
    std::string PickupCardToPart(std::string_view cardId) const;
    std::vector<RoverPartProperties> GetProperties(std::string_view id, bool excludeHidden) const;
    std::vector<RoverPartProperties> GetOrderedProperties(const std::set<RoverPartProperties>& properties) const;
    bool HasProperty(std::string_view id, RoverPartProperties property) const;
    bool HasExtraProperty(std::string_view id) const;
    bool HasExtraProperty(std::string_view id, RoverPartProperties property, float& value) const;
    bool TryGetExtraProperties(std::string_view id, RoverPartValues& values) const;
    const RoverPartValues& GetPartExtraValues(std::string_view id) const;
    bool IsExtraPropertyOwned(std::string_view id) const;
    bool HasPropertyMultiplier(std::string_view id) const { return AllRoverPartsModifierValues.Contains(id); }
    GameCurrency::CurrencyItem GetCompensationOverParts(RarityType rarity, int32_t count) const;

    // ---- stats, prices and cards
    float GetPropertyValue(std::string_view id, RoverPartProperties property, int32_t level) const;
    float GetCurrentPropertyValue(std::string_view id, RoverPartProperties property) const;
    float GetCurrentPropertyMultiplierValue(std::string_view id, RoverPartProperties property,
                                            RoverPartCategories& category) const;
    std::optional<std::vector<float>> GetAllPropertyMultipliersValues(std::string_view id, double& increment) const;
    const PriceTable& GetPrices(std::string_view id) const;
    const CompositeResource& GetLevelPrice(std::string_view id, int32_t level) const;
    int32_t PartMaxLevel(std::string_view id) const;
    int32_t CardsMaxCount(std::string_view id) const;
    int32_t PartMaxCount(std::string_view id) const;

private:
    static float ModifierAtLevel(float v, double increment, int32_t level);
};

// Rules on part cards.
struct CardsManager {
    // Cards held and not yet consumed by the levels reached; 0 without a card entry.
    static int32_t GetFreeCardsHas(std::string_view id);
    static int32_t GetNeededCardsCount(std::string_view id, int32_t cardPrice);
};

}  // namespace Zelv::Data
