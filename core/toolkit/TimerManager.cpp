/*
 * Carries each wait from the pending queue of its kind to the matching active list, counts time or
 * frames on it there and runs its action once the count reaches the wait. A step drains its
 * queues, advances the lists, removes what is complete and raises its event last, so a list
 * neither grows nor shrinks while it is walked. Handles are shared with the callers, who can
 * cancel a wait that a list still holds.
 */
#include "core/toolkit/TimerManager.h"

#include "engine/base/Time.h"
#include "engine/kernel/Loop.h"

namespace Brantle {

// ---- WaitTimeActionInstance ----

void WaitTimeActionInstance::Invoke() {
    // Set before the action runs, so code inside the action already sees this wait as complete.
    IsComplete = true;
    // Moved to a local first, so the action can call ClearAction on its own handle without
    // destroying the function that is running. A second Invoke finds no action and runs nothing.
    auto action = std::move(Action);
    Action = nullptr;
    if (action) action();
}

void WaitTimeActionInstance::ClearAction() {
    // IsComplete is left alone, so a cancelled wait keeps its place in the list until its time is
    // up; Invoke then completes it with nothing to run.
    IsClear = true;
    Action = nullptr;
}

bool WaitTimeActionInstance::CanInvoke() const {
    if (IsComplete) return false;
    if (WaitType == Brantle::WaitType::Frame) return CurFrame >= WaitFrame;
    return CurWaitTIme >= WaitTime;
}

// ---- TimerManager ----

void TimerManager::Init() {
    MonoSingleton<TimerManager>::Init();
    engine::DontDestroyOnLoad(GetGameObject());
    // The hook captures this, so it must not outlive the object; OnDestroy removes it.
    _endOfFrameHook = engine::Loop::AddStageHook(engine::LoopStage::EndOfFrame, [this] { EndOfFrameStep(); });
}

void TimerManager::OnDestroy() {
    if (_endOfFrameHook) engine::Loop::RemoveStageHook(_endOfFrameHook);
    _endOfFrameHook = 0;
}

void TimerManager::Update() {
    FrameStep(static_cast<float>(engine::Time::deltaTime), static_cast<float>(engine::Time::unscaledDeltaTime));
}

void TimerManager::FixedUpdate() {
    const double step = engine::Time::fixedDeltaTime;
    // A scale of 0 would divide by zero, so the step is then used as it is. A step of 0.01 at
    // scale 0.5 counts as 0.02 unscaled.
    const double scale = engine::Time::timeScale;
    // The real time one step stands for (the step length follows the time scale).
    const double unscaled = scale > 0 ? step / scale : step;
    PhysicsStep(static_cast<float>(step), static_cast<float>(unscaled));
}

WaitHandle TimerManager::Schedule(WaitHandle handle, std::deque<WaitHandle>& queue, bool immediate) {
    // An immediate wait never enters a queue: its handle comes back already complete, after the
    // action has run.
    if (immediate) {
        handle->Invoke();
        return handle;
    }
    queue.push_back(handle);
    return handle;
}

WaitHandle TimerManager::WaitUpdateTimeToDo(float waitTime, std::function<void()> action) {
    return Schedule(std::make_shared<WaitTimeActionInstance>(std::move(action), waitTime, WaitType::Update),
                    _queueUpdate, waitTime <= 0);
}

WaitHandle TimerManager::WaitUnScaleUpdateTimeToDo(float waitTime, std::function<void()> action) {
    return Schedule(std::make_shared<WaitTimeActionInstance>(std::move(action), waitTime, WaitType::UnScaleUpdate),
                    _queueUnScaleUpdate, waitTime <= 0);
}

WaitHandle TimerManager::WaitFixedUpdateTimeToDo(float waitTime, std::function<void()> action) {
    return Schedule(std::make_shared<WaitTimeActionInstance>(std::move(action), waitTime, WaitType::FixedUpdate),
                    _queueFixedUpdate, waitTime <= 0);
}

WaitHandle TimerManager::WaitUnScaleFixedUpdateTimeToDo(float waitTime, std::function<void()> action) {
    return Schedule(
        std::make_shared<WaitTimeActionInstance>(std::move(action), waitTime, WaitType::UnScaleFixedUpdate),
        _queueUnScaleFixUpdate, waitTime <= 0);
}

WaitHandle TimerManager::WaitFrameToDo(int frame, std::function<void()> action) {
    return Schedule(std::make_shared<WaitTimeActionInstance>(std::move(action), frame, WaitType::Frame), _queueFrame,
                    frame <= 0);
}

void TimerManager::Drain(std::deque<WaitHandle>& queue, std::vector<WaitHandle>& list) {
    while (!queue.empty()) {
        list.push_back(std::move(queue.front()));
        queue.pop_front();
    }
}

void TimerManager::Advance(std::vector<WaitHandle>& list, float amount) {
    // Indexed afresh at each step: nothing is added to an active list during its walk, but the
    // handles are held while their actions run.
    for (size_t i = 0; i < list.size(); ++i) {
        WaitHandle h = list[i];
        // Read at the wait's own turn, so one already invoked by a caller or by an earlier action
        // is not invoked again.
        const bool wasComplete = h->IsComplete;
        h->AddWaitTime(amount);
        if (!wasComplete && h->CurWaitTIme >= h->WaitTime) h->Invoke();
    }
}

void TimerManager::AdvanceFrames(std::vector<WaitHandle>& list, int frames) {
    for (size_t i = 0; i < list.size(); ++i) {
        WaitHandle h = list[i];
        const bool wasComplete = h->IsComplete;
        h->AddFrame(frames);
        if (!wasComplete && h->CurFrame >= h->WaitFrame) h->Invoke();
    }
}

void TimerManager::RemoveCompleted(std::vector<WaitHandle>& list) {
    // Walks backwards so that an erase shifts only entries already checked; the rest keep their
    // order.
    for (size_t i = list.size(); i-- > 0;)
        if (list[i]->IsComplete) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
}

void TimerManager::FrameStep(float scaledDelta, float unscaledDelta) {
    // All three queues are drained before any action runs, so a frame or time wait scheduled by
    // one of these actions starts counting at the next frame step.
    Drain(_queueUpdate, _updateActionInstances);
    Drain(_queueUnScaleUpdate, _unScaleUpdateActionInstances);
    Drain(_queueFrame, _frameActionInstance);
    Advance(_updateActionInstances, scaledDelta);
    Advance(_unScaleUpdateActionInstances, unscaledDelta);
    AdvanceFrames(_frameActionInstance, 1);
    RemoveCompleted(_updateActionInstances);
    RemoveCompleted(_unScaleUpdateActionInstances);
    RemoveCompleted(_frameActionInstance);
    UpdateEvent.Invoke();
}

void TimerManager::PhysicsStep(float scaledStep, float unscaledStep) {
    Drain(_queueFixedUpdate, _fixedActionInstances);
    Drain(_queueUnScaleFixUpdate, _unScaleFixedActionInstances);
    Advance(_fixedActionInstances, scaledStep);
    Advance(_unScaleFixedActionInstances, unscaledStep);
    RemoveCompleted(_fixedActionInstances);
    RemoveCompleted(_unScaleFixedActionInstances);
    FixedUpdateEvent.Invoke();
}

void TimerManager::EndOfFrameStep() { LateUpdateEvent.Invoke(); }

// Includes cancelled waits whose time is not up yet.
std::size_t TimerManager::ActiveCount(WaitType type) const {
    switch (type) {
        case WaitType::Update: return _updateActionInstances.size();
        case WaitType::UnScaleUpdate: return _unScaleUpdateActionInstances.size();
        case WaitType::FixedUpdate: return _fixedActionInstances.size();
        case WaitType::UnScaleFixedUpdate: return _unScaleFixedActionInstances.size();
        case WaitType::Frame: return _frameActionInstance.size();
    }
    return 0;
}

std::size_t TimerManager::PendingCount(WaitType type) const {
    switch (type) {
        case WaitType::Update: return _queueUpdate.size();
        case WaitType::UnScaleUpdate: return _queueUnScaleUpdate.size();
        case WaitType::FixedUpdate: return _queueFixedUpdate.size();
        case WaitType::UnScaleFixedUpdate: return _queueUnScaleFixUpdate.size();
        case WaitType::Frame: return _queueFrame.size();
    }
    return 0;
}

}  // namespace Brantle
