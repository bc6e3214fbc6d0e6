#pragma once
// How the rest of the game reaches the SDK layer without depending on it:
//   - ProfileAnalytics: the profile service's analytics (LocalServiceSetup::analytics);
//   - FlowSdk: the game flow's SDK service (Zelv::Flow::Services().sdk): initialisation, login,
//     waits, toasts and the analytics events of the start-up, the game root and the state machine;
//   - FlowContentDownloader: the flow's downloader of the first scene (Services().makeDownloader);
//   - InstallSdkHooks(): SDK_ON from the settings, the catalogue's gift-code switch, the player
//     progress's screen-recording stop (the results window's adverts and share: ResultsWindowSdk.h).
#include "core/flow/FlowServices.h"
#include "data/profile/ServiceHooks.h"
#include "platform/sdk/AADownloader.h"

#include <memory>
#include <string>
#include <vector>

namespace Qelto {

class ProfileAnalytics final : public Zelv::Backend::IProfileAnalytics {
public:
    static ProfileAnalytics& Instance();
    void DoEventMultiple(std::string_view eventName,
                         const std::vector<std::pair<std::string, Zelv::Backend::AnalyticsValue>>& fields) override;
    void SetUserProperty(std::string_view property, const Zelv::Backend::AnalyticsValue& value) override;
    void TrySetUserProperty_max_level_id(std::string_view missionId) override;
};

class FlowSdk final : public Zelv::Flow::ISdk {
public:
    static FlowSdk& Instance();
    void InitSdk(std::function<void()> success, std::function<void()> fail) override;
    void Login(std::function<void()> success, std::function<void()> fail) override;
    void WaitTo(float seconds, std::function<void()> callback) override;
    int ShowToast(const std::string& text, bool blocksRaycasts, float duration) override;
    void DotEvent(std::string_view eventName, std::string_view fieldName, float value) override;
    void TryDoEventFirstTouch() override;
    void TryDoEventGuidLevelStart() override;
    void TryDoEventGuidEnd() override;

    // Copies the flow's analytics facts into the SDK layer's (done before every rule).
    static void SyncFacts();
};

// The flow's downloader over AADownloader (its error codes mapped to the flow's kinds).
class FlowContentDownloader final : public Zelv::Flow::IContentDownloader, private Zelv::Platform::IAADownloaderListener {
public:
    explicit FlowContentDownloader(const std::vector<std::string>& labels);
    ~FlowContentDownloader() override;
    void SubscribeListener(Zelv::Flow::IAADownloaderListener* listener) override { _listener = listener; }
    void StartDownload() override;
    std::string DisplayDownloadSize() const override;

private:
    void OnAADownloaderStart() override;
    void OnAADownloadeSuccess() override;
    void OnAADownloaderError(Zelv::Platform::AADownloaderErrorType errorType) override;
    void OnAADownloading(float process) override;

    engine::Ref<Zelv::Platform::AADownloader> _downloader;
    Zelv::Flow::IAADownloaderListener* _listener = nullptr;
};

// SDK_ON from the settings; CanGift for the catalogue rules; the progress's recording stop.
void InstallSdkHooks();

}  // namespace Qelto
