/*
 * Answers channel requests without a phone: a request method notes the call, takes its outcome
 * from the script at that moment and hands a closure to Deliver, which looks up the callback and
 * runs it in a later frame. Pay and ShowReward can instead park their request in _waitingPayment
 * or _advert. OnFrame then watches keys and the clock, and resolving the parked request leads back
 * to the same Deliver path. UpdateOverlay has to run after each change of those two fields, since
 * they alone decide whether the overlay is drawn. Script counters and queues are used up by
 * requests, so their order matters. ChannelClient at the end owns the process-wide instance.
 */
#include "platform/sdk/DesktopChannelClient.h"

#include "engine/base/JsonDocument.h"
#include "engine/base/Log.h"
#include "engine/base/Numbers.h"
#include "engine/base/Paths.h"
#include "engine/base/Time.h"
#include "engine/http/LaterFrame.h"
#include "engine/kernel/Loop.h"
#include "engine/services/Settings.h"
#include "engine/window/Display.h"
#include "engine/window/Input.h"
#include "platform/sdk/AnalyticsSink.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <SDL2/SDL_keycode.h>

#include <algorithm>
#include <random>

namespace Qelto {

namespace {

using Json = nlohmann::json;

// Copies one field of a JSON object into out. A missing key is silent and keeps the value out
// already has, which lets a script name just the fields it wants to change.
template <typename T>
void Take(const Json& j, const char* key, T& out, std::string_view source) {
    auto it = j.find(key);
    if (it == j.end()) return;
    // bool counts as an integral type in C++, so it is excluded here and goes to the get<T>()
    // branch below, where a JSON number is not accepted as a flag.
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        if (auto v = engine::numbers::IntegerOfJson<T>(*it)) out = *v;
        else engine::log::Warningf("DesktopChannelScript.Apply: {}: field {} ignored (not a whole number in range)", source, key);
        return;
    } else if constexpr (std::is_same_v<T, std::vector<int>>) {
        // The list is built aside and moved into out after its last element has passed. With [0,
        // 1, "x"] the loop stops at "x" and out keeps its old contents, not a half-read list.
        T list;
        bool ok = it->is_array();
        if (ok)
            for (const auto& e : *it) {
                auto v = engine::numbers::IntegerOfJson<int>(e);
                if (!(ok = v.has_value())) break;
                list.push_back(*v);
            }
        if (ok) out = std::move(list);
        else engine::log::Warningf("DesktopChannelScript.Apply: {}: field {} ignored (not a list of whole numbers in range)", source, key);
        return;
    }
    // get<T>() throws on a wrong type before the assignment happens, so out is still unchanged
    // when the warning is logged.
    try {
        out = it->template get<T>();
    } catch (const std::exception& e) {
        engine::log::Warningf("DesktopChannelScript.Apply: {}: field {} ignored ({})", source, key, e.what());
    }
}

// A relative name is tried in the data directory first and then in the content directory, so a
// file in the data directory takes the place of a content file with the same name.
std::optional<std::string> ReadScriptFile(const std::string& name) {
    std::filesystem::path p(name);
    if (p.is_absolute()) return engine::paths::ReadFile(p);
    if (auto t = engine::paths::ReadFile(engine::paths::DataDir() / p)) return t;
    return engine::paths::ReadFile(engine::paths::ContentDir() / p);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Script

bool DesktopChannelScript::Apply(std::string_view jsonText, std::string_view source) {
    Json j = engine::json::ParseDocument<Json>(jsonText);
    // Checked before the first Take, so a refused text leaves the whole script as it was.
    if (!j.is_object()) {
        engine::log::Errorf("DesktopChannelScript.Apply: {} is not a JSON object; the script is not used", source);
        return false;
    }
    Take(j, "answerDelayFrames", answerDelayFrames, source);
    // A script value of 0 or less becomes 1; an answer must not land in the frame of its own
    // request.
    answerDelayFrames = std::max(1, answerDelayFrames);
    Take(j, "loginFailures", loginFailures, source);
    Take(j, "videoReady", videoReady, source);
    Take(j, "interReady", interReady, source);
    Take(j, "bigNativeReady", bigNativeReady, source);
    Take(j, "hiddenVideoReady", hiddenVideoReady, source);
    Take(j, "exitSupported", exitSupported, source);
    Take(j, "channelValue", channelValue, source);
    Take(j, "advertsCompleteAtOnce", advertsCompleteAtOnce, source);
    Take(j, "advertSeconds", advertSeconds, source);
    std::vector<std::string> results;
    if (j.contains("videoResults")) {
        Take(j, "videoResults", results, source);
        videoResults.assign(results.begin(), results.end());
    }
    Take(j, "payFailures", payFailures, source);
    if (j.contains("payCodes")) {
        // Read through a vector because Take has its whole-number list branch for
        // std::vector<int>; the field itself is a deque so that Pay can take codes from the front.
        std::vector<int> codes;
        Take(j, "payCodes", codes, source);
        payCodes.assign(codes.begin(), codes.end());
    }
    Take(j, "payConfirmOnScreen", payConfirmOnScreen, source);
    Take(j, "duplicatePayDeliveries", duplicatePayDeliveries, source);
    Take(j, "blockedWords", blockedWords, source);
    // Codes are merged into the map: those the script doesn't name stay. A named code is replaced
    // as a whole, starting from a fresh outcome, so {"A": {"count": 5}} gives A the values (5, "",
    // "success") whatever it held before.
    if (auto it = j.find("giftCodes"); it != j.end()) {
        if (!it->is_object()) {
            engine::log::Warningf("DesktopChannelScript.Apply: {}: field giftCodes ignored (not an object)", source);
        } else {
            for (auto& [code, entry] : it->items()) {
                if (!entry.is_object()) continue;
                DesktopGiftOutcome outcome;
                Take(entry, "count", outcome.count, source);
                Take(entry, "propType", outcome.propType, source);
                Take(entry, "message", outcome.message, source);
                giftCodes[code] = outcome;
            }
        }
    }
    return true;
}

// The settings are copied first and the script file is applied over them, so a field present in
// both takes the file's value. A file that is missing or isn't a JSON object leaves the settings'
// values in force.
DesktopChannelScript DesktopChannelScript::FromSettings() {
    auto& settings = engine::Settings::Instance();
    DesktopChannelScript s;
    s.channelValue = settings.ChannelValue();
    s.advertsCompleteAtOnce = settings.AdvertsCompleteAtOnce();
    s.payConfirmOnScreen = settings.PayConfirmOnScreen();
    const std::string file = settings.SdkScript();
    if (!file.empty()) {
        if (auto text = ReadScriptFile(file))
            s.Apply(*text, file);
        else
            engine::log::Warningf("DesktopChannelScript.FromSettings: script {} not found; using the defaults", file);
    }
    return s;
}

// ---------------------------------------------------------------------------------------------
// Client

DesktopChannelClient::DesktopChannelClient(DesktopChannelScript script) : _script(std::move(script)) {
    // Repeated here because a script built in code reaches the constructor without passing through
    // Apply.
    _script.answerDelayFrames = std::max(1, _script.answerDelayFrames);
    _frameHook = engine::Loop::AddStageHook(engine::LoopStage::Input, [this] { OnFrame(); });
}

DesktopChannelClient::~DesktopChannelClient() {
    // The hook and the draw callback both capture this, so they have to be gone before the members
    // are.
    if (_frameHook) engine::Loop::RemoveStageHook(_frameHook);
    // _drawDisplay is only compared, never dereferenced: the display it points to may have been
    // replaced, and the id means something only to the display that issued it.
    if (_drawId && engine::Display::Current() == _drawDisplay) engine::Display::Current()->RemoveDrawCallback(_drawId);
}

// Queues an answer. The action captures the client by a plain this, so it runs only while _alive
// still exists; the weak pointer expires with the client and a late answer is then dropped.
void DesktopChannelClient::Deliver(std::function<void()> action) {
    std::weak_ptr<int> alive = _alive;
    // The frame passed on is the last one to wait for, hence the -1: a request in frame 100 passes
    // 100 with a delay of 1, and 102 with a delay of 3.
    engine::PostAfterFrame(engine::Time::frameCount + _script.answerDelayFrames - 1, [alive, action = std::move(action)] {
        if (alive.expired()) return;
        action();
    });
}

void DesktopChannelClient::Note(std::string_view request) { _requests.emplace_back(request); }

// Runs the handlers at once, inside the request, unlike the answers that go through Deliver. They
// are copied first because a handler may register or unregister and so change _events during the
// loop. A handler removed by an earlier one in the same round therefore still runs, and one added
// waits for the next event.
void DesktopChannelClient::Raise(ChannelClientEvent event) {
    std::vector<EventHandler> handlers;
    for (auto& e : _events)
        if (e.event == event) handlers.push_back(e.handler);
    for (auto& h : handlers)
        if (h) h();
}

void DesktopChannelClient::CreateReceiver() {
    Note("CreateReceiver");
    // Repeated calls are noted, but initSuccess is reported for the first one only.
    if (_receiverCreated) return;
    _receiverCreated = true;
    Deliver([this] {
        // The callback is copied before the call, here and in the other answers, so it can assign
        // a new function to its own slot while it is running.
        if (auto cb = Callbacks.initSuccess) cb();
    });
}

void DesktopChannelClient::Login() {
    Note("Login");
    ++_loginRequests;
    // Success or failure is settled at the request, not at delivery. With loginFailures at 2, the
    // first two requests fail and the third succeeds, even if all three are made before an answer
    // lands. The logged-in flag isn't touched here; it changes through SetLogin.
    const bool fail = _script.loginFailures > 0;
    if (fail) --_script.loginFailures;
    Deliver([this, fail] {
        auto cb = fail ? Callbacks.loginFail : Callbacks.loginSuccess;
        if (cb) cb();
    });
}

void DesktopChannelClient::Logout() {
    Note("Logout");
    Deliver([this] {
        if (auto cb = Callbacks.logout) cb();
    });
}

void DesktopChannelClient::SwitchAccount() {
    Note("SwitchAccount");
    Deliver([this] {
        if (auto cb = Callbacks.switchAccount) cb();
    });
}

void DesktopChannelClient::ShowBanner(const std::string& type) {
    Note("ShowBanner " + type);
    Raise(ChannelClientEvent::ShowBanner);
}

void DesktopChannelClient::HideBanner() {
    Note("HideBanner");
    Raise(ChannelClientEvent::HideBanner);
}

void DesktopChannelClient::ShowSplash() { Note("ShowSplash"); }

void DesktopChannelClient::ShowInters() {
    Note("ShowInters");
    ++_intersShown;
    Raise(ChannelClientEvent::ShowInters);
}

// The request is counted and the client event raised even if a placeholder advert is already
// running. In that case two requests share one rewardVideo answer.
void DesktopChannelClient::ShowReward() {
    Note("ShowReward");
    ++_videoRequests;
    Raise(ChannelClientEvent::ShowVideo);
    if (_script.advertsCompleteAtOnce) {
        DeliverVideoResult();
        return;
    }
    if (_advert) return;  // one advert at a time; the running one answers
    // The end is a point in real time that OnFrame compares with the clock. A negative
    // advertSeconds counts as 0, so the advert ends at the next check.
    _advert = Advert{engine::Time::realtimeSinceStartup + std::max(0.0, _script.advertSeconds)};
    UpdateOverlay();
}

// Answers directly whatever advertsCompleteAtOnce says, and raises no client event. It draws from
// the same videoResults queue as ShowReward.
void DesktopChannelClient::ShowHiddenVideo() {
    Note("ShowHiddenVideo");
    ++_videoRequests;
    DeliverVideoResult();
}

// Takes the next scripted text when the video finishes, not when it was requested. With
// videoResults ["0"], the first finished video answers "0" and later ones "1".
void DesktopChannelClient::DeliverVideoResult() {
    std::string result = "1";
    if (!_script.videoResults.empty()) {
        result = _script.videoResults.front();
        _script.videoResults.pop_front();
    }
    Deliver([this, result] {
        if (auto cb = Callbacks.rewardVideo) cb(result);
    });
}

void DesktopChannelClient::FinishAdvert(bool watched) {
    if (!_advert) return;
    // Cleared before UpdateOverlay, which reads _advert to decide whether the overlay goes away.
    _advert.reset();
    UpdateOverlay();
    if (watched) {
        DeliverVideoResult();
    } else {
        // A skipped advert answers "0" without using up an entry of videoResults; that stays for
        // the next video that finishes.
        Deliver([this] {
            if (auto cb = Callbacks.rewardVideo) cb("0");
        });
    }
}

void DesktopChannelClient::ShowBigNative() {
    Note("ShowBigNative");
    Raise(ChannelClientEvent::ShowBigNative);
}

void DesktopChannelClient::HideBigNative() { Note("HideBigNative"); }

void DesktopChannelClient::ShowFloatIcon(float x, float y) { Note(fmt::format("ShowFloatIcon {} {}", x, y)); }

void DesktopChannelClient::HideFloatIcon() { Note("HideFloatIcon"); }

void DesktopChannelClient::Exit() {
    Note("Exit");
    engine::log::Info("DesktopChannelClient: exit dialog requested");
}

// Gives "DSK" followed by 32 hex digits. The generator and counter are static, seeded once and
// shared by all clients of the process, so a client made after a Reset continues the sequence.
std::string DesktopChannelClient::NewOrderId() {
    // 128 random bits; nothing of the player or the device goes into an order id.
    static std::mt19937_64 generator = [] {
        std::random_device rd;
        std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
        return std::mt19937_64(seq);
    }();
    static uint64_t counter = 0;
    return fmt::format("DSK{:016x}{:016x}", generator(), generator() ^ ++counter);
}

void DesktopChannelClient::Pay(int price, const std::string& productId, const std::string& productName,
                               const std::string& productDesc) {
    Note("Pay " + productId);
    PayRequest request{price, productId, productName, productDesc};
    _payRequests.push_back(request);
    engine::log::Infof("DesktopChannelClient: payment of {} requested for {}", price, productId);

    int code = 0;
    // payFailures goes before payCodes and leaves that queue alone. With payFailures 1 and
    // payCodes [0, 1], four payments get codes 1, 0, 1 and 0.
    if (_script.payFailures > 0) {
        --_script.payFailures;
        code = 1;
    } else if (!_script.payCodes.empty()) {
        code = _script.payCodes.front();
        _script.payCodes.pop_front();
    }
    // Only a payment that would succeed is put on screen; one with another code is answered
    // directly. The code has been taken from the script by now, so a request declined because
    // another waits has used its entry as well.
    if (code == 0 && _script.payConfirmOnScreen) {
        if (_waitingPayment) {
            // One payment on screen at a time: a second request while one waits is declined.
            DeliverPayResult(1, productId, "");
            return;
        }
        // The order id is made when the wait starts, so WaitingPayment() already shows the id that
        // approval will report. A declined payment is reported with an empty id.
        _waitingPayment = PendingPayment{request, NewOrderId()};
        UpdateOverlay();
        return;
    }
    if (code == 0) {
        CompletePayment(request, NewOrderId());
        return;
    }
    DeliverPayResult(code, productId, "");
}

void DesktopChannelClient::CompletePayment(const PayRequest& request, const std::string& orderId) {
    _paidOrders.push_back(orderId);
    // The loop runs once for the payment itself and once more per duplicate: 0 gives one report, 2
    // gives three, all with the same order id. A negative setting counts as 0. The order is in
    // _paidOrders before the first report lands.
    for (int i = 0; i <= std::max(0, _script.duplicatePayDeliveries); ++i) DeliverPayResult(0, request.productId, orderId);
}

bool DesktopChannelClient::ResolveWaitingPayment(bool approve) {
    if (!_waitingPayment) return false;
    // Moved out before the reset, because CompletePayment and the log lines still need the request
    // once the optional is empty.
    PendingPayment p = std::move(*_waitingPayment);
    _waitingPayment.reset();
    UpdateOverlay();
    if (approve) {
        engine::log::Infof("DesktopChannelClient: payment for {} approved", p.request.productId);
        CompletePayment(p.request, p.orderId);
    } else {
        engine::log::Infof("DesktopChannelClient: payment for {} declined", p.request.productId);
        DeliverPayResult(1, p.request.productId, "");
    }
    return true;
}

void DesktopChannelClient::DeliverPayResult(int code, const std::string& productId, const std::string& orderId) {
    // The strings are captured by value, since the caller's references may be gone by the frame in
    // which this runs.
    Deliver([this, code, productId, orderId] {
        if (auto cb = Callbacks.payResult) cb(code, productId, orderId);
    });
}

void DesktopChannelClient::SetPropDeliveredComplete(const std::string& orderId) {
    Note("SetPropDeliveredComplete");
    _confirmed.push_back(orderId);
}

void DesktopChannelClient::GetGift(const std::string& code) {
    Note("GetGift");
    _giftRequests.push_back(code);
    DesktopGiftOutcome outcome{0, "", "fail"};
    // A code isn't used up by a redemption: asking again gives the same outcome until the script
    // changes. The outcome is copied now, so a script change before delivery has no effect on this
    // answer.
    if (auto it = _script.giftCodes.find(code); it != _script.giftCodes.end()) outcome = it->second;
    Deliver([this, outcome] {
        if (auto cb = Callbacks.redeemResult) cb(outcome.count, outcome.propType, outcome.message);
    });
}

void DesktopChannelClient::QueryGameDate(const std::string& version) {
    Note("QueryGameDate " + version);
    Deliver([this, version] {
        // The answer is just a text made from the version; nothing is fetched here.
        if (auto cb = Callbacks.resourceResult) cb("http://127.0.0.1/game-data/" + version);
    });
}

// Storing answers through the same gameArchive callback as loading, with the text just stored, so
// a listener can't tell the two apart by the answer.
void DesktopChannelClient::SetGameArchive(const std::string& version, const std::string& archive) {
    Note("SetGameArchive " + version);
    _archives[version] = archive;
    Json answer = {{"gameArchive", archive}};
    Deliver([this, text = answer.dump()] {
        if (auto cb = Callbacks.gameArchive) cb(text);
    });
}

void DesktopChannelClient::GetGameArchive(const std::string& version) {
    Note("GetGameArchive " + version);
    auto it = _archives.find(version);
    // A version that was never stored gives an empty text, the same answer as one that was
    // cleared. The text is fixed at the request, so a later SetGameArchive doesn't alter an answer
    // on its way.
    Json answer = {{"gameArchive", it == _archives.end() ? std::string() : it->second}};
    Deliver([this, text = answer.dump()] {
        if (auto cb = Callbacks.gameArchive) cb(text);
    });
}

void DesktopChannelClient::ClearGameArchive(const std::string& version) {
    Note("ClearGameArchive " + version);
    _archives.erase(version);
    Json answer = {{"gameArchive", ""}};
    Deliver([this, text = answer.dump()] {
        if (auto cb = Callbacks.gameArchive) cb(text);
    });
}

void DesktopChannelClient::UmCustomEvent(const std::string& eventId) {
    Note("UmCustomEvent");
    AnalyticsSink::Instance().Custom(Json{{"customEvent", eventId}}.dump());
}

void DesktopChannelClient::UmCustomEvents(const std::string& key, const std::string& value) {
    Note("UmCustomEvents");
    // The key travels as the event name: ("level", "3") becomes
    // {"customEvent":"level","value":"3"}.
    AnalyticsSink::Instance().Custom(Json{{"customEvent", key}, {"value", value}}.dump());
}

void DesktopChannelClient::GetBlockedWords(const std::string& text) {
    Note("GetBlockedWords");
    bool contains = false;
    for (auto& w : _script.blockedWords)
        if (!w.empty() && text.find(w) != std::string::npos) contains = true;
    Deliver([this, contains] {
        // The first argument says that the request itself worked, which is always so here.
        if (auto cb = Callbacks.blockedWords) cb(true, contains);
    });
}

void DesktopChannelClient::SelectMutualPush(PushStyle style, int index) {
    Note(fmt::format("SelectMutualPush {} {}", static_cast<int>(style), index));
}

void DesktopChannelClient::SetReportEvent(const std::string& data) {
    Note("SetReportEvent");
    AnalyticsSink::Instance().Custom(data);
}

void DesktopChannelClient::SetUserProperty(const std::string& json) { AnalyticsSink::Instance().UserProperty(json); }

int DesktopChannelClient::RegisterEvent(ChannelClientEvent event, EventHandler handler) {
    // Tokens count up from 1 and aren't reused, so a stale token can't remove a handler registered
    // later.
    int token = _nextEventToken++;
    _events.push_back({token, event, std::move(handler)});
    return token;
}

void DesktopChannelClient::UnregisterEvent(int token) {
    // An unknown token removes nothing.
    std::erase_if(_events, [token](const EventEntry& e) { return e.token == token; });
}

// ---------------------------------------------------------------------------------------------
// On screen

void DesktopChannelClient::OnFrame() {
    if (_waitingPayment) {
        if (engine::Input::GetKeyDown(SDLK_RETURN) || engine::Input::GetKeyDown(SDLK_KP_ENTER))
            ResolveWaitingPayment(true);
        else if (engine::Input::BackKeyPressed())
            ResolveWaitingPayment(false);
    }
    if (_advert) {
        // The key is tested before the clock, so Escape in the very frame the advert would end
        // still counts as skipped.
        if (engine::Input::BackKeyPressed())
            FinishAdvert(false);
        else if (engine::Time::realtimeSinceStartup >= _advert->endsAt)
            FinishAdvert(true);
    }
}

std::string DesktopChannelClient::OverlayText() const {
    // The payment comes first: with both active, its prompt is shown and the advert's countdown is
    // hidden until the payment is resolved.
    if (_waitingPayment) {
        const auto& r = _waitingPayment->request;
        return fmt::format("支付确认：{}（{}）  价格 {}\n[Enter] 支付    [Esc] 取消", r.productName, r.productDesc, r.price);
    }
    if (_advert) {
        double left = std::max(0.0, _advert->endsAt - engine::Time::realtimeSinceStartup);
        // Adding 0.999 before the cut rounds up to whole seconds: 4.2 left shows 5, and exactly
        // 5.0 shows 5, not 6.
        return fmt::format("广告播放中… {} 秒\n[Esc] 跳过", static_cast<int>(left + 0.999));
    }
    return {};
}

// Brings the draw callback in line with the state and may be called at any time: nothing happens
// if they already agree. One callback serves both payment and advert, as it asks OverlayText for
// the text at each draw. With no display none is added, and a later call tries again.
void DesktopChannelClient::UpdateOverlay() {
    const bool show = _waitingPayment.has_value() || _advert.has_value();
    engine::Display* display = engine::Display::Current();
    if (show && !_drawId && display) {
        _drawDisplay = display;
        _drawId = display->AddDrawCallback(1000001, [this](engine::Renderer& r) {
            const std::string text = OverlayText();
            if (text.empty()) return;
            SDL_Point size = r.OutputSize();
            const float w = static_cast<float>(size.x), h = static_cast<float>(size.y);
            r.FillRect({0, 0, w, h}, engine::Color{0, 0, 0, 170});
            engine::TextStyle style;
            // The text size follows the output height: 1080 gives 45, and below 432 the minimum of
            // 18 applies.
            style.size = std::max(18.f, h / 24.f);
            style.align = engine::TextAlign::Center;
            style.valign = engine::TextVAlign::Middle;
            r.DrawText(text, w / 2, h / 2, style);
        });
    } else if (!show && _drawId) {
        if (engine::Display::Current() == _drawDisplay) engine::Display::Current()->RemoveDrawCallback(_drawId);
        // Cleared even if the display has changed and nothing was removed; a leftover id would
        // keep the overlay from being added to the new display.
        _drawId = 0;
        _drawDisplay = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// The process's client

namespace {
// A function-local static is created on first use, so the slot is ready even for code that runs
// during static initialisation.
std::shared_ptr<IChannelClient>& Slot() {
    static std::shared_ptr<IChannelClient> client;
    return client;
}
}  // namespace

IChannelClient& ChannelClient::Instance() {
    auto& slot = Slot();
    // The settings and the script file are read at this first call; settings changed afterwards
    // don't reach a client that already exists. The returned reference lasts only as long as the
    // client, so it shouldn't be kept across Install or Reset.
    if (!slot) slot = std::make_shared<DesktopChannelClient>(DesktopChannelScript::FromSettings());
    return *slot;
}

// Installing a null pointer empties the slot, so the next Instance() makes a desktop client.
// Callbacks belong to the client object and aren't carried over to the new one.
void ChannelClient::Install(std::shared_ptr<IChannelClient> client) { Slot() = std::move(client); }

// If the slot held the last reference, the client is destroyed here and the desktop client's
// undelivered answers are dropped with it.
void ChannelClient::Reset() { Slot().reset(); }

}  // namespace Qelto
