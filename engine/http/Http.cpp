/*
 * Runs HTTP requests through libcurl on one worker thread and answers on the main thread. Send
 * checks the URL, loads libcurl on first use, queues a shared RequestState and wakes the worker.
 * The worker sets up an easy handle, drives it through a single multi handle and posts progress
 * and the final Response back with PostAfterFrame. The mutex guards just the queue and the stop
 * flag; cancelling and progress pass through atomics. Shutdown joins the worker and drops
 * unfinished requests without a callback, and a later Send starts a new worker.
 */
#include "engine/http/Http.h"

#include "engine/base/Log.h"
#include "engine/base/MainThreadQueue.h"
#include "engine/base/Time.h"
#include "engine/http/LaterFrame.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <type_traits>

namespace engine::http {

namespace {

// libcurl, loaded at the first request: a run that never goes on line neither loads it nor the TLS,
// name-lookup and directory libraries it brings, and starts that much sooner.
struct CurlApi {
    // These signatures must match curl's own declarations: dlsym gives bare addresses, so the
    // compiler cannot check them.
    CURLcode (*globalInit)(long);
    void (*globalCleanup)();
    CURLM* (*multiInit)();
    CURLMcode (*multiCleanup)(CURLM*);
    CURLMcode (*multiWakeup)(CURLM*);
    CURLMcode (*multiAddHandle)(CURLM*, CURL*);
    CURLMcode (*multiRemoveHandle)(CURLM*, CURL*);
    CURLMcode (*multiPerform)(CURLM*, int*);
    CURLMsg* (*multiInfoRead)(CURLM*, int*);
    CURLMcode (*multiPoll)(CURLM*, curl_waitfd[], unsigned int, int, int*);
    CURL* (*easyInit)();
    CURLcode (*easySetopt)(CURL*, CURLoption, ...);
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
    void (*easyCleanup)(CURL*);
    const char* (*easyStrerror)(CURLcode);
    curl_slist* (*slistAppend)(curl_slist*, const char*);
    void (*slistFreeAll)(curl_slist*);
};

// When ok is false, error holds the reason, and Send reports it through the callback.
struct CurlLoad {
    CurlApi api{};
    bool ok = false;
    std::string error;
};

// Main thread (the first Send); the worker only runs once it has succeeded.
const CurlLoad& LoadCurl() {
    // The static runs the loader once; a failure is kept for the rest of the run and not tried
    // again.
    static const CurlLoad load = [] {
        CurlLoad l;
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = dlerror();
            l.error = std::string("cannot load libcurl: ") + (why ? why : "unknown error");
            return l;
        }
        bool missing = false;
        auto bind = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            // Binding goes on after a failure, but the message names only the first function
            // missing.
            if (!fn && !missing) {
                missing = true;
                l.error = "libcurl lacks ";
                l.error += name;
            }
        };
        CurlApi& a = l.api;
        bind(a.globalInit, "curl_global_init");
        bind(a.globalCleanup, "curl_global_cleanup");
        bind(a.multiInit, "curl_multi_init");
        bind(a.multiCleanup, "curl_multi_cleanup");
        bind(a.multiWakeup, "curl_multi_wakeup");
        bind(a.multiAddHandle, "curl_multi_add_handle");
        bind(a.multiRemoveHandle, "curl_multi_remove_handle");
        bind(a.multiPerform, "curl_multi_perform");
        bind(a.multiInfoRead, "curl_multi_info_read");
        bind(a.multiPoll, "curl_multi_poll");
        bind(a.easyInit, "curl_easy_init");
        bind(a.easySetopt, "curl_easy_setopt");
        bind(a.easyGetinfo, "curl_easy_getinfo");
        bind(a.easyCleanup, "curl_easy_cleanup");
        bind(a.easyStrerror, "curl_easy_strerror");
        bind(a.slistAppend, "curl_slist_append");
        bind(a.slistFreeAll, "curl_slist_free_all");
        if (missing) return l;  // the library stays loaded: unloading TLS libraries is not safe
        if (CURLcode code = a.globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
            l.error = std::string("cannot start libcurl: ") + a.easyStrerror(code);
            return l;
        }
        l.ok = true;
        return l;
    }();
    return load;
}

