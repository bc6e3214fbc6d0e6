/*
 * Builds sequences of mostly linear tweens, moves time forward by hand and compares the tweened
 * floats and the order of recorded callbacks with a worked timeline. A test usually builds the
 * whole sequence first, since steps are refused once it has started, and then calls Step(), which
 * drives the static Tweens scheduler. Sequence and Tween are handles: copies and const references
 * reach the same running tween, and a handle may outlive it and then reports it as inactive. The
 * scheduler is shared, so the fixture resets it around each test and table tests reset it between
 * rows.
 */
#include "engine/base/Lifetime.h"
#include "engine/base/Log.h"
#include "engine/tween/Tweens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine::tween;

namespace {

using Strings = std::vector<std::string>;

// Rec() returns a callback that keeps a pointer to this object, so the object must stay where it
// is and outlive any tween that may still call it.
struct Calls {
    Strings log;
    std::function<void()> Rec(std::string name) {
        return [this, name] { log.push_back(name); };
    }
};

class TweenSequenceTest : public ::testing::Test {
protected:
    void SetUp() override { Tweens::Reset(); }
    void TearDown() override { Tweens::Reset(); }
    // Passes one delta as both scaled and unscaled time. Splitting the same time into more frames
    // changes which callbacks share an update, so tests choose the count with care.
    static void Step(double dt, int times = 1) {
        for (int i = 0; i < times; ++i) Tweens::UpdateAll(dt, dt);
    }
    // A linear 0 -> 1 tween of a probe.
    static TweenOf<float> Probe(float* x, double duration) { return Tweens::To(x, 1.f, duration).SetEase(EaseType::Linear); }
};

}  // namespace

