// Fixed game rules, the profile service's reward formats and the part-amount rule.
#include "Fixture.h"

#include "data/catalogue/GameSetting.h"
#include "data/catalogue/RoverPartsManager.h"

#include <cstdlib>
#include <ctime>

using namespace Zelv::Data;
using Zelv::GameCurrency::CurrencyItem;
using Zelv::GameCurrency::CurrencyTypes;

namespace {

// Compares the reward text parsers, the fixed rule table, the sport pack draw, part copy counts
// and currency helpers with literal expected values. Most cases run without a catalogue; the sport
// pack case builds on the catalogue fixture, which adds its parts to the world and loads it first.
// GameSetting and DataHooks keep static state that outlives a case, so cases that change it call
// Reset to keep it from reaching later ones. Random draws become repeatable by installing a
// function that receives a lower bound and an excluded upper bound.
TEST(MissionRewardFormat, Pieces) {
    // Split at the semicolons this gives four pieces but only two entries: the empty piece and the
    // unknown r_gems add nothing and raise no error.
    auto list = APIExtension::StringToCurrencies("r_coins 100;r_crystals 5;;r_gems 3");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], CurrencyItem(100, CurrencyTypes::COINS));
    EXPECT_EQ(list[1], CurrencyItem(5, CurrencyTypes::CRYSTALS));
    EXPECT_EQ(APIExtension::StringToCurrencies("r_coins 10;r_coins 20").size(), 2u);  // not merged
    EXPECT_TRUE(APIExtension::StringToCurrencies("R_COINS 10;r_keycards").empty());   // case matters; no amount
    // Words after the amount are ignored.
    EXPECT_EQ(APIExtension::StringToCurrencies("r_keycards 2 extra")[0], CurrencyItem(2, CurrencyTypes::KEYCARDS));
    // An unknown name is dropped, but a known one with an amount that is no number throws.
    EXPECT_THROW(APIExtension::StringToCurrencies("r_coins lots"), FormatError);
    auto sub = APIExtension::StringToSubclassCurrency("r_keycards 4");
    ASSERT_EQ(sub.size(), 1u);
    // This form keeps the currency as a text id with r_ cut off, not as an enum value.
    EXPECT_EQ(sub[0].ID, "keycards");
    Zelv::Backend::SubMissionsConfig m;
    // A default config has no reward text, which reads as an empty list rather than an error.
    EXPECT_TRUE(APIExtension::GetFirstWinReward(m).empty());
    m.ThreeStarsReward = "r_crystals 3";
    EXPECT_EQ(APIExtension::GetThreeStarReward(m)[0].count, 3);
}

TEST(StarRoadFormat, Tokens) {
    // Dashes separate the tokens and the prefix picks the target: r_ a currency, c_ a part card
    // whose id gets part_ in front, m_ a mission. The bare word cards adds to a plain count.
    auto r = PaseToRewards("r_coins 300-c_wheel_1 5-m_l2_m1-cards 4");
    ASSERT_EQ(r.currencies->size(), 1u);
    EXPECT_EQ((*r.currencies)[0], Zelv::Backend::SubclassCurrency("coins", 300));
    ASSERT_EQ(r.part_cards->size(), 1u);
    EXPECT_EQ((*r.part_cards)[0], Zelv::Backend::SubclassCardInfo("part_wheel_1", 5));
    EXPECT_EQ(*r.missions, (std::vector<std::string>{"l2_m1"}));
    EXPECT_EQ(r.cards, 4);
    EXPECT_EQ(r.stars, 0);
    // Lists that no token filled are still there to be dereferenced, only empty.
    EXPECT_TRUE(r.part_cards_over->empty());

    // Neither token contributes anything, so the result equals a default reward.
    auto empty = PaseToRewards("co_anything-x_1");
    EXPECT_EQ(empty, Zelv::Backend::Reward());
    // The two leading dashes produce empty tokens, which are passed over. ps_ and pp_ are cut off
    // and the rest becomes the id.
    auto r2 = PaseToRewards("--ps_pilot_a_helm-pp_part_pack_speed-r_Coins 5");
    EXPECT_EQ(*r2.pilot_skins, (std::vector<std::string>{"pilot_a_helm"}));
    EXPECT_EQ(*r2.part_packs, (std::vector<std::string>{"part_pack_speed"}));
    EXPECT_EQ((*r2.currencies)[0].ID, "Coins");  // kept exactly as written
    // A token without its amount is skipped rather than read past its end.
    engine::LogCapture log;
    auto skipped = PaseToRewards("r_coins-cards");
    EXPECT_TRUE(skipped.currencies->empty());
    EXPECT_EQ(skipped.cards, 0);
    EXPECT_TRUE(log.ContainsSubstring("LocalService.PaseToRewards: missing amount"));
    // Card counts that add up past the integer range are an error of the text, not a wrapped sum.
    EXPECT_EQ(PaseToRewards("cards 2000000000-cards 147483647").cards, 2147483647);
    // The sum is 2147483648, one more than the largest 32-bit integer; the line before lands
    // exactly on the limit.
    EXPECT_THROW(PaseToRewards("cards 2000000000-cards 147483648"), FormatError);
    // A single amount that does not fit is refused as well, not only a sum.
    EXPECT_THROW(PaseToRewards("cards 99999999999"), FormatError);
}

