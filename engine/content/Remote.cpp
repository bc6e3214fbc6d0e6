/*
 * Downloads the files behind catalogue labels from a content server, or only adds up how many
 * bytes that would take. Start() makes a shared state, keeps it in Running() and posts Begin() to
 * a later frame. Begin() asks MakePlan() which files lack a matching copy, then FetchNext() and
 * OnAnswer() alternate, one file at a time, until the plan is done or a step fails. Finish()
 * reports the result once; Release() on a handle ends the run without a result. The server, the
 * timeout and the set of runs are shared without a lock.
 */
#include "engine/content/Remote.h"

#include "engine/base/Lifetime.h"
#include "engine/base/Log.h"
#include "engine/base/Paths.h"
#include "engine/content/Catalogue.h"
#include "engine/base/Sha256.h"
#include "engine/http/Http.h"
#include "engine/http/LaterFrame.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace engine::content {

namespace fs = std::filesystem;

namespace {
std::string g_server;
double g_timeout = 120;

bool HasHttpScheme(std::string_view url) {
    auto starts = [&](std::string_view p) {
        return url.size() > p.size() && http::EqualsIgnoreCase(url.substr(0, p.size()), p);
    };
    return starts("http://") || starts("https://");
}

// Percent-encodes a relative file path for a URL, keeping the '/' between its parts.
std::string EncodePath(std::string_view file) {
    // Each byte outside the kept set becomes '%' and two hex digits: a space, 0x20, gives indexes
    // 2 and 0 and so "%20". The bytes are read as unsigned char because a negative value would be
    // invalid for isalnum() and as a table index.
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : file) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// Reads the whole file to hash it. A missing or unreadable file counts as not matching, so the
// caller treats it as one to fetch.
bool HasDigest(const fs::path& file, const std::string& sha256) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return false;
    auto bytes = paths::ReadFile(file);
    return bytes && crypto::Sha256Hex(*bytes) == sha256;
}
}  // namespace

void SetContentServer(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    if (!url.empty() && !HasHttpScheme(url)) {
        log::Errorf("Remote.SetContentServer: refused a server that is not http or https");
        url.clear();
    }
    g_server = std::move(url);
}

std::string ContentServer() { return g_server; }

// Zero, negative and NaN values all fail the comparison and give the default of 120 seconds.
void SetDownloadTimeout(double seconds) { g_timeout = seconds > 0 ? seconds : 120; }

namespace detail {
// One run, shared by its handles, Running() and the posted Begin(). The plan is filled once and
// not changed afterwards; `next` indexes the file being fetched, and `doneBytes` is the sum of the
// sizes before it. The status leaves Running once, in Finish().
struct DownloadState {
    struct Item {
        std::string address;
        std::string file;
        std::uint64_t size = 0;
        std::string sha256;
    };

    bool sizeOnly = false;
    std::vector<std::string> labels;
    std::string server;
    DownloadStatus status = DownloadStatus::Running;
    DownloadProgress progress;
    std::string error;
    bool released = false;
    DownloadProgressCallback onProgress;
    DownloadDoneCallback onDone;

    std::vector<Item> plan;
    size_t next = 0;
    std::uint64_t doneBytes = 0;
    http::RequestHandle request;
    LifeToken life;  // ends on release: the transfer in flight never calls back
};
}  // namespace detail

using detail::DownloadState;

