// The scheduler and the lerps, driven by whole frames of the engine loop.
#include "core/toolkit/Lerp.h"
#include "core/toolkit/TimerManager.h"

#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Brantle::TimerManager;
using Brantle::WaitType;
using CoreToolkit::CoreToolkitLerp;
using CoreToolkit::CoreToolkitLerpManager;

namespace {
class TimingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The loop is reset first to drop objects of an earlier test, then the lerp manager's own
        // static state, so no running lerp carries over.
        engine::Loop::Reset();
        CoreToolkitLerpManager::ResetForTests();
    }
    void TearDown() override { engine::Loop::Reset(); }
    // Looked up on each call instead of being kept, since the reset between tests destroys the
    // manager's object.
    TimerManager* timers() { return TimerManager::Instance(); }
    std::vector<std::string> log;
};
}  // namespace

// A wait of zero runs inside the call, so the handle comes back already complete and with its
// action released. Code after the call may rely on the effect, for seconds as well as for frames.
TEST_F(TimingTest, ZeroWaitRunsBeforeReturning) {
    bool ran = false;
    auto h = timers()->WaitUpdateTimeToDo(0, [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(h->IsComplete);
    EXPECT_FALSE(static_cast<bool>(h->Action));
    auto f = timers()->WaitFrameToDo(0, [&] { log.push_back("frame0"); });
    EXPECT_TRUE(f->IsComplete);
    EXPECT_EQ(log.size(), 1u);
}

// The longest wait is scheduled first to show that time decides, and schedule order only among
// equals. Quarter seconds add up exactly in floating point, so two frames make 0.5 with no
// rounding.
TEST_F(TimingTest, ShorterWaitRunsFirstEqualWaitsInScheduleOrder) {
    timers()->WaitUpdateTimeToDo(1.0f, [&] { log.push_back("1.0"); });
    timers()->WaitUpdateTimeToDo(0.5f, [&] { log.push_back("0.5"); });
    timers()->WaitUpdateTimeToDo(0.5f, [&] { log.push_back("0.5 second"); });
    engine::Loop::RunFrames(2, 0.25);
    EXPECT_EQ(log, (std::vector<std::string>{"0.5", "0.5 second"}));
    engine::Loop::RunFrames(2, 0.25);
    EXPECT_EQ(log.back(), "1.0");
    EXPECT_EQ(timers()->ActiveCount(WaitType::Update), 0u);
}

TEST_F(TimingTest, TimeScaleZeroHoldsScaledWaitsButNotUnscaledOnes) {
    timers()->WaitUpdateTimeToDo(2.f, [&] { log.push_back("scaled"); });
    timers()->WaitUnScaleUpdateTimeToDo(2.f, [&] { log.push_back("unscaled"); });
    timers()->WaitFixedUpdateTimeToDo(0.5f, [&] { log.push_back("fixed"); });
    engine::Time::timeScale = 0;
    // Ten frames are 2.5 s of real time, enough for the unscaled 2 s, while scaled time stands
    // still and no physics step runs.
    engine::Loop::RunFrames(10, 0.25);
    EXPECT_EQ(log, (std::vector<std::string>{"unscaled"}));
    engine::Time::timeScale = 1;
    // Eight frames give 2 s of scaled time: the fixed wait ends near 0.5 s and the scaled one with
    // the last frame, hence their order.
    engine::Loop::RunFrames(8, 0.25);
    EXPECT_EQ(log, (std::vector<std::string>{"unscaled", "fixed", "scaled"}));
}

TEST_F(TimingTest, FixedWaitsCountPhysicsSteps) {
    timers()->WaitFixedUpdateTimeToDo(0.1f, [&] { log.push_back("fixed"); });
    timers()->WaitUnScaleFixedUpdateTimeToDo(0.1f, [&] { log.push_back("unscaled fixed"); });
    int fixedTicks = 0;
    timers()->FixedUpdateEvent.Add([&] { ++fixedTicks; });
    // Two steps reach 0.04 s and leave 0.01 s over. With the next 0.1 s the total of 0.15 s allows
    // seven steps, more than the five a wait of 0.1 s needs.
    engine::Loop::Frame(0.05);  // two steps of 0.02
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(fixedTicks, 2);
    engine::Loop::Frame(0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"fixed", "unscaled fixed"}));
}

