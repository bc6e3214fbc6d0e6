// The single-reward window: one card per tap in the order currencies, parts, skins, locations, the
// tap button hidden while a card plays, the close after the last card bringing the displayed
// balances to the real ones; and the update reward window's submit button closing it once.
#include "RewardWindowFixture.h"
#include "rewards/SingleRewardWindow.h"
#include "ui/SpriteHelperUI.h"

namespace {

using namespace rewardwindow_test;

// Each test starts with both windows built and a gap between two coin balances: 700 in fact, 500
// on display. A test hands a chest to Open, runs frames until the tap button is back, reads the
// card and presses the button. Closing a window moves the display to 700, so a check of the old
// value has to come before the press that closes.
class SingleRewardWindowTest : public RewardWindowTest {
protected:
    void SetUp() override {
        RewardWindowTest::SetUp();
        single = UISingleRewardWindow::Build(canvas);
        update = UpdateRewardWindow::Build(canvas);
        // The flow credited without moving the counters.
        CurrencyManager::SetCurrency(CurrencyItem(500, CurrencyTypes::COINS), true);
        // The last argument is false, so the display stays at 500 while the real balance becomes
        // 700. Without this gap the checks for 700 after a close would prove nothing.
        CurrencyManager::AddCurrency(CurrencyItem(200, CurrencyTypes::COINS), false);
    }
    void Open(ChestRewardUIAdapter chest) {
        auto config = std::make_shared<RewardWindowConfig>();
        config->RewardedChests.push_back(std::move(chest));
        // Matches the displayed balance from SetUp; the currency card is expected to read 500 +
        // 200 = 700.
        config->InitCoinsValue = 500;
        single->SetWindowConfig(config);
        single->Open(false);
    }
    bool Open() const { return single->GetGameObject()->ActiveSelf(); }
    bool TapShown() const { return single->_fullScreenButton->GetGameObject()->ActiveSelf(); }
    RewardItemCard* Card() const { return single->_uiSingleRewardController->_rewardItem->_item->_card.Get(); }

