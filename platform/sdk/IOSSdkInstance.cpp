/*
 * Turns the named messages of a native phone layer into typed calls on a back-end object. Receive
 * picks a handler by name; the two JSON handlers check all their members before they run a
 * callback, so a rejected message has no effect beyond its log line. The callbacks are lambdas
 * that the IOSSdkInstance constructor installs, leading into that instance and on to the pay and
 * gift handlers. A payment makes a round trip: when the pay handler answers true, the order
 * returns to the same instance through ICommitOrder. Until Initialize has run, the callbacks are
 * empty and accepted messages reach nobody.
 */
#include "platform/sdk/IOSSdkInstance.h"

#include "engine/audio/AudioSource.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "platform/sdk/QeltoSdk.h"
#include "platform/sdk/QeltoSdkResults.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <optional>

namespace Qelto {

namespace {

using Json = nlohmann::json;

// A text of the native side as it may stand in a log line: at most 64 bytes, control characters
// shown as '?'.
std::string Printable(std::string_view text) {
    std::string out(text.substr(0, 64));
    // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 text, would
    // compare as negative and turn into '?'.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

// Cleans the method name only. The reason is logged as given, so a caller that puts native text
// into it must pass that text through Printable first, as OnPayResult does with the product id.
void Drop(std::string_view method, std::string_view why) {
    engine::log::Warningf("IOSSdkCallBack: dropped the message {}: {}", Printable(method), why);
}

// The message's JSON object, or nullopt (with the reason) when it is none.
std::optional<Json> ParseObject(std::string_view message, std::string* why) {
    // The last argument turns exceptions off: malformed text gives a discarded value, which the
    // next test catches, instead of a throw into the native caller.
    Json j = Json::parse(message, nullptr, false);
    if (j.is_discarded()) {
        *why = "not JSON";
        return std::nullopt;
    }
    if (!j.is_object()) {
        *why = "not a JSON object";
        return std::nullopt;
    }
    return j;
}

// A member that must be a text when present; false (with the reason) for another type.
bool TextMember(const Json& j, const char* name, std::optional<std::string>& out, std::string* why) {
    auto it = j.find(name);
    // An absent member counts as success and leaves out empty, so callers can tell "missing" from
    // an empty text. A JSON null is present but no string, so it is refused below.
    if (it == j.end()) return true;
    if (!it->is_string()) {
        *why = std::string("\"") + name + "\" is not a text";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// IOSSdkCallBack

void IOSSdkCallBack::Initialize(SdkAction videoSuccess, SdkAction intersSuccess, PayAction pay, GiftAction gift,
                                FlagAction login, FlagAction initSdk, ICommitOrder* commitOrder) {
    // Replaces the whole set of callbacks at once. The commitOrder pointer is borrowed, not owned.
    _videoSuccessCallBack = std::move(videoSuccess);
    _interSuccessCallBack = std::move(intersSuccess);
    _payCallBack = std::move(pay);
    _giftCallBack = std::move(gift);
    _loginCallBack = std::move(login);
    _initSdkCallBack = std::move(initSdk);
    _commitOrder = commitOrder;
}

bool IOSSdkCallBack::Receive(std::string_view method, std::string_view message) {
    // Both limits are inclusive: a name of 64 bytes and a message of 4096 bytes still pass.
    if (method.size() > 64 || message.size() > kMaxMessageBytes) {
        Drop(method, fmt::format("{} bytes, over the {} a message may have", message.size(), kMaxMessageBytes));
        return false;
    }
    // The comma runs the handler, which returns nothing, and then yields true. For these names
    // true means that the message was recognised, not that a callback was set or did anything.
    if (method == "VideoPlaybackComplete") return VideoPlaybackComplete(), true;
    if (method == "IntersPlaybackComplete") return IntersPlaybackComplete(), true;
    if (method == "StopGame") return StopGame(), true;
    if (method == "ResumeGame") return ResumeGame(), true;
    if (method == "OnPayResult") return OnPayResult(message);
    if (method == "OnGiftResult") return OnGiftResult(message);
    if (method == "OnLoginIn") return OnLoginIn(message), true;
    if (method == "SDKInitSuccess") return SDKInitSuccess(message), true;
    Drop(method, "no such message");
    return false;
}

void IOSSdkCallBack::VideoPlaybackComplete() {
    if (_videoSuccessCallBack) _videoSuccessCallBack();
}

void IOSSdkCallBack::IntersPlaybackComplete() {
    if (_interSuccessCallBack) _interSuccessCallBack();
}

void IOSSdkCallBack::StopGame() {
    engine::log::Info("##Qelto StopGame");
    // Must come before the time scale is saved. With a scale of 1.5 the first stop saves 1.5 and
    // sets 0; a second pass would save that 0, and ResumeGame would leave the game frozen.
    if (_isPauseByIOS) return;
    engine::audio::AudioListener::volume = 0;
    _isPauseByIOS = true;
    _cacheTimeScale = static_cast<float>(engine::Time::timeScale);
    engine::Time::timeScale = 0;
    engine::log::Info("##Qelto IOS端暂停游戏");
    // Raised last, so listeners already see the muted volume, the stopped time and the pause flag.
    QeltoSdk::InvokeIOSPauseEvent(true);
}

void IOSSdkCallBack::ResumeGame() {
    engine::log::Info("##Qelto ResumeGame");
    // Without a preceding stop the cache holds its initial 1 or an old value, and restoring it
    // would overwrite the scale the game is running at.
    if (!_isPauseByIOS) return;
    engine::audio::AudioListener::volume = 1;
    engine::Time::timeScale = _cacheTimeScale;
    _isPauseByIOS = false;
    engine::log::Info("##Qelto IOS端恢复游戏");
    QeltoSdk::InvokeIOSPauseEvent(false);
}

// True means that the message was valid and passed on, even when the payment failed or the game
// did not deliver. The size is tested here again because the method is public and can be called
// without Receive.
bool IOSSdkCallBack::OnPayResult(std::string_view json) {
    constexpr std::string_view name = "OnPayResult";
    if (json.size() > kMaxMessageBytes) {
        Drop(name, fmt::format("{} bytes, over the {} a message may have", json.size(), kMaxMessageBytes));
        return false;
    }
    std::string why;
    auto j = ParseObject(json, &why);
    std::optional<std::string> success, productId, orderId;
    // The order of the tests matters: an empty j ends the chain before it is dereferenced, and why
    // keeps the reason of the first test that failed.
    if (!j || !TextMember(*j, "success", success, &why) || !TextMember(*j, "productId", productId, &why) ||
        !TextMember(*j, "orderId", orderId, &why)) {
        Drop(name, why);
        return false;
    }
    if (!success || !productId) {
        Drop(name, "\"success\" or \"productId\" is missing");
        return false;
    }
    // Only the exact text "1" is a success. {"success":"0","productId":"p1"} is still a valid
    // message: the callback gets false, "p1" and an empty order id, and nothing is committed.
    const bool ok = *success == "1";
    if (ok && (!orderId || orderId->empty())) {
        Drop(name, "a successful payment without an order id");
        return false;
    }
    const bool known = isKnownProduct ? isKnownProduct(*productId) : !productId->empty();
    if (!known) {
        Drop(name, "the game sells no product \"" + Printable(*productId) + "\"");
        return false;
    }
    const std::string order = orderId.value_or("");
    // The callback's answer decides about the commit, so it must return true only once the goods
    // are handed over. Without a callback the order stays unconfirmed.
    const bool delivered = _payCallBack ? _payCallBack(ok, *productId, order) : false;
    // Only an order the game has delivered is confirmed to the channel.
    if (ok && delivered && _commitOrder) _commitOrder->CommitOrder(order);
    return true;
}

bool IOSSdkCallBack::OnGiftResult(std::string_view json) {
    constexpr std::string_view name = "OnGiftResult";
    if (json.size() > kMaxMessageBytes) {
        Drop(name, fmt::format("{} bytes, over the {} a message may have", json.size(), kMaxMessageBytes));
        return false;
    }
    std::string why;
    auto j = ParseObject(json, &why);
    std::optional<std::string> success, propName;
    if (!j || !TextMember(*j, "success", success, &why) || !TextMember(*j, "propName", propName, &why)) {
        Drop(name, why);
        return false;
    }
    if (!success) {
        Drop(name, "\"success\" is missing");
        return false;
    }
    // Stays 0 when the message has no "count".
    int count = 0;
    if (auto it = j->find("count"); it != j->end()) {
        if (!it->is_number_integer()) {
            Drop(name, "\"count\" is not a whole number");
            return false;
        }
        // An unsigned value above INT64_MAX would turn negative in a plain conversion. Capping
        // keeps it positive, so 9223372036854775808 becomes 9223372036854775807 and the range test
        // below drops it as larger than an int; 5 passes unchanged.
        const auto value = it->is_number_unsigned() ? static_cast<std::int64_t>(std::min<std::uint64_t>(it->get<std::uint64_t>(), INT64_MAX))
                                                    : it->get<std::int64_t>();
        if (value < 0 || value > std::numeric_limits<int>::max()) {
            Drop(name, fmt::format("\"count\" {} is out of range", value));
            return false;
        }
        count = static_cast<int>(value);
    }
    // Failed gifts are passed on too, with false, so the receiver must look at the flag before it
    // grants anything.
    if (_giftCallBack) _giftCallBack(*success == "1", count, propName.value_or("none"));
    return true;
}

// The text is compared as it stands and is not parsed as JSON, so "1 " or "true" counts as a
// failed login.
void IOSSdkCallBack::OnLoginIn(std::string_view text) {
    if (_loginCallBack) _loginCallBack(text == "1");
}

void IOSSdkCallBack::SDKInitSuccess(std::string_view text) {
    if (_initSdkCallBack) _initSdkCallBack(text == "1");
}

// ---------------------------------------------------------------------------------------------
// IOSSdkInstance

IOSSdkInstance::IOSSdkInstance(bool isEnable, IOnPayResult* payHandler, IOnGiftResult* giftHandler)
    : _payHandler(payHandler), _reportDataCreator(std::make_unique<ReportDataCreator>()) {
    // A disabled instance can still build analytics data and still tells the pay handler about a
    // CommitOrder call, as both members are set above. It has no receiver, so CallBack() returns
    // null.
    if (!isEnable) return;
    _callBackObject = engine::GameObject::Create(IOSSdkCallBack::kObjectName);
    engine::DontDestroyOnLoad(_callBackObject);
    _callBack = _callBackObject->AddComponent<IOSSdkCallBack>();
    // With a null handler _payCallBack stays empty; OnPayResult then answers false, and the
    // receiver commits no order.
    if (payHandler)
        _payCallBack = [payHandler](bool success, const std::string& productId, const std::string& orderId) {
            return payHandler->OnPayResult(success, productId, orderId);
        };
    if (giftHandler)
        _giftCallBack = [giftHandler](bool success, int count, const std::string& propName) {
            giftHandler->OnGiftResult(success, count, propName);
        };
    // The receiver's object outlives nothing of ours: every answer checks that this back-end still exists.
    std::weak_ptr<int> alive = _alive;
    _callBack->isKnownProduct = [](const std::string& productId) { return QeltoSdkPayResult::CanDeliver(productId); };
    // Each lambda tests the weak pointer before it touches this, which is a plain pointer. Once
    // the back-end is gone, a pay answer yields false, and that also keeps the receiver from using
    // its commitOrder pointer, which is this same object.
    _callBack->Initialize([this, alive] { if (!alive.expired()) OnVideoSuccess(); },
                          [this, alive] { if (!alive.expired()) OnIntersSuccess(); },
                          [this, alive](bool success, const std::string& productId, const std::string& orderId) {
                              return !alive.expired() && OnPayResult(success, productId, orderId);
                          },
                          [this, alive](bool success, int count, const std::string& propName) {
                              if (!alive.expired()) OnGiftResult(success, count, propName);
                          },
                          [this, alive](bool success) { if (!alive.expired()) OnLogin(success); },
                          [this, alive](bool success) { if (!alive.expired()) OnInitSdk(success); }, this);
}

IOSSdkInstance::~IOSSdkInstance() {
    // Expires the weak pointers before the receiver is destroyed, so a message that still reaches
    // it runs nothing here.
    _alive.reset();
    if (_callBackObject) engine::Destroy(_callBackObject);
}

IOSSdkCallBack* IOSSdkInstance::CallBack() const { return _callBack; }

void IOSSdkInstance::Initialize(std::function<void(bool)> videoCallBack) { _videoCallBack = std::move(videoCallBack); }

// In all four overloads the event name stays out of the JSON, and each call replaces the text of
// the one before.
void IOSSdkInstance::ShuShuDotEvent(std::string_view, std::string_view field, std::string_view value) {
    _lastDataJson = _reportDataCreator->CreateDataReportJson(field, value);
}
void IOSSdkInstance::ShuShuDotEvent(std::string_view, std::string_view field, float value) {
    _lastDataJson = _reportDataCreator->CreateDataReportJson(field, value);
}
void IOSSdkInstance::ShuShuDotEvent(std::string_view, std::string_view field, int value) {
    _lastDataJson = _reportDataCreator->CreateDataReportJson(field, value);
}
void IOSSdkInstance::ShuShuDotEvent(std::string_view, const SdkValues& values) {
    _lastDataJson = _reportDataCreator->CreateDataReportJson(values);
}

// Runs inside the receiver's OnPayResult, after the pay handler has returned true. The same
// handler is thus called a second time before the native message has been fully processed.
void IOSSdkInstance::CommitOrder(const std::string& orderId) {
    CallXCommitOrder(orderId);
    if (_payHandler) _payHandler->OnDeliveryConfirmed(orderId);
}

void IOSSdkInstance::OnVideoSuccess() {
    if (_videoCallBack) _videoCallBack(true);
}

bool IOSSdkInstance::OnPayResult(bool success, const std::string& productId, const std::string& orderId) {
    return _payCallBack ? _payCallBack(success, productId, orderId) : false;
}

void IOSSdkInstance::OnGiftResult(bool success, int count, const std::string& propName) {
    if (_giftCallBack) _giftCallBack(success, count, propName);
}

void IOSSdkInstance::OnLogin(bool success) {
    const SdkAction& action = success ? _onLoginSuccess : _onLoginFail;
    if (action) action();
}

void IOSSdkInstance::OnInitSdk(bool success) {
    const SdkAction& action = success ? _onInitSdkSuccess : _onInitSdkFail;
    if (action) action();
}

}  // namespace Qelto