TEST(GameSetting, FixedRules) {
    // The settings are static, so anything set by an earlier case is dropped first.
    GameSetting::Reset();
    EXPECT_TRUE(GameSetting::IAPIsOn());
    GameSetting::SetIAPIsOn(false);
    EXPECT_FALSE(GameSetting::IAPIsOn());
    GameSetting::Reset();

    EXPECT_EQ(GameSetting::GetSeemPartReward(RarityType::Legendary).Price, 150);
    EXPECT_EQ(GameSetting::GetCardProb(RarityType::Rare).MinCount, 10);
    // Every rarity a part can have draws cards as an owned part; Legendary ones half as many as Epic.
    for (auto& [rarity, name] : engine::EnumValues<RarityType>()) EXPECT_NO_THROW(GameSetting::GetCardProb(rarity)) << name;
    EXPECT_EQ(GameSetting::GetCardProb(RarityType::Legendary).MaxCount, 2);
    try {
        // 9 is not a declared rarity, so the lookup throws and puts the number at the end of its
        // message.
        GameSetting::GetCardProb(static_cast<RarityType>(9));
        FAIL();
    } catch (const DataError& e) {
        EXPECT_STREQ(e.what(), "未找到稀有度配置:9");
    }
    // The two hooks return the highest and the lowest value of the range, so an Epic draw spans 1
    // to 5 with both ends reachable.
    DataHooks::SetRandom([](int32_t lo, int32_t hi) { return hi - 1; });
    EXPECT_EQ(GameSetting::GetCardProb(RarityType::Epic).RandomCount(), 5);
    DataHooks::SetRandom([](int32_t lo, int32_t) { return lo; });
    EXPECT_EQ(GameSetting::GetCardProb(RarityType::Epic).RandomCount(), 1);
    // The hooks are global; left in place, this one would fix the draws of later cases.
    DataHooks::Reset();

    EXPECT_EQ(GameSetting::DAILY_SALE_RESET_TIME(), 86400);
    GameSetting::SetDesktopEditor(true);
    EXPECT_EQ(GameSetting::AGENDA_CLEAR_MODIFY_TIME(), 30);
    GameSetting::Reset();

    int calls = 0;
    int id = GameSetting::AddCheatModeChangedHandler([&] { ++calls; });
    GameSetting::SetIsCheat(true);
    EXPECT_TRUE(GameSetting::IsCheat());
    GameSetting::NoticeOnCheatModeChanged();
    // The handler holds a reference to the local counter, so it must be gone before the case ends.
    GameSetting::RemoveCheatModeChangedHandler(id);
    GameSetting::NoticeOnCheatModeChanged();
    // One call in total: SetIsCheat does not notify by itself, and the second notice comes after
    // the removal.
    EXPECT_EQ(calls, 1);
    GameSetting::Reset();
}

// Gives each sport pack part an item and a config entry copied from part_legend, then loads the
// world. Only the wheel's rarity differs, so the card rules can be told apart by rarity.
class SportPack : public fixture::CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        for (auto& id : GameSetting::SportPackParts()) {
            world.parts.push_back(fixture::Part(id));
            // Taken by value, so the insertion below does not depend on an element inside the
            // object it grows.
            auto pc = world.config["PartsConfig"]["part_legend"];
            world.config["PartsConfig"][id] = pc;
        }
        // Must follow the loop, which would overwrite it, and precede Load, which reads the
        // config.
        world.config["PartsConfig"]["part_speedpack_wheel"]["Rarity"] = "Rare";
        world.Load();
    }
};

