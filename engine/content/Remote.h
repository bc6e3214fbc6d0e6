#pragma once
// Remote content groups: the files of the catalogue addresses listed under a label, fetched from
// a content server into <data dir>/remote/, where they resolve before the copies under content/.
//
// - No content server named (the default): every group is local; a size query answers 0 and a
//   download completes at once, both in a later frame.
// - With a server, file <f> of an entry is fetched from <server>/<f>. Only entries whose catalogue
//   entry gives "size" and "sha256" are fetched, and an answer is kept only when it has exactly
//   that size and digest; it is written to a temporary file and renamed into place, so a failed or
//   garbage answer never leaves a partial file. A file whose downloaded copy or content/ copy
//   already has the expected digest is not fetched again.
// - Callbacks run on the main thread in a later frame; progress at most once a frame.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::content {

// "" for none. Only http:// and https:// servers are used; a trailing '/' is ignored.
void SetContentServer(std::string url);
std::string ContentServer();
// Time-out for each file (default 120 s).
void SetDownloadTimeout(double seconds);

enum class DownloadStatus { None, Running, Succeeded, Failed };

struct DownloadProgress {
    std::uint64_t downloadedBytes = 0;
    std::uint64_t totalBytes = 0;
    double fraction = 0;  // 0..1 (1 when nothing is to be fetched)
};

struct DownloadResult {
    bool ok = false;
    std::uint64_t bytes = 0;  // size query: bytes still to fetch; download: bytes fetched
    std::string error;        // empty on success
};

namespace detail {
struct DownloadState;
}

class DownloadHandle {
public:
    DownloadHandle() = default;
    explicit DownloadHandle(std::shared_ptr<detail::DownloadState> s) : _state(std::move(s)) {}

    bool IsValid() const;  // refers to an operation that was not released
    bool IsDone() const;
    DownloadStatus Status() const;
    DownloadProgress Progress() const;
    // DownloadProgress::fraction
    double PercentComplete() const { return Progress().fraction; }
    std::string Error() const;
    // Cancels: the callbacks never run and a transfer in flight stops. Files already kept stay.
    void Release();

private:
    std::shared_ptr<detail::DownloadState> _state;
};

using DownloadDoneCallback = std::function<void(const DownloadResult&)>;
using DownloadProgressCallback = std::function<void(const DownloadProgress&)>;

// Bytes still to fetch for the labels (union of their addresses).
DownloadHandle GetDownloadSize(std::string_view label, DownloadDoneCallback done);
DownloadHandle GetDownloadSize(const std::vector<std::string>& labels, DownloadDoneCallback done);

// Fetches every file of the labels (union of their addresses) that is not present yet.
DownloadHandle DownloadDependencies(std::string_view label, DownloadProgressCallback progress,
                                    DownloadDoneCallback done);
DownloadHandle DownloadDependencies(const std::vector<std::string>& labels, DownloadProgressCallback progress,
                                    DownloadDoneCallback done);

}  // namespace engine::content
