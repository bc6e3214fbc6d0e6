// The network clock against a time server on 127.0.0.1 started by the test, and the game clock
// (race timer, alarms, once-a-second tick, periodic resets). The 3-second retry waits are frames
// of simulated time; only the HTTP answers take real time.
#include "FlowTestSupport.h"

#include "core/flow/NTP.h"
#include "core/flow/StartupCommands.h"
#include "core/flow/TimeManager.h"
#include "engine/base/Time.h"
#include "engine/kernel/Loop.h"
#include "engine/services/DateTime.h"
#include "engine/services/Settings.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace Zelv;
using flowtest::Answer;
using flowtest::TimeServer;
using flowtest::ZoneGuard;

namespace {

// Adds to the clean world of each test the setting that points the clock at the test's own server.
class ClockTest : public flowtest::FlowTest {
protected:
    // The port is known only once the server runs, so the server has to be made first.
    void UseServer(int port) {
        ASSERT_TRUE(engine::Settings::Instance().Set("timeServerHost", "127.0.0.1:" + std::to_string(port)));
    }
    // The same instant the scripted server sends in its Date header, so a synchronised clock must
    // show this value.
    const int64_t kServerTime = *engine::datetime::ParseRfc1123("Thu, 18 Dec 2026 08:00:00 GMT");
};

}  // namespace

TEST_F(ClockTest, TheDateHeaderOfTheServerSetsTheClock) {
    // In this notation the sign is reversed: CST-8 lies eight hours ahead of UTC, so 08:00 GMT is
    // 16:00 local time, as checked below.
    ZoneGuard zone("CST-8");
    TimeServer server({Answer::Ok});
    UseServer(server.Port());
    auto sync = std::make_shared<NtpSyncCommand>();
    sync->Execute();
    // The answer comes over a real socket, so each frame also waits a real millisecond; without it
    // the 2000 frames could pass before the server replies.
    ASSERT_TRUE(RunUntil([&] { return sync->Complete(); }, 2000, 1.0 / 60, 1));
    EXPECT_EQ(sync->Attempts(), 1);
    EXPECT_EQ(Stand().loadingScreen.captions, std::vector<std::string>{NtpSyncCommand::CaptionConnecting});

    auto* ntp = NTP::Instance();
    EXPECT_NEAR(ntp->Now(), static_cast<double>(kServerTime), 1e-6);
    EXPECT_EQ(ntp->NowLocal().hour, 16);
    EXPECT_TRUE(log.Contains("互联网时间：2026-12-18 16:00:00"));
    // From then on the clock runs with real time, whatever the time scale.
    engine::Time::timeScale = 0;
    // 30 frames of 0.1 s make the 3 s expected below, though the time scale is 0.
    engine::Loop::RunFrames(30, 0.1);
    EXPECT_NEAR(ntp->Now(), static_cast<double>(kServerTime) + 3.0, 1e-6);
    // This value is shifted to local time: 3 s passed plus 8 * 3600 = 28800 s for the zone.
    EXPECT_NEAR(ntp->NowTimeStamp(), static_cast<double>(kServerTime + 3 + 8 * 3600), 1e-6);

    ASSERT_EQ(server.queries.size(), 1u);
    EXPECT_FALSE(server.queries[0].empty());
    // Searching for the first character that is not a digit and finding none shows that the query
    // value is a plain number.
    EXPECT_EQ(server.queries[0].find_first_not_of("0123456789"), std::string::npos) << server.queries[0];
    EXPECT_EQ(server.cacheControl, "no-cache");
    EXPECT_EQ(NTP::Url().rfind("http://127.0.0.1:", 0), 0u);
}

