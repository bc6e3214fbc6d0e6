// Real-money payments and gift codes from the channel's answer to the credited profile: each paid
// order credited and confirmed once, repeats ignored, unknown or undeliverable products never
// credited, gift counts bounded.
#include "core/toolkit/EventCenter.h"
#include "core/toolkit/PlayerPrefs.h"
#include "engine/content/TextResources.h"
#include "engine/services/Device.h"
#include "platform/sdk/QeltoSdkResults.h"
#include "tests/platform/sdk/SdkWorld.h"

#include <nlohmann/json.hpp>

using namespace sdk_test;
using namespace Qelto;
using Brantle::BoolPlayerPref;
using Brantle::BoolPrefKey;
using Brantle::Event::EventID;
using Zelv::GameCurrency::CurrencyTypes;

namespace {

class Payments : public SdkWorld {
protected:
    void SetUp() override {
        SdkWorld::SetUp();
        Sdk();
        LogIn();
        AnalyticsSink::Instance().Clear();
        AnalyticsSink::Instance().SetFile(root / "analytics.jsonl");
        busRecorder = std::make_unique<BusRecorder>(
            std::vector<EventID>{EventID::OnPayComplete, EventID::ActiveStarPassSuccess, EventID::ExchangedSuccess});
    }
    void TearDown() override {
        busRecorder.reset();
        SdkWorld::TearDown();
    }
    void Buy(const std::string& productId, int price = 6) {
        Sdk().Pay(price, productId, productId + " name", productId + " desc");
        Frames(3);
    }
    std::unique_ptr<BusRecorder> busRecorder;
    BusRecorder& Bus() { return *busRecorder; }
};

}  // namespace

TEST_F(Payments, ACrystalPackIsCreditedAndConfirmedOnce) {
    const int before = Balance(CurrencyTypes::CRYSTALS);
    Buy("crystals_60");

    EXPECT_EQ(Balance(CurrencyTypes::CRYSTALS), before + 60);
    ASSERT_EQ(client->PaidOrders().size(), 1u);
    EXPECT_EQ(client->ConfirmedOrders(), client->PaidOrders());
    auto paid = Bus().Of<PayCompleteMessage>(EventID::OnPayComplete);
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0].ProductID, "crystals_60");
    EXPECT_EQ(paid[0].ActionType, PayCompleteActionType::AddCrystals);
    EXPECT_EQ(paid[0].RewardConfig.kind, SdkRewardConfig::Kind::CurrencyChest);
    EXPECT_EQ(paid[0].RewardConfig.currency.Currency, CurrencyTypes::CRYSTALS);
    EXPECT_EQ(paid[0].RewardConfig.currency.Before, before);
    EXPECT_EQ(paid[0].RewardConfig.currency.After, before + 60);
    EXPECT_TRUE(BoolPlayerPref::Get(BoolPrefKey::HasPay));
    EXPECT_EQ(EventsNamed("payment"),
              (std::vector<std::string>{R"({"eventName":"payment","data":{"is_first_pay":1,"pay_amount":6,"payment_name":"crystals_60"}})"}));

    // The second purchase is no longer the first; the totals grow by its price.
    Buy("crystals_300", 30);
    EXPECT_EQ(Balance(CurrencyTypes::CRYSTALS), before + 360);
    EXPECT_EQ(EventsNamed("payment").back(),
              R"({"eventName":"payment","data":{"is_first_pay":0,"pay_amount":30,"payment_name":"crystals_300"}})");
    EXPECT_EQ(Brantle::IntPlayerPref::Get(Brantle::IntPrefKey::total_pay_amount), 36);
    EXPECT_EQ(Brantle::IntPlayerPref::Get(Brantle::IntPrefKey::total_pay_time), 2);
    auto props = Properties();
    EXPECT_NE(std::find(props.begin(), props.end(), R"({"total_pay_amount":36})"), props.end());
    EXPECT_NE(std::find(props.begin(), props.end(), R"({"total_pay_time":2})"), props.end());
    EXPECT_EQ(client->ConfirmedOrders().size(), 2u);
}

