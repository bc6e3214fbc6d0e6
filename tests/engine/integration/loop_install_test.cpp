// The tween engine and the reactive clock, hooked into the real frame loop.
#include "engine/base/Time.h"
#include "engine/kernel/Loop.h"
#include "engine/reactive/Clock.h"
#include "engine/reactive/LoopInstall.h"
#include "engine/tween/LoopInstall.h"
#include "engine/tween/Tweens.h"

#include <gtest/gtest.h>

namespace {

// Drives tweens and reactive timers through the real loop. SetUp clears the loop, the tweens and
// the clock before installing, so a test starts with no leftover time or tweens; the installers
// then attach both systems to the loop's stages.
class LoopInstall : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Loop::Reset();
        engine::tween::Tweens::Reset();
        engine::rx::Clock::Reset();
        engine::rx::InstallInLoop();
        engine::tween::InstallInLoop();
    }
    void TearDown() override {
        // Loop::Reset keeps stage hooks, so they have to be removed by hand or they would go on
        // running in later tests.
        engine::Loop::RemoveAllStageHooks();
        engine::tween::Tweens::Reset();
        engine::rx::Clock::Reset();
        engine::Loop::Reset();
    }
};

TEST_F(LoopInstall, ScaledTweenFreezesAtTimeScaleZeroWhileUnscaledAndFixedFollowTheirClocks) {
    double scaled = 0, unscaled = 0, fixed = 0;
    engine::tween::Tweens::To(&scaled, 1.0, 1.0).SetEase(engine::tween::EaseType::Linear);
    engine::tween::Tweens::To(&unscaled, 1.0, 1.0).SetEase(engine::tween::EaseType::Linear).SetUpdate(engine::tween::UpdateKind::Unscaled);
    engine::tween::Tweens::To(&fixed, 1.0, 1.0).SetEase(engine::tween::EaseType::Linear).SetUpdate(engine::tween::UpdateKind::Fixed);

    // The tweens are linear, from 0 to 1 over one second, so the value equals the elapsed seconds:
    // 30 / 60 = 0.5. The fixed tween moves in whole fixed steps and gets a wider tolerance.
    engine::Loop::RunFrames(30, 1.0 / 60);  // half a second
    EXPECT_NEAR(scaled, 0.5, 0.02);
    EXPECT_NEAR(unscaled, 0.5, 0.02);
    EXPECT_NEAR(fixed, 0.5, 0.03);

    engine::Time::timeScale = 0;
    // Another 15 frames add 0.25 s of real time, which reaches the unscaled tween alone: 0.5 +
    // 0.25 = 0.75.
    engine::Loop::RunFrames(15, 1.0 / 60);
    EXPECT_NEAR(scaled, 0.5, 0.02);
    EXPECT_NEAR(unscaled, 0.75, 0.02);
    EXPECT_NEAR(fixed, 0.5, 0.03);  // no fixed steps at time scale 0
}

TEST_F(LoopInstall, InstallingAgainKeepsTweensAtOneStepAFrame) {
    // SetUp has installed once already. If these calls added further hooks, the tween would step
    // three times a frame and be finished after 30 frames instead of halfway.
    engine::tween::InstallInLoop();
    engine::tween::InstallInLoop();
    double value = 0;
    engine::tween::Tweens::To(&value, 1.0, 1.0).SetEase(engine::tween::EaseType::Linear);
    engine::Loop::RunFrames(30, 1.0 / 60);
    EXPECT_NEAR(value, 0.5, 0.02);
}

TEST_F(LoopInstall, IntervalTicksOnScaledTimeThroughTheLoop) {
    int ticks = 0;
    auto sub = engine::rx::Interval(0.25).Subscribe([&](const int64_t&) { ++ticks; });
    // 60 frames make one second, enough for ticks at 0.25, 0.5, 0.75 and 1.0.
    engine::Loop::RunFrames(60, 1.0 / 60);
    EXPECT_EQ(ticks, 4);
    sub.Dispose();
}

}  // namespace
