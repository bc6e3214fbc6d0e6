/*
 * Drives single tweens by hand through Tweens::UpdateAll() and UpdateFixed() and checks their
 * values, their callback order and the state their handles report. A tween reads its start and
 * writes its value through a pointer or a getter and setter, and it keeps running when its handle
 * is dropped. By default it is killed at its end; with auto-kill off it stays, complete and
 * paused, until restarted. Scheduler and defaults are static, so the fixture resets them before
 * and after each test.
 */
#include "engine/base/Lifetime.h"
#include "engine/tween/Tweens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace engine::tween;

namespace {

using Strings = std::vector<std::string>;

// Collects callback names in the order they fire.
struct Calls {
    Strings log;
    std::function<void()> Rec(std::string name) {
        return [this, name] { log.push_back(name); };
    }
};

// An owner in the shape of a component.
struct FakeOwner {
    // SetLink() accepts this owner through Life() as well as a bare token. Destroying the owner
    // destroys the token, and that ends the linked tween.
    engine::LifeToken life;
    engine::LifeToken& Life() { return life; }
};

// A vector type of someone else's, like the object model's.
struct OtherVec {
    float x = 0, y = 0, z = 0;
    // Adding, subtracting and scaling by a float are all the arithmetic this type offers, so
    // tweening it shows that no more is needed.
    OtherVec operator+(const OtherVec& o) const { return {x + o.x, y + o.y, z + o.z}; }
    OtherVec operator-(const OtherVec& o) const { return {x - o.x, y - o.y, z - o.z}; }
    OtherVec operator*(float s) const { return {x * s, y * s, z * s}; }
};

class TweenTest : public ::testing::Test {
protected:
    void SetUp() override { Tweens::Reset(); }
    void TearDown() override { Tweens::Reset(); }
    static void Step(double dt, int times = 1) {
        for (int i = 0; i < times; ++i) Tweens::UpdateAll(dt, dt);
    }
    // With a linear ease the expected value is the start plus the plain share of elapsed time, so
    // tests can state it directly; the default ease would bend it.
    static TweenOf<float> Linear(float* x, float to, double duration) {
        return Tweens::To(x, to, duration).SetEase(EaseType::Linear);
    }
};

}  // namespace

TEST_F(TweenTest, AFloatTweenRunsToItsEndAndIsKilledThere) {
    float x = 0;
    Calls c;
    int updates = 0;
    auto t = Linear(&x, 10, 1.0).OnStart(c.Rec("start")).OnComplete(c.Rec("complete")).OnKill(c.Rec("kill")).OnUpdate([&] {
        ++updates;
    });
    EXPECT_DOUBLE_EQ(t.Duration(), 1.0);
    // 0.25 is exact in binary, so four steps add up to exactly 1 and the tween ends in the fourth,
    // not a frame later. That last frame raises OnUpdate too, which makes four updates.
    for (float expected : {2.5f, 5.f, 7.5f, 10.f}) {
        EXPECT_TRUE(t.IsPlaying());
        Step(0.25);
        EXPECT_FLOAT_EQ(x, expected);
    }
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(t.IsPlaying());
    EXPECT_EQ(updates, 4);
    EXPECT_EQ(c.log, (Strings{"start", "complete", "kill"}));
    Step(0.25);
    EXPECT_EQ(c.log.size(), 3u);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, DelayWaitsAndTheRestOfTheFrameCarriesOver) {
    float x = 0;
    Calls c;
    auto t = Linear(&x, 10, 1.0).SetDelay(0.5).OnStart(c.Rec("start"));
    Step(0.25);
    EXPECT_EQ(x, 0.f);
    EXPECT_TRUE(c.log.empty());
    EXPECT_TRUE(t.IsPlaying());  // waiting counts as playing
    // 0.25 finishes the delay and the other 0.25 moves the tween to 2.5. Elapsed() leaves the
    // delay out.
    Step(0.5);
    EXPECT_FLOAT_EQ(x, 2.5f);
    EXPECT_EQ(c.log, (Strings{"start"}));
    EXPECT_DOUBLE_EQ(t.Elapsed(), 0.25);
}