TEST_F(TweenSequenceTest, StepTimesOfAppendJoinInsertIntervalsAndPrepend) {
    struct Sample {
        double time;
        float a, b;
    };
    struct Case {
        const char* name;
        std::function<void(const Sequence&, float*, float*)> build;
        double duration;
        std::vector<Sample> samples;
    };
    // Append starts at the current end; Join starts where the preceding step started, counted
    // after that step's delay. With A delayed by 0.5, B joins at 0.5 and is half way at 0.75. A
    // joined step's own delay is added on top: 0 + 0.25, so B is half way at 0.5. An endless step
    // counts as a single loop, otherwise nothing appended after it could be reached.
    const Case cases[] = {
        {"append: one after the other",
         [](const Sequence& s, float* a, float* b) { s.Append(Probe(a, 1)).Append(Probe(b, 0.5)); },
         1.5,
         {{0.5, 0.5f, 0}, {1.25, 1, 0.5f}, {1.5, 1, 1}}},
        {"join: with the step before",
         [](const Sequence& s, float* a, float* b) { s.Append(Probe(a, 1)).Join(Probe(b, 0.5)); },
         1.0,
         {{0.25, 0.25f, 0.5f}, {1.0, 1, 1}}},
        {"join after an interval: where the interval started",
         [](const Sequence& s, float* a, float* b) { s.Append(Probe(a, 1)).AppendInterval(0.5).Join(Probe(b, 0.5)); },
         1.5,
         {{0.75, 0.75f, 0}, {1.25, 1, 0.5f}}},
        {"join after a delayed step: from its delayed start",
         [](const Sequence& s, float* a, float* b) { s.Append(Probe(a, 1).SetDelay(0.5)).Join(Probe(b, 0.5)); },
         1.5,
         {{0.25, 0, 0}, {0.75, 0.25f, 0.5f}, {1.5, 1, 1}}},
        {"join plus its own delay",
         [](const Sequence& s, float* a, float* b) { s.Append(Probe(a, 1)).Join(Probe(b, 0.5).SetDelay(0.25)); },
         1.0,
         {{0.5, 0.5f, 0.5f}}},
        {"insert at a time",
         [](const Sequence& s, float* a, float* b) { s.Append(Probe(a, 1)).Insert(2, Probe(b, 0.5)); },
         2.5,
         {{1.5, 1, 0}, {2.25, 1, 0.5f}}},
        {"prepend interval pushes everything later",
         [](const Sequence& s, float* a, float*) { s.Append(Probe(a, 1)).PrependInterval(0.5); },
         1.5,
         {{0.5, 0, 0}, {1.0, 0.5f, 0}}},
        {"prepend",
         [](const Sequence& s, float* a, float* b) { s.Append(Probe(a, 1)).Prepend(Probe(b, 0.5)); },
         1.5,
         {{0.25, 0, 0.5f}, {1.0, 0.5f, 1}}},
        {"join after a callback: at the callback",
         [](const Sequence& s, float* a, float* b) { s.Append(Probe(a, 1)).AppendCallback([] {}).Join(Probe(b, 0.5)); },
         1.5,
         {{1.25, 1, 0.5f}}},
        {"join after an inserted callback",
         [](const Sequence& s, float*, float* b) { s.InsertCallback(0.5, [] {}).Join(Probe(b, 0.5)); },
         1.0,
         {{0.75, 0, 0.5f}}},
        {"an endless step runs once",
         [](const Sequence& s, float* a, float* b) { s.Append(Probe(a, 1).SetLoops(-1)).Append(Probe(b, 0.5)); },
         1.5,
         {{1.25, 1, 0.5f}}},
        {"a looping step takes all its loops",
         [](const Sequence& s, float* a, float* b) { s.Append(Probe(a, 0.5).SetLoops(2, LoopType::Yoyo)).Append(Probe(b, 0.5)); },
         1.5,
         {{0.75, 0.5f, 0}, {1.25, 0, 0.5f}}},
        {"a nested sequence's delay is a pause at its start",
         [](const Sequence& s, float* a, float* b) {
             // The inner delay is part of the step's length: 0.5 + 1 = 1.5, so B runs from 1.5 to
             // 2.0.
             Sequence inner = Tweens::NewSequence();
             inner.Append(Probe(a, 1)).SetDelay(0.5);
             s.Append(inner).Append(Probe(b, 0.5));
         },
         2.0,
         {{0.25, 0, 0}, {1.0, 0.5f, 0}, {1.75, 1, 0.5f}}},
    };
    for (const auto& c : cases) {
        Tweens::Reset();
        float a = 0, b = 0;
        Sequence s = Tweens::NewSequence();
        c.build(s, &a, &b);
        EXPECT_DOUBLE_EQ(s.Duration(), c.duration) << c.name;
        double now = 0;
        for (const auto& smp : c.samples) {
            // Sample times are absolute and must rise; the step covers just the gap. The first row
            // advances by 0.5, 0.75 and 0.25, so its second update crosses from A into B.
            Step(smp.time - now);
            now = smp.time;
            EXPECT_NEAR(a, smp.a, 1e-5) << c.name << " a at " << smp.time;
            EXPECT_NEAR(b, smp.b, 1e-5) << c.name << " b at " << smp.time;
        }
    }
}

namespace {

// c0 at 0; A over [0, 0.5]; c.25; c.5 (appended); B over [0.6, 0.8]; c.75. Duration 0.8.
Sequence CallbackTimeline(Calls& calls, float* a, float* b) {
    Sequence s = Tweens::NewSequence();
    // c.5 is added before c.25, so the firing order has to come from the timeline and not from the
    // order of calls. Being appended right after A puts it at 0.5, the same time as A's end.
    s.InsertCallback(0, calls.Rec("c0"))
        .Append(Tweens::To(a, 1.f, 0.5).SetEase(EaseType::Linear).OnStart(calls.Rec("A start")).OnComplete(calls.Rec("A end")))
        .AppendCallback(calls.Rec("c.5"))
        .InsertCallback(0.25, calls.Rec("c.25"))
        .Insert(0.6, Tweens::To(b, 1.f, 0.2).SetEase(EaseType::Linear).OnComplete(calls.Rec("B end")))
        .InsertCallback(0.75, calls.Rec("c.75"))
        .OnComplete(calls.Rec("seq end"))
        .OnKill(calls.Rec("seq kill"));
    return s;
}

}  // namespace