// With the player progress running, the running wallet follows the saved one, counters included.
TEST_F(Payments, ThePlayerProgressAndTheWalletFollowACredit) {
    Zelv::Data::UserProgress::Install(Zelv::Data::UserProgress::CreateFromService());
    auto& wallet = Zelv::GameCurrency::CurrencyManager::GetCurrency(CurrencyTypes::CRYSTALS);
    const int saved = Balance(CurrencyTypes::CRYSTALS);
    ASSERT_EQ(wallet.RealBalance(), saved);
    Buy("crystals_60");
    Bus().messages.clear();
    Buy("star_pass", 68);
    EXPECT_EQ(Balance(CurrencyTypes::CRYSTALS), saved + 360);
    EXPECT_EQ(wallet.RealBalance(), saved + 360);
    EXPECT_EQ(wallet.BarBalance(), saved + 360);
    EXPECT_EQ(Zelv::GameCurrency::CurrencyManager::GetCurrency(CurrencyTypes::COINS).RealBalance(), Balance(CurrencyTypes::COINS));
    EXPECT_EQ(Bus().Of<ActiveStarPassSuccessMessage>(EventID::ActiveStarPassSuccess).size(), 1u);
}

// The channel reports the same order more than once: in the same run, and after a restart.
TEST_F(Payments, ARepeatedReportOfAnOrderIsIgnored) {
    client->Script().duplicatePayDeliveries = 2;
    const int before = Balance(CurrencyTypes::CRYSTALS);
    Buy("crystals_60");
    EXPECT_EQ(Balance(CurrencyTypes::CRYSTALS), before + 60);
    EXPECT_EQ(client->ConfirmedOrders().size(), 1u);
    EXPECT_EQ(Bus().Of<PayCompleteMessage>(EventID::OnPayComplete).size(), 1u);
    EXPECT_EQ(EventsNamed("payment").size(), 1u);
    const std::string order = client->PaidOrders().at(0);

    // A restart: the credited orders are remembered by the saved preferences.
    Zelv::Backend::LocalService::Reset();
    engine::Preferences::Close();
    OpenPreferences();
    StartProfileService();
    ASSERT_EQ(Balance(CurrencyTypes::CRYSTALS), before + 60);
    client->DeliverPayResult(0, "crystals_60", order);
    Frames(2);
    EXPECT_EQ(Balance(CurrencyTypes::CRYSTALS), before + 60);
    EXPECT_EQ(client->ConfirmedOrders().size(), 1u);
}

// Credited, then the program stopped before the confirmation: the repeat is only confirmed.
TEST_F(Payments, ACreditedButUnconfirmedOrderIsConfirmedWithoutASecondCredit) {
    const int before = Balance(CurrencyTypes::CRYSTALS);
    PaidOrderLedger::Record("ORDER-1", PaidOrderLedger::State::Credited);
    client->DeliverPayResult(0, "crystals_60", "ORDER-1");
    Frames(2);
    EXPECT_EQ(Balance(CurrencyTypes::CRYSTALS), before);
    EXPECT_EQ(client->ConfirmedOrders(), (std::vector<std::string>{"ORDER-1"}));
    EXPECT_EQ(PaidOrderLedger::Find("ORDER-1"), PaidOrderLedger::State::Confirmed);
    // The ledger keeps digests, not the ids themselves.
    EXPECT_EQ(engine::Preferences::GetString(PaidOrderLedger::PreferenceKey).find("ORDER-1"), std::string::npos);
}