TEST_F(SportPack, CardsAndClearing) {
    // The count depends on rarity: 20 for the Rare wheel, 5 for a part with part_legend's rarity,
    // and 0 instead of an error for an unknown id.
    EXPECT_EQ(GameSetting::GetSportPackPartCardCountAfterUnlock("part_speedpack_wheel"), 20);
    EXPECT_EQ(GameSetting::GetSportPackPartCardCountAfterUnlock("part_speedpack_cockpit"), 5);
    EXPECT_EQ(GameSetting::GetSportPackPartCardCountAfterUnlock("part_none"), 0);
    // With no cards remaining the pack counts as cleared and the draw returns no reward.
    EXPECT_TRUE(GameSetting::SportPackAllClear());
    EXPECT_FALSE(GameSetting::RandomSportPackReward());

    player.RemainCards = {{"part_speedpack_wheel", 12}, {"part_speedpack_turbine", 3}};
    // Only the wheel becomes an owned part; the turbine stays new, so the two follow different
    // card rules.
    player.Parts["part_speedpack_wheel"] = {};
    EXPECT_FALSE(GameSetting::SportPackAllClear());
    std::vector<int32_t> seenRange;
    DataHooks::SetRandom([&](int32_t lo, int32_t hi) {
        seenRange = {lo, hi};
        return 0;
    });
    auto card = GameSetting::RandomSportPackReward();
    ASSERT_TRUE(card);
    EXPECT_EQ(*card, Zelv::Backend::SubclassCardInfo("part_speedpack_wheel", 12));  // owned: min(20, remaining 12)
    // Just two parts have cards left, so the index is drawn from 0 up to but not including 2. The
    // hook returned 0, which picked the wheel.
    EXPECT_EQ(seenRange, (std::vector<int32_t>{0, 2}));
    DataHooks::SetRandom([](int32_t, int32_t) { return 1; });
    // Index 1 is the turbine. Three of its cards remain, but a part the player does not own yet
    // gives one.
    EXPECT_EQ(*GameSetting::RandomSportPackReward(), Zelv::Backend::SubclassCardInfo("part_speedpack_turbine", 1));  // new: 1 card
}

TEST(PartAmount, CopiesByLevel) {
    auto config = Zelv::Backend::SubGameConfig::Parse(R"({
        "PartsConfig": {"p": {"Amount": 2}, "q": {}},
        "PartsProgressionAmount": {"p": {"lvl_3": 1, "lvl_6": 2}}})");
    // Every threshold at or below the level adds to the first amount: level 5 gives 2 + 1 = 3,
    // level 6 gives 2 + 1 + 2 = 5, and later levels add nothing.
    const std::pair<int, int> cases[] = {{0, 2}, {1, 2}, {3, 3}, {5, 3}, {6, 5}, {20, 5}};
    for (auto [level, copies] : cases) EXPECT_EQ(APIExtension::CalculatePartAmount(config, "p", level), copies) << level;
    // A part without an amount table keeps its first copies; an unknown part is an error.
    EXPECT_EQ(APIExtension::CalculatePartAmount(config, "q", 4), 0);
    EXPECT_THROW(APIExtension::CalculatePartAmount(config, "r", 4), KeyNotFoundError);
}

TEST(Conversions, CurrencyIdsAndSeconds) {
    EXPECT_EQ(Zelv::GameCurrency::CurrencyTypesExtension::ToID(CurrencyTypes::XMAS_BELL), "xmas_bell");
    EXPECT_EQ(Zelv::GameCurrency::CurrencyTypesExtension::ToCurrencyTypes("biome_token_sand"), CurrencyTypes::BIOME_TOKEN_SAND);
    // Ids must match exactly, and unlike StringToCurrencies this lookup throws on an unknown one.
    EXPECT_THROW(Zelv::GameCurrency::CurrencyTypesExtension::ToCurrencyTypes("Coins"), KeyNotFoundError);
    EXPECT_EQ(APIExtension::ToSubclassPosition(3, -4), (Zelv::Backend::SubclassPosition{3, -4}));

    // The epoch is read in the device's zone: UTC+8 adds 28800 seconds.
    const char* old = std::getenv("TZ");
    // Copied because the pointer from getenv may no longer be valid after setenv.
    std::string saved = old ? old : "";
    // POSIX zone strings count the offset westwards, so CST-8 means eight hours ahead of UTC: 8 *
    // 3600 = 28800.
    setenv("TZ", "CST-8", 1);
    // Makes the C library read the changed variable; it is needed after each change.
    tzset();
    EXPECT_EQ(DateTimeExtension::TotalSecondsOfUnixTime(1'000'000), 1'000'000 + 28800);
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(DateTimeExtension::TotalSecondsOfUnixTime(1'000'000), 1'000'000);
    // An unset variable is not the same as an empty one, so it is removed again instead of being
    // set to the empty copy.
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST(CurrencyItems, Arithmetic) {
    CurrencyItem ten(10, CurrencyTypes::COINS), range(5, 10, CurrencyTypes::COINS);
    // A range compares and adds by its upper bound: 5 to 10 equals a fixed 10, and the sum is 10 +
    // 10 = 20, itself no longer a range.
    EXPECT_EQ(ten, range);
    EXPECT_EQ((ten + range).Price, 20);
    EXPECT_FALSE((ten + range).IsRange);
    EXPECT_EQ((ten * 3).Price, 30);
    // Amounts of different currencies cannot be added; the operator throws instead of picking one
    // of the two.
    try {
        (void)(ten + CurrencyItem(1, CurrencyTypes::CRYSTALS));
        FAIL();
    } catch (const DataError& e) {
        EXPECT_STREQ(e.what(), "CurrencyItem.operator + error");
    }
}

}  // namespace
