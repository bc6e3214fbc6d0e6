/*
 * Checks date conversion, parsing, formatting and the clock against fixed instants, above all
 * 08:00 UTC on 18 December 2026 written in many ways. Civil conversions are compared with the C
 * library, parsers run over tables of accepted and refused texts, and formatted texts are fed back
 * into the parsers. The time zone and the clock override act on the whole process, so a test that
 * depends on one sets it before the calls, and an override is cleared with nullopt before its test
 * ends.
 */
#include "engine/services/DateTime.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <random>
#include <string>
#include <vector>

using namespace engine::datetime;
using testsupport::ScopedTimeZone;

namespace {
constexpr int64_t k0800Z = 1797580800;  // 2026-12-18T08:00:00Z, a Friday
}

TEST(DateTime, CivilConversionsAgreeWithTheCLibrary) {
    // The fixed seed repeats the same sequence on each run with the same standard library, so a
    // failing value can be reproduced.
    std::mt19937_64 rng(11);
    std::uniform_int_distribution<int64_t> any(-2208988800LL, 4102444800LL);  // 1900 .. 2100
    for (int i = 0; i < 20000; ++i) {
        // The first four rounds use chosen edges: the epoch, the second before it, the start of 29
        // February 2000, and 2100-02-28T23:59:59, which lies past the random range. 2100 has no
        // leap day, so the next second after that one is 1 March.
        const int64_t s = i < 4 ? std::vector<int64_t>{0, -1, 951782400, 4107542399}[i] : any(rng);
        const std::time_t tt = static_cast<std::time_t>(s);
        std::tm tm{};
        ASSERT_NE(gmtime_r(&tt, &tm), nullptr);
        const CivilTime c = ToUtc(s);
        // struct tm counts years from 1900 and months from 0, while CivilTime holds plain calendar
        // numbers, hence the added 1900 and 1.
        ASSERT_EQ(c.year, tm.tm_year + 1900) << s;
        ASSERT_EQ(c.month, tm.tm_mon + 1) << s;
        ASSERT_EQ(c.day, tm.tm_mday) << s;
        // The three clock fields are compared as one second of the day: 08:00:00 is 28800 on both
        // sides.
        ASSERT_EQ(c.hour * 3600 + c.minute * 60 + c.second, tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) << s;
        // Both sides count weekdays from Sunday as 0, so a Friday is 5.
        ASSERT_EQ(c.weekday, tm.tm_wday) << s;
        ASSERT_EQ(FromUtc(c), s);
    }
    // Out-of-range fields carry over.
    EXPECT_EQ(FromUtc({2026, 13, 1, 0, 0, 0}), FromUtc({2027, 1, 1, 0, 0, 0}));
    // The weekday is left out here: the six date and time fields are enough for FromUtc.
    EXPECT_EQ(FromUtc({2026, 12, 18, 8, 0, 0}), k0800Z);
    // 2000 is a leap year because it divides by 400; 1900 divides by 100 but not by 400, so it is
    // not.
    EXPECT_TRUE(IsLeapYear(2000) && IsLeapYear(2028) && !IsLeapYear(1900) && !IsLeapYear(2027));
    EXPECT_EQ(DaysInMonth(2028, 2), 29);
    EXPECT_EQ(DaysInMonth(2100, 2), 28);
}

TEST(DateTime, LocalTimeFollowsTheZone) {
    struct Case {
        const char* tz;
        int64_t instant;
        CivilTime local;
        int64_t offset;
        // LocalEpochSeconds adds this offset, not the one in force at the instant. For New York in
        // July the stamp is the instant minus 18000, although the local clock is only 14400 behind
        // UTC.
        int64_t offsetAtEpoch;
    };
    const std::vector<Case> cases = {
        {"UTC", k0800Z, {2026, 12, 18, 8, 0, 0}, 0, 0},
        {"Asia/Shanghai", k0800Z, {2026, 12, 18, 16, 0, 0}, 28800, 28800},
        {"America/New_York", k0800Z, {2026, 12, 18, 3, 0, 0}, -18000, -18000},
        // Summer time: the offset now differs from the offset at the 1970 epoch.
        {"America/New_York", FromUtc({2026, 7, 1, 12, 0, 0}), {2026, 7, 1, 8, 0, 0}, -14400, -18000},
        {"Asia/Kolkata", k0800Z, {2026, 12, 18, 13, 30, 0}, 19800, 19800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " " + FormatIso8601Utc(c.instant));
        // Must come before the conversions, which use the zone in force when they are called.
        ScopedTimeZone tz(c.tz);
        EXPECT_EQ(ToLocal(c.instant), c.local);
        EXPECT_EQ(LocalOffsetSeconds(c.instant), c.offset);
        EXPECT_EQ(FromLocal(c.local), c.instant);
        // The stored stamps: Unix time plus the zone's offset at the epoch.
        EXPECT_EQ(LocalEpochSeconds(c.instant), c.instant + c.offsetAtEpoch);
        // The added offset is the same all year, so the stamp can be turned back without knowing
        // whether summer time applied.
        EXPECT_EQ(FromLocalEpochSeconds(LocalEpochSeconds(c.instant)), c.instant);
    }
}

