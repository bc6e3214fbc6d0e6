#pragma once
// The channel SDK client of the desktop: answers every request the way the phone's channel does,
// on the main thread and in a later frame (answerDelayFrames after the request), through the
// callbacks that are set when the answer lands.
//
// What it does with each request:
//   login                 login success, or login failure while `loginFailures` lasts
//   logout / switch       the logout or account-switch callback
//   adverts               flags from the script; a rewarded or hidden video answers "1" (or the
//                         next text of `videoResults`); with advertsCompleteAtOnce off it first
//                         shows a placeholder advert on screen for `advertSeconds` (Escape: "0");
//                         interstitials, banners and big natives only raise the client events
//   pay                   a paid order with a fresh unique order id (code 0), or code 1 while
//                         `payFailures` lasts, or the next code of `payCodes`; with
//                         payConfirmOnScreen the order waits for the player on screen (Enter pays,
//                         Escape declines); `duplicatePayDeliveries` reports a paid order again
//   delivery confirmed    recorded (ConfirmedOrders)
//   gift code             the code's entry of `giftCodes`, else (0, "", "fail")
//   channel value         `channelValue`
//   game archive          kept in memory; answers {"gameArchive": ...}
//   user property, statistics  to the analytics sink
// Order ids are random and carry nothing of the player or the device; they are never logged.
//
// The script comes from the settings (channelValue, advertsCompleteAtOnce, payConfirmOnScreen and
// the file named by sdkScript, a JSON object with the field names of DesktopChannelScript) and
// can be changed by tests at any time. Main thread.
#include "platform/sdk/ChannelClient.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Qelto {

struct DesktopGiftOutcome {
    int count = 0;
    std::string propType;            // "diamonds": crystals, "": coins
    std::string message = "success"; // anything else is a failed redemption
};

struct DesktopChannelScript {
    int answerDelayFrames = 1;  // at least 1
    int loginFailures = 0;      // the next N logins fail
    bool videoReady = true;
    bool interReady = false;
    bool bigNativeReady = false;
    bool hiddenVideoReady = false;
    bool exitSupported = false;
    int channelValue = 1000;
    bool advertsCompleteAtOnce = true;
    double advertSeconds = 5;                // length of the on-screen placeholder advert
    std::deque<std::string> videoResults;    // texts of the next video results; then "1"
    int payFailures = 0;                     // the next N payments fail (code 1)
    std::deque<int> payCodes;                // codes of the next pay results; then 0
    bool payConfirmOnScreen = false;
    int duplicatePayDeliveries = 0;          // extra reports of each paid order
    std::map<std::string, DesktopGiftOutcome> giftCodes;
    std::vector<std::string> blockedWords = {"badword"};

    // The fields present in a JSON object text; a bad text or field is logged and left as it was.
    bool Apply(std::string_view jsonText, std::string_view source);
    // The settings' values and their script file.
    static DesktopChannelScript FromSettings();
};

class DesktopChannelClient final : public IChannelClient {
public:
    struct PayRequest {
        int price = 0;
        std::string productId, productName, productDesc;
    };
    struct PendingPayment {
        PayRequest request;
        std::string orderId;
    };

    explicit DesktopChannelClient(DesktopChannelScript script = {});
    ~DesktopChannelClient() override;
    DesktopChannelClient(const DesktopChannelClient&) = delete;
    DesktopChannelClient& operator=(const DesktopChannelClient&) = delete;

    DesktopChannelScript& Script() { return _script; }

