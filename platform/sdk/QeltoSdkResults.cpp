/*
 * Turns the back-end's payment and gift answers into credits in the player's profile and messages
 * to the game. A paid order is looked up in a ledger kept in the preferences, checked against the
 * in-app table, staged in the ledger, credited, saved, and only then reported to analytics and
 * announced. The ledger makes a repeated report of an order harmless to the balance, so the steps
 * must keep this order. Gift results skip the ledger: their count is checked and capped, credited,
 * then announced.
 */
#include "platform/sdk/QeltoSdkResults.h"

#include "core/toolkit/EventCenter.h"
#include "core/toolkit/PlayerPrefs.h"
#include "data/catalogue/ConfigTables.h"
#include "data/profile/UserProgress.h"
#include "data/profile/Wallet.h"
#include "engine/base/JsonDocument.h"
#include "engine/base/Log.h"
#include "engine/base/Sha256.h"
#include "engine/services/Preferences.h"
#include "engine/services/Settings.h"
#include "platform/sdk/QeltoSdk.h"
#include "platform/sdk/QeltoSdkExtension.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace Qelto {

using Brantle::BoolPlayerPref;
using Brantle::BoolPrefKey;
using Brantle::Event::EventCenter;
using Brantle::Event::EventID;
using Brantle::Excel2Json::Export::AllTableExtension;
using Brantle::Excel2Json::Export::EnumIapType;
using Brantle::Excel2Json::Export::TableHelper;
using Brantle::Excel2Json::Export::TableIapProduct;
using Zelv::Backend::CurrencyChestData;
using Zelv::Backend::LocalService;
using Zelv::Backend::ProfileAndRewardResponse;
using Zelv::GameCurrency::CurrencyItem;
using Zelv::GameCurrency::CurrencyManager;
using Zelv::GameCurrency::CurrencyTypes;

