#include "engine/base/EnumNames.h"
#include "engine/base/Lifetime.h"
#include "engine/base/Log.h"
#include "engine/base/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

namespace sample {
#define SAMPLE_STATE(X) X(NONE, 0) X(RUNNING, 3) X(FAIL_NEXT_FRAME, 33)
ROVER_NAMED_ENUM(SampleState, int, SAMPLE_STATE)
}  // namespace sample

TEST(EnumNames, NamesAndValuesComeFromOneList) {
    using sample::SampleState;
    EXPECT_EQ(static_cast<int>(SampleState::FAIL_NEXT_FRAME), 33);
    EXPECT_EQ(engine::EnumName(SampleState::RUNNING), "RUNNING");
    EXPECT_EQ(engine::EnumParse<SampleState>("FAIL_NEXT_FRAME"), SampleState::FAIL_NEXT_FRAME);
    EXPECT_FALSE(engine::EnumParse<SampleState>("running").has_value());
    EXPECT_EQ(engine::TableOf<SampleState>().ParseIgnoreCase("running"), SampleState::RUNNING);
    EXPECT_EQ(engine::EnumToString(static_cast<SampleState>(7)), "7");
    EXPECT_EQ(engine::EnumValues<SampleState>().size(), 3u);
}

TEST(Lifetime, WatchTestsAbsentAfterKillOrDestruction) {
    engine::LifeWatch w;
    EXPECT_FALSE(w.Alive());
    {
        engine::LifeToken t;
        w = t.Watch();
        EXPECT_TRUE(w.Alive());
    }
    EXPECT_FALSE(w.Alive());
    engine::LifeToken t2;
    auto w2 = t2.Watch();
    t2.Kill();
    EXPECT_FALSE(w2);
}

TEST(MainThreadQueue, RunsActionsFromOtherThreadsOnDrainOnly) {
    auto& q = engine::MainThreadQueue::Instance();
    q.Clear();
    int ran = 0;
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
    q.Post([&] { q.Post([&] { ++second; }); });
    q.Post([] { throw std::runtime_error("boom"); });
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
    EXPECT_EQ(cap.Lines()[1].level, engine::LogLevel::Warning);
}

TEST(Lifetime, OnKillRunsOnceAndAtOnceWhenAlreadyDead) {
    int calls = 0;
    {
        engine::LifeToken t;
        t.OnKill([&] { ++calls; });
        t.Kill();
        EXPECT_EQ(calls, 1);
        t.OnKill([&] { calls += 10; });
        EXPECT_EQ(calls, 11);
    }
    EXPECT_EQ(calls, 11);
}

#include "engine/base/Paths.h"
#include <filesystem>

TEST(Paths, AtomicWriteReplacesWholeFileAndMissingFileReadsEmpty) {
    auto dir = std::filesystem::temp_directory_path() / ("paths_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto f = dir / "a.txt";
    EXPECT_FALSE(engine::paths::ReadFile(f).has_value());
    ASSERT_TRUE(engine::paths::WriteFileAtomic(f, "first"));
    ASSERT_TRUE(engine::paths::WriteFileAtomic(f, "second"));
    EXPECT_EQ(engine::paths::ReadFile(f), "second");
    EXPECT_FALSE(std::filesystem::exists(dir / "a.txt.tmp"));
    EXPECT_FALSE(engine::paths::WriteFileAtomic(dir / "missing" / "b.txt", "x"));
    std::filesystem::remove_all(dir);
}
