/*
 * Connects the facade to the channel: requests go out through SDKManager or the channel client,
 * and answers return through callbacks stored on that client. InitializeSdk has to run before a
 * login, payment or gift code is requested, because it keeps the handlers and sets those
 * callbacks; the reward-video callback is set anew by each ShowVideo. Callbacks that use this
 * object hold a weak reference to _alive and do nothing once it has expired. Analytics events take
 * another way, as JSON handed to Call.
 */
#include "platform/sdk/ZuvSdkInstance.h"

#include "engine/base/Log.h"
#include "platform/sdk/ChannelClient.h"
#include "platform/sdk/SDKManager.h"

namespace Qelto {

namespace {
IChannelClient& Channel() { return ChannelClient::Instance(); }
SDKManager& Bridge() { return *SDKManager::Instance(); }
}  // namespace

ZuvSdkInstance::ZuvSdkInstance() = default;

// Only this constructor makes the report creator. On a default-constructed instance the
// ShuShuDotEvent overloads find none and send nothing.
ZuvSdkInstance::ZuvSdkInstance(bool isEnable) : AndroidSdk(isEnable), _reportDataCreator(std::make_unique<ReportDataCreator>()) {}

ZuvSdkInstance::~ZuvSdkInstance() = default;

void ZuvSdkInstance::InitializeSdk(std::function<void(bool)> videoCallback, IOnPayResult* payResult,
                                   IOnGiftResult* giftResult) {
    _videoCallBackHandle = std::move(videoCallback);
    // Both result handlers are kept as plain pointers and are not owned, so they must live as long
    // as the channel can still answer. Null is allowed: the matching answers are then ignored.
    _payHandler = payResult;
    _giftHandler = giftResult;

    // The client outlives nothing of ours: every callback checks that this back-end still exists.
    std::weak_ptr<int> alive = _alive;
    auto& cb = Channel().Callbacks;
    cb.loginSuccess = [this, alive] {
        // The token is tested before any member is touched, since the captured this may dangle by
        // the time the channel answers.
        if (alive.expired()) return;
        engine::log::Info("登录成功,进入游戏...");
        engine::log::Info("Login successful, enter the game...");
        // The login flag is set before the caller's success action runs, so a payment started from
        // that action already passes the IsLogin test in Pay.
        Channel().SetLogin(true);
        OnLoginResult(true);
    };
    cb.loginFail = [this, alive] {
        if (alive.expired()) return;
        engine::log::Error("登录失败！");
        engine::log::Error("Login failed!");
        OnLoginResult(false);
    };
    cb.initSuccess = [] {
        engine::log::Info("初始化成功，登录游戏");
        engine::log::Info("SDK Initialization succeeded. Login to the game");
    };
    cb.initFail = [] {
        engine::log::Error("SDK初始化失败！");
        engine::log::Error("SDK initialization failed!");
    };
    cb.switchAccount = [this, alive] {
        if (alive.expired()) return;
        engine::log::Error("切换账号成功！");
        engine::log::Error("Account switching succeeded");
        Channel().SetLogin(false);
        OnLoginResult(true);
    };
    // Uses no member of this object, so it needs no token. Clearing the flag makes the next Pay
    // ask for a login.
    cb.logout = [] {
        engine::log::Error("登出账号成功！");
        engine::log::Error("Account logout succeeded");
        Channel().SetLogin(false);
    };
    cb.redeemResult = [this, alive](int count, const std::string& propType, const std::string& message) {
        if (!alive.expired()) OnGiftCallBack(count, propType, message);
    };
    cb.payResult = [this, alive](int code, const std::string& productId, const std::string& orderId) {
        if (!alive.expired()) OnPayCallback(code, productId, orderId);
    };
}

// Both actions are taken out and the members emptied before either one runs. An action that calls
// Login again therefore stores a fresh pair that is not wiped here, and a second answer to the
// same request finds nothing to invoke.
void ZuvSdkInstance::OnLoginResult(bool result) {
    auto success = std::move(_loginSuccess);
    auto fail = std::move(_loginFail);
    _loginSuccess.reset();
    _loginFail.reset();
    if (result) {
        if (success) success->Invoke(true);
    } else {
        if (fail) fail->Invoke(true);
    }
}

void ZuvSdkInstance::Login(SdkAction success, SdkAction fail) {
    // A new request replaces the pair of one that is still waiting, whose actions are then never
    // invoked. The pair is stored before the bridge is called, so even an immediate answer finds
    // it.
    _loginSuccess.emplace(std::move(success));
    _loginFail.emplace(std::move(fail));
    Bridge().Login();
}

void ZuvSdkInstance::Pay(int price, const std::string& productId, const std::string& productName,
                         const std::string& productDesc) {
    auto& client = Channel();
    // Without a login the call only opens the login and the payment details are not kept; the
    // purchase has to be requested again afterwards.
    if (client.IsLogin())
        client.Pay(price, productId, productName, productDesc);
    else
        client.Login();
}

void ZuvSdkInstance::Gift(const std::string& giftCode) { Bridge().GetGift(giftCode); }

void ZuvSdkInstance::ShowVideo() {
    std::weak_ptr<int> alive = _alive;
    // Set before the video is requested, so that the result has somewhere to go however soon it
    // comes.
    Channel().Callbacks.rewardVideo = [this, alive](const std::string& result) {
        if (!alive.expired()) OnVideoCallBak(result);
    };
    Bridge().ShowReward();
}

// The scene name is not passed on to the channel; the same goes for ShowInters below.
void ZuvSdkInstance::ShowVideo(std::string_view) { ShowVideo(); }

void ZuvSdkInstance::OnVideoCallBak(const std::string& result) {
    if (_videoCallBackHandle) _videoCallBackHandle(result == "1");
}

bool ZuvSdkInstance::GetVideoFlag() { return Bridge().IsVideoFlag(); }
bool ZuvSdkInstance::GetIntersFlag() { return Bridge().IsInterFlag(); }
void ZuvSdkInstance::ShowInters() { Bridge().ShowInters(); }
void ZuvSdkInstance::ShowInters(std::string_view) { Bridge().ShowInters(); }
// The bridge takes the banner type as the decimal text of its enumeration number.
void ZuvSdkInstance::ShowBanner(BannerType type) { Bridge().ShowBanner(std::to_string(static_cast<int>(type))); }
void ZuvSdkInstance::HideBanner() { Bridge().HidenBanner(); }
bool ZuvSdkInstance::GetBigNativeFlag() { return Channel().BigNativeFlag(); }
void ZuvSdkInstance::ShowBigNative() { Bridge().ShowBigNative(); }
void ZuvSdkInstance::HideBigNative() { Channel().HideBigNative(); }
void ZuvSdkInstance::ShowFloatIcon(float posX, float posY) { Channel().ShowFloatIcon(posX, posY); }
void ZuvSdkInstance::HideFloatIcon() { Channel().HideFloatIcon(); }
void ZuvSdkInstance::Exit() { Bridge().Exit(); }
bool ZuvSdkInstance::IsSupportExit() { return Channel().IsSupportExit(); }

// The channel's number is cast without a range check, so a value outside ChannelName compares
// unequal to every named member.
ChannelName ZuvSdkInstance::GetChannelName() { return static_cast<ChannelName>(Bridge().requestChannelValue()); }

// Every channel except the two named here counts as having it, including an unknown number.
bool ZuvSdkInstance::HasGameCounsel() {
    ChannelName name = GetChannelName();
    return name != ChannelName::HuaWei_Sea && name != ChannelName::Honor_Sea;
}

void ZuvSdkInstance::ShuShuDotEvent(std::string_view eventName, std::string_view field, std::string_view value) {
    if (_reportDataCreator) Call("ReportEvent", _reportDataCreator->CreateReportJson(eventName, field, value));
}
void ZuvSdkInstance::ShuShuDotEvent(std::string_view eventName, std::string_view field, float value) {
    if (_reportDataCreator) Call("ReportEvent", _reportDataCreator->CreateReportJson(eventName, field, value));
}
void ZuvSdkInstance::ShuShuDotEvent(std::string_view eventName, std::string_view field, int value) {
    if (_reportDataCreator) Call("ReportEvent", _reportDataCreator->CreateReportJson(eventName, field, value));
}
void ZuvSdkInstance::ShuShuDotEvent(std::string_view eventName, const SdkValues& values) {
    if (_reportDataCreator) Call("ReportEvent", _reportDataCreator->CreateReportJson(eventName, values));
}

void ZuvSdkInstance::SetUserProperty(const SdkValues& data) {
    auto json = ReportDataCreator::CreateUserPropertyJson(data);
    // No JSON could be made from the list, so nothing is sent.
    if (!json) return;
    Bridge().setUserProperty(*json);
}

// For code 0 the order is fixed: the handler takes the order, the channel gets the confirmation,
// and only then is the handler told of it. If the handler answers false or throws, the method
// returns before the confirmation.
void ZuvSdkInstance::OnPayCallback(int code, const std::string& productId, const std::string& orderId) {
    if (!_payHandler) return;
    if (code == 0) {
        bool deliver = false;
        try {
            deliver = _payHandler->OnPayResult(true, productId, orderId);
        } catch (const std::exception& e) {
            // The order stays unconfirmed: the channel reports it again later.
            engine::log::Errorf("ZuvSdkInstance.OnPayCallback: the pay result of {} failed: {}", productId, e.what());
            return;
        }
        if (!deliver) return;
        Bridge().SetPropDeliveredComplete(orderId);
        _payHandler->OnDeliveryConfirmed(orderId);
    } else if (code == 1) {
        // The exception is caught here so that it does not travel into the channel client that
        // made the call.
        try {
            _payHandler->OnPayResult(false, productId, "");
        } catch (const std::exception& e) {
            engine::log::Errorf("ZuvSdkInstance.OnPayCallback: the failed pay result of {} raised: {}", productId, e.what());
        }
    }
}

void ZuvSdkInstance::OnGiftCallBack(int count, const std::string& propType, const std::string& message) {
    if (!_giftHandler) return;
    try {
        // Only the exact text "success" counts; any other message reaches the handler as a
        // failure, still with its count and prop type.
        _giftHandler->OnGiftResult(message == "success", count, propType);
    } catch (const std::exception& e) {
        engine::log::Errorf("ZuvSdkInstance.OnGiftCallBack: the gift result failed: {}", e.what());
    }
}

}  // namespace Qelto
