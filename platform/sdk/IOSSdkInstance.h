#pragma once
// The back-end prepared for iPhone builds and the receiver of the iPhone SDK's native messages.
//
// Every native call of the back-end is empty and the facade builds no iPhone back-end, so nothing
// of the running game creates these classes; tests feed the receiver the native side's messages.
//
// The receiver takes each message by its name and text, as the native side sends them, and trusts
// none of them: a message over kMaxMessageBytes, of an unknown name, that is not the JSON object
// its name expects, whose members have the wrong types, or that names a product the game does not
// sell is dropped with one warning line and changes nothing.
//
// Messages:
//   VideoPlaybackComplete, IntersPlaybackComplete  the video or interstitial action
//   StopGame, ResumeGame   pause (listener volume 0, time scale 0) and resume (both back as they
//                          were); a second StopGame keeps the time scale saved by the first
//   OnPayResult     {"success": "1" | other text, "productId": text, "orderId": text}; a success
//                   that the pay handler delivers commits its order
//   OnGiftResult    {"success": "1" | other text, "propName": text ("none"), "count": integer (0)}
//   OnLoginIn, SDKInitSuccess   the login or initialisation action, with true exactly for "1"
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"
#include "platform/sdk/ReportDataCreator.h"
#include "platform/sdk/SdkInterfaces.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Qelto {

// Confirms a delivered order to the channel.
class ICommitOrder {
public:
    virtual ~ICommitOrder() = default;
    virtual void CommitOrder(const std::string& orderId) = 0;
};

class IOSSdkCallBack final : public engine::Component {
public:
    static constexpr const char* kObjectName = "QELTO_SDK_IOS_CALLBACK";
    // Longest message text taken; the native side's answers are a few hundred bytes.
    static constexpr std::size_t kMaxMessageBytes = 4096;

    using PayAction = std::function<bool(bool success, const std::string& productId, const std::string& orderId)>;
    using GiftAction = std::function<void(bool success, int count, const std::string& propName)>;
    using FlagAction = std::function<void(bool)>;

    void Initialize(SdkAction videoSuccess, SdkAction intersSuccess, PayAction pay, GiftAction gift,
                    FlagAction login, FlagAction initSdk, ICommitOrder* commitOrder);
    // Whether a product id is one the game sells (unset: any non-empty id).
    std::function<bool(const std::string& productId)> isKnownProduct;

    // A native message by its name; false when it was dropped.
    bool Receive(std::string_view method, std::string_view message);

    void VideoPlaybackComplete();
    void IntersPlaybackComplete();
    void StopGame();
    void ResumeGame();
    bool OnPayResult(std::string_view json);
    bool OnGiftResult(std::string_view json);
    void OnLoginIn(std::string_view text);
    void SDKInitSuccess(std::string_view text);

    bool IsPauseByIOS() const { return _isPauseByIOS; }
    float CacheTimeScale() const { return _cacheTimeScale; }

private:
    SdkAction _videoSuccessCallBack;
    SdkAction _interSuccessCallBack;
    PayAction _payCallBack;
    GiftAction _giftCallBack;
    FlagAction _loginCallBack;
    FlagAction _initSdkCallBack;
    bool _isPauseByIOS = false;
    float _cacheTimeScale = 1;
    ICommitOrder* _commitOrder = nullptr;
};

class IOSSdkInstance final : public IShuShuDotEventCaller, public ICommitOrder, public ISdkObject {
public:
    // Makes the analytics builder; with isEnable also the persistent receiver object, wired to
    // this back-end's answers and to the pay and gift handlers (which must outlive it).
    IOSSdkInstance(bool isEnable, IOnPayResult* payHandler, IOnGiftResult* giftHandler);
    ~IOSSdkInstance() override;
    IOSSdkInstance(const IOSSdkInstance&) = delete;
    IOSSdkInstance& operator=(const IOSSdkInstance&) = delete;

    void Initialize(std::function<void(bool)> videoCallBack);
    IOSSdkCallBack* CallBack() const;

    // --- native calls: empty on this back-end
    void CallShowBanner() {}
    void CallHideBanner() {}
    void CallShowInters(std::string_view) {}
    void CallShowVideo(std::string_view) {}
    void CallOpenReview() {}
    void DotEvent(std::string_view, std::string_view) {}
    void CallOpenSettings() {}
    void CallXSdkInit(SdkAction, SdkAction) {}
    void CallXLogin(SdkAction, SdkAction) {}
    void CallXLogout() {}
    void CallXSubmitExtraData(std::string_view) {}
    void CallXCashGift(std::string_view) {}
    void CallXCommitOrder(std::string_view) {}
    void CallXPay(int, std::string_view, std::string_view, std::string_view) {}
    bool HasInters() const { return false; }
    bool HasVideo() const { return false; }

    // --- analytics: the "data" object is built and sent nowhere
    void ShuShuDotEvent(std::string_view eventName, std::string_view field, std::string_view value) override;
    void ShuShuDotEvent(std::string_view eventName, std::string_view field, float value) override;
    void ShuShuDotEvent(std::string_view eventName, std::string_view field, int value) override;
    void ShuShuDotEvent(std::string_view eventName, const SdkValues& values) override;
    // The last "data" object built (tests).
    const std::string& LastDataJson() const { return _lastDataJson; }

    // The native order commit (empty), then the pay handler is told the delivery was confirmed.
    void CommitOrder(const std::string& orderId) override;

    // --- the receiver's answers
    void OnVideoSuccess();
    void OnIntersSuccess() {}
    bool OnPayResult(bool success, const std::string& productId, const std::string& orderId);
    void OnGiftResult(bool success, int count, const std::string& propName);
    void OnLogin(bool success);
    void OnInitSdk(bool success);

private:
    engine::GameObject* _callBackObject = nullptr;
    IOSSdkCallBack* _callBack = nullptr;
    std::function<void(bool)> _videoCallBack;
    IOSSdkCallBack::PayAction _payCallBack;
    IOSSdkCallBack::GiftAction _giftCallBack;
    IOnPayResult* _payHandler = nullptr;
    SdkAction _onInitSdkSuccess, _onInitSdkFail, _onLoginSuccess, _onLoginFail;  // nothing sets them
    std::unique_ptr<ReportDataCreator> _reportDataCreator;
    std::string _lastDataJson;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace Qelto
