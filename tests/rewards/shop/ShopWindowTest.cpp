// The shop window over the shipped game: every tab fills from its table or its offer set, reopening
// reuses the tiles, the offer tabs count down and renew, and a payment that completes while the
// shop is closed is shown once when it opens again.
#include "ShopWorld.h"

#include "rewards/shop/ShopWindow.h"
#include "tests/ui/WidgetTestSupport.h"
#include "ui/UIManager.h"

namespace {

using namespace shop_test;

// Stands in for the reward window: records what it is asked to show.
class RecordingWindow : public WindowUI {
public:
    // Only the config is intercepted. Opening and closing stay those of WindowUI, so a shown
    // reward really occupies the window manager until the test closes it.
    void SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) override { shown.push_back(config); }
    std::vector<std::shared_ptr<BaseWindowConfig>> shown;
};

class ShopWindowTest : public ShopWorld {
protected:
    void SetUp() override {
        ShopWorld::SetUp();
        uitest::StartWidgets();
        service_test::StartService(store, data, random);  // the wallet again after the widgets' reset
        canvas = uitest::MakeCanvas();
        auto* manager = UIManager::Instance();
        auto* rewards = engine::GameObject::Create("Rewards", canvas);
        rewards->SetActive(false);
        reward = rewards->AddComponent<RecordingWindow>();
        manager->_rewardWindowNew = reward;
        // Built but left closed, so that a test can still change tables or services before the
        // tabs are filled by the first Open.
        shop = ShopWindow::Build(canvas);
    }
    void TearDown() override {
        UIManager::ResetForTests();
        uitest::StopWidgets();
        ShopWorld::TearDown();
    }
    // Tiles kept for reuse may stay in the row switched off, so only active children count as
    // shown. The number of tiles ever made is read from Children().size() instead.
    static int ActiveChildren(engine::GameObject* o) {
        int n = 0;
        for (auto* c : o->Children()) n += c->ActiveSelf() ? 1 : 0;
        return n;
    }
    static int Tiles(const engine::Ref<engine::GameObject>& row) { return ActiveChildren(row.Get()); }
    void Open() {
        // The frame after opening gives the tabs their first update before anything is checked.
        shop->Open(true);
        engine::Loop::RunFrames(1, 1.0 / 60);
    }

    engine::GameObject* canvas = nullptr;
    RecordingWindow* reward = nullptr;
    ShopWindow* shop = nullptr;
};

TEST_F(ShopWindowTest, EveryTabShowsItsTilesAndReopeningReusesThem) {
    Open();
    EXPECT_EQ(ActiveChildren(shop->SpecialOfferSubWindow_->StarPassItem->GetGameObject()->Parent()), 2);
    EXPECT_EQ(Tiles(shop->PartPackSubWindow_->Container), 1);  // only the first planet is open
    // Compared with the manager's own list, since the size of the daily set is not fixed by this
    // test, unlike the counts around it.
    EXPECT_EQ(Tiles(shop->DailySalesSubWindow_->ItemsContainer), int(DailySalesManager::Instance()->GetStates().size()));
    EXPECT_EQ(Tiles(shop->AdSalesSubWindow_->ItemsContainer), 4);
    EXPECT_EQ(Tiles(shop->KeycardSubWindow_->Container), 3);
    EXPECT_EQ(Tiles(shop->CrystalsSubWindow_->Container), 6);
    EXPECT_EQ(Tiles(shop->CoinSubWindow_->Container), 3);
    // All children count here, switched on or off. The same sum after reopening shows whether new
    // tiles were made instead of the old ones being filled again.
    const size_t made = shop->PartPackSubWindow_->Container->Children().size() + shop->CoinSubWindow_->Container->Children().size() +
                        shop->AdSalesSubWindow_->ItemsContainer->Children().size();
    // Rarest packs first, packs of one rarity in table order.
    std::vector<int32_t> order;
    // The item list holds all six packs, although only one of them has an active tile.
    for (auto& item : *shop->PartPackSubWindow_->_items) order.push_back(item->PartPackId);
    EXPECT_EQ(order, (std::vector<int32_t>{4, 5, 6, 1, 2, 3}));
    // Scrolled down, closed and opened again: back at the first tab.
    shop->_scrollRect->content->SetAnchoredPosition({0, 700});
    shop->Close();
    Open();
    EXPECT_EQ(shop->_scrollRect->content->anchoredPosition.y, 0);
    EXPECT_EQ(shop->PartPackSubWindow_->Container->Children().size() + shop->CoinSubWindow_->Container->Children().size() +
                  shop->AdSalesSubWindow_->ItemsContainer->Children().size(),
              made);
    EXPECT_EQ(Tiles(shop->AdSalesSubWindow_->ItemsContainer), 4);
}