// Only once LoadCurl() has succeeded.
const CurlApi& Curl() { return LoadCurl().api; }

}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts matter: std::tolower is undefined for negative values, which a plain char above
    // 0x7F may be.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void Headers::Add(std::string name, std::string value) { _fields.emplace_back(std::move(name), std::move(value)); }

// With repeated fields the first one added wins; GetAll returns them all in the order added.
std::optional<std::string> Headers::Get(std::string_view name) const {
    for (const auto& [n, v] : _fields)
        if (EqualsIgnoreCase(n, name)) return v;
    return std::nullopt;
}

std::vector<std::string> Headers::GetAll(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [n, v] : _fields)
        if (EqualsIgnoreCase(n, name)) out.push_back(v);
    return out;
}

std::string_view ErrorName(Error e) {
    switch (e) {
        case Error::None: return "None";
        case Error::InvalidRequest: return "InvalidRequest";
        case Error::ConnectionFailed: return "ConnectionFailed";
        case Error::Timeout: return "Timeout";
        case Error::BodyTooLarge: return "BodyTooLarge";
        case Error::Interrupted: return "Interrupted";
        case Error::Other: return "Other";
    }
    // Reached only by a value outside the enum.
    return "Other";
}

namespace detail {
// Shared by the caller's handle, the worker and the posted callbacks, so it lives until the last
// of them lets go.
struct RequestState {
    // Main thread only.
    Callback done;
    ProgressCallback progress;
    LifeWatch owner;
    bool hasOwner = false;
    bool finished = false;
    int64_t requestFrame = 0;

    // Set on the main thread, read by the worker.
    std::atomic<bool> cancelled{false};

    // Worker only (until the answer is handed over).
    Request request;
    Response response;
    uint64_t maxBody = 0;
    bool tooLarge = false;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    // curl writes its message here during the transfer, so the buffer must outlive the easy
    // handle.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // Written by the worker in OnProgress and read on the main thread when progress is reported.
    std::atomic<uint64_t> received{0};
    std::atomic<uint64_t> total{0};
    std::atomic<bool> progressPosted{false};
    uint64_t reportedBytes = 0;        // worker only
    std::atomic<bool> abandoned{false};  // dropped by a shut-down worker

    // Reads finished and owner, so it is for the main thread; the worker looks at cancelled alone.
    bool Wanted() const { return !cancelled.load() && !finished && (!hasOwner || owner.Alive()); }
};
}  // namespace detail

using detail::RequestState;

// Does not wait for the worker, which sees the flag in OnProgress or on its next pass. Dropping
// the callbacks here releases what they captured at once.
void RequestHandle::Cancel() {
    if (!_state) return;
    _state->cancelled = true;
    _state->done = nullptr;
    _state->progress = nullptr;
}

// Stays true after the transfer has ended until the posted answer runs on the main thread.
bool RequestHandle::Pending() const {
    return _state && !_state->finished && !_state->cancelled.load() && !_state->abandoned.load();
}

namespace {

bool HasHttpScheme(std::string_view url) {
    auto starts = [&](std::string_view p) { return url.size() > p.size() && EqualsIgnoreCase(url.substr(0, p.size()), p); };
    return starts("http://") || starts("https://");
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

// Catches bodies whose length was not announced beforehand. With maxBody 10 and 8 bytes held, a
// chunk of 2 is kept and a chunk of 3 stops the transfer.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* s = static_cast<RequestState*>(user);
    const size_t n = size * count;
    if (s->response.body.size() + n > s->maxBody) {
        // Remembered because curl will report only a write error, which MapError would otherwise
        // turn into Other.
        s->tooLarge = true;
        return 0;  // stops the transfer (CURLE_WRITE_ERROR)
    }
    s->response.body.append(data, n);
    return n;
}

// curl calls this once per header line, line ending included. "Content-Type: text/html\r\n" is
// stored as "Content-Type" and "text/html". Lines that are skipped must still return n, as a
// different count aborts the transfer.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* s = static_cast<RequestState*>(user);
    const size_t n = size * count;
    std::string_view line(data, n);
    if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
        s->response.headers.Clear();  // a new answer (after a redirect or an interim answer)
        return n;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return n;
    auto name = Trim(line.substr(0, colon));
    if (name.empty()) return n;
    s->response.headers.Add(std::string(name), std::string(Trim(line.substr(colon + 1))));
    return n;
}