// The frame in which the wait joins the list counts as its first, so a wait of 3 runs in the third
// frame, not the fourth.
TEST_F(TimingTest, FrameWaitCountsTheJoiningStep) {
    timers()->WaitFrameToDo(3, [&] { log.push_back("third"); });
    engine::Loop::Frame(0.016);
    engine::Loop::Frame(0.016);
    EXPECT_TRUE(log.empty());
    engine::Loop::Frame(0.016);
    EXPECT_EQ(log, (std::vector<std::string>{"third"}));
}

TEST_F(TimingTest, ActionSchedulingAZeroWaitRunsItInsideTheWalk) {
    timers()->WaitUpdateTimeToDo(0.1f, [&] {
        log.push_back("outer");
        // Runs within the outer action, which is why it is logged ahead of the sibling that was
        // due in the same frame.
        timers()->WaitUpdateTimeToDo(0, [&] { log.push_back("inner now"); });
        // This wait is far shorter than a frame but joins the list only after the current walk, so
        // it runs in the next frame.
        timers()->WaitUpdateTimeToDo(0.01f, [&] { log.push_back("inner later"); });
    });
    timers()->WaitUpdateTimeToDo(0.1f, [&] { log.push_back("sibling"); });
    engine::Loop::Frame(0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "inner now", "sibling"}));
    engine::Loop::Frame(0.1);
    EXPECT_EQ(log.back(), "inner later");
}

TEST_F(TimingTest, CancelledWaitNeverRunsAndLeavesOnceItsTimeHasPassed) {
    auto h = timers()->WaitUpdateTimeToDo(0.5f, [&] { log.push_back("cancelled"); });
    engine::Loop::Frame(0.25);
    // Clearing drops the action but not the entry. After 0.25 + 0.3 = 0.55 s the 0.5 s have
    // passed, and the entry leaves marked complete without having run; IsClear tells it from a
    // wait that ran.
    h->ClearAction();
    EXPECT_TRUE(h->IsClear);
    EXPECT_EQ(timers()->ActiveCount(WaitType::Update), 1u) << "keeps its place until its time";
    engine::Loop::Frame(0.3);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(h->IsComplete);
    EXPECT_EQ(timers()->ActiveCount(WaitType::Update), 0u);
    // A wait cancelled before it joined the list behaves the same.
    auto early = timers()->WaitFrameToDo(1, [&] { log.push_back("early"); });
    early->ClearAction();
    engine::Loop::Frame(0.016);
    EXPECT_TRUE(log.empty());
}

// Both events come once per frame, the late one after the update, whatever the order in which
// handlers are added.
TEST_F(TimingTest, TicksAreRaisedPerFrameAndAtTheEndOfTheFrame) {
    TimerManager* t = timers();
    t->UpdateEvent.Add([&] { log.push_back("update"); });
    t->LateUpdateEvent.Add([&] { log.push_back("end"); });
    engine::Loop::Frame(0.016);
    EXPECT_EQ(log, (std::vector<std::string>{"update", "end"}));
    EXPECT_TRUE(t->GetGameObject()->GetScene()->IsPersistent()) << "kept across scene loads by Init";
}

TEST_F(TimingTest, LerpReportsHalfwayAndEndsOnceAtItsEnd) {
    auto lerp = CoreToolkitLerp::Create(0.f, 10.f, 2.f);
    std::vector<float> values;
    int ends = 0;
    lerp->OnLerpUpdate.Add([&](CoreToolkitLerp& l) { values.push_back(l.Value()); });
    lerp->OnLerpEnd.Add([&](CoreToolkitLerp& l) {
        ++ends;
        EXPECT_FLOAT_EQ(l.Value(), 10.f);
    });
    // Four frames make 1 s of the 2 s, so the value is half of 10. Of the six that follow, four
    // reach the end and two find nothing to advance, which gives eight updates in all.
    engine::Loop::RunFrames(4, 0.25);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_FLOAT_EQ(values.back(), 5.f);
    engine::Loop::RunFrames(6, 0.25);
    EXPECT_EQ(ends, 1);
    EXPECT_FLOAT_EQ(values.back(), 10.f);
    EXPECT_EQ(values.size(), 8u) << "not advanced after its end";
    // A finished lerp leaves the manager by itself, even while the caller still holds the handle.
    EXPECT_EQ(CoreToolkitLerpManager::Instance()->Count(), 0u);
}