TEST_F(ShopWindowTest, GainedKeycardsRefreshThePacksAndTheEarlierListenerStays) {
    auto& keycards = CurrencyManager::GetCurrency(CurrencyTypes::KEYCARDS);
    int earlier = 0;
    // This is a single handler that can be overwritten, so the shop has to add its own refresh to
    // it without dropping what was there. The counter must go up by one for each later change,
    // whether the shop is open or closed.
    keycards.OnValueChanged = [&](int32_t) { ++earlier; };
    // With no keycards the first pack cannot be paid, so its red mark starts switched off.
    keycards.SetBalance(0, true);
    Open();
    PartPackSaleItemUI* item = nullptr;  // the first planet's pack, 5 keycards
    for (auto& i : *shop->PartPackSubWindow_->_items)
        if (i->PartPackId == 1) item = i.Get();
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->RedTips->ActiveSelf());
    // Setting the balance and opening the shop may have called the handler already; counting
    // starts from here.
    earlier = 0;
    keycards.SetBalance(12, true);
    EXPECT_TRUE(item->RedTips->ActiveSelf());
    // At 5 keycards a pack, 12 pay for two, with 2 keycards left over.
    EXPECT_EQ(item->TxtCount->text, "2");
    EXPECT_EQ(earlier, 1);
    shop->Close();
    // 3 keycards pay for no pack, so the 2 still shown proves that the closed shop no longer
    // listens.
    keycards.SetBalance(3, true);
    EXPECT_EQ(earlier, 2);
    EXPECT_EQ(item->TxtCount->text, "2");  // closed: no longer refreshed
}

