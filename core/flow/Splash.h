#pragma once
// The first scene's component: downloads the remote content groups, then loads the root scene
// (replacing every loaded scene). A failed download tries again after 3 seconds, without limit.
#include "core/flow/FlowServices.h"
#include "engine/kernel/Component.h"

#include <memory>
#include <string>
#include <vector>

namespace Zelv {

class Splash : public engine::Component, public Flow::IAADownloaderListener {
public:
    // The root scene's content address.
    static constexpr const char* SCENE_ROOT = "Assets/Scenes/_root.scene";
    static constexpr float RetryDelay = 3.0f;

    // The download status text and the progress slider (0..1).
    std::string TextLoading;
    float Slider = 0;

    void SetLoadingText(std::string text);
    void SetSlider(float value) { Slider = value; }
    void ClearLoadingTxt() { TextLoading.clear(); }

    void OnAADownloaderStart() override;
    void OnAADownloading(float process) override;
    void OnAADownloadeSuccess() override;
    void OnAADownloaderError(Flow::AADownloaderErrorType errorType) override;
    void EnterRootScene();

    // The content labels the first scene downloads.
    static std::vector<std::string> ContentLabels();
    int Attempts() const { return _attempts; }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void StartDownload();
    std::unique_ptr<Flow::IContentDownloader> _downloader;
    int _attempts = 0;
    bool _entering = false;
};

}  // namespace Zelv