namespace {

// The whole text must be a number that fits an int: "100" gives 100, while "", "100x", " 100",
// "+100" and an overflowing value give nullopt, because from_chars skips no blanks and takes no
// plus sign.
std::optional<int> ParseWhole(std::string_view text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The in-app row of a product this game can deliver, with why not when it cannot.
const TableIapProduct* DeliverableRow(std::string_view productId, std::string* why) {
    // The reason is optional; a caller that needs just a yes or no may pass null.
    auto fail = [why](std::string text) -> const TableIapProduct* {
        if (why) *why = std::move(text);
        return nullptr;
    };
    const TableIapProduct* row = nullptr;
    try {
        row = &TableHelper::AllTables().FindTableIapProductByProductId(productId);
    } catch (const std::exception& e) {
        return fail("the in-app table has no product " + std::string(productId) + " (" + e.what() + ")");
    }
    const Brantle::Excel2Json::Export::TableIapType* type = nullptr;
    try {
        type = row->LinkIapType();
    } catch (const std::exception& e) {
        return fail("the product's type cannot be read (" + std::string(e.what()) + ")");
    }
    if (!type) return fail("the product has no type");
    switch (type->Enum()) {
        case EnumIapType::StarPass:
            // The pass is sold once: no payment starts for an owned pass, and a second order that
            // was paid before the first was credited is not credited again.
            if (LocalService::HasStarPassFlag()) return fail("the star pass is owned already");
            return row;
        case EnumIapType::Crystals: {
            auto count = ParseWhole(row->Arg);
            // Refused here, "0" or "12.5" never reaches the credit, which relies on Arg being a
            // positive whole number.
            if (!count || *count <= 0) return fail("the product's crystal count \"" + row->Arg + "\" is not a positive whole number");
            return row;
        }
        default: return fail("未处理的类型:" + type->Name);
    }
}

// The credit through the player progress when one is installed (it keeps the running wallet in
// step), else through the profile service alone. The displayed balances of the credited
// currencies follow at once.
ProfileAndRewardResponse CreditIap(CurrencyTypes type, int count, CurrencyChestData& config) {
    if (auto* progress = Zelv::Data::UserProgress::Instance()) {
        auto answer = progress->ReceiveIAPCurrencyItem(type, count, config);
        CurrencyManager::GetCurrency(type).SyncBarBalance();
        return answer;
    }
    return LocalService::ReceiveIAPCurrencyItem(type, count, config);
}

// Syncs the coin and the crystal balance, where CreditIap syncs the one currency it credited.
ProfileAndRewardResponse CreditStarPass() {
    if (auto* progress = Zelv::Data::UserProgress::Instance()) {
        auto answer = progress->PayStarPass();
        CurrencyManager::GetCurrency(CurrencyTypes::COINS).SyncBarBalance();
        CurrencyManager::GetCurrency(CurrencyTypes::CRYSTALS).SyncBarBalance();
        return answer;
    }
    return LocalService::PayStarPass();
}

ProfileAndRewardResponse CreditGift(const CurrencyItem& item) {
    if (auto* progress = Zelv::Data::UserProgress::Instance()) {
        auto answer = progress->RedeemGift(item);
        CurrencyManager::GetCurrency(item.CurrencyType).SyncBarBalance();
        return answer;
    }
    return LocalService::RedeemGift(item);
}

// Delivers one message; a failing listener is logged, the message is not sent again.
template <typename T>
void Notice(EventID id, const T& message) {
    // By the time a message goes out the credit is already made, so a listener's exception must
    // not travel up and keep OnPayResult from returning true.
    try {
        EventCenter::Instance().Notice(id, message);
    } catch (const std::exception& e) {
        engine::log::Errorf("QeltoSdkResults: a listener of {} failed: {}", engine::EnumToString(id), e.what());
    }
}

// The messages for a credit already made, held back so that OnPayResult can save the ledger and
// update the payment totals before anyone hears of it. The pass message is set for the star pass
// only.
struct Credited {
    PayCompleteMessage pay;
    std::optional<ActiveStarPassSuccessMessage> pass;
};

Credited CreditCrystals(const std::string& productId, int count) {
    CurrencyChestData chest;
    // The chest goes in by reference and is copied into the message afterwards, so the message
    // carries whatever the credit wrote to it.
    CreditIap(CurrencyTypes::CRYSTALS, count, chest);
    SdkRewardConfig config;
    config.kind = SdkRewardConfig::Kind::CurrencyChest;
    config.currency = chest;
    return {PayCompleteMessage{productId, PayCompleteActionType::AddCrystals, std::move(config)}, std::nullopt};
}

Credited CreditPass() {
    auto answer = CreditStarPass();
    SdkRewardConfig config = ChestsConfigOf(answer);
    std::string productId;
    // The pass is credited by now, so a failed lookup just leaves the id empty. An exception
    // leaving here would make OnPayResult undo the ledger entry of an order that was in fact
    // credited.
    try {
        productId = AllTableExtension::GetStartPassProduct(TableHelper::AllTables()).ProductId;
    } catch (const std::exception&) {
    }
    return {PayCompleteMessage{productId, PayCompleteActionType::ActiveStarPass, config}, ActiveStarPassSuccessMessage{config}};
}

void Announce(const Credited& c) {
    Notice(EventID::OnPayComplete, c.pay);
    if (c.pass) {
        Notice(EventID::ActiveStarPassSuccess, *c.pass);
        QeltoSdkExtension::SetUserProperty(nullptr, ShushuPropertyName::is_passcard, 1);
    }
}

}  // namespace

// Shared by the star pass and gift messages: one bundle for each reward in the answer, none when
// it has no rewards.
SdkRewardConfig ChestsConfigOf(const ProfileAndRewardResponse& answer) {
    SdkRewardConfig config;
    config.kind = SdkRewardConfig::Kind::Chests;
    config.chestType = SdkRewardConfig::ChestTypeAsIs;
    config.showStarPass = false;
    for (auto& reward : answer.profileAndRewardResponse.rewards) config.bundles.push_back(CompositeResource::Parse(reward));
    return config;
}

// ---------------------------------------------------------------------------------------------
// Ledger

std::string PaidOrderLedger::Digest(std::string_view orderId) { return engine::crypto::Sha256Hex(orderId); }

namespace {
// Gives a JSON object on each path, because Find and Stage look entries up by key.
nlohmann::json ReadLedger() {
    const std::string text = engine::Preferences::GetString(PaidOrderLedger::PreferenceKey, "");
    if (text.empty()) return nlohmann::json::object();
    auto j = engine::json::ParseDocument(text);
    if (j.is_object()) return j;
    // Kept aside, not lost: the next write starts a new ledger.
    engine::Preferences::SetString(std::string(PaidOrderLedger::PreferenceKey) + ".corrupt", text);
    engine::log::Error("PaidOrderLedger: the stored ledger cannot be read; kept aside and started anew");
    return nlohmann::json::object();
}
}  // namespace

// Entries are keyed by the SHA-256 digest of the order id, so the id itself is not stored. An
// absent entry or one that is not an integer counts as None.
PaidOrderLedger::State PaidOrderLedger::Find(std::string_view orderId) {
    auto j = ReadLedger();
    auto it = j.find(Digest(orderId));
    if (it == j.end() || !it->is_number_integer()) return State::None;
    int v = it->get<int>();
    // Stage writes the enum's number, so Credited must stay 1 and Confirmed 2 for entries already
    // stored to be read correctly. A number above 2 still reads as Confirmed, 0 or less as None.
    return v >= 2 ? State::Confirmed : v == 1 ? State::Credited : State::None;
}

// Changes the preference without saving, so the caller can commit it together with the credit. It
// returns the ledger text from before the change, or nullopt when the key did not exist, which is
// what Undo needs.
std::optional<std::string> PaidOrderLedger::Stage(std::string_view orderId, State state) {
    std::optional<std::string> previous;
    if (engine::Preferences::HasKey(PreferenceKey)) previous = engine::Preferences::GetString(PreferenceKey, "");
    auto j = ReadLedger();
    j[Digest(orderId)] = static_cast<int>(state);
    engine::Preferences::SetString(PreferenceKey, j.dump());
    return previous;
}

// Puts back the whole text, not one entry, so another order staged after the matching Stage call
// would be lost. A ledger that did not exist before is deleted again rather than left empty.
void PaidOrderLedger::Undo(const std::optional<std::string>& previous) {
    if (previous)
        engine::Preferences::SetString(PreferenceKey, *previous);
    else
        engine::Preferences::DeleteKey(PreferenceKey);
}

// Stages and saves in one go, for a state change that has no credit to go with it.
void PaidOrderLedger::Record(std::string_view orderId, State state) {
    Stage(orderId, state);
    if (!engine::Preferences::Save()) engine::log::Error("PaidOrderLedger.Record: the ledger could not be saved");
}

// ---------------------------------------------------------------------------------------------
// Pay result

bool QeltoSdkPayResult::CanDeliver(std::string_view productId, std::string* why) {
    // Applies the same test as OnPayResult, so a product accepted here is refused there only if
    // something changed in between, such as the star pass becoming owned.
    return DeliverableRow(productId, why) != nullptr;
}

// Returns true when the delivery should be confirmed: the order was credited now, or by an earlier
// report that was never confirmed. A failed payment, a missing order id, a confirmed order, an
// undeliverable product and a failed credit return false.
bool QeltoSdkPayResult::OnPayResult(bool success, const std::string& productId, const std::string& orderId) {
    if (!success) return false;
    engine::log::Info("支付成功：" + productId);

    // Without an id there is no ledger key, so a repeated report could not be told from a new
    // order.
    if (orderId.empty()) {
        engine::log::Error("QeltoSdkPayResult.OnPayResult: a paid order of " + productId + " without an order id is not credited");
        return false;
    }
    // Must come before the product check. A repeated report of a credited star pass order would
    // otherwise be refused as owned already, and its delivery would never be confirmed.
    switch (PaidOrderLedger::Find(orderId)) {
        case PaidOrderLedger::State::Confirmed:
            engine::log::Warning("QeltoSdkPayResult.OnPayResult: an order of " + productId +
                                 " was already credited and confirmed; the repeated report is ignored");
            return false;
        case PaidOrderLedger::State::Credited:
            engine::log::Warning("QeltoSdkPayResult.OnPayResult: an order of " + productId +
                                 " was already credited; only its delivery is confirmed");
            return true;
        case PaidOrderLedger::State::None: break;
    }

    std::string why;
    const TableIapProduct* row = DeliverableRow(productId, &why);
    if (!row) {
        engine::log::Error("QeltoSdkPayResult.OnPayResult: nothing credited for " + productId + ": " + why);
        return false;
    }
    const bool starPass = row->LinkIapType()->Enum() == EnumIapType::StarPass;
    // Read before HasPay is set below; read later, is_first_pay would be 0 even for the first
    // payment.
    const bool hadPaid = BoolPlayerPref::Get(BoolPrefKey::HasPay);

    // The order's ledger entry is committed with the credit (one save of the preference store).
    auto undo = PaidOrderLedger::Stage(orderId, PaidOrderLedger::State::Credited);
    Credited credited;
    try {
        // The dereference relies on DeliverableRow having accepted this same Arg as a positive
        // whole number.
        credited = starPass ? CreditPass() : CreditCrystals(productId, *ParseWhole(row->Arg));
    } catch (const std::exception& e) {
        // Takes the staged entry back so that a later report can credit the order. Left in place,
        // it would read as Credited and the delivery would be confirmed with nothing given.
        PaidOrderLedger::Undo(undo);
        engine::log::Error("QeltoSdkPayResult.OnPayResult: the credit of " + productId + " failed: " + e.what());
        return false;
    }
    // A failed save is logged and the method goes on, since the credit has already been made.
    if (!engine::Preferences::Save()) engine::log::Error("QeltoSdkPayResult.OnPayResult: the order ledger could not be saved");

    QeltoSdkExtension::DoEventMultiple(nullptr, ShushuEventName::payment,
                                       {ShushuFieldName::is_first_pay, hadPaid ? 0 : 1, ShushuFieldName::pay_amount, row->Price,
                                        ShushuFieldName::payment_name, row->Name});
    // From here on TryShowInters shows this player no interstitials.
    BoolPlayerPref::Set(BoolPrefKey::HasPay, true, true);
    QeltoSdkExtension::TrySetUserPropertyAfterPay(nullptr, *row);

    // Announced last, so listeners already find HasPay set and the payment totals updated.
    Announce(credited);
    return true;
}

// The second ledger step: once it is recorded, further reports of the order are ignored and return
// false.
void QeltoSdkPayResult::OnDeliveryConfirmed(const std::string& orderId) {
    PaidOrderLedger::Record(orderId, PaidOrderLedger::State::Confirmed);
}

// Credits and announces without an order: no ledger entry, payment event or HasPay, so each call
// credits again. ActiveStarPass works the same way, and in both an exception from the credit
// reaches the caller.
void QeltoSdkPayResult::AddCrystals(const std::string& productId, int count) { Announce(CreditCrystals(productId, count)); }

void QeltoSdkPayResult::ActiveStarPass() { Announce(CreditPass()); }

// ---------------------------------------------------------------------------------------------
// Gift result

void QeltoSdkGiftResult::OnGiftResult(bool success, int count, const std::string& productName) {
    auto toastFailed = [] {
        // HasInstance is asked first so that a late result does not create the facade just to show
        // a toast.
        if (QeltoSdk::HasInstance()) QeltoSdk::Instance()->ShowToast(ToastFailed, false, 1);
    };
    if (!success) {
        toastFailed();
        return;
    }
    // Two product names map to a currency; another name ends here with no credit and no toast.
    CurrencyTypes type;
    if (productName == DIAMONDS)
        type = CurrencyTypes::CRYSTALS;
    else if (productName == COIN)
        type = CurrencyTypes::COINS;
    else
        return;

    if (count <= 0) {
        engine::log::Warningf("QeltoSdkGiftResult.OnGiftResult: a redeemed count of {} is not credited", count);
        toastFailed();
        return;
    }
    // The limit applies to coins as well as crystals. With a maximum of 200, a count of 500 is
    // credited as 200 and a count of 150 stays as it is.
    const int maximum = engine::Settings::Instance().GiftCodeMaxCrystals();
    if (count > maximum) {
        engine::log::Warningf("QeltoSdkGiftResult.OnGiftResult: a redeemed count of {} is credited as the most a code may give, {}",
                              count, maximum);
        count = maximum;
        // A maximum of 0 or less brings the count down to nothing, so the code ends in the failure
        // toast instead of a credit.
        if (count <= 0) {
            toastFailed();
            return;
        }
    }

    ProfileAndRewardResponse answer;
    try {
        answer = CreditGift(CurrencyItem(count, type));
    } catch (const std::exception& e) {
        engine::log::Errorf("QeltoSdkGiftResult.OnGiftResult: the credit failed: {}", e.what());
        toastFailed();
        return;
    }
    // Sent only after the credit succeeded; its chests come from the profile's answer, not from
    // the count the back-end reported.
    Notice(EventID::ExchangedSuccess, ExchangedSuccessMessage{ChestsConfigOf(answer)});
}

}  // namespace Qelto