TEST_F(TweenTest, LoopsRestartYoyoIncrementalAndElapsedAcrossLoops) {
    struct Sample {
        double time;
        float value;
        int64_t completedLoops;
    };
    struct Case {
        const char* name;
        int loops;
        LoopType type;
        std::vector<Sample> samples;
        int stepCompletes;
        bool aliveAtTheEnd;
    };
    // Incremental starts a loop where the last one ended, so time 1.5 gives 10 + 5 = 15. Yoyo runs
    // its second loop backwards, so 1.25 gives 7.5. The endless row jumps from 0.5 to 10.25 in a
    // single update and must still report ten loop ends.
    const Case cases[] = {
        {"restart x3", 3, LoopType::Restart, {{0.5, 5, 0}, {1.25, 2.5f, 1}, {2.75, 7.5f, 2}, {3.0, 10, 3}}, 3, false},
        {"yoyo x2 returns to the start", 2, LoopType::Yoyo, {{0.5, 5, 0}, {1.25, 7.5f, 1}, {1.75, 2.5f, 1}, {2.0, 0, 2}}, 2, false},
        {"incremental x3", 3, LoopType::Incremental, {{0.5, 5, 0}, {1.5, 15, 1}, {2.5, 25, 2}, {3.0, 30, 3}}, 3, false},
        {"endless", -1, LoopType::Restart, {{0.5, 5, 0}, {10.25, 2.5f, 10}}, 10, true},
    };
    for (const auto& c : cases) {
        Tweens::Reset();
        float x = 0;
        int steps = 0;
        auto t = Linear(&x, 10, 1.0).SetLoops(c.loops, c.type).OnStepComplete([&] { ++steps; });
        double now = 0;
        for (const auto& s : c.samples) {
            Step(s.time - now);
            now = s.time;
            EXPECT_NEAR(x, s.value, 1e-4) << c.name << " at " << s.time;
            // A handle to a dead tween reports 0, so times are compared only while it lives.
            // Elapsed() counts across loops; with false it counts within the current one, 0.25 at
            // time 1.25.
            if (t.IsActive()) {
                EXPECT_NEAR(t.Elapsed(), s.time, 1e-9) << c.name;
                EXPECT_NEAR(t.Elapsed(false), s.time - double(s.completedLoops), 1e-9) << c.name;
                EXPECT_EQ(t.CompletedLoops(), s.completedLoops) << c.name;
            }
        }
        EXPECT_EQ(steps, c.stepCompletes) << c.name;
        EXPECT_EQ(t.IsActive(), c.aliveAtTheEnd) << c.name;
    }
    float y = 0;
    // Duration() includes the loops, 4 * 0.5 = 2. With false it is a single loop, and endless
    // looping makes the total infinite.
    EXPECT_DOUBLE_EQ(Linear(&y, 1, 0.5).SetLoops(4).Duration(), 2.0);
    EXPECT_DOUBLE_EQ(Linear(&y, 1, 0.5).SetLoops(4).Duration(false), 0.5);
    EXPECT_TRUE(std::isinf(Linear(&y, 1, 0.5).SetLoops(-1).Duration()));
}

TEST_F(TweenTest, CompleteRunsCompletionCallbacksKillRunsOnlyOnKill) {
    struct Case {
        const char* name;
        bool autoKill;
        std::function<void(const Tween&)> act;
        Strings expected;
        float value;
        bool active;
    };
    // Each row acts at 0.25, where start has fired and the value is 2.5. Completing with true
    // raises the step and completion callbacks; with false it just moves to the end value.
    // Auto-kill decides what follows: a kill, or a tween that stays alive and complete.
    const Case cases[] = {
        {"Complete(true)", true, [](const Tween& t) { t.Complete(true); }, {"start", "step", "complete", "kill"}, 10, false},
        {"Complete(false)", true, [](const Tween& t) { t.Complete(false); }, {"start", "kill"}, 10, false},
        {"Kill()", true, [](const Tween& t) { t.Kill(); }, {"start", "kill"}, 2.5f, false},
        {"Kill(true)", true, [](const Tween& t) { t.Kill(true); }, {"start", "step", "complete", "kill"}, 10, false},
        {"reusable Complete(true) pauses", false, [](const Tween& t) { t.Complete(true); }, {"start", "step", "complete", "pause"}, 10, true},
        {"reusable Complete(false)", false, [](const Tween& t) { t.Complete(false); }, {"start"}, 10, true},
    };
    for (const auto& c : cases) {
        Tweens::Reset();
        float x = 0;
        Calls calls;
        Tween t = Linear(&x, 10, 1.0)
                      .SetAutoKill(c.autoKill)
                      .OnStart(calls.Rec("start"))
                      .OnStepComplete(calls.Rec("step"))
                      .OnComplete(calls.Rec("complete"))
                      .OnPause(calls.Rec("pause"))
                      .OnKill(calls.Rec("kill"));
        Step(0.25);
        c.act(t);
        Step(0.25);
        EXPECT_EQ(calls.log, c.expected) << c.name;
        EXPECT_FLOAT_EQ(x, c.value) << c.name;
        EXPECT_EQ(t.IsActive(), c.active) << c.name;
        if (c.active) {
            EXPECT_TRUE(t.IsComplete()) << c.name;
            EXPECT_FALSE(t.IsPlaying()) << c.name;
        }
    }
}

