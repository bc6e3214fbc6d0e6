#pragma once
// The one door from the game to the publisher's platform services. A component on its own
// persistent object "QeltoSdk", made on first use of Instance().
//
// Every operation reads AppConfig::SDK_ON when it runs: on, it forwards to the channel back-end
// (ZuvSdkInstance over the channel client); off, it answers at once with a fixed value:
//
//   operation            SDK on                                   SDK off
//   InitSdk              success at once                          success at once
//   Login                back-end, answered in a later frame      success at once
//                        (no back-end: failure in a later frame)
//   HasVideo             back-end video flag                      true
//   ShowVideo            keeps the actions, back-end video        keeps them, success at once
//   HasInters            back-end flag                            false
//   ShowInters           keeps onClose, back-end interstitial     keeps onClose
//   banners, big native, floating icon, exit, channel name  back-end    nothing / false / Unknown
//   Pay, Gift            back-end; the outcome reaches the result handlers   nothing (no answer)
//   CanGift              true                                     false
//   SetUserProperty      back-end (while UserPropertyIsEnable)    nothing
//   DotEvent, DoEventMultiple   analytics front                   nothing
//   RequestProductInfo, RequestSubscribeStates   success, empty list    nothing
//   RequestRemoteConfig  "" at once                                same
//   recording            CanRecord / StartRecord / CanShareRecord false, StopRecord true, duration 0
//
// The back-end, the result handlers and the analytics front are made once, by class name, when
// the facade is made with the SDK on. A rewarded video's stored actions answer one result only:
// a second result of the same video runs nothing. Pay starts nothing for a product the in-app
// table does not know or cannot deliver.
//
// ExitBtnChecker: each frame, when the back key goes down and the channel offers an exit dialog,
// asks for it.
//
// Main thread; the creation of the instance is locked.
#include "core/toolkit/HandlerList.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/Routine.h"
#include "platform/sdk/AppConfig.h"
#include "platform/sdk/SdkInterfaces.h"
#include "platform/sdk/ZuvSdkInstance.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Qelto {

class QeltoSdkToast;

// The analytics front: forwards events to the back-end; an empty text value travels as the
// integer 1.
class ShuShu {
public:
    explicit ShuShu(IShuShuDotEventCaller* caller) : Caller(caller) {}
    void DotEvent(std::string_view eventName, std::string_view field, std::string_view value);
    void DotEvent(std::string_view eventName, std::string_view field, int value);
    void DotEvent(std::string_view eventName, std::string_view field, float value);
    void DoEventMultiple(std::string_view eventName, const SdkValues& keyValues);

    IShuShuDotEventCaller* Caller;
};

struct ProductInfo {
    std::string id, name, desc, price, priceCurrencyCode;
    int type = 1;
    ProductInfoType GetProductInfoType() const { return static_cast<ProductInfoType>(type); }
};
struct ProductInfoArray {
    std::vector<ProductInfo> Products;
};
struct SubscribeState {
    std::string productId;
    int64_t expireTime = 0;  // milliseconds since 1970-01-01 UTC
    bool expireValid = false;
};
using RequestProductInfoResult = std::function<void(bool, const std::vector<ProductInfo>&)>;
using RequestSubscribeStatesResult = std::function<void(bool, const std::vector<SubscribeState>&)>;

// Raised when a class name does not give an object of the asked interface.
class SdkTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class QeltoSdk final : public engine::Component {
public:
    // --- instance
    static QeltoSdk* Instance();
    static bool HasInstance();
    static void SetInstanceNull();
    // Destroys the facade with its toast overlay and forgets it (tests).
    static void ResetForTests();

    static inline bool LOG_MODE = false;
    static inline bool UserPropertyIsEnable = true;
    static inline CoreToolkit::HandlerList<> OnVideoRewardSuccessEvent;
    static inline CoreToolkit::HandlerList<bool> OnIOSPauseGameEvent;
    static inline CoreToolkit::HandlerList<> OnRecordCompleteEvent;

