// The results window played headless: a win's stars, rows and wallet, a loss's tip and buttons,
// the full-screen tap, the advert doubling and the exits.
#include "RaceStatsWindowFixture.h"

namespace {

using namespace racestats_test;

TEST_F(RaceStatsWindowTest, WinShowsItsStarsAndRowsAndTheCountersEndAtTheWallet) {
    // the mission grants "r_coins 100;r_crystals 2" for the first win and "r_coins 50" for three stars
    const char* kFirstWin = "100<sprite=0> 2<sprite=1>";
    const char* kThreeStars = "50<sprite=0>";
    const struct {
        const char* name;
        int prevStars, coins;
        bool wasCompleted;
        int starsAdded;
        bool firstWinGranted, threeStarsGranted;  // earned now: shown, flown and credited by the service
    } cases[] = {
        {"first win", 0, 10, false, 3, true, true},
        {"repeat three-star win", 3, 4, true, 0, false, false},
        {"win on a one-star mission", 1, 0, true, 2, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The profile service credited the race before the window opens: real balances moved,
        // the counters did not (the picked-up coins were counted during the race).
        Wallet(5, 100, 2);
        CurrencyManager::SetCurrency(CurrencyItem(0, CurrencyTypes::CRYSTALS), true);
        Credit(CurrencyTypes::COINS, c.coins + (c.firstWinGranted ? 100 : 0) + (c.threeStarsGranted ? 50 : 0));
        Credit(CurrencyTypes::CRYSTALS, c.firstWinGranted ? 2 : 0);
        auto record = Record(RaceEndReason::Finish, c.prevStars, 3, c.coins, c.wasCompleted);
        Open(record);
        RunUntilCompleted();

        EXPECT_EQ(ActiveCount(window->_earnedStars), 3);
        EXPECT_EQ(ActiveCount(window->_fadedStars), 3);  // shown behind the earned ones
        EXPECT_TRUE(Active(window->_successGroup));
        EXPECT_FALSE(Active(window->_failGroup));
        EXPECT_TRUE(Active(window->_headerText));
        EXPECT_EQ(window->_collectedCoinsRow->_uiTextReward->text, std::to_string(c.coins) + "/10");
        EXPECT_EQ(window->_firstWinRow->_uiTextReward->text, kFirstWin);
        EXPECT_EQ(window->_threeStarsRow->_uiTextReward->text, kThreeStars);
        EXPECT_EQ(Active(window->_firstWinRow), c.firstWinGranted);
        EXPECT_EQ(Active(window->_threeStarsRow), c.threeStarsGranted);
        EXPECT_EQ(Active(window->_adContainer), c.coins > 0);
        for (auto b : {FinishButton::RestartWithConstructorWin, FinishButton::SelectMission, FinishButton::Continue})
            EXPECT_TRUE(Active(window->_buttons[b]));
        EXPECT_FALSE(Active(window->_buttons[FinishButton::FastRestart]));

        // The window credits nothing but the stars; what it flies ends at the wallet.
        EXPECT_EQ(Real(CurrencyTypes::STARS), 5 + c.starsAdded);
        EXPECT_EQ(Shown(CurrencyTypes::STARS), Real(CurrencyTypes::STARS));
        EXPECT_EQ(Shown(CurrencyTypes::CRYSTALS), Real(CurrencyTypes::CRYSTALS));
        EXPECT_EQ(Shown(CurrencyTypes::KEYCARDS), Real(CurrencyTypes::KEYCARDS));
        EXPECT_EQ(Shown(CurrencyTypes::COINS), Real(CurrencyTypes::COINS) - c.coins);
        window->Close();
        EXPECT_EQ(Shown(CurrencyTypes::COINS), Real(CurrencyTypes::COINS));
        Frames(5);
    }
}

TEST_F(RaceStatsWindowTest, LossShowsTheTipOfItsReasonAndItsButtons) {
    const std::vector<std::string>*pilot = &TextPresets::PilotDownTips, *fuel = &TextPresets::FuelEmptyTips,
    *cargo = &TextPresets::MissingCargoTips;
    const struct {
        RaceEndReason reason;
        std::vector<const std::vector<std::string>*> lists;
        std::string icon;
        bool firstMissionOnly;
        int mileage;
        bool garage;  // the restart with the garage is offered
    } cases[] = {
        {RaceEndReason::FuelEmpty, {fuel}, "UI/fail_energy", false, 240, true},
        {RaceEndReason::MissingCargoOrPackage, {cargo}, "UI/fail_package", false, 240, true},
        {RaceEndReason::PilotDown, {pilot}, "UI/fail_pilot_down", true, 240, false},
        {RaceEndReason::CriticalAltitudeUp, {pilot}, "UI/fail_pilot_down", false, 240, true},
        {RaceEndReason::PilotGaveUp, {pilot, fuel, cargo}, "UI/fail_gave_up", false, 240, true},
        {RaceEndReason::RestartWithoutConstructor, {pilot, fuel, cargo}, "UI/fail_pilot_down", false, 240, true},
        // the first mission's runs that the same rover would only repeat
        {RaceEndReason::MissingCargoOrPackage, {cargo}, "UI/fail_package", true, 0, true},
        {RaceEndReason::FuelEmpty, {fuel}, "UI/fail_energy", true, 240, true},
        {RaceEndReason::PilotGaveUp, {pilot, fuel, cargo}, "UI/fail_gave_up", true, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(engine::EnumToString(c.reason) + (c.firstMissionOnly ? " on the first mission" : ""));
        firstMissionOnly = c.firstMissionOnly;
        Wallet(5, 100, 2);
        auto record = Record(c.reason, 3, 0, 0, true);
        record->Mileage = c.mileage;
        Open(record);
        RunUntilCompleted();
        bool inList = false;
        for (auto* l : c.lists) inList |= std::find(l->begin(), l->end(), window->TipTag()) != l->end();
        EXPECT_TRUE(inList) << window->TipTag();
        EXPECT_TRUE(Active(window->_extraHeaderText));
        EXPECT_FALSE(Active(window->_headerText));
        EXPECT_TRUE(Active(window->_failGroup));
        EXPECT_FALSE(Active(window->_successGroup));
        EXPECT_EQ(window->_failIcon->sprite, c.icon);
        EXPECT_EQ(ActiveCount(window->_earnedStars), 0);
        EXPECT_FALSE(Active(window->_raceTimeText) && window->_raceTimeText->GetGameObject()->GetTransform()->LocalScale().x > 0);
        EXPECT_TRUE(Active(window->_buttons[FinishButton::FastRestart]));
        EXPECT_EQ(Active(window->_buttons[FinishButton::RestartWithConstructorLoss]), c.garage);
        EXPECT_FALSE(Active(window->_buttons[FinishButton::Continue]));
        // however many exits show, they stand centred under the panel
        float left = 1e9f, right = -1e9f;
        for (auto b : {FinishButton::RestartWithConstructorLoss, FinishButton::FastRestart})
            if (Active(window->_buttons[b])) {
                const auto bounds = engine::ui::RectOf(window->_buttons[b]->GetGameObject())->WorldBounds();
                left = std::min(left, bounds.xMin()), right = std::max(right, bounds.xMax());
            }
        EXPECT_NEAR((left + right) / 2, engine::ui::RectOf(window->GetGameObject())->WorldBounds().Center().x, 0.5f);
        EXPECT_FALSE(Active(window->_adContainer));  // no coin collected
        EXPECT_EQ(Real(CurrencyTypes::STARS), 5);
        window->ForceClose();
    }
}

TEST_F(RaceStatsWindowTest, TapsCompleteTheRunningStageOnly) {
    Wallet(0, 0, 0);
    CurrencyManager::SetCurrency(CurrencyItem(0, CurrencyTypes::CRYSTALS), true);
    Credit(CurrencyTypes::CRYSTALS, 2);  // the first win's crystals
    Open(Record(RaceEndReason::Finish, 0, 3, 5, false));
    Frames(25);  // past the window's opening, into the stars
    ASSERT_EQ(window->Step(), Step::BarAndInfo);
    EXPECT_LT(ActiveCount(window->_earnedStars), 3);
    window->OnFullscreenButtonClicked();
    EXPECT_EQ(ActiveCount(window->_earnedStars), 3);
    for (auto& s : window->_earnedStars) EXPECT_FLOAT_EQ(s->GetTransform()->LocalScale().x, 1);
    EXPECT_TRUE(Active(window->_headerText));
    Frames(2);
    ASSERT_EQ(window->Step(), Step::Reward);
    window->OnFullscreenButtonClicked();
    EXPECT_TRUE(Active(window->_threeStarsRow));
    Frames(2);
    EXPECT_EQ(window->Step(), Step::Bottom);
    window->OnFullscreenButtonClicked();  // nothing to skip: the buttons come on their own
    EXPECT_FALSE(Active(window->_buttons[FinishButton::Continue]));
    RunUntilCompleted();
    EXPECT_TRUE(Active(window->_buttons[FinishButton::Continue]));
    EXPECT_FALSE(Active(window->_fullscreenButton));
    // The grant rows still flew after the tap.
    EXPECT_EQ(Shown(CurrencyTypes::CRYSTALS), 2);
}

TEST_F(RaceStatsWindowTest, AdvertDoublesTheCollectedCoinsOnce) {
    Wallet(0, 50, 0);
    Credit(CurrencyTypes::COINS, 7);
    Open(Record(RaceEndReason::PilotDown, 0, 0, 7, false));
    RunUntilCompleted();
    ASSERT_TRUE(Active(window->_finishAdButton));
    EXPECT_EQ(window->_adValueText->text, "+7");
    // The advert layer answers twice (a repeated result): the coins are granted once.
    videoAnswers = 2;
    window->_finishAdButton->Press();
    window->_finishAdButton->Press();  // disabled after the success
    ASSERT_EQ(granted.size(), 1u);
    EXPECT_EQ(granted[0], CurrencyItem(7, CurrencyTypes::COINS));
    EXPECT_FALSE(window->_finishAdButton->IsInteractable());
    EXPECT_EQ(Real(CurrencyTypes::COINS), 64);
    const int before = Shown(CurrencyTypes::COINS);
    Frames(120);
    EXPECT_EQ(Shown(CurrencyTypes::COINS), before + 7);  // seven coins flew, one each

    // No video ready: nothing changes and the offer stays.
    window->ForceClose();
    Open(Record(RaceEndReason::PilotDown, 0, 0, 7, false));
    EXPECT_TRUE(window->_finishAdButton->IsInteractable());
    videoAnswers = 0;
    window->_finishAdButton->Press();
    EXPECT_EQ(granted.size(), 1u);
    EXPECT_TRUE(window->_finishAdButton->IsInteractable());
}

TEST_F(RaceStatsWindowTest, ExitsRequestTheirGameStates) {
    using S = GameModeState;
    const struct {
        const char* name;
        bool win;
        FinishButton button;  // Continue with back set: the back key instead
        bool back;
        S state;
        bool missions;
    } cases[] = {
        {"continue", true, FinishButton::Continue, false, S::TO_MAIN_MENU_WITH_LEVEL_CHANGE_FROM_FINISH, false},
        {"select mission", true, FinishButton::SelectMission, false, S::TO_MAIN_MENU_FROM_FAIL, true},
        {"restart in the garage after a win", true, FinishButton::RestartWithConstructorWin, false, S::TO_MAIN_MENU_FROM_FAIL, false},
        {"fast restart", false, FinishButton::FastRestart, false, S::TO_GAME_SCENE_WITH_CONSTRUCTOR_SKIP, false},
        {"garage after a loss", false, FinishButton::RestartWithConstructorLoss, false, S::TO_MAIN_MENU_FROM_FAIL, false},
        {"back key after a win", true, FinishButton::Continue, true, S::TO_MAIN_MENU_WITH_LEVEL_CHANGE_FROM_FINISH, false},
        {"back key after a loss", false, FinishButton::Continue, true, S::TO_MAIN_MENU_FROM_FAIL, false},
    };
    // The back key while a win's buttons have not appeared yet still leads to the next mission.
    Wallet(0, 0, 0);
    Open(Record(RaceEndReason::Finish, 0, 3, 0, false));
    Frames(5);
    window->OnBackButton();
    window->Close();  // closed already: no second request
    EXPECT_EQ(states, (std::vector<S>{S::TO_MAIN_MENU_WITH_LEVEL_CHANGE_FROM_FINISH}));
    Frames(30);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        states.clear(), windows.clear();
        Wallet(0, 0, 0);
        Credit(CurrencyTypes::COINS, 9);
        Open(Record(c.win ? RaceEndReason::Finish : RaceEndReason::FuelEmpty, 0, c.win ? 3 : 0, 9, false));
        RunUntilCompleted();
        if (c.back) window->OnBackButton();
        else window->_buttons[c.button]->Press();
        ASSERT_EQ(states.size(), 1u);
        EXPECT_EQ(states[0], c.state);
        EXPECT_EQ(windows.size(), c.missions ? 1u : 0u);
        // Every exit brings the counters to the wallet: the next screen shows what is saved.
        EXPECT_EQ(Shown(CurrencyTypes::COINS), 9);
        Frames(30);
        EXPECT_FALSE(window->GetGameObject()->ActiveSelf());
        window->_buttons[c.button]->Press();  // bindings end with the opening
        EXPECT_EQ(states.size(), 1u);
    }
}

TEST_F(RaceStatsWindowTest, InterstitialForEveryMissionButTheFirst) {
    for (auto [mission, shown] : {std::pair{"l1_m1", 0}, std::pair{"l1_m2", 1}}) {
        interstitials = 0;
        missionId = mission;
        Wallet(0, 0, 0);
        Open(Record(RaceEndReason::FuelEmpty, 0, 0, 0, false));
        EXPECT_EQ(interstitials, shown) << mission;
        window->ForceClose();
    }
}

TEST_F(RaceStatsWindowTest, AcceptsOnlyARaceResult) {
    EXPECT_THROW(window->SetWindowConfig(std::make_shared<Zelv::UI::RewardWindowConfig>()), std::bad_cast);
    EXPECT_THROW(window->SetWindowConfig(nullptr), std::bad_cast);
}

}  // namespace
