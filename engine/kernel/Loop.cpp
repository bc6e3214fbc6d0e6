/*
 * Advances the engine one frame at a time: Frame sets the Time fields, then alternates stage hooks
 * with passes over the component lists in KernelState, running FixedStep zero or more times in
 * between. Hooks sit in one table per stage and components in one list per pass. Both may change
 * while being walked, so a removed hook is only flagged, null list entries are skipped, and the
 * gaps are closed at a moment when nothing iterates. Exceptions from hooks and component callbacks
 * are logged and the frame goes on.
 */
#include "engine/kernel/Loop.h"

#include "engine/base/Log.h"
#include "engine/base/MainThreadQueue.h"
#include "engine/base/Time.h"
#include "engine/kernel/KernelInternal.h"

#include <algorithm>
#include <deque>

namespace engine {

using detail::Kernel;
using detail::KernelAccess;

namespace {

constexpr int kStageCount = 6;
const char* const kStageNames[kStageCount] = {"Input", "FixedStep", "Physics", "Tweens", "Render", "EndOfFrame"};

struct Hook {
    int id;
    std::function<void()> fn;
    bool removed = false;
};

// running counts the RunStage calls now walking a stage, and dirty says that it holds flagged
// hooks still to be erased.
struct Hooks {
    std::deque<Hook> stages[kStageCount];  // a deque keeps running hooks in place when one is added
    int running[kStageCount] = {};
    bool dirty[kStageCount] = {};
    int nextId = 1;
};

// Never destroyed: objects with static storage (a channel client, say) may remove their hooks while
// the program exits, after a function-local static made later would already be gone.
Hooks& H() {
    static Hooks* h = new Hooks;
    return *h;
}

// Erases flagged hooks only when no run of the stage is in progress, because erasing would shift
// the indexes and references RunStage is using. Removal and the end of a run both call it, so
// whichever comes last does the work.
void CompactHooks(int stage) {
    auto& h = H();
    if (h.running[stage] || !h.dirty[stage]) return;
    auto& list = h.stages[stage];
    list.erase(std::remove_if(list.begin(), list.end(), [](const Hook& k) { return k.removed; }), list.end());
    h.dirty[stage] = false;
}

void RunStage(LoopStage stage) {
    auto& h = H();
    const int s = static_cast<int>(stage);
    auto& list = h.stages[s];
    // The count is fixed before the loop: if the first of two hooks adds a third, indexes 0 and 1
    // run now and index 2 waits.
    const size_t n = list.size();
    if (n == 0) return;
    ++h.running[s];
    for (size_t i = 0; i < n; ++i) {
        Hook& hook = list[i];
        if (hook.removed) continue;
        try {
            hook.fn();
        } catch (const std::exception& e) {
            log::Errorf("Loop.{}: a stage hook threw: {}", kStageNames[s], e.what());
        } catch (...) {
            log::Errorf("Loop.{}: a stage hook threw", kStageNames[s]);
        }
    }
    --h.running[s];
    CompactHooks(s);
}

}  // namespace

namespace detail {

// Per-frame passes over the component lists; no allocation unless a list grows.
struct LoopPasses {
    // Closes gaps in place, keeps the order and rewrites each moved component's _slot to match its
    // index. For example, [A, null, B] becomes [A, B] and B's slot changes from 2 to 1.
    static void Compact(int list) {
        auto& k = Kernel();
        if (!k.listDirty[list]) return;
        auto& v = k.lists[list];
        size_t w = 0;
        for (size_t r = 0; r < v.size(); ++r) {
            Component* c = v[r];
            if (!c) continue;
            c->_slot[list] = static_cast<int32_t>(w);
            v[w++] = c;
        }
        v.resize(w);
        k.listDirty[list] = false;
    }