TEST_F(TweenSequenceTest, CallbacksFireOnceEachInTimeOrder) {
    // Ties at one time have a fixed order: c0 comes before A starts at 0, and A ends before c.5 at
    // 0.5. The sequence's own completion follows its last step, and the kill comes last.
    const Strings chronological = {"c0", "A start", "c.25", "A end", "c.5", "c.75", "B end", "seq end", "seq kill"};
    struct Case {
        const char* name;
        std::function<void(const Sequence&, Calls&)> run;
        Strings expected;
        float a, b;
    };
    const Case cases[] = {
        {"frame by frame",
         [](const Sequence&, Calls& c) {
             // The markers show which update fired what. A callback at exactly the time a frame
             // reaches belongs to that frame: c.25 fires in #1 and c.5 in #2. B ends at 0.8, so it
             // waits for #4, and #5 has nothing left to do.
             for (int i = 1; i <= 5; ++i) {
                 c.log.push_back(fmt::format("#{}", i));
                 Step(0.25);
             }
         },
         {"#1", "c0", "A start", "c.25", "#2", "A end", "c.5", "#3", "c.75", "#4", "B end", "seq end", "seq kill", "#5"},
         1,
         1},
        {"one update over everything", [](const Sequence&, Calls&) { Step(10); }, chronological, 1, 1},
        {"Complete(true)", [](const Sequence& s, Calls&) { s.Complete(true); }, chronological, 1, 1},
        {"Complete(true) half way",
         [](const Sequence& s, Calls&) {
             Step(0.3);
             s.Complete(true);
         },
         chronological,
         1,
         1},
        {"Complete(false)", [](const Sequence& s, Calls&) { s.Complete(false); }, {"seq kill"}, 1, 1},
        {"Kill()",
         [](const Sequence& s, Calls&) {
             Step(0.25);
             s.Kill();
             Step(1);
         },
         {"c0", "A start", "c.25", "seq kill"},
         0.5f,
         0},
    };
    for (const auto& c : cases) {
        Tweens::Reset();
        Calls calls;
        float a = 0, b = 0;
        Sequence s = CallbackTimeline(calls, &a, &b);
        // Complete(false) moves both values to their ends but raises nothing except the kill.
        // Kill() leaves the values where they were, so A stays at 0.25 / 0.5 = 0.5.
        c.run(s, calls);
        EXPECT_EQ(calls.log, c.expected) << c.name;
        EXPECT_FLOAT_EQ(a, c.a) << c.name;
        EXPECT_FLOAT_EQ(b, c.b) << c.name;
        EXPECT_FALSE(s.IsActive()) << c.name;
    }
}

TEST_F(TweenSequenceTest, LoopingSequencesReplayTheirStepsAndCallbacks) {
    struct Case {
        const char* name;
        LoopType type;
        std::vector<std::pair<double, float>> samples;
        int mids;
    };
    // Both variants cross 0.5 once per loop, hence two hits. In yoyo the second loop runs
    // backwards: time 1.25 is position 2 - 1.25 = 0.75, and the sequence ends at 0.
    const Case cases[] = {
        {"restart", LoopType::Restart, {{0.75, 0.75f}, {1.25, 0.25f}, {2.0, 1}}, 2},
        {"yoyo", LoopType::Yoyo, {{0.75, 0.75f}, {1.25, 0.75f}, {1.75, 0.25f}, {2.0, 0}}, 2},
    };
    for (const auto& c : cases) {
        Tweens::Reset();
        float a = 0;
        int mids = 0, steps = 0;
        Sequence s = Tweens::NewSequence();
        s.Append(Probe(&a, 1)).InsertCallback(0.5, [&] { ++mids; }).SetLoops(2, c.type).OnStepComplete([&] { ++steps; });
        EXPECT_DOUBLE_EQ(s.Duration(), 2.0) << c.name;
        double now = 0;
        for (auto [time, value] : c.samples) {
            Step(time - now);
            now = time;
            EXPECT_NEAR(a, value, 1e-5) << c.name << " at " << time;
        }
        EXPECT_EQ(mids, c.mids) << c.name;
        EXPECT_EQ(steps, 2) << c.name;
        EXPECT_FALSE(s.IsActive()) << c.name;
    }
}