TEST_F(Payments, ProductsTheGameCannotDeliverAreNeverCredited) {
    // The shipped tables sell nothing undeliverable; here one product is made a part pack.
    auto tables = nlohmann::json::parse(*engine::content::LoadTextResource("TableTool/allInOne"));
    for (auto& row : tables["iapProduct"]["Data"])
        if (row["ProductId"] == "crystals_6480") {
            row["IapType"] = "Pack";
            row["Arg"] = "part_pack_ice";
        }
    Brantle::Excel2Json::Export::TableHelper::CreateAllTable(tables.dump(), false);
    const int crystals = Balance(CurrencyTypes::CRYSTALS);
    const int coins = Balance(CurrencyTypes::COINS);
    engine::LogCapture log;
    struct Case {
        const char* product;
        const char* logPart;
    };
    for (const Case& k : {Case{"no_such_product", "the in-app table has no product no_such_product"},
                          Case{"crystals_6480", "未处理的类型:Pack"}}) {
        SCOPED_TRACE(k.product);
        // The facade starts no payment for it...
        Buy(k.product);
        EXPECT_TRUE(client->PayRequests().empty());
        // ...and a paid report of it anyway credits and confirms nothing.
        client->DeliverPayResult(0, k.product, std::string("ORDER-") + k.product);
        Frames(2);
        EXPECT_TRUE(log.ContainsSubstring(k.logPart));
    }
    EXPECT_EQ(Balance(CurrencyTypes::CRYSTALS), crystals);
    EXPECT_EQ(Balance(CurrencyTypes::COINS), coins);
    EXPECT_TRUE(client->ConfirmedOrders().empty());
    EXPECT_TRUE(Bus().messages.empty());
    EXPECT_FALSE(BoolPlayerPref::Get(BoolPrefKey::HasPay));
    EXPECT_TRUE(EventsNamed("payment").empty());
}

TEST_F(Payments, FailedDeclinedAndOddAnswersChangeNothing) {
    const int crystals = Balance(CurrencyTypes::CRYSTALS);
    client->Script().payFailures = 1;
    Buy("crystals_60");                          // the channel reports a failure (code 1)
    client->Script().payCodes = {2};
    Buy("crystals_60");                          // an unknown code
    client->DeliverPayResult(0, "crystals_60", "");  // paid without an order id
    Frames(2);
    EXPECT_EQ(Balance(CurrencyTypes::CRYSTALS), crystals);
    EXPECT_TRUE(client->ConfirmedOrders().empty());
    EXPECT_FALSE(BoolPlayerPref::Get(BoolPrefKey::HasPay));
    EXPECT_TRUE(Bus().messages.empty());
}

// With confirmation on screen the order waits for the player.
TEST_F(Payments, APaymentConfirmedOnScreenWaitsForThePlayer) {
    client->Script().payConfirmOnScreen = true;
    const int crystals = Balance(CurrencyTypes::CRYSTALS);
    Buy("crystals_60");
    ASSERT_TRUE(client->WaitingPayment().has_value());
    EXPECT_NE(client->OverlayText().find("crystals_60 name"), std::string::npos);
    Frames(30);
    EXPECT_EQ(Balance(CurrencyTypes::CRYSTALS), crystals);
    EXPECT_TRUE(client->ResolveWaitingPayment(false));  // declined
    Frames(2);
    EXPECT_EQ(Balance(CurrencyTypes::CRYSTALS), crystals);

    Buy("crystals_60");
    EXPECT_TRUE(client->ResolveWaitingPayment(true));
    Frames(2);
    EXPECT_EQ(Balance(CurrencyTypes::CRYSTALS), crystals + 60);
    EXPECT_EQ(client->ConfirmedOrders().size(), 1u);
    EXPECT_FALSE(client->WaitingPayment().has_value());
}