    static void Starts() {
        auto& v = Kernel().lists[kStartList];
        for (size_t i = 0; i < v.size(); ++i) {  // components enabled by a Start start in this pass too
            Component* c = v[i];
            if (!c) continue;
            // The component is taken out of the start list and marked started before its Start
            // runs, so whatever Start does, this entry is not started again.
            v[i] = nullptr;
            c->_slot[kStartList] = -1;
            c->_started = true;
            Guarded(c, "Start", [c] { c->Start(); });
            // Joins even after a Start that threw, since Guarded has swallowed the exception; a
            // component that is no longer live stays out.
            if (c->_live) KernelAccess::Join(c);
        }
        v.clear();
        Kernel().listDirty[kStartList] = false;
    }

    template <int List>
    static void Run() {
        Compact(List);
        auto& v = Kernel().lists[List];
        // Entries are read by index because a joining component can make the vector reallocate.
        const size_t n = v.size();  // components joining during the pass wait for the next one
        for (size_t i = 0; i < n; ++i) {
            Component* c = v[i];
            if (!c) continue;
            if constexpr (List == kFixedList)
                Guarded(c, "FixedUpdate", [c] { c->FixedUpdate(); });
            else if constexpr (List == kUpdateList)
                Guarded(c, "Update", [c] { c->Update(); });
            else
                Guarded(c, "LateUpdate", [c] { c->LateUpdate(); });
        }
    }

