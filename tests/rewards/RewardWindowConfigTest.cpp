// The reward window configuration: "before" values counted back from the balances of now, the
// compensation of surplus cards, the order of the records, squashing and the box looks.
#include "rewards/RewardWindowConfig.h"

#include "data/profile/Wallet.h"
#include "engine/base/Log.h"
#include "tests/data/catalogue/Fixture.h"

#include <gtest/gtest.h>

#include <variant>

namespace {

using namespace Zelv::UI;
using Zelv::GameCurrency::CurrencyManager;
using Zelv::GameCurrency::CurrencyItem;
using Zelv::GameCurrency::CurrencyTypes;

// Parts of the world: part_terra_wheel_basic Common (10 coins per surplus card), part_battery
// Rare (25), part_turbo Epic (no compensation).
constexpr const char* Wheel = "part_terra_wheel_basic";
constexpr const char* Battery = "part_battery";
constexpr const char* Turbo = "part_turbo";

// Ties the catalogue test world to the wallet. The wallet is reached through static calls and
// outlives a single test, so it is emptied on both sides: leftover balances would shift the
// "before" values, which are worked out from what is held now.
class RewardConfigTest : public fixture::CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        world.Load();
        CurrencyManager::ClearAllCurrency();
    }
    void TearDown() override {
        CurrencyManager::ClearAllCurrency();
        CatalogueTest::TearDown();
    }
    // Replaces all three balances at once; a currency left out becomes 0 instead of keeping its
    // earlier value. The tests parse bundles but do not credit them, so the numbers passed here
    // must already include what the bundles grant.
    static void Balance(int coins, int crystals = 0, int keycards = 0) {
        CurrencyManager::SetCurrency(CurrencyItem(coins, CurrencyTypes::COINS), true);
        CurrencyManager::SetCurrency(CurrencyItem(crystals, CurrencyTypes::CRYSTALS), true);
        CurrencyManager::SetCurrency(CurrencyItem(keycards, CurrencyTypes::KEYCARDS), true);
    }
    static CompositeResource Bundle(std::string_view text) { return CompositeResource::Parse(text); }
    // Uses EXPECT because an ASSERT macro needs a function returning void. The result refers into
    // the configuration, so call this again after the chests are rebuilt instead of keeping the
    // old reference.
    static const ChestRewardUIAdapter& Chest(const RewardWindowConfig& c) {
        EXPECT_EQ(c.RewardedChests.size(), 1u);
        return c.RewardedChests.front();
    }
};

// Flat copy of a currency record, so that a whole list, order included, is compared with one
// EXPECT_EQ.
struct Shown {
    CurrencyTypes type;
    int amount;
    int before;
    friend bool operator==(const Shown&, const Shown&) = default;
};
std::vector<Shown> Currencies(const std::vector<CurrencyUIAdapter>& list) {
    std::vector<Shown> out;
    for (auto& c : list) out.push_back({c.CurrencyData.CurrencyType, c.CurrencyData.Price, c.ValueBeforeAdding});
    return out;
}
// The same idea for part cards. The surplus count and its coins are not part of the comparison.
struct Card {
    std::string id;
    int added, before;
    bool isNew;
    friend bool operator==(const Card&, const Card&) = default;
};
// GoogleTest finds PrintTo by argument lookup and uses it in failure messages: 3 new wheel cards
// counted from 0 print as the id followed by "+3@0 new".
void PrintTo(const Card& c, std::ostream* os) { *os << c.id << " +" << c.added << "@" << c.before << (c.isNew ? " new" : ""); }
void PrintTo(const Shown& s, std::ostream* os) { *os << engine::EnumToString(s.type) << " " << s.amount << "@" << s.before; }