    void Init();
    bool IsEnable() const { return AppConfig::SDK_ON; }
    AppChannel Channel() const { return AppChannel::Zuv; }

    // --- class-name factory (the back-end and the result handlers)
    using SdkFactory = std::function<std::unique_ptr<ISdkObject>(bool sdkOn)>;
    using PlainFactory = std::function<std::unique_ptr<ISdkObject>()>;
    static void RegisterSdkClass(const std::string& className, SdkFactory factory);
    static void RegisterClass(const std::string& className, PlainFactory factory);
    template <typename T>
    static std::unique_ptr<T> CreateSdkInstance(const std::string& className);
    template <typename T>
    static std::unique_ptr<T> CreateInstance(const std::string& className);

    // --- account
    void InitSdk(SdkAction success, SdkAction fail);
    void Login(SdkAction success, SdkAction fail);

    // --- adverts
    bool HasVideo();
    void ShowVideo(std::string_view sceneName, SdkAction success, SdkAction fail);
    bool HasInters();
    void ShowInters(std::string_view sceneName, SdkAction onClose);
    void ShowBanner(BannerType type);
    void ShowBanner(std::string_view scene);
    void HideBanner();
    bool HasBigNative();
    void ShowBigNative();
    void HideBigNative();
    void ShowFloatIconAd(float posX, float posY);
    void HideFloatIcon();
    void ShowCustomAd(int type, float x, float y) {}
    void HideCustomAd(int type) {}
    void ShowCustomAdPos(std::string_view name, float pivotX, float pivotY, float x, float y) {}
    void HideCustomAdPos(std::string_view name) {}
    // A pivot outside 0..8 is logged ("未处理的类型:{0}") and ignored.
    void ShowCustomAdPos(std::string_view name, PivotType pivot, float x, float y);

    // --- exit, channel
    bool HasExit();
    void Exit();
    bool HasGameCounsel();
    ChannelName GetChannelName();
    std::string GetVersionCode();

    // --- payments and gift codes
    void Pay(int price, const std::string& productId, const std::string& productName, const std::string& productDesc);
    // A code that is empty, longer than MaxGiftCodeBytes or holds control characters is not sent
    // (the toast "兑换失败" instead).
    void Gift(const std::string& giftCode);
    static constexpr size_t MaxGiftCodeBytes = 64;
    static bool IsSendableGiftCode(std::string_view giftCode);
    bool CanGift() const { return AppConfig::SDK_ON; }
    void RequestProductInfo(RequestProductInfoResult complete);
    void RequestSubscribeStates(RequestSubscribeStatesResult complete, bool requestNew);

    // --- analytics
    void SetUserProperty(const SdkValues& data);
    void DotEvent(std::string_view eventName, std::string_view field, std::string_view value);
    void DotEvent(std::string_view eventName, std::string_view field, int value);
    void DotEvent(std::string_view eventName, std::string_view field, float value);
    void DoEventMultiple(std::string_view eventName, const SdkValues& keyValues);
    void UmaTrackEvent(std::string_view eventId) {}
    void UmaTrackEvent(std::string_view eventId, const SdkValues& keyValues) {}

    // --- other services (fixed answers)
    void RequestRemoteConfig(std::function<void(const std::string&)> complete, float timeOut);
    void OpenReview() {}
    void ShareApp(std::string_view title, std::string_view imageUrl, std::function<void(bool)> result) {}
    void OpenCustomerService(SdkAction success, SdkAction fail);
    bool HasCustomerService() const { return false; }
    bool IsSupportShortcut() const { return false; }
    void CreateShortcut(SdkAction success, SdkAction fail);
    std::string GetNetWorkCountryIso() const { return {}; }
    std::string GetSDKUserID() const { return {}; }
    DeviceType GetDeviceType() const { return DeviceType::UnKnown; }
    NetworkType GetNetworkType() const;