namespace {

// Downloads under way are held here (not by the callbacks of their requests), so a download runs
// on when its caller keeps no handle, and nothing holds itself alive in a cycle.
std::set<std::shared_ptr<DownloadState>>& Running() {
    static std::set<std::shared_ptr<DownloadState>> running;
    return running;
}

const char* Where(const DownloadState& s) {
    return s.sizeOnly ? "Remote.GetDownloadSize" : "Remote.DownloadDependencies";
}

// Calls a copy, because the callback may release the download, which clears onProgress while it
// would still be executing.
void Notify(const std::shared_ptr<DownloadState>& s) {
    if (s->released || !s->onProgress) return;
    auto copy = s->onProgress;
    copy(s->progress);
}

// Changing the status first makes a second call return at once, so the done callback runs at most
// once. On success a size query reports the planned total and a download reports the bytes it
// fetched.
void Finish(const std::shared_ptr<DownloadState>& s, bool ok, std::string error) {
    if (s->released || s->status != DownloadStatus::Running) return;
    s->status = ok ? DownloadStatus::Succeeded : DownloadStatus::Failed;
    s->error = error;
    DownloadResult result;
    result.ok = ok;
    result.error = std::move(error);
    if (ok) {
        result.bytes = s->sizeOnly ? s->progress.totalBytes : s->doneBytes;
        if (!s->sizeOnly) {
            s->progress.downloadedBytes = s->progress.totalBytes;
            s->progress.fraction = 1;
            Notify(s);
            // The progress callback just called may have released the download; in that case no
            // result is delivered.
            if (s->released) return;
        }
    } else {
        log::Errorf("{}: {}", Where(*s), result.error);
    }
    // Both callbacks are cleared before `done` runs, so whatever they captured is not kept alive
    // by handles that outlive the run.
    s->onProgress = nullptr;
    auto done = std::move(s->onDone);
    s->onDone = nullptr;
    auto keep = s;  // the caller may hold the last reference through Running()
    Running().erase(keep);
    if (done) done(result);
}

// The files still to fetch, or an error.
bool MakePlan(DownloadState& s, std::string& error) {
    auto& catalogue = Catalogue::Instance();
    const auto known = catalogue.Labels();
    std::vector<std::string> addresses;
    std::set<std::string> seen;
    for (const auto& label : s.labels) {
        if (std::find(known.begin(), known.end(), label) == known.end()) {
            error = "unknown label \"" + label + "\"";
            return false;
        }
        for (auto& a : catalogue.AddressesWithLabel(label))
            if (seen.insert(a).second) addresses.push_back(a);
    }
    const fs::path remote = Catalogue::RemoteDir();
    const fs::path content = catalogue.ContentDir();
    for (const auto& address : addresses) {
        auto entry = catalogue.Find(address);
        if (!entry) continue;  // labels list catalogue entries only
        // Checked before looking for a copy on disk, since without a digest no copy can be
        // recognised as the right one. An entry in the short form therefore fails the run even
        // when its file is already under content/.
        if (!entry->size || entry->sha256.empty()) {
            error = "\"" + address + "\" cannot be fetched: its catalogue entry has no size and sha256";
            return false;
        }
        const fs::path downloaded = remote / entry->file;
        if (HasDigest(downloaded, entry->sha256)) continue;
        // A downloaded copy the catalogue no longer names would hide the right copy under content/.
        std::error_code ec;
        if (fs::exists(downloaded, ec)) {
            log::Warningf("Remote.DownloadDependencies: dropped an outdated download of \"{}\"", address);
            fs::remove(downloaded, ec);
        }
        if (HasDigest(content / entry->file, entry->sha256)) continue;
        s.plan.push_back({address, entry->file, *entry->size, entry->sha256});
    }
    return true;
}

void FetchNext(const std::shared_ptr<DownloadState>& s);

// Nothing is written until both size and digest match the catalogue. The first failure ends the
// run, but files written earlier stay, and the next run skips them because their digests match.
void OnAnswer(const std::shared_ptr<DownloadState>& s, const http::Response& r) {
    if (s->released || s->status != DownloadStatus::Running) return;
    const auto& item = s->plan[s->next];
    if (!r.Received()) {
        Finish(s, false, "cannot fetch \"" + item.file + "\": " + r.errorText);
        return;
    }
    if (!r.Ok()) {
        Finish(s, false, "the content server answered " + std::to_string(r.status) + " for \"" + item.file + "\"");
        return;
    }
    if (r.body.size() != item.size || crypto::Sha256Hex(r.body) != item.sha256) {
        Finish(s, false, "the content server sent \"" + item.file + "\" with a size or digest unlike the catalogue's");
        return;
    }
    const fs::path target = Catalogue::RemoteDir() / item.file;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec || !paths::WriteFileAtomic(target, r.body)) {
        Finish(s, false, "cannot write " + target.string());
        return;
    }
    s->doneBytes += item.size;
    s->progress.downloadedBytes = s->doneBytes;
    s->progress.fraction = s->progress.totalBytes ? double(s->doneBytes) / double(s->progress.totalBytes) : 1.0;
    // Advanced only after the file is written and counted, and after the last use of `item`, which
    // refers to the plan entry at the old index.
    ++s->next;
    FetchNext(s);
}

