// The sprite catalogue: its lookups over a small catalogue, the content one, and bad catalogues.
#include "engine/base/Paths.h"
#include "ui/SpriteHelperUI.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

using Zelv::Data::BiomeType;
using Zelv::Data::RarityType;
using Zelv::Data::RoverPartProperties;
using Zelv::GameCurrency::CurrencyTypes;
using Zelv::UI::SpriteHelperUI;

// Every entry named after its field, so a lookup that reads the wrong field shows.
SpriteHelperUI Named() {
    SpriteHelperUI s;
    std::string error;
    // AllCategories and AllSprites are read as a pair, entry by entry: Power is second in the one,
    // so its sprite is "power", second in the other. Timer is left out on purpose, to give the
    // lookups a property with no sprite.
    const auto j = nlohmann::json::parse(R"({
        "AllCategories": ["Mass", "Power"], "AllSprites": ["mass", "power"],
        "CoinsColor": "#FF0000FF", "CrystalsColor": "#00FF00FF", "KeyCardColor": "#0000FFFF",
        "DefaultSpriteCoin": "dcoin", "DefaultSpriteCrystal": "dcrystal", "DefaultSpriteKeycard": "dkey",
        "_smallChestSprite": "small", "_mediumChestSprite": "medium", "_bigChestSprite": "big", "_packChestSprite": "pack",
        "_smallChestIconSprite": "smallIcon", "_mediumChestIconSprite": "mediumIcon", "_bigChestIconSprite": "bigIcon",
        "_rewardCoins": "rcoins", "_rewardCrystals": "rcrystals", "_rewardKeycards": "rkeys",
        "_rewardSmallPackCoins": "pcoins", "_rewardSmallPackCrystals": "pcrystals", "_rewardSmallPackKeycards": "pkeys",
        "_partRarityBorder": ["b0", "b1", "b2", "b3"],
        "_biomeTerraSprite": "terra", "_biomeSandSprite": "sand", "_biomeSnowSprite": "snow",
        "_biomeCaveSprite": "cave", "_biomeAquaSprite": "aqua",
        "_coinsIcon": "icoins", "_crystalsIcon": "icrystals", "_keycardsIcon": "ikeys", "_starsIcon": "istars",
        "_halloweenCandyIcon": "icandy", "_xmasBellIcon": "ibell",
        "_sliderCardCommon": "ccommon", "_sliderCardRare": "crare", "_sliderCardEpic": "cepic"
    })");
    // ASSERT_TRUE would not compile here, since it returns nothing from a function that has to
    // return a catalogue. A refused catalogue is therefore recorded as a failure and the calling
    // test goes on.
    EXPECT_TRUE(s.Read(j, error)) << error;
    return s;
}

