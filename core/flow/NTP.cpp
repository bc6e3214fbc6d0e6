/*
 * Keeps a wall clock as one offset, _base, added to the engine's count of real seconds since
 * start. SynchronizationTime chooses the source: the device clock at once, or GetNetWorkTime,
 * which takes the date from an answer's header through TryFormattingGMT. The address, the
 * local-time switch and the time-out are shared by the whole class, while the offset and the
 * running request belong to the instance.
 */
#include "core/flow/NTP.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/services/Settings.h"

#include <cmath>

namespace Zelv {

namespace {
// Grouped in one struct so that ResetForTests can restore every default with a single assignment.
// urlFormed is separate from url because an empty address is a valid, remembered result.
struct ClassState {
    bool urlFormed = false;
    std::string url;
    bool useLocalDateTime = false;
    bool toldDeviceTime = false;
    std::optional<double> timeout;
};
ClassState& CS() {
    static ClassState s;
    return s;
}

bool IsLoopbackHost(std::string_view hostPort) {
    std::string_view host = hostPort;
    // Brackets are handled first because an IPv6 address contains colons itself: "[::1]:8080"
    // becomes "[::1]", and "localhost:8080" becomes "localhost". Without a closing bracket, npos +
    // 1 wraps to 0, the host becomes empty and https is used.
    if (host.starts_with("[")) {
        host = host.substr(0, host.find(']') + 1);
    } else if (auto colon = host.rfind(':'); colon != std::string_view::npos) {
        host = host.substr(0, colon);
    }
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

void TellDeviceTime() {
    auto& s = CS();
    if (s.toldDeviceTime) return;
    s.toldDeviceTime = true;
    engine::log::Info("NTP: no time server is configured (setting timeServerHost); the clock uses the device time");
}
}  // namespace

const std::string& NTP::Url() {
    auto& s = CS();
    if (!s.urlFormed) {
        s.urlFormed = true;
        const std::string host = engine::Settings::Instance().TimeServerHost();
        if (!host.empty()) {
            const int64_t stamp = engine::datetime::LocalEpochSeconds(engine::datetime::NowUnix());
            std::string path = PathAndQuery;
            // PathAndQuery must keep its "{0}": if find returned npos, replace would throw.
            path.replace(path.find("{0}"), 3, std::to_string(stamp));
            s.url = std::string(IsLoopbackHost(host) ? "http://" : "https://") + host + path;
        }
    }
    return s.url;
}

// Unless the switch is on, this forms the address, so the host setting must be in place before the
// first call.
bool NTP::UseLocalDateTime() { return CS().useLocalDateTime || Url().empty(); }
void NTP::SetUseLocalDateTime(bool useLocal) { CS().useLocalDateTime = useLocal; }
void NTP::SetRequestTimeoutSeconds(std::optional<double> seconds) { CS().timeout = seconds; }
void NTP::ResetForTests() { CS() = ClassState{}; }

void NTP::Init() {
    MonoSingleton::Init();
    engine::DontDestroyOnLoad(GetGameObject());
    SetBaseFromDevice();
}

void NTP::SetBaseFromDevice() {
    // With the device at 1000.5 and 20 seconds elapsed, the base is 980.5; at 40 seconds elapsed,
    // Now gives 1020.5. A later change of the device clock does not move Now until the base is set
    // again.
    _base = static_cast<double>(engine::datetime::NowUnixMillis()) / 1000.0 - engine::Time::realtimeSinceStartup;
}

double NTP::Now() const { return _base + engine::Time::realtimeSinceStartup; }

double NTP::Today() const {
    auto local = NowLocal();
    local.hour = local.minute = local.second = 0;
    return static_cast<double>(engine::datetime::FromLocal(local));
}

double NTP::NowTimeStamp() const {
    // At two hours ahead of UTC, a Now of 1000.7 is floored to 1000 and gives 8200.
    return static_cast<double>(engine::datetime::LocalEpochSeconds(static_cast<int64_t>(std::floor(Now()))));
}

// On the device path complete runs before this call returns, so callers must be ready for it. If a
// network request fails without errorUseLocal, the base stays as it was.
void NTP::SynchronizationTime(std::function<void()> complete, std::function<void()> fail, bool errorUseLocal) {
    if (UseLocalDateTime()) {
        if (Url().empty()) TellDeviceTime();
        SetBaseFromDevice();
        if (complete) complete();
        return;
    }
    GetNetWorkTime(complete, [this, complete, fail, errorUseLocal] {
        if (errorUseLocal) {
            SetBaseFromDevice();
            if (complete) complete();
        } else if (fail) {
            fail();
        }
    });
}

void NTP::GetNetWorkTime(std::function<void()> success, std::function<void()> fail) {
    // There is one handle, so a new request replaces any that is still running.
    _request.Cancel();
    engine::http::Request request;
    request.url = Url();
    // An answer served from a cache could carry an old Date.
    request.headers.Add("Cache-Control", "no-cache");
    request.timeoutSeconds = CS().timeout.value_or(static_cast<double>(engine::Settings::Instance().HttpTimeoutSeconds()));
    _request = engine::http::Send(
        std::move(request),
        [this, success = std::move(success), fail = std::move(fail)](const engine::http::Response& r) {
            // Cleared before any callback, because a callback may start a new request and clearing
            // later would drop its handle.
            _request = {};
            if (!r.Received() || r.status >= 400) {
                if (fail) fail();
                engine::log::Info("网络对时失败");
                return;
            }
            auto date = r.headers.Get("DATE");
            int64_t parsed = 0;
            if (!date || !TryFormattingGMT(*date, parsed)) {
                engine::log::Info("对时失败！");
                if (fail) fail();
                return;
            }
            if (success) success();
            _base = static_cast<double>(parsed) - engine::Time::realtimeSinceStartup;
            engine::log::Info("互联网时间：" + engine::datetime::FormatLocal(parsed));
        },
        Life().Watch());
}

bool NTP::TryFormattingGMT(std::string_view gmt, int64_t& result) {
    result = 0;
    auto parsed = engine::datetime::ParseHttpDate(gmt);
    if (!parsed) {
        // The value comes from the network: only a bounded prefix goes to the log.
        std::string shown(gmt.substr(0, 64));
        // Control characters become '?', so the value cannot break the log line. The cast matters
        // where char is signed: bytes from 0x80 up would be negative and be replaced too.
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        engine::log::Error("NTP.TryFormattingGMT: cannot read the date \"" + shown + (gmt.size() > 64 ? "...\"" : "\""));
        engine::log::Info("时间转换错误...");
        return false;
    }
    result = *parsed;
    return true;
}

}  // namespace Zelv
