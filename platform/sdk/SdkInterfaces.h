#pragma once
// The operations a channel back-end offers the facade, one small interface each, and the two
// result handlers the back-end hands payments and gift codes to.
#include "platform/sdk/AppConfig.h"
#include "platform/sdk/SdkValue.h"

#include <functional>
#include <string>
#include <string_view>

namespace Qelto {

using SdkAction = std::function<void()>;

// Objects the facade makes by class name.
class ISdkObject {
public:
    virtual ~ISdkObject() = default;
};

class IBannerAd {
public:
    virtual ~IBannerAd() = default;
    virtual void ShowBanner(BannerType type) = 0;
    virtual void HideBanner() = 0;
};

class IIntersAd {
public:
    virtual ~IIntersAd() = default;
    virtual bool GetIntersFlag() = 0;
    virtual void ShowInters() = 0;
    virtual void ShowInters(std::string_view sceneName) = 0;
};

class IVideoAd {
public:
    virtual ~IVideoAd() = default;
    virtual void ShowVideo(std::string_view sceneName) = 0;
    virtual void ShowVideo() = 0;
    virtual bool GetVideoFlag() = 0;
};

class IExit {
public:
    virtual ~IExit() = default;
    virtual void Exit() = 0;
    virtual bool IsSupportExit() = 0;
};

// The analytics front's way to the native side.
class IShuShuDotEventCaller {
public:
    virtual ~IShuShuDotEventCaller() = default;
    virtual void ShuShuDotEvent(std::string_view eventName, std::string_view field, std::string_view value) = 0;
    virtual void ShuShuDotEvent(std::string_view eventName, std::string_view field, float value) = 0;
    virtual void ShuShuDotEvent(std::string_view eventName, std::string_view field, int value) = 0;
    virtual void ShuShuDotEvent(std::string_view eventName, const SdkValues& values) = 0;
};

class IBigNativeAd {
public:
    virtual ~IBigNativeAd() = default;
    virtual bool GetBigNativeFlag() = 0;
    virtual void ShowBigNative() = 0;
    virtual void HideBigNative() = 0;
};

class IGetSubChannel {
public:
    virtual ~IGetSubChannel() = default;
    virtual ChannelName GetChannelName() = 0;
};

class IHasGameCounsel {
public:
    virtual ~IHasGameCounsel() = default;
    virtual bool HasGameCounsel() = 0;
};

// Receives every paid order the channel reports. Answers whether the order is delivered now and
// its delivery may be confirmed to the channel (false: leave it unconfirmed).
class IOnPayResult {
public:
    virtual ~IOnPayResult() = default;
    virtual bool OnPayResult(bool success, const std::string& productId, const std::string& orderId) = 0;
    // The delivery of that order was confirmed to the channel.
    virtual void OnDeliveryConfirmed(const std::string& orderId) {}
};

class IOnGiftResult {
public:
    virtual ~IOnGiftResult() = default;
    virtual void OnGiftResult(bool success, int count, const std::string& productName) = 0;
};

class IInitializeSdk {
public:
    virtual ~IInitializeSdk() = default;
    virtual void InitializeSdk(std::function<void(bool)> videoCallback, IOnPayResult* payResult,
                               IOnGiftResult* giftResult) = 0;
};

class ILogin {
public:
    virtual ~ILogin() = default;
    virtual void Login(SdkAction success, SdkAction fail) = 0;
};

class IPay {
public:
    virtual ~IPay() = default;
    virtual void Pay(int price, const std::string& productId, const std::string& productName,
                     const std::string& productDesc) = 0;
};

class IGift {
public:
    virtual ~IGift() = default;
    virtual void Gift(const std::string& giftCode) = 0;
};

class ISetUserProperty {
public:
    virtual ~ISetUserProperty() = default;
    virtual void SetUserProperty(const SdkValues& data) = 0;
};

class IFloatIconAd {
public:
    virtual ~IFloatIconAd() = default;
    virtual void ShowFloatIcon(float posX, float posY) = 0;
    virtual void HideFloatIcon() = 0;
};

// Everything the channel back-end offers.
class IZuvSdk : public IBannerAd,
                public IIntersAd,
                public IVideoAd,
                public IExit,
                public IShuShuDotEventCaller,
                public IBigNativeAd,
                public IGetSubChannel,
                public IHasGameCounsel,
                public IInitializeSdk,
                public ILogin,
                public IPay,
                public IGift,
                public ISetUserProperty,
                public IFloatIconAd {
public:
    ~IZuvSdk() override = default;
};

}  // namespace Qelto
