/*
 * Carries calls from the game's profile and flow code into the SDK layer, and download status back
 * to the flow. Analytics values are first turned into the SDK's narrower value type, then sent as
 * one flat list of alternating keys and values. The flow keeps its own set of analytics facts, so
 * the event rules at the start of play and of the guide level work on a copy that is refreshed
 * just before each rule runs. The downloader wrapper owns an engine object and relays its events
 * to at most one listener.
 */
#include "platform/sdk/SdkHooks.h"

#include "data/catalogue/CoreData.h"
#include "data/profile/UserProgress.h"
#include "engine/kernel/GameObject.h"
#include "platform/sdk/QeltoSdk.h"
#include "platform/sdk/QeltoSdkExtension.h"

#include <limits>

namespace Qelto {

namespace {

// SdkValue deletes its 64-bit and double constructors, so the narrowing is decided here. An
// integer that fits 32 bits stays a number and a larger one becomes decimal text: 2147483647 is
// sent as an integer, 2147483648 as the text "2147483648".
SdkValue ToSdkValue(const Zelv::Backend::AnalyticsValue& v) {
    if (auto* i = std::get_if<int64_t>(&v)) {
        if (*i >= std::numeric_limits<int32_t>::min() && *i <= std::numeric_limits<int32_t>::max())
            return SdkValue(static_cast<int>(*i));
        return SdkValue(std::to_string(*i));
    }
    // Single precision holds whole numbers exactly only up to 16777216, so 16777217.0 arrives as
    // 16777216.
    if (auto* d = std::get_if<double>(&v)) return SdkValue(static_cast<float>(*d));
    // std::get throws on a kind it was not asked for, so a new alternative in AnalyticsValue needs
    // its own branch above.
    return SdkValue(std::get<std::string>(v));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Profile analytics

ProfileAnalytics& ProfileAnalytics::Instance() {
    static ProfileAnalytics instance;
    return instance;
}

void ProfileAnalytics::DoEventMultiple(std::string_view eventName,
                                       const std::vector<std::pair<std::string, Zelv::Backend::AnalyticsValue>>& fields) {
    SdkValues values;
    // Each pair adds two items, key first: {level: 3, mode: "a"} becomes level, 3, mode, "a". The
    // order of the fields is kept.
    for (auto& [key, value] : fields) {
        values.emplace_back(key);
        values.push_back(ToSdkValue(value));
    }
    QeltoSdk::Instance()->DoEventMultiple(eventName, values);
}

void ProfileAnalytics::SetUserProperty(std::string_view property, const Zelv::Backend::AnalyticsValue& value) {
    QeltoSdk::Instance()->SetUserProperty({SdkValue(property), ToSdkValue(value)});
}

void ProfileAnalytics::TrySetUserProperty_max_level_id(std::string_view missionId) {
    QeltoSdkExtension::TrySetUserProperty_max_level_id(nullptr, missionId);
}

// ---------------------------------------------------------------------------------------------
// Flow SDK service

FlowSdk& FlowSdk::Instance() {
    static FlowSdk instance;
    return instance;
}

void FlowSdk::SyncFacts() {
    using F = Zelv::Flow::ShushuCache;
    ShushuCache::StartLoadingTime = F::StartLoadingTime;
    // The flow and the SDK layer declare separate enumerations, and the cast goes by number only.
    // A member added or renumbered on one side must be matched on the other; the same holds for
    // FailReason below.
    ShushuCache::EnterMissionScene = static_cast<Qelto::EnterMissionScene>(static_cast<int>(F::EnterMissionScene));
    ShushuCache::IsGuideLevel = F::IsGuideLevel;
    ShushuCache::HasFailReason = F::HasFailReason;
    ShushuCache::FailReason = static_cast<Qelto::RaceEndReason>(static_cast<int>(F::FailReason));
    ShushuCache::IsWin = F::IsWin;
    ShushuCache::MissionStartTime = F::MissionStartTime;
    ShushuCache::MissionPercent = F::MissionPercent;
    ShushuCache::HasLogin = F::HasLogin;
    // Sent once per process whichever side recorded it.
    ShushuCache::DoEventFirstTouch = ShushuCache::DoEventFirstTouch || F::DoEventFirstTouch;
}

void FlowSdk::InitSdk(std::function<void()> success, std::function<void()> fail) {
    QeltoSdk::Instance()->InitSdk(std::move(success), std::move(fail));
}

void FlowSdk::Login(std::function<void()> success, std::function<void()> fail) {
    QeltoSdk::Instance()->Login(std::move(success), std::move(fail));
}

void FlowSdk::WaitTo(float seconds, std::function<void()> callback) { QeltoSdk::Instance()->WaitTo(seconds, std::move(callback)); }

int FlowSdk::ShowToast(const std::string& text, bool blocksRaycasts, float duration) {
    return QeltoSdk::Instance()->ShowToast(text, blocksRaycasts, duration);
}

void FlowSdk::DotEvent(std::string_view eventName, std::string_view fieldName, float value) {
    QeltoSdk::Instance()->DotEvent(eventName, fieldName, value);
}

// The first-touch flag travels both ways. SyncFacts merges the two sides, the rule may set the
// SDK's copy, and the last line writes it back so that the flow sees the event as sent too.
void FlowSdk::TryDoEventFirstTouch() {
    SyncFacts();
    QeltoSdkExtension::TryDoEventFirstTouch(nullptr);
    Zelv::Flow::ShushuCache::DoEventFirstTouch = ShushuCache::DoEventFirstTouch;
}

void FlowSdk::TryDoEventGuidLevelStart() {
    SyncFacts();
    QeltoSdkExtension::TryDoEventGuidLevelStart(nullptr);
}

void FlowSdk::TryDoEventGuidEnd() {
    SyncFacts();
    QeltoSdkExtension::TryDoEventGuidEnd(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Flow downloader

FlowContentDownloader::FlowContentDownloader(const std::vector<std::string>& labels) {
    auto* d = Zelv::Platform::AADownloader::CreateInstance(labels, Zelv::Platform::MergeMode::Union);
    d->SubscribeListener(this);
    _downloader = engine::Ref<Zelv::Platform::AADownloader>(d);
}

FlowContentDownloader::~FlowContentDownloader() {
    // The downloader was given a raw pointer to this object, so its events are cleared before its
    // game object is destroyed. The reference is checked because the engine object may already be
    // gone.
    if (auto* d = _downloader.Get()) {
        d->ClearAllEvent();
        engine::Destroy(d->GetGameObject());
    }
}

void FlowContentDownloader::StartDownload() {
    if (auto* d = _downloader.Get()) d->StartDownload();
}

std::string FlowContentDownloader::DisplayDownloadSize() const {
    auto* d = _downloader.Get();
    // Without a live downloader the size counts as 0 and is still formatted as text.
    return Zelv::Platform::AADownloader::SizeText(d ? d->DownloadSize : 0);
}

void FlowContentDownloader::OnAADownloaderStart() {
    // The listener is not owned and may be null, in which case the event is dropped. It has to
    // outlive this object or be replaced through SubscribeListener.
    if (_listener) _listener->OnAADownloaderStart();
}
void FlowContentDownloader::OnAADownloadeSuccess() {
    if (_listener) _listener->OnAADownloadeSuccess();
}
void FlowContentDownloader::OnAADownloaderError(Zelv::Platform::AADownloaderErrorType errorType) {
    if (_listener) _listener->OnAADownloaderError(errorType);
}
void FlowContentDownloader::OnAADownloading(float process) {
    if (_listener) _listener->OnAADownloading(process);
}

// ---------------------------------------------------------------------------------------------

void InstallSdkHooks() {
    AppConfig::ApplySettings();
    // Both hooks look up the SDK instance when they are called, not when they are installed.
    Zelv::Data::DataHooks::SetCanGift([] { return QeltoSdk::Instance()->CanGift(); });
    Zelv::Data::UserProgress::Hooks().stopScreenRecord = [] { QeltoSdk::Instance()->StopRecord(); };
}

}  // namespace Qelto