// Called on the worker while curl transfers. The total is 0 while the size is unknown, so progress
// callbacks must not divide by it unchecked.
int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t) {
    auto* s = static_cast<RequestState*>(user);
    if (s->cancelled.load()) return 1;  // aborts the transfer
    s->received = static_cast<uint64_t>(std::max<curl_off_t>(dlNow, 0));
    s->total = static_cast<uint64_t>(std::max<curl_off_t>(dlTotal, 0));
    return 0;
}

// Judges the transfer, not the HTTP status: an answer of 404 is still Error::None, and callers
// must look at Response::status.
Error MapError(CURLcode code, bool tooLarge) {
    if (tooLarge) return Error::BodyTooLarge;
    switch (code) {
        case CURLE_OK: return Error::None;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return Error::ConnectionFailed;
        case CURLE_OPERATION_TIMEDOUT: return Error::Timeout;
        case CURLE_FILESIZE_EXCEEDED: return Error::BodyTooLarge;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM: return Error::Interrupted;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL: return Error::InvalidRequest;
        default: return Error::Other;
    }
}

// Called on the main thread for requests Send refuses and on the worker for the others; the
// callback itself runs from the posted task.
void Deliver(const std::shared_ptr<RequestState>& s, Response response) {
    PostAfterFrame(s->requestFrame, [s, response = std::move(response)]() {
        // Tested when the task runs, so a cancel or the owner's death after posting still silences
        // the callback. Clearing the callbacks here destroys their captures on the main thread.
        if (!s->Wanted()) {
            s->done = nullptr;
            s->progress = nullptr;
            s->finished = true;
            return;
        }
        s->finished = true;
        // Moved to a local so that a callback which cancels its own handle does not destroy itself
        // while running.
        auto done = std::move(s->done);
        s->done = nullptr;
        s->progress = nullptr;
        if (done) done(response);
    });
}

void PostProgress(const std::shared_ptr<RequestState>& s) {
    // At most one report waits at a time. If 100 bytes post one and 300 have arrived by the time
    // it runs, a single callback reports 300.
    if (s->progressPosted.exchange(true)) return;
    PostAfterFrame(s->requestFrame, [s]() {
        // Cleared before the counters are read, so bytes arriving later can post a new report
        // instead of being missed.
        s->progressPosted = false;
        // Once the answer is delivered, finished is set and a late report is dropped, so progress
        // never follows done.
        if (!s->Wanted() || !s->progress) return;
        s->progress(s->received.load(), s->total.load());
    });
}

}  // namespace

// The main thread starts, stops and feeds the worker; the worker alone touches the transfers
// between Start and the join in Stop.
struct Client::Impl {
    std::mutex mutex;
    std::vector<std::shared_ptr<RequestState>> incoming;  // guarded by mutex
    bool stop = false;                                      // guarded by mutex
    CURLM* multi = nullptr;
    std::thread worker;
    std::atomic<size_t> inFlight{0};
    std::atomic<double>* defaultTimeout = nullptr;
    bool curlStarted = false;  // main thread

    // Does nothing while a worker exists. The multi handle and the cleared stop flag must be in
    // place before the thread starts, or Run would use a null handle or leave at once.
    void Start() {
        if (worker.joinable()) return;
        multi = Curl().multiInit();
        {
            std::lock_guard lock(mutex);
            stop = false;
        }
        worker = std::thread([this] { Run(); });
    }

    void Stop() {
        if (!worker.joinable()) return;
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        // Cuts short the worker's poll, which may otherwise last a second when idle.
        Curl().multiWakeup(multi);
        worker.join();
        // Only after the join, since the worker uses the multi handle up to its last step.
        Curl().multiCleanup(multi);
        multi = nullptr;
    }