TEST(DateTime, ExactWebDateForms) {
    ScopedTimeZone tz("Asia/Shanghai");  // the zone must not matter to zoned forms
    struct Case {
        const char* text;
        // An optional keeps a refusal apart from the epoch, which parses to 0.
        std::optional<int64_t> rfc;     // ParseRfc1123
        std::optional<int64_t> offset;  // ParseWithOffset
    };
    // No text here is taken by both parsers: GMT belongs to ParseRfc1123, a numeric offset to
    // ParseWithOffset. The offset is subtracted, so 16:00 at +0800, 13:30 at +0530 and 03:00 at
    // -0500 all come to 08:00 UTC. An offset with 60 minutes, one of 15 hours and one without a
    // sign are refused.
    const std::vector<Case> cases = {
        {"Fri, 18 Dec 2026 08:00:00 GMT", k0800Z, std::nullopt},
        {"fri, 18 DEC 2026 08:00:00 gmt", k0800Z, std::nullopt},  // names without regard to case
        {"Tue, 29 Feb 2028 23:59:59 GMT", FromUtc({2028, 2, 29, 23, 59, 59}), std::nullopt},
        {"Thu, 01 Jan 1970 00:00:00 GMT", 0, std::nullopt},
        {"Fri, 18 Dec 2026 16:00:00 +0800", std::nullopt, k0800Z},
        {"Fri, 18 Dec 2026 16:00:00 +08:00", std::nullopt, k0800Z},
        {"Fri, 18 Dec 2026 16:00:00 +08", std::nullopt, k0800Z},
        {"Fri, 18 Dec 2026 03:00:00 -0500", std::nullopt, k0800Z},
        {"Fri, 18 Dec 2026 13:30:00 +0530", std::nullopt, k0800Z},
        // Refused by both:
        {"Thu, 18 Dec 2026 08:00:00 GMT", k0800Z, std::nullopt},        // a day name that disagrees is not checked
        {"Xyz, 18 Dec 2026 08:00:00 GMT", std::nullopt, std::nullopt},   // but it must be a day name
        {"Fri, 8 Dec 2026 08:00:00 GMT", std::nullopt, std::nullopt},    // one-digit day
        {"Fri, 18 Dec 26 08:00:00 GMT", std::nullopt, std::nullopt},     // two-digit year
        {"Mon, 29 Feb 2027 08:00:00 GMT", std::nullopt, std::nullopt},   // no such day
        {"Fri, 18 Dec 2026 24:00:00 GMT", std::nullopt, std::nullopt},
        {"Fri, 18 Dec 2026 08:60:00 GMT", std::nullopt, std::nullopt},
        {"Fri, 18 Dec 2026 08:00:00 UTC", std::nullopt, std::nullopt},
        {"Fri, 18 Dec 2026 08:00:00 GMT ", std::nullopt, std::nullopt},  // trailing blank
        {"Fri,18 Dec 2026 08:00:00 GMT", std::nullopt, std::nullopt},
        {"Fri, 18 Dec 2026 16:00:00 +0860", std::nullopt, std::nullopt},
        {"Fri, 18 Dec 2026 16:00:00 +1500", std::nullopt, std::nullopt},
        {"Fri, 18 Dec 2026 16:00:00 0800", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseRfc1123(c.text), c.rfc);
        EXPECT_EQ(ParseWithOffset(c.text), c.offset);
    }
}

