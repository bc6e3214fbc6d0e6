/*
 * Exercises the base services one by one: generated enum names, lifetime tokens, the main-thread
 * action queue, log capture, atomic file writes, checked number conversion and depth-limited JSON
 * parsing. The queue is a shared instance, so tests that use it clear it first and then call
 * Drain() themselves to decide when actions run. Log texts are checked through a LogCapture
 * created before the code that logs. The number and JSON tests walk tables of cases, and
 * SCOPED_TRACE names the row that failed.
 */
#include "engine/base/EnumNames.h"
#include "engine/base/JsonDocument.h"
#include "engine/base/Lifetime.h"
#include "engine/base/Log.h"
#include "engine/base/MainThreadQueue.h"
#include "engine/base/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <unistd.h>

namespace sample {
// The values have gaps on purpose: a lookup that used the value as an index would fail for 33, and
// 7 is free to serve as a value without a name.
#define SAMPLE_STATE(X) X(NONE, 0) X(RUNNING, 3) X(FAIL_NEXT_FRAME, 33)
ROVER_NAMED_ENUM(SampleState, int, SAMPLE_STATE)
}  // namespace sample

TEST(EnumNames, NamesAndValuesComeFromOneList) {
    using sample::SampleState;
    EXPECT_EQ(static_cast<int>(SampleState::FAIL_NEXT_FRAME), 33);
    EXPECT_EQ(engine::EnumName(SampleState::RUNNING), "RUNNING");
    EXPECT_EQ(engine::EnumParse<SampleState>("FAIL_NEXT_FRAME"), SampleState::FAIL_NEXT_FRAME);
    // Plain parsing is case-sensitive and reports a miss as an empty optional; only the table's
    // ParseIgnoreCase accepts the lower-case spelling.
    EXPECT_FALSE(engine::EnumParse<SampleState>("running").has_value());
    EXPECT_EQ(engine::TableOf<SampleState>().ParseIgnoreCase("running"), SampleState::RUNNING);
    // 7 lies between the listed 3 and 33, so the text falls back to the decimal number.
    EXPECT_EQ(engine::EnumToString(static_cast<SampleState>(7)), "7");
    EXPECT_EQ(engine::EnumValues<SampleState>().size(), 3u);
}

TEST(Lifetime, WatchTestsAbsentAfterKillOrDestruction) {
    engine::LifeWatch w;
    EXPECT_FALSE(w.Alive());
    {
        // The token dies at the closing brace without Kill(), while w lives on. A watch must
        // therefore stay usable after its token is gone.
        engine::LifeToken t;
        w = t.Watch();
        EXPECT_TRUE(w.Alive());
    }
    EXPECT_FALSE(w.Alive());
    engine::LifeToken t2;
    auto w2 = t2.Watch();
    t2.Kill();
    // t2 is still in scope here, so only Kill() can have ended the watch.
    EXPECT_FALSE(w2);
}

TEST(MainThreadQueue, RunsActionsFromOtherThreadsOnDrainOnly) {
    auto& q = engine::MainThreadQueue::Instance();
    q.Clear();
    int ran = 0;
    // The join means all 100 posts are queued before the checks. The plain int needs no lock,
    // because the increments run later on this thread, inside Drain().
    std::thread([&] { for (int i = 0; i < 100; ++i) q.Post([&] { ++ran; }); }).join();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(q.Drain(), 100u);
    EXPECT_EQ(ran, 100);
}

TEST(MainThreadQueue, ActionPostedWhileDrainingWaitsAndThrowingActionIsLogged) {
    auto& q = engine::MainThreadQueue::Instance();
    q.Clear();
    engine::LogCapture cap;
    int second = 0;
    // The inner action is posted while Drain() is running and must wait for the next one;
    // otherwise an action that posts itself again could keep a single drain going forever.
    q.Post([&] { q.Post([&] { ++second; }); });
    q.Post([] { throw std::runtime_error("boom"); });
    // Both the posting and the throwing action count, giving 2. The exception stays inside Drain()
    // and turns into a log line.
    EXPECT_EQ(q.Drain(), 2u);
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(cap.Contains("MainThreadQueue.Drain: boom"));
    q.Drain();
    EXPECT_EQ(second, 1);
}

TEST(Log, CaptureSeesExactTexts) {
    engine::LogCapture cap;
    engine::log::Info("-= new gamestate <IN_MAIN_MENU> =-");
    engine::log::Warningf("WindowsService: Menu ID {0} already open", 5);
    EXPECT_TRUE(cap.Contains("-= new gamestate <IN_MAIN_MENU> =-"));
    EXPECT_TRUE(cap.Contains("WindowsService: Menu ID 5 already open"));
    // Lines() keeps logging order, so index 1 is the warning that followed the info line.
    EXPECT_EQ(cap.Lines()[1].level, engine::LogLevel::Warning);
}

TEST(Lifetime, OnKillRunsOnceAndAtOnceWhenAlreadyDead) {
    int calls = 0;
    {
        engine::LifeToken t;
        t.OnKill([&] { ++calls; });
        t.Kill();
        EXPECT_EQ(calls, 1);
        // Adding 10 instead of 1 tells the two callbacks apart: 1 from Kill(), then 1 + 10 = 11 at
        // once on the dead token. The destructor that follows must not run either again.
        t.OnKill([&] { calls += 10; });
        EXPECT_EQ(calls, 11);
    }
    EXPECT_EQ(calls, 11);
}

#include "engine/base/Paths.h"
#include <filesystem>