TEST_F(TweenSequenceTest, CallbacksAtTheTurnsOfAYoyoFireOncePerCrossing) {
    struct Case {
        int loops;
        int atStart, atMiddle, atEnd;
    };
    // Forward: 0, mid, end. Backward: mid, 0. Forward again: mid, end (the turn at 0 is one crossing).
    const Case cases[] = {{1, 1, 1, 1}, {2, 2, 2, 1}, {3, 2, 3, 2}};
    // With 3 loops the start is hit at time 0 and at the turn at 2, the end at the turn at 1 and
    // at the finish at 3, and the middle once per loop: 2, 3 and 2.
    for (const auto& c : cases) {
        Tweens::Reset();
        float a = 0;
        int start = 0, middle = 0, end = 0;
        Sequence s = Tweens::NewSequence();
        s.InsertCallback(0, [&] { ++start; })
            .Append(Probe(&a, 1))
            .InsertCallback(0.5, [&] { ++middle; })
            .AppendCallback([&] { ++end; })
            .SetLoops(c.loops, LoopType::Yoyo);
        Step(0.1, 40);
        EXPECT_EQ(start, c.atStart) << c.loops << " loops";
        EXPECT_EQ(middle, c.atMiddle) << c.loops << " loops";
        EXPECT_EQ(end, c.atEnd) << c.loops << " loops";
    }
}

TEST_F(TweenSequenceTest, AnOvershootingSequenceEaseFiresEachCallbackOnce) {
    // These eases take the timeline's position below 0 or past 1 and back, so it can pass the
    // position of a callback at either end more than once.
    for (EaseType type : {EaseType::OutBack, EaseType::InBack, EaseType::OutElastic, EaseType::InOutBack}) {
        Tweens::Reset();
        float a = 0;
        int atStart = 0, atEnd = 0, done = 0;
        Sequence s = Tweens::NewSequence();
        s.InsertCallback(0, [&] { ++atStart; })
            .Append(Probe(&a, 1).OnComplete([&] { ++done; }))
            .AppendCallback([&] { ++atEnd; })
            .SetEase(type, 2.5);
        Step(0.01, 120);
        EXPECT_EQ(atStart, 1) << engine::EnumName(type);
        EXPECT_EQ(atEnd, 1) << engine::EnumName(type);
        EXPECT_FLOAT_EQ(a, 1) << engine::EnumName(type);
        EXPECT_FALSE(s.IsActive()) << engine::EnumName(type);
        EXPECT_EQ(done, 1) << engine::EnumName(type);
    }
}

TEST_F(TweenSequenceTest, AReusableSequencePausesAtItsEndAndRestartsWithItsDelay) {
    float a = 0;
    Calls calls;
    Sequence s = Tweens::NewSequence();
    s.Append(Probe(&a, 1)).InsertCallback(0, calls.Rec("begin")).SetAutoKill(false).SetDelay(0.5).OnComplete(calls.Rec("done")).OnPause(
        calls.Rec("pause"));
    // 1.5 seconds are the 0.5 delay plus the full timeline. With auto-kill off the sequence stays
    // alive at its end, complete and paused, and OnPause follows OnComplete.
    Step(0.25, 6);
    EXPECT_EQ(calls.log, (Strings{"begin", "done", "pause"}));
    EXPECT_TRUE(s.IsActive());
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_TRUE(s.IsComplete());
    EXPECT_EQ(a, 1.f);

    s.Restart();
    EXPECT_EQ(a, 0.f);  // back at the start at once
    Step(0.25);
    EXPECT_EQ(a, 0.f);  // still in the delay
    // The first 0.25 of this step uses up the delay and the other 0.25 moves the tween.
    Step(0.5);
    EXPECT_FLOAT_EQ(a, 0.25f);
    // Pausing a running one raises OnPause too.
    s.Pause();
    EXPECT_EQ(calls.log, (Strings{"begin", "done", "pause", "begin", "pause"}));
    s.Play();
    Step(1);
    EXPECT_EQ(calls.log, (Strings{"begin", "done", "pause", "begin", "pause", "done", "pause"}));
}

