// The reward window played headless: a bundle of coins, crystals, part cards and a skin, the tap
// that completes an animation and the tap that moves on, the box of a chest, and a grant credited
// once however the window closes. Also the reward cards' views and the window's style resource.
#include "RewardWindowFixture.h"

#include "core/toolkit/TextFormatter.h"

namespace {

using namespace rewardwindow_test;
using Fmt = Zelv::Utils::TextFormatter;
using Zelv::Data::RarityType;

// A reward's value as the window writes it: the amount with its icon.
std::string Coins(int n) {
    return "+" + Fmt::FormatCurrency(n, CurrencyTypes::COINS, Fmt::CurrencyIconPosition::Right, 100, Fmt::DefaultIconColor, true);
}
std::string Cards(int n, RarityType rarity) { return "+" + Fmt::FormatPartCards(n, rarity, Fmt::CurrencyIconPosition::Right, 100); }

TEST_F(RewardWindowTest, PresentsABundleOneRewardAtATimeThenTheSummary) {
    Open(Grant());
    auto* item = Anim()->_itemAnimation.Get();
    const std::vector<std::string> steps = {"currency COINS", "currency CRYSTALS", "part part_battery", "part part_terra_wheel_basic",
                                            "skin pilot_a_chest", "summary 5"};
    std::vector<std::string> counter;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i]);
        Frames(180);  // the step's animation ends
        ASSERT_EQ(Anim()->StepLog().size(), i + 1);
        EXPECT_EQ(Anim()->StepLog().back(), steps[i]);
        if (i == 0) {
            EXPECT_EQ(item->_header->text, "Coins");
            EXPECT_EQ(item->_rewardValue->text, Coins(120));
            // The card counts the player's coins from before the reward to after; the wallet is not touched.
            EXPECT_EQ(item->_card->_currencyContainer->_uiTextUserCurrencyValue->text, "620");
            EXPECT_EQ(Real(CurrencyTypes::COINS), 620);
            // Its balance bar counted the same way on a model of its own.
            ASSERT_TRUE(item->_currencyBar);
            EXPECT_EQ(item->_currencyBar->FormattedCount(), 620);
            EXPECT_EQ(Shown(CurrencyTypes::COINS), 500);
            EXPECT_EQ(Anim()->_fullscreenText->text, "Tap to continue");  // set on opening, in the loaded language
        }
        if (i == 2) { EXPECT_EQ(item->_rewardValue->text, Cards(2, RarityType::Rare)); }
        if (i == 3) { EXPECT_EQ(item->_rewardValue->text, Cards(3, RarityType::Common)); }
        if (i == 4) { EXPECT_EQ(item->_card->CurrentKind(), RewardItemCard::Kind::Skin); }
        if (Anim()->_counterAnimation->GetGameObject()->ActiveSelf()) counter.push_back(Anim()->_counterAnimation->_counterText->text);
        Tap();
        Frames(2);
    }
    EXPECT_EQ(counter, (std::vector<std::string>{"1", "0"}));
    Frames(5);
    EXPECT_FALSE(window->GetGameObject()->ActiveSelf());
    EXPECT_EQ(window->CloseCount(), 1);
    EXPECT_EQ(credits, 1);
    EXPECT_EQ(Shown(CurrencyTypes::COINS), 620);
    EXPECT_EQ(Shown(CurrencyTypes::CRYSTALS), 13);
}

TEST_F(RewardWindowTest, TheFirstTapCompletesTheAnimationAndTheSecondMovesOn) {
    Open(Grant());
    auto* item = Anim()->_itemAnimation.Get();
    Frames(3);  // the coins are popping in
    ASSERT_TRUE(Waiting());
    EXPECT_NE(item->_card->_currencyContainer->_uiTextUserCurrencyValue->text, "620");
    Tap();
    EXPECT_EQ(item->_card->_currencyContainer->_uiTextUserCurrencyValue->text, "620");  // completed at once
    EXPECT_EQ(item->_rewardValue->text, Coins(120));
    EXPECT_TRUE(Waiting());  // still on the coins
    Frames(2);
    EXPECT_EQ(Anim()->StepLog().size(), 1u);
    Tap();
    Frames(2);
    EXPECT_EQ(Anim()->StepLog().back(), "currency CRYSTALS");
}