TEST_F(TimingTest, LerpHoldsWhilePausedAndStopEndsItSilently) {
    auto lerp = CoreToolkitLerp::Create(0.f, 1.f, 1.f);
    int updates = 0, ends = 0;
    lerp->OnLerpUpdate.Add([&](CoreToolkitLerp&) { ++updates; });
    lerp->OnLerpEnd.Add([&](CoreToolkitLerp&) { ++ends; });
    engine::Time::timeScale = 0;
    engine::Loop::RunFrames(5, 0.5);
    EXPECT_FLOAT_EQ(lerp->Progress(), 0.f);
    engine::Time::timeScale = 1;
    engine::Loop::Frame(0.25);
    EXPECT_FLOAT_EQ(lerp->Value(), 0.25f);
    // The count is noted rather than assumed, since it does not matter here whether the paused
    // frames raised updates at zero progress.
    const int before = updates;
    // Stopping takes the lerp out without raising the end event, so clean-up placed in an end
    // handler does not run on this path.
    lerp->Stop();
    engine::Loop::RunFrames(5, 0.5);
    EXPECT_EQ(updates, before);
    EXPECT_EQ(ends, 0);
}

// The lerp a ends and adds a new one while the manager is walking its list; b, which comes after
// it, must still be advanced and ended in that frame.
TEST_F(TimingTest, LerpsEndingTogetherAndLerpsMadeDuringTheWalk) {
    auto a = CoreToolkitLerp::Create(0.f, 1.f, 0.5f);
    auto b = CoreToolkitLerp::Create(1.f, 0.f, 0.5f);
    std::shared_ptr<CoreToolkitLerp> child;
    int childUpdates = 0;
    a->OnLerpUpdate.Add([&](CoreToolkitLerp&) { log.push_back("a update"); });
    a->OnLerpEnd.Add([&](CoreToolkitLerp&) {
        log.push_back("a end");
        child = CoreToolkitLerp::Create(0.f, 1.f, 1.f);  // created during the walk: advanced in it
        child->OnLerpUpdate.Add([&](CoreToolkitLerp&) { ++childUpdates; });
    });
    b->OnLerpUpdate.Add([&](CoreToolkitLerp&) { log.push_back("b update"); });
    b->OnLerpEnd.Add([&](CoreToolkitLerp&) { log.push_back("b end"); });
    engine::Loop::Frame(0.25);
    // The first frame only brings both to half way, so its lines are dropped to leave the ending
    // frame alone in the log.
    log.clear();
    engine::Loop::Frame(0.25);
    EXPECT_EQ(log, (std::vector<std::string>{"a update", "a end", "b update", "b end"}));
    // The child gets its first update in the walk that created it. Waits differ in this: one
    // scheduled during a walk starts with the next frame.
    EXPECT_EQ(childUpdates, 1);
    EXPECT_EQ(CoreToolkitLerpManager::Instance()->Count(), 1u);
    // The manager holds running lerps: a caller need not keep the handle.
    child.reset();
    engine::Loop::Frame(0.25);
    EXPECT_EQ(childUpdates, 2);
}

// A zero duration gives no progress to divide by, so the first step goes straight to the target of
// 7. It does not end inside Create, which leaves the caller time to attach an end handler.
TEST_F(TimingTest, LerpWithoutDurationEndsAtItsTargetInTheFirstStep) {
    auto lerp = CoreToolkitLerp::Create(3.f, 7.f, 0.f);
    int ends = 0;
    lerp->OnLerpEnd.Add([&](CoreToolkitLerp&) { ++ends; });
    engine::Loop::Frame(0.016);
    EXPECT_EQ(ends, 1);
    EXPECT_FLOAT_EQ(lerp->Value(), 7.f);
}