TEST_F(TweenTest, TimeScaleZeroFreezesScaledTweensButNotUnscaledOnes) {
    float scaled = 0, unscaled = 0, fixed = 0;
    Linear(&scaled, 1, 1.0);
    // UpdateAll() takes scaled and unscaled time. A tween follows one of the two, or fixed steps
    // alone, as its update kind says.
    Linear(&unscaled, 1, 1.0).SetUpdate(UpdateKind::Unscaled);
    Linear(&fixed, 1, 1.0).SetUpdate(UpdateKind::Fixed);
    Tweens::UpdateAll(0, 0.25);  // a paused game: scaled delta 0
    Tweens::UpdateAll(0, 0.25);
    EXPECT_EQ(scaled, 0.f);
    EXPECT_FLOAT_EQ(unscaled, 0.5f);
    EXPECT_EQ(fixed, 0.f);  // only fixed steps move it
    Tweens::UpdateFixed(0.02);
    EXPECT_FLOAT_EQ(fixed, 0.02f);
    Tweens::UpdateAll(0.25, 0.25);
    EXPECT_FLOAT_EQ(scaled, 0.25f);

    // Per-tween time scale: one delta split 2/7 and 5/7.
    float slow = 0, fast = 0;
    Linear(&slow, 1, 1.0).SetTimeScale(2.0 / 7.0);
    Linear(&fast, 1, 1.0).SetTimeScale(5.0 / 7.0);
    Step(0.7);
    EXPECT_NEAR(slow, 0.2f, 1e-6);
    EXPECT_NEAR(fast, 0.5f, 1e-6);
}

TEST_F(TweenTest, ATweenDiesSilentlyWithItsOwner) {
    float x = 0;
    Calls c;
    auto owner = std::make_unique<FakeOwner>();
    engine::LifeToken token;
    // x lives outside the owner, so a write after the owner's death would show up as a changed
    // value.
    auto a = Linear(&x, 10, 1.0).SetLink(*owner).OnStart(c.Rec("start")).OnComplete(c.Rec("complete")).OnKill(c.Rec("kill"));
    float y = 0;
    auto b = Linear(&y, 10, 1.0).SetLink(token).SetAutoKill(false).Pause();
    Step(0.25);
    EXPECT_FLOAT_EQ(x, 2.5f);
    owner.reset();
    token.Kill();
    int writes = 0;
    a.OnUpdate([&] { ++writes; });
    // After this update both tweens must be gone. Unlike Kill(), an owner's death raises no
    // OnKill, so the log still holds just start.
    Step(0.25);
    EXPECT_FLOAT_EQ(x, 2.5f);  // the setter is not called for a dead owner
    EXPECT_EQ(writes, 0);
    EXPECT_FALSE(a.IsActive());
    EXPECT_FALSE(b.IsActive());  // paused tweens die with their owner too
    EXPECT_EQ(c.log, (Strings{"start"}));
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, HandlesStayHarmlessAfterTheTweenIsGone) {
    float x = 0, y = 0;
    Tween dead = Linear(&x, 10, 1.0);
    dead.Kill();
    // The new tween may reuse the dead one's storage; the old handle must not reach it.
    Tween alive = Linear(&y, 10, 1.0);
    dead.Kill();
    dead.Complete(true);
    dead.Pause();
    // Calls on a dead handle do nothing and still return a handle, so the whole chain is harmless
    // and leaves the new tween alone.
    dead.SetLoops(3).SetDelay(5).Restart();
    EXPECT_FALSE(dead.IsActive());
    EXPECT_FALSE(dead == alive);
    EXPECT_EQ(dead.Duration(), 0);
    Step(0.5);
    EXPECT_FLOAT_EQ(y, 5);
    EXPECT_TRUE(alive.IsPlaying());

    // A handle that never had a tween answers the same way as a dead one.
    Tween none;
    EXPECT_FALSE(none.IsActive());
    none.Kill(true);
    EXPECT_EQ(none.Elapsed(), 0);
}