    // --- screen recording (not offered by the channel)
    bool CanRecord() const { return false; }
    bool StartRecord() const { return false; }
    bool CanShareRecord() const { return false; }
    bool StopRecord() const { return true; }
    float GetRecordDuration() const { return 0; }
    void ShareRecord(SdkAction success, SdkAction fail, SdkAction cancel, std::string_view title,
                     const std::vector<std::string>& topics) {}
    void ClearRecord() {}

    // --- HTTP helpers (answers on the main thread in a later frame; nullopt on failure)
    using TextResult = std::function<void(const std::optional<std::string>&)>;
    void HttpPost(const std::string& url, const std::string& data, TextResult complete,
                  const std::map<std::string, std::string>* header, float timeOut);
    // Uses the settings' httpTimeoutSeconds.
    void HttpGet(const std::string& url, TextResult complete);
    void LoadCdnConfig(const std::string& url, std::function<void(const nlohmann::json&)> complete, float timeOut);
    static std::string GetUrl(std::string_view url);
    static int64_t TimeStampNow();

    // --- toast, waiting, log
    // The new toast's id, or -1 without an overlay.
    int ShowToast(std::string_view text, bool blocksRaycasts, float duration);
    QeltoSdkToast* GetToast() const;
    // Runs the callback after `time` seconds of scaled game time.
    void WaitTo(float time, SdkAction callback);
    static void Log(std::string_view content);

    // --- answers of the back-end
    void OnRewardVideoCallBack(bool success);
    void OnIntersCallBack(CallBackCode code, std::string_view data);
    static void InvokeIOSPauseEvent(bool isPause) { OnIOSPauseGameEvent.Invoke(isPause); }

    // --- parts (tests, the result handlers)
    IZuvSdk* Backend() const { return _zuvSdk.get(); }
    IOnPayResult* PayHandler() const { return _payResult.get(); }
    IOnGiftResult* GiftHandler() const { return _giftResult.get(); }

    void OnDestroy() override;

private:
    void BuildAndroidSdkInstance();
    // Builds nothing: the iPhone back-end (IOSSdkInstance) has only empty natives, so the facade
    // never makes it.
    void BuildIOSSdkInstance() {}
    void InvokeVideoSuccess();
    void InvokeVideoFail();
    // The back-end when the SDK is on and it exists; otherwise nullptr (logged once).
    IZuvSdk* Forward();

    std::unique_ptr<IZuvSdk> _zuvSdk;
    std::unique_ptr<IOnPayResult> _payResult;
    std::unique_ptr<IOnGiftResult> _giftResult;
    std::unique_ptr<ShuShu> _shuShu;
    engine::Ref<QeltoSdkToast> _toast;
    SdkAction _videoSuccess;
    SdkAction _videoFail;
    SdkAction _intersClose;
    bool _warnedNoBackend = false;

    static std::map<std::string, SdkFactory>& SdkClasses();
    static std::map<std::string, PlainFactory>& PlainClasses();
    static std::unique_ptr<ISdkObject> Make(const std::string& className, bool withSdkFlag);
    static void ThrowNotConvertible(const std::string& className, const std::string& typeName);
    template <typename T>
    static std::unique_ptr<T> Cast(std::unique_ptr<ISdkObject> object, const std::string& className);
};

class ExitBtnChecker final : public engine::Component {
public:
    void Update() override;
};

// ---------------------------------------------------------------------------------------------

std::string SdkTypeName(const std::type_info& type);

template <typename T>
std::unique_ptr<T> QeltoSdk::Cast(std::unique_ptr<ISdkObject> object, const std::string& className) {
    T* t = dynamic_cast<T*>(object.get());
    if (!t) ThrowNotConvertible(className, SdkTypeName(typeid(T)));
    object.release();
    return std::unique_ptr<T>(t);
}

template <typename T>
std::unique_ptr<T> QeltoSdk::CreateSdkInstance(const std::string& className) {
    return Cast<T>(Make(className, true), className);
}

template <typename T>
std::unique_ptr<T> QeltoSdk::CreateInstance(const std::string& className) {
    return Cast<T>(Make(className, false), className);
}

}  // namespace Qelto
