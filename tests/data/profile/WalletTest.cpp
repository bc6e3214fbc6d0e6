// The running wallet: a real balance that never falls below 0, a displayed balance never above it.
#include "data/profile/Wallet.h"

#include "engine/base/Log.h"

#include <gtest/gtest.h>

using namespace Zelv::GameCurrency;

namespace {

// The currencies are static and shared by the whole process, so they are cleared before and after
// each test to keep balances from leaking into another one.
struct WalletTest : ::testing::Test {
    void SetUp() override { CurrencyManager::ClearAllCurrency(); }
    void TearDown() override { CurrencyManager::ClearAllCurrency(); }
};

}  // namespace

TEST_F(WalletTest, SetBalanceClampsAndCallsBack) {
    struct Case {
        int start;
        int set;
        bool updateBar;
        int real, bar;
        std::vector<int> published;  // after the initial value
        std::vector<int> callbacks;
    } cases[] = {
        {7, 7, false, 7, 7, {}, {}},
        {7, 7, true, 7, 7, {}, {}},
        {0, -5, false, 0, 0, {}, {0}},     // clamped: nothing published, callback still runs
        {200, -100, true, 0, 0, {0}, {0}},
        {100, 50, false, 50, 100, {50}, {50}},  // the displayed balance waits for a sync
        {10, 25, true, 25, 25, {25}, {25}},
    };
    for (auto& c : cases) {
        // Clearing comes before GetCurrency, because a reference taken earlier would belong to an
        // entry the manager no longer uses.
        CurrencyManager::ClearAllCurrency();
        auto& coins = CurrencyManager::GetCurrency(CurrencyTypes::COINS);
        // The starting balance is set before anything listens, so it shows up in neither list.
        coins.SetBalance(c.start, true);
        std::vector<int> published, callbacks;
        bool first = true;
        auto sub = coins.Balance().Subscribe([&](const int32_t& v) {
            // Subscribing delivers the current balance immediately; that first value is skipped so
            // that only changes are recorded.
            if (!first) published.push_back(v);
            first = false;
        });
        coins.OnValueChanged = [&](int32_t v) { callbacks.push_back(v); };
        coins.SetBalance(c.set, c.updateBar);
        EXPECT_EQ(coins.RealBalance(), c.real);
        EXPECT_EQ(coins.BarBalance(), c.bar);
        EXPECT_EQ(published, c.published);
        EXPECT_EQ(callbacks, c.callbacks);
        sub.Dispose();
        // The callback writes to a vector local to this pass, so it is removed before the vector
        // goes away.
        coins.OnValueChanged = nullptr;
    }
}

TEST_F(WalletTest, DisplayedBalanceNeverPassesTheRealOne) {
    auto& c = CurrencyManager::GetCurrency(CurrencyTypes::CRYSTALS);
    c.SetBalance(100, false);
    c.SetVisualBalance(90);
    engine::LogCapture log;
    c.IncrementVisualBalance(20);
    // 90 + 20 would show 110 against a real 100, so the displayed balance is set to the real one
    // and the mismatch is logged.
    EXPECT_EQ(c.BarBalance(), 100);
    EXPECT_TRUE(log.Contains("CRYSTALS Real Balance is lesser(?) than visual balance. Ignoring and syncing"));
    c.SetVisualBalance(90);
    c.IncrementVisualBalance(5);
    EXPECT_EQ(c.BarBalance(), 95);
}

TEST_F(WalletTest, ManagerOperations) {
    CurrencyManager::AddCurrency(CurrencyItem(200, CurrencyTypes::COINS), true);
    CurrencyManager::AddCurrency(CurrencyItem(-300, CurrencyTypes::COINS), true);
    // 200 - 300 stops at 0 and no debt is kept.
    EXPECT_EQ(CurrencyManager::GetCurrency(CurrencyTypes::COINS).RealBalance(), 0);
    CurrencyManager::SetCurrency(CurrencyItem(80, CurrencyTypes::COINS), false);
    EXPECT_EQ(CurrencyManager::NeedMoreMoney(CurrencyItem(50, CurrencyTypes::COINS)), 0);
    // The answer is the shortfall, 120 - 80 = 40; a price that is covered gives 0, never a
    // negative number.
    EXPECT_EQ(CurrencyManager::NeedMoreMoney(120, CurrencyTypes::COINS), 40);
    EXPECT_EQ(CurrencyManager::GetCurrency(CurrencyTypes::STARS).RealBalance(), 0);
    // The last SetCurrency left the display alone, so it still shows 0 until the sync below copies
    // the real 80.
    EXPECT_EQ(CurrencyManager::GetCurrency(CurrencyTypes::COINS).BarBalance(), 0);
    CurrencyManager::SyncAllCurrencyBarBalance();
    EXPECT_EQ(CurrencyManager::GetCurrency(CurrencyTypes::COINS).BarBalance(), 80);
    EXPECT_EQ(CurrencyManager::GetCurrencyTypeByBiome(Zelv::Data::BiomeType::Sand), CurrencyTypes::BIOME_TOKEN_SAND);
    EXPECT_EQ(CurrencyManager::GetBiomeByCurrencyType(CurrencyTypes::BIOME_TOKEN_SNOW), Zelv::Data::BiomeType::Ice);
    // Cave has no token of its own, and COINS belongs to no biome, so both directions throw
    // instead of returning a default.
    EXPECT_ANY_THROW(CurrencyManager::GetCurrencyTypeByBiome(Zelv::Data::BiomeType::Cave));
    EXPECT_ANY_THROW(CurrencyManager::GetBiomeByCurrencyType(CurrencyTypes::COINS));
}

TEST_F(WalletTest, ClearingHandsOutNewEntries) {
    auto& old = CurrencyManager::GetCurrency(CurrencyTypes::KEYCARDS);
    int seen = -1;
    auto sub = old.Balance().Subscribe([&](const int32_t& v) { seen = v; });
    CurrencyManager::ClearAllCurrency();
    CurrencyManager::SetCurrency(CurrencyItem(9, CurrencyTypes::KEYCARDS), true);
    // 0 is the value delivered on subscribing; the 9 went to the new entry.
    EXPECT_EQ(seen, 0);  // the old entry's subscriber no longer hears anything
    EXPECT_EQ(CurrencyManager::GetCurrency(CurrencyTypes::KEYCARDS).RealBalance(), 9);
    sub.Dispose();
}