TEST_F(TweenTest, FromAndRelativeValues) {
    struct Case {
        const char* name;
        float start;
        std::function<TweenOf<float>(float*)> make;
        float immediately;
        float atTheEnd;
    };
    // From() swaps the direction: the tween jumps to its target and runs back to the value it
    // found. A relative target is added to the start first, so 3 from 5 means 8.
    const Case cases[] = {
        {"From(): jumps to the end value and comes back", 5, [](float* x) { return Linear(x, 10, 1.0).From(); }, 10, 5},
        {"From(value)", 5, [](float* x) { return Linear(x, 10, 1.0).From(0); }, 0, 5},
        {"relative end", 5, [](float* x) { return Linear(x, 3, 1.0).SetRelative(); }, 5, 8},
        {"relative From()", 5, [](float* x) { return Linear(x, 3, 1.0).SetRelative().From(); }, 8, 5},
    };
    for (const auto& c : cases) {
        Tweens::Reset();
        float x = c.start;
        c.make(&x);
        // Checked before any update, because From() writes the value at once and does not wait for
        // a frame.
        EXPECT_FLOAT_EQ(x, c.immediately) << c.name;
        Step(0.5);
        EXPECT_FLOAT_EQ(x, (c.immediately + c.atTheEnd) / 2) << c.name;
        Step(0.5);
        EXPECT_FLOAT_EQ(x, c.atTheEnd) << c.name;
    }
}

TEST_F(TweenTest, PlayPauseGotoRewindRestart) {
    float x = 0;
    Calls c;
    auto t = Linear(&x, 10, 1.0).SetDelay(0.5).SetAutoKill(false).OnPause(c.Rec("pause")).OnPlay(c.Rec("play")).OnRewind(c.Rec("rewind"));
    Step(0.75);
    EXPECT_FLOAT_EQ(x, 2.5f);
    t.Pause();
    Step(0.25);
    EXPECT_FLOAT_EQ(x, 2.5f);
    EXPECT_FALSE(t.IsPlaying());
    t.Play();
    Step(0.25);
    EXPECT_FLOAT_EQ(x, 5);
    // Goto() takes a position without the delay, 0.8 of the way to 10 being 8, and pauses unless
    // its second argument is true.
    t.Goto(0.8);
    EXPECT_FLOAT_EQ(x, 8);
    EXPECT_FALSE(t.IsPlaying());
    t.Goto(0.2, true);
    EXPECT_FLOAT_EQ(x, 2);
    EXPECT_TRUE(t.IsPlaying());
    t.Rewind();
    EXPECT_EQ(x, 0.f);
    EXPECT_FALSE(t.IsPlaying());
    // Goto() raises pause and play as the explicit calls do, and Rewind() raises its own callback
    // before the pause.
    EXPECT_EQ(c.log, (Strings{"pause", "play", "pause", "play", "rewind", "pause"}));
    // Restart waits for the delay again.
    t.Restart();
    Step(0.25);
    EXPECT_EQ(x, 0.f);
    Step(0.5);
    EXPECT_FLOAT_EQ(x, 2.5f);
    // With false the delay is skipped, so 0.25 seconds move the tween straight to 2.5.
    t.Restart(false);
    Step(0.25);
    EXPECT_FLOAT_EQ(x, 2.5f);
    // A complete reusable tween stays complete until restarted.
    t.Complete();
    EXPECT_TRUE(t.IsComplete());
    t.Play();
    EXPECT_FALSE(t.IsPlaying());
    t.Restart(false);
    Step(0.5);
    EXPECT_FLOAT_EQ(x, 5);
}

TEST_F(TweenTest, ChangeEndValueRestartsFromZeroWithoutPausing) {
    float x = 0;
    auto t = Linear(&x, 10, 1.0);
    Step(0.5);
    t.ChangeEndValue(20, 2.0, true);  // from the current 5 to 20 over 2 s
    EXPECT_FLOAT_EQ(x, 5);
    // Half of the new 2 seconds gives 5 + 15 / 2 = 12.5. The tween was playing before the change
    // and goes on without Play().
    Step(1.0);
    EXPECT_FLOAT_EQ(x, 12.5f);
    EXPECT_FLOAT_EQ(t.StartValue(), 5);
    EXPECT_FLOAT_EQ(t.EndValue(), 20);
}