TEST_F(TweenSequenceTest, NestedReusableSequencePausesAtItsOwnEnd) {
    float a = 0, b = 0;
    Calls calls;
    Sequence inner = Tweens::NewSequence();
    inner.Append(Probe(&b, 0.5)).SetAutoKill(false).OnPause(calls.Rec("inner pause")).OnComplete(calls.Rec("inner done"));
    Sequence outer = Tweens::NewSequence();
    // The inner sequence is half as long as the outer one. It raises its own completion and pause
    // at 0.5, and that pause does not hold the outer one up.
    outer.Append(Probe(&a, 1)).Join(inner).OnComplete(calls.Rec("outer done"));
    Step(0.5);
    EXPECT_EQ(calls.log, (Strings{"inner done", "inner pause"}));
    EXPECT_TRUE(inner.IsInSequence());
    inner.Kill();  // ignored: its sequence drives it
    EXPECT_TRUE(inner.IsActive());
    Step(0.5);
    EXPECT_EQ(calls.log, (Strings{"inner done", "inner pause", "outer done"}));
    EXPECT_FALSE(inner.IsActive());  // gone with its sequence
}

TEST_F(TweenSequenceTest, AnEaseOnTheWholeSequenceShapesItsTimeline) {
    float a = 0;
    Sequence s = Tweens::NewSequence();
    s.Append(Probe(&a, 1)).SetEase(EaseType::InQuad);
    // The ease bends the sequence's time and leaves the step's own ease alone: the timeline stands
    // at 0.5^2 = 0.25, where the linear step gives 0.25.
    Step(0.5);
    EXPECT_FLOAT_EQ(a, 0.25f);
    float c = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut(0, 0, 1, 1);
    Sequence s2 = Tweens::NewSequence();
    s2.Append(Probe(&c, 1)).SetEase(curve);
    Step(0.25);
    EXPECT_NEAR(c, 0.15625f, 1e-6);
}

TEST_F(TweenSequenceTest, AStepWhoseOwnerDiesIsSkippedAndTheRestGoesOn) {
    float a = 0, b = 0;
    engine::LifeToken owner;
    Calls calls;
    Tween linked = Probe(&a, 1).SetLink(owner).OnComplete(calls.Rec("A end"));
    Sequence s = Tweens::NewSequence();
    s.Append(linked).Join(Probe(&b, 1)).OnComplete(calls.Rec("seq end"));
    Step(0.25);
    // From here the linked step is dropped without its OnComplete: a stays at 0.25, while b covers
    // the remaining 0.75 and the sequence completes normally.
    owner.Kill();
    Step(0.25, 3);
    EXPECT_FLOAT_EQ(a, 0.25f);
    EXPECT_FLOAT_EQ(b, 1);
    EXPECT_FALSE(linked.IsActive());
    EXPECT_EQ(calls.log, (Strings{"seq end"}));
}

TEST_F(TweenSequenceTest, GotoBackwardsPutsLaterStepsBackAtTheirStart) {
    float a = 0, b = 0;
    Sequence s = Tweens::NewSequence();
    s.Append(Probe(&a, 1)).Append(Probe(&b, 1)).SetAutoKill(false);
    // Goto moves the sequence directly; no update runs in this test. Position 1.5 finishes A and
    // puts B half way. Going back to 0.25 has to undo B as well, or it would keep 0.5.
    s.Goto(1.5);
    EXPECT_FLOAT_EQ(a, 1);
    EXPECT_FLOAT_EQ(b, 0.5f);
    s.Goto(0.25);
    EXPECT_FLOAT_EQ(a, 0.25f);
    EXPECT_FLOAT_EQ(b, 0);
    s.Goto(2.0);
    EXPECT_TRUE(s.IsComplete());
    s.Rewind();
    EXPECT_EQ(a, 0.f);
    EXPECT_EQ(b, 0.f);
}

