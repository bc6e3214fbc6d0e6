/*
 * Brings in the remote content and then hands over to the root scene. Start registers the
 * component as the downloader's listener before the first attempt, and from there the listener
 * callbacks drive the text, the slider and the next step. Success enters the root scene, while an
 * error schedules another StartDownload on the same downloader.
 */
#include "core/flow/Splash.h"

#include "core/toolkit/TimerManager.h"
#include "data/catalogue/GameSetting.h"
#include "engine/base/Log.h"
#include "engine/kernel/Scene.h"

#include <cmath>

namespace Zelv {

// The mini game leaves out the second label's content.
std::vector<std::string> Splash::ContentLabels() {
    if (Data::GameSetting::IsMiniGame) return {"cdn"};
    return {"cdn", "cdn_minigame_ignore"};
}

void Splash::SetLoadingText(std::string text) { TextLoading = std::move(text); }

void Splash::Start() {
    SetLoadingText("校验游戏完成度");
    SetSlider(0);
    _downloader = Flow::Services().makeDownloader(ContentLabels());
    _downloader->SubscribeListener(this);
    StartDownload();
}

void Splash::StartDownload() {
    ++_attempts;
    _downloader->StartDownload();
}

void Splash::OnAADownloaderStart() {
    const std::string size = _downloader->DisplayDownloadSize();
    engine::log::Info("总大小：" + size);
    SetLoadingText("开始加载，总大小：" + size);
    SetSlider(0);
}

void Splash::OnAADownloading(float process) {
    // Rounds down, so 0.456 shows as 45% and 100% appears only once process reaches 1.
    const int percent = static_cast<int>(std::floor(static_cast<double>(process) * 100.0));
    SetLoadingText("下载中...总大小：" + _downloader->DisplayDownloadSize() + " " + std::to_string(percent) + "%");
    SetSlider(process);
}

void Splash::OnAADownloadeSuccess() {
    SetLoadingText("下载成功，请稍等...");
    SetSlider(1);
    EnterRootScene();
}

void Splash::OnAADownloaderError(Flow::AADownloaderErrorType errorType) {
    SetLoadingText("下载失败，3秒后重试...");
    engine::log::Warning("Splash: the remote content download failed (" + engine::EnumToString(errorType) + "); next try in 3 s");
    // The timer can outlast this component, so the watch is checked before this is touched.
    Brantle::TimerManager::Instance()->WaitUpdateTimeToDo(RetryDelay, [this, watch = Life().Watch()] {
        if (watch.Alive()) StartDownload();
    });
}

void Splash::EnterRootScene() {
    // A repeated success report must not start a second root scene load.
    if (_entering) return;
    _entering = true;
    engine::SceneManager::LoadSceneAsync(SCENE_ROOT, engine::LoadSceneMode::Single, true, 100);
}

void Splash::OnDestroy() {
    // The listener is detached before the downloader goes, so it holds no pointer to a destroyed
    // component.
    if (_downloader) _downloader->SubscribeListener(nullptr);
    _downloader.reset();
}

}  // namespace Zelv
