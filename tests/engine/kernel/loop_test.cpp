// The frame loop: stage order, fixed steps, time values, Start timing, broadcasts, faults.
#include "KernelTestSupport.h"

#include "engine/base/MainThreadQueue.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Routine.h"

#include <cmath>
#include <stdexcept>

using namespace engine;
using kt::Events;
using kt::Note;

namespace {

// Adds routines and the main-thread queue to what a Probe notes, so their place among the hooks
// becomes visible. Start launches three routines, each waiting once at a different point of the
// frame and then ending; their notes therefore appear once and not in later frames.
class OrderProbe : public kt::Probe {
public:
    OrderProbe() : Probe("A", true) {}
    bool destroyInLateUpdate = false;
    void Start() override {
        Probe::Start();
        StartRoutine(FixedWaiter());
        StartRoutine(FrameWaiter());
        StartRoutine(EndWaiter());
    }
    void Update() override {
        Probe::Update();
        // Posted in the middle of the frame but run at its very end, after the EndOfFrame stage,
        // and still within the same frame.
        MainThreadQueue::Instance().Post([] { Note("queue"); });
    }
    void LateUpdate() override {
        Probe::LateUpdate();
        // Destroy only marks the object here. The rest of the frame runs first, and OnDisable and
        // OnDestroy follow after EndOfFrame.
        if (destroyInLateUpdate) Destroy(GetGameObject());
    }
    Routine FixedWaiter() {
        co_await WaitForFixedUpdate{};
        Note("fixed-routine");
    }
    Routine FrameWaiter() {
        co_await NextFrame{};
        Note("frame-routine");
    }
    Routine EndWaiter() {
        co_await WaitForEndOfFrame{};
        Note("eof-routine");
    }
};

class KernelLoopTest : public kt::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        // Work left in the queue by an earlier test would otherwise run in the first frame and add
        // a stray note.
        MainThreadQueue::Instance().Clear();
        // The position in this array is cast to LoopStage, so the names have to stay in the order
        // of the enum's values.
        const char* names[] = {"Input", "FixedStep", "Physics", "Tweens", "Render", "EndOfFrame"};
        for (int s = 0; s < 6; ++s)
            _hooks.push_back(Loop::AddStageHook(static_cast<LoopStage>(s), [n = std::string(names[s])] { Note(n); }));
    }
    void TearDown() override {
        // Loop::Reset does not remove stage hooks, so the fixture takes its own out by id;
        // otherwise they would pile up from test to test.
        for (int id : _hooks) Loop::RemoveStageHook(id);
        KernelTest::TearDown();
    }
    std::vector<int> _hooks;
};

TEST_F(KernelLoopTest, OneFrameRunsEveryStageInTheDocumentedOrder) {
    auto* go = GameObject::Create("A");
    auto* probe = go->AddComponent<OrderProbe>();
    EXPECT_EQ(Events(), (std::vector<std::string>{"A.Awake", "A.OnEnable"}));

    Events().clear();
    Loop::Frame(0.02);  // exactly one fixed step
    // Start comes before the first fixed step, so FixedUpdate never sees a component that has not
    // started. Both waits that can end in this frame do: the fixed one after FixedUpdate, the
    // end-of-frame one after Render.
    EXPECT_EQ(Events(), (std::vector<std::string>{"Input", "A.Start", "A.FixedUpdate", "fixed-routine", "FixedStep", "Physics",
                                                  "A.Update", "Tweens", "A.LateUpdate", "Render", "eof-routine", "EndOfFrame",
                                                  "queue"}));

    Events().clear();
    probe->destroyInLateUpdate = true;
    Loop::Frame(0.02);
    // The routine waiting for the next frame resumes right after Update. Input is not followed by
    // a Start this time, as Start runs once.
    EXPECT_EQ(Events(), (std::vector<std::string>{"Input", "A.FixedUpdate", "FixedStep", "Physics", "A.Update", "frame-routine",
                                                  "Tweens", "A.LateUpdate", "Render", "EndOfFrame", "A.OnDisable", "A.OnDestroy",
                                                  "queue"}));
}

// Expected steps are the total over all frames of a case, not per frame.
struct FixedCase {
    double timeScale;
    double fixedDelta;
    double frameDelta;
    int frames;
    int expectedSteps;
};

