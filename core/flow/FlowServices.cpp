#include "core/flow/FlowServices.h"

#include "core/toolkit/TimerManager.h"
#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/content/Remote.h"
#include "engine/http/LaterFrame.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Template.h"

#include <fmt/format.h>

#include <algorithm>

namespace Zelv::Flow {

// These fields are static and outlive the registry's contents, so ResetServices has to clear them
// by hand. A field added to the cache needs a line here, or its value carries over into the next
// run.
void ShushuCache::Reset() {
    StartLoadingTime = 0;
    EnterMissionScene = Flow::EnterMissionScene::Main;
    IsGuideLevel = false;
    HasFailReason = false;
    FailReason = GameModes::RaceEndReason::Finish;
    IsWin = false;
    MissionStartTime = 0;
    MissionPercent = 0;
    HasLogin = false;
    DoEventFirstTouch = false;
}

// Steps are 1024 with one decimal from kb up: 1023 gives "1023 b", 1536 gives "1.5 kb". There is
// no unit above mb, so 5 GiB reads "5120.0 mb".
std::string FormatDownloadSize(uint64_t bytes) {
    if (bytes < 1024) return fmt::format("{} b", bytes);
    if (bytes < 1024ull * 1024ull) return fmt::format("{:.1f} kb", static_cast<double>(bytes) / 1024.0);
    return fmt::format("{:.1f} mb", static_cast<double>(bytes) / (1024.0 * 1024.0));
}

// ---- registry ----------------------------------------------------------------------------------

namespace {
// The table holds plain pointers into standIns, which owns the objects. Whenever standIns is
// replaced, Fill must run again.
struct Registry {
    std::unique_ptr<StandIns> standIns = std::make_unique<StandIns>();
    FlowServices services;
    std::unique_ptr<IPlayerProgress> progress;
    Registry() { Fill(); }
    void Fill() {
        services.loadingScreen = &standIns->loadingScreen;
        services.fader = &standIns->fader;
        services.windows = &standIns->windows;
        services.raceWorld = &standIns->raceWorld;
        services.garage = &standIns->garage;
        services.tutorial = &standIns->tutorial;
        services.agendas = &standIns->agendas;
        services.sdk = &standIns->sdk;
        services.makeDownloader = [](const std::vector<std::string>& labels) -> std::unique_ptr<IContentDownloader> {
            return std::make_unique<LocalContentDownloader>(labels);
        };
    }
};

Registry& R() {
    static Registry r;
    return r;
}
}  // namespace

// The reference stays valid across ResetServices, which assigns into the same object, but service
// pointers copied out of it do not. Writing a pointer here swaps that service for every later
// caller.
FlowServices& Services() { return R().services; }

bool ITutorial::IsStepComplete(TutorialStep step) const {
    // Completed steps live in the profile, not in the tutorial object. With no profile installed
    // no step counts as complete, and MarkStepComplete records nothing.
    auto* progress = Data::UserProgress::Instance();
    if (!progress) return false;
    const auto& steps = progress->TutorialSteps.Value();
    return std::find(steps.begin(), steps.end(), int32_t(step)) != steps.end();
}

void ITutorial::MarkStepComplete(TutorialStep step) {
    if (auto* progress = Data::UserProgress::Instance()) progress->AddTutorialStep(int32_t(step));
}
StandIns& StandInServices() { return *R().standIns; }

// Null until SetPlayerProgress is called. The registry owns the object, so a pointer taken here
// ends with the next set or reset.
IPlayerProgress* PlayerProgress() { return R().progress.get(); }
void SetPlayerProgress(std::unique_ptr<IPlayerProgress> progress) { R().progress = std::move(progress); }

void ResetServices() {
    auto& r = R();
    r.progress.reset();
    r.services = FlowServices{};
    r.standIns = std::make_unique<StandIns>();
    r.Fill();
    ShushuCache::Reset();
}

// ---- interface stand-ins -------------------------------------------------------------------------

void StandInLoadingScreen::SetLoadingText(const std::string& text) {
    captions.push_back(text);
    // Every caption is recorded, but a repeated one is logged only the first time in a row.
    if (text != caption) engine::log::Info("LoadingScreen: " + text);
    caption = text;
}

void StandInLoadingScreen::SetLoadingProgress(float value) { progress = std::clamp(value, 0.0f, 1.0f); }

void StandInFader::FadeOut(std::function<void()> callback, FaderTypeEnum type) { Fade(false, std::move(callback), type); }
void StandInFader::FadeIn(std::function<void()> callback, FaderTypeEnum type) { Fade(true, std::move(callback), type); }

// The fade is recorded at once, but covered changes only when the wait ends: 1 second for Cloud,
// 0.2 for the other types. It changes before the callback runs, so the callback sees the finished
// state.
void StandInFader::Fade(bool in, std::function<void()> callback, FaderTypeEnum type) {
    fades.push_back(std::string(in ? "in " : "out ") + engine::EnumToString(type));
    const float duration = type == FaderTypeEnum::Cloud ? 1.0f : 0.2f;
    Brantle::TimerManager::Instance()->WaitUnScaleUpdateTimeToDo(duration, [this, watch = _life.Watch(), in, callback = std::move(callback)] {
        if (!watch.Alive()) return;
        covered = !in;
        if (callback) callback();
    });
}

// "opened" is the full history and "open" is what is showing now. The consent window is a single
// reused member; every other call creates a new window that _windows owns.
IWindow* StandInWindows::OpenWindow(UiWindows id) {
    opened.push_back(id);
    open.push_back(id);
    if (id == UiWindows::GDPR) {
        consent.isOpen = true;
        // Accepting waits for a later frame so that the caller gets the window back and can
        // subscribe to OnGDPRAccepted before it is invoked.
        if (autoAcceptConsent)
            engine::PostInLaterFrame([this, watch = _life.Watch()] {
                if (watch.Alive()) AcceptConsent();
            });
        return &consent;
    }
    // The callback removes one matching entry, so with two windows of the same id open, the other
    // stays listed. The window object itself is kept, which leaves the returned pointer usable
    // afterwards.
    _windows.push_back(std::make_unique<StandInWindow>(id, [this, watch = _life.Watch()](StandInWindow& w) {
        if (!watch.Alive()) return;
        if (auto it = std::find(open.begin(), open.end(), w.Id()); it != open.end()) open.erase(it);
    }));
    return _windows.back().get();
}

IWindow* StandInWindows::OpenWindowWithConfig(UiWindows id, std::shared_ptr<UI::BaseWindowConfig> config) {
    auto* window = OpenWindow(id);
    // Only a StandInWindow takes the config, and it gets it after it has opened; for another
    // window type the config is dropped.
    if (auto* w = dynamic_cast<StandInWindow*>(window)) w->config = std::move(config);
    return window;
}

// Searches from the newest back and also finds windows that are already closed. Consent is not
// kept in _windows, so asking for GDPR gives null.
StandInWindow* StandInWindows::LastOpened(UiWindows id) const {
    for (auto it = _windows.rbegin(); it != _windows.rend(); ++it)
        if ((*it)->Id() == id) return it->get();
    return nullptr;
}

void StandInWindows::CloseAllWindows() {
    // Windows are marked closed but not destroyed, so pointers handed out earlier still work.
    for (auto& w : _windows) w->closed = true;
    open.clear();
    consent.isOpen = false;
}

void StandInWindows::SetScreen(UiScreens s) { screen = s; }

bool StandInWindows::AcceptConsent() {
    // A second press does nothing, for example when the automatic accept arrives after a manual
    // one.
    if (!consent.isOpen) return false;
    // The loading start is stored before the handlers run, so they can already read it; the window
    // counts as open until they return.
    ShushuCache::StartLoadingTime = static_cast<float>(engine::Time::realtimeSinceStartup);
    consent.OnGDPRAccepted.Invoke();
    consent.isOpen = false;
    open.erase(std::remove(open.begin(), open.end(), UiWindows::GDPR), open.end());
    return true;
}

// ---- race world, garage --------------------------------------------------------------------------

void StandInRaceWorld::InitTrack() { calls.push_back("InitTrack"); }
void StandInRaceWorld::InitAudioManager() { calls.push_back("InitAudioManager"); }
void StandInRaceWorld::SetTrackPrefab(TemplateHandle t) {
    // A null template is accepted: it leaves an empty address and is recorded as "none".
    trackTemplate = t;
    trackTemplateAddress = t ? t->Address() : std::string();
    calls.push_back("SetTrackPrefab " + (t ? t->Address() : std::string("none")));
}
void StandInRaceWorld::SetTrackMode(TrackMode mode) { calls.push_back("SetTrackMode " + engine::EnumToString(mode)); }
void StandInRaceWorld::ResetCheckpoint() { calls.push_back("ResetCheckpoint"); }
void StandInRaceWorld::SetBackgroundState(BackgroundType s) { calls.push_back("SetBackgroundState " + engine::EnumToString(s)); }
void StandInRaceWorld::ChangeBackgroundAudio(bool toConstructor) {
    calls.push_back(std::string("ChangeBackgroundAudio ") + (toConstructor ? "Constructor" : "Menu"));
}
void StandInRaceWorld::DisableBackgroundPitchEffect() { calls.push_back("DisableBackgroundPitchEffect"); }
void StandInRaceWorld::EnableBackgroundPitchEffect() { calls.push_back("EnableBackgroundPitchEffect"); }
void StandInRaceWorld::StopEngine(bool smooth) { calls.push_back(std::string("StopEngine ") + (smooth ? "smooth" : "now")); }
void StandInRaceWorld::SetSnapshot(SnapshotTypes s) { calls.push_back("SetSnapshot " + engine::EnumToString(s)); }
void StandInRaceWorld::SelectCamera(GameCameras c) { calls.push_back("SelectCamera " + engine::EnumToString(c)); }
void StandInRaceWorld::SetCameraTarget(GameCameras c, engine::Transform*) {
    calls.push_back("SetCameraTarget " + engine::EnumToString(c));
}
// Looked up by name in the scene at each call, with nothing cached or recorded.
engine::GameObject* StandInRaceWorld::BackgroundParallax() { return engine::GameObject::Find("BackgroundParallax"); }
void StandInRaceWorld::SetupParallaxProperties(const std::vector<float>& speed, const std::vector<float>& altitude) {
    layersSpeedCoeff = speed;
    layersAltitudeCoeff = altitude;
    calls.push_back("SetupParallaxProperties");
}
void StandInRaceWorld::ResetParallax() { calls.push_back("ResetParallax"); }

void StandInGarage::SetConstructorWorldPos(float x, float y) { calls.push_back(fmt::format("SetConstructorWorldPos {} {}", x, y)); }
void StandInGarage::ShowConstructor() { calls.push_back("ShowConstructor"); }
void StandInGarage::ClearPhysicsModel() { calls.push_back("ClearPhysicsModel"); }
bool StandInGarage::BuildRealRover() {
    calls.push_back("BuildRealRover");
    return hub != nullptr;
}
engine::rx::Disposable StandInGarage::SubscribeHubTelemetry(std::function<void(float)> onMileage, std::function<void(float)> onAltitude) {
    // There is room for one subscriber, so a later subscription replaces the earlier callbacks.
    // Disposing clears both.
    mileage = std::move(onMileage);
    altitude = std::move(onAltitude);
    return engine::rx::Disposable::Create([this] { mileage = altitude = nullptr; });
}

// ---- SDK ------------------------------------------------------------------------------------------

void StandInSdk::InitSdk(std::function<void()> success, std::function<void()> fail) {
    ++initCalls;
    // initFailures is how many calls still have to fail: with 2, the first and second call fail
    // and the third succeeds. The callback runs before this returns, and initCalls counts both
    // outcomes.
    if (initFailures > 0) {
        --initFailures;
        if (fail) fail();
        return;
    }
    if (success) success();
}

void StandInSdk::Login(std::function<void()> success, std::function<void()> fail) {
    ++loginCalls;
    // Works like InitSdk with a count of its own, so the two steps can be made to fail
    // independently.
    if (loginFailures > 0) {
        --loginFailures;
        if (fail) fail();
        return;
    }
    if (success) success();
}

void StandInSdk::WaitTo(float seconds, std::function<void()> callback) {
    // Unlike the fader's wait this needs no watch, because the callback uses nothing of this
    // object.
    Brantle::TimerManager::Instance()->WaitUpdateTimeToDo(seconds, std::move(callback));
}

int StandInSdk::ShowToast(const std::string& text, bool, float) {
    toasts.push_back(text);
    engine::log::Info("QeltoSdk.ShowToast: " + text);
    return -1;
}

void StandInSdk::DotEvent(std::string_view eventName, std::string_view fieldName, float value) {
    events.push_back(fmt::format("{} {}={}", eventName, fieldName, value));
}

void StandInSdk::TryDoEventFirstTouch() {
    // Recorded once, until ShushuCache::Reset clears the flag.
    if (ShushuCache::DoEventFirstTouch) return;
    ShushuCache::DoEventFirstTouch = true;
    events.push_back("player_first_touch");
}

void StandInSdk::TryDoEventGuidLevelStart() {
    // Recorded on each call while the guide level flag is set, with no guard against repeats.
    if (ShushuCache::IsGuideLevel) events.push_back("gudie_Level_start");
}

void StandInSdk::TryDoEventGuidEnd() {
    if (ShushuCache::IsGuideLevel) events.push_back("gudie_Level_end");
}

// ---- remote content --------------------------------------------------------------------------------

struct LocalContentDownloader::State {
    // The handles of one download attempt. The downloader holds the only lasting strong reference
    // and its callbacks hold weak ones, so dropping the state silences that attempt.
    engine::content::DownloadHandle size;
    engine::content::DownloadHandle download;
    void Release() {
        size.Release();
        download.Release();
    }
};

LocalContentDownloader::LocalContentDownloader(std::vector<std::string> labels) : _labels(std::move(labels)) {}

LocalContentDownloader::~LocalContentDownloader() {
    if (_state) _state->Release();
}

void LocalContentDownloader::StartDownload() {
    // Calling this again starts over: the old handles are released and the old state is replaced,
    // so late answers from the earlier attempt find it expired.
    if (_state) _state->Release();
    _state = std::make_shared<State>();
    _size = 0;
    std::weak_ptr<State> weak = _state;
    _state->size = engine::content::GetDownloadSize(_labels, [this, weak](const engine::content::DownloadResult& r) {
        auto state = weak.lock();
        // This check comes before any member is used, since an expired state can mean that the
        // downloader itself is gone.
        if (!state) return;
        if (!r.ok) {
            if (_listener) _listener->OnAADownloaderError(AADownloaderErrorType::GetDownloadSizeAsync);
            return;
        }
        // The size is stored before the listener hears of the start, so it can be read from that
        // call on; until then it is 0.
        _size = r.bytes;
        if (_listener) _listener->OnAADownloaderStart();
        state->download = engine::content::DownloadDependencies(
            _labels,
            [this, weak](const engine::content::DownloadProgress& p) {
                if (weak.lock() && _listener) _listener->OnAADownloading(static_cast<float>(p.fraction));
            },
            [this, weak](const engine::content::DownloadResult& done) {
                // The listener gets either success or an error here; the error type tells this
                // stage from a failed size query.
                if (!weak.lock() || !_listener) return;
                if (done.ok)
                    _listener->OnAADownloadeSuccess();
                else
                    _listener->OnAADownloaderError(AADownloaderErrorType::DownloadDependenciesAsync);
            });
    });
}

}  // namespace Zelv::Flow