void FetchNext(const std::shared_ptr<DownloadState>& s) {
    if (s->released) return;
    if (s->next >= s->plan.size()) {
        Finish(s, true, {});
        return;
    }
    const auto& item = s->plan[s->next];
    http::Request req;
    req.url = s->server + "/" + EncodePath(item.file);
    req.timeoutSeconds = g_timeout;
    // Limits the body to the size in the catalogue. An empty file still passes 1, so the limit is
    // never zero.
    req.maxBodyBytes = std::max<std::uint64_t>(item.size, 1);
    const std::uint64_t base = s->doneBytes;
    const std::uint64_t size = item.size;
    // The request is stored in the state, so a strong pointer in its callbacks would form a cycle.
    // Running() keeps the state alive instead.
    std::weak_ptr<DownloadState> weak = s;
    s->request = http::Send(
        std::move(req),
        [weak](const http::Response& r) {
            if (auto s = weak.lock()) OnAnswer(s, r);
        },
        s->life.Watch(),
        [weak, base, size](std::uint64_t received, std::uint64_t) {
            auto s = weak.lock();
            if (!s || s->released || s->status != DownloadStatus::Running) return;
            // Adds the current file to those already finished: with files of 100 and 200 bytes, 50
            // bytes into the second gives 100 + 50 of 300, a fraction of 0.5. The cap keeps one
            // file from counting for more than its planned size.
            s->progress.downloadedBytes = base + std::min(received, size);
            s->progress.fraction = s->progress.totalBytes
                                       ? double(s->progress.downloadedBytes) / double(s->progress.totalBytes)
                                       : 1.0;
            Notify(s);
        });
}

void Begin(const std::shared_ptr<DownloadState>& s) {
    if (s->released) return;
    // The catalogue is not consulted here, so even an unknown label succeeds with zero bytes.
    if (s->server.empty()) {  // every group is local
        s->progress = {0, 0, 1};
        if (!s->sizeOnly) Notify(s);
        Finish(s, true, {});
        return;
    }
    std::string error;
    if (!MakePlan(*s, error)) {
        Finish(s, false, std::move(error));
        return;
    }
    std::uint64_t total = 0;
    for (const auto& item : s->plan) total += item.size;
    s->progress.totalBytes = total;
    // An empty plan is complete from the start, and the fraction is set directly to avoid dividing
    // by zero.
    s->progress.fraction = total ? 0.0 : 1.0;
    if (s->sizeOnly) {
        Finish(s, true, {});
        return;
    }
    Notify(s);
    FetchNext(s);
}

DownloadHandle Start(bool sizeOnly, std::vector<std::string> labels, DownloadProgressCallback progress,
                     DownloadDoneCallback done) {
    auto s = std::make_shared<DownloadState>();
    s->sizeOnly = sizeOnly;
    s->labels = std::move(labels);
    // Copied, so one run uses the same server throughout even if SetContentServer() is called
    // meanwhile. The timeout is read again for each file.
    s->server = g_server;
    s->onProgress = std::move(progress);
    s->onDone = std::move(done);
    Running().insert(s);
    // Posted instead of called, so the caller has its handle before any callback can run.
    PostInLaterFrame([s] { Begin(s); });
    return DownloadHandle(s);
}

}  // namespace

bool DownloadHandle::IsValid() const { return _state && !_state->released; }
bool DownloadHandle::IsDone() const {
    return IsValid() && _state->status != DownloadStatus::Running;
}
DownloadStatus DownloadHandle::Status() const { return IsValid() ? _state->status : DownloadStatus::None; }
DownloadProgress DownloadHandle::Progress() const { return IsValid() ? _state->progress : DownloadProgress{}; }
std::string DownloadHandle::Error() const { return IsValid() ? _state->error : std::string(); }

// The flag is in the shared state, so every copy of the handle becomes invalid. It is set before
// the request is cancelled, so anything that still reaches the state, such as a posted Begin(),
// returns early. The local `s` keeps the state alive until the end.
void DownloadHandle::Release() {
    if (!_state) return;
    auto s = std::move(_state);
    if (s->released) return;
    s->released = true;
    s->onProgress = nullptr;
    s->onDone = nullptr;
    s->request.Cancel();
    s->life.Kill();
    Running().erase(s);
}

DownloadHandle GetDownloadSize(std::string_view label, DownloadDoneCallback done) {
    return Start(true, {std::string(label)}, {}, std::move(done));
}
DownloadHandle GetDownloadSize(const std::vector<std::string>& labels, DownloadDoneCallback done) {
    return Start(true, labels, {}, std::move(done));
}
DownloadHandle DownloadDependencies(std::string_view label, DownloadProgressCallback progress,
                                    DownloadDoneCallback done) {
    return Start(false, {std::string(label)}, std::move(progress), std::move(done));
}
DownloadHandle DownloadDependencies(const std::vector<std::string>& labels, DownloadProgressCallback progress,
                                    DownloadDoneCallback done) {
    return Start(false, labels, std::move(progress), std::move(done));
}

}  // namespace engine::content
