#pragma once
// The channel SDK client: the layer that passes the bridge's requests to the channel's native SDK
// and delivers the native answers as callbacks on the main thread, always in a later frame than
// the request. It keeps the logged-in flag and one assignable callback per kind of answer; the
// callbacks are read when an answer is delivered, so a callback set after a request still gets
// its answer.
//
// The one client of the process is ChannelClient::Instance(): the desktop client (DesktopChannel-
// Client.h) unless another was installed with ChannelClient::Install (a native client, tests).
#include <functional>
#include <memory>
#include <string>

namespace Qelto {

// Client events raised for placeholder advert views (the SDK sample screen listens to them).
enum class ChannelClientEvent : int { ShowBanner = 1, HideBanner = 2, ShowInters = 3, ShowVideo = 4, ShowBigNative = 5 };

// Cross-promotion styles.
enum class PushStyle : int { GAME_CENTER = 0, GAME_SETTLE = 1, GAME_EXIT = 2 };

struct ChannelCallbacks {
    std::function<void()> loginSuccess;
    std::function<void()> loginFail;
    std::function<void()> initSuccess;
    std::function<void()> initFail;
    std::function<void()> switchAccount;
    std::function<void()> logout;
    std::function<void(const std::string& result)> rewardVideo;  // "1": watched to the end
    std::function<void(int code, const std::string& productId, const std::string& orderId)> payResult;  // 0 paid, 1 failed
    std::function<void(int count, const std::string& propType, const std::string& message)> redeemResult;
    std::function<void(const std::string& result)> resourceResult;
    std::function<void(const std::string& result)> gameArchive;
    std::function<void(bool requestOk, bool containsBlocked)> blockedWords;
};

class IChannelClient {
public:
    virtual ~IChannelClient() = default;

    ChannelCallbacks Callbacks;

    // Made once by the bridge when it is created.
    virtual void CreateReceiver() = 0;

    virtual bool IsLogin() const = 0;
    virtual void SetLogin(bool loggedIn) = 0;

    // --- account
    virtual void Login() = 0;
    virtual void Logout() = 0;
    virtual void SwitchAccount() = 0;

    // --- adverts
    virtual void ShowBanner(const std::string& type) = 0;  // "0" bottom, "1" top
    virtual void HideBanner() = 0;
    virtual void ShowSplash() = 0;
    virtual bool InterFlag() = 0;
    virtual bool VideoFlag() = 0;
    virtual bool BigNativeFlag() = 0;
    virtual bool HiddenVideoFlag() = 0;
    virtual void ShowInters() = 0;
    virtual void ShowReward() = 0;
    virtual void ShowBigNative() = 0;
    virtual void HideBigNative() = 0;
    virtual void ShowHiddenVideo() = 0;
    virtual void ShowFloatIcon(float x, float y) = 0;
    virtual void HideFloatIcon() = 0;

    // --- exit dialog
    virtual void Exit() = 0;
    virtual bool IsSupportExit() = 0;

    // --- payments and codes
    virtual void Pay(int price, const std::string& productId, const std::string& productName,
                     const std::string& productDesc) = 0;
    virtual void SetPropDeliveredComplete(const std::string& orderId) = 0;
    virtual void GetGift(const std::string& code) = 0;

    // --- other services
    virtual int RequestChannelValue() = 0;
    virtual void QueryGameDate(const std::string& version) = 0;
    virtual void SetGameArchive(const std::string& version, const std::string& archive) = 0;
    virtual void GetGameArchive(const std::string& version) = 0;
    virtual void ClearGameArchive(const std::string& version) = 0;
    virtual void UmCustomEvent(const std::string& eventId) = 0;
    virtual void UmCustomEvents(const std::string& key, const std::string& value) = 0;
    virtual void GetBlockedWords(const std::string& text) = 0;
    virtual void SelectMutualPush(PushStyle style, int index) = 0;
    virtual void SetReportEvent(const std::string& data) = 0;
    virtual void SetUserProperty(const std::string& json) = 0;

    // --- client events (placeholder advert views)
    using EventHandler = std::function<void()>;
    virtual int RegisterEvent(ChannelClientEvent event, EventHandler handler) = 0;
    virtual void UnregisterEvent(int token) = 0;
};

class ChannelClient {
public:
    // The installed client; the desktop client (from the settings) when none was installed.
    static IChannelClient& Instance();
    static void Install(std::shared_ptr<IChannelClient> client);
    // Drops the client; the next Instance() makes a new desktop client (tests).
    static void Reset();
};

}  // namespace Qelto