    void Wake() {
        // curl_multi_wakeup is the one multi call that may be made from another thread during a
        // poll.
        if (multi) Curl().multiWakeup(multi);
    }

    // Worker thread.
    void Run() {
        // Holds a reference for each transfer in curl, which knows the RequestState only by raw
        // pointer.
        std::vector<std::shared_ptr<RequestState>> active;
        for (;;) {
            std::vector<std::shared_ptr<RequestState>> fresh;
            {
                std::lock_guard lock(mutex);
                if (stop) break;
                // Takes the whole queue in one swap, so Send is not held up while requests are set
                // up.
                fresh.swap(incoming);
            }
            for (auto& s : fresh) {
                // Cancelled before it began: no handle exists yet, so only the count needs
                // settling.
                if (s->cancelled.load()) {
                    Finish(s);
                    continue;
                }
                if (!Setup(*s)) {
                    Response r;
                    r.url = s->request.url;
                    r.error = Error::InvalidRequest;
                    r.errorText = "cannot set up the request";
                    // Setup may fail halfway, leaving an easy handle or part of a header list.
                    Cleanup(*s);
                    Deliver(s, std::move(r));
                    Finish(s);
                    continue;
                }
                Curl().multiAddHandle(multi, s->easy);
                active.push_back(std::move(s));
            }

            int running = 0;
            Curl().multiPerform(multi, &running);

            int left = 0;
            while (CURLMsg* msg = Curl().multiInfoRead(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                auto it = std::find_if(active.begin(), active.end(),
                                       [&](const auto& s) { return s->easy == msg->easy_handle; });
                if (it == active.end()) continue;
                // A copy of the pointer, so the state outlives its removal from active.
                auto s = *it;
                active.erase(it);
                // The result is passed by value because removing the handle inside Complete
                // invalidates msg.
                Complete(s, msg->data.result);
            }

            // Cancelled transfers stop at once; running ones report progress.
            for (auto it = active.begin(); it != active.end();) {
                auto& s = *it;
                if (s->cancelled.load()) {
                    Curl().multiRemoveHandle(multi, s->easy);
                    Cleanup(*s);
                    Finish(s);
                    it = active.erase(it);
                    continue;
                }
                if (const uint64_t now = s->received.load(); now != s->reportedBytes) {
                    s->reportedBytes = now;
                    PostProgress(s);
                }
                ++it;
            }

            // Cancel does not wake the worker, so the wait is capped at 50 ms while transfers run.
            // When idle it can be 1000 ms, as Send and Stop both wake it.
            Curl().multiPoll(multi, nullptr, 0, active.empty() ? 1000 : 50, nullptr);
        }
        for (auto& s : active) {
            Curl().multiRemoveHandle(multi, s->easy);
            Cleanup(*s);
            Abandon(s);
        }
        // Requests queued after the last swap never became active and are dropped here, keeping
        // the count right.
        std::lock_guard lock(mutex);
        for (auto& s : incoming) Abandon(s);
        incoming.clear();
    }

    // Called exactly once for each request that Send counted, whichever way it ends.
    void Finish(const std::shared_ptr<RequestState>&) { inFlight.fetch_sub(1); }

    // No callback is posted; the flag makes Pending answer false.
    void Abandon(const std::shared_ptr<RequestState>& s) {
        s->abandoned = true;
        Finish(s);
    }

    // On false the caller must call Cleanup. The RequestState must stay at its address until then,
    // because curl is given pointers into it.
    bool Setup(RequestState& s) {
        s.easy = Curl().easyInit();
        if (!s.easy) return false;
        CURL* e = s.easy;
        const Request& r = s.request;
        Curl().easySetopt(e, CURLOPT_URL, r.url.c_str());
        Curl().easySetopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        Curl().easySetopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // Keeps curl from using signals for time-outs, which is unsafe with several threads.
        Curl().easySetopt(e, CURLOPT_NOSIGNAL, 1L);
        Curl().easySetopt(e, CURLOPT_PRIVATE, &s);
        Curl().easySetopt(e, CURLOPT_ERRORBUFFER, s.errorBuffer);
        double timeout = r.timeoutSeconds > 0 ? r.timeoutSeconds : defaultTimeout->load();
        // Connecting never gets longer than the whole request: connect 60 s with a time-out of 10
        // s gives 10 s.
        double connect = r.connectTimeoutSeconds > 0 ? std::min(r.connectTimeoutSeconds, timeout) : timeout;
        // At least 1 ms, because curl reads 0 as no time-out; 0.0004 s would otherwise be cut to
        // 0.
        Curl().easySetopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(1.0, timeout * 1000.0)));
        Curl().easySetopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1.0, connect * 1000.0)));
        if (r.followRedirects) {
            Curl().easySetopt(e, CURLOPT_FOLLOWLOCATION, 1L);
            Curl().easySetopt(e, CURLOPT_MAXREDIRS, 5L);
        }
        switch (r.method) {
            case Method::Get: Curl().easySetopt(e, CURLOPT_HTTPGET, 1L); break;
            case Method::Head: Curl().easySetopt(e, CURLOPT_NOBODY, 1L); break;
            case Method::Post:
                Curl().easySetopt(e, CURLOPT_POST, 1L);
                // curl does not copy this body; it must stay unchanged in s.request until the
                // transfer ends.
                Curl().easySetopt(e, CURLOPT_POSTFIELDS, r.body.data());
                // The explicit size lets the body contain zero bytes.
                Curl().easySetopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
                break;
        }
        bool hasExpect = false;
        for (const auto& [name, value] : r.headers.Fields()) {
            if (name.find_first_of(":\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
                return false;  // a header that would split the request
            if (EqualsIgnoreCase(name, "Expect")) hasExpect = true;
            // curl's notation: "Name;" sends the header with an empty value, whereas "Name:" would
            // remove it.
            std::string line = name + (value.empty() ? ";" : ": " + value);
            s.headerList = Curl().slistAppend(s.headerList, line.c_str());
        }
        // Removes curl's own "Expect: 100-continue", which can delay a larger POST while it waits
        // for an interim answer. A caller's Expect header is left alone.
        if (!hasExpect) s.headerList = Curl().slistAppend(s.headerList, "Expect:");
        Curl().easySetopt(e, CURLOPT_HTTPHEADER, s.headerList);
        Curl().easySetopt(e, CURLOPT_WRITEFUNCTION, OnBody);
        Curl().easySetopt(e, CURLOPT_WRITEDATA, &s);
        Curl().easySetopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
        Curl().easySetopt(e, CURLOPT_HEADERDATA, &s);
        // Without this curl never calls OnProgress, and a running transfer could not be aborted
        // from there.
        Curl().easySetopt(e, CURLOPT_NOPROGRESS, 0L);
        Curl().easySetopt(e, CURLOPT_XFERINFOFUNCTION, OnProgress);
        Curl().easySetopt(e, CURLOPT_XFERINFODATA, &s);
        // Lets curl refuse up front when the announced length is over the limit.
        Curl().easySetopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(s.maxBody));
        // The address as requested; it is not updated after redirects.
        s.response.url = r.url;
        return true;
    }

    // The header list is freed after the easy handle that refers to it. A handle added to the
    // multi handle must be removed from it first.
    void Cleanup(RequestState& s) {
        if (s.easy) Curl().easyCleanup(s.easy);
        s.easy = nullptr;
        if (s.headerList) Curl().slistFreeAll(s.headerList);
        s.headerList = nullptr;
    }

    void Complete(const std::shared_ptr<RequestState>& s, CURLcode code) {
        // Stays 0 when no answer came. It is read before Cleanup frees the handle.
        long status = 0;
        Curl().easyGetinfo(s->easy, CURLINFO_RESPONSE_CODE, &status);
        Curl().multiRemoveHandle(multi, s->easy);
        Response r = std::move(s->response);
        r.status = static_cast<int>(status);
        r.error = MapError(code, s->tooLarge);
        if (r.error != Error::None) {
            if (r.error == Error::BodyTooLarge)
                r.errorText = "response body exceeds " + std::to_string(s->maxBody) + " bytes";
            else
                r.errorText = s->errorBuffer[0] ? std::string(s->errorBuffer) : std::string(Curl().easyStrerror(code));
            r.body.clear();  // never hand over half an answer
        }
        Cleanup(*s);
        Deliver(s, std::move(r));  // posted before the request stops counting as in flight
        Finish(s);
    }
};