TEST(Paths, AtomicWriteReplacesWholeFileAndMissingFileReadsEmpty) {
    // The process id keeps test runs that overlap in the same temporary folder apart.
    auto dir = std::filesystem::temp_directory_path() / ("paths_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto f = dir / "a.txt";
    EXPECT_FALSE(engine::paths::ReadFile(f).has_value());
    ASSERT_TRUE(engine::paths::WriteFileAtomic(f, "first"));
    ASSERT_TRUE(engine::paths::WriteFileAtomic(f, "second"));
    EXPECT_EQ(engine::paths::ReadFile(f), "second");
    EXPECT_FALSE(std::filesystem::exists(dir / "a.txt.tmp"));
    // The parent folder was never created, and the write reports false rather than creating it.
    EXPECT_FALSE(engine::paths::WriteFileAtomic(dir / "missing" / "b.txt", "x"));
    std::filesystem::remove_all(dir);
}

// Numbers from outside data become integers only when whole and in range; the 64-bit limits are
// tested exactly (2^63 as a double is the first value past INT64_MAX, not equal to it).
TEST(Numbers, CheckedConversionToIntegers) {
    namespace n = engine::numbers;
    const double two63 = std::ldexp(1.0, 63);
    // Each row holds a value and the expected 64-bit, 32-bit and truncated 32-bit results, with
    // nullopt for a refusal. The row 2147483647.9 shows that truncation drops the fraction before
    // the range is judged, so it yields 2147483647. Just below 2^63 doubles are 1024 apart, hence
    // the hexadecimal value ending in FC00.
    struct Case {
        double v;
        std::optional<int64_t> whole64, whole32, trunc32;
    } cases[] = {
        {42.0, 42, 42, 42},
        {-7.0, -7, -7, -7},
        {2.5, std::nullopt, std::nullopt, 2},
        {-2.5, std::nullopt, std::nullopt, -2},
        {two63, std::nullopt, std::nullopt, std::nullopt},
        {-two63, std::numeric_limits<int64_t>::min(), std::nullopt, std::nullopt},
        {std::nextafter(two63, 0.0), int64_t{0x7FFFFFFFFFFFFC00}, std::nullopt, std::nullopt},
        {2147483647.0, 2147483647, 2147483647, 2147483647},
        {2147483648.0, 2147483648, std::nullopt, std::nullopt},
        {-2147483648.0, -2147483648LL, -2147483648LL, -2147483648LL},
        {2147483647.9, std::nullopt, std::nullopt, 2147483647},
        {1e300, std::nullopt, std::nullopt, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt, std::nullopt, std::nullopt},
        {-std::numeric_limits<double>::infinity(), std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(n::ToInteger<int64_t>(c.v), c.whole64);
        auto w32 = n::ToInteger<int32_t>(c.v);
        // The 32-bit result is widened because the table stores its expectations as 64-bit
        // optionals.
        EXPECT_EQ(w32 ? std::optional<int64_t>(*w32) : std::nullopt, c.whole32);
        auto t32 = n::TruncateToInteger<int32_t>(c.v);
        EXPECT_EQ(t32 ? std::optional<int64_t>(*t32) : std::nullopt, c.trunc32);
    }
    EXPECT_EQ(n::ToInteger<uint64_t>(two63), uint64_t{1} << 63);
    EXPECT_FALSE(n::ToInteger<uint64_t>(-1.0));
    EXPECT_FALSE(n::ToInteger<int64_t>(std::numeric_limits<uint64_t>::max()));
    EXPECT_FALSE(n::ToInteger<int32_t>(int64_t{1} << 31));
    EXPECT_EQ(n::ToInteger<int8_t>(-128), int8_t{-128});
    // 2000000000 + 147483647 is exactly the 32-bit maximum, so one more is refused; the negative
    // sum is one below the minimum, -2147483648.
    EXPECT_EQ(n::Add<int32_t>(2000000000, 147483647), 2147483647);
    EXPECT_FALSE(n::Add<int32_t>(2000000000, 147483648));
    EXPECT_FALSE(n::Add<int32_t>(-2000000000, -147483649));
}

// Outside JSON is measured before it is built: deeper than the limit is refused with its reason,
// brackets inside strings (escaped quotes too) do not count, and a damaged text says why.
TEST(JsonDocument, NestingIsBoundedBeforeTheDocumentIsBuilt) {
    namespace j = engine::json;
    const int limit = j::kMaxNesting;
    // Builds text with exactly depth open levels. An object level also writes a key, so inner must
    // supply a value there, while the innermost array may stay empty.
    auto nested = [](int depth, char open, const std::string& inner, char close) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += open == '{' ? "{\"k\":" : std::string(1, open);
        s += inner;
        return s + std::string(size_t(depth), close);
    };
    const struct {
        std::string text;
        bool ok;
    } cases[] = {
        {nested(limit, '[', "1", ']'), true},
        {nested(limit + 1, '[', "1", ']'), false},
        {nested(limit + 1, '{', "1", '}'), false},
        {nested(200000, '[', "", ']'), false},
        {"[\"" + std::string(1000, '[') + "\\\"\", \"" + std::string(1000, '{') + "\"]", true},
    };
    for (const auto& c : cases) {
        // The deepest case is 400000 characters long, so the trace shows only its beginning.
        SCOPED_TRACE(c.text.substr(0, 40));
        std::string why;
        const auto doc = j::ParseDocument(c.text, &why);
        EXPECT_EQ(!doc.is_discarded(), c.ok);
        EXPECT_EQ(why, c.ok ? "" : j::TooDeepText());
    }
    std::string why;
    // This text is only two levels deep, so the reason has to come from the parser and not from
    // the depth limit.
    EXPECT_TRUE(j::ParseDocument<nlohmann::ordered_json>("{\"a\": [1,", &why).is_discarded());
    EXPECT_NE(why.find("parse error"), std::string::npos) << why;
}
