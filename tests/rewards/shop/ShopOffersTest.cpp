// The timed offers over the shipped game: the ad-offer rules, draws, saves that are damaged or out
// of date, claims and purchases credited once in the wallet, the saved profile and the saved set.
#include "ShopWorld.h"

#include "data/catalogue/RoverPartsManager.h"

#include <set>

using namespace shop_test;
using Brantle::StringPrefKey;

namespace {

using AdSales = ShopWorld;
using DailySales = ShopWorld;

// Seconds are rounded up before they are split: 3725.2 becomes 3726, which is 1 hour, 2 minutes
// and 6 seconds, and 59.01 becomes a full minute. A whole day stays 24 hours, since neither text
// has a place for days.
TEST(ShopTime, CountdownTexts) {
    struct Case {
        float seconds;
        const char* plain;
        const char* padded;
    } cases[] = {{3725.2f, "1时 2分 6秒", "01: 02: 06"}, {0, "0时 0分 0秒", "00: 00: 00"}, {59.01f, "0时 1分 0秒", "00: 01: 00"},
                 {86400, "24时 0分 0秒", "24: 00: 00"}};
    for (auto& c : cases) {
        EXPECT_EQ(FormatToHMS(c.seconds), c.plain) << c.seconds;
        EXPECT_EQ(FormatToPaddedHMS(c.seconds), c.padded) << c.seconds;
    }
    // The arguments are the start and the current time, and the period is 86400 seconds: 86390
    // seconds after the start, ten are left.
    EXPECT_FLOAT_EQ(OfferCountDown(1000, 1000 + 86400 - 10), 10);
    // Past the end of the period the result stops at zero instead of going negative.
    EXPECT_FLOAT_EQ(OfferCountDown(1000, 1000 + 90000), 0);
    EXPECT_FLOAT_EQ(OfferCountDown(1000, 900), 86500);  // a start in the future counts beyond the period
}

// The limit and the progress gate are separate rules. A Max of -1 sets no limit, 0 locks the offer
// without making it complete, and 3 makes it locked and complete at the third claim. A gated offer
// is not locked, yet it cannot be watched until the set has enough claims.
TEST_F(AdSales, OfferRulesByLimitAndProgress) {
    ChangeTables([](nlohmann::json& t) {
        auto& rows = t["adConfig"]["Data"];
        rows[0]["Max"] = -1;
        rows[1]["Max"] = 0;
        // The gate is off, so offer 3 is decided by its limit alone. It gets two rewards for the
        // later check of which one wins.
        rows[2]["Max"] = 3, rows[2]["ProgressAd"] = false, rows[2]["Crystals"] = 5, rows[2]["Coins"] = 100;
        rows[3]["ProgressAd"] = true, rows[3]["ProgressNeed"] = 5, rows[3]["Max"] = 9;
    });
    struct Case {
        int id, watched;
        bool locked, complete, canWatch;
    } cases[] = {{1, 0, false, false, true},  {1, 50, false, false, true}, {2, 0, true, false, false},
                 {3, 2, false, false, true},  {3, 3, true, true, false},   {4, 0, false, false, false}};
    for (auto& c : cases) {
        // Built straight from an ID and a count, so a limit can be tried without making claims.
        // The set itself has no claims yet, which keeps offer 4 closed.
        AdSaleState s{c.id, c.watched};
        EXPECT_EQ(s.IsLocked(), c.locked) << c.id << " " << c.watched;
        EXPECT_EQ(s.IsComplete(), c.complete) << c.id << " " << c.watched;
        EXPECT_EQ(s.CanWatch(), c.canWatch) << c.id << " " << c.watched;
    }
    EXPECT_EQ(AdSaleState({3, 0}).GetReward().CurrencyType, CurrencyTypes::CRYSTALS);  // crystals before coins
    // The progress-gated offer opens once the set's claims reach its need; its own claims count too.
    auto* m = AdSalesManager::Instance();
    // Offer 1 has no limit here, so it can supply all five claims, and 5 meets the ProgressNeed of
    // offer 4.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(m->ClaimAdReward(1));
    EXPECT_TRUE(m->GetState(4).CanWatch());
}

TEST_F(AdSales, DrawsByPriorityAndLeavesOutRowsThatGiveNothing) {
    ChangeTables([](nlohmann::json& t) {
        auto& rows = t["adConfig"]["Data"];
        // A lower number comes first and equal ones keep the table order: 2, 1, 2 for offers 1, 2,
        // 3 gives the order 2, 1, 3.
        rows[0]["Priority"] = 2, rows[1]["Priority"] = 1, rows[2]["Priority"] = 2;
        rows[3]["Coins"] = 0, rows[3]["Crystals"] = 0, rows[3]["Keycards"] = 0;
    });
    // Capturing starts before the first Instance call, because the draw and its message come with
    // the creation of the manager.
    engine::LogCapture log;
    auto* m = AdSalesManager::Instance();
    EXPECT_EQ(m->SaveData()->AdID, (std::vector<int32_t>{2, 1, 3}));
    // Each count belongs to the ID at the same index, so the two lists have the same length.
    EXPECT_EQ(m->SaveData()->WatchTimes, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_TRUE(log.ContainsSubstring("gives nothing"));
    // The row is refused outside the draw too, both as a state built by hand and as a claim by its
    // ID.
    EXPECT_FALSE(AdSaleState({4, 0}).CanWatch());
    EXPECT_FALSE(m->ClaimAdReward(4));
}

TEST_F(AdSales, SavedSetsThatAreDamagedOrOverAreDrawnAgain) {
    // Drawn 100 seconds ago, well inside the period, with counts of 3 and 1 that tell a kept set
    // from a new one.
    const std::string fresh = AdSaleSaveData{static_cast<int64_t>(kStart) - 100, {1, 2}, {3, 1}}.ToJson();
    // One set is sound. The others are unreadable, exactly one period old, naming an ID that is
    // not accepted, or holding fewer counts than IDs. The age case fixes the boundary: a set is
    // over once 86400 seconds have passed, not one second later.
    struct Case {
        std::string saved;
        bool kept;
    } cases[] = {{fresh, true},
                 {"{not json", false},
                 {AdSaleSaveData{static_cast<int64_t>(kStart) - 86400, {1, 2}, {3, 1}}.ToJson(), false},
                 {AdSaleSaveData{static_cast<int64_t>(kStart) - 100, {1, 99}, {0, 0}}.ToJson(), false},
                 {R"({"StartTimeStamp":1799999900,"AdID":[1,2],"WatchTimes":[3]})", false}};
    for (auto& c : cases) {
        // The manager keeps its set in memory, so it is dropped before the save is replaced; the
        // next Instance call then reads the new text.
        ForgetManagers();
        Brantle::StringPlayerPref::Set(StringPrefKey::ad_sales_save_data, c.saved, true);
        engine::LogCapture log;
        auto* m = AdSalesManager::Instance();
        if (c.kept) {
            EXPECT_EQ(m->SaveData()->WatchTimes, (std::vector<int32_t>{3, 1}));
            continue;
        }
        EXPECT_EQ(m->SaveData()->StartTimeStamp, static_cast<int64_t>(kStart)) << c.saved;
        EXPECT_EQ(m->GetTotalWatchTimes(), 0) << c.saved;
        // The new set is written back at once, so the rejected text is gone from the preferences.
        EXPECT_EQ(Pref(StringPrefKey::ad_sales_save_data), m->SaveData()->ToJson()) << c.saved;
    }
}

TEST_F(AdSales, ASetRunningOutDuringTheRunIsRenewedAndSaved) {
    auto* m = AdSalesManager::Instance();
    // One claim makes the total nonzero, so the 0 expected after the renewal shows a new set.
    ASSERT_TRUE(m->ClaimAdReward(1));
    int updates = 0;
    m->Updated.Add([&] { ++updates; });
    // Still within the period, so there is nothing to renew. This call raises no event either, as
    // the count is 1 after both calls.
    EXPECT_FALSE(m->TryRest());
    // Moves the clock by exactly one period, the first moment at which the set is over.
    now += 86400;
    EXPECT_TRUE(m->TryRest());
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(m->GetTotalWatchTimes(), 0);
    EXPECT_EQ(m->SaveData()->StartTimeStamp, static_cast<int64_t>(now));
    EXPECT_EQ(Pref(StringPrefKey::ad_sales_save_data), m->SaveData()->ToJson());
}

TEST_F(AdSales, AVideoCreditsOnceWhenItCompletes) {
    std::vector<std::function<void()>> videos;
    std::vector<int> scenes;
    // Keeps the success callback instead of running it, so the test decides whether and when a
    // video completes.
    ShopServices::Get().showVideo = [&](int scene, std::function<void()> success) {
        scenes.push_back(scene);
        videos.push_back(std::move(success));
    };
    auto* m = AdSalesManager::Instance();
    const int coins = Saved(CurrencyTypes::COINS), wallet = Wallet(CurrencyTypes::COINS);
    m->WatchAD(m->GetState(1));  // a video that never completes changes nothing
    EXPECT_EQ(Saved(CurrencyTypes::COINS), coins);
    EXPECT_EQ(m->GetState(1).WatchTime, 0);
    m->WatchAD(m->GetState(2));
    EXPECT_EQ(scenes, (std::vector<int>{2, 1}));  // coins, keycards
    // Completes the first video alone: offer 1 gives its 300 coins, while the video of offer 2
    // stays unfinished.
    videos[0]();
    EXPECT_EQ(Saved(CurrencyTypes::COINS), coins + 300);
    // The saved profile and the running wallet hold their balances separately, and the credit has
    // to reach both.
    EXPECT_EQ(Wallet(CurrencyTypes::COINS), wallet + 300);
    EXPECT_EQ(m->GetState(1).WatchTime, 1);
    // The count is in the saved set, written with the credit.
    EXPECT_EQ(AdSaleSaveData::FromJson(Pref(StringPrefKey::ad_sales_save_data))->WatchTimes[0], 1);
}

TEST_F(DailySales, LocationsFollowTheLocationList) {
    std::map<std::string, Zelv::Data::BiomeType> biome;
    // Turns the pairs around, so that a biome can be looked up by its location ID.
    for (auto& [b, id] : DailySalesManager::Biomes()) biome[id] = b;
    EXPECT_EQ(biome["l1"], Zelv::Data::BiomeType::Terra);
    EXPECT_EQ(biome["l3"], Zelv::Data::BiomeType::Ice);
    EXPECT_EQ(biome["l4"], Zelv::Data::BiomeType::Cave);
}

TEST_F(DailySales, CardDealsTakeDistinctPartsOfTheirRarityFromUnlockedPlanets) {
    // One group of every row, two of them card deals of the same rarity, one a repeat of a sale item.
    ChangeTables([](nlohmann::json& t) {
        for (auto& r : t["dailySales"]["Data"]) {
            r["GroupId"] = 1;
            // Two card deals that draw on the same rarity are the case in which one part could
            // come up twice.
            if (r["SaleItem"] == "sale_cards_epic") r["SaleItem"] = "sale_cards_common";
            // Two rows now name the same sale item, which must not put the same deal into a set
            // twice.
            if (r["SaleItem"] == "sale_crystals_20") r["SaleItem"] = "sale_coins_2000";
        }
        t["dailySaleItem"]["Data"][4]["Arg1"] = "Common";
    });
    auto* m = DailySalesManager::Instance();
    // A single draw could be free of repeats by luck, so several sets are drawn.
    for (int round = 0; round < 5; ++round) {
        auto set = m->ResetDailySales();
        std::set<std::string> parts;
        std::set<int32_t> ids;
        int cards = 0;
        for (auto& item : set.SaleItems) {
            EXPECT_TRUE(ids.insert(item.ID).second) << "deal " << item.ID << " twice";
            // Currency deals carry no part, so the checks below do not apply to them.
            if (!item.PartId) continue;
            ++cards;
            auto part = Zelv::Data::RoverPartsManager::Instance().GetPartByID(*item.PartId);
            ASSERT_TRUE(part);
            EXPECT_EQ(part->Biome, Zelv::Data::BiomeType::Terra);  // only the first planet is open
            EXPECT_NE(part->PartCategory, Zelv::Data::RoverPartCategories::Package);
            EXPECT_TRUE(parts.insert(*item.PartId).second) << *item.PartId << " twice";
        }
        // With fewer than two card deals in a set, the check for distinct parts would hold
        // trivially.
        EXPECT_GE(cards, 2);
    }
}

TEST_F(DailySales, AnEmptyTableOrADamagedSaveGivesASetWithoutFailing) {
    // This is readable JSON, but its one deal has an ID that must not survive and lacks fields
    // such as the bought mark.
    Brantle::StringPlayerPref::Set(StringPrefKey::daily_sales_save_data, R"({"StartTimeStamp":1799999990,"SaleItems":[{"ID":77,"CostId":1}]})", true);
    engine::LogCapture log;
    auto* m = DailySalesManager::Instance();
    EXPECT_TRUE(log.ContainsSubstring("damaged"));
    EXPECT_EQ(m->SaveData()->StartTimeStamp, static_cast<int64_t>(kStart));
    for (auto& s : m->GetStates()) EXPECT_NE(s.ID, 77);
    ChangeTables([](nlohmann::json& t) { t["dailySales"]["Data"] = nlohmann::json::array(); });
    // The manager is dropped so that the next one starts from the emptied table; that gives an
    // empty set, not an error.
    ForgetManagers();
    EXPECT_TRUE(DailySalesManager::Instance()->ResetDailySales().SaleItems.empty());
}

// A set of the three currency deals: coins for free, keycards for 1500 coins, crystals for 15 crystals.
DailySalesSaveData CurrencySet() {
    // The fourth value picks the price: 1 is free, 2 is 1500 coins and 3 is 15 crystals. These
    // deals have no part, so their card count is 0.
    return {static_cast<int64_t>(kStart), {{1, std::nullopt, 0, 1, 0, false}, {2, std::nullopt, 0, 2, 0, false}, {3, std::nullopt, 0, 3, 0, false}}};
}

TEST_F(DailySales, ABuyIsCreditedOnceAndMarkedInTheSameCommit) {
    // Saved before the first Instance call, which then loads this set instead of drawing one.
    Brantle::StringPlayerPref::Set(StringPrefKey::daily_sales_save_data, CurrencySet().ToJson(), true);
    auto* m = DailySalesManager::Instance();
    const int coins = Saved(CurrencyTypes::COINS);
    EXPECT_TRUE(m->GetSate(1).IsFree());
    EXPECT_EQ(m->Buy(1), DailySalesManager::BuyResult::Bought);
    EXPECT_EQ(m->Buy(1), DailySalesManager::BuyResult::Locked);  // the second tap finds it bought
    EXPECT_EQ(Saved(CurrencyTypes::COINS), coins + 2000);
    EXPECT_EQ(Wallet(CurrencyTypes::COINS), coins + 2000);
    // Nothing is left to write when Buy returns, so a process ending here could not separate the
    // credit from the mark.
    EXPECT_FALSE(engine::Preferences::Store().HasPendingChanges());
    EXPECT_TRUE(DailySalesSaveData::FromJson(Pref(StringPrefKey::daily_sales_save_data))->SaleItems[0].IsBuy);
    // Keycards for 1500 coins: paid in both wallets.
    EXPECT_EQ(m->Buy(2), DailySalesManager::BuyResult::Bought);
    // The 2000 coins from the free deal less 1500 for the keycards leave 500 more than at the
    // start.
    EXPECT_EQ(Saved(CurrencyTypes::COINS), coins + 500);
    EXPECT_EQ(Wallet(CurrencyTypes::COINS), coins + 500);
}

TEST_F(DailySales, FundsAreCheckedAtThePurchase) {
    Brantle::StringPlayerPref::Set(StringPrefKey::daily_sales_save_data, CurrencySet().ToJson(), true);
    auto* m = DailySalesManager::Instance();
    const int crystals = Saved(CurrencyTypes::CRYSTALS);  // 20: enough for the 15-crystal deal
    // Spent since the pop-up opened: the purchase sees the wallet as it is.
    CurrencyManager::SetCurrency(CurrencyItem(10, CurrencyTypes::CRYSTALS), true);
    CurrencyItem missing;
    EXPECT_EQ(m->Buy(3, &missing), DailySalesManager::BuyResult::NotEnough);
    // The deal costs 15 crystals and the running wallet holds 10, so 5 are missing.
    EXPECT_EQ(missing.Price, 5);
    EXPECT_EQ(missing.CurrencyType, CurrencyTypes::CRYSTALS);
    // A running wallet ahead of the saved one: the profile refuses, nothing is marked.
    CurrencyManager::SetCurrency(CurrencyItem(100, CurrencyTypes::CRYSTALS), true);
    // The 100 in the running wallet cover the price of 15 and the 3 saved here do not, so this
    // refusal comes from the saved side.
    LocalService::SetCurrency(CurrencyItem(3, CurrencyTypes::CRYSTALS));
    EXPECT_EQ(m->Buy(3, &missing), DailySalesManager::BuyResult::NotEnough);
    EXPECT_FALSE(m->GetSate(3).IsBuy);
    // The mark has to be absent from the save as well as from memory, or the deal would count as
    // bought without being paid.
    EXPECT_FALSE(DailySalesSaveData::FromJson(Pref(StringPrefKey::daily_sales_save_data))->SaleItems[2].IsBuy);
    // The purchase is refused as a whole; the 3 crystals are not taken as part payment.
    EXPECT_EQ(Saved(CurrencyTypes::CRYSTALS), 3);
    (void)crystals;
}

TEST_F(DailySales, CardDealsArePricedByTheCardsTheyGrant) {
    // Rare cards at 1500 coins each; the part can take fewer than offered.
    const std::string part = "part_terra_wheel_big";
    const int room = LocalService::GetRemainCount(part);
    // With no room, the count and the price would both be 0 and the comparisons below would show
    // little.
    ASSERT_GT(room, 0);
    // Offers five more cards than the part can take, each at the price of 1500 coins chosen by the
    // 2.
    DailySalesSaveData set{static_cast<int64_t>(kStart), {{5, part, room + 5, 2, 0, false}}};
    Brantle::StringPlayerPref::Set(StringPrefKey::daily_sales_save_data, set.ToJson(), true);
    auto* m = DailySalesManager::Instance();
    auto state = m->GetSate(5);
    EXPECT_EQ(state.GetCardCount(), room);
    // The price follows the capped count: with room for 10, an offer of 15 cards costs 15000 coins
    // and not 22500.
    EXPECT_EQ(state.CalculateCost().Price, 1500 * room);
    // Being cut down to the room left does not lock the deal.
    EXPECT_FALSE(state.IsLockedBuy());
}

}  // namespace