    UISingleRewardWindow* single = nullptr;
    UpdateRewardWindow* update = nullptr;
};

TEST_F(SingleRewardWindowTest, EachTapShowsTheNextCardAndTheTapAfterTheLastClosesAndSyncs) {
    using K = RewardItemCard::Kind;
    const struct {
        const char* name;
        // These flags add a coin reward and a skin. The planet is in every chest, so each expected
        // list ends in Location.
        bool coins, skin;
        std::vector<K> cards;
    } cases[] = {
        {"a planet and 200 coins", true, false, {K::Currency, K::Location}},
        {"a planet only", false, false, {K::Location}},
        {"a pilot skin and a planet", false, true, {K::Skin, K::Location}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChestRewardUIAdapter chest(ChestType::AsIs);
        // Filled in first but expected last: the order of the cards does not follow the order of
        // filling.
        chest.LocationInfo.emplace_back("l2");
        if (c.coins) chest.CurrencyRewards.push_back({CurrencyItem(200, CurrencyTypes::COINS), 500});
        if (c.skin) chest.SkinsInfo.emplace_back("pilot_a_chest");
        // The window is reused for all cases, so its close is measured against the count before
        // this case.
        const int closesBefore = single->CloseCount();
        Open(chest);
        std::vector<K> shown;
        for (size_t i = 0; i < c.cards.size(); ++i) {
            // After two frames the card is still playing; the 200 that follow let it finish and
            // bring the button back.
            Frames(2);
            EXPECT_FALSE(TapShown()) << "hidden while the card plays";
            Frames(200);
            ASSERT_TRUE(TapShown());
            // Recorded before the press, which moves on to the next card or closes the window.
            shown.push_back(Card()->CurrentKind());
            if (Card()->CurrentKind() == K::Skin) { EXPECT_TRUE(Card()->_uiContainerIsNewPart->ActiveSelf()); }
            if (Card()->CurrentKind() == K::Location) {
                // the planet: its biome's icon and its name under the header PLANET, new
                auto location = Zelv::Data::GameLocationsManager::Instance().GetGameItemByID("l2");
                // Fatal, because the lines below dereference the location. The expected icon and
                // name come from its entry, so they follow the game data.
                ASSERT_TRUE(location);
                auto* view = Card()->_locationContainer.Get();
                ASSERT_TRUE(view);
                EXPECT_TRUE(view->GetGameObject()->ActiveSelf());
                // In the first case a currency card came just before, so its container has to be
                // switched off for the planet.
                EXPECT_FALSE(Card()->_currencyContainer->GetGameObject()->ActiveSelf());
                EXPECT_EQ(view->_uiLocationIcon->sprite, SpriteHelperUI::Default().GetBiomeIconImage(location->Biome));
                EXPECT_EQ(view->_uiLocationTitle->text, Zelv::Presets::TextPresets::GetLocalization(location->LocalizationName()));
                EXPECT_EQ(single->_uiSingleRewardController->_rewardItem->_item->_header->text,
                          Zelv::Presets::TextPresets::GetLocalization(Zelv::Presets::InGameText::PLANET));
                EXPECT_TRUE(Card()->_uiContainerIsNewPart->ActiveSelf());
            }
            if (Card()->CurrentKind() == K::Currency) { EXPECT_EQ(Card()->_currencyContainer->_uiTextUserCurrencyValue->text, "700"); }
            EXPECT_EQ(Shown(CurrencyTypes::COINS), 500) << "the counters wait for the close";
            // With two cards the first press brings the second card and the second press closes
            // the window.
            single->_fullScreenButton->Press();
        }
        EXPECT_EQ(shown, c.cards);
        EXPECT_FALSE(Open());
        EXPECT_EQ(single->CloseCount(), closesBefore + 1);
        EXPECT_EQ(Shown(CurrencyTypes::COINS), 700);
        // Puts the gap back: setting replaces the 700, so adding 200 gives 700 again and not 900.
        // This runs after the last case too, so the empty configuration below also starts with 500
        // on display.
        CurrencyManager::SetCurrency(CurrencyItem(500, CurrencyTypes::COINS), true);
        CurrencyManager::AddCurrency(CurrencyItem(200, CurrencyTypes::COINS), false);
    }
    // A configuration with nothing left to show closes at once.
    single->SetWindowConfig(std::make_shared<RewardWindowConfig>());
    // No frame runs and nothing is pressed before the checks, so the window has to close within
    // this call.
    single->Open(false);
    EXPECT_FALSE(Open());
    EXPECT_EQ(Shown(CurrencyTypes::COINS), 700);
}

TEST_F(SingleRewardWindowTest, TheWindowsShowTheirTextsInTheLanguageLoadedWhenTheyOpen) {
    // Both windows were built in SetUp, before these texts were loaded, so a text fixed at build
    // time would fail here.
    Zelv::Presets::TextPresets::ApplyLocalization(R"({"tap_to_continue":"Weiter","ok":"Gut"})", R"({"tap_to_continue":"Weiter","ok":"Gut"})");
    ChestRewardUIAdapter chest(ChestType::AsIs);
    chest.LocationInfo.emplace_back("l2");
    Open(chest);
    EXPECT_EQ(single->_promptText->text, "Weiter");
    update->Open(false);
    EXPECT_EQ(update->_submitText->text, "Gut");
}

TEST_F(SingleRewardWindowTest, SubmitClosesTheUpdateWindowOnceAndTheCountersJumpToTheRealBalances) {
    EXPECT_FALSE(update->TopPanelState().CurrenciesToShow->empty());
    update->Open(false);
    ASSERT_TRUE(update->GetGameObject()->ActiveSelf());
    update->_submitButton->Press();
    // This press meets a window already closed and a button already switched off, and must leave
    // both as they are.
    update->_submitButton->Press();
    EXPECT_FALSE(update->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(update->_submitButton->interactable);
    EXPECT_EQ(Shown(CurrencyTypes::COINS), 700);
    // Opened again, the button takes clicks again.
    update->Open(false);
    // The close left the button not interactable, so opening has to switch it on again or the
    // window could not be submitted a second time.
    EXPECT_TRUE(update->_submitButton->interactable);
    update->_submitButton->Press();
    EXPECT_FALSE(update->GetGameObject()->ActiveSelf());
}

}  // namespace
