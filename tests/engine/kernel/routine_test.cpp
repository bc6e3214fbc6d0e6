// Routines: when each wait ends in scaled and real time, nesting, stopping, frame lifetime.
#include "KernelTestSupport.h"

#include "engine/kernel/Fields.h"
#include "engine/kernel/Routine.h"

#include <functional>
#include <memory>

using namespace engine;
using kt::Events;

namespace {

// Starts coroutines on a component, steps the loop in frames of fixed length, and checks in which
// frame each one moved on or that it was stopped. Routines report through pointers to locals of
// the test, and RoutineHandle tells whether one is still running. The table tests call Loop::Reset
// before each row, so frame numbers count from 1 again. The coroutine lambdas take what they need
// as parameters, because captures would live in the closure object and not in the coroutine frame,
// which can outlast it.
class KernelRoutineTest : public kt::KernelTest {};

struct Host : Component {};
ROVER_REGISTER_COMPONENT(Host)

Host* MakeHost(const char* name = "Host") { return GameObject::Create(name)->AddComponent<Host>(); }

// Frame numbers at which a routine got past its wait.
struct Resumes {
    std::vector<int64_t> frames;
};

// The wait is taken by value so that it lives in the coroutine frame for as long as the routine is
// suspended; the Resumes object is only pointed to.
template <typename Wait>
Routine Once(Wait wait, Resumes* r) {
    co_await wait;
    r->frames.push_back(Time::frameCount);
}

struct TimingCase {
    const char* name;
    double timeScale;
    // A factory rather than a ready routine, so the wait is built only when its row runs, after
    // the clock has been reset.
    std::function<Routine(Resumes*)> routine;
    int64_t expectedFrame;  // 0: still waiting after 100 frames
};

TEST_F(KernelRoutineTest, WaitsEndAtTheRightFrameInScaledAndRealTime) {
    // Frames last 0.02 real seconds, so 0.1 seconds takes 5 of them. At half speed each adds 0.01
    // scaled seconds and the wait takes 10, while at scale 0 scaled time stands still and the wait
    // never ends. Real-time waits give 5 at any scale.
    const TimingCase cases[] = {
        {"seconds", 1.0, [](Resumes* r) { return Once(WaitForSeconds(0.1), r); }, 5},
        {"seconds at half speed", 0.5, [](Resumes* r) { return Once(WaitForSeconds(0.1), r); }, 10},
        {"seconds paused", 0.0, [](Resumes* r) { return Once(WaitForSeconds(0.1), r); }, 0},
        {"zero seconds is a frame", 1.0, [](Resumes* r) { return Once(WaitForSeconds(0), r); }, 1},
        {"real seconds paused", 0.0, [](Resumes* r) { return Once(WaitForSecondsRealtime(0.1), r); }, 5},
        {"real seconds at double speed", 2.0, [](Resumes* r) { return Once(WaitForSecondsRealtime(0.1), r); }, 5},
        {"next frame", 1.0, [](Resumes* r) { return Once(NextFrame{}, r); }, 1},
        {"next frame paused", 0.0, [](Resumes* r) { return Once(NextFrame{}, r); }, 1},
        {"until", 1.0, [](Resumes* r) { return Once(WaitUntil([] { return Time::frameCount >= 3; }), r); }, 3},
        {"while", 0.0, [](Resumes* r) { return Once(WaitWhile([] { return Time::frameCount < 4; }), r); }, 4},
        {"fixed update", 1.0, [](Resumes* r) { return Once(WaitForFixedUpdate{}, r); }, 1},
        {"fixed update paused", 0.0, [](Resumes* r) { return Once(WaitForFixedUpdate{}, r); }, 0},
        {"end of frame", 0.0, [](Resumes* r) { return Once(WaitForEndOfFrame{}, r); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loop::Reset();
        // Set before the routine starts, because StartRoutine already runs the body up to its
        // first wait.
        Time::timeScale = c.timeScale;
        Resumes r;
        auto h = MakeHost()->StartRoutine(c.routine(&r));
        EXPECT_TRUE(h.IsRunning());
        // Stops at the first resume; the limit of 100 frames is what ends the rows whose wait is
        // expected never to finish.
        for (int f = 0; f < 100 && r.frames.empty(); ++f) Loop::Frame(0.02);
        if (c.expectedFrame == 0) {
            EXPECT_TRUE(r.frames.empty());
            EXPECT_TRUE(h.IsRunning());
        } else {
            EXPECT_EQ(r.frames, (std::vector<int64_t>{c.expectedFrame}));
            EXPECT_FALSE(h.IsRunning());
        }
    }
}

TEST_F(KernelRoutineTest, RealTimeWaitKeepsRunningWhilePaused) {
    Time::timeScale = 0;
    std::vector<double> ticks;
    auto ticker = [](std::vector<double>* out) -> Routine {
        for (int i = 0; i < 3; ++i) {
            // Each wait starts in the frame that ended the one before. At 0.025 per frame, 0.5
            // seconds is 20 frames, so the ticks fall at frames 20, 40 and 60 of the 80 run.
            co_await WaitForSecondsRealtime(0.5);
            out->push_back(Time::realtimeSinceStartup);
        }
    };
    MakeHost()->StartRoutine(ticker(&ticks));
    Loop::RunFrames(80, 0.025);  // 2 real seconds
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_NEAR(ticks[0], 0.5, 1e-9);
    EXPECT_NEAR(ticks[1], 1.0, 1e-9);
    EXPECT_NEAR(ticks[2], 1.5, 1e-9);
    EXPECT_EQ(Time::time, 0);
}

TEST_F(KernelRoutineTest, StartRunsAtOnceUpToTheFirstWaitAndYieldNullIsNextFrame) {
    std::vector<std::string> steps;
    auto r = [](std::vector<std::string>* s) -> Routine {
        s->push_back("begin");
        co_yield nullptr;
        s->push_back("frame " + std::to_string(Time::frameCount));
    };
    MakeHost()->StartRoutine(r(&steps));
    // Checked before any frame has run, which proves that "begin" was written inside StartRoutine.
    EXPECT_EQ(steps, (std::vector<std::string>{"begin"}));
    Loop::Frame(0.02);
    EXPECT_EQ(steps, (std::vector<std::string>{"begin", "frame 1"}));
}

TEST_F(KernelRoutineTest, AwaitingANestedRoutineOrAHandle) {
    std::vector<std::string> steps;
    struct Scripts {
        static Routine Child(std::vector<std::string>* s, int frames) {
            for (int i = 0; i < frames; ++i) co_await NextFrame{};
            s->push_back("child done " + std::to_string(Time::frameCount));
        }
        static Routine Parent(std::vector<std::string>* s) {
            // The child waits two frames, and the parent goes on in the same frame in which the
            // child ends, so both write 2.
            co_await Child(s, 2);
            s->push_back("parent after child " + std::to_string(Time::frameCount));
            co_await Child(s, 0);  // ends at once: no frame lost
            s->push_back("parent after instant child " + std::to_string(Time::frameCount));
        }
        static Routine Watcher(std::vector<std::string>* s, RoutineHandle other) {
            co_await other;
            s->push_back("watcher " + std::to_string(Time::frameCount));
        }
    };
    Host* host = MakeHost();
    RoutineHandle parent = host->StartRoutine(Scripts::Parent(&steps));
    // Parent is already suspended inside its child when the watcher begins to wait on its handle;
    // the watcher is released in the frame in which Parent ends.
    host->StartRoutine(Scripts::Watcher(&steps, parent));
    // Everything is over by frame 2; the two further frames would show up as extra entries if
    // anything resumed twice.
    Loop::RunFrames(4, 0.02);
    EXPECT_EQ(steps, (std::vector<std::string>{"child done 2", "parent after child 2", "child done 2",
                                              "parent after instant child 2", "watcher 2"}));
}

TEST_F(KernelRoutineTest, RoutinesStopWhenTheOwnerIsDisabledDeactivatedOrDestroyed) {
    // Each frame of a routine owns a Guard; a stopped routine's frame is freed (the guard dies).
    struct Guard {
        int* alive;
        explicit Guard(int* a) : alive(a) { ++*alive; }
        ~Guard() { --*alive; }
    };
    auto forever = [](int* alive, int* ticks) -> Routine {
        // The loop below never exits, so this guard can die only when the coroutine frame itself
        // is destroyed. That makes the alive count a direct measure of whether the frame was
        // freed.
        Guard g(alive);
        for (;;) {
            co_await NextFrame{};
            ++*ticks;
        }
    };
    struct StopCase {
        const char* name;
        std::function<void(Host*)> stop;
        int ticksAfter;  // a destroy takes effect at the end of the frame: one more tick in that frame
    };
    // Two frames run before the stop, so a stop that acts at once leaves ticks at 2. Destroy lets
    // the routine run once more before the frame ends, which gives 3.
    const StopCase stops[] = {
        {"disabled", [](Host* h) { h->SetEnabled(false); }, 2},
        {"deactivated", [](Host* h) { h->GetGameObject()->SetActive(false); }, 2},
        {"parent deactivated", [](Host* h) { h->GetGameObject()->Parent()->SetActive(false); }, 2},
        {"object destroyed", [](Host* h) { Destroy(h->GetGameObject()); }, 3},
        {"component destroyed", [](Host* h) { Destroy(h); }, 3},
        {"object destroyed now", [](Host* h) { DestroyImmediate(h->GetGameObject()); }, 2},
        {"stopped", [](Host* h) { h->StopAllRoutines(); }, 2},
    };
    for (const auto& c : stops) {
        SCOPED_TRACE(c.name);
        Loop::Reset();
        int alive = 0, ticks = 0;
        // The extra level is there for the row that deactivates the parent and leaves the host's
        // own flag untouched.
        auto* parent = GameObject::Create("Parent");
        auto* host = GameObject::Create("Host", parent)->AddComponent<Host>();
        RoutineHandle h = host->StartRoutine(forever(&alive, &ticks));
        Loop::RunFrames(2, 0.02);
        EXPECT_EQ(ticks, 2);
        EXPECT_EQ(alive, 1);
        c.stop(host);
        Loop::RunFrames(3, 0.02);
        EXPECT_EQ(ticks, c.ticksAfter);
        EXPECT_EQ(alive, 0);
        // The handle can still be asked after its owner has been destroyed, and it then reports
        // not running.
        EXPECT_FALSE(h.IsRunning());
    }
}

TEST_F(KernelRoutineTest, StoppingFreesNestedRoutinesAndReleasesWaiters) {
    struct Guard {
        int* alive;
        explicit Guard(int* a) : alive(a) { ++*alive; }
        ~Guard() { --*alive; }
    };
    struct Scripts {
        static Routine Inner(int* alive) {
            Guard g(alive);
            for (;;) co_await NextFrame{};
        }
        static Routine Outer(int* alive) {
            Guard g(alive);
            co_await Inner(alive);
        }
        static Routine Waiter(RoutineHandle h, std::vector<int64_t>* at) {
            co_await h;
            at->push_back(Time::frameCount);
        }
    };
    int alive = 0;
    std::vector<int64_t> released;
    Host* a = MakeHost("A");
    Host* b = MakeHost("B");
    RoutineHandle outer = a->StartRoutine(Scripts::Outer(&alive));
    b->StartRoutine(Scripts::Waiter(outer, &released));
    Loop::RunFrames(2, 0.02);
    // One guard belongs to Outer and one to Inner, which Outer is awaiting.
    EXPECT_EQ(alive, 2);
    a->StopRoutine(outer);  // the nested routine goes with it
    // No frame has run since the stop, so both coroutine frames must be freed within StopRoutine,
    // whereas the waiter is not resumed there.
    EXPECT_EQ(alive, 0);
    EXPECT_TRUE(released.empty());
    Loop::Frame(0.02);  // a waiter on a stopped routine goes on in the next routine stage
    EXPECT_EQ(released, (std::vector<int64_t>{3}));
}

TEST_F(KernelRoutineTest, StopRoutineAndStartFailures) {
    int ticks = 0;
    auto counting = [](int* t) -> Routine {
        for (;;) {
            co_await NextFrame{};
            ++*t;
        }
    };
    Host* host = MakeHost();
    RoutineHandle h = host->StartRoutine(counting(&ticks));
    Loop::Frame(0.02);
    host->StopRoutine(h);
    host->StopRoutine(h);  // already stopped: nothing
    Loop::RunFrames(2, 0.02);
    // The single tick comes from the one frame before the stop; the two frames after it add
    // nothing.
    EXPECT_EQ(ticks, 1);

    LogCapture cap;
    host->SetEnabled(false);
    // Starting on a disabled component is refused with a log entry, and the caller still gets a
    // handle it can query.
    RoutineHandle none = host->StartRoutine(counting(&ticks));
    EXPECT_FALSE(none.IsRunning());
    EXPECT_TRUE(cap.ContainsSubstring("Component.StartRoutine: "));
}

TEST_F(KernelRoutineTest, RoutineThatDisablesItsOwnerWhileRunningEndsCleanly) {
    int after = 0;
    auto selfStop = [](Host* h, int* a) -> Routine {
        co_await NextFrame{};
        // The stop arrives while this body is still executing. Destroying a coroutine that is not
        // suspended is undefined behaviour, so its frame has to last until the co_await below; the
        // increment after that must never run.
        h->GetGameObject()->SetActive(false);  // stops this very routine
        co_await NextFrame{};
        ++*a;
    };
    Host* host = MakeHost();
    RoutineHandle h = host->StartRoutine(selfStop(host, &after));
    Loop::RunFrames(3, 0.02);
    EXPECT_EQ(after, 0);
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(KernelRoutineTest, ExceptionInARoutineIsLoggedAndEndsIt) {
    LogCapture cap;
    auto bad = []() -> Routine {
        co_await NextFrame{};
        // Thrown after the first wait, so it surfaces while the loop is resuming the routine and
        // not in StartRoutine. RunFrames has to return normally for the checks below to be
        // reached.
        throw std::runtime_error("bad step");
    };
    RoutineHandle h = MakeHost("Runner")->StartRoutine(bad());
    Loop::RunFrames(2, 0.02);
    EXPECT_FALSE(h.IsRunning());
    // The entry names the component type, the exception's text and the owning object, which is why
    // the host is given a name of its own here.
    EXPECT_TRUE(cap.Contains("Host.Routine: bad step (object \"Runner\")"));
}

}  // namespace