Client& Client::Instance() {
    static Client client;
    return client;
}

Client::Client() : _impl(std::make_unique<Impl>()) {
    // The queue must outlive the client: constructing it first orders their destruction.
    MainThreadQueue::Instance();
    // The worker reads this while setting a request up, so a new default also reaches requests
    // still queued.
    _impl->defaultTimeout = &_defaultTimeout;
}

Client::~Client() {
    // The worker must be joined before curl's global cleanup. The curlStarted test keeps a run
    // that sent nothing from loading libcurl just to clean it up.
    _impl->Stop();
    if (_impl->curlStarted) Curl().globalCleanup();
}

// Refusals also arrive through done in a posted task, never from inside this call, and they are
// not counted as in flight.
RequestHandle Client::Send(Request request, Callback done, LifeWatch owner, ProgressCallback progress) {
    auto s = std::make_shared<RequestState>();
    s->done = std::move(done);
    s->progress = std::move(progress);
    s->hasOwner = owner.Alive();
    s->owner = owner;
    s->requestFrame = Time::frameCount;
    // Read before request is moved from below. The limit is fixed here, so a later SetMaxBodyBytes
    // does not affect this request.
    s->maxBody = request.maxBodyBytes > 0 ? request.maxBodyBytes : _maxBodyBytes.load();
    s->request = std::move(request);
    RequestHandle handle(s);

    if (!HasHttpScheme(s->request.url)) {
        Response r;
        r.url = s->request.url;
        r.error = Error::InvalidRequest;
        r.errorText = "only http and https URLs are accepted";
        log::Warningf("Http.Send: refused a request: {}", r.errorText);
        Deliver(s, std::move(r));
        return handle;
    }
    if (const CurlLoad& curl = LoadCurl(); !curl.ok) {
        Response r;
        r.url = s->request.url;
        r.error = Error::Other;
        r.errorText = curl.error;
        log::Errorf("Http.Send: {}", r.errorText);
        Deliver(s, std::move(r));
        return handle;
    }
    _impl->curlStarted = true;
    // Counted before it is queued: the worker may finish it at once, and subtracting first would
    // wrap the unsigned count.
    _impl->inFlight.fetch_add(1);
    _impl->Start();
    {
        std::lock_guard lock(_impl->mutex);
        _impl->incoming.push_back(s);
    }
    _impl->Wake();
    return handle;
}

