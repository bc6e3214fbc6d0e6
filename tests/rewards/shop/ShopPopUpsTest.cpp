// The purchase pop-ups over the shipped game and the interface's window manager: each purchase is
// credited once in the wallet and the saved profile and shown in the reward window, a double tap
// buys once, and the wallet is checked when the purchase is made.
#include "ShopWorld.h"

#include "rewards/RewardWindowConfig.h"
#include "rewards/shop/ShopPopUps.h"
#include "tests/ui/WidgetTestSupport.h"
#include "ui/UIManager.h"

namespace {

using namespace shop_test;

// Keeps every config it is handed and only counts its openings. Open does not call the base class,
// so an opened recorder never becomes a visible window.
class RecordingWindow : public WindowUI {
public:
    void SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) override { shown.push_back(config); }
    void Open(bool) override { opened++; }
    std::vector<std::shared_ptr<BaseWindowConfig>> shown;
    int opened = 0;
};

class PopUps : public ShopWorld {
protected:
    void SetUp() override {
        ShopWorld::SetUp();
        uitest::StartWidgets();
        // Started a second time because the widgets' start resets the wallet that ShopWorld::SetUp
        // had filled.
        service_test::StartService(store, data, random);
        canvas = uitest::MakeCanvas();
        manager = UIManager::Instance();
        manager->_parentCanvas = canvas->GetComponent<engine::ui::Canvas>();
        reward = Recorder("Rewards");
        notEnough = Recorder("NotEnough");
        manager->_rewardWindowNew = reward;
        manager->_popUpApplyNotEnoughResources = notEnough;
        InstallShopPopUps(manager);
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the manager lets go of its windows first, then the
        // widgets stop, and the game underneath goes last.
        UIManager::ResetForTests();
        uitest::StopWidgets();
        ShopWorld::TearDown();
    }
    RecordingWindow* Recorder(const char* name) {
        auto* o = engine::GameObject::Create(name, canvas);
        o->SetActive(false);
        return o->AddComponent<RecordingWindow>();
    }
    // Opens a window through the manager and runs one frame so that its first update has happened.
    // The result is null when no window came back or when it is not a T, so callers assert it
    // before use.
    template <typename T>
    T* Open(UiWindows id, std::shared_ptr<BaseWindowConfig> config) {
        auto* w = dynamic_cast<T*>(manager->OpenWindow(id, std::move(config), false, true));
        engine::Loop::RunFrames(1, 1.0 / 60);
        return w;
    }
    static void Tap(BasePopUpApply* w) { w->_uiButtonApply->Press(); }
    // Opened or waiting to open.
    int Asked(RecordingWindow* w) const {
        // The manager may keep a window waiting behind one that is already open, so the opened
        // count alone would miss a request. The pending entries for the same window are added to
        // it.
        int n = w->opened;
        for (auto* p : manager->PendingWindows()) n += p == w ? 1 : 0;
        return n;
    }
    // The saved profile and the wallet are separate stores, and the tests compare both after a
    // purchase. Setting only one would have them disagree before anything is bought.
    static void SetBoth(CurrencyItem item) {
        LocalService::SetCurrency(item);
        CurrencyManager::SetCurrency(item, true);
    }
    // The config takes its item from a tile filled from the table row, so price and amount are the
    // ones the tile works out and are not repeated here.
    std::shared_ptr<PopUpApplyBuyCoinsConfig> Exchange(const char* name) {
        const auto& row = Tables::TableHelper::AllTables().exchangeProduct.GetValue("name", name);
        auto* tile = engine::GameObject::Create("Tile", canvas)->AddComponent<ExchangedCoinItem>();
        tile->SetCom(row);
        auto c = std::make_shared<PopUpApplyBuyCoinsConfig>();
        c->CurrencyDataItem = tile->_dataItem;
        return c;
    }

    engine::GameObject* canvas = nullptr;
    UIManager* manager = nullptr;
    RecordingWindow* reward = nullptr;
    RecordingWindow* notEnough = nullptr;
};

TEST_F(PopUps, AnExchangeIsCreditedOnceEvenWhenTappedTwice) {
    // Exactly the price of this exchange: nothing is missing now, and nothing is left for a second
    // purchase.
    SetBoth(CurrencyItem(20, CurrencyTypes::CRYSTALS));
    const int coins = Saved(CurrencyTypes::COINS);
    auto* w = Open<PopUpApplyBuyCoins>(UiWindows::PopUpApplyBuyCoins, Exchange("exchange_coins_small"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->_neededCrystals, 0);
    Tap(w);
    // This tap finds 0 crystals. It must neither add another 1000 coins nor be taken for a
    // purchase the player cannot afford, which the last check of this test covers.
    Tap(w);
    EXPECT_EQ(Saved(CurrencyTypes::CRYSTALS), 0);
    EXPECT_EQ(Wallet(CurrencyTypes::CRYSTALS), 0);
    EXPECT_EQ(Saved(CurrencyTypes::COINS), coins + 1000);
    EXPECT_EQ(Wallet(CurrencyTypes::COINS), coins + 1000);
    ASSERT_EQ(reward->shown.size(), 1u);
    auto config = std::dynamic_pointer_cast<RewardWindowConfig>(reward->shown[0]);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->ChestType, ChestType::AsIs);
    EXPECT_EQ(Asked(notEnough), 0);
}