TEST(DateTime, ServerDateHeaderTakesTheNetworkClockRoute) {
    // Decides the result for "2026-12-18 16:00:00", which names no zone and is 08:00 UTC in
    // Shanghai. The form that ends in the year names none either, but is read as UTC here.
    ScopedTimeZone tz("Asia/Shanghai");
    const std::vector<std::pair<const char*, std::optional<int64_t>>> cases = {
        {"Fri, 18 Dec 2026 08:00:00 GMT", k0800Z},
        {"Fri, 18 Dec 2026 16:00:00 GMT+0800", k0800Z},   // "GMT" removed, then the offset form
        {"Fri, 18 Dec 2026 16:00:00 +0800", k0800Z},
        {"Fri, 18 Dec 2026 08:00:00 gmt", k0800Z},
        {"2026-12-18T08:00:00Z", k0800Z},                  // no "GMT": the general form
        {"2026-12-18 16:00:00", k0800Z},                   // no zone: device-local time
        {"Fri, 18 Dec 2026 16:00:00 +0800 GMT", std::nullopt},  // blank left behind: not exact
        // The two older forms a web server may still send, both universal time:
        {"Friday, 18-Dec-26 08:00:00 GMT", k0800Z},
        {"friday, 18-dec-26 08:00:00 gmt", k0800Z},
        {"Sunday, 06-Nov-94 08:49:37 GMT", FromUtc({1994, 11, 6, 8, 49, 37})},
        {"Fri Dec 18 08:00:00 2026", k0800Z},
        {"Sun Nov  6 08:49:37 1994", FromUtc({1994, 11, 6, 8, 49, 37})},
        {"Fri, 18-Dec-26 08:00:00 GMT", std::nullopt},       // a short day name in the long form
        {"Friday, 18-Dec-2026 08:00:00 GMT", std::nullopt},  // four digits where two belong
        {"Friday, 31-Feb-26 08:00:00 GMT", std::nullopt},
        {"Sun Nov  6 25:49:37 1994", std::nullopt},
        {"Sun Nov  6 08:49:37 1994 GMT", std::nullopt},
        {"garbage", std::nullopt},
        {"", std::nullopt},
    };
    // With the clock held in 2026, 26 reads as 2026 and 94 as 1994, since 2094 would lie 68 years
    // ahead. The result then does not depend on the day the test runs.
    SetNowOverrideMillis(k0800Z * 1000);  // two-digit years are read against the device's year
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseHttpDate(text), expected);
    }
    // Gives back the real clock, as the override would otherwise reach later tests in the same
    // process.
    SetNowOverrideMillis(std::nullopt);
}

TEST(DateTime, LenientFormsReadLocalTimeWhenNoZoneIsGiven) {
    ScopedTimeZone tz("Asia/Shanghai");
    // Midnight on 18 December in Shanghai is 16:00 UTC on the day before.
    const int64_t localMidnight = FromUtc({2026, 12, 17, 16, 0, 0});
    // Slashed dates that end in the year put the month first. With AM and PM, 4:00 PM is 16:00 and
    // 12:00 AM is 00:00, while 16:00 PM is refused. A fraction of a second is dropped, and a
    // missing time means local midnight. Unlike in ParseHttpDate, the form that ends in the year
    // is local time here.
    const std::vector<std::pair<const char*, std::optional<int64_t>>> cases = {
        {"2026-12-18T08:00:00Z", k0800Z},
        {"2026-12-18T08:00:00.123Z", k0800Z},
        {"2026-12-18T16:00:00+08:00", k0800Z},
        {"2026-12-18T03:00:00-0500", k0800Z},
        {"2026-12-18 16:00:00", k0800Z},
        {"2026-12-18 16:00", k0800Z},
        {"2026/12/18 16:00:00", k0800Z},
        {"2026-12-18", localMidnight},
        {"12/18/2026 4:00:00 PM", k0800Z},
        {"12/18/2026 12:00:00 AM", localMidnight},
        {"18 Dec 2026 16:00", k0800Z},
        {"December 18, 2026 16:00:00", k0800Z},
        {"Fri, 18 Dec 2026 08:00:00 GMT", k0800Z},
        {"18 Dec 2026 08:00:00 UTC", k0800Z},
        {"Friday, 18-Dec-26 08:00:00 GMT", k0800Z},
        {"Fri Dec 18 16:00:00 2026", k0800Z},
        {"  2026-12-18 16:00:00  ", k0800Z},
        // Refused:
        {"", std::nullopt},
        {"hello", std::nullopt},
        {"16:00:00", std::nullopt},
        {"2026-13-01", std::nullopt},
        {"2026-02-30", std::nullopt},
        {"32 Dec 2026", std::nullopt},
        {"2026-12-18 25:00", std::nullopt},
        {"13/18/2026", std::nullopt},
        {"2026-12-18 16:00:00 PM", std::nullopt},
        {"2026-12-18 16:00:00 +9900", std::nullopt},
        {"Dec Jan 2026", std::nullopt},
        {"2026-12-18 16:00:00 #", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseLenient(text), expected);
    }
}