TEST_F(ClockTest, AFailedTimeRequestRetriesEveryThreeSecondsWithItsCaptionUntilTheServerRecovers) {
    // The log line tells two kinds of failure apart: a request that failed, and an answer without
    // a usable date. The status 500 answer carries a valid Date header, so that case also shows
    // that the header of a failed answer is not used.
    struct Case {
        const char* name;
        Answer failure;
        const char* logLine;
    } cases[] = {
        {"status 500", Answer::Status500, "网络对时失败"},
        {"garbage date", Answer::GarbageDate, "对时失败！"},
        {"no date", Answer::NoDate, "对时失败！"},
        {"time-out", Answer::TooSlow, "网络对时失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture cleans up once per test, not per case, so the clock set by the previous case
        // has to be cleared here.
        flowtest::ResetWorld();
        log.Clear();
        // Shorter than the 700 ms the slow answer takes, so that case runs into the time-out.
        NTP::SetRequestTimeoutSeconds(0.25);
        TimeServer server({c.failure, c.failure, Answer::Ok});
        UseServer(server.Port());

        auto sync = std::make_shared<NtpSyncCommand>();
        sync->Execute();
        // Each failure shows the retry caption; the next try comes 3 s of game time later.
        std::vector<double> failedAt, triedAt{engine::Time::time};
        int attempts = 1;
        // Starts behind the captions already shown, so the predicate looks at each new one once.
        size_t captions = Stand().loadingScreen.captions.size();
        ASSERT_TRUE(RunUntil(
            [&] {
                auto& all = Stand().loadingScreen.captions;
                for (; captions < all.size(); ++captions)
                    if (all[captions] == NtpSyncCommand::CaptionRetry) failedAt.push_back(engine::Time::time);
                if (sync->Attempts() != attempts) {
                    attempts = sync->Attempts();
                    triedAt.push_back(engine::Time::time);
                }
                return sync->Complete();
            },
            20000, 0.05, 1));
        EXPECT_EQ(sync->Attempts(), 3);
        EXPECT_EQ(server.Served(), 3u);
        ASSERT_EQ(failedAt.size(), 2u);
        ASSERT_EQ(triedAt.size(), 3u);
        // Pairs each failure with the try that follows it. The upper margin of 0.1 s is two frames
        // of 0.05 s: a failure seen at 1.00 must be followed by a try between 4.00 and 4.10.
        for (int i = 0; i < 2; ++i) {
            EXPECT_GE(triedAt[i + 1] - failedAt[i], 3.0 - 1e-9);
            EXPECT_LE(triedAt[i + 1] - failedAt[i], 3.0 + 0.1);
        }
        EXPECT_EQ(log.Count(c.logLine), 2u);
        EXPECT_EQ(Stand().loadingScreen.caption, NtpSyncCommand::CaptionConnecting);
        EXPECT_NEAR(NTP::Instance()->Now(), static_cast<double>(kServerTime), 1e-6);
    }
}

TEST_F(ClockTest, WithoutATimeServerTheClockIsTheDeviceClockAndSaysSoOnce) {
    ASSERT_TRUE(NTP::Url().empty());
    EXPECT_TRUE(NTP::UseLocalDateTime());
    auto sync = std::make_shared<NtpSyncCommand>();
    sync->Execute();
    EXPECT_TRUE(sync->Complete());  // no request: within its own execution
    auto again = std::make_shared<NtpSyncCommand>();
    again->Execute();
    EXPECT_TRUE(again->Complete());
    // Two commands ran, yet the notice is logged once.
    EXPECT_EQ(log.Count("NTP: no time server is configured (setting timeServerHost); the clock uses the device time"), 1u);
    // The device clock moves on between the two readings, hence the tolerance of 2 s.
    EXPECT_NEAR(NTP::Instance()->Now(), static_cast<double>(engine::datetime::NowUnixMillis()) / 1000.0, 2.0);
}

TEST_F(ClockTest, WebDatesAreReadInTheirThreeForms) {
    // Matters for the text without a zone: 16:00 is read as local time and gives 08:00 GMT only in
    // a zone eight hours ahead.
    ZoneGuard zone("CST-8");
    const int64_t t = *engine::datetime::ParseRfc1123("Thu, 18 Dec 2026 08:00:00 GMT");
    struct Case {
        const char* text;
        std::optional<int64_t> instant;
    } cases[] = {
        {"Thu, 18 Dec 2026 08:00:00 GMT", t},
        {"thu, 18 dec 2026 08:00:00 gmt", t},
        {"Thu, 18 Dec 2026 16:00:00 +0800", t},
        {"Thu, 18 Dec 2026 08:00:00 GMT+0000", t},
        {"Thu, 18 Dec 2026 16:00:00 +08:00 trailing", std::nullopt},
        {"Friday, 18-Dec-26 08:00:00 GMT", t},
        {"Fri Dec 18 08:00:00 2026", t},
        {"2026-12-18T08:00:00Z", t},
        {"2026-12-18 16:00:00", t},  // no zone: device-local time
        {"the day after tomorrow", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // Starts at -1 so that the 0 expected after a failure must have been written by the call.
        int64_t out = -1;
        log.Clear();
        const bool ok = NTP::TryFormattingGMT(c.text, out);
        EXPECT_EQ(ok, c.instant.has_value()) << c.text;
        if (c.instant) {
            EXPECT_EQ(out, *c.instant) << c.text;
        } else {
            EXPECT_EQ(out, 0) << c.text;
            EXPECT_TRUE(log.Contains("时间转换错误...")) << c.text;
        }
    }
}

TEST_F(ClockTest, TheRaceTimerFollowsScaledTimeAndItsOneSkippedReset) {
    auto* clock = TimeManager::Instance();
    engine::Loop::Frame(0.1);  // the clock starts
    clock->StartRaceTimer(true);
    // Ten frames of 0.1 s add 1 s. The same ten frames at time scale 0, and five more after the
    // stop, must add nothing.
    engine::Loop::RunFrames(10, 0.1);
    EXPECT_NEAR(clock->RaceTime.Value(), 1.0f, 1e-4);
    engine::Time::timeScale = 0;
    engine::Loop::RunFrames(10, 0.1);
    EXPECT_NEAR(clock->RaceTime.Value(), 1.0f, 1e-4);
    engine::Time::timeScale = 1;
    clock->StopRaceTimer();
    engine::Loop::RunFrames(5, 0.1);
    EXPECT_NEAR(clock->RaceTime.Value(), 1.0f, 1e-4);

    clock->IgnoreNextReset();
    clock->StartRaceTimer(true);  // the skip is used up here
    EXPECT_NEAR(clock->RaceTime.Value(), 1.0f, 1e-4);
    clock->StartRaceTimer(true);
    EXPECT_EQ(clock->RaceTime.Value(), 0.0f);
    // The skip is spent by a start that resets nothing, and the timer then runs on for 0.5 s. The
    // next start with reset must therefore bring it to 0, not find a skip left over.
    clock->IgnoreNextReset();
    clock->StartRaceTimer(false);  // a start without reset also uses it up
    engine::Loop::RunFrames(5, 0.1);
    clock->StartRaceTimer(true);
    EXPECT_EQ(clock->RaceTime.Value(), 0.0f);
}

TEST_F(ClockTest, AlarmsFireWhenDueAndADuplicateKeepsTheLaterOne) {
    auto* clock = TimeManager::Instance();
    // The alarms are placed around this instant: those at now - 1 are already due at the first
    // check, the one at now + 3600 can't come due during the test.
    const int64_t now = TimeManager::RealUtcTime();
    std::vector<std::string> fired;
    clock->RegisterNewTimer("due", now - 1, [&] { fired.push_back("due"); });
    clock->RegisterNewTimer("later", now + 3600, [&] { fired.push_back("later"); });
    // Registers its own id again from within its action. If the id were removed after the action
    // ran, the new alarm would be lost with it.
    clock->RegisterNewTimer("again", now - 1, [&] {
        fired.push_back("again");
        clock->RegisterNewTimer("again", now + 60, [&] { fired.push_back("again 2"); });
    });
    engine::Loop::RunFrames(2, 0.1);
    EXPECT_EQ(fired, (std::vector<std::string>{"due", "again"}));
    EXPECT_TRUE(log.Contains("TimeManager.CheckTimers: Invoke timer due"));
    EXPECT_FALSE(clock->HasTimer("due"));
    EXPECT_TRUE(clock->HasTimer("again"));  // re-registered by its own action

    clock->RegisterNewTimer("later", now + 60, [&] { fired.push_back("earlier one"); });
    EXPECT_TRUE(log.ContainsSubstring("TimeManager.RegisterNewTimer: timer by ID later already exist"));
    // This time has already passed, so the alarm would fire in the next frames if it had replaced
    // the one at now + 3600.
    clock->RegisterNewTimer("later", now - 5, [&] { fired.push_back("kept?"); });
    fired.clear();
    engine::Loop::RunFrames(2, 0.1);
    EXPECT_TRUE(fired.empty());  // the later alarm (now + 3600) stayed
    // Later than the alarm kept so far (7200 against 3600), so this one does replace it.
    clock->RegisterNewTimer("later", now + 7200, [&] {});
    EXPECT_TRUE(log.Contains("TimeManager.RegisterNewTimer: new timer later: " + TimeManager::FormatInvariant(now + 7200) + " added"));
    clock->ResetTimer("later");
    EXPECT_FALSE(clock->HasTimer("later"));
    EXPECT_EQ(TimeManager::FormatInvariant(kServerTime), "12/18/2026 08:00:00");
}

TEST_F(ClockTest, NextPeriodicResetCountsPeriodsFromMidnight) {
    const int64_t day = *engine::datetime::ParseRfc1123("Fri, 18 Dec 2026 00:00:00 GMT");
    struct Case {
        int64_t at, period, expected;
    } cases[] = {
        {day + 10 * 3600 + 20 * 60, 3600, day + 11 * 3600},
        {day + 23 * 3600 + 30 * 60, 3600, day + 86400},
        {day + 5, 86400, day + 86400},
        {day, 4 * 3600, day + 4 * 3600},
        {day + 7 * 3600, 90 * 60, day + 7 * 3600 + 30 * 60},
    };
    // The result is the next multiple of the period after midnight, strictly later than the given
    // time: 00:00 with 4 hours gives 04:00, not 00:00. At 07:00 with 90 minutes, 25200 / 5400 is
    // 4.67, so the fifth period counts: 27000 s, or 07:30.
    for (const auto& c : cases) EXPECT_EQ(TimeManager::GetNearMissionReset(c.at, c.period), c.expected) << c.at - day;
    // Caught by hand because the message is checked as well; reaching ADD_FAILURE means nothing
    // was thrown. 86401 is one second past the longest period, as 86400 is accepted above.
    try {
        TimeManager::GetNearMissionReset(day, 86401);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "MORE THAN 24 HOURS RESET PERIOD");
    }
    try {
        TimeManager::GetNearMissionReset(day, 0);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "ZERO/NEGATIVE MINUTES RESET PERIOD");
    }
}

TEST_F(ClockTest, OneTickASecondOfGameTimeEvenWhenAskedTwice) {
    auto* clock = TimeManager::Instance();
    int ticks = 0;
    clock->RealUtcTimeChanged.Add([&](int64_t t) {
        ++ticks;
        // The tick and this reading may fall on either side of a second, so they can differ by
        // one.
        EXPECT_NEAR(static_cast<double>(t), static_cast<double>(TimeManager::RealUtcTime()), 1.0);
    });
    clock->GenerateMissionsResetTimers();
    clock->GenerateMissionsResetTimers();  // a second first load (language change) adds no tick
    engine::Loop::RunFrames(13, 0.25);     // 3.25 s
    // 3.25 s of game time hold three whole seconds. A second tick source from the repeated call
    // would raise the count to 6.
    EXPECT_EQ(ticks, 3);
    engine::Time::timeScale = 0;
    // Another 5 s of frames at time scale 0: the tick follows scaled time, so the count stays.
    engine::Loop::RunFrames(20, 0.25);
    EXPECT_EQ(ticks, 3);
}
