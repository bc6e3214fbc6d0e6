#pragma once
// HTTP client. Requests run on one worker thread (libcurl, loaded at the first request); every
// answer is handed to the main thread through engine::MainThreadQueue, in a frame after the request
// (see LaterFrame.h). When libcurl cannot be loaded, requests end with Error::Other.
//
//   engine::http::Request req;
//   req.url = "http://127.0.0.1:8080/ping";
//   engine::http::Send(std::move(req), [](const engine::http::Response& r) { ... }, Life().Watch());
//
// A request bound to an owner (a LifeWatch) never calls back once the owner has died; a request
// whose handle was cancelled never calls back. Only http and https URLs are accepted.
// Response bodies are never logged.
#include "engine/base/Lifetime.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::http {

enum class Method { Get, Post, Head };

// Header fields in received order; names compare case-insensitively.
class Headers {
public:
    void Add(std::string name, std::string value);
    void Clear() { _fields.clear(); }
    // The first value of the field, or nullopt.
    std::optional<std::string> Get(std::string_view name) const;
    std::vector<std::string> GetAll(std::string_view name) const;
    bool Has(std::string_view name) const { return Get(name).has_value(); }
    const std::vector<std::pair<std::string, std::string>>& Fields() const { return _fields; }
    size_t Size() const { return _fields.size(); }

private:
    std::vector<std::pair<std::string, std::string>> _fields;
};

bool EqualsIgnoreCase(std::string_view a, std::string_view b);

struct Request {
    Method method = Method::Get;
    std::string url;
    Headers headers;
    std::string body;                 // sent with Post
    double timeoutSeconds = 30;       // whole exchange; <= 0 means the client default
    double connectTimeoutSeconds = 0; // <= 0: the whole time-out
    uint64_t maxBodyBytes = 0;        // 0: the client's cap (Client::SetMaxBodyBytes)
    bool followRedirects = false;     // at most 5, http/https only
};

enum class Error {
    None,
    InvalidRequest,     // bad URL or scheme, refused before sending
    ConnectionFailed,   // refused, unreachable, name not resolved
    Timeout,
    BodyTooLarge,
    Interrupted,        // the peer closed the connection or sent a broken answer
    Other,
};
std::string_view ErrorName(Error e);

struct Response {
    int status = 0;  // HTTP status; 0 when no answer was received
    Headers headers;
    std::string body;
    Error error = Error::None;
    std::string errorText;  // empty when error == None
    std::string url;        // as requested

    // An answer was received (any status).
    bool Received() const { return error == Error::None && status > 0; }
    // An answer with a 2xx status.
    bool Ok() const { return Received() && status >= 200 && status < 300; }
};

using Callback = std::function<void(const Response&)>;
// Bytes received so far and the expected total (0 when unknown); main thread, at most once a frame.
using ProgressCallback = std::function<void(uint64_t received, uint64_t total)>;

namespace detail {
struct RequestState;
}

// Cancels a request; the callbacks of a cancelled request never run. Copies share the request.
class RequestHandle {
public:
    RequestHandle() = default;
    explicit RequestHandle(std::shared_ptr<detail::RequestState> s) : _state(std::move(s)) {}
    // Main thread. No callback runs after this; the transfer is stopped.
    void Cancel();
    // Sent and neither answered, failed nor cancelled yet.
    bool Pending() const;
    bool IsValid() const { return static_cast<bool>(_state); }

private:
    std::shared_ptr<detail::RequestState> _state;
};

class Client {
public:
    static Client& Instance();
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Main thread. `done` runs once with the answer or the error, in a later frame, unless cancelled
    // or the owner (when given) has died.
    RequestHandle Send(Request request, Callback done, LifeWatch owner = {}, ProgressCallback progress = {});

    // Stops and joins the worker: transfers not yet answered end and their callbacks never run
    // (answers already handed to the main-thread queue are still delivered). Send starts it again.
    // Also done when the program exits.
    void Shutdown();
    bool Running() const;

    void SetMaxBodyBytes(uint64_t bytes);  // default 64 MiB
    uint64_t MaxBodyBytes() const { return _maxBodyBytes.load(); }
    void SetDefaultTimeout(double seconds);  // used when a request has none; default 30 s
    size_t InFlight() const;

    static constexpr uint64_t kDefaultMaxBodyBytes = 64ull * 1024 * 1024;

private:
    Client();
    struct Impl;
    std::unique_ptr<Impl> _impl;
    std::atomic<uint64_t> _maxBodyBytes{kDefaultMaxBodyBytes};
    std::atomic<double> _defaultTimeout{30.0};
};

// Client::Instance().Send(...)
RequestHandle Send(Request request, Callback done, LifeWatch owner = {}, ProgressCallback progress = {});
RequestHandle Get(std::string url, Callback done, LifeWatch owner = {});
RequestHandle Post(std::string url, std::string body, std::string contentType, Callback done, LifeWatch owner = {});
void Shutdown();

}  // namespace engine::http