TEST_F(KernelLoopTest, FixedStepsComeFromAccumulatedScaledTime) {
    // Steps are scaled time divided by the step length. 60 frames at scale 0.3 give 0.3 s, so 15
    // steps of 0.02 or 50 of 0.006. In the last row three one-second frames are cut to 1/3 s each,
    // together 1 s or 50 steps.
    const FixedCase cases[] = {
        {1.0, 0.02, 1.0 / 60, 60, 50},   // 50 steps a real second
        {0.3, 0.006, 1.0 / 60, 60, 50},  // slow motion with the step scaled too: still 50 a real second
        {0.3, 0.02, 1.0 / 60, 60, 15},   // slow motion with the step unchanged
        {0.0, 0.02, 1.0 / 60, 60, 0},    // paused: no steps
        {1.0, 0.02, 1.0, 3, 50},         // long frames: at most maximumDeltaTime (1/3 s) of scaled time a frame
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.timeScale << " step " << c.fixedDelta << " dt " << c.frameDelta);
        // Clears the objects, the clocks and the frame count of the previous case. The stage hooks
        // stay, which is why FixedStep and Physics can be counted in all cases.
        Loop::Reset();
        Time::timeScale = c.timeScale;
        Time::fixedDeltaTime = c.fixedDelta;
        auto* go = GameObject::Create("A");
        kt::AddProbe(go, "A", true);
        // A frame of zero length gets Start out of the way without adding time. It does count as a
        // frame, hence the + 1 in the frameCount check.
        Loop::Frame(0);  // Start
        Events().clear();
        int maxInOneFrame = 0;
        for (int f = 0; f < c.frames; ++f) {
            size_t before = kt::EventsOf("A.FixedUpdate").size();
            Loop::Frame(c.frameDelta);
            maxInOneFrame = std::max(maxInOneFrame, static_cast<int>(kt::EventsOf("A.FixedUpdate").size() - before));
        }
        EXPECT_EQ(static_cast<int>(kt::EventsOf("A.FixedUpdate").size()), c.expectedSteps);
        EXPECT_EQ(static_cast<int>(kt::EventsOf("FixedStep").size()), c.expectedSteps);
        EXPECT_EQ(static_cast<int>(kt::EventsOf("Physics").size()), c.expectedSteps);
        // The short frames carry less scaled time than one step, for example 1/60 against 0.02, so
        // two steps in a frame would mean a faulty accumulator. The one-second frames need many
        // steps each and are left out.
        if (c.frameDelta < 0.05) {
            EXPECT_LE(maxInOneFrame, 1);
        }
        // Real time ignores both the scale and the cap: the last case reads 3 s here, while
        // Time::time reads 1 s.
        EXPECT_NEAR(Time::realtimeSinceStartup, c.frames * c.frameDelta, 1e-9);
        EXPECT_NEAR(Time::unscaledTime, c.frames * c.frameDelta, 1e-9);
        EXPECT_NEAR(Time::time, std::min(c.frameDelta * c.timeScale, Time::maximumDeltaTime) * c.frames, 1e-9);
        EXPECT_EQ(Time::frameCount, c.frames + 1);
    }
}

// The same Time::time and Time::deltaTime are read from two places. During a fixed step they
// describe the step, and after the frame they describe the frame again.
TEST_F(KernelLoopTest, TimeInsideAFixedStepIsTheFixedClock) {
    struct Clock : Component {
        std::vector<double> deltas, times;
        bool inFixed = false;
        void FixedUpdate() override {
            deltas.push_back(Time::deltaTime);
            times.push_back(Time::time);
            inFixed = Time::inFixedTimeStep;
        }
    };
    Time::fixedDeltaTime = 0.01;
    auto* clock = GameObject::Create("C")->AddComponent<Clock>();
    // 0.025 s holds two steps of 0.01, ending at 0.01 and 0.02. The remaining 0.005 is less than a
    // step and stays in the accumulator.
    Loop::Frame(0.025);
    ASSERT_EQ(clock->deltas.size(), 2u);
    EXPECT_DOUBLE_EQ(clock->deltas[0], 0.01);
    EXPECT_NEAR(clock->times[0], 0.01, 1e-12);
    EXPECT_NEAR(clock->times[1], 0.02, 1e-12);
    EXPECT_TRUE(clock->inFixed);
    EXPECT_FALSE(Time::inFixedTimeStep);
    EXPECT_NEAR(Time::time, 0.025, 1e-12);
    EXPECT_NEAR(Time::deltaTime, 0.025, 1e-12);
}

// A component added during Update starts (and updates) in the next frame; one added in Awake of a
// scene object before the frame starts in the same frame.
TEST_F(KernelLoopTest, ComponentAddedDuringUpdateStartsNextFrame) {
    struct Spawner : Component {
        int frames = 0;
        void Update() override {
            // The counter limits this to the first Update, or a new probe would be added in every
            // frame.
            if (++frames == 1) kt::AddProbe(GetGameObject(), "B", true);
        }
    };
    auto* go = GameObject::Create("A");
    go->AddComponent<Spawner>();
    Loop::Frame(0.001);  // no fixed step
    // Awake and OnEnable run at once inside AddComponent; Start and the per-frame hooks are what
    // has to wait.
    EXPECT_EQ(kt::EventsOf("B."), (std::vector<std::string>{"B.Awake", "B.OnEnable"}));
    Events().clear();
    // With the 0.001 left from the first frame this makes 0.021 s, enough for exactly one fixed
    // step.
    Loop::Frame(0.02);
    EXPECT_EQ(kt::EventsOf("B."), (std::vector<std::string>{"B.Start", "B.FixedUpdate", "B.Update", "B.LateUpdate"}));
}

