// The race result record and the results window's content rules: buttons, stars into the wallet,
// the reward rows and the advert row, and the exits' game states.
#include "screens/RaceStatsWindowConfig.h"

#include "data/profile/Wallet.h"
#include "tests/data/catalogue/Fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace Zelv::UI;
using Zelv::GameCurrency::CurrencyItem;
using Zelv::GameCurrency::CurrencyManager;
using Zelv::GameCurrency::CurrencyTypes;
using Zelv::GameModes::GameModeState;
using Zelv::GameModes::RaceEndReason;
using Rules = RaceStatsRules;
using Stage = Rules::RowStage;

// Gives the wallet and record tests a loaded catalogue, an emptied wallet and two stubbed record
// sources. The sources and the currency manager are static and outlive a test, so both are cleared
// again afterwards. The tests declared with plain TEST need none of this.
class RaceStatsTest : public fixture::CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        world.Load();
        CurrencyManager::ClearAllCurrency();
        // The mission is looked up when the source is called, so it comes from the catalogue
        // loaded above.
        RaceStatsWindowConfig::Sources::CurrentMission = [] {
            return Zelv::Data::GameMissionsManager::Instance().GetGameItemByID("l1_m1");  // 3 stars at most
        };
        // Reads the member at call time, so a test can change trackCoins between cases without
        // installing the source again.
        RaceStatsWindowConfig::Sources::TrackCoinsCount = [this] { return trackCoins; };
    }
    void TearDown() override {
        // Dropped before the fixture is gone, because the coin source holds its this pointer.
        RaceStatsWindowConfig::Sources::CurrentMission = nullptr;
        RaceStatsWindowConfig::Sources::TrackCoinsCount = nullptr;
        CurrencyManager::ClearAllCurrency();
        CatalogueTest::TearDown();
    }
    int trackCoins = 10;
};

// What one reward row should look like. claimed is checked against Claimed, opaque against
// InLastRace, and stage against Stage().
struct Row {
    std::string text;
    bool claimed, opaque;
    Stage stage;
};