TEST_F(Payments, TheStarPassActivatesAndCreditsItsBonus) {
    const int crystals = Balance(CurrencyTypes::CRYSTALS);
    const int coins = Balance(CurrencyTypes::COINS);
    Buy("star_pass", 68);
    EXPECT_TRUE(Zelv::Backend::LocalService::HasStarPassFlag());
    EXPECT_EQ(Balance(CurrencyTypes::CRYSTALS), crystals + 300);
    EXPECT_EQ(Balance(CurrencyTypes::COINS), coins + 5000);
    auto paid = Bus().Of<PayCompleteMessage>(EventID::OnPayComplete);
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0].ProductID, "star_pass");
    EXPECT_EQ(paid[0].ActionType, PayCompleteActionType::ActiveStarPass);
    ASSERT_EQ(paid[0].RewardConfig.bundles.size(), 1u);
    EXPECT_EQ(paid[0].RewardConfig.chestType, SdkRewardConfig::ChestTypeAsIs);
    EXPECT_EQ(paid[0].RewardConfig.bundles[0].CurrencyItems.At(CurrencyTypes::CRYSTALS), 300);
    ASSERT_EQ(Bus().Of<ActiveStarPassSuccessMessage>(EventID::ActiveStarPassSuccess).size(), 1u);
    auto props = Properties();
    ASSERT_FALSE(props.empty());
    EXPECT_EQ(props.back(), R"({"is_passcard":1})");
    EXPECT_EQ(client->ConfirmedOrders().size(), 1u);
}

// Two payments started before the first answer: the pass and its bonus are credited once and the
// second order is left unconfirmed for the channel to settle; once owned, no payment starts.
TEST_F(Payments, TheStarPassIsSoldOnce) {
    const int crystals = Balance(CurrencyTypes::CRYSTALS);
    Sdk().Pay(68, "star_pass", "star pass", "desc");
    Sdk().Pay(68, "star_pass", "star pass", "desc");
    Frames(3);
    EXPECT_EQ(Balance(CurrencyTypes::CRYSTALS), crystals + 300);
    EXPECT_EQ(client->PaidOrders().size(), 2u);
    EXPECT_EQ(client->ConfirmedOrders().size(), 1u);
    EXPECT_EQ(Bus().Of<ActiveStarPassSuccessMessage>(EventID::ActiveStarPassSuccess).size(), 1u);
    Buy("star_pass", 68);
    EXPECT_EQ(client->PayRequests().size(), 2u);
    EXPECT_EQ(Balance(CurrencyTypes::CRYSTALS), crystals + 300);
}

TEST_F(Payments, PayingWhileLoggedOutAsksForALoginInstead) {
    client->SetLogin(false);
    Buy("crystals_60");
    EXPECT_TRUE(client->PayRequests().empty());
    EXPECT_EQ(client->LoginRequests(), 2);
}

// Order ids never appear in the log or the analytics (and so never next to the device id).
TEST_F(Payments, OrderIdsAreNeitherLoggedNorReported) {
    engine::LogCapture log;
    const std::string device = engine::device::DeviceId();
    Buy("crystals_60");
    client->Script().duplicatePayDeliveries = 1;
    Buy("star_pass", 68);
    ASSERT_EQ(client->PaidOrders().size(), 2u);
    for (auto& order : client->PaidOrders()) {
        EXPECT_EQ(order.find(device), std::string::npos);
        EXPECT_FALSE(log.ContainsSubstring(order));
        for (auto& r : AnalyticsSink::Instance().Records()) EXPECT_EQ(r.json.find(order), std::string::npos);
        auto file = engine::paths::ReadFile(root / "analytics.jsonl");
        ASSERT_TRUE(file);
        EXPECT_EQ(file->find(order), std::string::npos);
    }
    EXPECT_NE(client->PaidOrders()[0], client->PaidOrders()[1]);
}

