// Sequence overlap, kill-and-clear and waiting for tweens inside routines.
#include "core/toolkit/TweenHelpers.h"

#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/tween/LoopInstall.h"
#include "engine/tween/Tweens.h"

#include <gtest/gtest.h>

using engine::tween::Tweens;
using Zelv::RoverTweenExtensions;
using Zelv::TweenSequenceHelper;

namespace {
// The engine loop and the tween registry are global state, so both are reset before and after a
// test; `value` is the float that the tweens write to.
class TweenHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Loop::Reset();
        Tweens::Reset();
        // TearDown needs both returned ids to take the hooks out of the loop again.
        _hooks = engine::tween::InstallInLoop();
    }
    void TearDown() override {
        engine::Loop::RemoveStageHook(_hooks.first);
        engine::Loop::RemoveStageHook(_hooks.second);
        Tweens::Reset();
        engine::Loop::Reset();
    }
    std::pair<int, int> _hooks;
    float value = 0;
};

class Host : public engine::Component {};
}  // namespace

TEST_F(TweenHelpersTest, ShiftAppendOverlapsTheEndOfTheSequence) {
    auto empty = Tweens::NewSequence();
    // The formula gives 0 - 0.4 / 2 = -0.2 here, so the start has to be held at 0; otherwise the
    // duration would not be the full 0.4.
    RoverTweenExtensions::ShiftAppend(empty, Tweens::To(&value, 1.f, 0.4), 2.f);
    EXPECT_DOUBLE_EQ(empty.Duration(true), 0.4) << "an empty sequence takes it at 0";

    auto s = Tweens::NewSequence();
    s.Append(Tweens::To(&value, 1.f, 1.0));
    // Starting at 0.8, the 0.4 s tween ends at 1.2; a plain append would end at 1.4.
    RoverTweenExtensions::ShiftAppend(s, Tweens::To(&value, 2.f, 0.4), 2.f);
    EXPECT_DOUBLE_EQ(s.Duration(true), 1.2) << "inserted at 1.0 - 0.4 / 2 = 0.8";
}

TEST_F(TweenHelpersTest, KillAndNullClearsAndOptionallyCompletes) {
    bool completed = false;
    auto t = Tweens::To(&value, 5.f, 1.0);
    t.OnComplete([&] { completed = true; });
    // Two handles on one tween: KillAndNull empties the one it is given, while `t` still refers to
    // the tween and shows that it really died.
    engine::tween::TweenOf<float> handle = t;
    RoverTweenExtensions::KillAndNull(handle, true);
    EXPECT_FALSE(handle.IsActive());
    EXPECT_TRUE(completed);
    EXPECT_FLOAT_EQ(value, 5.f);
    EXPECT_FALSE(t.IsActive()) << "killed";

    value = 0;
    auto silent = Tweens::To(&value, 5.f, 1.0);
    bool silentCompleted = false;
    silent.OnComplete([&] { silentCompleted = true; });
    // No frame has run, so a kill without completion leaves `value` at its start and the callback
    // silent.
    RoverTweenExtensions::KillAndNull(silent, false);
    EXPECT_FALSE(silentCompleted);
    EXPECT_FLOAT_EQ(value, 0.f);

    // A finished tween: only the reference is cleared.
    auto done = Tweens::To(&value, 1.f, 0.1);
    done.Complete(true);
    RoverTweenExtensions::KillAndNull(done, true);
    // A default-constructed handle is the cleared state, so equality shows the reference is gone.
    EXPECT_EQ(done, engine::tween::TweenOf<float>{});
    engine::tween::TweenOf<float> none;
    RoverTweenExtensions::KillAndNull(none, true);
}

TEST_F(TweenHelpersTest, PlayAndWaitHoldsWhilePlayingAndTheSkipEndsIt) {
    Host* host = engine::GameObject::Create("host")->AddComponent<Host>();
    auto seq = Tweens::NewSequence();
    seq.Append(Tweens::To(&value, 1.f, 10.0));
    bool callbackRan = false;
    // The callback sits behind a 10 s tween, out of reach of the few short frames below, so it can
    // run here only because the skip completes the sequence.
    seq.AppendCallback([&] { callbackRan = true; });
    TweenSequenceHelper::SkipFunction skip;
    bool finished = false;
    // The coroutine reads its captures through the lambda object, so the lambda must stay a named
    // local that outlives the routine; a temporary would leave them dangling.
    auto routine = [&]() -> engine::Routine {
        co_await TweenSequenceHelper::PlayAndWait(seq, skip);
        finished = true;
    };
    host->StartRoutine(routine());
    engine::Loop::RunFrames(3, 0.1);
    EXPECT_FALSE(finished);
    // PlayAndWait fills `skip` through the reference once the routine has started; the assert
    // stops the test before an empty function is called.
    ASSERT_TRUE(static_cast<bool>(skip));
    EXPECT_TRUE(skip()) << "it was playing";
    EXPECT_TRUE(callbackRan);
    // The skip ends the sequence at once, but the waiting routine notices this when the loop next
    // resumes it.
    engine::Loop::Frame(0.1);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(skip()) << "no longer playing";
}

TEST_F(TweenHelpersTest, WaitWhileEnabledEndsWhenTheObjectGoesInactive) {
    Host* host = engine::GameObject::Create("host")->AddComponent<Host>();
    engine::GameObject* panel = engine::GameObject::Create("panel");
    bool ended = false;
    auto routine = [&]() -> engine::Routine {
        co_await TweenSequenceHelper::WaitWhileEnabled(panel);
        ended = true;
    };
    host->StartRoutine(routine());
    engine::Loop::RunFrames(3, 0.016);
    EXPECT_FALSE(ended);
    panel->SetActive(false);
    engine::Loop::RunFrames(2, 0.016);
    EXPECT_TRUE(ended);
}