// Takes each outcome through the star credit, the three reward rows and the advert row. A grant
// claimed in this race pops in and flies, one claimed earlier is hidden, and one still open only
// pops in. The coins row never flies here: it pops in when the track has coins, even at "0/10",
// and is hidden at "0/0".
TEST_F(RaceStatsTest, StarsAndRewardRowsOfAnOutcome) {
    const char* kFirstWin = "100<sprite=0> 2<sprite=1>";
    const char* kThreeStars = "50<sprite=0>";
    const struct {
        const char* name;
        RaceEndReason reason;
        int prevStars, stars, coins, trackCoins;
        bool wasCompleted;
        int starsAdded;
        Row coinsRow, firstWin, threeStars;
    } cases[] = {
        {"first win on a mission without stars", RaceEndReason::Finish, 0, 3, 10, 10, false, 3,
         {"10/10", true, true, Stage::PopIn}, {kFirstWin, true, true, Stage::PopInAndFly}, {kThreeStars, true, true, Stage::PopInAndFly}},
        {"repeat win with 3 stars", RaceEndReason::Finish, 3, 3, 4, 10, true, 0,
         {"4/10", false, true, Stage::PopIn}, {kFirstWin, true, false, Stage::Hidden}, {kThreeStars, true, false, Stage::Hidden}},
        {"win on a mission with 1 star", RaceEndReason::Finish, 1, 3, 0, 10, true, 2,
         {"0/10", false, false, Stage::PopIn}, {kFirstWin, true, false, Stage::Hidden}, {kThreeStars, true, true, Stage::PopInAndFly}},
        {"loss after an earlier 3-star win", RaceEndReason::PilotDown, 3, 0, 2, 10, true, 0,
         {"2/10", false, true, Stage::PopIn}, {kFirstWin, true, false, Stage::Hidden}, {kThreeStars, true, false, Stage::Hidden}},
        {"loss on a new mission, track without coins", RaceEndReason::FuelEmpty, 0, 0, 0, 0, false, 0,
         {"0/0", true, false, Stage::Hidden}, {kFirstWin, false, false, Stage::PopIn}, {kThreeStars, false, false, Stage::PopIn}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts again from 5 stars. Passing true sets the counter along with the real
        // balance, so any later gap between them comes from the call under test.
        CurrencyManager::SetCurrency(CurrencyItem(5, CurrencyTypes::STARS), true);
        trackCoins = c.trackCoins;
        RaceStatsWindowConfig r;
        r.EndReason = c.reason;
        r.PrevStarsCount = c.prevStars;
        r.StarsCount = c.stars;
        r.CoinsRewarded = c.coins;
        r.WasCompleted = c.wasCompleted;

        // Only stars above the earlier best count: going from 1 to 3 adds 2, so the real balance
        // becomes 7. With false as the last argument the counter stays at 5.
        EXPECT_EQ(Rules::AddEarnedStars(r, 3, false), c.starsAdded);
        auto& stars = CurrencyManager::GetCurrency(CurrencyTypes::STARS);
        EXPECT_EQ(stars.RealBalance(), 5 + c.starsAdded);
        EXPECT_EQ(stars.BarBalance(), 5);  // the counter is synced when the reward stage begins

        auto rows = Rules::RewardRows(r);
        // Same order as the rows returned by RewardRows, since the loop pairs them by index.
        const Row* want[] = {&c.coinsRow, &c.firstWin, &c.threeStars};
        const char* keys[] = {"COLLECTED", "FIRST_WIN", "THREE_STARS"};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(keys[i]);
            EXPECT_EQ(rows[i].HeaderKey, keys[i]);
            EXPECT_EQ(rows[i].Text, want[i]->text);
            // The coins row counts as claimed when the pickup equals the track's total: 10 of 10
            // and 0 of 0 are, 4 of 10 is not.
            EXPECT_EQ(rows[i].Claimed, want[i]->claimed);
            EXPECT_EQ(rows[i].InLastRace, want[i]->opaque);
            EXPECT_EQ(rows[i].Stage(), want[i]->stage);
        }
        // the rows show and fly what the mission grants ("r_coins 100;r_crystals 2" and "r_coins 50")
        EXPECT_EQ(rows[0].Reward, CurrencyItem(c.coins, CurrencyTypes::COINS));
        // A grant of two currencies still has a single Reward, here the crystals, while Rewards
        // keeps both items in the order of the grant.
        EXPECT_EQ(rows[1].Reward, CurrencyItem(2, CurrencyTypes::CRYSTALS));
        EXPECT_EQ(rows[1].Rewards, (std::vector<CurrencyItem>{{100, CurrencyTypes::COINS}, {2, CurrencyTypes::CRYSTALS}}));
        EXPECT_EQ(rows[2].Rewards, (std::vector<CurrencyItem>{{50, CurrencyTypes::COINS}}));
        // The advert row depends on the coins and not on the result: the loss with 2 coins still
        // offers "+2".
        EXPECT_EQ(Rules::ShowsAdvertRow(r), c.coins > 0);
        if (c.coins > 0) { EXPECT_EQ(Rules::AdvertRowText(r), "+" + std::to_string(c.coins)); }
    }
}