TEST_F(TweenSequenceTest, StepsCanOnlyBeAddedBeforeTheSequenceAndTheTweenStart) {
    engine::LogCapture capture;
    float a = 0, b = 0;
    Tween started = Probe(&a, 1);
    Step(0.1);
    Sequence s = Tweens::NewSequence();
    // A refused call logs a message and leaves the sequence unchanged, which the durations
    // confirm: 0 here, and 1 at the end of the test, where the refused interval of 5 is missing.
    s.Append(started);
    EXPECT_EQ(s.Duration(), 0);
    EXPECT_TRUE(capture.Contains("Sequence.Append: the tween has already started"));
    Tween child = Probe(&b, 1);
    s.Append(child);
    Sequence other = Tweens::NewSequence();
    other.Append(child);
    EXPECT_TRUE(capture.Contains("Sequence.Append: the tween is already in a sequence"));
    s.Append(s);
    EXPECT_TRUE(capture.Contains("Sequence.Append: a sequence cannot contain itself"));
    Step(0.1);
    s.AppendInterval(5);
    EXPECT_TRUE(capture.Contains("Sequence.AppendInterval: the sequence has already started"));
    EXPECT_DOUBLE_EQ(s.Duration(), 1.0);
}

TEST_F(TweenSequenceTest, CallbacksMayRestartCompleteOrKillTheirOwnSequence) {
    struct Case {
        const char* name;
        std::function<void(const Sequence&)> inCallback;
        Strings expected;
    };
    const Case cases[] = {
        {"kill", [](const Sequence& s) { s.Kill(); }, {"cb", "kill"}},
        {"complete", [](const Sequence& s) { s.Complete(true); }, {"cb", "late", "done", "kill"}},
        {"restart once", [](const Sequence& s) { s.Restart(false); }, {"cb", "cb", "late", "done", "kill"}},
    };
    for (const auto& c : cases) {
        Tweens::Reset();
        float a = 0;
        Calls calls;
        int hits = 0;
        Sequence s = Tweens::NewSequence();
        s.Append(Probe(&a, 1))
            .InsertCallback(0.25,
                            [&] {
                                calls.log.push_back("cb");
                                // Acts on the first hit alone, since a restart on each hit would
                                // replay the callback forever. The restarted timeline runs from 0
                                // again, so cb is logged twice before late.
                                if (++hits == 1) c.inCallback(s);
                            })
            .InsertCallback(0.75, calls.Rec("late"))
            .OnComplete(calls.Rec("done"))
            .OnKill(calls.Rec("kill"));
        Step(0.5, 6);
        EXPECT_EQ(calls.log, c.expected) << c.name;
    }
}

TEST_F(TweenSequenceTest, AnEmptyReusableSequenceEndsAtOnceEveryTimeItPlays) {
    Calls calls;
    Sequence s = Tweens::NewSequence();
    s.AppendCallback(calls.Rec("cb")).SetAutoKill(false).OnComplete(calls.Rec("done")).OnPause(calls.Rec("pause"));
    // The sequence has no length, so an update with zero time is enough to run it through.
    Tweens::UpdateAll(0, 0);
    EXPECT_EQ(calls.log, (Strings{"cb", "done", "pause"}));
    s.Restart();
    Step(0.1);
    Step(0.1);
    EXPECT_EQ(calls.log, (Strings{"cb", "done", "pause", "cb", "done", "pause"}));
}

TEST_F(TweenSequenceTest, ALongSequenceOfShortStepsPlaysStepByStep) {
    // A recorded path replayed as one sequence of linear steps, advanced one fixed step at a time.
    constexpr int kSteps = 1500;
    constexpr double kStep = 0.02;
    float x = 0;
    Sequence s = Tweens::NewSequence();
    // Targets are absolute, so x should equal the number of steps played. The whole path takes
    // 1500 * 0.02 = 30 seconds.
    for (int i = 1; i <= kSteps; ++i) s.Append(Tweens::To(&x, float(i), kStep).SetEase(EaseType::Linear));
    // The steps get no update kind of their own; setting it on the sequence is enough for
    // UpdateFixed() to drive them.
    s.SetUpdate(UpdateKind::Fixed);
    for (int i = 1; i <= kSteps; ++i) {
        Tweens::UpdateFixed(kStep);
        if (i % 250 == 0) {
            // x moves 1 per 0.02 seconds, so a tolerance of 1e-3 allows a drift of 0.00002 seconds
            // in the summed time.
            EXPECT_NEAR(x, float(i), 1e-3) << "step " << i;
        }
    }
    EXPECT_FALSE(s.IsActive());
}
