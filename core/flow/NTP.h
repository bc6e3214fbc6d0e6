#pragma once
// The network-synchronised wall clock. At the first load it reads the "Date" header of a small file
// request on the time server ("/Games/swift_gale_dasher/ntp.bin?t={0}"); from then on Now is that
// time plus the real time elapsed since the application started. Until a synchronisation succeeds,
// Now follows the device clock.
//
// The host is the setting timeServerHost (host[:port]); a loopback host is asked over http, every
// other over https. With no host set the clock uses the device time (the local-time switch), says
// so once in the log, and every synchronisation succeeds at once.
//
// Times are Unix seconds (instants); their device-local readings come from engine::datetime.
#include "core/toolkit/Singleton.h"
#include "engine/http/Http.h"
#include "engine/services/DateTime.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Zelv {

class NTP : public Brantle::MonoSingleton<NTP> {
public:
    static constexpr const char* PathAndQuery = "/Games/swift_gale_dasher/ntp.bin?t={0}";

    // The request address, formed once when first asked for; empty when no host is set.
    static const std::string& Url();
    // True when synchronising uses the device clock: switched on, or no time server configured.
    static bool UseLocalDateTime();
    static void SetUseLocalDateTime(bool useLocal);

    // The synchronised time at the moment the application started (the clock's base).
    double SynchronizationDateTime() const { return _base; }
    // The base plus the real time since start-up.
    double Now() const;
    engine::datetime::CivilTime NowLocal() const { return engine::datetime::ToLocal(static_cast<int64_t>(Now())); }
    // Midnight (device-local) of Now, as an instant.
    double Today() const;
    // Now as whole seconds from 1970-01-01 00:00 device-local time (the offers' clock).
    double NowTimeStamp() const;

    // Synchronises, then calls complete or fail. With errorUseLocal a failure sets the base from the
    // device clock and counts as success.
    void SynchronizationTime(std::function<void()> complete, std::function<void()> fail, bool errorUseLocal);
    // The request itself: success after the base was read from the answer, fail otherwise.
    void GetNetWorkTime(std::function<void()> success, std::function<void()> fail);
    // A web date value as an instant; false (logged) when it cannot be read.
    static bool TryFormattingGMT(std::string_view gmt, int64_t& result);

    // The request's time-out: the setting httpTimeoutSeconds unless set here (tests).
    static void SetRequestTimeoutSeconds(std::optional<double> seconds);
    // Tests: forget the address, the switch and the once-only log line.
    static void ResetForTests();

protected:
    void Init() override;

private:
    void SetBaseFromDevice();
    double _base = 0;
    engine::http::RequestHandle _request;
};

}  // namespace Zelv
