#pragma once
// The remote content download of the first scene: one component per download, on an object of
// its own. A run (StartDownload) initialises the content system, asks how many bytes the labels
// still need, downloads their dependencies while reporting progress every frame, and ends with
// exactly one OnSuccess or one OnError naming the step that failed. Nothing left to download is a
// success without progress. The downloader never retries: its listener does (Splash.h), by
// calling StartDownload again, which starts over from the initialisation.
//
// Progress: from the operation's completion fraction p, (p - 0.8) / 0.2 clamped to 0..1. The
// engine's content groups report their own fraction as the last fifth of the operation (p = 0.8 +
// 0.2 x the byte fraction), so the bar follows the bytes.
// Size text: below 1024 bytes "<n> b"; below 1 MiB the kilobytes with one decimal and " kb"; else
// megabytes and " mb" (single-precision factors; the decimal rounds half away from zero).
// Main thread.
#include "core/flow/FlowServices.h"
#include "core/toolkit/HandlerList.h"
#include "engine/base/EnumNames.h"
#include "engine/kernel/Component.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zelv::Platform {

// The error codes and the listener are the game flow's, which waits on this download.
using AADownloaderErrorType = Flow::AADownloaderErrorType;
using IAADownloaderListener = Flow::IAADownloaderListener;

// How the locations of several labels are merged.
enum class MergeMode { None = 0, UseFirst = 1, Union = 2, Intersection = 3 };

// Label names of the remote content groups.
struct AALabels {
    static constexpr const char* _default = "default";
    static constexpr const char* cdn = "cdn";
    static constexpr const char* locations = "locations";
    static constexpr const char* parts = "parts";
    static constexpr const char* missions = "missions";
    static constexpr const char* pilotskins = "pilotskins";
    static constexpr const char* hints = "hints";
};

// The content system under the downloader: three asynchronous steps answered in later frames.
class IContentSystem {
public:
    class Operation {
    public:
        virtual ~Operation() = default;
        virtual bool IsValid() const = 0;
        virtual float PercentComplete() const = 0;
        virtual void Release() = 0;
    };
    virtual ~IContentSystem() = default;
    virtual void InitializeAsync(std::function<void(bool ok)> done) = 0;
    virtual void GetDownloadSizeAsync(const std::vector<std::string>& keys, std::function<void(bool ok, int64_t bytes)> done) = 0;
    // Union merge; the operation releases itself when it completes.
    virtual std::shared_ptr<Operation> DownloadDependenciesAsync(const std::vector<std::string>& keys,
                                                                 std::function<void(bool ok)> done) = 0;
};

// The engine's remote content groups (engine/content/Remote.h).
class EngineContentSystem final : public IContentSystem {
public:
    void InitializeAsync(std::function<void(bool ok)> done) override;
    void GetDownloadSizeAsync(const std::vector<std::string>& keys, std::function<void(bool ok, int64_t bytes)> done) override;
    std::shared_ptr<Operation> DownloadDependenciesAsync(const std::vector<std::string>& keys,
                                                         std::function<void(bool ok)> done) override;
};

class AADownloader final : public engine::Component {
public:
    static constexpr int KB_SIZE = 1024;
    static constexpr int MB_SIZE = 1048576;

    // A new object "AADownloader_<instance id>" with the downloader; nothing starts yet.
    static AADownloader* CreateInstance(std::vector<std::string> keys, MergeMode mergeMode);

    // The content system new downloaders use (default: the engine's); tests install fakes.
    static void SetContentSystem(std::shared_ptr<IContentSystem> system);
    static std::shared_ptr<IContentSystem> ContentSystem();

    std::vector<std::string> Keys;
    MergeMode Mode = MergeMode::Union;
    int64_t DownloadSize = 0;

    CoreToolkit::HandlerList<> OnStart;
    CoreToolkit::HandlerList<AADownloaderErrorType> OnError;
    CoreToolkit::HandlerList<> OnSuccess;
    CoreToolkit::HandlerList<float> OnDownloading;

    // Adds the listener's four operations to the events (twice when subscribed twice).
    void SubscribeListener(IAADownloaderListener* listener);
    void StartDownload();
    std::string DisplayDownloadSize() const { return SizeText(DownloadSize); }
    void ClearAllEvent();
    bool IsDownloading() const { return _isDownloading; }

    void DownloadStart();
    void DownloadError(AADownloaderErrorType type);
    void DownloadSuccess();

    static float ProgressOf(float completion);
    static std::string SizeText(int64_t bytes);

    void Update() override;
    void OnDestroy() override;

private:
    void AfterInitialize(uint64_t run, bool ok);
    void AfterSize(uint64_t run, bool ok, int64_t bytes);
    void AfterDownload(uint64_t run, bool ok);

    bool _isDownloading = false;
    std::shared_ptr<IContentSystem::Operation> _currentDownloadHandle;
    std::shared_ptr<IContentSystem> _system;
    uint64_t _run = 0;
};

}  // namespace Zelv::Platform
