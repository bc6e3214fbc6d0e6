// Credited once however the reward window ends; an advert doubling credits on its first success only.
#include "rewards/RewardCrediting.h"

#include "data/profile/Wallet.h"
#include "tests/data/catalogue/Fixture.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using namespace Zelv::UI;
using Zelv::GameCurrency::CurrencyItem;
using Zelv::GameCurrency::CurrencyManager;
using Zelv::GameCurrency::CurrencyTypes;

// Runs the reward session and the advert doubling against the real currency manager, without any
// window. Balances are static and would carry over between tests, so they are cleared before each
// test and after it, and each starts from 500 coins and 10 crystals.
class CreditingTest : public fixture::CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        world.Load();
        CurrencyManager::ClearAllCurrency();
        CurrencyManager::SetCurrency(CurrencyItem(500, CurrencyTypes::COINS), true);
        CurrencyManager::SetCurrency(CurrencyItem(10, CurrencyTypes::CRYSTALS), true);
    }
    void TearDown() override {
        CurrencyManager::ClearAllCurrency();
        CatalogueTest::TearDown();
    }
    // A currency has two balances: the real one, and the one its counter on the bar shows. Adding
    // with false moves only the real one; setting with true moves both.
    static int Real(CurrencyTypes t) { return CurrencyManager::GetCurrency(t).RealBalance(); }
    static int Shown(CurrencyTypes t) { return CurrencyManager::GetCurrency(t).BarBalance(); }
};

TEST_F(CreditingTest, ARewardIsCreditedOnceHoweverTheWindowCloses) {
    enum Action { Tap, Completed, Back };
    // The lists mix ways of ending with input that comes too late, such as a tap after the close.
    // Extra actions must change neither the stage nor the balances.
    const struct {
        const char* name;
        std::vector<Action> actions;
    } cases[] = {
        {"played through", {Completed}},
        {"tapped past every step", {Tap, Tap, Tap, Tap, Completed}},
        {"back key mid-presentation", {Tap, Back}},
        {"back key at once, twice", {Back, Back}},
        {"back key after the end", {Completed, Back, Tap}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pass before ended on 620 and 13, so both balances are put back for each case.
        CurrencyManager::SetCurrency(CurrencyItem(500, CurrencyTypes::COINS), true);
        CurrencyManager::SetCurrency(CurrencyItem(10, CurrencyTypes::CRYSTALS), true);
        int credits = 0;
        // Grant runs the credit itself, before any tap, and fills the configuration from the
        // bundles it returns. However early the player leaves, the reward is already in the
        // wallet.
        auto session = RewardWindowSession::Grant(
            [&] {
                ++credits;
                // The bundle only describes the reward for the window; the two AddCurrency calls
                // do the crediting. The amounts have to agree, or the counters would not end on
                // the real balance.
                CompositeResource bundle = CompositeResource::Parse("r_coins 120;r_crystals 3");
                CurrencyManager::AddCurrency(CurrencyItem(120, CurrencyTypes::COINS), false);
                CurrencyManager::AddCurrency(CurrencyItem(3, CurrencyTypes::CRYSTALS), false);
                return std::vector<CompositeResource>{bundle};
            },
            std::make_shared<RewardWindowConfig>());
        // What the window shows is what was credited, counted from the balance before.
        const auto& chest = session->Config()->RewardedChests.front();
        ASSERT_EQ(chest.CurrencyRewards.size(), 2u);
        // For the coins this is 500 + 120 = 620.
        EXPECT_EQ(chest.CurrencyRewards[0].ValueBeforeAdding + chest.CurrencyRewards[0].CurrencyData.Price, Real(CurrencyTypes::COINS));
        EXPECT_EQ(Shown(CurrencyTypes::COINS), 500);  // the counters rise during the presentation

        for (Action a : c.actions) {
            if (a == Tap) session->Tap();
            if (a == Completed) session->AnimationCompleted();
            if (a == Back) session->Close();
        }
        EXPECT_EQ(session->CurrentStage(), RewardWindowSession::Stage::Closed);
        EXPECT_EQ(credits, 1);
        // The counters are brought up to the real balance once, even when the session is told to
        // close twice.
        EXPECT_EQ(session->SyncCount(), 1);
        EXPECT_EQ(Real(CurrencyTypes::COINS), 620);
        EXPECT_EQ(Real(CurrencyTypes::CRYSTALS), 13);
        EXPECT_EQ(Shown(CurrencyTypes::COINS), 620);
        EXPECT_EQ(Shown(CurrencyTypes::CRYSTALS), 13);
    }
}

TEST_F(CreditingTest, AFailedCreditShowsNothing) {
    auto config = std::make_shared<RewardWindowConfig>();
    // The lambda needs its written return type: its body only throws, so the compiler would deduce
    // void. The exception must pass through Grant and leave the caller's configuration untouched.
    EXPECT_THROW(RewardWindowSession::Grant([]() -> std::vector<CompositeResource> { throw std::runtime_error("save failed"); },
                                            config),
                 std::runtime_error);
    EXPECT_TRUE(config->RewardedChests.empty());
}

// Each case lists the adverts' results in order and, beside them, which calls should report a
// credit. A failure does not use up the offer; the first success does.
TEST_F(CreditingTest, AdvertDoublingCreditsOnItsFirstSuccessOnly) {
    const struct {
        std::vector<bool> results;
        std::vector<bool> granted;
    } cases[] = {
        {{true}, {true}},
        {{true, true}, {true, false}},
        {{false, true}, {false, true}},
        {{false, false}, {false, false}},
        {{true, false, true}, {true, false, false}},
    };
    for (const auto& c : cases) {
        CurrencyManager::SetCurrency(CurrencyItem(500, CurrencyTypes::COINS), true);
        // The race already credited 40 coins; the advert credits them again.
        auto config = std::make_shared<RewardWindowConfig>();
        // The 500 coins are taken as already including these 40, which is why only an advert's
        // credit changes the balance checked below.
        config->SetChestsData({CompositeResource::Parse("r_coins 40")}, ChestType::AsIs, false);
        int credits = 0;
        AdvertDoubling advert(
            [&] {
                ++credits;
                CurrencyManager::AddCurrency(CurrencyItem(40, CurrencyTypes::COINS), false);
            },
            config);
        std::vector<bool> granted;
        for (bool r : c.results) granted.push_back(advert.OnAdvertResult(r));
        EXPECT_EQ(granted, c.granted);
        // Each true counts as 1, so the sum is the number of credits, 0 or 1 here. For true,
        // false, true it is 1, and the coins must come to 500 + 40 = 540.
        const int expected = std::accumulate(c.granted.begin(), c.granted.end(), 0);
        EXPECT_EQ(credits, expected);
        EXPECT_EQ(Real(CurrencyTypes::COINS), 500 + 40 * expected);
        EXPECT_EQ(advert.Offered(), expected == 0);
        // The rebuilt counters end on the real balance.
        const auto& coins = config->RewardedChests.front().CurrencyRewards.at(0);
        EXPECT_EQ(coins.ValueBeforeAdding + coins.CurrencyData.Price, Real(CurrencyTypes::COINS));
    }
}

}  // namespace
