/*
 * Gives the game one object through which it reaches a channel back-end for login, adverts,
 * payments, gift codes and analytics. Instance creates it on first use; Init then builds the toast
 * overlay and, with the SDK switched on, makes the back-end and its pay and gift handlers from
 * class names. Requests obtain the back-end through Forward and must cope with null, while
 * analytics go through a ShuShu wrapper around the same back-end. Video results return through a
 * callback given to the back-end and run the actions stored by ShowVideo. The HTTP helpers need no
 * back-end.
 */
#include "platform/sdk/QeltoSdk.h"

#include "core/toolkit/Singleton.h"
#include "engine/base/JsonDocument.h"
#include "engine/base/Log.h"
#include "engine/http/Http.h"
#include "engine/http/LaterFrame.h"
#include "engine/kernel/GameObject.h"
#include "engine/services/Device.h"
#include "engine/services/Settings.h"
#include "engine/window/Input.h"
#include "platform/sdk/QeltoSdkResults.h"
#include "platform/sdk/QeltoSdkToast.h"

#include <fmt/format.h>

#include <chrono>

namespace Qelto {

namespace {

// Recursive, so that code run while it is held, such as a destroy callback during ResetForTests,
// can call Instance() on the same thread without a deadlock. As a function-local static it exists
// from its first use, whatever the order of static initialisation.
std::recursive_mutex& Lock() {
    static std::recursive_mutex lock;
    return lock;
}

engine::Ref<QeltoSdk>& InstanceSlot() {
    static engine::Ref<QeltoSdk> instance;
    return instance;
}

// The callback is taken by value and so lives in the coroutine's own frame; a reference would
// dangle after the wait, when the caller has long returned.
engine::Routine WaitRoutine(double seconds, SdkAction callback) {
    co_await engine::WaitForSeconds(seconds);
    if (callback) callback();
}

}  // namespace

std::string SdkTypeName(const std::type_info& type) { return CoreToolkit::detail::DottedTypeName(type); }

// ---------------------------------------------------------------------------------------------
// ShuShu

void ShuShu::DotEvent(std::string_view eventName, std::string_view field, std::string_view value) {
    // An event without a value is counted as the number 1: DotEvent("shop", "open", "") reaches
    // the caller as the int 1, not as an empty text.
    if (value.empty()) {
        DotEvent(eventName, field, 1);
        return;
    }
    if (Caller) Caller->ShuShuDotEvent(eventName, field, value);
}
void ShuShu::DotEvent(std::string_view eventName, std::string_view field, int value) {
    if (Caller) Caller->ShuShuDotEvent(eventName, field, value);
}
void ShuShu::DotEvent(std::string_view eventName, std::string_view field, float value) {
    if (Caller) Caller->ShuShuDotEvent(eventName, field, value);
}
void ShuShu::DoEventMultiple(std::string_view eventName, const SdkValues& keyValues) {
    if (Caller) Caller->ShuShuDotEvent(eventName, keyValues);
}

// ---------------------------------------------------------------------------------------------
// Class-name factory

std::map<std::string, QeltoSdk::SdkFactory>& QeltoSdk::SdkClasses() {
    // Factories for classes built with the SDK flag. PlainClasses holds those built without
    // arguments, and a name may stand in both tables, as the back-end's does. Being a
    // function-local static, the table can be filled safely from other static initialisers.
    static std::map<std::string, SdkFactory> classes = {
        {"Qelto.ZuvSdkInstance", [](bool sdkOn) -> std::unique_ptr<ISdkObject> { return std::make_unique<ZuvSdkInstance>(sdkOn); }},
    };
    return classes;
}

std::map<std::string, QeltoSdk::PlainFactory>& QeltoSdk::PlainClasses() {
    static std::map<std::string, PlainFactory> classes = {
        {"Qelto.ZuvSdkInstance", []() -> std::unique_ptr<ISdkObject> { return std::make_unique<ZuvSdkInstance>(); }},
        {"Qelto.QeltoSdkPayResult", []() -> std::unique_ptr<ISdkObject> { return std::make_unique<QeltoSdkPayResult>(); }},
        {"Qelto.QeltoSdkGiftResult", []() -> std::unique_ptr<ISdkObject> { return std::make_unique<QeltoSdkGiftResult>(); }},
    };
    return classes;
}

void QeltoSdk::RegisterSdkClass(const std::string& className, SdkFactory factory) {
    // An existing name is overwritten, so a built-in class can be replaced. This affects later
    // Make calls only; objects already built stay as they are.
    SdkClasses()[className] = std::move(factory);
}

void QeltoSdk::RegisterClass(const std::string& className, PlainFactory factory) {
    PlainClasses()[className] = std::move(factory);
}

// Never returns null. An unknown name, an empty factory and a factory that returns null all end in
// the same SdkTypeError, so callers need a catch, not a null test.
std::unique_ptr<ISdkObject> QeltoSdk::Make(const std::string& className, bool withSdkFlag) {
    std::unique_ptr<ISdkObject> object;
    if (withSdkFlag) {
        auto it = SdkClasses().find(className);
        if (it != SdkClasses().end() && it->second) object = it->second(AppConfig::SDK_ON);
    } else {
        auto it = PlainClasses().find(className);
        if (it != PlainClasses().end() && it->second) object = it->second();
    }
    if (!object) throw SdkTypeError("找不到类型:" + className);
    return object;
}

void QeltoSdk::ThrowNotConvertible(const std::string& className, const std::string& typeName) {
    throw SdkTypeError(className + " 不可转为 " + typeName + ",请检查是否引入" + className);
}

// ---------------------------------------------------------------------------------------------
// Instance

QeltoSdk* QeltoSdk::Instance() {
    if (QeltoSdk* sdk = InstanceSlot().Get()) return sdk;
    std::lock_guard lock(Lock());
    // Looks again under the lock: another thread may have created the object while this one was
    // waiting, and a second one would then be made.
    if (QeltoSdk* sdk = InstanceSlot().Get()) return sdk;
    engine::GameObject* go = engine::GameObject::Create("QeltoSdk");
    QeltoSdk* sdk = go->AddComponent<QeltoSdk>();
    // The slot is filled before Init runs, so code called from Init that asks for Instance() gets
    // this object instead of creating another.
    InstanceSlot() = engine::Ref<QeltoSdk>(sdk);
    sdk->Init();
    return sdk;
}

// Asks without creating, unlike Instance().
bool QeltoSdk::HasInstance() { return InstanceSlot().Get() != nullptr; }

// Only forgets the object and does not destroy it; the next Instance() call builds a new one.
void QeltoSdk::SetInstanceNull() { InstanceSlot() = engine::Ref<QeltoSdk>(); }

void QeltoSdk::ResetForTests() {
    std::lock_guard lock(Lock());
    if (QeltoSdk* sdk = InstanceSlot().Get()) {
        // The toast sits on an object of its own, so destroying the facade's object would leave it
        // behind. It must go first, because its reference is read from the facade.
        if (QeltoSdkToast* toast = sdk->_toast.Get()) engine::DestroyImmediate(toast->GetGameObject());
        engine::DestroyImmediate(sdk->GetGameObject());
    }
    InstanceSlot() = engine::Ref<QeltoSdk>();
    // The events and switches are static and outlive the object, so listeners and settings of one
    // test would otherwise reach the next.
    OnVideoRewardSuccessEvent.Clear();
    OnIOSPauseGameEvent.Clear();
    OnRecordCompleteEvent.Clear();
    LOG_MODE = false;
    UserPropertyIsEnable = true;
}

void QeltoSdk::Init() {
    engine::DontDestroyOnLoad(GetGameObject());

    // The toast is built before the SDK switch is tested, so ShowToast works with the SDK off as
    // well. It needs its own DontDestroyOnLoad because it is not attached to the facade's object.
    engine::GameObject* overlay = engine::GameObject::Create("ToastCanvas");
    QeltoSdkToast* toast = overlay->AddComponent<QeltoSdkToast>();
    toast->Initialize();
    engine::DontDestroyOnLoad(overlay);
    _toast = engine::Ref<QeltoSdkToast>(toast);

    if (!AppConfig::SDK_ON) return;
    // Every platform of this program builds the channel back-end; on the desktop it talks to
    // the desktop channel client.
    try {
        BuildAndroidSdkInstance();
    } catch (const std::exception& e) {
        engine::log::Errorf("QeltoSdk.Init: {}", e.what());
        // The exception may come from InitializeSdk, when some members are already filled.
        // Clearing all of them leaves one plain state, "no back-end", which Forward reports, and
        // the game goes on without the channel.
        _zuvSdk.reset();
        _payResult.reset();
        _giftResult.reset();
        _shuShu.reset();
    }
}

void QeltoSdk::BuildAndroidSdkInstance() {
    // All three objects are made as locals first, so a failing factory leaves the members
    // untouched.
    auto backend = CreateSdkInstance<IZuvSdk>("Qelto.ZuvSdkInstance");
    auto pay = CreateInstance<IOnPayResult>("Qelto.QeltoSdkPayResult");
    auto gift = CreateInstance<IOnGiftResult>("Qelto.QeltoSdkGiftResult");
    _zuvSdk = std::move(backend);
    _payResult = std::move(pay);
    _giftResult = std::move(gift);
    // The back-end receives plain pointers to both handlers and a callback holding this, so the
    // handlers must stay alive for as long as the back-end does.
    _zuvSdk->InitializeSdk([this](bool ok) { OnRewardVideoCallBack(ok); }, _payResult.get(), _giftResult.get());
    _shuShu = std::make_unique<ShuShu>(_zuvSdk.get());
}

// Releases users before what they point to: the analytics wrapper holds a plain pointer to the
// back-end, and the back-end was given plain pointers to the pay and gift handlers.
void QeltoSdk::OnDestroy() {
    // The back-end goes first: the channel's answers to it stop here.
    _shuShu.reset();
    _zuvSdk.reset();
    _payResult.reset();
    _giftResult.reset();
}

// Null has two meanings: the SDK is off, which is silent, or the back-end could not be built,
// which is logged once per facade object and not at every request.
IZuvSdk* QeltoSdk::Forward() {
    if (!AppConfig::SDK_ON) return nullptr;
    if (!_zuvSdk && !_warnedNoBackend) {
        _warnedNoBackend = true;
        engine::log::Warning("QeltoSdk: no channel back-end was built; platform requests are dropped");
    }
    return _zuvSdk.get();
}

// ---------------------------------------------------------------------------------------------
// Account

void QeltoSdk::InitSdk(SdkAction success, SdkAction fail) {
    // Needs no back-end: success runs before this call returns, and fail is not used.
    if (success) success();
}

void QeltoSdk::Login(SdkAction success, SdkAction fail) {
    // With the SDK off the login succeeds at once, inside this call, whereas the failure for a
    // missing back-end arrives in a later frame. Callers must be ready for both timings.
    if (!AppConfig::SDK_ON) {
        if (success) success();
        return;
    }
    if (IZuvSdk* b = Forward()) {
        b->Login(std::move(success), std::move(fail));
        return;
    }
    // No back-end to ask: the login fails (in a later frame, as every answer), so that the
    // caller shows it and tries again instead of waiting for an answer that never comes.
    engine::log::Error("QeltoSdk.Login: there is no channel back-end; the login failed");
    engine::PostInLaterFrame([fail = std::move(fail)] {
        if (fail) fail();
    });
}

// ---------------------------------------------------------------------------------------------
// Adverts

bool QeltoSdk::HasVideo() {
    // Belongs together with ShowVideo: with the SDK off a video counts as available, and showing
    // it grants the reward immediately.
    if (!AppConfig::SDK_ON) return true;
    IZuvSdk* b = Forward();
    return b && b->GetVideoFlag();
}

void QeltoSdk::ShowVideo(std::string_view sceneName, SdkAction success, SdkAction fail) {
    // Stored before the back-end is asked, so that an answer given during the ShowVideo call finds
    // them. A new request replaces the actions of an earlier one that has not been answered.
    _videoSuccess = std::move(success);
    _videoFail = std::move(fail);
    if (!AppConfig::SDK_ON) {
        InvokeVideoSuccess();
        return;
    }
    if (IZuvSdk* b = Forward()) b->ShowVideo();
}

void QeltoSdk::OnRewardVideoCallBack(bool success) {
    if (success)
        InvokeVideoSuccess();
    else
        InvokeVideoFail();
}

void QeltoSdk::InvokeVideoSuccess() {
    // One result per video: a repeated result of the same video runs nothing.
    SdkAction action = std::exchange(_videoSuccess, nullptr);
    // Dropping the other action too means that a late failure after a success finds nothing to
    // run.
    _videoFail = nullptr;
    // Both members are already empty here, so the action may itself call ShowVideo without its new
    // callbacks being wiped afterwards.
    if (action) action();
    OnVideoRewardSuccessEvent.Invoke();
}

// Mirrors InvokeVideoSuccess, but raises no event: listeners of the static event hear of successes
// only.
void QeltoSdk::InvokeVideoFail() {
    SdkAction action = std::exchange(_videoFail, nullptr);
    _videoSuccess = nullptr;
    if (action) action();
}

bool QeltoSdk::HasInters() {
    if (!AppConfig::SDK_ON) return false;
    IZuvSdk* b = Forward();
    return b && b->GetIntersFlag();
}

void QeltoSdk::ShowInters(std::string_view sceneName, SdkAction onClose) {
    _intersClose = std::move(onClose);
    if (IZuvSdk* b = Forward()) b->ShowInters(sceneName);
}

void QeltoSdk::OnIntersCallBack(CallBackCode code, std::string_view) {
    // The close code alone leads to the stored action; other codes and the accompanying text are
    // ignored.
    if (code == CallBackCode::IntersOnClose && _intersClose) _intersClose();
}

void QeltoSdk::ShowBanner(BannerType type) {
    if (IZuvSdk* b = Forward()) b->ShowBanner(type);
}
void QeltoSdk::ShowBanner(std::string_view) {}
void QeltoSdk::HideBanner() {
    if (IZuvSdk* b = Forward()) b->HideBanner();
}

bool QeltoSdk::HasBigNative() {
    IZuvSdk* b = Forward();
    return b && b->GetBigNativeFlag();
}
void QeltoSdk::ShowBigNative() {
    if (IZuvSdk* b = Forward()) b->ShowBigNative();
}
void QeltoSdk::HideBigNative() {
    if (IZuvSdk* b = Forward()) b->HideBigNative();
}
void QeltoSdk::ShowFloatIconAd(float posX, float posY) {
    if (IZuvSdk* b = Forward()) b->ShowFloatIcon(posX, posY);
}
void QeltoSdk::HideFloatIcon() {
    if (IZuvSdk* b = Forward()) b->HideFloatIcon();
}

void QeltoSdk::ShowCustomAdPos(std::string_view, PivotType pivot, float, float) {
    const int p = static_cast<int>(pivot);
    // Pivot values 0 to 8 are accepted silently; -1 or 9, possible through a cast, writes an error
    // line.
    if (p < 0 || p > 8) engine::log::Error(fmt::format("未处理的类型:{}", p));
}

// ---------------------------------------------------------------------------------------------
// Exit, channel

bool QeltoSdk::HasExit() {
    IZuvSdk* b = Forward();
    return b && b->IsSupportExit();
}
void QeltoSdk::Exit() {
    if (IZuvSdk* b = Forward()) b->Exit();
}
bool QeltoSdk::HasGameCounsel() {
    IZuvSdk* b = Forward();
    return b && b->HasGameCounsel();
}
ChannelName QeltoSdk::GetChannelName() {
    IZuvSdk* b = Forward();
    // The SDK being off and a missing back-end both give Unknown, which also appears as its number
    // in GetVersionCode.
    return b ? b->GetChannelName() : ChannelName::Unknown;
}

std::string QeltoSdk::GetVersionCode() {
    // Version 1.2, build 77, channel number 3 and letter r would give "1.2.77_a3_r".
    return fmt::format("{}.{}_a{}_{}", AppConfig::VERSION, AppConfig::BUILD_DATE_TIME, static_cast<int>(GetChannelName()),
                       BuildTypeLetter(AppConfig::BUILD_TYPE));
}

// ---------------------------------------------------------------------------------------------
// Payments and gift codes

void QeltoSdk::Pay(int price, const std::string& productId, const std::string& productName,
                   const std::string& productDesc) {
    if (!AppConfig::SDK_ON) return;
    std::string why;
    // Tested before the channel is asked, so that no payment starts for a product the game could
    // not hand over afterwards. The reason goes to the log only; the caller gets no answer.
    if (!QeltoSdkPayResult::CanDeliver(productId, &why)) {
        engine::log::Errorf("QeltoSdk.Pay: payment for {} not started: {}", productId, why);
        return;
    }
    if (IZuvSdk* b = Forward()) b->Pay(price, productId, productName, productDesc);
}

bool QeltoSdk::IsSendableGiftCode(std::string_view giftCode) {
    if (giftCode.empty() || giftCode.size() > MaxGiftCodeBytes) return false;
    // Reading the bytes as unsigned lets UTF-8 text pass; as signed values its bytes would lie
    // below 0x20. A space is allowed, while a tab, a line break and 0x7F are refused.
    for (unsigned char c : giftCode)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

void QeltoSdk::Gift(const std::string& giftCode) {
    // Comes before the check of the code, so without a back-end even a malformed code shows no
    // toast.
    IZuvSdk* b = Forward();
    if (!b) return;
    if (!IsSendableGiftCode(giftCode)) {
        // Logs the length but not the code itself, which may hold control characters that would
        // break up the log line.
        engine::log::Warningf("QeltoSdk.Gift: a code of {} bytes with characters a code cannot hold is not sent", giftCode.size());
        ShowToast(QeltoSdkGiftResult::ToastFailed, false, 1);
        return;
    }
    b->Gift(giftCode);
}

void QeltoSdk::RequestProductInfo(RequestProductInfoResult complete) {
    // Answers inside the call, with success and an empty result. With the SDK off complete is not
    // called, so a caller must not wait for it.
    if (AppConfig::SDK_ON && complete) complete(true, {});
}

void QeltoSdk::RequestSubscribeStates(RequestSubscribeStatesResult complete, bool) {
    if (AppConfig::SDK_ON && complete) complete(true, {});
}

// ---------------------------------------------------------------------------------------------
// Analytics

void QeltoSdk::SetUserProperty(const SdkValues& data) {
    if (!UserPropertyIsEnable) return;
    if (IZuvSdk* b = Forward()) b->SetUserProperty(data);
}

void QeltoSdk::DotEvent(std::string_view eventName, std::string_view field, std::string_view value) {
    // Tests _shuShu directly instead of calling Forward, so analytics events do not set off the
    // missing back-end warning.
    if (AppConfig::SDK_ON && _shuShu) _shuShu->DotEvent(eventName, field, value);
}
void QeltoSdk::DotEvent(std::string_view eventName, std::string_view field, int value) {
    if (AppConfig::SDK_ON && _shuShu) _shuShu->DotEvent(eventName, field, value);
}
void QeltoSdk::DotEvent(std::string_view eventName, std::string_view field, float value) {
    if (AppConfig::SDK_ON && _shuShu) _shuShu->DotEvent(eventName, field, value);
}
void QeltoSdk::DoEventMultiple(std::string_view eventName, const SdkValues& keyValues) {
    if (AppConfig::SDK_ON && _shuShu) _shuShu->DoEventMultiple(eventName, keyValues);
}

// ---------------------------------------------------------------------------------------------
// Other services

void QeltoSdk::RequestRemoteConfig(std::function<void(const std::string&)> complete, float) {
    // Answers at once with an empty text, so callers must have their own default values.
    if (complete) complete("");
}

void QeltoSdk::OpenCustomerService(SdkAction, SdkAction fail) {
    if (fail) fail();
}

void QeltoSdk::CreateShortcut(SdkAction success, SdkAction) {
    if (!AppConfig::SDK_ON && success) success();
}

NetworkType QeltoSdk::GetNetworkType() const {
    // Tells offline from everything else; any kind of connection is reported as UnKnown.
    return engine::device::InternetReachability() == engine::device::NetworkReachability::NotReachable ? NetworkType::NO
                                                                                                       : NetworkType::UnKnown;
}

// ---------------------------------------------------------------------------------------------
// HTTP helpers

void QeltoSdk::HttpPost(const std::string& url, const std::string& data, TextResult complete,
                        const std::map<std::string, std::string>* header, float timeOut) {
    engine::http::Request req;
    req.method = engine::http::Method::Post;
    req.url = url;
    req.body = data;
    // Zero or a negative timeout selects the one from the settings.
    req.timeoutSeconds = timeOut > 0 ? timeOut : engine::Settings::Instance().HttpTimeoutSeconds();
    // Passed headers replace the JSON content type rather than add to it, so a caller with its own
    // map must include Content-Type if the server needs one.
    if (header) {
        for (auto& [k, v] : *header) req.headers.Add(k, v);
    } else {
        req.headers.Add("Content-Type", "application/json;charset=utf-8");
    }
    // complete is captured by copy because the response may arrive after this function has
    // returned. A failed request gives nullopt, which stays distinct from a successful one with an
    // empty body.
    engine::http::Send(std::move(req), [complete](const engine::http::Response& r) {
        if (!complete) return;
        if (r.Ok()) complete(r.body);
        else complete(std::nullopt);
    }, Life().Watch());
}

void QeltoSdk::HttpGet(const std::string& url, TextResult complete) {
    engine::http::Request req;
    req.url = url;
    req.timeoutSeconds = engine::Settings::Instance().HttpTimeoutSeconds();
    engine::http::Send(std::move(req), [complete](const engine::http::Response& r) {
        if (!complete) return;
        if (r.Ok()) complete(r.body);
        else complete(std::nullopt);
    }, Life().Watch());
}

void QeltoSdk::LoadCdnConfig(const std::string& url, std::function<void(const nlohmann::json&)> complete, float timeOut) {
    engine::http::Request req;
    req.url = GetUrl(url);
    req.timeoutSeconds = timeOut > 0 ? timeOut : engine::Settings::Instance().HttpTimeoutSeconds();
    engine::http::Send(std::move(req), [complete](const engine::http::Response& r) {
        // The callback receives a JSON object in every case. A failed request, unreadable text and
        // a valid non-object such as [1,2] all leave this {} in place, so the receiver can look up
        // members without testing the type.
        nlohmann::json result = nlohmann::json::object();
        if (!r.Ok()) {
            Log("load config error");
        } else {
            auto parsed = engine::json::ParseDocument(r.body);
            if (parsed.is_object()) {
                result = std::move(parsed);
                Log("load config done");
            } else {
                Log("load config error");
            }
        }
        if (complete) complete(result);
    }, Life().Watch());
}

// At second 1000, "a/b.json" becomes "a/b.json?=1000". The address changes every second, which
// keeps a cache from answering with an old copy.
std::string QeltoSdk::GetUrl(std::string_view url) { return std::string(url) + "?=" + std::to_string(TimeStampNow()); }

int64_t QeltoSdk::TimeStampNow() {
    using namespace std::chrono;
    // Whole seconds since the epoch of the system clock; the cast cuts off fractions. It follows
    // changes of the device's clock, so it does not suit measuring durations.
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------------------------------------
// Toast, waiting, log

int QeltoSdk::ShowToast(std::string_view text, bool blocksRaycasts, float duration) {
    // -1 means that there is no toast object to show the text; otherwise the toast's own number is
    // passed through.
    QeltoSdkToast* toast = _toast.Get();
    if (!toast) return -1;
    return toast->ShowToast(text, blocksRaycasts, duration);
}

QeltoSdkToast* QeltoSdk::GetToast() const { return _toast.Get(); }

void QeltoSdk::WaitTo(float time, SdkAction callback) { StartRoutine(WaitRoutine(time, std::move(callback))); }

void QeltoSdk::Log(std::string_view content) {
    // Tested before the text is put together, so a disabled log costs no string building.
    if (LOG_MODE) engine::log::Info("[QeltoSdk] " + std::string(content));
}

void ExitBtnChecker::Update() {
    if (!engine::Input::BackKeyPressed()) return;
    // Reached only when the back key was pressed, so the facade, which Instance() may have to
    // create, is not built merely because this component updates.
    QeltoSdk* sdk = QeltoSdk::Instance();
    // The channel's exit is used only if it has one; otherwise the key press has no effect here.
    if (sdk->HasExit()) sdk->Exit();
}

}  // namespace Qelto