    // --- IChannelClient
    void CreateReceiver() override;
    bool IsLogin() const override { return _loggedIn; }
    void SetLogin(bool loggedIn) override { _loggedIn = loggedIn; }
    void Login() override;
    void Logout() override;
    void SwitchAccount() override;
    void ShowBanner(const std::string& type) override;
    void HideBanner() override;
    void ShowSplash() override;
    bool InterFlag() override { return _script.interReady; }
    bool VideoFlag() override { return _script.videoReady; }
    bool BigNativeFlag() override { return _script.bigNativeReady; }
    bool HiddenVideoFlag() override { return _script.hiddenVideoReady; }
    void ShowInters() override;
    void ShowReward() override;
    void ShowBigNative() override;
    void HideBigNative() override;
    void ShowHiddenVideo() override;
    void ShowFloatIcon(float x, float y) override;
    void HideFloatIcon() override;
    void Exit() override;
    bool IsSupportExit() override { return _script.exitSupported; }
    void Pay(int price, const std::string& productId, const std::string& productName,
             const std::string& productDesc) override;
    void SetPropDeliveredComplete(const std::string& orderId) override;
    void GetGift(const std::string& code) override;
    int RequestChannelValue() override { return _script.channelValue; }
    void QueryGameDate(const std::string& version) override;
    void SetGameArchive(const std::string& version, const std::string& archive) override;
    void GetGameArchive(const std::string& version) override;
    void ClearGameArchive(const std::string& version) override;
    void UmCustomEvent(const std::string& eventId) override;
    void UmCustomEvents(const std::string& key, const std::string& value) override;
    void GetBlockedWords(const std::string& text) override;
    void SelectMutualPush(PushStyle style, int index) override;
    void SetReportEvent(const std::string& data) override;
    void SetUserProperty(const std::string& json) override;
    int RegisterEvent(ChannelClientEvent event, EventHandler handler) override;
    void UnregisterEvent(int token) override;

    // --- what happened (tests, the desktop player)
    const std::vector<PayRequest>& PayRequests() const { return _payRequests; }
    // Order ids reported as paid, in order (duplicates included once).
    const std::vector<std::string>& PaidOrders() const { return _paidOrders; }
    // Order ids whose delivery was confirmed, one entry per confirmation.
    const std::vector<std::string>& ConfirmedOrders() const { return _confirmed; }
    const std::vector<std::string>& GiftRequests() const { return _giftRequests; }
    int LoginRequests() const { return _loginRequests; }
    int VideoRequests() const { return _videoRequests; }
    int IntersShown() const { return _intersShown; }
    // Short descriptions of every request, in order (no order ids).
    const std::vector<std::string>& Requests() const { return _requests; }

    // --- on-screen confirmation of payments and the placeholder advert
    const std::optional<PendingPayment>& WaitingPayment() const { return _waitingPayment; }
    // The player's answer to the payment on screen; false when none waits.
    bool ResolveWaitingPayment(bool approve);
    bool AdvertShowing() const { return _advert.has_value(); }
    // Ends the placeholder advert now: watched to the end or skipped.
    void FinishAdvert(bool watched);

    // Reports a pay result as the channel would (a later frame): lets tests repeat an order.
    void DeliverPayResult(int code, const std::string& productId, const std::string& orderId);

    // The text the client shows on screen now (empty: nothing).
    std::string OverlayText() const;

private:
    void Deliver(std::function<void()> action);
    void Note(std::string_view request);
    void Raise(ChannelClientEvent event);
    void DeliverVideoResult();
    void CompletePayment(const PayRequest& request, const std::string& orderId);
    void OnFrame();
    void UpdateOverlay();
    static std::string NewOrderId();

    DesktopChannelScript _script;
    bool _loggedIn = false;
    bool _receiverCreated = false;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);

    std::vector<PayRequest> _payRequests;
    std::vector<std::string> _paidOrders;
    std::vector<std::string> _confirmed;
    std::vector<std::string> _giftRequests;
    std::vector<std::string> _requests;
    int _loginRequests = 0;
    int _videoRequests = 0;
    int _intersShown = 0;
    std::map<std::string, std::string> _archives;

    struct EventEntry {
        int token;
        ChannelClientEvent event;
        EventHandler handler;
    };
    std::vector<EventEntry> _events;
    int _nextEventToken = 1;

    std::optional<PendingPayment> _waitingPayment;
    struct Advert {
        double endsAt;  // engine::Time::realtimeSinceStartup
    };
    std::optional<Advert> _advert;
    int _frameHook = 0;
    int _drawId = 0;
    void* _drawDisplay = nullptr;
};

}  // namespace Qelto