// Covers the two limits on the star credit, the number of slots and an earlier better result, with
// the counter moving together with the balance.
TEST_F(RaceStatsTest, StarsAreCountedOnlyForTheSlotsShownAndWithSkippedAnimationsAtOnce) {
    CurrencyManager::SetCurrency(CurrencyItem(0, CurrencyTypes::STARS), true);
    RaceStatsWindowConfig r;
    r.PrevStarsCount = 0;
    r.StarsCount = 3;
    // Three stars are new but only two slots exist, so 2 are added. The true argument brings the
    // counter to 2 in the same call.
    EXPECT_EQ(Rules::AddEarnedStars(r, 2, true), 2);
    EXPECT_EQ(CurrencyManager::GetCurrency(CurrencyTypes::STARS).BarBalance(), 2);
    r.PrevStarsCount = 3;
    r.StarsCount = 1;  // never shrinks
    // 1 - 3 is negative, and the result is held at 0 so a worse run takes nothing from the 2 stars
    // already there.
    EXPECT_EQ(Rules::AddEarnedStars(r, 3, true), 0);
    EXPECT_EQ(CurrencyManager::GetCurrency(CurrencyTypes::STARS).RealBalance(), 2);
}

TEST_F(RaceStatsTest, RecordDefaultsAndPackageDamage) {
    RaceStatsWindowConfig r;
    EXPECT_TRUE(r.IsModal);
    EXPECT_EQ(r.OpenedFromUIWindow, Zelv::Flow::UiWindows::RaceStats);
    EXPECT_TRUE(r.HintText.empty() && r.MissionName.empty());
    EXPECT_EQ(r.RaceTime.count(), 0);
    r.PackageCondition = 12;
    // Damage is the mission's total package HP less what is left, so this check needs a real
    // mission behind the record.
    EXPECT_EQ(r.PackageDamage(), r.MissionDataItem()->GetMissionPackagesTotalHP() - 12);
    // Kept last because it takes the mission away for the rest of the test. With an empty pointer
    // the star check has to answer false.
    RaceStatsWindowConfig::Sources::CurrentMission = [] { return Zelv::Data::MissionPtr(); };
    EXPECT_FALSE(r.IsThreeStars());
}

// Several finish rewards are merged into one chest, with the amounts of the same currency added
// up. The starting values are worked out backwards from a wallet that already holds the rewards.
TEST_F(RaceStatsTest, FinishRewardsAreOneBundleShownAsIs) {
    // These are balances after the grant: 260 coins include the 60 awarded below.
    CurrencyManager::SetCurrency(CurrencyItem(260, CurrencyTypes::COINS), true);
    CurrencyManager::SetCurrency(CurrencyItem(2, CurrencyTypes::KEYCARDS), true);
    RaceStatsWindowConfig r;
    // 40 + 20 coins become one entry of 60 and the keycards a second one, in that order.
    r.SetFinishRewards({CompositeResource::Parse("r_coins 40"), CompositeResource::Parse("r_coins 20;r_keycards 2")});
    EXPECT_EQ(r.ChestType, ChestType::AsIs);
    EXPECT_FALSE(r.ShowStarPass);
    // Asserted, not expected, because front() and the indexing below would be undefined on an
    // empty list.
    ASSERT_EQ(r.ChestRewards().size(), 1u);
    const auto& chest = r.RewardedChests.front();
    ASSERT_EQ(chest.CurrencyRewards.size(), 2u);
    EXPECT_EQ(chest.CurrencyRewards[0].CurrencyData, CurrencyItem(60, CurrencyTypes::COINS));
    // 260 - 60 = 200, the value a counter has to start from to end at the wallet's balance.
    EXPECT_EQ(chest.CurrencyRewards[0].ValueBeforeAdding, 200);
    EXPECT_EQ(r.InitCoinsValue, 200);
}

