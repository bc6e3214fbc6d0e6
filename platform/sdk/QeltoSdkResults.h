#pragma once
// What happens when the channel reports a paid order or a redeemed gift code: the profile service
// credits it, the player progress takes the answer, analytics are sent, and the event bus tells
// the open windows (OnPayComplete, ActiveStarPassSuccess, ExchangedSuccess).
//
// Paid orders
//   - A paid order is credited once: the ids of credited orders are kept (as digests) in the
//     preferences, written in the same commit as the credit. A repeated report of a credited and
//     confirmed order is ignored; of a credited but unconfirmed one (the program stopped between
//     the two), it is only confirmed again.
//   - Only a product the in-app table knows, of a type this game delivers (crystals, a star pass
//     not owned yet), is credited; anything else is logged, leaves nothing changed (no analytics, no HasPay) and
//     stays unconfirmed, so the channel can settle it. A report without an order id is refused.
//   - Order ids are never logged.
// Gift codes
//   - "diamonds" credits crystals, "" coins; other prop types nothing. A count of 0 or less fails
//     ("兑换失败"); a count above the setting giftCodeMaxCrystals is credited as that maximum.
#include "data/catalogue/CompositeResource.h"
#include "data/profile/LocalService.h"
#include "engine/base/EnumNames.h"
#include "platform/sdk/SdkInterfaces.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Brantle::Excel2Json::Export {
struct TableIapProduct;
}

namespace Qelto {

#define QELTO_PAY_COMPLETE_ACTION_TYPE(X) X(AddCrystals, 0) X(ActiveStarPass, 1)
ROVER_NAMED_ENUM(PayCompleteActionType, int, QELTO_PAY_COMPLETE_ACTION_TYPE)

// What the reward window is to show for a payment or a code, as the reward presentation builds
// its window configuration from it: one currency counting from `Before` to `After`
// (SetCurrencyChestData), or the bundles merged into one chest of type AsIs (SetChestsData).
struct SdkRewardConfig {
    enum class Kind { CurrencyChest, Chests };
    static constexpr int ChestTypeAsIs = 4;

    Kind kind = Kind::Chests;
    Zelv::Backend::CurrencyChestData currency;  // CurrencyChest
    std::vector<CompositeResource> bundles;     // Chests
    int chestType = ChestTypeAsIs;
    bool showStarPass = false;
};

// Payload of OnPayComplete (EventID 2).
struct PayCompleteMessage {
    std::string ProductID;
    PayCompleteActionType ActionType = PayCompleteActionType::AddCrystals;
    SdkRewardConfig RewardConfig;
};
// Payload of ActiveStarPassSuccess (EventID 6).
struct ActiveStarPassSuccessMessage {
    SdkRewardConfig RewardConfig;
};
// Payload of ExchangedSuccess (EventID 7).
struct ExchangedSuccessMessage {
    SdkRewardConfig RewardConfig;
};

// The paid orders already credited, kept under the preference "##qelto_paid_orders" as digests
// of the order ids (a JSON object: digest -> 1 credited, 2 credited and confirmed).
class PaidOrderLedger {
public:
    enum class State { None = 0, Credited = 1, Confirmed = 2 };
    static constexpr const char* PreferenceKey = "##qelto_paid_orders";

    static State Find(std::string_view orderId);
    // Writes the new state into the preference store without saving it; the returned text undoes it.
    static std::optional<std::string> Stage(std::string_view orderId, State state);
    static void Undo(const std::optional<std::string>& previous);
    // Stage and save.
    static void Record(std::string_view orderId, State state);
    static std::string Digest(std::string_view orderId);
};

class QeltoSdkPayResult final : public IOnPayResult, public ISdkObject {
public:
    bool OnPayResult(bool success, const std::string& productId, const std::string& orderId) override;
    void OnDeliveryConfirmed(const std::string& orderId) override;

    // Crediting branches.
    void AddCrystals(const std::string& productId, int count);
    void ActiveStarPass();

    // Whether a product id is one this game can deliver; otherwise why not.
    static bool CanDeliver(std::string_view productId, std::string* why = nullptr);
};

class QeltoSdkGiftResult final : public IOnGiftResult, public ISdkObject {
public:
    static constexpr const char* DIAMONDS = "diamonds";
    static constexpr const char* COIN = "";
    static constexpr const char* ToastFailed = "兑换失败";

    void OnGiftResult(bool success, int count, const std::string& productName) override;
};

// A reward-window configuration of the bundles of an answer (CompositeResource::Parse, in order).
SdkRewardConfig ChestsConfigOf(const Zelv::Backend::ProfileAndRewardResponse& answer);

}  // namespace Qelto