TEST(SpriteCatalogue, Lookups) {
    const SpriteHelperUI s = Named();
    // The got strings are computed while the array is being built, so the lookups all run before
    // the first comparison. A lookup that threw would end the test with no row compared.
    struct Case {
        const char* what;
        std::string got, want;
    };
    // A value the catalogue has no entry for gives an empty string, not an error. Chest values 0
    // to 3 stand for small, medium, big and pack in the picture set, but the icon set ends at big:
    // 3 gives "pack" with false and "" with true. Biomes and slider cards behave differently and
    // fall back to a real sprite, terra and the common card.
    const Case cases[] = {
        {"listed property", s.GetSpriteByAttribute(RoverPartProperties::Power), "power"},
        {"unlisted property", s.GetSpriteByAttribute(RoverPartProperties::Timer), ""},
        {"chest picture", s.GetChestSpriteByValue(2, false), "big"},
        {"pack picture", s.GetChestSpriteByValue(3, false), "pack"},
        {"chest icon", s.GetChestSpriteByValue(0, true), "smallIcon"},
        {"pack has no icon", s.GetChestSpriteByValue(3, true), ""},
        {"as-is has no picture", s.GetChestSpriteByValue(4, false), ""},
        {"reward picture", s.GetRewardSprite(CurrencyTypes::CRYSTALS), "rcrystals"},
        {"reward of other currency", s.GetRewardSprite(CurrencyTypes::STARS), ""},
        {"star road premium", s.GetRewardSpriteStarRoadPrem(CurrencyTypes::KEYCARDS), "rkeys"},
        {"small pack", s.GetRewardSpriteSmallPack(CurrencyTypes::KEYCARDS), "pkeys"},
        {"mini pack of coins", s.GetCurrencySpriteMiniPack(CurrencyTypes::COINS), "pcoins"},
        {"mini pack of keycards is the icon", s.GetCurrencySpriteMiniPack(CurrencyTypes::KEYCARDS), "ikeys"},
        {"default sprite", s.GetDefaultSprite(CurrencyTypes::CRYSTALS), "dcrystal"},
        {"rarity border", s.GetPartRarityBorder(RarityType::Legendary), "b3"},
        {"stars icon", s.GetCurrencyImage(CurrencyTypes::STARS), "istars"},
        {"bell icon", s.GetCurrencyImage(CurrencyTypes::XMAS_BELL), "ibell"},
        {"ice biome", s.GetBiomeIconImage(BiomeType::Ice), "snow"},
        {"aqua biome", s.GetBiomeIconImage(BiomeType::Aqua), "aqua"},
        {"acid falls back to terra", s.GetBiomeIconImage(BiomeType::Acid), "terra"},
        {"speed falls back to terra", s.GetBiomeIconImage(BiomeType::Speed), "terra"},
        {"epic card", s.GetSpriteSliderCardRarity(RarityType::Epic), "cepic"},
        {"legendary shows the common card", s.GetSpriteSliderCardRarity(RarityType::Legendary), "ccommon"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

    // CrystalsColor is "#00FF00FF", and each pair of hex digits is scaled to 0..1, so green FF
    // becomes 1 and red 00 becomes 0.
    EXPECT_FLOAT_EQ(s.GetCurrencyColor(CurrencyTypes::CRYSTALS).g, 1);
    EXPECT_FLOAT_EQ(s.GetCurrencyColor(CurrencyTypes::CRYSTALS).r, 0);
    // The catalogue has no colour for stars, and such a currency comes out opaque white, which
    // leaves a tinted image unchanged.
    const auto stars = s.GetCurrencyColor(CurrencyTypes::STARS);
    EXPECT_TRUE(stars.r == 1 && stars.g == 1 && stars.b == 1 && stars.a == 1);
    // The rarity colours are the presets' shadows: epic is orange at 0.8 alpha.
    EXPECT_NEAR(s.GetRarityColor(RarityType::Epic).a, 0.8f, 0.01f);
    EXPECT_NEAR(s.GetRarityColor(RarityType::Legendary).b, s.GetRarityColor(RarityType::Common).b, 1e-6);
}

// Unlike the lookups that answer with an empty string, GetCurrencyImage throws for a biome token,
// so a caller that may hold one has to ask HasCurrencyImage first.
TEST(SpriteCatalogue, BiomeTokensHaveNoSlotIcon) {
    const SpriteHelperUI s = Named();
    for (auto token : {CurrencyTypes::BIOME_TOKEN_NORMAL, CurrencyTypes::BIOME_TOKEN_SAND, CurrencyTypes::BIOME_TOKEN_SNOW}) {
        EXPECT_FALSE(SpriteHelperUI::HasCurrencyImage(token));
        // A try block instead of EXPECT_THROW, because the message is checked as well as the type.
        try {
            (void)s.GetCurrencyImage(token);
            // This failure does not leave the loop, so the remaining tokens are still tried.
            ADD_FAILURE() << "no error for a token";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "currencyType");
        }
    }
}

// Read is all or nothing: when it returns false, the catalogue must still answer as it did before
// the call.
TEST(SpriteCatalogue, BadCatalogueIsRefusedAndKeepsTheOld) {
    struct Case {
        const char* what;
        const char* json;
        // A piece of text the error must contain, so that whoever edits the catalogue can find the
        // entry at fault. In the row with one category and no sprites it is the word "length", as
        // neither list is wrong by itself.
        const char* errorHas;
    };
    const Case cases[] = {
        {"unknown key", R"({"_coinIcon": "x"})", "_coinIcon"},
        {"wrong type", R"({"_coinsIcon": 3})", "_coinsIcon"},
        {"unknown property name", R"({"AllCategories": ["Weight"], "AllSprites": ["x"]})", "AllCategories"},
        {"lists of different length", R"({"AllCategories": ["Mass"], "AllSprites": []})", "length"},
        {"bad colour", R"({"CoinsColor": "gold"})", "CoinsColor"},
    };
    for (const Case& c : cases) {
        // A fresh catalogue for each row, so that damage done by one bad input cannot show up in
        // the next row.
        SpriteHelperUI s = Named();
        std::string error;
        EXPECT_FALSE(s.Read(nlohmann::json::parse(c.json), error)) << c.what;
        EXPECT_NE(error.find(c.errorHas), std::string::npos) << c.what << ": " << error;
        // One plain entry and one from the paired lists are looked up again. Had the row with
        // "Weight" replaced the sprites before it refused the category, Mass would no longer give
        // "mass".
        EXPECT_EQ(s.GetCurrencyImage(CurrencyTypes::COINS), "icoins") << c.what;
        EXPECT_EQ(s.GetSpriteByAttribute(RoverPartProperties::Mass), "mass") << c.what;
    }
}

// The shipped catalogue fills every entry, and each names a sprite with an art source.
TEST(SpriteCatalogue, ContentCatalogueIsComplete) {
    // The default catalogue is shared by the whole process, so it is reset first; otherwise the
    // checks could depend on what an earlier test left there.
    SpriteHelperUI::ResetDefault();
    const SpriteHelperUI& s = SpriteHelperUI::Default();
    EXPECT_EQ(s.AllCategories.size(), 10u);
    // One border for each rarity from Common to Legendary; Legendary takes the last one.
    EXPECT_EQ(s._partRarityBorder.size(), 4u);
    for (const std::string& name : s.AllSpriteNames()) {
        // The two ASSERTs end the whole test at the first malformed name, because the path below
        // cannot be built without a slash.
        ASSERT_FALSE(name.empty()) << "an entry is empty";
        auto slash = name.find('/');
        ASSERT_NE(slash, std::string::npos) << name;
        // "Currencies/coins" becomes Art/Currencies/coins.svg under the content folder. The
        // brackets are needed: / binds tighter than +, and a path has no + for adding the
        // extension.
        auto svg = engine::paths::ContentDir() / "Art" / name.substr(0, slash) / (name.substr(slash + 1) + ".svg");
        // A missing file does not stop the loop, so a single run lists them all.
        EXPECT_TRUE(std::filesystem::exists(svg)) << name;
    }
    EXPECT_EQ(s.GetCurrencyImage(CurrencyTypes::COINS), "Currencies/coins");
    EXPECT_EQ(s.RedFlag(), "Badges/flag_red");
}

}  // namespace