// The walk goes backwards from the present balance. With 300 coins and two bundles of 50, the last
// bundle starts at 250 and the first at 200, which is also the initial coin value. Squashing adds
// the amounts and keeps the lowest start, giving 100 from 200. Without bundles there is still one
// chest, empty, and the initial value is the balance itself.
TEST_F(RewardConfigTest, CurrencyCountersStartAtTheBalanceBeforeEachBundle) {
    const struct {
        const char* name;
        std::vector<const char*> bundles;
        int coins, crystals, keycards;  // balances after crediting
        std::vector<Shown> shown;       // last bundle first
        int initCoins;
        std::vector<Shown> squashed;
    } cases[] = {
        {"one bundle, zero amounts left out",
         {"r_coins 100;r_crystals 5"}, 1100, 20, 7,
         {{CurrencyTypes::COINS, 100, 1000}, {CurrencyTypes::CRYSTALS, 5, 15}}, 1000,
         {{CurrencyTypes::COINS, 100, 1000}, {CurrencyTypes::CRYSTALS, 5, 15}}},
        {"two bundles merge into one chest",
         {"r_coins 50", "r_coins 50;r_keycards 2"}, 300, 0, 2,
         {{CurrencyTypes::COINS, 50, 250}, {CurrencyTypes::KEYCARDS, 2, 0}, {CurrencyTypes::COINS, 50, 200}}, 200,
         {{CurrencyTypes::COINS, 100, 200}, {CurrencyTypes::KEYCARDS, 2, 0}}},
        {"no bundles", {}, 40, 0, 0, {}, 40, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Balance(c.coins, c.crystals, c.keycards);
        std::vector<CompositeResource> bundles;
        for (auto* b : c.bundles) bundles.push_back(Bundle(b));
        RewardWindowConfig config;
        config.SetChestsData(bundles, ChestType::AsIs, false);
        const auto& chest = Chest(config);
        EXPECT_EQ(Currencies(chest.CurrencyRewards), c.shown);
        EXPECT_EQ(config.InitCoinsValue, c.initCoins);
        EXPECT_EQ(chest.ChestType, ChestType::AsIs);
        // Must stop the test when unset, because the next line dereferences it.
        ASSERT_TRUE(chest.StarPass);
        EXPECT_FALSE(chest.StarPass->Activated);
        std::vector<CurrencyUIAdapter> squashed;
        // These bundles hold currencies alone, so each variant has this alternative; std::get
        // would throw on another kind of reward.
        for (auto& item : chest.GetAllRewards(true)) squashed.push_back(std::get<CurrencyUIAdapter>(item));
        EXPECT_EQ(Currencies(squashed), c.squashed);
    }
}

// The bundle's coin amount includes the compensation, which is split off: 2 surplus wheels at 10
// coins make 20, leaving 40 as the plain coin reward. Both the coin record and the wheel's coins
// count from 1060 - 60 = 1000.
TEST_F(RewardConfigTest, SurplusCardCoinsCountFromTheBalanceBeforeTheBundle) {
    // 60 coins credited, 20 of them for the 2 surplus wheel cards.
    player.Cards[Wheel] = 4;
    player.Cards[Battery] = 3;
    Balance(1060);
    engine::LogCapture log;
    RewardWindowConfig config;
    config.SetChestsData({Bundle("r_coins 60;c_terra_wheel_basic 1;co_terra_wheel_basic 2;c_battery 2;co_battery 0")},
                         ChestType::AsIs, false);
    const auto& chest = Chest(config);
    EXPECT_EQ(Currencies(chest.CurrencyRewards), (std::vector<Shown>{{CurrencyTypes::COINS, 40, 1000}}));
    ASSERT_EQ(chest.PartRewards.size(), 2u);
    // Reverse of the bundle's order: the battery first, the wheel (first in the bundle) takes the top slice.
    const auto& battery = chest.PartRewards[0];
    const auto& wheel = chest.PartRewards[1];
    EXPECT_EQ(battery.ID, Battery);
    // No surplus battery means an empty range, with both ends at the starting balance.
    EXPECT_EQ(battery.ExtraCoins.LowerPrice, 1000);
    EXPECT_EQ(battery.ExtraCoins.Price, 1000);
    EXPECT_EQ(wheel.ID, Wheel);
    EXPECT_EQ(wheel.AddedValue, 1);
    EXPECT_EQ(wheel.ExtraValue, 2);
    // Surplus cards do not enter the card count: 4 held minus the 1 really added gives 3.
    EXPECT_EQ(wheel.ValueBeforeAdding, 3);
    EXPECT_EQ(wheel.ExtraCoins.LowerPrice, 1000);
    EXPECT_EQ(wheel.ExtraCoins.Price, 1020);
    EXPECT_EQ(config.InitCoinsValue, 1000);
    // Has to be checked before the next call, as the same capture goes on to collect the error
    // expected there.
    EXPECT_FALSE(log.Contains("Compensation Error"));

    // Surplus coins of a part the bundle gives no card of are reported, and the chest still built.
    config.SetChestsData({Bundle("r_coins 60;co_terra_wheel_basic 2")}, ChestType::AsIs, false);
    EXPECT_TRUE(log.Contains("Compensation Error"));
    // The 20 coins are still taken off the 60 although no part record can carry them. The size
    // check in Chest also shows that a second SetChestsData replaces the earlier chest.
    EXPECT_EQ(Currencies(Chest(config).CurrencyRewards), (std::vector<Shown>{{CurrencyTypes::COINS, 40, 1000}}));
}

// Wheel cards show the backward count: 5 held less 2 from the last bundle gives 3, less 3 from the
// first gives 0. Both wheel records are new because none were held before the configuration, even
// though the second starts at 3. A battery grant that exceeds the cards held yields 0 added from
// 0.
TEST_F(RewardConfigTest, PartCardsOrderFreeCardsAndNewParts) {
    // Held now: wheel 5 (all of them came with this configuration, over two bundles), battery 1
    // (fewer than the 2 granted), turbo 4 (1 granted, the rest held before).
    player.Cards[Wheel] = 5;
    player.Cards[Battery] = 1;
    player.Cards[Turbo] = 4;
    Balance(0);
    RewardWindowConfig config;
    config.SetChestsData({Bundle("c_terra_wheel_basic 3;co_terra_wheel_basic 0;c_battery 2;co_battery 0"),
                          Bundle("c_turbo 1;co_turbo 0;c_terra_wheel_basic 2;co_terra_wheel_basic 0")},
                         ChestType::Big, false);
    const auto& chest = Chest(config);
    std::vector<Card> got;
    for (auto& p : chest.PartRewards) got.push_back({p.ID, p.AddedValue, p.ValueBeforeAdding, p.IsNew});
    // First bundle first, each bundle reversed; the last bundle's cards come off the free count first.
    EXPECT_EQ(got, (std::vector<Card>{{Battery, 0, 0, false}, {Wheel, 3, 0, true}, {Wheel, 2, 3, true}, {Turbo, 1, 3, false}}));
    EXPECT_EQ(chest.ChestType, ChestType::Big);

    // Squashing joins the two wheel records into one, 3 + 2 = 5 from the lower start of 0, and the
    // joined record is no longer marked new.
    auto squashed = chest.GetAllRewards(true);
    ASSERT_EQ(squashed.size(), 3u);
    const auto& wheel = std::get<PartCardUIAdapter>(squashed[1]);
    EXPECT_EQ(wheel.ID, Wheel);
    EXPECT_EQ(wheel.AddedValue, 5);
    EXPECT_EQ(wheel.ValueBeforeAdding, 0);
    EXPECT_FALSE(wheel.IsNew);
    EXPECT_EQ(chest.GetAllRewards(false).size(), 4u);
}

TEST_F(RewardConfigTest, SkinsAndLocationsAndTheRebuildAfterAFurtherCredit) {
    Balance(150);
    RewardWindowConfig config;
    // Coins are 150 now, so the later 50 start at 100 and the earlier 100 at 0. The last argument
    // switches the star pass on.
    config.SetChestsData({Bundle("r_coins 100;m_l2_m1"), Bundle("ps_pilot_a_helm;r_coins 50")}, ChestType::AsIs, true);
    const auto& chest = Chest(config);
    ASSERT_EQ(chest.SkinsInfo.size(), 1u);
    EXPECT_EQ(chest.SkinsInfo[0].DataItem()->ID(), "pilot_a_helm");
    ASSERT_EQ(chest.LocationInfo.size(), 1u);
    EXPECT_EQ(chest.LocationInfo[0].ID, "l2");
    EXPECT_TRUE(chest.StarPass->Activated);
    auto all = chest.GetAllRewards(false);
    ASSERT_EQ(all.size(), 4u);  // currencies, skins, locations, parts
    EXPECT_TRUE(std::holds_alternative<SkinUIAdapter>(all[2]));
    EXPECT_TRUE(std::holds_alternative<LocationUIAdapter>(all[3]));
    // The text lists no locations, and a skin appears by its type name instead of its id.
    EXPECT_EQ(chest.ToString(), "Parts: \nCurrencies: \nCOINS add:50 before:100\nCOINS add:100 before:0\nSkins: \nZelv.UI.SkinUIAdapter\n");

    // Coins credited again (an advert doubling): the rebuilt chest counts up to the new balance.
    Balance(300);
    // Works from the bundles kept by SetChestsData, so they need not be passed again. Both starts
    // move up by the 150 extra coins.
    config.ReInitValueBeforeAdding();
    EXPECT_EQ(Currencies(Chest(config).CurrencyRewards),
              (std::vector<Shown>{{CurrencyTypes::COINS, 50, 250}, {CurrencyTypes::COINS, 100, 150}}));
    EXPECT_EQ(config.InitCoinsValue, 150);
}

// Shows one balance change without a bundle. The amount is after minus before, so it may be 0 or
// negative: keycards from 9 to 4 give -5. Only a coin change moves the initial coin value;
// otherwise it is the wallet's 500, which these calls leave untouched.
TEST_F(RewardConfigTest, OneCurrencyChange) {
    Balance(500);
    const struct {
        CurrencyTypes type;
        int before, after, initCoins;
    } cases[] = {{CurrencyTypes::CRYSTALS, 10, 110, 500}, {CurrencyTypes::COINS, 80, 80, 80}, {CurrencyTypes::KEYCARDS, 9, 4, 500}};
    for (const auto& c : cases) {
        RewardWindowConfig config;
        // Filled first with other settings, to tell what the next call replaces from what it
        // keeps.
        config.SetChestsData({Bundle("r_coins 5")}, ChestType::Big, true);
        config.SetCurrencyChestData(c.type, c.before, c.after);
        EXPECT_EQ(config.ChestType, ChestType::AsIs);
        const auto& chest = Chest(config);
        EXPECT_EQ(chest.ChestType, ChestType::AsIs);
        EXPECT_EQ(Currencies(chest.CurrencyRewards), (std::vector<Shown>{{c.type, c.after - c.before, c.before}}));
        EXPECT_EQ(config.InitCoinsValue, c.initCoins);
        EXPECT_TRUE(config.ShowStarPass);               // left as it was
        EXPECT_EQ(config.ChestRewards().size(), 1u);    // left as it was
    }
}

// Ids match exactly, so a change of case or a trailing space falls back to Medium. As chest_middle
// is Medium too, the log line is what tells a fallback from a real match.
TEST_F(RewardConfigTest, BoxLookOfAnId) {
    const std::pair<const char*, ChestType> known[] = {
        {"chest_small", ChestType::Small},       {"part_pack_free", ChestType::Small},  {"part_pack_basic", ChestType::Small},
        {"chest_middle", ChestType::Medium},     {"chest_large", ChestType::Big},        {"part_pack_ice", ChestType::Big},
        {"part_pack_cave", ChestType::Big},      {"part_pack_sand", ChestType::Big},     {"chest_parts", ChestType::LocationCardPack},
        {"chest_parts_1", ChestType::LocationCardPack}, {"chest_parts_2", ChestType::LocationCardPack},
        {"asis", ChestType::AsIs},               {"part_pack_starter", ChestType::AsIs}, {"part_pack_speed", ChestType::AsIs}};
    engine::LogCapture log;
    for (auto [id, type] : known) EXPECT_EQ(ChestRewardUIAdapter::GetTypeFromID(id), type) << id;
    // Checked before the unknown ids, which write to the same capture.
    EXPECT_TRUE(log.Lines().empty());
    for (const char* id : {"CHEST_SMALL", "", "chest_small "}) {
        EXPECT_EQ(ChestRewardUIAdapter::GetTypeFromID(id), ChestType::Medium);
        EXPECT_TRUE(log.Contains("Unhandled chest id as " + std::string(id) + ". Using Medium Chest as Fallback")) << id;
    }
}

// Needs no catalogue or wallet, hence a plain TEST.
TEST(RewardConfigRecords, FreshRecords) {
    RewardWindowConfig r;
    EXPECT_TRUE(r.IsModal);
    EXPECT_FALSE(r.Header);
    EXPECT_EQ(r.ChestType, ChestType::Small);
    EXPECT_TRUE(r.RewardedChests.empty());
    ChestsRewardWindowConfig c;
    EXPECT_EQ(c.OpenedFromUIWindow, Zelv::Flow::UiWindows::Planets);
    // Even with 2 surplus cards given, the constructor leaves the coins at zero; they are set
    // separately.
    PartCardUIAdapter p("x", 1, 2, 3, true);
    EXPECT_EQ(p.ExtraCoins, CurrencyItem::ZeroCoins());
}

}  // namespace
