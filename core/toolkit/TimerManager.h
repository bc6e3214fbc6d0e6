#pragma once
// The scheduler: runs an action once after a number of seconds of scaled or unscaled frame time,
// of scaled or unscaled physics-step time, or after a number of frames, and re-raises the frame,
// physics-step and end-of-frame ticks as events.
//
//   auto h = Brantle::TimerManager::Instance()->WaitUpdateTimeToDo(3.f, [] { ... });
//   h->ClearAction();  // cancels it
//
// A wait of 0 or less runs its action at once, before returning. Otherwise the wait joins its
// kind's list at the next step of its kind, so waits scheduled from inside an action never
// disturb the list being advanced; actions of one kind run in the order they joined.
// Main thread only.
#include "core/toolkit/HandlerList.h"
#include "core/toolkit/Singleton.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace Brantle {

enum class WaitType : int {
    Update = 0,              // scaled frame time
    UnScaleUpdate = 1,       // unscaled frame time
    FixedUpdate = 2,         // scaled physics-step time
    UnScaleFixedUpdate = 3,  // unscaled physics-step time
    Frame = 4,               // frame count
};

// The handle of one scheduled action.
class WaitTimeActionInstance {
public:
    WaitTimeActionInstance(std::function<void()> action, float waitTime, Brantle::WaitType waitType)
        : Action(std::move(action)), WaitTime(waitTime), WaitType(waitType) {}
    WaitTimeActionInstance(std::function<void()> action, int waitFrame, Brantle::WaitType waitType)
        : Action(std::move(action)), WaitFrame(waitFrame), WaitType(waitType) {}

    // Marks the wait complete, runs the action if present and drops it.
    void Invoke();
    // Cancels: the action is dropped and never runs.
    void ClearAction();
    void AddWaitTime(float time) { CurWaitTIme += time; }
    void AddFrame(int frame) { CurFrame += frame; }
    // False once complete; otherwise whether the counted time (or frames) has reached the wait.
    bool CanInvoke() const;

    std::function<void()> Action;  // dropped after it has run or been cancelled
    float WaitTime = 0;            // seconds, for the four time kinds
    int WaitFrame = 0;             // frames, for Frame
    Brantle::WaitType WaitType;
    float CurWaitTIme = 0;  // time counted so far
    int CurFrame = 0;       // frames counted so far
    bool IsComplete = false;
    bool IsClear = false;  // informative only
};

using WaitHandle = std::shared_ptr<WaitTimeActionInstance>;

class TimerManager : public MonoSingleton<TimerManager> {
public:
    WaitHandle WaitUpdateTimeToDo(float waitTime, std::function<void()> action);
    WaitHandle WaitUnScaleUpdateTimeToDo(float waitTime, std::function<void()> action);
    WaitHandle WaitFixedUpdateTimeToDo(float waitTime, std::function<void()> action);
    WaitHandle WaitUnScaleFixedUpdateTimeToDo(float waitTime, std::function<void()> action);
    WaitHandle WaitFrameToDo(int frame, std::function<void()> action);

    // Raised once per frame step, physics step and end of frame.
    CoreToolkit::HandlerList<> UpdateEvent;
    CoreToolkit::HandlerList<> FixedUpdateEvent;
    CoreToolkit::HandlerList<> LateUpdateEvent;

    // The steps, driven by the frame loop (public for tools and tests that drive them by hand).
    void FrameStep(float scaledDelta, float unscaledDelta);
    void PhysicsStep(float scaledStep, float unscaledStep);
    void EndOfFrameStep();

    // Waits in the active lists and pending queues of a kind (diagnostics, tests).
    std::size_t ActiveCount(WaitType type) const;
    std::size_t PendingCount(WaitType type) const;

protected:
    // Calls the base, then keeps the scheduler's object across scene loads and hooks the end of
    // the frame.
    void Init() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    WaitHandle Schedule(WaitHandle handle, std::deque<WaitHandle>& queue, bool immediate);
    static void Advance(std::vector<WaitHandle>& list, float amount);
    static void AdvanceFrames(std::vector<WaitHandle>& list, int frames);
    static void Drain(std::deque<WaitHandle>& queue, std::vector<WaitHandle>& list);
    static void RemoveCompleted(std::vector<WaitHandle>& list);

    std::vector<WaitHandle> _updateActionInstances;
    std::vector<WaitHandle> _unScaleUpdateActionInstances;
    std::vector<WaitHandle> _frameActionInstance;
    std::vector<WaitHandle> _fixedActionInstances;
    std::vector<WaitHandle> _unScaleFixedActionInstances;

    std::deque<WaitHandle> _queueUpdate;
    std::deque<WaitHandle> _queueUnScaleUpdate;
    std::deque<WaitHandle> _queueFrame;
    std::deque<WaitHandle> _queueFixedUpdate;
    std::deque<WaitHandle> _queueUnScaleFixUpdate;

    int _endOfFrameHook = 0;
};

}  // namespace Brantle
