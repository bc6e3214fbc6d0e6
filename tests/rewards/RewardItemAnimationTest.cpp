// One reward's animation in the reward window, played on its own: a currency counting its bar from
// the value before to the value after, part cards (new, known, at the last level, with surplus cards
// turning into coins, a part the player does not own), a pilot skin dressing its slot, a planet that
// shows nothing, and the star pass.
#include "RewardWindowFixture.h"

#include "core/toolkit/TextFormatter.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/profile/Profile.h"
#include "data/profile/UserProgress.h"
#include "ui/widgets/CardSlider.h"

#include <nlohmann/json.hpp>

namespace {

using namespace rewardwindow_test;
using Fmt = Zelv::Utils::TextFormatter;
using Zelv::Data::RarityType;
using Zelv::Data::RoverPartsManager;
using Zelv::Data::UserProgress;

// Plays one reward item without the window around it. A test picks the owned parts with Own, runs
// a reward to its end with Play and then reads the final texts, containers and counters from the
// item's components.
class RewardItemAnimationTest : public RewardWindowTest {
protected:
    void SetUp() override {
        RewardWindowTest::SetUp();
        item = BuildRewardItem(canvas, "Item", true, RewardWindowStyle{});
    }
    void TearDown() override {
        // The installed progress is global, so it is removed before the next test can see this
        // one's parts.
        UserProgress::Install(nullptr);
        RewardWindowTest::TearDown();
    }
    // The player owns these parts at these levels.
    void Own(std::vector<std::pair<std::string, int>> parts) {
        // Builds the profile as JSON and sends it through the backend's own parser, so the parts
        // arrive the way a loaded profile's would. Each call replaces the progress installed
        // before it.
        nlohmann::json j = nlohmann::json::object();
        j["rover_parts"] = nlohmann::json::array();
        for (auto& [id, level] : parts) j["rover_parts"].push_back({{"ID", id}, {"level", level}, {"count", 1}});
        UserProgress::Install(std::make_unique<UserProgress>(Zelv::Backend::ProfileFromJson(j.dump())));
    }
    // Plays the reward's sequence to its end.
    void Play(const RewardUIItem& reward) {
        // Resetting first lets one item play many rewards in a row with nothing left over from the
        // last one.
        item->ResetAnimation();
        auto s = item->GetSequence(reward);
        // A reward that shows nothing has no sequence and would fail here, so the planet test
        // calls GetSequence directly. The assertion leaves only this helper, not the test.
        ASSERT_TRUE(s);
        s->Play();
        Frames(400);
    }
    UIRewardWindowPartComponent* Part() const { return item->_partComponent.Get(); }
    CardSliderAnimationUI* Bar() const { return Part()->_partsBarSlider.Get(); }
    UIRewardWindowItemAnimation* item = nullptr;
};

TEST_F(RewardItemAnimationTest, ACurrencyCountsItsBarFromBeforeToAfterWithoutTouchingTheWallet) {
    // 777 has nothing to do with the 250 and 100 of the reward: a bar that read the wallet would
    // end on 777 or 877 instead of 250 + 100 = 350.
    CurrencyManager::SetCurrency(CurrencyItem(777, CurrencyTypes::COINS), true);
    Play(CurrencyUIAdapter{CurrencyItem(100, CurrencyTypes::COINS), 250});
    EXPECT_EQ(item->_header->text, "Coins");
    EXPECT_EQ(item->_rewardValue->text,
              "+" + Fmt::FormatCurrency(100, CurrencyTypes::COINS, Fmt::CurrencyIconPosition::Right, 100, Fmt::DefaultIconColor, true));
    ASSERT_TRUE(item->_currencyBar);
    EXPECT_EQ(item->_currencyBar->FormattedCount(), 350);
    EXPECT_EQ(item->_card->_currencyContainer->_uiTextUserCurrencyValue->text, "350");
    EXPECT_EQ(item->_currencyBar->GetGameObject()->GetTransform()->LocalScale().x, 1);
    EXPECT_EQ(Real(CurrencyTypes::COINS), 777);
    // Both balances are checked, since the animation may move neither the real one nor the one on
    // the player's bar.
    EXPECT_EQ(Shown(CurrencyTypes::COINS), 777);
}

TEST_F(RewardItemAnimationTest, APartCardShowsItsCardsItsBadgeItsBarAndItsSurplusCoins) {
    const int wheelNext = RoverPartsManager::Instance().GetLevelPrice("part_terra_wheel_basic", 2).Cards;
    const int batteryTop = RoverPartsManager::Instance().PartMaxLevel("part_battery");
    // The new and the known wheel part both end at five cards, 0 + 5 and 3 + 2. The next level
    // must cost more, or the bar would be full and the comparison would say little.
    ASSERT_GT(wheelNext, 5);
    // The wheel part is at its first level and the battery at its last, so one profile serves all
    // the cases below. The cockpit is left out on purpose, for the check at the end.
    Own({{"part_terra_wheel_basic", 1}, {"part_battery", batteryTop}});
    const int twoSurplus = RoverPartsManager::Instance().GetCompensationOverParts(RarityType::Common, 2).Price;
    const auto cards = [](int n, RarityType r) { return "+" + Fmt::FormatPartCards(n, r, Fmt::CurrencyIconPosition::Right, 100); };
    const auto coins = [](int n) {
        return "+" + Fmt::FormatCurrency(n, CurrencyTypes::COINS, Fmt::CurrencyIconPosition::Right, 100, Fmt::DefaultIconColor, true);
    };
    struct Case {
        const char* name;
        PartCardUIAdapter card;
        std::string value;
        bool badge;
        std::string barText;  // empty: the bar's own count
        int coinSlot;         // -1: no coin counter
    };
    // One card goes to the part and three are surplus. The coin counter runs from the first number
    // given to SetExtraCoins to the second, so it must stop at 1060.
    PartCardUIAdapter surplus("part_terra_wheel_basic", 1, 3, 4, false);
    surplus.SetExtraCoins(1000, 1060);
    // No card goes to the part, so the value line shows the coins paid for the two surplus cards
    // instead of a card count.
    PartCardUIAdapter allSurplus("part_terra_wheel_basic", 0, 2, 0, false);
    allSurplus.SetExtraCoins(500, 500 + twoSurplus);
    const Case cases[] = {
        {"a new part", PartCardUIAdapter("part_terra_wheel_basic", 5, 0, 0, true), cards(5, RarityType::Common), true, "", -1},
        {"a known part", PartCardUIAdapter("part_terra_wheel_basic", 2, 0, 3, false), cards(2, RarityType::Common), false, "", -1},
        {"surplus cards", surplus, cards(1, RarityType::Common), false,
         Zelv::Presets::TextPresets::GetLocalization(Zelv::Presets::InGameText::PART_MAX_PARTS), 1060},
        {"every card surplus", allSurplus, coins(twoSurplus), false,
         Zelv::Presets::TextPresets::GetLocalization(Zelv::Presets::InGameText::PART_MAX_PARTS), 500 + twoSurplus},
        {"a part at its last level", PartCardUIAdapter("part_battery", 2, 0, 7, false), cards(2, RarityType::Rare), false, "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Play(c.card);
        EXPECT_EQ(item->_rewardValue->text, c.value);
        EXPECT_EQ(Part()->_partImageNewContainer->ActiveSelf(), c.badge);
        EXPECT_EQ(Part()->_newShineContainer->ActiveSelf(), c.card.IsNew);
        EXPECT_EQ(Part()->_defaultShineContainer->ActiveSelf(), !c.card.IsNew);
        EXPECT_TRUE(Part()->_partsBarContainer->ActiveSelf());
        if (c.card.ID == "part_battery") {
            EXPECT_EQ(Bar()->_uiTextUserProgress->text, Bar()->FormattedFullProgressText());  // no maximum, no count
        } else if (c.barText.empty()) {
            // The expected text comes from the bar itself: it is set directly to the cards before
            // plus the cards added, and its text is kept. The reward is then played again, because
            // the bar would otherwise be compared with what was just written to it.
            Bar()->SetValue(c.card.ValueBeforeAdding + c.card.AddedValue, wheelNext, RarityType::Common);
            const std::string filled = Bar()->_uiTextUserProgress->text;
            Play(c.card);
            EXPECT_EQ(Bar()->_uiTextUserProgress->text, filled);  // filled by the cards that went to the part
        }
        auto* slot = Part()->_currencySlot.Get();
        ASSERT_TRUE(slot);
        if (c.coinSlot < 0) {
            EXPECT_FALSE(slot->GetGameObject()->ActiveSelf());
        } else {
            EXPECT_EQ(Bar()->_uiTextUserProgress->text, c.barText);
            // The bar is faded out to make room for the coins, not switched off: its container is
            // still active, as checked above for each case.
            EXPECT_EQ(Part()->_partsBarContainer->GetComponent<engine::ui::CanvasGroup>()->alpha, 0);
            EXPECT_TRUE(slot->GetGameObject()->ActiveSelf());
            EXPECT_EQ(slot->GetGameObject()->GetComponent<engine::ui::CanvasGroup>()->alpha, 1);
            EXPECT_EQ(slot->FormattedCount(), c.coinSlot);
        }
    }
    // A part the player does not own has no bar to fill.
    Play(PartCardUIAdapter("part_cockpit", 2, 0, 0, false));
    EXPECT_EQ(item->_rewardValue->text, cards(2, RarityType::Common));
    EXPECT_FALSE(Part()->_partsBarContainer->ActiveSelf());
}

TEST_F(RewardItemAnimationTest, ASkinDressesItsSlotAndAPlanetShowsNothing) {
    // The chest skin may light up only the torso slot; the head and trousers stay off.
    Play(SkinUIAdapter("pilot_a_chest"));
    auto* skin = item->_skinComponent.Get();
    EXPECT_TRUE(skin->_torsoContainer->ActiveSelf());
    EXPECT_FALSE(skin->_headContainer->ActiveSelf());
    EXPECT_FALSE(skin->_pantsContainer->ActiveSelf());
    EXPECT_TRUE(skin->_partImageNewContainer->ActiveSelf());
    EXPECT_TRUE(skin->_partContainer->ActiveSelf());
    EXPECT_TRUE(item->_header->text.empty());  // no header, no value
    EXPECT_TRUE(item->_rewardValue->text.empty());
    // The skin was played on this item just before. The reset clears it, and the planet must not
    // bring the card back.
    item->ResetAnimation();
    EXPECT_FALSE(item->GetSequence(LocationUIAdapter("l2")));
    EXPECT_FALSE(item->_card->GetGameObject()->ActiveSelf());
}

TEST_F(RewardItemAnimationTest, TheStarPassSettlesUnderItsHeader) {
    auto* pass = item->_starPassComponent.Get();
    item->ResetAnimation();
    EXPECT_FALSE(pass->_passContainer->ActiveSelf());
    // The star pass has a sequence of its own that takes no reward, so it does not go through
    // Play.
    item->StarPassAnimationSequence().Play();
    Frames(200);
    EXPECT_TRUE(pass->_passContainer->ActiveSelf());
    EXPECT_EQ(pass->_passContainer->GetTransform()->LocalScale().x, 1);
    EXPECT_FALSE(pass->_uiParticleBigStarAnimation->GetGameObject()->ActiveSelf());
    // The star ends switched off but with full alpha. Left at 0, it would stay invisible in a
    // later run that only switched it on.
    EXPECT_EQ(pass->_uiParticleBigStarAnimation->alpha, 1);
    EXPECT_FALSE(pass->_barHeader->text.empty());
}

}  // namespace