TEST_F(ShopWindowTest, WithoutInAppPurchasesTheCrystalsAndTheStarPassAreHidden) {
    // Replaced before opening, because the shop decides then what to show. The fixture resets the
    // services around each test, so the change does not spread.
    ShopServices::Get().iapIsOn = [] { return false; };
    Open();
    EXPECT_FALSE(shop->CrystalsSubWindow_->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(shop->SpecialOfferSubWindow_->StarPassItem->GetGameObject()->ActiveSelf());
    // Coins are exchanged for crystals, not bought with money, so their tab stays.
    EXPECT_TRUE(shop->CoinSubWindow_->GetGameObject()->ActiveSelf());
}

TEST_F(ShopWindowTest, BadRowsAreLeftOutAndTheTabStillOpens) {
    // Spoils one pack row and one crystal row. Only the first planet is open, so without the move
    // of the second pack to l1 no good pack would be left to show.
    ChangeTables([](nlohmann::json& t) {
        t["partPack"]["Data"][0]["Binding"] = "";
        t["partPack"]["Data"][1]["Location"] = "l1";
        t["iapProduct"]["Data"][0]["Arg3"] = "";
    });
    // Capturing starts before the shop opens, since the bad rows are reported while the tabs are
    // being filled.
    engine::LogCapture log;
    Open();
    EXPECT_EQ(Tiles(shop->PartPackSubWindow_->Container), 1);  // the sand pack, now on the first planet
    // One of the six crystal rows is left out and the others are still shown.
    EXPECT_EQ(Tiles(shop->CrystalsSubWindow_->Container), 5);
    EXPECT_TRUE(log.ContainsSubstring("找不到匹配项"));
    EXPECT_TRUE(log.ContainsSubstring("is not a number"));
}

TEST_F(ShopWindowTest, TheOfferTabsCountDownAndRenewWhileOpen) {
    Open();
    auto* tab = shop->AdSalesSubWindow_.Get();
    // Gives the watch count something to lose; without a claim, the zero checked after the renewal
    // would prove nothing.
    ASSERT_TRUE(AdSalesManager::Instance()->ClaimAdReward(1));
    EXPECT_EQ(tab->TextTimer->text, FormatToHMS(86400));
    now += 3725;
    engine::Loop::RunFrames(1, 1.0 / 60);
    // 86400 - 3725 = 82675 seconds, which is 22 hours, 57 minutes and 55 seconds.
    EXPECT_EQ(tab->TextTimer->text, "22时 57分 55秒");
    const auto daily = DailySalesManager::Instance()->SaveData()->StartTimeStamp;
    // Now 90125 seconds after the start, past the end of both offer sets, so the next frame has to
    // renew them with the shop still open.
    now += 86400;
    engine::Loop::RunFrames(1, 1.0 / 60);
    EXPECT_EQ(AdSalesManager::Instance()->GetTotalWatchTimes(), 0);
    EXPECT_GT(DailySalesManager::Instance()->SaveData()->StartTimeStamp, daily);
    // The new period runs from the moment of renewal. Counted from the old end it would already
    // have lost 3725 seconds.
    EXPECT_EQ(tab->TextTimer->text, FormatToHMS(86400));
}

TEST_F(ShopWindowTest, APaymentCompletedWhileClosedIsShownOnceAtTheNextOpening) {
    // Turns the payload of the payment event into something to show. The pointer form of any_cast
    // gives null for another type instead of throwing, and such a payload yields no reward.
    ShopWindow::ReadPayComplete = [](const std::any& data) -> std::shared_ptr<RewardWindowConfig> {
        if (!std::any_cast<int>(&data)) return nullptr;
        auto c = std::make_shared<RewardWindowConfig>();
        c->SetCurrencyChestData(CurrencyTypes::CRYSTALS, 20, 80);
        return c;
    };
    auto& bus = Brantle::Event::EventCenter::Instance();
    // The shop has not been opened yet, so the payment has to be noted without an open window and
    // wait in the queue.
    bus.Notice(Brantle::Event::EventID::OnPayComplete, 60);
    EXPECT_TRUE(reward->shown.empty());
    EXPECT_EQ(ShopWindow::PendingPayments(), 1u);
    Open();
    EXPECT_EQ(reward->shown.size(), 1u);
    bus.Notice(Brantle::Event::EventID::OnPayComplete, 60);  // while open: once the reward window is free
    // The first reward still occupies the window manager, so the second payment stays queued and
    // the count stays at 1.
    engine::Loop::RunFrames(2, 1.0 / 60);
    EXPECT_EQ(reward->shown.size(), 1u);
    // Closing frees the manager, and the waiting payment follows within two frames without the
    // shop being reopened.
    reward->Close();
    engine::Loop::RunFrames(2, 1.0 / 60);
    EXPECT_EQ(reward->shown.size(), 2u);
    shop->Close();
    Open();
    EXPECT_EQ(reward->shown.size(), 2u);
    // A payment leaves the queue once it is shown, so there is nothing left to show and the call
    // says so.
    EXPECT_FALSE(ShopWindow::ShowPendingPayments());
    // The hook is static and the fixture does not reset it, so it is cleared here before later
    // tests run.
    ShopWindow::ReadPayComplete = nullptr;
}

}  // namespace
