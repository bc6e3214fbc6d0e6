#pragma once
// Wall-clock dates for the game's services (network time, offers, agendas, install time).
// Instants are whole seconds since 1970-01-01T00:00:00Z ("Unix seconds"); conversions to and from
// the device's local time use the C library and the process's time zone (TZ), re-read on every
// call so a change of zone is followed. Game time (frames, deltas) is engine::Time, not this.
//
// Texts are parsed and written in the invariant form (English day and month names, digits 0-9),
// whatever the process locale.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::datetime {

// A calendar date and time of day, without a zone.
struct CivilTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 4;  // 0 = Sunday; filled by the conversions, ignored as input

    bool operator==(const CivilTime& o) const {
        return year == o.year && month == o.month && day == o.day && hour == o.hour && minute == o.minute && second == o.second;
    }
};

// --- the device clock --------------------------------------------------------------------
int64_t NowUnix();        // seconds
int64_t NowUnixMillis();  // milliseconds
// Tests: freeze the clock at this instant (milliseconds), or nullopt for the real clock.
void SetNowOverrideMillis(std::optional<int64_t> unixMillis);

// --- conversions -------------------------------------------------------------------------
CivilTime ToUtc(int64_t unixSeconds);
CivilTime ToLocal(int64_t unixSeconds);
int64_t FromUtc(const CivilTime& t);  // fields out of range are carried (month 13 = next January)
// A local time that falls in a daylight-saving gap is moved forward as the C library does.
int64_t FromLocal(const CivilTime& t);
// Offset of local time from UTC at that instant, in seconds (UTC+8 -> 28800).
int64_t LocalOffsetSeconds(int64_t unixSeconds);

// Whole seconds from 1970-01-01 00:00:00 taken as *device-local* time to the instant: the Unix time
// plus the zone's offset at the 1970 epoch (UTC+8: 28800 more). The game's stored time stamps use it.
int64_t LocalEpochSeconds(int64_t unixSeconds);
int64_t FromLocalEpochSeconds(int64_t localEpochSeconds);

// 100-nanosecond ticks since 0001-01-01T00:00:00 (the platform's date-time tick count).
int64_t TicksFromUnixMillis(int64_t unixMillis);
int64_t UnixMillisFromTicks(int64_t ticks);
// The tick count of the device's local time now (a local calendar reading, not an instant).
int64_t LocalTicksNow();

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// --- parsing (all return Unix seconds) ---------------------------------------------------
// Exactly "ddd, dd MMM yyyy HH:mm:ss GMT", e.g. "Fri, 18 Dec 2026 08:00:00 GMT": two-digit day,
// four-digit year, one blank between parts. Names match without regard to case; the day name must be
// a day name but is not checked against the date.
std::optional<int64_t> ParseRfc1123(std::string_view text);
// Exactly "ddd, dd MMM yyyy HH:mm:ss zzz" with zzz "+hh:mm", "+hhmm" or "+hh" (or '-'),
// e.g. "Fri, 18 Dec 2026 16:00:00 +0800".
std::optional<int64_t> ParseWithOffset(std::string_view text);
// The forgiving general form: ISO 8601 ("2026-12-18", "2026-12-18T08:00:00Z", with ".fff", "+08:00"),
// "2026/12/18 08:00:00", "12/18/2026 8:00:00 PM", "18 Dec 2026 08:00", RFC 1123/850 and C asctime
// forms. A text without a zone is local time. Fractions of a second are dropped.
std::optional<int64_t> ParseLenient(std::string_view text);
// The two older forms every web client must accept, both in universal time:
// "Sunday, 06-Nov-94 08:49:37 GMT" (a two-digit year more than 50 years ahead of the device's year
// is taken as the latest past year with those digits) and "Sun Nov  6 08:49:37 1994" (the day
// blank-padded or two digits).
std::optional<int64_t> ParseRfc850(std::string_view text);
std::optional<int64_t> ParseAsctime(std::string_view text);
// A web server's "Date" header as the network clock reads it: a text containing "+0" has every
// "GMT" removed and is read with ParseWithOffset; otherwise a text containing "GMT" (any case) is
// read with ParseRfc1123, else ParseRfc850; otherwise with ParseAsctime, else ParseLenient.
std::optional<int64_t> ParseHttpDate(std::string_view text);

// --- formatting --------------------------------------------------------------------------
std::string FormatRfc1123(int64_t unixSeconds);      // "Thu, 18 Dec 2026 08:00:00 GMT"
std::string FormatIso8601Utc(int64_t unixSeconds);   // "2026-12-18T08:00:00Z"
std::string FormatIso8601Local(int64_t unixSeconds); // "2026-12-18T16:00:00+08:00"
std::string FormatLocal(int64_t unixSeconds);        // "2026-12-18 16:00:00"
std::string FormatCompactLocal(int64_t unixSeconds); // "20261218T160000" (file-name stamps)
std::string FormatCivil(const CivilTime& t);         // "2026-12-18 16:00:00"

}  // namespace engine::datetime