// A win has the same three buttons whether or not the run repeats itself. A loss drops the garage
// restart only when just the first mission is open and the run would not repeat. Share, when
// allowed, is added at the end.
TEST(RaceStatsRulesTest, ButtonsOfAnOutcome) {
    using B = Rules::FinishButton;
    // The vectors are compared whole, so the order of the buttons is part of the expectation.
    const struct {
        bool win, firstMissionOnly, share, repeats;
        std::vector<B> buttons;
    } cases[] = {
        {true, false, false, false, {B::RestartWithConstructorWin, B::SelectMission, B::Continue}},
        {true, true, true, false, {B::RestartWithConstructorWin, B::SelectMission, B::Continue, B::Share}},
        {true, true, false, true, {B::RestartWithConstructorWin, B::SelectMission, B::Continue}},
        {false, false, false, false, {B::RestartWithConstructorLoss, B::FastRestart}},
        {false, false, false, true, {B::RestartWithConstructorLoss, B::FastRestart}},
        {false, true, false, false, {B::FastRestart}},
        {false, true, true, false, {B::FastRestart, B::Share}},
        // a first-mission run the same rover would lose again keeps the way to the garage
        {false, true, false, true, {B::RestartWithConstructorLoss, B::FastRestart}},
        {false, true, true, true, {B::RestartWithConstructorLoss, B::FastRestart, B::Share}},
    };
    // The cases have no names, so a failure prints the four flags as 0 or 1 in argument order.
    for (const auto& c : cases)
        EXPECT_EQ(Rules::GetFinishButtons(c.win, c.firstMissionOnly, c.share, c.repeats), c.buttons)
            << c.win << c.firstMissionOnly << c.share << c.repeats;
}

// Missing cargo and an empty battery count as repeating at any distance listed, even after 120 m.
// For a pilot who is down or gives up the distance decides: 0 m and 1 m repeat, 2 m and 35 m do
// not. A finish never repeats, even at 0 m.
TEST(RaceStatsRulesTest, ALostRunRepeatsItselfWhenTheRoverCouldNotGetGoing) {
    using R = RaceEndReason;
    const struct {
        R reason;
        double time;
        int mileage;
        bool repeats;
    } cases[] = {
        {R::MissingCargoOrPackage, 0, 0, true},  // failed on the start line
        {R::MissingCargoOrPackage, 12, 40, true},
        {R::FuelEmpty, 30, 3, true},              // stood on its own crate until the battery ran dry
        {R::FuelEmpty, 50, 120, true},
        {R::PilotGaveUp, 20, 1, true},            // stuck at the start
        {R::PilotDown, 0, 0, true},
        {R::PilotDown, 8, 2, false},              // drove off and flipped: a fast restart may do better
        {R::PilotGaveUp, 20, 35, false},
        {R::CriticalAltitudeDown, 15, 60, false},
        {R::Finish, 0, 0, false},
    };
    // Each case gets a fresh record with only the reason, time and mileage set, so nothing carries
    // over from the case before.
    for (const auto& c : cases) {
        RaceStatsWindowConfig r;
        r.EndReason = c.reason;
        r.RaceTime = RaceStatsWindowConfig::Duration(c.time);
        r.Mileage = c.mileage;
        EXPECT_EQ(Rules::RunRepeatsItself(r), c.repeats) << engine::EnumToString(c.reason) << " " << c.time << " s " << c.mileage << " m";
    }
}

TEST(RaceStatsRulesTest, ExitsAskForTheirGameStates) {
    using T = Rules::CloseTarget;
    // Mission selection and the garage share one state, so the state alone does not tell these two
    // exits apart.
    const std::pair<T, GameModeState> cases[] = {
        {T::NextMission, GameModeState::TO_MAIN_MENU_WITH_LEVEL_CHANGE_FROM_FINISH},
        {T::Restart, GameModeState::TO_GAME_SCENE_WITH_CONSTRUCTOR_SKIP},
        {T::SelectMission, GameModeState::TO_MAIN_MENU_FROM_FAIL},
        {T::Constructor, GameModeState::TO_MAIN_MENU_FROM_FAIL}};
    for (auto [target, state] : cases) EXPECT_EQ(Rules::StateOf(target), state);
    // The back key follows the result: a win goes on to the next mission, a loss returns to the
    // garage.
    EXPECT_EQ(Rules::BackTarget(true), T::NextMission);
    EXPECT_EQ(Rules::BackTarget(false), T::Constructor);
}

}  // namespace