    // Collects Refs first, because a callback may destroy or disable a later target or change the
    // tree. Each target is checked again just before its call; components enabled during the
    // broadcast are not included.
    static void Broadcast(void (*send)(Component*, bool), bool value) {
        std::vector<Ref<Component>> targets;
        for (GameObject* o : AllObjectsInOrder(false))
            for (Component* c : o->Components())
                if (c->_live) targets.emplace_back(c);
        for (auto& t : targets)
            if (Component* c = t.Get(); c && c->_live) send(c, value);
    }
};

}  // namespace detail

namespace {

void FixedStep(double step) {
    // The frame's time and delta are set aside here and put back at the end, so Update sees the
    // frame's values and not those of the last step.
    const double frameTime = Time::time;
    const double frameDelta = Time::deltaTime;
    Time::fixedTime += step;
    // Converts the step back to real seconds: at time scale 0.5, a step of 0.02 covers 0.04. The
    // test also avoids dividing by zero.
    if (Time::timeScale > 0) Time::fixedUnscaledTime += step / Time::timeScale;
    Time::time = Time::fixedTime;
    Time::deltaTime = step;
    Time::inFixedTimeStep = true;
    detail::LoopPasses::Run<detail::kFixedList>();
    detail::RunFixedRoutines();
    RunStage(LoopStage::FixedStep);
    RunStage(LoopStage::Physics);
    Time::inFixedTimeStep = false;
    Time::time = frameTime;
    Time::deltaTime = frameDelta;
}

}  // namespace

void Loop::Frame(double unscaledDelta) {
    auto& k = Kernel();
    if (k.inFrame) {
        log::Error("Loop.Frame: called while a frame is running");
        return;
    }
    k.inFrame = true;
    // Clears inFrame on every way out, including an exception thrown outside the guarded
    // callbacks; otherwise later calls to Frame and Reset would be refused.
    struct EndGuard {
        ~EndGuard() { Kernel().inFrame = false; }
    } guard;

    double dt = unscaledDelta > 0 ? unscaledDelta : 0;  // also NaN -> 0
    ++Time::frameCount;
    Time::unscaledDeltaTime = dt;
    Time::unscaledTime += dt;
    Time::realtimeSinceStartup += dt;
    double scaled = dt * (Time::timeScale > 0 ? Time::timeScale : 0);
    // The cap applies after scaling and leaves the unscaled clocks alone. It also bounds how many
    // fixed steps one long frame can add; a maximum of 0 or less turns it off.
    if (Time::maximumDeltaTime > 0 && scaled > Time::maximumDeltaTime) scaled = Time::maximumDeltaTime;
    Time::deltaTime = scaled;
    Time::time += scaled;

    RunStage(LoopStage::Input);
    detail::LoopPasses::Starts();

    k.accumulator += scaled;
    for (;;) {
        const double step = Time::fixedDeltaTime;
        // With 0.05 accumulated and a step of 0.02, two steps run and 0.01 carries over. The small
        // tolerance lets a sum that rounding left just short of a step still count. The step is
        // read anew each time, so a change made inside a step applies to the next one.
        if (!(step > 0) || k.accumulator < step - 1e-9) break;
        k.accumulator -= step;
        FixedStep(step);
    }
    // The tolerance can leave a tiny negative remainder, which is dropped here.
    if (k.accumulator < 0) k.accumulator = 0;

    detail::LoopPasses::Starts();
    detail::LoopPasses::Run<detail::kUpdateList>();
    detail::RunFrameRoutines();
    RunStage(LoopStage::Tweens);
    detail::LoopPasses::Run<detail::kLateList>();
    RunStage(LoopStage::Render);
    detail::RunEndOfFrameRoutines();
    RunStage(LoopStage::EndOfFrame);
    detail::ProcessDestroys();
    detail::ProcessSceneOperations();
    MainThreadQueue::Instance().Drain();
}

void Loop::RunFrames(int n, double dt) {
    for (int i = 0; i < n; ++i) Frame(dt);
}

int Loop::AddStageHook(LoopStage stage, std::function<void()> fn) {
    auto& h = H();
    const int s = static_cast<int>(stage);
    if (s < 0 || s >= kStageCount || !fn) {
        log::Error("Loop.AddStageHook: no such stage or no function");
        return 0;
    }
    // Ids start at 1, which leaves 0 free to report failure.
    int id = h.nextId++;
    h.stages[s].push_back({id, std::move(fn)});
    return id;
}

// An unknown or already removed id does nothing. A hook may remove itself while running, since its
// function object stays in place until the stage's run ends.
void Loop::RemoveStageHook(int id) {
    auto& h = H();
    for (int s = 0; s < kStageCount; ++s)
        for (auto& hook : h.stages[s])
            if (hook.id == id && !hook.removed) {
                hook.removed = true;
                h.dirty[s] = true;
                CompactHooks(s);
                return;
            }
}

void Loop::RemoveAllStageHooks() {
    auto& h = H();
    for (int s = 0; s < kStageCount; ++s) {
        for (auto& hook : h.stages[s]) hook.removed = true;
        h.dirty[s] = true;
        CompactHooks(s);
    }
}

void Loop::SendApplicationFocus(bool hasFocus) {
    detail::LoopPasses::Broadcast(
        [](Component* c, bool v) { detail::Guarded(c, "OnApplicationFocus", [&] { c->OnApplicationFocus(v); }); }, hasFocus);
}

void Loop::SendApplicationPause(bool paused) {
    detail::LoopPasses::Broadcast(
        [](Component* c, bool v) { detail::Guarded(c, "OnApplicationPause", [&] { c->OnApplicationPause(v); }); }, paused);
}

void Loop::SendApplicationQuit() {
    // The bool exists only to fit Broadcast's signature; the quit callback ignores it.
    detail::LoopPasses::Broadcast([](Component* c, bool) { detail::Guarded(c, "OnApplicationQuit", [&] { c->OnApplicationQuit(); }); },
                                  false);
}

void Loop::RequestQuit() { Kernel().quitRequested = true; }
bool Loop::QuitRequested() { return Kernel().quitRequested; }
bool Loop::InFrame() { return Kernel().inFrame; }

void Loop::Reset() {
    auto& k = Kernel();
    if (k.inFrame) {
        log::Error("Loop.Reset: called while a frame is running");
        return;
    }
    k.destroys.clear();
    detail::ResetScenes();
    detail::ResetTemplates();
    detail::ResetRoutines();
    for (int i = 0; i < detail::kListCount; ++i) {
        for (Component* c : k.lists[i])
            if (c) KernelAccess::Leave(c);
        k.lists[i].clear();
        k.listDirty[i] = false;
    }
    // Cleared a second time because hooks run while the scenes were torn down may have queued new
    // destroys.
    k.destroys.clear();
    k.accumulator = 0;
    k.quitRequested = false;
    Time::Reset();
}

}  // namespace engine