TEST_F(Payments, GiftCodesAreCreditedOrRejected) {
    engine::Settings::Instance().Set("giftCodeMaxCrystals", 100);
    auto& codes = client->Script().giftCodes;
    codes["DIAMONDS50"] = {50, "diamonds", "success"};
    codes["COINS50"] = {50, "", "success"};
    codes["GOLDS"] = {10, "golds", "success"};
    codes["CASE"] = {50, "diamonds", "Success"};
    codes["HUGE"] = {5000, "diamonds", "success"};
    codes["NEGATIVE"] = {-5, "diamonds", "success"};

    struct Case {
        const char* code;
        int crystals, coins;
        bool exchanged;
        bool failureToast;
    };
    const std::vector<Case> cases = {
        {"DIAMONDS50", 50, 0, true, false},
        {"COINS50", 0, 50, true, false},
        {"GOLDS", 0, 0, false, false},       // a prop type the game does not know: silently nothing
        {"CASE", 0, 0, false, true},         // only exactly "success" succeeds
        {"UNKNOWN", 0, 0, false, true},      // the channel rejects the code
        {"HUGE", 100, 0, true, false},       // bounded by giftCodeMaxCrystals
        {"NEGATIVE", 0, 0, false, true},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.code);
        Bus().messages.clear();
        engine::LogCapture log;
        const int crystals = Balance(CurrencyTypes::CRYSTALS), coins = Balance(CurrencyTypes::COINS);
        Sdk().Gift(k.code);
        Frames(3);
        EXPECT_EQ(Balance(CurrencyTypes::CRYSTALS) - crystals, k.crystals);
        EXPECT_EQ(Balance(CurrencyTypes::COINS) - coins, k.coins);
        auto exchanged = Bus().Of<ExchangedSuccessMessage>(EventID::ExchangedSuccess);
        EXPECT_EQ(exchanged.size(), k.exchanged ? 1u : 0u);
        if (k.exchanged) {
            ASSERT_EQ(exchanged[0].RewardConfig.bundles.size(), 1u);
            EXPECT_EQ(exchanged[0].RewardConfig.chestType, SdkRewardConfig::ChestTypeAsIs);
        }
        EXPECT_EQ(log.Contains("QeltoSdkToast: 兑换失败"), k.failureToast);
    }
}

namespace {
// A window whose answer to the payment message fails.
class FailingWindow final : public Brantle::Event::IHandleEvent {
public:
    FailingWindow() : _listener(this, true) {}
    std::vector<EventID> EventList() override { return {EventID::OnPayComplete}; }
    void HandleEvent(EventID, const std::any&) override { throw std::runtime_error("window broke"); }

private:
    Brantle::Event::EventListener _listener;
};

// A pay handler that fails on every report.
struct ThrowingPayResult final : IOnPayResult {
    int calls = 0;
    bool OnPayResult(bool, const std::string&, const std::string&) override {
        ++calls;
        throw std::runtime_error("broken handler");
    }
};
}  // namespace

// A credited order stays credited and is confirmed even when a window fails to answer it.
TEST_F(Payments, AFailingListenerDoesNotUndoOrRepeatACredit) {
    FailingWindow window;
    engine::LogCapture log;
    const int crystals = Balance(CurrencyTypes::CRYSTALS);
    Buy("crystals_60");
    EXPECT_EQ(Balance(CurrencyTypes::CRYSTALS), crystals + 60);
    EXPECT_EQ(client->ConfirmedOrders().size(), 1u);
    EXPECT_TRUE(log.ContainsSubstring("window broke"));
}

// A handler that fails leaves the order unconfirmed, and the game running.
TEST_F(Payments, AFailingPayHandlerLeavesTheOrderUnconfirmed) {
    ThrowingPayResult handler;
    ZuvSdkInstance backend(true);
    backend.InitializeSdk([](bool) {}, &handler, nullptr);
    client->DeliverPayResult(0, "crystals_60", "ORDER-X");
    client->DeliverPayResult(1, "crystals_60", "");
    client->DeliverPayResult(2, "crystals_60", "ORDER-Y");
    Frames(2);
    EXPECT_EQ(handler.calls, 2);  // code 2 is ignored
    EXPECT_TRUE(client->ConfirmedOrders().empty());
}