TEST_F(TweenTest, ZeroDurationCompletesAtTheFirstUpdateEvenWhenTimeStands) {
    float x = 0;
    Calls c;
    auto t = Tweens::To(&x, 10.f, 0).OnComplete(c.Rec("complete"));
    // A tween of no length needs an update but no time to pass, so it can finish even while the
    // scaled time stands still.
    Tweens::UpdateAll(0, 0);
    EXPECT_EQ(x, 10.f);
    EXPECT_EQ(c.log, (Strings{"complete"}));
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, ValueTypesVectorsColoursIntegersAndAngles) {
    Vec2 flat{4, 4};
    Tweens::To<Vec2>([&] { return flat; }, [&](const Vec2& n) { flat = n; }, Vec2{0, 8}, 1.0).SetEase(EaseType::Linear);
    Vec3 v{0, 0, 0};
    Tweens::To<Vec3>([&] { return v; }, [&](const Vec3& n) { v = n; }, Vec3{2, 4, 6}, 1.0).SetEase(EaseType::Linear);
    ColorF col{1, 1, 1, 1};
    Tweens::To<ColorF>([&] { return col; }, [&](const ColorF& n) { col = n; }, ColorF{0, 0, 0, 0}, 1.0).SetEase(EaseType::Linear);
    OtherVec o;
    Tweens::To<OtherVec>([&] { return o; }, [&](const OtherVec& n) { o = n; }, OtherVec{1, 1, 1}, 1.0).SetEase(EaseType::Linear);
    int count = 0;
    Tweens::To(&count, 3, 1.0).SetEase(EaseType::Linear);
    double d = 0;
    Tweens::To(&d, 1.0, 1.0).SetEase(EaseType::InQuad);
    float shortWay = 350, longWay = 0;
    // The default mode takes the shorter way round: from 350 to 10 is +20, so the target becomes
    // 370, and the half-way value 360 is not wrapped to 0. FastBeyond360 keeps the full distance
    // to 720.
    Tweens::ToAngle<float>([&] { return shortWay; }, [&](const float& a) { shortWay = a; }, 10, 1.0).SetEase(EaseType::Linear);
    Tweens::ToAngle<float>([&] { return longWay; }, [&](const float& a) { longWay = a; }, 720, 1.0, RotateMode::FastBeyond360)
        .SetEase(EaseType::Linear);
    float eased = 0;
    Tweens::Value(0, 8, 1.0, [&](float f) { eased = f; }).SetEase(EaseType::OutQuad);

    Step(0.5);
    EXPECT_EQ(flat, (Vec2{2, 6}));
    EXPECT_EQ(v, (Vec3{1, 2, 3}));
    EXPECT_EQ(col, (ColorF{0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(o.y, 0.5f);
    EXPECT_EQ(count, 2);  // 1.5 rounds to 2
    EXPECT_DOUBLE_EQ(d, 0.25);
    EXPECT_FLOAT_EQ(shortWay, 360);  // 350 -> 370 the short way
    EXPECT_FLOAT_EQ(longWay, 360);
    EXPECT_FLOAT_EQ(eased, 6);
}

TEST_F(TweenTest, ShakeAndPunchAreDeterministicAndEndWhereTheyStarted) {
    // Runs a full shake on its own position and returns the place after each of 20 steps. 20 *
    // 0.05 covers the 1 second duration, so the tween has ended before pos goes out of scope.
    auto shake = [this](uint32_t seed) {
        Vec3 pos{1, 2, 0};
        std::vector<Vec3> path;
        Tweens::Shake<Vec3>([&] { return pos; }, [&](const Vec3& p) { pos = p; }, 1.0, Vec3{0.5f, 0.5f, 0}, 10, 90, true, seed);
        for (int i = 0; i < 20; ++i) {
            Step(0.05);
            path.push_back(pos);
        }
        return path;
    };
    const auto a = shake(7);
    EXPECT_EQ(a, shake(7));
    EXPECT_NE(a, shake(8));
    EXPECT_EQ(a.back(), (Vec3{1, 2, 0}));
    float biggest = 0;
    for (const auto& p : a) {
        // The strength limits the offset per axis, with a little room for rounding. z has strength
        // 0 and must not move.
        EXPECT_LE(std::abs(p.x - 1), 0.5f + 1e-6f);
        EXPECT_LE(std::abs(p.y - 2), 0.5f + 1e-6f);
        EXPECT_EQ(p.z, 0.f);
        biggest = std::max(biggest, std::abs(p.x - 1) + std::abs(p.y - 2));
    }
    // Without a lower limit, a shake that never moved would pass the bounds above.
    EXPECT_GT(biggest, 0.1f);

    float scale = 1;
    float peak = 1;
    Tweens::Punch<float>([&] { return scale; }, [&](const float& s) { scale = s; }, Vec3{0.5f, 0, 0}, 1.0, 10, 1);
    Step(0.05);
    EXPECT_GT(scale, 1.f);  // the first swing goes the punch's way
    for (int i = 0; i < 19; ++i) {
        Step(0.05);
        peak = std::max(peak, scale);
    }
    EXPECT_FLOAT_EQ(scale, 1.f);
    EXPECT_LE(peak, 1.5f);
}

TEST_F(TweenTest, DelayedCallsAndCancelling) {
    Calls c;
    Tweens::DelayedCall(0.5, c.Rec("scaled"));
    Tweens::DelayedCall(0.5, c.Rec("unscaled"), UpdateKind::Unscaled);
    auto cancelled = Tweens::DelayedCall(0.5, c.Rec("cancelled"));
    cancelled.Kill();
    // Scaled time stands still here, so just the unscaled call comes due; the scaled one still has
    // its whole 0.5 to wait.
    Tweens::UpdateAll(0, 0.5);
    EXPECT_EQ(c.log, (Strings{"unscaled"}));
    Tweens::UpdateAll(0.5, 0.5);
    EXPECT_EQ(c.log, (Strings{"unscaled", "scaled"}));
}

TEST_F(TweenTest, CallbacksMayKillCreateAndControlTweens) {
    float x = 0, y = 0, z = 0;
    // Kills itself from OnUpdate: no further callbacks.
    Calls c;
    // Declared before the assignment because the callback refers to this variable, which must hold
    // the handle by the time the callback runs.
    Tween self;
    self = Linear(&x, 10, 1.0).OnUpdate([&] { self.Kill(); }).OnComplete(c.Rec("never")).OnKill(c.Rec("killed"));
    // Creates a follow-up tween on completion: it moves from the next update on.
    Tween follow;
    Linear(&y, 1, 0.25).OnComplete([&] { follow = Linear(&z, 1, 0.5); });
    // Everything is killed from a callback in the middle of an update.
    Step(0.25);
    EXPECT_EQ(c.log, (Strings{"killed"}));
    EXPECT_FALSE(self.IsActive());
    EXPECT_TRUE(follow.IsActive());
    // The follow-up was created during the update and gets none of that update's time.
    EXPECT_EQ(z, 0.f);
    Step(0.25);
    EXPECT_FLOAT_EQ(z, 0.5f);
    float w = 0;
    // This tween would last a full second, so an empty scheduler after 0.25 has to come from
    // KillAll().
    Linear(&w, 1, 1.0).OnUpdate([] { Tweens::KillAll(); });
    Step(0.25);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, KillAndCompleteByTarget) {
    float x = 0, y = 0, z = 0;
    int owner1 = 0, owner2 = 0;
    // The target is a tag given by address; it groups the tweens and is not the value they move.
    Linear(&x, 10, 1.0).SetTarget(&owner1);
    Linear(&y, 10, 1.0).SetTarget(&owner1);
    Linear(&z, 10, 1.0).SetTarget(&owner2);
    EXPECT_TRUE(Tweens::IsTweening(&owner1));
    // Both calls return how many tweens they ended. Complete() moves the values to their ends and
    // Kill() leaves them, so z is still 0.
    EXPECT_EQ(Tweens::Complete(&owner1), 2);
    EXPECT_EQ(x, 10.f);
    EXPECT_EQ(y, 10.f);
    EXPECT_FALSE(Tweens::IsTweening(&owner1));
    EXPECT_EQ(Tweens::Kill(&owner2), 1);
    EXPECT_EQ(z, 0.f);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, DefaultsForNewTweens) {
    float x = 0;
    DefaultEase() = Ease(EaseType::Linear);
    Tweens::defaultAutoPlay = false;
    auto t = Tweens::To(&x, 10.f, 1.0);
    Step(0.5);
    EXPECT_EQ(x, 0.f);  // waits for Play
    t.Play();
    // The time spent waiting does not count, so this is half of the tween. A linear ease gives 5
    // there, where OutQuad would give 7.5.
    Step(0.5);
    EXPECT_FLOAT_EQ(x, 5);  // the default ease
    Tweens::Reset();  // restores the defaults
    EXPECT_TRUE(Tweens::defaultAutoPlay);
    EXPECT_EQ(DefaultEase().type, EaseType::OutQuad);
}