TEST(DateTime, FormattingRoundTrips) {
    ScopedTimeZone tz("Asia/Shanghai");
    EXPECT_EQ(FormatRfc1123(k0800Z), "Fri, 18 Dec 2026 08:00:00 GMT");
    EXPECT_EQ(FormatIso8601Utc(k0800Z), "2026-12-18T08:00:00Z");
    EXPECT_EQ(FormatIso8601Local(k0800Z), "2026-12-18T16:00:00+08:00");
    EXPECT_EQ(FormatLocal(k0800Z), "2026-12-18 16:00:00");
    EXPECT_EQ(FormatCompactLocal(k0800Z), "20261218T160000");
    {
        // The same instant under a zone west of UTC: 08:00 less 5 hours is 03:00, and the offset
        // is written with a minus sign.
        ScopedTimeZone ny("America/New_York");
        EXPECT_EQ(FormatIso8601Local(k0800Z), "2026-12-18T03:00:00-05:00");
    }
    std::mt19937_64 rng(5);
    std::uniform_int_distribution<int64_t> any(0, 4102444800LL);
    for (int i = 0; i < 2000; ++i) {
        const int64_t s = any(rng);
        ASSERT_EQ(ParseRfc1123(FormatRfc1123(s)), s) << FormatRfc1123(s);
        ASSERT_EQ(ParseLenient(FormatIso8601Utc(s)), s);
        ASSERT_EQ(ParseLenient(FormatIso8601Local(s)), s);
        // FormatLocal writes no zone, so this round trip works only while the same zone is in
        // force for writing and reading.
        ASSERT_EQ(ParseLenient(FormatLocal(s)), s);
    }
}

TEST(DateTime, TicksAndTheClockOverride) {
    // One millisecond is 10000 ticks: the difference between this value and the next, divided by
    // k0800Z * 1000, gives that factor.
    EXPECT_EQ(TicksFromUnixMillis(0), 621355968000000000LL);
    EXPECT_EQ(TicksFromUnixMillis(k0800Z * 1000), 639331776000000000LL);
    // 12345 ticks are 1.2345 milliseconds, and the part below a millisecond is dropped.
    EXPECT_EQ(UnixMillisFromTicks(639331776000000000LL + 12345), k0800Z * 1000 + 1);
    EXPECT_EQ(UnixMillisFromTicks(TicksFromUnixMillis(-1)), -1);

    // The 999 milliseconds show that NowUnix cuts to the whole second instead of rounding up.
    SetNowOverrideMillis(k0800Z * 1000 + 999);
    EXPECT_EQ(NowUnix(), k0800Z);
    EXPECT_EQ(NowUnixMillis(), k0800Z * 1000 + 999);
    {
        ScopedTimeZone tz("Asia/Shanghai");
        // Shanghai's 28800 seconds are added before the change to ticks, and the milliseconds are
        // kept.
        EXPECT_EQ(LocalTicksNow(), TicksFromUnixMillis((k0800Z + 28800) * 1000 + 999));
    }
    // This is -1.5 seconds; cutting toward zero would give -1, rounding down gives -2.
    SetNowOverrideMillis(-1500);
    EXPECT_EQ(NowUnix(), -2);  // whole seconds round down before 1970 too
    SetNowOverrideMillis(std::nullopt);
    // The two clocks are read one after the other and may fall in different seconds, hence the
    // margin.
    EXPECT_NEAR(static_cast<double>(NowUnix()), static_cast<double>(std::time(nullptr)), 2.0);
}