TEST_F(KernelLoopTest, StageHooksAddedOrRemovedWhileRunning) {
    int later = 0, removedRan = 0;
    // Declared ahead of the hooks and captured by reference, because the id is not known until the
    // second hook has been added.
    int removeMe = 0;
    int adder = Loop::AddStageHook(LoopStage::Tweens, [&] {
        Loop::RemoveStageHook(removeMe);
        // In the second frame this still sees 0, as it runs before the hook it added, and so adds
        // another one. That one waits in turn, which keeps the count at 1.
        if (later == 0) Loop::AddStageHook(LoopStage::Tweens, [&] { ++later; });
    });
    removeMe = Loop::AddStageHook(LoopStage::Tweens, [&] { ++removedRan; });
    Loop::Frame(0.01);
    EXPECT_EQ(later, 0);  // added while the stage ran: waits for the next frame
    // The adder was registered first, so it removes the other hook before that hook's turn in the
    // same stage.
    EXPECT_EQ(removedRan, 0);
    Loop::Frame(0.01);
    EXPECT_EQ(later, 1);
    Loop::RemoveStageHook(adder);
    // These lambdas refer to locals of this test, so they must be gone before it returns. The call
    // takes the fixture's hooks with it, so the ids are dropped too and TearDown does not remove
    // them again.
    Loop::RemoveAllStageHooks();
    _hooks.clear();
}

TEST_F(KernelLoopTest, FaultInAHookIsLoggedAndTheFrameGoesOn) {
    struct Thrower : Component {
        void Update() override { throw std::runtime_error("wheel missing"); }
    };
    // Registered under the name that the expected log line begins with.
    RegisterComponent<Thrower>("Thrower");
    LogCapture cap;
    auto* go = GameObject::Create("Rover");
    go->AddComponent<Thrower>();
    kt::AddProbe(go, "P", true);
    Loop::Frame(0.001);
    EXPECT_TRUE(cap.Contains("Thrower.Update: wheel missing (object \"Rover\")"));
    // The fault costs one call only: the next component on the same object still updates, and
    // later stages still run.
    EXPECT_EQ(kt::EventsOf("P.Update").size(), 1u);
    EXPECT_EQ(kt::EventsOf("Render").size(), 1u);
}

// Covers both ways of being left out: Off has an inactive object, while B is disabled on an active
// object whose other component, B2, still gets the messages.
TEST_F(KernelLoopTest, FocusPauseAndQuitReachEveryEnabledComponentOfActiveObjects) {
    auto* a = GameObject::Create("A");
    kt::AddProbe(a, "A");
    auto* off = GameObject::Create("Off", a);
    kt::AddProbe(off, "Off");
    off->SetActive(false);
    auto* b = GameObject::Create("B");
    kt::AddProbe(b, "B")->SetEnabled(false);
    kt::AddProbe(b, "B2");
    // Drops the notes from creating, deactivating and disabling the probes.
    Events().clear();
    Loop::SendApplicationFocus(false);
    Loop::SendApplicationPause(true);
    Loop::SendApplicationQuit();
    EXPECT_EQ(Events(), (std::vector<std::string>{"A.Blur", "B2.Blur", "A.Pause", "B2.Pause", "A.Quit", "B2.Quit"}));
    // Telling components about a quit does not request one; that flag is set by RequestQuit alone.
    EXPECT_FALSE(Loop::QuitRequested());
    Loop::RequestQuit();
    EXPECT_TRUE(Loop::QuitRequested());
}

TEST_F(KernelLoopTest, ResetDestroysEverythingWithHooksAndKeepsStageHooks) {
    kt::AddProbe(GameObject::Create("A"), "A");
    auto* kept = GameObject::Create("Kept");
    kt::AddProbe(kept, "K");
    // Reset has to reach the persistent scene as well, unlike a single scene load, which spares
    // it. Its objects go last.
    DontDestroyOnLoad(kept);
    Loop::Frame(0.02);
    Events().clear();
    Loop::Reset();
    EXPECT_EQ(Events(), (std::vector<std::string>{"A.OnDisable", "A.OnDestroy", "K.OnDisable", "K.OnDestroy"}));
    EXPECT_EQ(Time::frameCount, 0);
    EXPECT_TRUE(FindObjectsOfType<kt::Probe>().empty());
    Events().clear();
    // A frame after the reset still notes Render once, so the fixture's hook survived it without
    // being doubled.
    Loop::Frame(0.02);
    EXPECT_EQ(kt::EventsOf("Render").size(), 1u);
}

}  // namespace
