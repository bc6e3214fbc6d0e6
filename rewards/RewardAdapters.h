#pragma once
// Presentation records of credited rewards: what the reward window shows for each currency, part
// card, location, pilot skin and the star pass, and the one record that merges every bundle of a
// reward window configuration into a single chest.
#include "data/catalogue/Currency.h"
#include "data/catalogue/SkinsManager.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Zelv::UI {

// The box look of a whole configuration; AsIs shows the rewards without a box.
enum class ChestType : int { Small = 0, Medium = 1, Big = 2, LocationCardPack = 3, AsIs = 4 };

struct CurrencyUIAdapter {
    GameCurrency::CurrencyItem CurrencyData;  // the amount added
    int ValueBeforeAdding = 0;                // the balance the counter shows before the amount
};

struct PartCardUIAdapter {
    std::string ID;
    int AddedValue = 0;         // cards that went to the part
    int ExtraValue = 0;         // cards beyond the part's maximum, paid out as coins
    int ValueBeforeAdding = 0;  // free cards before
    // Coins range of the compensation counter: from LowerPrice to Price.
    GameCurrency::CurrencyItem ExtraCoins{0, GameCurrency::CurrencyTypes::COINS};
    bool IsNew = false;  // every card collected of the part came with this configuration

    PartCardUIAdapter() = default;
    PartCardUIAdapter(std::string id, int addedValue, int extraValue, int valueBeforeAdding, bool isNew)
        : ID(std::move(id)), AddedValue(addedValue), ExtraValue(extraValue), ValueBeforeAdding(valueBeforeAdding),
          IsNew(isNew) {}
    void SetExtraCoins(int from, int to) {
        ExtraCoins.LowerPrice = from;
        ExtraCoins.Price = to;
    }
};

struct LocationUIAdapter {
    std::string ID;
    LocationUIAdapter() = default;
    explicit LocationUIAdapter(std::string id) : ID(std::move(id)) {}
};

class SkinUIAdapter {
public:
    // Looks the skin up once; an id the skin catalogue does not hold raises KeyNotFoundError.
    explicit SkinUIAdapter(std::string_view skinId);
    const Data::SkinPtr& DataItem() const { return _dataItem; }
    std::string ToString() const;

private:
    Data::SkinPtr _dataItem;
};

struct StarPassUIAdapter {
    bool Activated = false;
    explicit StarPassUIAdapter(bool activated) : Activated(activated) {}
};

struct BaseRewardUIAdapter {
    std::vector<CurrencyUIAdapter> CurrencyRewards;
    std::vector<PartCardUIAdapter> PartRewards;
    std::vector<SkinUIAdapter> SkinsInfo;
    std::vector<LocationUIAdapter> LocationInfo;
    std::optional<StarPassUIAdapter> StarPass;
};

// One entry of the reward list the window walks through.
using RewardUIItem = std::variant<CurrencyUIAdapter, SkinUIAdapter, LocationUIAdapter, PartCardUIAdapter>;

class ChestRewardUIAdapter final : public BaseRewardUIAdapter {
public:
    static constexpr std::string_view SmallCrateID = "chest_small";
    static constexpr std::string_view NewFreeBasicPartPackID = "part_pack_free";
    static constexpr std::string_view NewBasicPartPackID = "part_pack_basic";
    static constexpr std::string_view MediumCrateID = "chest_middle";
    static constexpr std::string_view BigCrateID = "chest_large";
    static constexpr std::string_view NewLocationIcePartPackID = "part_pack_ice";
    static constexpr std::string_view NewLocationCavePartPackID = "part_pack_cave";
    static constexpr std::string_view NewLocationSandPartPackID = "part_pack_sand";
    static constexpr std::string_view LocationCardPackChestID = "chest_parts";
    static constexpr std::string_view LocationCardPackChestID_1 = "chest_parts_1";
    static constexpr std::string_view LocationCardPackChestID_2 = "chest_parts_2";
    static constexpr std::string_view NoChest = "asis";
    static constexpr std::string_view NewStarterPartPackID = "part_pack_starter";
    static constexpr std::string_view SporterPartPackID = "part_pack_speed";

    UI::ChestType ChestType = UI::ChestType::Small;

    explicit ChestRewardUIAdapter(UI::ChestType type = UI::ChestType::Small) : ChestType(type) { StarPass.emplace(false); }

    // The box look of a chest or part-pack id (exact, case-sensitive); any other id logs an error
    // and gives Medium.
    static UI::ChestType GetTypeFromID(std::string_view id);

    // Unsquashed: currencies, skins, locations, parts, each in list order. Squashed: currencies and
    // parts merged per currency type / part id (sums of the amounts, the smallest before value) in
    // the order of first appearance. The star pass is never listed.
    std::vector<RewardUIItem> GetAllRewards(bool isSquashed) const;
    std::string ToString() const;
};

}  // namespace Zelv::UI
