/*
 * Downloads remote content as a chain of callbacks: StartDownload, AfterInitialize, AfterSize and
 * AfterDownload, where a good answer to one step starts the next. A step's callback carries a life
 * watch and the run number, so an answer for a destroyed component or a superseded run changes
 * nothing. During the transfer Update polls the operation and turns its completion into progress
 * events. The content system comes from one process-wide slot, filled with the engine's own when
 * nothing was installed.
 */
#include "platform/sdk/AADownloader.h"

#include "engine/content/Catalogue.h"
#include "engine/content/Remote.h"
#include "engine/http/LaterFrame.h"
#include "engine/kernel/GameObject.h"

#include <algorithm>
#include <cmath>

namespace Zelv::Platform {

// ---------------------------------------------------------------------------------------------
// Engine content system

namespace {

class EngineOperation final : public IContentSystem::Operation {
public:
    engine::content::DownloadHandle handle;
    // False once the handle is done, so Update sends no more progress while the final answer is
    // still on its way.
    bool IsValid() const override { return handle.IsValid() && !handle.IsDone(); }
    float PercentComplete() const override {
        // Half the bytes gives 0.8 + 0.2 x 0.5 = 0.9, which ProgressOf turns back into 0.5.
        return 0.8f + 0.2f * static_cast<float>(std::clamp(handle.PercentComplete(), 0.0, 1.0));
    }
    void Release() override { handle.Release(); }
};

std::shared_ptr<IContentSystem>& SystemSlot() {
    static std::shared_ptr<IContentSystem> system;
    return system;
}

}  // namespace

void EngineContentSystem::InitializeAsync(std::function<void(bool ok)> done) {
    // The catalogue is (re)loaded from the content folder; a part with errors still serves its
    // sound entries, so initialisation itself does not fail.
    engine::content::Catalogue::Instance();
    // Deferred so that the answer does not arrive inside the caller's own call, as the interface
    // promises.
    engine::PostInLaterFrame([done = std::move(done)] { done(true); });
}

void EngineContentSystem::GetDownloadSizeAsync(const std::vector<std::string>& keys,
                                               std::function<void(bool ok, int64_t bytes)> done) {
    engine::content::GetDownloadSize(keys, [done = std::move(done)](const engine::content::DownloadResult& r) {
        done(r.ok, static_cast<int64_t>(r.bytes));
    });
}

std::shared_ptr<IContentSystem::Operation> EngineContentSystem::DownloadDependenciesAsync(
    const std::vector<std::string>& keys, std::function<void(bool ok)> done) {
    auto op = std::make_shared<EngineOperation>();
    // The progress callback is empty because the downloader polls PercentComplete each frame
    // instead.
    op->handle = engine::content::DownloadDependencies(
        keys, [](const engine::content::DownloadProgress&) {},
        [done = std::move(done)](const engine::content::DownloadResult& r) { done(r.ok); });
    return op;
}

// ---------------------------------------------------------------------------------------------
// Downloader

void AADownloader::SetContentSystem(std::shared_ptr<IContentSystem> system) { SystemSlot() = std::move(system); }

std::shared_ptr<IContentSystem> AADownloader::ContentSystem() {
    auto& slot = SystemSlot();
    // Made on demand, so installing null brings the engine system back at the next request.
    if (!slot) slot = std::make_shared<EngineContentSystem>();
    return slot;
}

AADownloader* AADownloader::CreateInstance(std::vector<std::string> keys, MergeMode mergeMode) {
    engine::GameObject* go = engine::GameObject::Create("AADownloader");
    go->SetName("AADownloader_" + std::to_string(go->InstanceId()));
    AADownloader* d = go->AddComponent<AADownloader>();
    d->Keys = std::move(keys);
    d->Mode = mergeMode;
    // Bound here: a system installed later does not reach this downloader.
    d->_system = ContentSystem();
    return d;
}

void AADownloader::SubscribeListener(IAADownloaderListener* listener) {
    if (!listener) return;
    // The handlers hold the bare pointer, so the listener must outlive this component, or
    // ClearAllEvent must run first.
    OnStart.Add([listener] { listener->OnAADownloaderStart(); });
    OnSuccess.Add([listener] { listener->OnAADownloadeSuccess(); });
    OnDownloading.Add([listener](float p) { listener->OnAADownloading(p); });
    OnError.Add([listener](AADownloaderErrorType t) { listener->OnAADownloaderError(t); });
}

void AADownloader::ClearAllEvent() {
    OnStart.Clear();
    OnError.Clear();
    OnSuccess.Clear();
    OnDownloading.Clear();
}

void AADownloader::DownloadStart() { OnStart.Invoke(); }

void AADownloader::DownloadError(AADownloaderErrorType type) {
    // Cleared before the handlers run, because a handler may call StartDownload again at once.
    _isDownloading = false;
    OnError.Invoke(type);
}

void AADownloader::DownloadSuccess() {
    _isDownloading = false;
    OnSuccess.Invoke();
}

void AADownloader::StartDownload() {
    if (!_system) _system = ContentSystem();
    const uint64_t run = ++_run;  // answers of an earlier run are dropped
    DownloadSize = 0;
    _isDownloading = false;
    // A restart during a transfer lets go of the old operation; its late answer then fails the run
    // check.
    if (_currentDownloadHandle) _currentDownloadHandle->Release();
    _currentDownloadHandle.reset();
    DownloadStart();

    engine::LifeWatch alive = Life().Watch();
    // Passes on the local run, not _run: if an OnStart handler restarted the download, _run has
    // moved on and this older call must go stale.
    _system->InitializeAsync([this, alive, run](bool ok) {
        if (alive) AfterInitialize(run, ok);
    });
}

void AADownloader::AfterInitialize(uint64_t run, bool ok) {
    if (run != _run) return;
    if (!ok) {
        DownloadError(AADownloaderErrorType::InitializeAsync);
        return;
    }
    engine::LifeWatch alive = Life().Watch();
    _system->GetDownloadSizeAsync(Keys, [this, alive, run](bool ok, int64_t bytes) {
        if (alive) AfterSize(run, ok, bytes);
    });
}

void AADownloader::AfterSize(uint64_t run, bool ok, int64_t bytes) {
    if (run != _run) return;
    if (!ok) {
        DownloadError(AADownloaderErrorType::GetDownloadSizeAsync);
        return;
    }
    DownloadSize = bytes;
    if (DownloadSize <= 0) {
        DownloadSuccess();
        return;
    }
    engine::LifeWatch alive = Life().Watch();
    // The answer must come in a later frame, because AfterDownload resets the handle that this
    // assignment sets.
    _currentDownloadHandle = _system->DownloadDependenciesAsync(Keys, [this, alive, run](bool ok) {
        if (alive) AfterDownload(run, ok);
    });
    _isDownloading = _currentDownloadHandle != nullptr;
    if (!_currentDownloadHandle) DownloadError(AADownloaderErrorType::DownloadDependenciesAsync);
}

void AADownloader::AfterDownload(uint64_t run, bool ok) {
    if (run != _run) return;
    _isDownloading = false;
    // Dropped before the events, so a retry started by a handler finds no finished operation to
    // release.
    _currentDownloadHandle.reset();
    if (ok)
        DownloadSuccess();
    else
        DownloadError(AADownloaderErrorType::DownloadDependenciesAsync);
}

void AADownloader::Update() {
    if (!_isDownloading || !_currentDownloadHandle || !_currentDownloadHandle->IsValid()) return;
    OnDownloading.Invoke(ProgressOf(_currentDownloadHandle->PercentComplete()));
}

void AADownloader::OnDestroy() {
    ClearAllEvent();
    // Makes answers still pending count as stale.
    ++_run;
}

float AADownloader::ProgressOf(float completion) {
    const float divisor = 1.0f - 0.8f;
    return std::clamp((completion - 0.8f) / divisor, 0.0f, 1.0f);
}

namespace {
// One decimal, half away from zero, of a single-precision value (exact in double).
std::string OneDecimal(float value) {
    const double tenths = std::round(static_cast<double>(value) * 10.0);
    const long long n = static_cast<long long>(tenths);
    // The callers pass at least 1, so neither part is negative: 1.25 gives 12.5, rounded to 13 and
    // printed as 1.3.
    return std::to_string(n / 10) + "." + std::to_string(n % 10);
}
}  // namespace

std::string AADownloader::SizeText(int64_t bytes) {
    if (bytes < KB_SIZE) return std::to_string(bytes) + " b";
    const float size = static_cast<float>(bytes);
    // The unit is chosen before rounding, so 1048575 bytes reads 1024.0 kb, while 1048576 reads
    // 1.0 mb.
    if (bytes < MB_SIZE) {
        const float kb = size * (1.0f / 1024.0f);
        return OneDecimal(kb) + " kb";
    }
    const float mb = size * (1.0f / 1048576.0f);
    return OneDecimal(mb) + " mb";
}

}  // namespace Zelv::Platform
