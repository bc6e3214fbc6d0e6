#pragma once
// The back-end of the publisher's own channel: turns the facade's operations into calls on the
// bridge (SDKManager) or the channel client, and the channel's answers into the facade's
// callbacks and the result handlers. Analytics events go straight to the host activity's
// "ReportEvent".
//
// Answers:
//   login       each Login request is answered at most once (success or failure);
//   video       the kept video callback gets true exactly for the text "1";
//   payment     code 0 goes to the pay handler; when it answers that the order is delivered, the
//               delivery is confirmed to the channel (SetPropDeliveredComplete) and the handler is
//               told; code 1 reaches the handler as a failure with no order id; other codes are
//               ignored. A handler that fails (throws) leaves the order unconfirmed;
//   gift code   the gift handler gets (message == "success", count, prop type).
#include "platform/sdk/ActionHandler.h"
#include "platform/sdk/AndroidSdk.h"
#include "platform/sdk/ReportDataCreator.h"
#include "platform/sdk/SdkInterfaces.h"

#include <memory>
#include <optional>

namespace Qelto {

class ZuvSdkInstance final : public AndroidSdk, public IZuvSdk, public ISdkObject {
public:
    ZuvSdkInstance();
    explicit ZuvSdkInstance(bool isEnable);
    ~ZuvSdkInstance() override;

    void ShowBanner(BannerType type) override;
    void HideBanner() override;
    bool GetIntersFlag() override;
    void ShowInters() override;
    void ShowInters(std::string_view sceneName) override;
    void ShowVideo(std::string_view sceneName) override;
    void ShowVideo() override;
    bool GetVideoFlag() override;
    void Exit() override;
    bool IsSupportExit() override;
    void ShuShuDotEvent(std::string_view eventName, std::string_view field, std::string_view value) override;
    void ShuShuDotEvent(std::string_view eventName, std::string_view field, float value) override;
    void ShuShuDotEvent(std::string_view eventName, std::string_view field, int value) override;
    void ShuShuDotEvent(std::string_view eventName, const SdkValues& values) override;
    bool GetBigNativeFlag() override;
    void ShowBigNative() override;
    void HideBigNative() override;
    ChannelName GetChannelName() override;
    bool HasGameCounsel() override;
    void InitializeSdk(std::function<void(bool)> videoCallback, IOnPayResult* payResult, IOnGiftResult* giftResult) override;
    void Login(SdkAction success, SdkAction fail) override;
    void Pay(int price, const std::string& productId, const std::string& productName,
             const std::string& productDesc) override;
    void Gift(const std::string& giftCode) override;
    void SetUserProperty(const SdkValues& data) override;
    void ShowFloatIcon(float posX, float posY) override;
    void HideFloatIcon() override;

    // The channel's answers (set as the client's callbacks by InitializeSdk).
    void OnLoginResult(bool result);
    void OnVideoCallBak(const std::string& result);
    void OnPayCallback(int code, const std::string& productId, const std::string& orderId);
    void OnGiftCallBack(int count, const std::string& propType, const std::string& message);

private:
    std::function<void(bool)> _videoCallBackHandle;
    IOnPayResult* _payHandler = nullptr;
    IOnGiftResult* _giftHandler = nullptr;
    std::unique_ptr<ReportDataCreator> _reportDataCreator;
    std::optional<ActionHandler> _loginSuccess;
    std::optional<ActionHandler> _loginFail;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace Qelto