TEST_F(PopUps, TheWalletIsCheckedWhenTheApplyIsTapped) {
    SetBoth(CurrencyItem(20, CurrencyTypes::CRYSTALS));
    auto* w = Open<PopUpApplyBuyCoins>(UiWindows::PopUpApplyBuyCoins, Exchange("exchange_coins_small"));
    ASSERT_TRUE(w);
    SetBoth(CurrencyItem(12, CurrencyTypes::CRYSTALS));  // spent while the pop-up was open
    const int coins = Saved(CurrencyTypes::COINS);
    Tap(w);
    // The price is 20 and 12 are left, so 8 are missing. The shortfall is worked out again at the
    // tap; the value from the opening would still be 0.
    EXPECT_EQ(w->_neededCrystals, 8);
    EXPECT_EQ(Saved(CurrencyTypes::CRYSTALS), 12);
    EXPECT_EQ(Saved(CurrencyTypes::COINS), coins);
    // A refused purchase leaves both balances as they were, shows no reward and explains itself in
    // the tooltip.
    EXPECT_TRUE(reward->shown.empty());
    EXPECT_TRUE(w->_tooltip.Anchor->ActiveSelf());
    EXPECT_NE(w->_tooltip.Text->text.find("8"), std::string::npos);
    EXPECT_EQ(Asked(notEnough), 1);  // the way to more crystals
}

TEST_F(PopUps, APackIsPaidAndOpenedOnceAndABusyPopUpDoesNotClaimAShortfall) {
    const auto& row = Tables::TableHelper::AllTables().partPack.GetValue("name", "part_pack_terra");
    // Enough for exactly one pack, so a repeated purchase would show up as a shortfall or a second
    // reward.
    SetBoth(CurrencyItem(row.Cost, CurrencyTypes::KEYCARDS));
    auto config = std::make_shared<PopUpBuyPackConfig>();
    config->Header = row.DisplayName;
    config->Price = CurrencyItem(row.Cost, CurrencyTypes::KEYCARDS);
    config->PartPackID = row.Id;
    auto* w = Open<PopUpBuyPack>(UiWindows::PopUpBuyChest, config);
    ASSERT_TRUE(w);
    // Set by hand to hold the pop-up in the state between a tap and its answer. The keycards do
    // cover the price here, so a tooltip or a not-enough window would be wrong.
    w->_isRequestingReward = true;  // a request on its way
    Tap(w);
    EXPECT_FALSE(w->_tooltip.Anchor->ActiveSelf());
    EXPECT_EQ(Asked(notEnough), 0);
    w->_isRequestingReward = false;
    Tap(w);
    Tap(w);
    EXPECT_EQ(Saved(CurrencyTypes::KEYCARDS), 0);
    EXPECT_EQ(Wallet(CurrencyTypes::KEYCARDS), 0);
    ASSERT_EQ(reward->shown.size(), 1u);
    auto shown = std::dynamic_pointer_cast<RewardWindowConfig>(reward->shown[0]);
    ASSERT_TRUE(shown && shown->Header);
    EXPECT_EQ(shown->ChestType, static_cast<ChestType>(row.ChestType));
    EXPECT_EQ(Asked(notEnough), 0);  // the second tap met a closed pop-up
}

TEST_F(PopUps, TheDailyPopUpClosesWhenTheSetChangesOrEnds) {
    DailySalesSaveData set{static_cast<int64_t>(kStart), {{1, std::nullopt, 0, 1, 0, false}, {2, std::nullopt, 0, 2, 0, false}}};
    // Saved before the manager is first asked for: SetUp dropped the earlier one, so the one made
    // on the next line starts from this set.
    Brantle::StringPlayerPref::Set(Brantle::StringPrefKey::daily_sales_save_data, set.ToJson(), true);
    auto* m = DailySalesManager::Instance();
    auto config = std::make_shared<PopUpApplyBuyDailyConfig>();
    config->State = m->GetSate(1);
    auto* w = Open<PopUpApplyBuyDaily>(UiWindows::PopUpApplyBuyDaily, config);
    ASSERT_TRUE(w && w->IsActive());
    EXPECT_EQ(w->_uiTextApply->text, Zelv::Presets::TextPresets::GetLocalization(Zelv::Presets::InGameText::FREE));
    // The set began at kStart and lasts 86400 seconds, so ten seconds remain.
    now += 86400 - 10;
    engine::Loop::RunFrames(1, 1.0 / 60);
    EXPECT_EQ(w->_uiTextProductDescription->text, "00: 00: 10");
    // Exactly at the end, with 0 seconds left, the set already counts as over and the next frame
    // closes the pop-up.
    now += 10;
    engine::Loop::RunFrames(1, 1.0 / 60);
    EXPECT_FALSE(w->IsActive());
    // Opened again on a fresh set: the apply buys the deal once and closes.
    now = kStart;
    // The same config object serves again, with the state it was given at the start of the test.
    w = Open<PopUpApplyBuyDaily>(UiWindows::PopUpApplyBuyDaily, config);
    ASSERT_TRUE(w && w->IsActive());
    const int coins = Saved(CurrencyTypes::COINS);
    Tap(w);
    // The first tap has bought the deal and closed the pop-up, so the coins go up by 2000 once and
    // not by 4000.
    Tap(w);
    EXPECT_EQ(Saved(CurrencyTypes::COINS), coins + 2000);
    EXPECT_FALSE(w->IsActive());
    EXPECT_TRUE(m->GetSate(1).IsBuy);
}

}  // namespace