TEST_F(RewardWindowTest, AChestOpensItsBoxFirstAndASingleRewardHasNoSummary) {
    const struct {
        ChestType type;
        const char* bundle;
        std::vector<std::string> steps;
    } cases[] = {
        {ChestType::Big, "r_coins 40;c_battery 1;co_battery 0",
         {"box 2", "currency COINS", "part part_battery", "summary 2"}},
        {ChestType::AsIs, "r_crystals 5", {"currency CRYSTALS"}},
        {ChestType::AsIs, "c_battery 1;co_battery 0", {"part part_battery"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundle);
        Open(Grant(c.type, c.bundle));
        for (int i = 0; i < 12 && window->GetGameObject()->ActiveSelf(); ++i) NextStep();
        EXPECT_EQ(Anim()->StepLog(), c.steps);
        EXPECT_FALSE(window->GetGameObject()->ActiveSelf());
        EXPECT_FALSE(Anim()->_counterAnimation->GetGameObject()->ActiveSelf());  // one part card at most: no counter
    }
}

TEST_F(RewardWindowTest, CreditedOnceHoweverTheWindowCloses) {
    enum Action { Step, Tap, Back, Frame };
    const struct {
        const char* name;
        std::vector<Action> actions;
    } cases[] = {
        {"back key at once", {Back}},
        {"back key while the coins count", {Frame, Back}},
        {"back key on the part cards", {Step, Step, Frame, Back}},
        {"tapped through to the end", {Step, Step, Step, Step, Step, Step}},
        {"back key twice, then taps", {Step, Back, Back, Tap, Tap}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        credits = 0;
        const int closes = window->CloseCount();
        Open(Grant());
        for (Action a : c.actions) {
            if (a == Step) NextStep();
            if (a == Tap) this->Tap();
            if (a == Back) window->OnBackButton();
            if (a == Frame) Frames(10);
        }
        Frames(120);
        EXPECT_FALSE(window->GetGameObject()->ActiveSelf());
        EXPECT_EQ(window->CloseCount(), closes + 1);
        EXPECT_EQ(credits, 1);
        EXPECT_EQ(Real(CurrencyTypes::COINS), 620);
        EXPECT_EQ(Real(CurrencyTypes::CRYSTALS), 13);
        EXPECT_EQ(Shown(CurrencyTypes::COINS), 620);
        EXPECT_EQ(Shown(CurrencyTypes::CRYSTALS), 13);
        window->OnBackButton();  // closed: nothing more
        EXPECT_EQ(window->CloseCount(), closes + 1);
    }
    // Opening the same configuration again shows it again and credits nothing.
    credits = 0;
    auto config = Grant();
    Open(config);
    window->OnBackButton();
    Open(config);
    window->OnBackButton();
    EXPECT_EQ(credits, 1);
    EXPECT_EQ(Real(CurrencyTypes::COINS), 620);
}

TEST_F(RewardWindowTest, ACardShowsTheViewOfItsReward) {
    auto config = Grant();
    const auto rewards = config->RewardedChests.front().GetAllRewards(false);
    ASSERT_EQ(rewards.size(), 5u);
    auto* card = Anim()->_itemAnimation->_card.Get();
    const RewardItemCard::Kind kinds[] = {RewardItemCard::Kind::Currency, RewardItemCard::Kind::Currency, RewardItemCard::Kind::Skin,
                                          RewardItemCard::Kind::Part, RewardItemCard::Kind::Part};
    for (size_t i = 0; i < rewards.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(card->SetReward(rewards[i]), kinds[i]);
        EXPECT_EQ(card->_currencyContainer->GetGameObject()->ActiveSelf(), kinds[i] == RewardItemCard::Kind::Currency);
        EXPECT_EQ(card->_partContainer->GetGameObject()->ActiveSelf(), kinds[i] == RewardItemCard::Kind::Part);
        EXPECT_EQ(card->_skinContainer->GetGameObject()->ActiveSelf(), kinds[i] == RewardItemCard::Kind::Skin);
        // only a part is framed, by its rarity's frame
        EXPECT_EQ(card->_rarityBorder->GetGameObject()->ActiveSelf(), kinds[i] == RewardItemCard::Kind::Part);
    }
    // A rarity without a frame sprite shows no frame.
    card->_rarityBorderSprites[int(Zelv::Data::RarityType::Rare)].clear();
    card->SetReward(PartCardUIAdapter("part_battery", 1, 0, 0, false));
    EXPECT_FALSE(card->_rarityBorder->GetGameObject()->ActiveSelf());
    // The chest skin shows only its chest view; a part card counts every card received.
    card->SetReward(rewards[2]);
    EXPECT_TRUE(card->_skinContainer->_uiContainerChest->ActiveSelf());
    EXPECT_FALSE(card->_skinContainer->_uiContainerHelmet->ActiveSelf());
    PartCardUIAdapter surplus("part_battery", 4, 2, 0, false);
    card->SetReward(surplus);
    EXPECT_EQ(card->_partContainer->_uiTextPartQuantity->text, "+6");
    EXPECT_EQ(card->SetReward(LocationUIAdapter("l2")), RewardItemCard::Kind::Location);
    EXPECT_FALSE(card->_partContainer->GetGameObject()->ActiveSelf());
}

TEST(RewardWindowStyleTest, ParsesItsResourceAndRejectsBadValues) {
    auto s = RewardWindowStyle::Parse(R"({"fullscreenPauseDuration": 0.5, "summarySpacing": 180})");
    EXPECT_FLOAT_EQ(s.FullscreenPauseDuration, 0.5f);
    EXPECT_FLOAT_EQ(s.SummarySpacing, 180);
    EXPECT_FLOAT_EQ(s.PopDuration, RewardWindowStyle{}.PopDuration);
    for (const char* bad : {R"({"popDuraton": 1})", R"({"popDuration": -1})", R"({"popDuration": "fast"})", "[1]", "{"})
        EXPECT_ANY_THROW(RewardWindowStyle::Parse(bad)) << bad;
}

}  // namespace