void Client::Shutdown() { _impl->Stop(); }

bool Client::Running() const { return _impl->worker.joinable(); }

// 0 restores the built-in limit instead of lifting it.
void Client::SetMaxBodyBytes(uint64_t bytes) { _maxBodyBytes = bytes > 0 ? bytes : kDefaultMaxBodyBytes; }

// Zero or a negative value gives 30 s.
void Client::SetDefaultTimeout(double seconds) { _defaultTimeout = seconds > 0 ? seconds : 30.0; }

size_t Client::InFlight() const { return _impl->inFlight.load(); }

RequestHandle Send(Request request, Callback done, LifeWatch owner, ProgressCallback progress) {
    return Client::Instance().Send(std::move(request), std::move(done), std::move(owner), std::move(progress));
}

RequestHandle Get(std::string url, Callback done, LifeWatch owner) {
    Request r;
    r.url = std::move(url);
    return Send(std::move(r), std::move(done), std::move(owner));
}

RequestHandle Post(std::string url, std::string body, std::string contentType, Callback done, LifeWatch owner) {
    Request r;
    r.method = Method::Post;
    r.url = std::move(url);
    r.body = std::move(body);
    // With no type given, curl labels the body application/x-www-form-urlencoded.
    if (!contentType.empty()) r.headers.Add("Content-Type", std::move(contentType));
    return Send(std::move(r), std::move(done), std::move(owner));
}

void Shutdown() { Client::Instance().Shutdown(); }

}  // namespace engine::http
