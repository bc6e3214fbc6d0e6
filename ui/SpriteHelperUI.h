#pragma once
// The sprite catalogue of the interface: which sprite and colour stands for each currency, chest,
// reward, part rarity, biome and part property. Screens never pick these themselves; the window
// manager holds the catalogue and item views ask it. Every entry is content
// (content/UI/sprite_helper.json, address "Assets/UI/SpriteHelperUI.asset").
#include "data/catalogue/CatalogueEnums.h"
#include "data/catalogue/Currency.h"
#include "engine/tween/Types.h"

#include <nlohmann/json.hpp>

#include <string>
#include <type_traits>
#include <vector>

namespace Zelv::UI {

class SpriteHelperUI {
public:
    using ColorF = engine::tween::ColorF;
    using CurrencyTypes = GameCurrency::CurrencyTypes;
    static inline const std::string Address = "Assets/UI/SpriteHelperUI.asset";

    // Parallel lists: the sprite at an index belongs to the property at the same index.
    std::vector<Data::RoverPartProperties> AllCategories;
    std::vector<std::string> AllSprites;

    ColorF CoinsColor{1, 1, 1, 1}, CrystalsColor{1, 1, 1, 1}, KeyCardColor{1, 1, 1, 1};
    std::string DefaultSpriteCoin, DefaultSpriteCrystal, DefaultSpriteKeycard;

    std::string _smallChestSprite, _mediumChestSprite, _bigChestSprite, _packChestSprite;
    std::string _smallChestIconSprite, _mediumChestIconSprite, _bigChestIconSprite;
    std::string _rewardCoins, _rewardCrystals, _rewardKeycards, _rewardSkin;
    std::string _rewardSmallPackCoins, _rewardSmallPackCrystals, _rewardSmallPackKeycards;
    std::vector<std::string> _partRarityBorder;  // by rarity value
    std::vector<ColorF> _partRarityColor;
    std::string _biomeTerraSprite, _biomeSandSprite, _biomeSnowSprite, _biomeCaveSprite, _biomeAquaSprite, _biomeAcidSprite;
    std::string _coinsIcon, _crystalsIcon, _keycardsIcon, _starsIcon, _halloweenCandyIcon, _xmasBellIcon;
    std::string _connectionMarkSprite, _sliderCardCommon, _sliderCardRare, _sliderCardEpic;
    std::string _redFlag, _greenFlag;

    // Reads a catalogue: every key must be a field; missing fields stay empty. False with `error`
    // naming the field on a bad value or an unknown key (the catalogue is then left as it was).
    bool Read(const nlohmann::json& j, std::string& error);
    // The catalogue of the content, read once; an unreadable one is logged and stays empty (every
    // lookup then gives no sprite).
    static const SpriteHelperUI& Default();
    // Drops the cached catalogue so the next Default() reads the content again (tests).
    static void ResetDefault();

    // --- lookups; an empty name means no sprite
    const std::string& GetSpriteByAttribute(Data::RoverPartProperties property) const;
    ColorF GetCurrencyColor(CurrencyTypes type) const;
    const std::string& GetDefaultSprite(CurrencyTypes type) const;
    // Chest type by value: Small 0, Medium 1, Big 2, LocationCardPack 3, AsIs 4.
    const std::string& GetChestSpriteByValue(int chestType, bool icon) const;
    template <typename Chest>
        requires std::is_enum_v<Chest>
    const std::string& GetChestSprite(Chest type, bool icon) const {
        return GetChestSpriteByValue(static_cast<int>(type), icon);
    }
    const std::string& GetRewardSprite(CurrencyTypes type) const;
    const std::string& GetRewardSpriteSmallPack(CurrencyTypes type) const;
    const std::string& GetCurrencySpriteMiniPack(CurrencyTypes type) const;
    const std::string& GetRewardSpriteStarRoadPrem(CurrencyTypes type) const { return GetRewardSprite(type); }
    const std::string& GetPartRarityBorder(Data::RarityType rarity) const;
    // Icon of a currency that has a slot; a biome token raises std::out_of_range naming
    // "currencyType". Callers that may meet tokens use HasCurrencyImage first.
    const std::string& GetCurrencyImage(CurrencyTypes type) const;
    static bool HasCurrencyImage(CurrencyTypes type);
    ColorF GetRarityColor(Data::RarityType rarity) const;
    const std::string& GetBiomeIconImage(Data::BiomeType biome) const;
    const std::string& GetSpriteSliderCardRarity(Data::RarityType rarity) const;
    const std::string& ConnectionMarkSprite() const { return _connectionMarkSprite; }
    const std::string& RedFlag() const { return _redFlag; }
    const std::string& GreenFlag() const { return _greenFlag; }

    // The sprite an asset address of the catalogues stands for: "Assets/.../<Sheet>/<name>.png" is
    // "<Sheet>/<name>"; a "<Sheet>/<name>" address stays as it is. Empty when the sheet or the
    // sprite is not in the art.
    static std::string SpriteOfAsset(const std::string& address);

    // Every sprite name the catalogue lists (for the content check).
    std::vector<std::string> AllSpriteNames() const;
};

}  // namespace Zelv::UI
